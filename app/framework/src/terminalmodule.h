#pragma once
// The console's module of the main window: the actions New, Call, Save, Save As and Restore,
// turned into the engine commands "new", "call", "save" and "restore"; the current model-state
// file and the list of saved states ("Saved States") with the state of each file; the module's
// block of the project file; listing pages tabbed beside the console; and the console's
// command-line arguments.  Commands go through ConsoleCommands: without an engine nothing is
// sent.

#include "gravik005_64/guimodule.h"

#include <QFont>
#include <QColor>
#include <QList>
#include <QString>

class QAction;

namespace didodave {

class FileListModel;

class TerminalModule : public GuiModule {
    Q_OBJECT
public:
    explicit TerminalModule(MainWindow* window);
    ~TerminalModule() override;

    // The module, while one exists.
    static TerminalModule* instance() { return instance_; }

    // The framework's number of the module.
    int getModuleNumber() const { return 30; }
    // Builds the actions, shortcuts, file registrations and the "Saved States" tab.
    void initialize();
    // Connects the engine's notices of input items, model states and model changes from the
    // bridge (an object with the signals pushInputItem, popInputItem, saveModelState,
    // restoreModelState, resetModelState and modelChanged).
    void connectBridge(QObject* bridge);

    // ---- the module's part of the project ----
    void closeProject() override { resetProject(); }
    void saveProjectState(QDataStream& stream, bool ask) override { saveProject(stream, ask); }
    void restoreProjectState(QDataStream& stream) override { restoreProject(stream); }
    void applyLayoutPreset(int) override { arrangeDocks(); }
    QStringList processArguments(const QStringList& arguments) override;
    // Every saved state with its state, as files of type "Save".
    OpenFileMap openFiles() const override;

    void resetProject();
    void saveProject(QDataStream& stream, bool ask);
    // Throws kavoro::Exception on a damaged block.
    void restoreProject(QDataStream& stream);
    // Tabs every listing page beside the dock whose page is titled "Console".
    void arrangeDocks();

    const QString& getStateFile() const { return stateFile_; }
    const QString& lastStateFile() const { return lastStateFile_; }
    const QString& lastDataFile() const { return lastDataFile_; }
    bool internalModified() const { return internalModified_; }
    bool modelModified() const { return modelModified_; }
    FileListModel* savedStates() const { return savedStates_; }
    // New, Call, Save, Save As, Restore (empty before initialize).
    QList<QAction*> actions() const;

    // The Save As dialog and the save command; the chosen name, empty when cancelled or when a
    // waited reply reports a failure.
    QString saveStateAs(QString* waitString);
    void sendSave(const QString& name, QString* waitString);

signals:
    void projectReset();

public slots:
    void executeNew();
    void executeCall();
    void executeCall(const QString& name);
    void executeSave();
    void executeSaveAs();
    void executeRestore(QString* waitString = nullptr);
    void executeRestore(const QString& filename, QString* waitString = nullptr);
    void executeRestore(const QStringList& filename);
    void closeAllPrintPages();
    void onPushInputItem(const char* type, const QString& name, bool start);
    void onPopInputItem(const char*, const QString&) {}
    void onSaveModelState(const QString& name) { stateFileChanged(name); }
    void onRestoreModelState(const QString& name) { stateFileChanged(name); }
    void onResetModelState();
    void setListFont(const QFont& font);
    void setListColor(const QColor& color);
    void setListBackground(const QColor& color);

private slots:
    void onOpenRequested(const QString& fullPathName);
    void onCloseRequested(const QString& fullPathName);
    void onModelModified(bool b);
    void setInternalModified(bool b = true);

private:
    void stateFileChanged(const QString& name);
    static void push(const QStringList& words);

    QAction* newAction_ = nullptr;  // children of the module
    QAction* callAction_ = nullptr;
    QAction* saveAction_ = nullptr;
    QAction* saveAsAction_ = nullptr;
    QAction* restoreAction_ = nullptr;
    FileListModel* savedStates_;  // child of the module
    QString stateFile_;
    QString lastStateFile_;
    QString lastDataFile_;
    bool internalModified_ = false;
    bool modelModified_ = false;

    static TerminalModule* instance_;
};

} // namespace didodave
