#pragma once
// The GUI module that owns every plot page of the program.  It makes the permanent Base page
// when the window is set up, creates, opens, copies and destroys further pages (each docked
// in the main window), keeps the Base page and the list of open plot files in the project,
// the default and the global page properties in the settings, and writes movie frames of the
// recording pages when a model cycle completes.  There is one plot module in the process.

#include "plotpage.h"

#include "gravik005_64/filelistmodel.h"
#include "gravik005_64/guimodule.h"

#include <QAction>
#include <QActionGroup>
#include <QList>
#include <QListWidget>
#include <QPointer>

#include <functional>

class QMenu;

namespace kavoro {
class IParse;
}

namespace didodave {

class OptionsTab;

class ControlPanelEntryPlotPage;
class InteractiveTargetPlotPage;
class ClipBox;
class PlotItemChart;
class CutPlaneObject;
class CutPlaneRegistry;
class Parse;
class PlotItem;
class PlotItemRegistry;

class PlotModule : public GuiModule {
    Q_OBJECT
public:
    explicit PlotModule(MainWindow* window);
    ~PlotModule() override;

    static PlotModule* global_;

    // Builds the menu entry and the Base page; newItemMenu (may be null) gets "Plot File".
    void setupModule(QMenu* newItemMenu);

    // ---- GuiModule ----
    void closeProject() override { clearModule(); }
    void saveProjectState(QDataStream& stream, bool interactive) override;
    void restoreProjectState(QDataStream& stream) override;
    void saveAllItems() override { saveAllPlots(); }
    // After a window layout: every page's dock is tabbed with the Base page's dock.
    void applyLayoutPreset(int preset) override;
    OpenFileMap openFiles() const override;

    // ---- pages ----
    static int plotPageCount();
    static PlotPage* plotPageAt(int n);
    static PlotPage* currentPlotPage();
    PlotPage* basePage() const;
    // What the program put on the Base page by itself (a view fitted, first items) is no change
    // of the project: the module counts as unmodified again, unless another page is.
    void markBaseUnchanged();
    // A new page (docked, wired, written at once when fileName is not empty), or null after a
    // message when an open page already uses that file.
    PlotPage* createPlotPage(quint32 number, const QString& fileName, bool base);
    // The next free "View%1.plt" in the current directory, as an absolute path.
    QString newPlotFileName() const;
    PlotPage* findPlotPage(const QString& path) const;
    PlotPage* findPlotPageByName(const QString& name) const;
    PlotPage* findPlotPageById(quint32 number) const;
    // Moves the chart from page onto a new page of its own (its file written with the project),
    // which becomes the current one; null, with nothing changed, when the chart is alone on page.
    PlotPage* moveChartToOwnPage(PlotPage* page, PlotItemChart* chart);
    // Destroys the page later; nothing for null or the Base page.
    void destroyPlotPage(PlotPage* page);
    // Removes every page but the Base page, empties it and forgets the open files.
    void clearModule();
    bool isRestoring() const { return restoring_; }

    // The control panel beside the pages (made by setupModule; null before).
    ControlPanelEntryPlotPage* controlPanel() const { return controlPanel_; }
    // A new item cloned from the prototype, or a new cut plane of the prototype's kind through
    // the middle of the page's items, added to the current page; the new object is returned.
    PlotItem* addPlotItem(const PlotItem* prototype, uint type);
    CutPlaneObject* addCutPlane(const CutPlaneObject* prototype);
    // A new clip box fitted to the current page's view, added to that page (null without one).
    ClipBox* addClipBox();

    // The plot command, given the parser after the word "plot"; errors are thrown as
    // kavoro::Exception, a request for help as HelpRequest.
    void plotCommand(Parse& parser);
    // The plot command of an engine, positioned after its keyword: read as the plot command's
    // own line.  Errors are thrown as kavoro::Exception.
    void enginePlotCommand(kavoro::IParse* parse);

    // Adds a tool: its action joins the module's actions, and every page, existing or new,
    // gets its own copy, made the page's interactive target while the action is checked.
    void registerInteractiveTarget(InteractiveTargetPlotPage* tool);
    const QList<InteractiveTargetPlotPage*>& tools() const { return tools_; }

