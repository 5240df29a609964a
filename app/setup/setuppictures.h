#pragma once
// The pictures of the model set-up forms: the block of the Main Rock tab, the icons of the
// set-up page's tabs and of its sequence buttons, the seam dialog's shapes and the move
// buttons of the batch steps dialog.  They are
// drawn by tools/icongen, which reads this table, and compiled in from resources/icons/zv; the
// forms name a picture through these constants only.  The header needs no Qt, so the
// generator can use it.

namespace setuppictures {

struct Picture {
    const char* path;
    int width;
    int height;
};

// The model block with its length, width and height and the reference point.
inline constexpr char kBlock[] = ":/zv/cube.bmp";
// The set-up page's tabs, top to bottom.
inline constexpr char kMainRockTab[] = ":/zv/mainrock_stage.png";
inline constexpr char kResolutionTab[] = ":/zv/resolution.png";
inline constexpr char kFeaturesTab[] = ":/zv/features_stage.png";
inline constexpr char kHydraulicFracturingTab[] = ":/zv/hydrofrac.png";
inline constexpr char kHistoryTab[] = ":/zv/timing.png";
inline constexpr char kSolutionTab[] = ":/zv/solution_stage.png";
inline constexpr char kInfoTab[] = ":/zv/file_info.png";
// The tabs of Features: joint sets, seams, fluid and proppant.
inline constexpr char kJointsTab[] = ":/zv/jointsets.png";
inline constexpr char kSeamTab[] = ":/zv/seam.png";
inline constexpr char kFluidTab[] = ":/zv/fluid.png";
inline constexpr char kProppantTab[] = ":/zv/proppant.png";
// The tabs of Main Rock and of Hydraulic Fracturing.
inline constexpr char kGeometryTab[] = ":/zv/mainrock.png";
inline constexpr char kStressTab[] = ":/zv/stress.png";
inline constexpr char kTrajectoryTab[] = ":/zv/fracking.png";
inline constexpr char kBoreholesTab[] = ":/zv/oilwell.png";
inline constexpr char kSequenceTab[] = ":/zv/sequence_page.png";
// The buttons that move a simulation sequence, a borehole's injection-rate row or the
// selected batch steps up and down, and the one that moves the selected batch steps before
// another step.
inline constexpr char kUp[] = ":/zv/arrow-up.png";
inline constexpr char kDown[] = ":/zv/arrow-down.png";
inline constexpr char kMoveTo[] = ":/zv/moveto.png";
// What a column role of the text-table imports shows while it is dragged onto the columns.
inline constexpr char kDrop[] = ":/zv/drop.png";
// The seam dialog's shapes: a box (or a plane), a cylinder sector, a triangle.
inline constexpr char kSeamBox[] = ":/zv/cubeexcavation.bmp";
inline constexpr char kSeamCylinder[] = ":/zv/cylinder.bmp";
inline constexpr char kSeamTriangle[] = ":/zv/triangle.bmp";

// Every picture with the size it is drawn at: the page's tab icons 32 by 32, those of the
// tabs inside it 16 by 14 and 16 by 16, the buttons' 16 by 16, the dragged column role 32 by
// 32, the block 260 by 200 and the seam shapes 140 by 110.
inline constexpr Picture kAll[] = {
    {kBlock, 260, 200},         {kMainRockTab, 32, 32},  {kResolutionTab, 32, 32},
    {kFeaturesTab, 32, 32},     {kHydraulicFracturingTab, 32, 32}, {kHistoryTab, 32, 32},
    {kSolutionTab, 32, 32},     {kInfoTab, 32, 32},      {kGeometryTab, 16, 14},
    {kStressTab, 16, 14},       {kTrajectoryTab, 16, 16}, {kBoreholesTab, 16, 16},
    {kSequenceTab, 16, 16},     {kJointsTab, 16, 16},    {kSeamTab, 16, 16},
    {kFluidTab, 16, 16},        {kProppantTab, 16, 16},  {kUp, 16, 16},
    {kDown, 16, 16},            {kMoveTo, 16, 16},       {kDrop, 32, 32},
    {kSeamBox, 140, 110},       {kSeamCylinder, 140, 110}, {kSeamTriangle, 140, 110},
};

} // namespace setuppictures
