#pragma once
// The framework's main window: menu bar inside a tool bar, the module tool bar, the status-bar
// progress bar and the "Please wait..." notice, the project file and the window-state block,
// and the chain of posted start-up steps.  The product's window derives from it and overrides
// its virtual operations (icons, plug-ins, user interface, layouts, about box).

#include "gravik005_64/desktopregistration.h"
#include "gravik005_64/guimodule.h"
#include "gravik005_64/mainwindow.h"

#include <QElapsedTimer>
#include <QRect>
#include <QStringList>

#include <optional>

class QAction;
class QDataStream;
class QDir;
class QNetworkAccessManager;
class QNetworkReply;
class QUrl;
class QDialog;
class QLabel;
class QMenu;
class QMenuBar;
class QProgressBar;
class QToolBar;

namespace didodave {

class GuiInterface;
class OptionsDialog;
class OptionsTab;
class IPage;
class ColorRampRegistry;
class PlotItem;

class KavoroMainWindow : public MainWindow {
    Q_OBJECT
public:
    // engineName empty: no engine bridge (this product).  arguments go to the start-up chain.
    KavoroMainWindow(const QString& engineName, int majorVersion, int minorVersion,
                     const QString& modificationListPath, const QStringList& arguments, QWidget* parent = nullptr);
    // Writes the window's geometry and dock state to group "Main Window".
    ~KavoroMainWindow() override;

    // The one main window, while it exists.
    static KavoroMainWindow* instance() { return instance_; }
    // Whether the user goes on with a project in folder: a folder the user cannot write (or one
    // of the system's or the program's) is asked about first, since saves there may fail; any
    // other goes on without a question.
    static bool acceptProtectedDirectory(QWidget* parent, const QString& folder);

    virtual QMenu* fileMenu() const { return fileMenu_; }
    virtual QMenu* newItemMenu() const { return newItemMenu_; }
    QAction* openItemAction() const { return openItemAction_; }
    virtual QAction* quitAction() const { return quitAction_; }
    virtual QMenu* toolsMenu() const { return toolsMenu_; }
    virtual QMenu* layoutMenu() const { return layoutMenu_; }
    QMenu* windowsMenu() const { return windowsMenu_; }
    QMenu* helpMenu() const { return helpMenu_; }
    // The Edit menu, null until buildEditMenu made it, and its four actions (null until then).
    QMenu* editMenu() const { return editMenu_; }
    QAction* cutAction() const { return cutAction_; }
    QAction* copyAction() const { return copyAction_; }
    QAction* pasteAction() const { return pasteAction_; }
    QAction* selectAllAction() const { return selectAllAction_; }
    // The year text of the about box, empty until set.
    void setAboutYear(const QString& text) { aboutYear_ = text; }
    const QString& aboutYear() const { return aboutYear_; }
    // The six page commands of the File menu: save, save as, rename, close, print, export.
    QList<QAction*> pageActions() const;
    QMenuBar* menuBarWidget() const { return menuBar_; }
    QToolBar* moduleToolBar() const { return moduleToolBar_; }
    QProgressBar* progressBar() const { return progressBar_; }
    QDialog* waitDialog() const { return waitDialog_; }
    QLabel* waitLabel() const { return waitLabel_; }

    QString generateWindowTitle() override;
    // Adds the dock as the base does, and follows a page dock's maximize and state changes.
    void addDockWidget(QDockWidget* dock, QDockWidget* tabifyWith,
                       Qt::DockWidgetArea area = Qt::LeftDockWidgetArea) override;
    // The place (the frame's top left, as move takes it) and size of the window while neither
    // maximized nor minimized, stored at exit; a window that starts maximized keeps the ones
    // read at start.
    const QRect& normalGeometryKept() const { return normalGeometry_; }
    // A window that is neither maximized nor minimized is moved (and, down to its minimum size,
    // shrunk) so that its frame lies on the available part of its screen.
    void keepOnScreen();
    // The dock shown alone by a maximize, or null.
    QDockWidget* maximizedDock() const { return maximizedDock_; }

