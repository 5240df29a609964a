/*
 * Turns the terminal's menu actions, file dialogs and start-up arguments into text commands for
 * ConsoleCommands, and follows the engine's state through the signals of the bridge object.
 * stateFile_ names the current state file; the list of saved states and the main window's file
 * signals are updated along with it. The project counts as modified while either modelModified_,
 * reported by the engine, or internalModified_, set when the state file changes, is true.
 * saveProject() and restoreProject() write and read the same parts in the same order.
 */
#include "terminalmodule.h"

#include "consolecommands.h"
#include "guiinterface.h"
#include "guikernelcommunication.h"
#include "iconset.h"
#include "kavoroapplication.h"
#include "kavoromainwindow.h"
#include "printpage.h"

#include "gravik005_64/application.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/filelistmodel.h"
#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/mainwindow.h"
#include "gravik005_64/projectpage.h"
#include "plendor005_64/guiarchive.h"
#include "plendor005_64/programaccess.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/utility.h"

#include <QAction>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QListView>
#include <QShortcut>

namespace didodave {

TerminalModule* TerminalModule::instance_ = nullptr;

namespace {

// Null when the running application object is not an Application, in which case the dialogs get no
// parent.
QWidget* terminalDialogParent() {
    auto* app = qobject_cast<Application*>(QCoreApplication::instance());
    return app != nullptr ? app->getCenterWidget() : nullptr;
}

QString productName() {
    KavoroApplication* app = KavoroApplication::instance();
    return app != nullptr ? app->displayName() : QCoreApplication::applicationName();
}

// Passes the last file's own path, not its folder; without one the dialog starts in the current
// directory.
QString terminalStartFolder(const QString& file) { return file.isEmpty() ? QDir::currentPath() : file; }

// The type under which the module's state files are announced to the main window.
const QString kSaveType = QStringLiteral("Save");

// The engine's state-file and data-file suffixes: the engine's prefix before "sav" and "dat".
QString stateFilePatterns() { return QStringLiteral("*.sav *.%1").arg(GuiInterface::fileExtension(QStringLiteral("sav"))); }
QString dataFilePatterns() { return GuiInterface::fileFilters().join(QLatin1Char(' ')); }

// Hands the project stream to the running program's archive hook under a claim of the
// program: in save mode, or in restore and then remap mode.  Without a program that can be
// claimed or that keeps a part, a save writes an empty part and a restore passes over it.
void archiveProgram(QDataStream& stream, bool save) {
    // The claim is a local object that lives until the function returns, so it spans both passes
    // of a restore.
    ClaimProgram claim(-1);
    ProgramAccess* access = claim.claimed() ? ProgramAccess::instance() : nullptr;
    if (save) {
        // Built and finished even without a program, because restoreProject() expects a part at
        // this place in the stream.
        GuiArchive archive(stream, GuiArchive::Save);
        if (access != nullptr) access->archive(archive);
        archive.finish();
        return;
    }
    // The part has to be passed over, not just ignored: the list of saved states follows it in the
    // stream and would otherwise be read from the wrong position.
    if (access == nullptr) {
        GuiArchive::skip(stream);
        return;
    }
    GuiArchive archive(stream, GuiArchive::Restore);
    // An empty part, or a first pass that returns false, ends the restore before the remap pass.
    if (archive.isEmpty() || !access->archive(archive)) return;
    archive.setMode(GuiArchive::Remap);
    access->archive(archive);
}

} // namespace

TerminalModule::TerminalModule(MainWindow* window)
    : GuiModule(QStringLiteral("Terminal"), window),
      savedStates_(new FileListModel(QStringLiteral("Saved States"), this)) {
    instance_ = this;
}

TerminalModule::~TerminalModule() {
    // A module created later has put itself in instance_, and destroying this one must not clear
    // that.
    if (instance_ == this) instance_ = nullptr;
}

// initialize() creates the five actions together, so testing the first one covers them all. Before
// that the list is empty.
QList<QAction*> TerminalModule::actions() const {
    if (newAction_ == nullptr) return {};
    return {newAction_, callAction_, saveAction_, saveAsAction_, restoreAction_};
}

// Without a ConsoleCommands instance the words are dropped.
void TerminalModule::push(const QStringList& words) {
    if (ConsoleCommands* commands = ConsoleCommands::instance()) commands->pushCommand(words);
}

void TerminalModule::initialize() {
    newAction_ = new QAction(icons::normalActive(icons::kNewNormal, icons::kNewActive), QStringLiteral("&New"), this);
    callAction_ = new QAction(icons::normalActive(icons::kCallNormal, icons::kCallActive),
                              QStringLiteral("&Call... (CTRL-ALT-C)"), this);
    saveAction_ = new QAction(icons::normalActive(icons::kSaveNormal, icons::kSaveActive), QStringLiteral("&Save (CTRL-S)"),
                              this);
    saveAsAction_ = new QAction(icons::normalActive(icons::kSaveAsNormal, icons::kSaveAsActive),
                                QStringLiteral("Save &As... (CTRL-ALT-S)"), this);
    restoreAction_ = new QAction(icons::normalActive(icons::kRestoreNormal, icons::kRestoreActive),
                                 QStringLiteral("&Restore... (CTRL-ALT-R)"), this);
    newAction_->setObjectName(QStringLiteral("newAction"));
    callAction_->setObjectName(QStringLiteral("callAction"));
    saveAction_->setObjectName(QStringLiteral("saveAction"));
    saveAsAction_->setObjectName(QStringLiteral("saveAsAction"));
    restoreAction_->setObjectName(QStringLiteral("restoreAction"));
    if (MainWindow* main = window()) {
        // Ambiguous activations are connected too, because callAction_ takes the same keys further
        // down, and Qt reports a clash of shortcuts by activatedAmbiguously() in place of
        // activated().
        auto* call = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C), main);
        call->setContext(Qt::ApplicationShortcut);
        connect(call, &QShortcut::activated, this, qOverload<>(&TerminalModule::executeCall));
        connect(call, &QShortcut::activatedAmbiguously, this, qOverload<>(&TerminalModule::executeCall));
        auto* restore = new QShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R), main);
        restore->setContext(Qt::ApplicationShortcut);
        // A lambda, since executeRestore() is overloaded and its waitString has a default that a
        // connection by member pointer would not apply.
        connect(restore, &QShortcut::activated, this, [this] { executeRestore(); });
        connect(restore, &QShortcut::activatedAmbiguously, this, [this] { executeRestore(); });
    }
    callAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));
    callAction_->setShortcutContext(Qt::ApplicationShortcut);
    connect(newAction_, &QAction::triggered, this, &TerminalModule::executeNew);
    connect(callAction_, &QAction::triggered, this, qOverload<>(&TerminalModule::executeCall));
    connect(saveAction_, &QAction::triggered, this, &TerminalModule::executeSave);
    connect(saveAsAction_, &QAction::triggered, this, &TerminalModule::executeSaveAs);
    connect(restoreAction_, &QAction::triggered, this, [this] { executeRestore(); });
    // Goes through actions(), so it has to come after all five have been created.
    for (QAction* action : actions()) GuiInterface::disableActionWhileProcessing(action);

    if (MainWindow* main = window()) {
        // The receiving functions are named as text, so the compiler does not notice when one of
        // them is renamed and this call is not.
        main->registerOpen(QStringLiteral("Data File: Call"), dataFilePatterns(), this, "executeCall");
        main->registerOpen(QStringLiteral("Saved State: Add"), stateFilePatterns(), savedStates_, "openFile");
        main->registerOpen(QStringLiteral("Saved State: Restore"), stateFilePatterns(), this, "executeRestore");
    }
    savedStates_->setIcon(FileListModel::Saved, icons::plain(icons::kStateSaved));
    savedStates_->setIcon(FileListModel::Closed, icons::plain(icons::kStateClosed));
    savedStates_->setIcon(FileListModel::Unsaved, icons::plain(icons::kStateUnsaved));
    savedStates_->setIcon(FileListModel::Broken, icons::plain(icons::kStateBroken));
    connect(savedStates_, &FileListModel::openRequested, this, &TerminalModule::onOpenRequested);
    connect(savedStates_, &FileListModel::closeRequested, this, &TerminalModule::onCloseRequested);
    // The list gets its tab only if the project page already exists when this runs.
    if (ProjectPage* page = ProjectPage::global_) page->addTab(savedStates_->getView(page), QStringLiteral("Saved States"));
}