    const QList<QAction*>& actions() const { return actions_; }
    // The interaction modes of every page, one checked at a time together with the tools'
    // actions: "Update View" (a drag turns the view), "Manipulate" (the page's manipulation
    // target takes the events; checked from the start).  Made by setupModule; null before.
    QAction* viewModeAction() const { return viewModeAction_; }
    QAction* manipulateModeAction() const { return manipulateModeAction_; }
    QActionGroup* modeGroup() const { return modeGroup_; }
    // The range editor open over the control panel (null when none).
    class RangeDialog* rangeDialog() const;
    // The absolute paths of the open non-base pages' files, in the order of the list of plot
    // files.
    QStringList openPlotFiles() const { return fileList_->getOpenFiles(); }
    // The list of the project's plot files with their states, shown as the project page's
    // "Plots" tab (owned, Qt child).
    FileListModel* fileListModel() const { return fileList_; }
    // The Plots tab's list of the open pages, in their numbers' order (null before setupModule
    // or without a project page).
    QListWidget* pageList() const { return pageList_; }

public slots:
    void create();
    void destroy();
    // Destroys the page of that file (its absolute path, compared exactly); nothing for none.
    void destroy(const QString& fullPathName);
    void open(const QString& fileName);
    void saveAllPlots();
    // Asks for a plot file and opens it into a new page.
    void openNewPlot();
    // Asks for a new plot file and copies the current page into a new page written there.
    void copyPlot();
    void regenerate();
    // Save and Save As of the current page.
    void save();
    void saveAs();
    // The current page's bitmap export through the save-image dialog.
    void exportPlotBitmap();
    // Prints the current page through the print dialog.
    void printPlot();
    void onCycleCompleted(const quint64& step);
    // Opens the range editor of the item on the current page, over the control panel, with
    // the range preview set on the page.  Nothing for an item without a range, without a
    // current page, or when the program cannot be claimed.
    void editPlotItemRange(PlotItem* item);
    // Adds the display and movie pages to an options dialog being built.
    void optionsDialog(class OptionsDialog* dialog);
    // The movie page a program puts in place of the framework's own (null: the framework's).
    void setMovieTabFactory(std::function<OptionsTab*()> factory) { movieTabFactory_ = std::move(factory); }

signals:
    void plotOpened(const QString& fullFileName);
    // A page was made (a new page, one opened from its file, a chart's own page), ready to show.
    void pageCreated(PlotPage* page);
    // What a press would do where the pointer is on a page (the legend's drag, a tool's next
    // click), relayed from every page; the main window's status bar shows it.
    void interactiveMessageChanged(const QString& message);
    // Whether at least one page records movie frames, told whenever a page's movie switch
    // changes.
    void anyMovieActive(bool on);

private slots:
    // The engine has started: the plot command's help (the current page's words, then the
    // command's own grammar) is registered with it under "Plot".
    void kernelStartup();
    // A mode action was triggered: when checked, every page takes that mode's target.
    void viewModeSelected(bool checked);
    void manipulateModeSelected(bool checked);
    // A page's movie switch changed: anyMovieActive tells whether any page records now.
    void onMovieChanged(bool on);

private:
    // Helpers of the plot command.
    PlotPage* parseViewSpec(Parse& parser, bool allowCreate);
    PlotPage* requireViewSpec(Parse& parser);
    PlotPage* targetPage(Parse& parser);
    void plotItemForm(Parse& parser);
    void addItemsFromParse(PlotPage* page, Parse& parser);
    void writeWhatsThis();
    void setInternalModified(bool b = true);
    // Follows the "Place" of the page's charts: "On a page of its own" moves the chart there.
    void watchChartPlaces(PlotPage* page);
    void onModifyChanged();
    void fileOpened(const QString& path);

    bool internalModified_ = false;
    bool restoring_ = false;
    QList<QAction*> actions_;     // Qt children
    QString imageDirectory_;      // where the bitmap export starts; empty: the working directory
    FileListModel* fileList_ = nullptr;  // Qt child
    QWidget* createPlotsTab();
    void refreshPageList();
    QPointer<QListWidget> pageList_;  // in the Plots tab, which the project page owns
    std::function<OptionsTab*()> movieTabFactory_;
    PlotItemRegistry* registry_ = nullptr;  // made here when no registry exists (Qt child)
    CutPlaneRegistry* cutPlaneRegistry_ = nullptr;  // made here when none exists (Qt child)
    QList<InteractiveTargetPlotPage*> tools_;         // prototypes, Qt children
    QActionGroup* modeGroup_ = nullptr;               // Qt child; parent of the mode and tool actions
    QAction* viewModeAction_ = nullptr;               // in modeGroup_
    QAction* manipulateModeAction_ = nullptr;         // in modeGroup_
    ControlPanelEntryPlotPage* controlPanel_ = nullptr;  // in its dock; the main window owns both
    PlotPageProperties* defaultProperties_ = nullptr;     // Qt child
    GlobalPlotPageProperties* globalProperties_ = nullptr;  // Qt child
    class GuiSettings* guiSettings_ = nullptr;  // Qt child, made when the program has none
    QPointer<class RangeDialog> rangeDialog_;   // in the control panel, which owns it
};

} // namespace didodave