    // ---- Project file and window-state block ----
    // Writes the project file; interactive saving reports failures in boxes, otherwise throws.
    virtual bool saveProject(const QString& path, bool interactive);
    // Reads a project file; failures are reported in boxes and give false.
    virtual bool openProject(const QString& path);
    virtual QString projectFileName() const { return projectFile_; }
    // The filter of Open Project's file dialog: the project files.
    virtual QString openProjectFilter() const;
    // Every module's project state and the dock arrangement, as one block at the stream's position.
    virtual void saveWindowState(QDataStream& stream, bool flag);
    // Reads what saveWindowState wrote; closes the current project first.  Throws
    // kavoro::Exception on a damaged block or an unknown module; a damaged dock arrangement
    // is reported once and gives the default layout instead.
    virtual void restoreWindowState(QDataStream& stream);
    virtual void closeProject();
    virtual void saveLayoutState(QDataStream& stream);
    // Reads what saveLayoutState wrote; a damaged dock arrangement is reported once and
    // changes nothing.
    virtual void restoreLayoutState(QDataStream& stream);
    virtual void applyLayoutPreset(int preset);
    virtual void defaultLayout(QByteArray& state);
    // The project file first (key and path the project file, type "ProjectFile", state 1 with
    // a project file and 2 without), then every module's open files in module order.
    virtual OpenFileMap openFiles() const;
    // True when the window (or an engine model) holds unsaved changes.
    virtual bool hasChanges(bool& modelChanged, bool& projectChanged);

    // ---- Start-up chain ----
    virtual bool startupStep(int step);
    virtual bool initializeUserInterface();
    virtual void restoreStartupLayout();
    virtual QStringList processArguments(const QStringList& arguments);
    virtual QString windowIconFile() const { return {}; }
    // The XML documents the program opens besides its project files, by their root elements;
    // the desktop registration adds them.  None in the framework.
    virtual QList<win32::DesktopXmlType> desktopXmlTypes() const { return {}; }
    virtual QString largeIconFile() const { return {}; }
    // Starts and initialises the engine's kernel thread; without an engine, true at once.  A
    // failure is shown in an error box and gives false.
    virtual bool loadEngine();
    virtual bool startEngine(const QStringList& arguments);
    virtual QStringList loadPlugins() { return {}; }
    virtual void chooseStartupProject(bool argumentsProcessed);
    // The step the next start-up event runs (-1 before the first).
    int startupStepCounter() const { return startupStepCounter_; }
    bool userInterfaceInitialized() const { return userInterfaceInitialized_; }
    bool testMode = false;

    // ---- Update check ----
    // The build number that the answer of an update server announces after
    // "latest_version_number=" (the part after the second "."), when the answer holds one.
    static std::optional<quint32> announcedBuild(const QByteArray& answer);
    // Where the update check asks: the program's path on the host that the setting
    // "update check/server" names, always over HTTPS; invalid (no check) when either is empty
    // or the host is not a plain host name.
    static QUrl updateCheckUrl(const QString& host, const QString& path);
    // Asks url for the latest version; when it announces a build above the program's, a
    // marker "New update available" appears in the menu bar.  No network, no answer or an
    // answer without a version change nothing and report nothing; the request gives up after
    // timeoutMs.
    void startUpdateCheck(const QUrl& url, int timeoutMs = 10000);
    // The update marker, or null while none was added.
    QAction* updateMarker() const { return updateMarker_; }
    // True while an update request is under way.
    bool updateCheckRunning() const { return updateReply_ != nullptr; }
    virtual QString modificationsUrl() const { return {}; }

    // ---- About boxes ----
    // The engine program's name from its identity, "Unknown" without an engine.
    static QString engineProgramName();
    // The framework about box's rich text for the program called name.
    QString aboutGuiText(const QString& name) const;