// The bridge comes as a plain QObject, so its signals are connected by their text. A signature
// that no longer matches shows up as a warning at run time, not as a compile error.
void TerminalModule::connectBridge(QObject* bridge) {
    connect(bridge, SIGNAL(pushInputItem(const char*, QString, bool)), this,
            SLOT(onPushInputItem(const char*, QString, bool)));
    connect(bridge, SIGNAL(popInputItem(const char*, QString)), this, SLOT(onPopInputItem(const char*, QString)));
    connect(bridge, SIGNAL(saveModelState(QString)), this, SLOT(onSaveModelState(QString)));
    connect(bridge, SIGNAL(restoreModelState(QString)), this, SLOT(onRestoreModelState(QString)));
    connect(bridge, SIGNAL(resetModelState()), this, SLOT(onResetModelState()));
    connect(bridge, SIGNAL(modelChanged(bool)), this, SLOT(onModelModified(bool)));
}

// Only sends the command. stateFile_ is left alone here and is cleared in onResetModelState() when
// the engine reports the reset.
void TerminalModule::executeNew() {
    if (ConsoleCommands::instance() != nullptr) push({QStringLiteral("new")});
}

void TerminalModule::executeCall() {
    const QString name = DialogService::instance().openFileName(
        terminalDialogParent(), QStringLiteral("Choose a %1 data file to call").arg(productName()), terminalStartFolder(lastDataFile_),
        QStringLiteral("Data Files (*.%1 *.dat *.skb *.txt *.dvr)").arg(GuiInterface::fileExtension(QStringLiteral("dat"))));
    // A cancelled dialog gives an empty name, and nothing is sent.
    if (!name.isEmpty()) executeCall(name);
}

