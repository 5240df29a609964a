/*
 * Names every picture the program loads as a compile-time string, then lists all of them with
 * their sizes in kAll. Code picks a constant and passes it to a builder in iconset.h or straight
 * to QPixmap; both read it as Latin-1, so the paths must stay within that character set. A new
 * icon needs a constant, a row in kAll and an entry in the resource file, and the compiler checks
 * none of these against the others. Resource paths are case-sensitive, so the capital extension in
 * kSplash has to match the resource entry exactly.
 */
#pragma once
// The program's icons: each resource path the code loads, with the size of its picture.  The
// pictures are drawn by tools/icongen, which reads this table, and are compiled in from
// resources/icons/icons.qrc; the code names an icon through these constants only, so a path in
// the code is always one that exists.  The header needs no Qt, so the generator can use it.

namespace didodave::icons {

// One row of kAll. It stays a plain aggregate without constructors, so the whole table can be
// built at compile time from brace lists, and the order of its members is the order of the values
// in each row.
struct IconResource {
    // Borrowed, not owned: it points at one of the constants below, which live as long as the
    // program. The leading ":" makes Qt look in the compiled-in resources instead of on disk. A
    // path that matches no resource still compiles; QPixmap then comes out null and the icon has
    // no picture for that mode.
    const char* path;
    // Width comes before height in each row, and both are plain ints, so swapped values would
    // compile unnoticed. The order matters where the picture is not square: kCloseCaption is {16,
    // 8} and kSplash is {480, 300}.
    int width;
    int height;
};

// Plot module actions.
inline constexpr char kAddPlotNormal[] = ":/Icons/addplot_normal.png";
// Where a Normal and an Active constant form a pair, they are two separate pictures of equal size
// in kAll. Keep the sizes equal when one changes, or the icon would change its size along with its
// mode.
inline constexpr char kAddPlotActive[] = ":/Icons/addplot_active.png";
inline constexpr char kRegenerateNormal[] = ":/Icons/regenerate_normal.png";
inline constexpr char kRegenerateActive[] = ":/Icons/regenerate_active.png";
inline constexpr char kPrintNormal[] = ":/Icons/print_normal.png";
inline constexpr char kPrintActive[] = ":/Icons/print_active.png";
inline constexpr char kSaveAsBitmapNormal[] = ":/Icons/saveasbitmap_normal.png";
inline constexpr char kSaveAsBitmapActive[] = ":/Icons/saveasbitmap_active.png";
// Used as the off picture of the checkable "Measure Distance" action, with kMeasureActive as the
// on picture. Here Active therefore means that the tool is switched on, not that the pointer is
// over the button.
inline constexpr char kMeasureNormal[] = ":/Icons/measure_normal.png";
inline constexpr char kMeasureActive[] = ":/Icons/measure_active.png";
// Used in the same way by the "Define Plane" action: this picture while the tool is off,
// kDefinePlaneActive while it is on.
inline constexpr char kDefinePlaneNormal[] = ":/Icons/defineplane_normal.png";
inline constexpr char kDefinePlaneActive[] = ":/Icons/defineplane_active.png";
// For names ending in On and Off, icons::onOff takes the On picture first. Both parameters are
// const char*, so exchanged arguments compile and show the state the wrong way round.
inline constexpr char kArrowOn[] = ":/Icons/arrow_on.png";
inline constexpr char kArrowOff[] = ":/Icons/arrow_off.png";
inline constexpr char kPointerOn[] = ":/Icons/pointer_on.png";
inline constexpr char kPointerOff[] = ":/Icons/pointer_off.png";
// Plot files by state: saved, closed, unsaved, unreadable.
inline constexpr char kPlotSaved[] = ":/Icons/plot_saved.png";
// The four plot state pictures have the same size, so a row can change from one state to another
// without shifting its text.
inline constexpr char kPlotClosed[] = ":/Icons/plot_closed.png";
inline constexpr char kPlotUnsaved[] = ":/Icons/plot_unsaved.png";
inline constexpr char kPlotBroken[] = ":/Icons/plot_broken.png";

// Control panel panes and their captions.
inline constexpr char kItemPaneOn[] = ":/Icons/pipane_on.png";
// The constant says ItemPane while the file is called pipane_off.png. Search for the constant to
// find uses in the code and for the file name to find the picture.
inline constexpr char kItemPaneOff[] = ":/Icons/pipane_off.png";
inline constexpr char kViewPaneOn[] = ":/Icons/viewpane_on.png";
inline constexpr char kViewPaneOff[] = ":/Icons/viewpane_off.png";
inline constexpr char kInfoPaneOn[] = ":/Icons/infopane_on.png";
inline constexpr char kInfoPaneOff[] = ":/Icons/infopane_off.png";
// This path has the prefix :/guimodule/Icons/ instead of :/Icons/, so its resource entry must
// carry that prefix too. In kAll it is 16 by 8, half the height of the pane icons above.
inline constexpr char kCloseCaption[] = ":/guimodule/Icons/destroy_titlebar.png";
// The view pane's wheels and reset button.
inline constexpr char kRotate[] = ":/Icons/rotate_normal_16x16.png";
// This name carries no size, while the rotate and reset pictures next to it have 16x16 in theirs.
// All four are 16 by 16 in kAll, and the table, not the file name, is what states the size.
inline constexpr char kPan[] = ":/Icons/pan.png";
inline constexpr char kMagnify[] = ":/Icons/magnify.png";
inline constexpr char kResetPlot[] = ":/Icons/resetplot_normal_16x16.png";
// Rows of the plot-item list.
inline constexpr char kShow[] = ":/Icons/show_normal_16x16.png";
// The 16x16 here is part of the file name. Changing the size in kAll does not change the path, so
// a new size means editing the row and, to keep the name true, the constant and the resource entry
// as well.
inline constexpr char kHide[] = ":/Icons/hide_normal_16x16.png";
inline constexpr char kRangeOn[] = ":/Icons/range_on.png";
// There is no kRangeOff: the two range pictures are named On and Normal, and only this one has the
// size in its file name.
inline constexpr char kRangeNormal[] = ":/Icons/range_normal_16x16.png";
// Cut-plane rows.
inline constexpr char kSnapToPlane[] = ":/Icons/snaptoplane_normal.png";
inline constexpr char kLeft[] = ":/Icons/left_active.png";
inline constexpr char kRight[] = ":/Icons/right_active.png";

// The range editor.
inline constexpr char kNotActive[] = ":/Icons/not_active.png";
inline constexpr char kNotInactive[] = ":/Icons/not_inactive.png";
// Lies under :/PlotItem/Icons/, as kPlus does, while the other pictures of the range editor lie
// under :/Icons/. Moving it to the common prefix would need the same change in the resource entry.
inline constexpr char kDeletePlotItem[] = ":/PlotItem/Icons/deleteplotitem_normal_16x16.png";
inline constexpr char kAddToRange[] = ":/Icons/addtorange.png";
inline constexpr char kAddNamedRange[] = ":/Icons/addnamedrange_normal.png";
inline constexpr char kUnion[] = ":/Icons/union_normal.png";
inline constexpr char kIntersection[] = ":/Icons/intersection_normal.png";
// This pair and the kRangeSpecific pair below are 16 by 8 in kAll, unlike the other range editor
// icons, which are 16 by 16. A control that shows them has to allow for the lower picture.
inline constexpr char kUseDefaultOn[] = ":/Icons/usedefault_on.png";
inline constexpr char kUseDefaultOff[] = ":/Icons/usedefault_off.png";
inline constexpr char kRangeSpecificOn[] = ":/Icons/rangespecific_on.png";
inline constexpr char kRangeSpecificOff[] = ":/Icons/rangespecific_off.png";
// Shares the :/PlotItem/Icons/ prefix with kDeletePlotItem.
inline constexpr char kPlus[] = ":/PlotItem/Icons/plus.png";

// Listings, commands and the information box.
inline constexpr char kSaveNormal[] = ":/Icons/save_normal.png";
inline constexpr char kSaveActive[] = ":/Icons/save_active.png";
inline constexpr char kStop[] = ":/Icons/stop_normal_16x16.png";
// Has no Normal partner in this table, so it can serve as a plain icon but gives
// icons::normalActive only one of the two pictures it takes.
inline constexpr char kExecuteActive[] = ":/Icons/execute_active.png";
// InformationBoxHistory puts this picture on its back button, with kUndoActive for the active
// mode.
inline constexpr char kUndoNormal[] = ":/Icons/undo_normal.png";
inline constexpr char kUndoActive[] = ":/Icons/undo_active.png";

// The console's model-state actions, and its saved state files by state: saved, closed,
// unsaved, unreadable.
inline constexpr char kNewNormal[] = ":/Icons/new_normal.png";
inline constexpr char kNewActive[] = ":/Icons/new_active.png";
inline constexpr char kCallNormal[] = ":/Icons/call_normal.png";
inline constexpr char kCallActive[] = ":/Icons/call_active.png";
inline constexpr char kRestoreNormal[] = ":/Icons/restore_normal.png";
inline constexpr char kRestoreActive[] = ":/Icons/restore_active.png";
// Three similar names stand for different files: this one is saveas_normal.png,
// kSaveAsBitmapNormal is saveasbitmap_normal.png, and the project and window entries have their
// own SaveAs1 and SaveAs2 pictures.
inline constexpr char kSaveAsNormal[] = ":/Icons/saveas_normal.png";
inline constexpr char kSaveAsActive[] = ":/Icons/saveas_active.png";
// The files of this group start with sav_ although the constants say State. They run parallel to
// the kPlot pictures, with the same four states and the same size.
inline constexpr char kStateSaved[] = ":/Icons/sav_saved.png";
inline constexpr char kStateClosed[] = ":/Icons/sav_closed.png";
inline constexpr char kStateUnsaved[] = ":/Icons/sav_unsaved.png";
inline constexpr char kStateBroken[] = ":/Icons/sav_broken.png";

// The main window's edit menu, its update marker and the application data action.
inline constexpr char kCutNormal[] = ":/Icons/cut_normal.png";
inline constexpr char kCutActive[] = ":/Icons/cut_active.png";
inline constexpr char kCopyNormal[] = ":/Icons/copy_normal.png";
inline constexpr char kCopyActive[] = ":/Icons/copy_active.png";
inline constexpr char kPasteNormal[] = ":/Icons/paste_normal.png";
inline constexpr char kPasteActive[] = ":/Icons/paste_active.png";
inline constexpr char kSelectAllNormal[] = ":/Icons/selectall_normal.png";
inline constexpr char kSelectAllActive[] = ":/Icons/selectall_active.png";
// A single picture without an Active partner, although its file name ends in _normal.
inline constexpr char kUpdateAvailable[] = ":/Icons/updateavailable_normal.png";
inline constexpr char kModificationsNormal[] = ":/Icons/modifications_normal.png";
inline constexpr char kModificationsActive[] = ":/Icons/modifications_active.png";

// Main-window menu entries: the picture for the normal mode (_1) and the active one (_2).
inline constexpr char kProjectNew1[] = ":/Icons/project_new_1.png";
// The numbers follow the argument order of icons::normalActive: 1 goes first as normal, 2 second
// as active. Exchanged, they would compile and show the highlighted picture while the pointer is
// elsewhere.
inline constexpr char kProjectNew2[] = ":/Icons/project_new_2.png";
inline constexpr char kProjectOpen1[] = ":/Icons/project_open_1.png";
inline constexpr char kProjectOpen2[] = ":/Icons/project_open_2.png";
inline constexpr char kProjectSave1[] = ":/Icons/project_save_1.png";
inline constexpr char kProjectSave2[] = ":/Icons/project_save_2.png";
inline constexpr char kProjectSaveAs1[] = ":/Icons/project_save_as_1.png";
inline constexpr char kProjectSaveAs2[] = ":/Icons/project_save_as_2.png";
inline constexpr char kProjectClose1[] = ":/Icons/project_close_1.png";
inline constexpr char kProjectClose2[] = ":/Icons/project_close_2.png";
inline constexpr char kItemNew1[] = ":/Icons/item_new_1.png";
inline constexpr char kItemNew2[] = ":/Icons/item_new_2.png";
inline constexpr char kItemOpen1[] = ":/Icons/item_open_1.png";
inline constexpr char kItemOpen2[] = ":/Icons/item_open_2.png";
inline constexpr char kItemSaveAll1[] = ":/Icons/item_save_all_1.png";
inline constexpr char kItemSaveAll2[] = ":/Icons/item_save_all_2.png";
inline constexpr char kWindowSave1[] = ":/Icons/window_save_1.png";
inline constexpr char kWindowSave2[] = ":/Icons/window_save_2.png";
inline constexpr char kWindowSaveAs1[] = ":/Icons/window_save_as_1.png";
inline constexpr char kWindowSaveAs2[] = ":/Icons/window_save_as_2.png";
inline constexpr char kWindowRename1[] = ":/Icons/window_rename_1.png";
inline constexpr char kWindowRename2[] = ":/Icons/window_rename_2.png";
inline constexpr char kWindowClose1[] = ":/Icons/window_close_1.png";
inline constexpr char kWindowClose2[] = ":/Icons/window_close_2.png";
inline constexpr char kWindowPrint1[] = ":/Icons/window_print_1.png";
inline constexpr char kWindowPrint2[] = ":/Icons/window_print_2.png";
inline constexpr char kWindowExport1[] = ":/Icons/window_export_1.png";
inline constexpr char kWindowExport2[] = ":/Icons/window_export_2.png";
// The 16 by 16 menu picture. It is easily confused with kOptionsGenericNormal, which is 32 by 32
// and belongs to the pages of the dialog.
inline constexpr char kOptionsNormal[] = ":/Icons/options_normal.png";
inline constexpr char kOptionsActive[] = ":/Icons/options_active.png";
inline constexpr char kAboutNormal[] = ":/Icons/about_normal.png";
inline constexpr char kAboutActive[] = ":/Icons/about_active.png";

// Pages of the options dialog.
inline constexpr char kOptionsGenericNormal[] = ":/Icons/options_generic_normal.png";
inline constexpr char kOptionsGenericActive[] = ":/Icons/options_generic_active.png";
// From here to kMovie each page has one picture and no normal and active pair; only the generic
// page icon above comes in two versions.
inline constexpr char kGeneral[] = ":/Icons/general.png";
inline constexpr char kTerminal[] = ":/Icons/terminal.png";
inline constexpr char kSkev[] = ":/Icons/skev.png";
inline constexpr char kListing[] = ":/Icons/listing.png";
inline constexpr char kMail[] = ":/Icons/mail.png";
inline constexpr char kStartup[] = ":/Icons/startup.png";
inline constexpr char kDisplay[] = ":/Icons/display.png";
inline constexpr char kMovie[] = ":/Icons/movie.png";

// The picture of the "About Kavoro" box.
inline constexpr char kAboutKavoro[] = ":/Icons/aboutkavoro.png";

// The product window's icon, small and large (an installation gives the desktop the same
// pictures as the program's icon).
inline constexpr char kProgramIcon[] = ":/gui/zv.png";
// A separate 256 by 256 picture, not a scaled copy made at run time. An icon given both this and
// kProgramIcon lets Qt choose the one nearer to the size it needs.
inline constexpr char kProgramIconLarge[] = ":/gui/zv256.png";
// The picture of the splash screen shown while the program starts.
inline constexpr char kSplash[] = ":/gui/splash.PNG";

// Every icon with the size it is drawn at: row and tool-bar icons 16 by 16, the title-bar
// buttons 16 by 8, the options dialog's page icons 32 by 32, the about picture 192 by 192, the
// program's icon 32 by 32 and 256 by 256, the splash screen 480 by 300.
inline constexpr IconResource kAll[] = {
    {kAddPlotNormal, 16, 16},       {kAddPlotActive, 16, 16},      {kRegenerateNormal, 16, 16},
    {kRegenerateActive, 16, 16},    {kPrintNormal, 16, 16},        {kPrintActive, 16, 16},
    {kSaveAsBitmapNormal, 16, 16},  {kSaveAsBitmapActive, 16, 16}, {kMeasureNormal, 16, 16},
    {kMeasureActive, 16, 16},       {kDefinePlaneNormal, 16, 16},  {kDefinePlaneActive, 16, 16},
    {kArrowOn, 16, 16},             {kArrowOff, 16, 16},           {kPointerOn, 16, 16},
    {kPointerOff, 16, 16},          {kPlotSaved, 16, 16},          {kPlotClosed, 16, 16},
    {kPlotUnsaved, 16, 16},         {kPlotBroken, 16, 16},         {kItemPaneOn, 16, 16},
    {kItemPaneOff, 16, 16},         {kViewPaneOn, 16, 16},         {kViewPaneOff, 16, 16},
    {kInfoPaneOn, 16, 16},          {kInfoPaneOff, 16, 16},        {kCloseCaption, 16, 8},
    {kRotate, 16, 16},              {kPan, 16, 16},                {kMagnify, 16, 16},
    {kResetPlot, 16, 16},           {kShow, 16, 16},               {kHide, 16, 16},
    {kRangeOn, 16, 16},             {kRangeNormal, 16, 16},        {kSnapToPlane, 16, 16},
    {kLeft, 16, 16},                {kRight, 16, 16},              {kNotActive, 16, 16},
    {kNotInactive, 16, 16},         {kDeletePlotItem, 16, 16},     {kAddToRange, 16, 16},
    {kAddNamedRange, 16, 16},       {kUnion, 16, 16},              {kIntersection, 16, 16},
    {kUseDefaultOn, 16, 8},         {kUseDefaultOff, 16, 8},       {kRangeSpecificOn, 16, 8},
    {kRangeSpecificOff, 16, 8},     {kPlus, 16, 16},               {kSaveNormal, 16, 16},
    {kSaveActive, 16, 16},          {kStop, 16, 16},               {kExecuteActive, 16, 16},
    {kUndoNormal, 16, 16},          {kUndoActive, 16, 16},         {kCutNormal, 16, 16},
    {kCutActive, 16, 16},           {kCopyNormal, 16, 16},         {kCopyActive, 16, 16},
    {kPasteNormal, 16, 16},         {kPasteActive, 16, 16},        {kSelectAllNormal, 16, 16},
    {kSelectAllActive, 16, 16},     {kUpdateAvailable, 16, 16},    {kModificationsNormal, 16, 16},
    {kModificationsActive, 16, 16}, {kOptionsGenericNormal, 32, 32}, {kOptionsGenericActive, 32, 32},
    {kGeneral, 32, 32},             {kTerminal, 32, 32},           {kSkev, 32, 32},
    {kListing, 32, 32},             {kMail, 32, 32},               {kStartup, 32, 32},
    {kDisplay, 32, 32},             {kMovie, 32, 32},              {kAboutKavoro, 192, 192},
    {kProgramIcon, 32, 32},         {kProgramIconLarge, 256, 256}, {kSplash, 480, 300},
    {kProjectNew1, 16, 16},
    {kProjectNew2, 16, 16},
    {kProjectOpen1, 16, 16},
    {kProjectOpen2, 16, 16},
    {kProjectSave1, 16, 16},
    {kProjectSave2, 16, 16},
    {kProjectSaveAs1, 16, 16},
    {kProjectSaveAs2, 16, 16},
    {kProjectClose1, 16, 16},
    {kProjectClose2, 16, 16},
    {kItemNew1, 16, 16},
    {kItemNew2, 16, 16},
    {kItemOpen1, 16, 16},
    {kItemOpen2, 16, 16},
    {kItemSaveAll1, 16, 16},
    {kItemSaveAll2, 16, 16},
    {kWindowSave1, 16, 16},
    {kWindowSave2, 16, 16},
    {kWindowSaveAs1, 16, 16},
    {kWindowSaveAs2, 16, 16},
    {kWindowRename1, 16, 16},
    {kWindowRename2, 16, 16},
    {kWindowClose1, 16, 16},
    {kWindowClose2, 16, 16},
    {kWindowPrint1, 16, 16},
    {kWindowPrint2, 16, 16},
    {kWindowExport1, 16, 16},
    {kWindowExport2, 16, 16},
    {kOptionsNormal, 16, 16},
    {kOptionsActive, 16, 16},
    {kAboutNormal, 16, 16},
    {kAboutActive, 16, 16},
    {kNewNormal, 16, 16},
    {kNewActive, 16, 16},
    {kCallNormal, 16, 16},
    {kCallActive, 16, 16},
    {kRestoreNormal, 16, 16},
    {kRestoreActive, 16, 16},
    {kSaveAsNormal, 16, 16},
    {kSaveAsActive, 16, 16},
    {kStateSaved, 16, 16},
    {kStateClosed, 16, 16},
    {kStateUnsaved, 16, 16},
    {kStateBroken, 16, 16},
};

} // namespace didodave::icons