    // ---- Application data ----
    // Appends the ";"-separated names (empty parts dropped) of application folders to copy.
    void addAppDataFolders(const QString& names);
    // Adds "Copy App Data ..." at the top of the Help menu.
    void addCopyAppDataAction();
    const QStringList& appDataFolderNames() const { return appDataFolders; }

    // Makes the Edit menu (Cut, Copy, Paste, Select All) before the Tools menu, once.
    void buildEditMenu();

    // Status feedback: -1 begins a report titled message, 0..100 sets the bar (only 100 ms
    // after the begin), above 100 ends it.
    void progress(int percent, const QString& message);
    // Shows or hides the "Please wait..." notice with message.
    void waitNotice(bool show, const QString& message);

public slots:
    virtual void onFileNew();
    void onFileOpen();
    virtual bool onFileSave();
    virtual bool onFileSaveAs();
    void onFileClose();
    virtual void aboutGui();
    void aboutKavoro();
    void saveLayout();
    void restoreLayout();
    void setHorizontalLayout() { applyLayoutPreset(0); }
    void setVerticalLayout() { applyLayoutPreset(1); }
    void setSingleLayout() { applyLayoutPreset(2); }
    void setWideLayout() { applyLayoutPreset(3); }
    void checkProjectActions();
    void onCheckModTriggered();
    // Builds the options dialog, runs it modally and answers its result.
    int tools();
    // Adds the start-up page to an options dialog being built.
    void optionsDialog(OptionsDialog* dialog);
    // Makes this program the desktop's handler of project files (and of the XML documents of
    // desktopXmlTypes); a failure is shown in a warning and changes nothing.
    void registerWithDesktop();
    // Hands a newly registered plot item's help to the engine, under the item's display name;
    // nothing without an engine.
    void onPlotItemRegistered(const PlotItem* prototype);
    // Asks for a folder and copies the application data into it; false when nothing was copied.
    bool copyAppData();
    virtual bool copyAppData(const QDir& dir);
    // The page commands, each on the active dock's page when that page allows it.
    void onFileSaveContext();
    void onFileSaveAsContext();
    void onFileRenameContext();
    void onFileCloseContext();
    void onFilePrintContext();
    void onFileExportContext();
    // Opens files of the registered item types, each through its type's receiver.
    void onFileOpenItem() { openItems(); }
    void onFileSaveAllItems();
    // Fills the module tool bar for a newly activated page.
    virtual void onPageActivated(IPage* page);
    // Shows dock alone (floating docks stay), or undoes that when dock is the maximized one.
    virtual void onDockWindowMaximize(QDockWidget* dock);
    // Undoes a maximize and lets the docks adjust their tabs.
    virtual void onDockWindowStateChanged();
    void dockLocationChanged(Qt::DockWidgetArea area);
    void topLevelChanged(bool floating);

protected slots:
    void windowsMenuAboutToShow();
    void fileMenuAboutToShow();
    void editMenuAboutToShow();
    // The edit commands go to the active page without asking it first.
    void onCut();
    void onCopy();
    void onPaste();
    void onSelectAll();
    void onExecute();
    // Posts the next start-up event (the engine's start-up signal comes here).
    void postCustomEvent();
    // A question of a computing engine: asks it and answers the engine (without one the answer
    // only ends the dialog).
    void prompt(const QString& message, const QString& options, const QString& keys, unsigned acceptAnswer,
                unsigned cancelAnswer);

protected:
    // The options dialog the options action shows; a derived window may build another.
    virtual OptionsDialog* createOptionsDialog();
    // The "&Startup" page of the options dialog (the caller owns it); a program puts its own
    // page in place of the framework's.
    virtual OptionsTab* createStartupOptionsTab(QWidget* parent);
    // A focus-in (except by the Tab key) makes the dock of the page that took it the active one.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void customEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // A window laid out at the screen's size to start maximized takes its kept size and place
    // when it is first brought back from maximized.
    void changeEvent(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    // True when the caller must stop: the user cancelled the save-changes question.
    bool querySaveChanges();
    // What the question's "Save As..." runs (Save Project As); true when it saved.
    virtual bool saveChangesAs() { return onFileSaveAs(); }
    // Whether the project has a name to save under, and what the question's "Save" runs (Save
    // Project); true when it saved.
    virtual bool projectHasName() const { return !projectFile_.isEmpty(); }
    virtual bool saveChanges() { return onFileSave(); }
    // Opens the project opened or saved last; without one, New Project runs.
    void openLastProject();

private:
    void buildMenus();
    // Open Project's file dialog, and the project chosen there opened; asks nothing first.
    void chooseProjectToOpen();
    // The engine bridge and the user interface, with the window's connections to them.
    void createEngineBridge();
    // With an engine: the terminal module and the console page in a dock, wired to the bridge.
    void createConsole();
    void checkModListVersion();
    // One warning that the dock arrangement read from stream was left unapplied, and why.
    void reportLayoutNotRestored(QDataStream& stream, const QString& reason);

    static KavoroMainWindow* instance_;

    QStringList appDataFolders;
    QRect normalGeometry_;
    bool startMaximized_ = true;  // the stored "maximized", asked for again when shown
    bool atScreenSize_ = false;   // laid out at the screen's size for a maximized start
    QDockWidget* maximizedDock_ = nullptr;
    QByteArray savedDockState_;

    QProgressBar* progressBar_ = nullptr;
    QDialog* waitDialog_ = nullptr;
    QLabel* waitLabel_ = nullptr;
    QElapsedTimer progressTimer_;
    QToolBar* menuToolBar_ = nullptr;
    QToolBar* moduleToolBar_ = nullptr;
    QMenuBar* menuBar_ = nullptr;  // owned by the menu tool bar
    QString engineName_;
    QString aboutYear_;
    GuiInterface* engineInterface_ = nullptr;  // child; made only for an engine name
    ColorRampRegistry* colorRamps_ = nullptr;   // owned; null when a registry existed before the window
    int majorVersion_;
    int minorVersion_;
    QStringList argumentList_;
    bool userInterfaceInitialized_ = false;
    QStringList pluginMessages_;
    QString projectFile_;
    int startupStepCounter_ = -1;
    bool argumentsProcessed_ = false;

    QMenu* fileMenu_ = nullptr;
    QAction* newProjectAction_ = nullptr;
    QAction* openProjectAction_ = nullptr;
    QAction* saveProjectAction_ = nullptr;
    QAction* saveProjectAsAction_ = nullptr;
    QAction* closeProjectAction_ = nullptr;
    QMenu* newItemMenu_ = nullptr;
    QAction* openItemAction_ = nullptr;
    QAction* quitAction_ = nullptr;
    QMenu* toolsMenu_ = nullptr;
    QAction* optionsAction_ = nullptr;
    QMenu* layoutMenu_ = nullptr;
    QMenu* windowsMenu_ = nullptr;
    QMenu* helpMenu_ = nullptr;
    QAction* saveAllItemsAction_ = nullptr;
    QAction* saveContextAction_ = nullptr;
    QAction* saveAsContextAction_ = nullptr;
    QAction* renameContextAction_ = nullptr;
    QAction* closeContextAction_ = nullptr;
    QAction* printContextAction_ = nullptr;
    QAction* exportContextAction_ = nullptr;
    QMenu* editMenu_ = nullptr;
    QAction* cutAction_ = nullptr;
    QAction* copyAction_ = nullptr;
    QAction* pasteAction_ = nullptr;
    QAction* selectAllAction_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;  // child, made for the first update check
    QNetworkReply* updateReply_ = nullptr;      // the request under way
    QAction* updateMarker_ = nullptr;
};

} // namespace didodave