void TerminalModule::executeCall(const QString& name) {
    if (name.isEmpty() || ConsoleCommands::instance() == nullptr) return;
    push({QStringLiteral("call %1").arg(ConsoleCommands::quotedRelativePath(name))});
}

// Writes to the current state file without asking. With no current file it does nothing; the
// question for a name belongs to saveStateAs().
void TerminalModule::executeSave() {
    if (!stateFile_.isEmpty()) sendSave(stateFile_, nullptr);
}

void TerminalModule::executeSaveAs() { saveStateAs(nullptr); }

void TerminalModule::executeRestore(QString* waitString) {
    const QString name = DialogService::instance().openFileName(
        terminalDialogParent(), QStringLiteral("Select a %1 file to restore").arg(productName()), terminalStartFolder(lastStateFile_),
        QStringLiteral("Save Files (*.%1 *.sav)").arg(GuiInterface::fileExtension(QStringLiteral("sav"))));
    if (!name.isEmpty()) executeRestore(QDir::current().relativeFilePath(name), waitString);
}

void TerminalModule::executeRestore(const QString& filename, QString* waitString) {
    const QStringList words{QStringLiteral("restore %1").arg(ConsoleCommands::quotedRelativePath(filename))};
    ConsoleCommands* commands = ConsoleCommands::instance();
    if (commands == nullptr) return;
    // The pointer chooses the route: with one, sendCommand() is used and its result handed back;
    // without one, the command is pushed and the caller learns nothing of the outcome.
    if (waitString != nullptr) *waitString = commands->sendCommand(words);
    else commands->pushCommand(words);
}

void TerminalModule::executeRestore(const QStringList& filename) {
    // An empty list gets the warning as well, not only a list of several files.
    if (filename.size() != 1) {
        warning(terminalDialogParent(), Application::getDialogTitle(), QStringLiteral("May only restore one save file."));
        return;
    }
    executeRestore(filename.front());
}

// Asks for a name and sends the save, but does not set stateFile_. Returns an empty string when
// the dialog is cancelled or the reply in waitString is not empty. With a null waitString there is
// no reply to look at, so the name comes back as soon as the command has been handed over.
QString TerminalModule::saveStateAs(QString* waitString) {
    const QString filter =
        QStringLiteral("Save File (*.%1 *.sav);;Any File (*)").arg(GuiInterface::fileExtension(QStringLiteral("sav")));
    // lastStateFile_ outlives a reset of the model, so after "new" the dialog still starts at the
    // file used before.
    const QString start = !stateFile_.isEmpty() ? stateFile_ : terminalStartFolder(lastStateFile_);
    QString name = DialogService::instance().saveFileName(
        terminalDialogParent(), QStringLiteral("Select a %1 file to save model into").arg(productName()), start, filter);
    if (name.isEmpty()) return QString();
    name = utility::addExtension(name, filter);
    sendSave(name, waitString);
    if (waitString != nullptr && !waitString->isEmpty()) return QString();
    return name;
}

void TerminalModule::sendSave(const QString& name, QString* waitString) {
    ConsoleCommands* commands = ConsoleCommands::instance();
    if (name.isEmpty() || commands == nullptr) return;
    const QStringList words{QStringLiteral("save"), ConsoleCommands::quotedRelativePath(name)};
    if (waitString != nullptr) *waitString = commands->sendCommand(words);
    else commands->pushCommand(words);
}

// Takes the front page anew on each pass instead of iterating, since closing changes the list. The
// loop ends only because closePage() takes the page off PrintPage::pages().
void TerminalModule::closeAllPrintPages() {
    while (!PrintPage::pages().isEmpty()) PrintPage::pages().front()->closePage();
}

void TerminalModule::onPushInputItem(const char* type, const QString& name, bool start) {
    // Remembers the file as the next starting point of the call dialog; other item types and
    // reports with start false are ignored.
    if (qstrcmp(type, "file") == 0 && start) lastDataFile_ = name;
}

// Makes the named file the current one. With "/p/a.sav" current and "/p" as current directory,
// "b.sav" becomes "/p/b.sav": the project is marked modified, a.sav is closed and b.sav opened.
// The same file again does not mark the project, but is still closed and reopened.
void TerminalModule::stateFileChanged(const QString& name) {
    const QString absolute = QFileInfo(name).absoluteFilePath();
    // Compared before stateFile_ is overwritten. The project stores this name, so a different one
    // means that the project has changed.
    if (absolute != stateFile_ && !internalModified_) setInternalModified(true);
    if (!stateFile_.isEmpty()) {
        savedStates_->closeFile(stateFile_);
        if (MainWindow* main = window()) main->sendFileClosedSignal(stateFile_, kSaveType);
    }
    stateFile_ = absolute;
    savedStates_->openFile(stateFile_);
    if (MainWindow* main = window()) main->sendFileOpenedSignal(stateFile_, kSaveType);
    lastStateFile_ = stateFile_;
}

void TerminalModule::onResetModelState() {
    // With no current state file there is nothing to close, and the project is not marked
    // modified.
    if (stateFile_.isEmpty()) return;
    if (!internalModified_) setInternalModified(true);
    savedStates_->closeFile(stateFile_);
    if (MainWindow* main = window()) main->sendFileClosedSignal(stateFile_, kSaveType);
    // Cleared last, because the list and the main window are told the old name first.
    // lastStateFile_ is kept for the dialogs.
    stateFile_.clear();
}

void TerminalModule::setListFont(const QFont& font) { PrintPage::setListFont(font); }

void TerminalModule::setListColor(const QColor& color) { PrintPage::setListColor(color); }

void TerminalModule::setListBackground(const QColor& color) { PrintPage::setListBackground(color); }

// Only asks the engine for the restore; neither the list nor stateFile_ is changed here.
void TerminalModule::onOpenRequested(const QString& fullPathName) {
    push({QStringLiteral("restore %1").arg(ConsoleCommands::quotedRelativePath(fullPathName))});
}

// Closing the current state's entry starts a new model. For another entry no command is needed, as
// the engine is not using it.
void TerminalModule::onCloseRequested(const QString& fullPathName) {
    if (fullPathName == stateFile_ && ConsoleCommands::instance() != nullptr) push({QStringLiteral("new")});
}

// Acts on changes only. The list and the main window are told when the model becomes modified;
// when the flag goes back to false just the project's own flag is worked out again.
void TerminalModule::onModelModified(bool b) {
    if (b == modelModified_) return;
    modelModified_ = b;
    if (b && !stateFile_.isEmpty()) {
        savedStates_->fileHasBeenModified(stateFile_);
        if (MainWindow* main = window()) main->sendFileModifiedSignal(stateFile_, kSaveType);
    }
    setModified(modelModified_ || internalModified_);
}

void TerminalModule::setInternalModified(bool b) {
    if (b == internalModified_) return;
    internalModified_ = b;
    // Clearing this flag leaves the project modified as long as the model is.
    setModified(modelModified_ || b);
}

void TerminalModule::resetProject() {
    emit projectReset();
    if (ConsoleCommands* commands = ConsoleCommands::instance()) commands->sendCommand({QStringLiteral("new project force")});
    // If the engine's reset report arrives during the command above, onResetModelState() has
    // already announced the closing and emptied stateFile_, and this test prevents a second
    // announcement.
    if (!stateFile_.isEmpty())
        if (MainWindow* main = window()) main->sendFileClosedSignal(stateFile_, kSaveType);
    stateFile_.clear();
    lastStateFile_.clear();
    lastDataFile_.clear();
    savedStates_->clear();
    // Comes last, because the reset above may have set the flag through onResetModelState().
    if (internalModified_) setInternalModified(false);
}

// The block holds the state file's name, the program's part and the list of saved states, in that
// order; restoreProject() has to read them the same way. A further part needs a higher version
// number here and a version test there.
void TerminalModule::saveProject(QDataStream& stream, bool ask) {
    SaveBlock block(stream, QStringLiteral("TerminalModule"), 2);
    // Asked before anything of the block's content is written, because the answer can change the
    // name that goes into the stream.
    if (ask && modelModified_) {
        const auto answer = DialogService::instance().message(
            QMessageBox::Question, terminalDialogParent(), Application::getDialogTitle(),
            QStringLiteral("Model state is unsaved!  Do you want to save?"), QMessageBox::Yes | QMessageBox::No,
            QMessageBox::NoButton);
        if (answer == QMessageBox::Yes) {
            QString reply;
            const QString chosen = saveStateAs(&reply);
            if (!chosen.isEmpty()) stateFile_ = QFileInfo(chosen).absoluteFilePath();
        }
    }
    // Stored relative to the current directory: with "/p" current, "/p/run/a.sav" is written as
    // "run/a.sav". An empty name stays empty, so that it is not turned into a path.
    stream << (stateFile_.isEmpty() ? QString() : QDir::current().relativeFilePath(stateFile_));
    archiveProgram(stream, true);
    savedStates_->save(stream);
    // The name is now in the project, so the state file no longer counts as a change.
    // modelModified_ is left to the engine's reports.
    if (internalModified_) setInternalModified(false);
}

void TerminalModule::restoreProject(QDataStream& stream) {
    emit projectReset();
    closeAllPrintPages();
    RestoreBlock block(stream, QStringLiteral("TerminalModule"), 2);
    QString name;
    stream >> name;
    // Version 0 holds just the name, version 1 adds the program's part and version 2 the list.
    // Reading a part that an older project lacks would take other data for it.
    if (block.version() >= 1) archiveProgram(stream, false);
    // Cleared for older versions as well, so that entries of the previous project do not remain.
    savedStates_->clear();
    if (block.version() >= 2) savedStates_->restore(stream);
    if (!name.isEmpty() && QFileInfo::exists(name)) {
        // Set before the restore is sent, so that a report of this same file compares equal in
        // stateFileChanged() and does not mark the project modified.
        stateFile_ = QFileInfo(name).absoluteFilePath();
        QString reply;
        executeRestore(name, &reply);
    }
    // Drops a mark that reports during the restore may have set, as a project just read has no
    // changes of its own.
    if (internalModified_) setInternalModified(false);
}

// Puts the print pages' docks into tabs with the first dock whose page title starts with
// "Console". Without such a dock nothing moves.
void TerminalModule::arrangeDocks() {
    MainWindow* main = window();
    if (main == nullptr) return;
    KavoroDockWidget* console = nullptr;
    for (KavoroDockWidget* dock : KavoroDockWidget::getList()) {
        if (dock->getPage() != nullptr && dock->getPage()->pageTitle().startsWith(QStringLiteral("Console"))) {
            console = dock;
            break;
        }
    }
    if (console == nullptr) return;
    for (PrintPage* page : PrintPage::pages()) {
        // Climbs from the page to the nearest enclosing dock and stops there; a page outside a
        // dock is passed over.
        for (QWidget* w = page->parentWidget(); w != nullptr; w = w->parentWidget()) {
            if (auto* dock = qobject_cast<KavoroDockWidget*>(w)) {
                main->tabifyDockWidget(console, dock);
                break;
            }
        }
    }
}

QStringList TerminalModule::processArguments(const QStringList& arguments) {
    QStringList unused;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        const QString lower = argument.toLower();
        if (lower == QStringLiteral("quit")) {
            push({QStringLiteral("quit")});
        } else if (lower == QStringLiteral("-test")) {
            if (auto* main = qobject_cast<KavoroMainWindow*>(window())) main->testMode = true;
            if (GuiInterface* bridge = GuiInterface::instance(); bridge != nullptr && bridge->communication() != nullptr)
                bridge->communication()->testMode = true;
            // The next argument is used up as the test's name, so the loop does not look at it
            // again, and "quit" follows the test. With "-test" as the last argument just the flags
            // are set.
            if (i + 1 < arguments.size()) {
                push({QStringLiteral("-test start ") + utility::getDelimitedString(arguments.at(++i))});
                push({QStringLiteral("quit")});
            }
        } else if (const QString suffix = QFileInfo(argument).suffix().toLower();
                   suffix == GuiInterface::fileExtension(QStringLiteral("sav")).toLower() || suffix == QStringLiteral("sav")) {
            push({QStringLiteral("restore \"%1\"").arg(argument)});
        } else if (argument == QStringLiteral("call") && i + 1 < arguments.size()) {
            // Without a file after it, "call" fails the condition above and is returned as unused.
            push({QStringLiteral("call \"%1\"").arg(QDir::current().relativeFilePath(arguments.at(++i)))});
        } else {
            unused << argument;
        }
    }
    return unused;
}

// Built afresh from the list at each call, so the result is a snapshot that does not follow later
// changes. The entries carry the same type as the signals sent to the main window.
OpenFileMap TerminalModule::openFiles() const {
    OpenFileMap files;
    for (int row = 0; row < savedStates_->rowCount(); ++row) {
        OpenFileEntry entry;
        entry.path = savedStates_->getPath(row);
        entry.type = kSaveType;
        entry.state = savedStates_->getState(row);
        files.insert(entry.path, entry);
    }
    return files;
}

} // namespace didodave
