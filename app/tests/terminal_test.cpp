// The terminal module's actions and the commands they send, its saved-states list following
// the engine's notices and its project block; the console page's output, pagination, listing
// pages, pauses, error reports and title, driven through the signals the kernel bridge emits.
#include "consolefakes.h"
#include "guitesting.h"
#include "widgetinput.h"

#include "framework/src/optiontabs.h"
#include "framework/src/printoutput.h"
#include "framework/src/printpage.h"
#include "framework/src/prompt.h"
#include "framework/src/terminalmodule.h"
#include "framework/src/terminalpage.h"
#include "framework/src/textoutput.h"

#include "gravik005_64/application.h"
#include "gravik005_64/filelistmodel.h"
#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/mainwindow.h"
#include "gravik005_64/projectpage.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/iprojectarchive.h"
#include "plendor005_64/programaccess.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QBuffer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>

#include <gtest/gtest.h>

#include <memory>

using namespace didodave;
using fraxotest::RecordingCommands;

namespace {

// Runs with the current directory set to dir, restoring it afterwards.
struct InDirectory {
    // This initializer runs before the constructor body, so it holds the directory that was
    // current before setCurrent(dir) and the destructor can go back to it.
    QString before = QDir::currentPath();
    explicit InDirectory(const QString& dir) { QDir::setCurrent(dir); }
    ~InDirectory() { QDir::setCurrent(before); }
};

// ASSERT_TRUE leaves just this function when it fails, and it compiles here because the function
// returns void; the calling test goes on. The file is closed by the QFile destructor, so the name
// is on the disk and free to remove once touch() returns.
void touch(const QString& path) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("state");
}

// The member order is a rule here. The current directory is set before the window and the module
// exist, so they see relative paths against the temporary directory. Destruction goes the other
// way: the module first, then the command recorder and the window, then cwd leaves the directory,
// and last of all QTemporaryDir removes it.
struct ModuleFixture {
    QTemporaryDir dir;
    InDirectory cwd{dir.path()};
    MainWindow main;
    ProjectPage* project = new ProjectPage(&main);
    RecordingCommands commands;
    TerminalModule module{&main};
    // The project page is made known through global_ before initialize() runs. The dialog record
    // is cleared last, so a test's transcript and captions start after the set-up.
    ModuleFixture() {
        ProjectPage::global_ = project;
        module.initialize();
        fraxotest::dialogs().clear();
    }
    // A destructor's body runs before the members are destroyed, so global_ is already null while
    // the module and the window go down, and no pointer to this page is left for the next test.
    ~ModuleFixture() { ProjectPage::global_ = nullptr; }
    // Finds an action by its object name, not by its text. The result is nullptr for an unknown
    // name, and the tests use it without a check, so the names passed must match those the module
    // sets.
    QAction* action(const char* name) {
        for (QAction* a : module.actions())
            if (a->objectName() == QLatin1String(name)) return a;
        return nullptr;
    }
    QString path(const QString& name) const { return dir.filePath(name); }
};

// A running program whose project part is one text, with the passes its hook saw.
struct ProjectProgram : kavoro::IProgram, kavoro::IProjectArchive {
    QString text;
    // One letter is added for each call of the hook: s for a saving archive, r for a restoring
    // one, m for an archive that is neither. A save followed by a restore that makes a further
    // pass therefore reads "srm".
    QString passes;
    void archiveProject(kavoro::IArchive& archive) override {
        passes += archive.isSave() ? QLatin1Char('s') : archive.isRestore() ? QLatin1Char('r') : QLatin1Char('m');
        // The same two steps run on each kind of pass, version first and text second, so a restore
        // meets the values in the order in which the save wrote them.
        archive.version(1, "Project");
        archive & text;
    }
    kavoro::IEngineKernel* kernel() override { return nullptr; }
    const kavoro::IEngineKernel* kernel() const override { return nullptr; }
    // The interface is asked for by its typeid name. The class has two bases, so the pointer must
    // become an IProjectArchive pointer before it turns into void*; converting this directly would
    // give the address of the whole object, and a cast back on the caller's side would land on the
    // wrong base. The const_cast is needed because the method is const while the hook changes the
    // program.
    void* findInterface(const QString& typeName) const override {
        const bool hook = typeName == QString::fromLatin1(typeid(kavoro::IProjectArchive).name());
        return hook ? static_cast<kavoro::IProjectArchive*>(const_cast<ProjectProgram*>(this)) : nullptr;
    }
    void registerInterface(const QString&, void*) override {}
    void* kernelObject() const override { return nullptr; }
    void destroy() override {}
};

} // namespace

// Six actions are triggered and four commands come out. The exact comparison of the pushed list is
// what shows that Save without a state file and the cancelled Restore added nothing in between.
TEST(TerminalModule, ActionsSendTheirCommandsWithQuotedRelativePaths) {
    ModuleFixture f;
    ASSERT_EQ(f.module.actions().size(), 5);
    EXPECT_EQ(f.action("callAction")->text(), QStringLiteral("&Call... (CTRL-ALT-C)"));
    EXPECT_EQ(f.action("callAction")->shortcut(), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_C));

    f.action("newAction")->trigger();
    // The directory run is created but a.dat is not: the command is made from the path the dialog
    // answers, with no need for the file itself.
    ASSERT_TRUE(QDir().mkpath(f.path(QStringLiteral("run"))));
    fraxotest::dialogs().answerFile(f.path(QStringLiteral("run/a.dat")));
    f.action("callAction")->trigger();
    EXPECT_TRUE(fraxotest::dialogs().fileCaptions().last().startsWith(QStringLiteral("Choose a ")));
    // Save with no state file sends nothing; a cancelled dialog sends nothing.
    f.action("saveAction")->trigger();
    fraxotest::dialogs().answerFile(QString());
    f.action("restoreAction")->trigger();
    fraxotest::dialogs().answerFile(f.path(QStringLiteral("back\\up.sav")));
    f.action("restoreAction")->trigger();
    // The answer has no suffix, and the expected command names "out.sav", so the suffix is added
    // on the way from the dialog to the command.
    fraxotest::dialogs().answerFile(f.path(QStringLiteral("out")));
    f.action("saveAsAction")->trigger();
    EXPECT_EQ(f.commands.pushed, (QStringList{QStringLiteral("new"), QStringLiteral("call \"run/a.dat\""),
                                              QStringLiteral("restore \"back\\\\up.sav\""),
                                              QStringLiteral("save|\"out.sav\"")}));
    // The recorder keeps two lists: pushed for commands that are queued, sent for those whose
    // reply is waited for. The actions must use the first kind alone.
    EXPECT_TRUE(f.commands.sent.isEmpty());

    // Once the engine reported a state file, Save saves to it.
    f.commands.pushed.clear();
    // The notice is given by calling the slot directly, as no bridge is connected in this test. It
    // carries the absolute path, while the save command that follows names the file relative to
    // the current directory: "m.sav".
    f.module.onSaveModelState(f.path(QStringLiteral("m.sav")));
    f.action("saveAction")->trigger();
    EXPECT_EQ(f.commands.pushed, QStringList{QStringLiteral("save|\"m.sav\"")});

    // Restoring several files at once is refused.
    f.commands.pushed.clear();
    // The answer has to be queued before the call, because the message box is asked for inside
    // executeRestore().
    fraxotest::dialogs().answerNext(QMessageBox::Ok);
    f.module.executeRestore(QStringList{QStringLiteral("a.sav"), QStringLiteral("b.sav")});
    EXPECT_TRUE(f.commands.pushed.isEmpty());
    EXPECT_TRUE(fraxotest::dialogs().transcript().contains(QStringLiteral("May only restore one save file.")));
}

// The five actions show a picture in the normal mode and a highlighted one under the pointer,
// and each state of a saved state file shows a picture of its own in "Saved States".
TEST(TerminalModule, ActionsAndSavedStateFilesShowTheirPictures) {
    ModuleFixture f;
    ASSERT_EQ(f.module.actions().size(), 5);
    for (QAction* action : f.module.actions()) {
        // The pictures are turned into QImage because images can be compared by content with !=,
        // which QPixmap does not offer. Normal and Active are the two icon modes under test, both
        // at the same size, so a difference comes from the picture and not from the scaling.
        const QImage normal = action->icon().pixmap(QSize(16, 16), QIcon::Normal, QIcon::Off).toImage();
        const QImage active = action->icon().pixmap(QSize(16, 16), QIcon::Active, QIcon::Off).toImage();
        EXPECT_FALSE(normal.isNull()) << action->objectName().toStdString();
        EXPECT_TRUE(normal != active) << action->objectName().toStdString();
    }

    fraxotest::FakeBridge bridge;
    f.module.connectBridge(&bridge);
    FileListModel* states = f.module.savedStates();
    // Reads a row's picture the way a view does, through the decoration role of the model. It
    // returns a copy, so a picture taken now can still be compared after the row has changed its
    // state.
    const auto picture = [states](int row) {
        return states->data(states->index(row), Qt::DecorationRole).value<QIcon>().pixmap(QSize(16, 16)).toImage();
    };
    const QString first = f.path(QStringLiteral("first.sav"));
    const QString second = f.path(QStringLiteral("second.sav"));
    // Both files must be on the disk before the engine's notices: whether a state file that is no
    // longer in use counts as Closed or Broken depends on the file being there.
    touch(first);
    touch(second);
    // There is one current state file at a time. The second notice makes second.sav the current
    // one, which leaves row 0 Closed and row 1 Saved.
    emit bridge.saveModelState(first);
    emit bridge.saveModelState(second);
    // The states are asserted before the pictures are taken. With a wrong state the test stops
    // here, instead of reporting a picture that belongs to another state.
    ASSERT_EQ(states->getState(0), FileListModel::Closed);
    ASSERT_EQ(states->getState(1), FileListModel::Saved);
    const QImage closed = picture(0);
    const QImage saved = picture(1);
    emit bridge.modelChanged(true);
    ASSERT_EQ(states->getState(1), FileListModel::Unsaved);
    const QImage unsaved = picture(1);
    // The state file went from the disk before the engine dropped the model.
    ASSERT_TRUE(QFile::remove(second));
    // With the file gone, the reset turns row 1 into Broken; had it still been there, the row
    // would have become Closed.
    emit bridge.resetModelState();
    ASSERT_EQ(states->getState(1), FileListModel::Broken);
    const QImage broken = picture(1);
    const QImage pictures[4] = {saved, closed, unsaved, broken};
    // Each picture is compared with those before it, so the four make six pairs and no pair is
    // tried twice. The numbers in the messages are places in the array counted from one.
    for (int i = 0; i < 4; ++i) {
        EXPECT_FALSE(pictures[i].isNull()) << "state " << i + 1;
        for (int j = 0; j < i; ++j) EXPECT_TRUE(pictures[i] != pictures[j]) << "states " << j + 1 << " and " << i + 1;
    }
}

// ModuleFixture is not used here because its recorder would take the commands. The test passes if
// the calls return without an engine and the module still keeps track of its state file.
TEST(TerminalModule, NothingIsSentWithoutAnEngine) {
    QTemporaryDir dir;
    InDirectory cwd(dir.path());
    MainWindow main;
    TerminalModule module(&main);
    module.initialize();
    // install() hands back the commands object that was in place. It is a setting for the whole
    // process, so it has to be put back below or the tests that follow would run without it.
    ConsoleCommands* before = ConsoleCommands::install(nullptr);
    module.executeNew();
    module.executeCall(dir.filePath(QStringLiteral("a.dat")));
    module.onSaveModelState(dir.filePath(QStringLiteral("m.sav")));
    module.executeSave();
    ConsoleCommands::install(before);
    // The notice was still followed: the module knows its state file.
    EXPECT_EQ(module.getStateFile(), QDir(dir.path()).absoluteFilePath(QStringLiteral("m.sav")));
}

TEST(TerminalModule, SavedStatesFollowTheEnginesNotices) {
    ModuleFixture f;
    fraxotest::FakeBridge bridge;
    f.module.connectBridge(&bridge);
    // The path is built absolute because the module stores it that way: the engine's notice below
    // says just "m.sav", and getStateFile() answers with this full path.
    const QString m = QDir(f.dir.path()).absoluteFilePath(QStringLiteral("m.sav"));
    touch(m);
    FileListModel* states = f.module.savedStates();
    // What the main window announces of the module's files.
    QStringList announced;
    // Makes a slot that writes one line per announcement, such as "opened m.sav Save", with "
    // data" at the end when the variant is valid. The inner lambda copies the pointer what, since
    // the parameter is gone once note() has returned, and refers to announced, which the test
    // reads later.
    const auto note = [&](const char* what) {
        return [&announced, what](const QString& path, const QString& type, const QVariant& data) {
            announced << QStringLiteral("%1 %2 %3%4")
                             .arg(QLatin1String(what), QFileInfo(path).fileName(), type,
                                  data.isValid() ? QStringLiteral(" data") : QString());
        };
    };
    // The module is given as the context object, so Qt drops these connections when the module is
    // destroyed.
    QObject::connect(&f.main, &MainWindow::fileOpened, &f.module, note("opened"));
    QObject::connect(&f.main, &MainWindow::fileClosed, &f.module, note("closed"));
    QObject::connect(&f.main, &MainWindow::fileModified, &f.module, note("modified"));

    emit bridge.saveModelState(QStringLiteral("m.sav"));
    EXPECT_EQ(f.module.getStateFile(), m);
    EXPECT_TRUE(f.module.internalModified());
    EXPECT_TRUE(f.module.isModified());
    ASSERT_EQ(states->rowCount(), 1);
    EXPECT_EQ(states->getState(0), FileListModel::Saved);
    // A second save to the same file must not add a row. It is still announced, as a close
    // followed by an open, which the list of announcements at the end expects.
    emit bridge.saveModelState(QStringLiteral("m.sav"));
    EXPECT_EQ(states->rowCount(), 1);

    emit bridge.modelChanged(true);
    EXPECT_EQ(states->getState(0), FileListModel::Unsaved);
    // The model is already marked as changed, so this repeated notice leaves the state as it is
    // and announces nothing.
    emit bridge.modelChanged(true);
    EXPECT_TRUE(f.module.modelModified());

    // A data file started is remembered for the next Call dialog.
    emit bridge.pushInputItem("file", QStringLiteral("d.dat"), true);
    // Items of another kind than "file" do not count as data files: after the macro x the
    // remembered name is still d.dat.
    emit bridge.pushInputItem("macro", QStringLiteral("x"), true);
    EXPECT_EQ(f.module.lastDataFile(), QStringLiteral("d.dat"));

    // The list's close request for another file sends nothing; for the state file, "new".
    emit states->closeRequested(f.path(QStringLiteral("other.sav")));
    EXPECT_TRUE(f.commands.pushed.isEmpty());
    // The list's requests carry absolute paths, and the module compares them with its state file.
    // A request sends a command and does not touch the row; the row changes later, when the
    // engine's notice arrives.
    emit states->closeRequested(m);
    EXPECT_EQ(f.commands.pushed, QStringList{QStringLiteral("new")});
    emit states->openRequested(m);
    EXPECT_EQ(f.commands.pushed.last(), QStringLiteral("restore \"m.sav\""));

    // Dropping the model clears the state file but keeps the row, now Closed, so the file can
    // still be opened from the list and openFiles() goes on reporting it. This is also the last of
    // the five announcements: one for the first save, two for the second, one for the change and
    // one for this close.
    emit bridge.resetModelState();
    EXPECT_TRUE(f.module.getStateFile().isEmpty());
    EXPECT_EQ(states->getState(0), FileListModel::Closed);
    EXPECT_EQ(f.module.openFiles().size(), 1);
    EXPECT_EQ(f.module.openFiles().first().type, QStringLiteral("Save"));
    // Announced once per event: the second save closes and opens again, the second change is
    // no change.
    EXPECT_EQ(announced, (QStringList{QStringLiteral("opened m.sav Save"), QStringLiteral("closed m.sav Save"),
                                      QStringLiteral("opened m.sav Save"), QStringLiteral("modified m.sav Save"),
                                      QStringLiteral("closed m.sav Save")}));
}

TEST(TerminalModule, ProjectBlockSurvivesSaveAndRestore) {
    // The saved bytes and the path of the state file are declared outside the block because they
    // are all that passes from the first module to the second one.
    QByteArray bytes;
    QString state;
    ProjectProgram program;
    {
        ProgramAccess access;
        // The program has to be reachable before saveProject() runs, as its part is written within
        // the module's block through the archive hook.
        access.setProgram(&program);
        program.text = QStringLiteral("job 7");
        ModuleFixture f;
        state = QDir(f.dir.path()).absoluteFilePath(QStringLiteral("run1.sav"));
        f.module.onSaveModelState(state);
        // After this notice run2.sav is the current file. The restore notice below makes run1.sav
        // current again, so the saved project has run1.sav as its state file although run2.sav
        // came later in the list.
        f.module.onSaveModelState(f.path(QStringLiteral("run2.sav")));
        touch(state);
        f.module.onRestoreModelState(state);
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        // Writing the project also clears the module's own modified mark, which the save and
        // restore notices have an interest in; the check that follows reads it right after the
        // save.
        f.module.saveProject(out, false);
        EXPECT_FALSE(f.module.internalModified());
        // The directory must outlive this fixture because the project read below refers to
        // run1.sav in it. The test removes it itself once it is done with the second module.
        f.dir.setAutoRemove(false);
    }
    // The program claimed while the project is read gets its part back.
    ProgramAccess access;
    access.setProgram(&program);
    // The text is emptied so that "job 7" can come back from nowhere but the saved bytes.
    program.text.clear();
    ModuleFixture g;
    // The fixture above has moved into a directory of its own. This moves on to the directory of
    // the saved state, which is why the restore command can name the file as "run1.sav". It is
    // destroyed before the fixture, so the two changes of directory are undone in the right order.
    InDirectory cwd(QFileInfo(state).path());
    QSignalSpy reset(&g.module, &TerminalModule::projectReset);
    // The page is not kept in a variable: PrintPage::pages() lists it. It stands for a listing of
    // the job before, which must be closed when a project is read.
    new PrintPage(QStringLiteral("old listing"));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    g.module.restoreProject(in);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_TRUE(PrintPage::pages().isEmpty());
    // The module takes over the state file from the project at once. The recorder only notes the
    // restore command and no engine notice follows, so the path must have come from the saved
    // block.
    EXPECT_EQ(g.module.getStateFile(), state);
    // The restore waits for the engine's reply.
    EXPECT_EQ(g.commands.sent, QStringList{QStringLiteral("restore \"run1.sav\"")});
    FileListModel* states = g.module.savedStates();
    ASSERT_EQ(states->rowCount(), 2);
    EXPECT_EQ(QFileInfo(states->getPath(0)).fileName(), QStringLiteral("run1.sav"));
    EXPECT_EQ(QFileInfo(states->getPath(1)).fileName(), QStringLiteral("run2.sav"));
    // The block must be read to its last byte. If a part were left over, whatever reads on from
    // the same stream would start in the wrong place.
    EXPECT_TRUE(in.atEnd());
    EXPECT_EQ(program.text, QStringLiteral("job 7"));
    // The s comes from the save in the first block. The restore adds both other letters: one pass
    // that reads, then one on an archive that neither saves nor restores.
    EXPECT_EQ(program.passes, QStringLiteral("srm"));
    QDir(QFileInfo(state).path()).removeRecursively();

    // Without a program to claim, the project is read just the same and its part passed over.
    access.setProgram(nullptr);
    {
        // The same bytes are read a third time, now with no program. The rows still come back and
        // the stream still ends exactly, so the reader can step over the program's part without
        // the hook that wrote it.
        ModuleFixture h;
        QBuffer again(&bytes);
        again.open(QIODevice::ReadOnly);
        QDataStream without(&again);
        h.module.restoreProject(without);
        EXPECT_EQ(h.module.savedStates()->rowCount(), 2);
        EXPECT_TRUE(without.atEnd());
    }
    EXPECT_EQ(program.passes, QStringLiteral("srm"));

    // A project saved without a program's part opens with a program that keeps one; its hook
    // is not asked to read what is not there.
    QByteArray plain;
    {
        // No program is set at this point, so the block is written without a program's part. The
        // program is set again before the reading.
        ModuleFixture h;
        QDataStream out(&plain, QIODevice::WriteOnly);
        h.module.saveProject(out, false);
    }
    access.setProgram(&program);
    {
        ModuleFixture h;
        QDataStream in(plain);
        h.module.restoreProject(in);
        EXPECT_TRUE(in.atEnd());
    }
    EXPECT_EQ(program.passes, QStringLiteral("srm"));

    // Another block name is refused.
    QByteArray wrong;
    {
        QDataStream out(&wrong, QIODevice::WriteOnly);
        out << QStringLiteral("PlotModule") << qint32(2) << qint64(0);
    }
    QDataStream bad(wrong);
    // The refusal is an exception, whatever its type, so a caller of restoreProject() has to be
    // prepared for one.
    EXPECT_ANY_THROW(g.module.restoreProject(bad));
}

TEST(TerminalModule, UnsavedModelIsOfferedForSavingWithTheProject) {
    ModuleFixture f;
    fraxotest::FakeBridge bridge;
    f.module.connectBridge(&bridge);
    emit bridge.saveModelState(f.path(QStringLiteral("m.sav")));
    emit bridge.modelChanged(true);
    // The engine refuses the save: the state file stays.
    f.commands.reply = QStringLiteral("disk full");
    // The two answers are used up by one call: Yes to the question about the unsaved model, then
    // the name new.sav for the file dialog. Both must be queued before saveProject() runs.
    fraxotest::dialogs().answerNext(QMessageBox::Yes);
    fraxotest::dialogs().answerFile(f.path(QStringLiteral("new.sav")));
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // The true asks for the offer to save the model first. The command goes out as one that waits
    // for its reply, and the non-empty reply "disk full" counts as a refusal, so m.sav remains the
    // state file instead of new.sav.
    f.module.saveProject(out, true);
    EXPECT_EQ(f.commands.sent, QStringList{QStringLiteral("save|\"new.sav\"")});
    EXPECT_TRUE(f.module.getStateFile().endsWith(QStringLiteral("m.sav")));
    EXPECT_TRUE(fraxotest::dialogs().transcript().contains(QStringLiteral("Model state is unsaved!")));

    // An empty reply is the engine's agreement, so the commands from here on succeed.
    f.commands.reply.clear();
    f.commands.sent.clear();
    QSignalSpy reset(&f.module, &TerminalModule::projectReset);
    // Resetting the project goes further than the engine's reset of the model: that one keeps the
    // row as Closed, while this empties the list and also forgets the last state file.
    f.module.resetProject();
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(f.commands.sent, QStringList{QStringLiteral("new project force")});
    EXPECT_TRUE(f.module.getStateFile().isEmpty());
    EXPECT_TRUE(f.module.lastStateFile().isEmpty());
    EXPECT_EQ(f.module.savedStates()->rowCount(), 0);
}

TEST(TerminalModule, CommandLineArguments) {
    ModuleFixture f;
    // For each set of arguments: the commands that must be pushed, in order, and the arguments
    // handed back because the module had no use for them.
    struct Case {
        QStringList arguments;
        QStringList pushed;
        QStringList unused;
    };
    const QString data = f.path(QStringLiteral("run/a.dat"));
    // "-test t1" gives two commands, the test start and then quit. Quotes and backslashes in the
    // name are escaped, so say "hi"\now goes out as "say \"hi\"\\now". The suffix .SAV and the
    // word QUIT are recognised in capitals; the file name keeps its spelling, while the command is
    // sent in lower case. A call with no file after it is handed back unused, and a call with one
    // takes just that one, so other is left.
    const Case cases[] = {
        {{QStringLiteral("-test"), QStringLiteral("t1")},
         {QStringLiteral("-test start \"t1\""), QStringLiteral("quit")},
         {}},
        {{QStringLiteral("-test"), QStringLiteral("say \"hi\"\\now")},
         {QStringLiteral("-test start \"say \\\"hi\\\"\\\\now\""), QStringLiteral("quit")},
         {}},
        {{QStringLiteral("x.SAV")}, {QStringLiteral("restore \"x.SAV\"")}, {}},
        {{QStringLiteral("call")}, {}, {QStringLiteral("call")}},
        {{QStringLiteral("call"), data, QStringLiteral("other")},
         {QStringLiteral("call \"run/a.dat\"")},
         {QStringLiteral("other")}},
        {{QStringLiteral("QUIT")}, {QStringLiteral("quit")}, {}},
    };
    for (const Case& c : cases) {
        // The cases share one module and one recorder, so the commands of the case before must go
        // first.
        f.commands.pushed.clear();
        EXPECT_EQ(f.module.processArguments(c.arguments), c.unused) << c.arguments.join(' ').toStdString();
        EXPECT_EQ(f.commands.pushed, c.pushed) << c.arguments.join(' ').toStdString();
    }
}

// ---- the console page ----

namespace {

// Builds a console page in a dock of a shown window and connects it to fake engine parts. The
// members are created in this order because the dock needs the window and the page needs the dock.
struct PageFixture {
    MainWindow main;
    KavoroDockWidget* dock = new KavoroDockWidget(QStringLiteral("Console"), &main);
    TerminalPage* page = new TerminalPage(dock);
    fraxotest::FakeBridge bridge;
    fraxotest::FakeTextChannel text;
    fraxotest::FakeKernelCommunication kernel;
    RecordingCommands commands;
    PageFixture() {
        dock->setPage(page, page);
        main.addDockWidget(dock, nullptr);
        main.applyWindowTitle();
        page->connectBridge(&bridge, &text, &kernel, nullptr);
        main.resize(900, 600);
        main.show();
        // Keyboard focus and the number of visible rows depend on a window that is really on the
        // screen, so the fixture waits for it. EXPECT is used because the ASSERT macros return
        // from the function, which googletest does not allow in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&main));
        fraxotest::dialogs().clear();
    }
    // The list of listing pages is shared by the whole process, and a page left open would be
    // counted by the next test. The front is fetched anew each time because closing a page takes
    // it out of the list; the loop ends by that alone.
    ~PageFixture() {
        while (!PrintPage::pages().isEmpty()) PrintPage::pages().front()->closePage();
    }
    // Sends text through the text channel as paged output and lets the queued call run.
    void paged(const QString& s) {
        // The page receives the text in a queued call, so without processing events the console
        // would still be unchanged when paged() returns.
        emit text.outputSignal(s);
        QCoreApplication::processEvents();
    }
    void run() { QCoreApplication::processEvents(); }
    QString console() const { return page->textView()->plainText(); }
};

QString numbered(int from, int to) {
    QString s;
    for (int i = from; i <= to; ++i) s += QStringLiteral("line %1\n").arg(i);
    return s;
}

} // namespace

TEST(ConsolePage, TypedLinesGoToTheTextChannelAndOutputComesBackTyped) {
    PageFixture f;
    emit f.text.processingSignal(false);
    emit f.text.inputSignal(QStringLiteral("Fraxo>"), QString());
    f.run();
    EXPECT_EQ(f.page->prompt()->label()->text(), QStringLiteral("Fraxo>"));
    QTest::keyClicks(f.page->prompt()->lineEdit(), QStringLiteral("call tests/data/gui/list.dat"));
    QTest::keyClick(f.page->prompt()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f.text.lines, QStringList{QStringLiteral("call tests/data/gui/list.dat")});

    f.paged(QStringLiteral("plain\n"));
    // The three kinds of message are marked in the text, with --- for a note, +++ for a warning
    // and *** for an error. The error's number and file name do not show up in the console line.
    emit f.kernel.informationSignal(QStringLiteral("note"));
    emit f.kernel.warningSignal(QStringLiteral("careful"));
    emit f.kernel.errorSignal(QStringLiteral("expected failure"), 3, QStringLiteral("list.dat"), true);
    f.run();
    EXPECT_EQ(f.console(), QStringLiteral("plain\n--- note\n+++ careful\n*** expected failure\n"));
    // Just the paged output is answered to the text channel; the three messages are not counted.
    EXPECT_EQ(f.text.responses, 1);
    EXPECT_TRUE(fraxotest::dialogs().transcript().isEmpty());
    // The document has five lines for four texts: the newline after the last one opens an empty
    // line, which has the type of normal output, 0.
    QList<int> types;
    for (const auto& line : f.page->textView()->document().lines) types << line->type;
    EXPECT_EQ(types, (QList<int>{0, 1, 2, 3, 0}));

    // An unexpected error opens the error box while the dialog setting is on, and not when off.
    fraxotest::dialogs().answerNext(QMessageBox::Ok);
    // The last argument tells whether the error was expected. With true, as above, the console
    // line is all there is; with false a box is opened too, so its answer has to be waiting.
    emit f.kernel.errorSignal(QStringLiteral("boom"), 0, QString(), false);
    f.run();
    EXPECT_TRUE(fraxotest::dialogs().transcript().contains(QStringLiteral(" Command Processing Error: boom")))
        << fraxotest::dialogs().transcript().toStdString();
    fraxotest::dialogs().clear();
    // Switching the box off does not silence the error: it is still written to the console.
    f.page->setErrorDialog(false);
    emit f.kernel.errorSignal(QStringLiteral("quiet"), 0, QString(), false);
    f.run();
    EXPECT_TRUE(fraxotest::dialogs().transcript().isEmpty());
    EXPECT_TRUE(f.console().endsWith(QStringLiteral("*** quiet\n")));
}

// In the automatic test mode an unexpected error is appended to the test log and ends the
// event loop with -1, without a box; an expected one only goes to the console.
TEST(ConsolePage, AnUnexpectedErrorInTestModeGoesToTheTestLogAndEndsTheLoop) {
    PageFixture f;
    const QString logPath = Application::autotestLogPath();
    EXPECT_TRUE(logPath.endsWith(QStringLiteral("//autotest.log")));
    // A log left by another run would spoil both checks: that an expected error creates no file,
    // and the exact content at the end.
    QFile::remove(logPath);
    f.kernel.testMode = true;
    emit f.kernel.errorSignal(QStringLiteral("announced"), 0, QString(), true);
    f.run();
    EXPECT_FALSE(QFile::exists(logPath));

    // The log of earlier runs is kept: the error is appended.
    {
        QFile earlier(logPath);
        ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
        earlier.write("earlier run\r\n");
    }
    QEventLoop loop;
    // The error is sent from a timer because the page ends the event loop that is running. Sent
    // before exec(), it would have no loop to end. The kernel fake is the context object.
    QTimer::singleShot(0, &f.kernel, [&] { emit f.kernel.errorSignal(QStringLiteral("boom"), 0, QString(), false); });
    // If the error does not end the loop, this does after five seconds, with 1 instead of -1, so
    // the test fails rather than hangs.
    QTimer::singleShot(5000, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), -1);
    // The application's end of loop holds for every later loop until the main loop runs again:
    // run it once so that the tests after this one have their loops back.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();

    EXPECT_TRUE(fraxotest::dialogs().transcript().isEmpty()) << fraxotest::dialogs().transcript().toStdString();
    QFile log(logPath);
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The entry begins with an empty line and a rule, then the dialog title with " Error: " and
    // the message on its own line. The text of the earlier run in front of it shows that the file
    // was appended to, and all line ends are CR LF.
    EXPECT_EQ(QString::fromUtf8(log.readAll()),
              QStringLiteral("earlier run\r\n\r\n------------------\r\n") + Application::getDialogTitle() +
                  QStringLiteral(" Error: \r\nboom\r\n"));
    // Closed before it is removed, since Windows does not delete a file that is still open.
    log.close();
    QFile::remove(logPath);
    EXPECT_TRUE(f.console().endsWith(QStringLiteral("*** announced\n*** boom\n"))) << f.console().toStdString();
}

TEST(ConsolePage, ListingWithinTheLimitIsWrittenToTheConsoleWhenItEnds) {
    PageFixture f;
    // No line limit is sent in this test, so the page's own limit applies to the thirty lines.
    emit f.text.paginationOnSignal(QStringLiteral("zones"));
    emit f.text.headerSignal(true);
    // The text between the two header signals is the listing's heading. paged() also processes the
    // events, so the text is taken in while the header mode is still on.
    f.paged(QStringLiteral("Id  Name\n"));
    emit f.text.headerSignal(false);
    f.run();
    f.paged(numbered(1, 30));
    // While the listing could still grow past the limit its lines are held back, because it is not
    // yet known whether they belong in the console or on a page of their own.
    EXPECT_TRUE(f.console().isEmpty());
    emit f.text.paginationOffSignal();
    f.run();
    EXPECT_EQ(f.console(), QStringLiteral("Id  Name\n") + numbered(1, 30));
    EXPECT_TRUE(PrintPage::pages().isEmpty());
    EXPECT_EQ(f.page->paginationState(), 0);
}

TEST(ConsolePage, ListingPastTheLimitMovesToAListingPageInADock) {
    PageFixture f;
    emit f.text.lineLimitSignal(30);
    emit f.text.paginationOnSignal(QStringLiteral("zones"));
    emit f.text.headerSignal(true);
    f.paged(QStringLiteral("Id  Name\n"));
    emit f.text.headerSignal(false);
    f.run();
    // The lines come one at a time, as separate outputs, so that the limit of 30 is passed in the
    // middle of the listing and not by a single block.
    for (int i = 1; i <= 31; ++i) f.paged(QStringLiteral("line %1\n").arg(i));
    ASSERT_EQ(PrintPage::pages().size(), 1);
    PrintPage* listing = PrintPage::pages().front();
    EXPECT_EQ(listing->pageTitle(), QStringLiteral("List zones"));
    EXPECT_EQ(listing->view()->header()->toPlainText(), QStringLiteral("Id  Name"));
    EXPECT_EQ(listing->view()->body()->toPlainText(), numbered(1, 31));
    KavoroDockWidget* dock = nullptr;
    // The page need not be a direct child of its dock, so the search climbs through the parents
    // until one is a KavoroDockWidget. The loop also ends at the top, with dock still null.
    for (QWidget* w = listing->parentWidget(); w != nullptr && dock == nullptr; w = w->parentWidget())
        dock = qobject_cast<KavoroDockWidget*>(w);
    ASSERT_NE(dock, nullptr);
    EXPECT_EQ(dock->getPage(), listing);
    EXPECT_TRUE(f.main.tabifiedDockWidgets(f.dock).contains(dock));

    f.paged(QStringLiteral("line 32\n"));
    emit f.text.paginationOffSignal();
    f.run();
    EXPECT_EQ(listing->view()->body()->toPlainText(), numbered(1, 32));
    EXPECT_TRUE(f.console().isEmpty());
    // The console lets go of the page when the listing ends, so that the next listing cannot be
    // written into this one.
    EXPECT_EQ(f.page->listingPage(), nullptr);
    EXPECT_EQ(PrintPage::pages().size(), 1);  // left open for the user
    EXPECT_EQ(f.text.responses, 33);

    // Its export writes Latin-1 lines ended by CR LF.
    QTemporaryDir dir;
    fraxotest::dialogs().answerFile(dir.filePath(QStringLiteral("zones.txt")));
    listing->savePageAs();
    const QByteArray bytes = fraxotest::readAll(dir.filePath(QStringLiteral("zones.txt")));
    EXPECT_TRUE(bytes.startsWith("Id  Name\r\nline 1\r\nline 2\r\n"));
    // The body ends with a newline, so its last line is empty and is written too; that gives the
    // second CR LF.
    EXPECT_TRUE(bytes.endsWith("line 32\r\n\r\n"));
}

TEST(ConsolePage, ListingOfAClosedPageIsDropped) {
    PageFixture f;
    emit f.text.lineLimitSignal(2);
    emit f.text.paginationOnSignal(QStringLiteral("big"));
    f.run();
    // Three lines in one output pass the limit of two at once and open the page.
    f.paged(numbered(1, 3));
    ASSERT_EQ(PrintPage::pages().size(), 1);
    PrintPage::pages().front()->closePage();
    f.paged(numbered(4, 5));
    emit f.text.paginationOffSignal();
    f.run();
    EXPECT_TRUE(f.console().isEmpty());
    EXPECT_TRUE(PrintPage::pages().isEmpty());
}

TEST(ConsolePage, PauseWaitsForAKeyAndEscapeAborts) {
    PageFixture f;
    // With moving switched off, a listing is not held back: "first" is in the console before the
    // listing has ended.
    emit f.text.moveListingSignal(false);
    emit f.text.paginationOnSignal(QStringLiteral("long"));
    f.run();
    f.paged(QStringLiteral("first\n"));
    EXPECT_EQ(f.console(), QStringLiteral("first\n"));
    emit f.text.paginationWaitSignal();
    f.run();
    EXPECT_TRUE(f.console().endsWith(QStringLiteral("  --- Press any key to continue (ESC to abort) ---")));
    // In key mode the prompt passes on single keys instead of collecting a line. It is this mode
    // that lets the space bar answer the pause.
    EXPECT_TRUE(f.page->prompt()->lineEdit()->getKeyMode());
    QTest::keyClick(f.page->prompt()->lineEdit(), Qt::Key_Space);
    // The value tells whether to abort: false for the space bar, true for Escape further down.
    EXPECT_EQ(f.commands.responses, QList<bool>{false});
    // Fifty blanks over the pause message, whose last characters stay past them.
    const QString pause = QStringLiteral("  --- Press any key to continue (ESC to abort) ---");
    // The message is itself 50 characters long, so pause.mid(50) is empty and the blanks cover all
    // of it. They stay on the line as text; the line is overwritten, not removed.
    EXPECT_EQ(f.console(), QStringLiteral("first\n") + QString(50, QLatin1Char(' ')) + pause.mid(50));
    // The key also reached the kernel communication, as its get-key answer.
    EXPECT_EQ(f.kernel.keys, QList<int>{Qt::Key_Space});

    emit f.text.paginationWaitSignal();
    f.run();
    QTest::keyClick(f.page->prompt()->lineEdit(), Qt::Key_Escape);
    EXPECT_EQ(f.commands.responses, (QList<bool>{false, true}));
    // Keys that answer a pause must not reach the engine as typed lines.
    EXPECT_TRUE(f.text.lines.isEmpty());
    // A key pressed after the pause is typed again.
    QTest::keyClicks(f.page->prompt()->lineEdit(), QStringLiteral("x"));
    EXPECT_EQ(f.page->prompt()->lineEdit()->text(), QStringLiteral("x"));
}

// Closing a project, or opening one, starts the console empty: the page follows the reset of
// the terminal module that the window made before it.
TEST(ConsolePage, TheConsoleStartsEmptyWhenAProjectIsClosedOrOpened) {
    QTemporaryDir dir;
    InDirectory cwd(dir.path());
    MainWindow window;
    // This module belongs to another window than the page of the fixture, so the page hears of the
    // reset without sharing a window with the module.
    TerminalModule module(&window);
    PageFixture f;
    f.paged(QStringLiteral("output of the last job\n"));
    ASSERT_EQ(f.console(), QStringLiteral("output of the last job\n"));
    module.resetProject();
    // No events are processed between the reset and this check: the console must be empty as soon
    // as resetProject() returns.
    EXPECT_EQ(f.console(), QString());
    EXPECT_EQ(f.commands.sent, QStringList{QStringLiteral("new project force")});

    f.paged(QStringLiteral("saved with the project\n"));
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        module.saveProject(out, false);
    }
    f.paged(QStringLiteral("after the save\n"));
    ASSERT_FALSE(f.console().isEmpty());
    QDataStream in(bytes);
    // The console's text is not part of the project. What stood there at the time of the save does
    // not come back, and what was added since is cleared.
    module.restoreProject(in);
    EXPECT_EQ(f.console(), QString());
}

TEST(ConsolePage, TitleFollowsTheModelStateAndTheDataFiles) {
    PageFixture f;
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: None"));
    emit f.bridge.saveModelState(QStringLiteral("/work/run1.sav"));
    emit f.bridge.pushInputItem("file", QStringLiteral("/work/a.dat"), true);
    // The title shows the names without directory and suffix: /work/run1.sav becomes run1 and
    // /work/a.dat becomes a.
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: run1 -- Processing: a"));
    EXPECT_EQ(f.dock->windowTitle(), f.page->pageTitle());
    emit f.bridge.pushInputItem("macro", QStringLiteral("m"), true);
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: run1 -- Processing: a"));
    // Data files nest, and the title names the innermost one. When it ends, the one that started
    // it has to show again, so the page keeps them as a stack.
    emit f.bridge.pushInputItem("file", QStringLiteral("/work/inner.dat"), true);
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: run1 -- Processing: inner"));

    // The outer file popped first: a warning, and the inner entry goes.
    fraxotest::dialogs().answerNext(QMessageBox::Ok);
    // The name does not match the top of the stack, which is inner.dat. The page warns and still
    // takes off one entry, the top one, so a.dat is left and is the one in the title.
    emit f.bridge.popInputItem("file", QStringLiteral("/work/a.dat"));
    EXPECT_TRUE(fraxotest::dialogs().transcript().contains(QStringLiteral("Data file stack fault!")));
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: run1 -- Processing: a"));
    fraxotest::dialogs().clear();
    // Now the name matches the top, so the entry goes without a warning.
    emit f.bridge.popInputItem("file", QStringLiteral("/work/a.dat"));
    EXPECT_TRUE(fraxotest::dialogs().transcript().isEmpty());
    emit f.bridge.restoreModelState(QStringLiteral("/work/older.sav"));
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: older"));
    // An unsaved model marks the title until the engine reports it saved.
    emit f.bridge.modelChanged(true);
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: older*"));
    EXPECT_EQ(f.dock->windowTitle(), f.page->pageTitle());
    // The mark for an unsaved model is kept apart from the state's name: the reset changes the
    // name to None and leaves the star, which goes only with the notice that the model is no
    // longer changed.
    emit f.bridge.resetModelState();
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: None*"));
    emit f.bridge.modelChanged(false);
    EXPECT_EQ(f.page->pageTitle(), QStringLiteral("Console -- State: None"));
}

TEST(ConsolePage, PageCommandsAndFocusGoThroughTheModule) {
    PageFixture f;
    // The page has no save commands of its own; with no terminal module there is nothing to carry
    // them out.
    EXPECT_FALSE(f.page->canSavePageAs());
    {
        QTemporaryDir dir;
        InDirectory cwd(dir.path());
        // The module lives just for this block. The tool bar is declared after it and so is
        // destroyed first, while the actions it shows still exist.
        TerminalModule module(&f.main);
        module.initialize();
        QToolBar bar;
        f.page->fillToolBar(&bar);
        ASSERT_EQ(bar.actions().size(), 5);
        EXPECT_EQ(bar.actions().at(0)->text(), QStringLiteral("&New"));
        // Saving under a new name is possible without a state file, as the name is asked for.
        // Plain saving needs a file reported by the engine, so it becomes possible after the
        // notice below.
        EXPECT_TRUE(f.page->canSavePageAs());
        EXPECT_FALSE(f.page->canSavePage());
        module.onSaveModelState(dir.filePath(QStringLiteral("s.sav")));
        EXPECT_TRUE(f.page->canSavePage());
        f.page->savePage();
        EXPECT_EQ(f.commands.pushed, QStringList{QStringLiteral("save|\"s.sav\"")});
    }
    // setActive() through the meta-object gives the prompt the focus, like setActive(true).
    f.main.activateWindow();
    // The focus is first put elsewhere, so that finding it in the prompt shows that setActive()
    // moved it there.
    f.page->textView()->setFocus();
    QMetaObject::invokeMethod(f.page, "setActive");
    // The focus may arrive with a later window event, so it is waited for, up to two seconds, and
    // not checked at once.
    EXPECT_TRUE(fraxotest::waitFor([&] { return f.page->prompt()->lineEdit()->hasFocus(); }, 2000));
    EXPECT_STREQ(f.page->metaObject()->className(), "didodave::TerminalPage");

    // The rows that fit reach the text channel after a resize.
    f.main.resize(1000, 800);
    EXPECT_TRUE(fraxotest::waitFor([&] { return f.text.pageLength > 1; }, 2000));
}


// ---- the option tabs of the console and the listings ----

TEST(ConsoleOptionTabs, DeclareTheirSlotsUnderTheirFrameworkNames) {
    struct Case {
        const char* className;
        // The tab is owned by its case, so the widgets exist until the test ends and their
        // meta-objects can be reached through a live object.
        std::unique_ptr<QWidget> tab;
        std::vector<const char*> slotList;
    };
    Case cases[] = {
        {"didodave::GeneralTab", std::make_unique<GeneralTab>(),
         {"setCustomerTitle1(QString)", "setCustomerTitle2(QString)", "setJobTitle(QString)", "setCaseSensitivity(bool)",
          "setNotice(bool)", "setWarning(bool)", "setEcho(bool)", "setLogFile(bool)", "changeLogFileName()",
          "changeHistoryNStep(int)", "changeTraceNStep(int)"}},
        {"didodave::TerminalTab", std::make_unique<TerminalTab>(),
         {"selectFont()", "setColor(QColor)", "setBackground(QColor)", "selectType(int)", "setRows(int)",
          "lineWrapIndex()", "setLineWrap(int)", "setLineWrapCol(int)", "setErrorDialog(bool)"}},
        {"didodave::SkevTab", std::make_unique<SkevTab>(),
         {"setCaseSensitivity(bool)", "setSafeConversion(bool)", "setAutoCreate(bool)", "setIntConversion(bool)"}},
        {"didodave::ListTab", std::make_unique<ListTab>(),
         {"setPagination(bool)", "setMoveLists(bool)", "setLineTolerance(int)", "setFont()", "setColor(QColor)",
          "setBackground(QColor)"}},
        {"didodave::MailTab", std::make_unique<MailTab>(),
         {"setSmtpServerAddress(QString)", "setDomainName(QString)", "setMailFrom(QString)", "setMailPassword(QString)"}},
    };
    for (const Case& c : cases) {
        const QMetaObject* meta = c.tab->metaObject();
        EXPECT_STREQ(meta->className(), c.className);
        // indexOfSlot() gives -1 for an unknown slot. Starting at -1 and asking for a greater
        // index each time catches a missing slot as well as one out of order.
        int previous = -1;
        for (const char* slot : c.slotList) {
            const int index = meta->indexOfSlot(slot);
            EXPECT_GT(index, previous) << c.className << " " << slot;
            previous = index;
        }
        // The difference counts the methods the class adds itself, leaving out those of its bases.
        // Together with the loop it shows that there is no signal or slot beyond the list.
        EXPECT_EQ(meta->methodCount() - meta->methodOffset(), static_cast<int>(c.slotList.size())) << c.className;
    }
}

TEST(ConsoleOptionTabs, ConsoleTabReadsTheOpenConsoleAndHandsOverWhatChanged) {
    PageFixture f;
    TextOutput* view = f.page->textView();
    // The console is set up before the tab exists because the tab reads its values when it is
    // built. These differ from one another, so a mix-up of the fields would show.
    view->setLineWrap(3, 120);
    view->setRows(777);
    f.page->setErrorDialog(false);
    {
        TerminalTab tab;
        auto* wrap = tab.findChild<QComboBox*>(QStringLiteral("lineWrap"));
        auto* column = tab.findChild<QSpinBox*>(QStringLiteral("wrapColumn"));
        ASSERT_NE(wrap, nullptr);
        // The place in the box is not the stored mode: mode 3 is shown at index 2, and index 0
        // stands for mode 0. The check of values() below goes the other way, from index 2 to mode
        // 3.
        EXPECT_EQ(wrap->currentIndex(), 2);
        EXPECT_TRUE(column->isEnabled());
        EXPECT_EQ(column->value(), 120);
        EXPECT_EQ(tab.findChild<QSpinBox*>(QStringLiteral("rows"))->value(), 777);
        EXPECT_FALSE(tab.findChild<QCheckBox*>(QStringLiteral("errorDialog"))->isChecked());
        // An unknown index changes nothing; "No Wrap" stores 0 and disables the column.
        tab.setLineWrap(5);
        EXPECT_EQ(tab.lineWrapIndex(), 2);
        wrap->setCurrentIndex(0);
        EXPECT_FALSE(column->isEnabled());
        EXPECT_EQ(tab.values().wrapMode, 0);
        wrap->setCurrentIndex(2);
        EXPECT_EQ(tab.values().wrapMode, 3);

        QList<QLabel*> labels = tab.findChildren<QLabel*>();
        // The label is looked for by its text, which names the output type being edited. The text
        // set at the start has no blank at the end, and the one set on a change of type has one,
        // so the expected strings differ.
        QLabel* fontLabel = nullptr;
        for (QLabel* l : labels)
            if (l->text().startsWith(QStringLiteral("Normal &Font"))) fontLabel = l;
        ASSERT_NE(fontLabel, nullptr);
        EXPECT_EQ(fontLabel->text(), QStringLiteral("Normal &Font:"));
        auto* type = tab.findChild<QComboBox*>(QStringLiteral("outputType"));
        type->setCurrentIndex(2);
        EXPECT_EQ(fontLabel->text(), QStringLiteral("Warning &Font: "));
        type->setCurrentIndex(0);
        EXPECT_EQ(fontLabel->text(), QStringLiteral("Normal &Font: "));

        // Only the background changed: the console takes it, the rest stays.
        type->setCurrentIndex(3);
        // The background belongs to the whole view and the colour to one output type. With type 3
        // chosen, the setColor() below changes color(3) and leaves color(0) black.
        tab.setBackground(QColor(20, 30, 40));
        tab.setErrorDialog(true);
        // apply() hands over what was edited. The wrap column 120 and the 777 rows are checked
        // afterwards because the tab holds them too and must leave them as they were.
        tab.apply();
        EXPECT_EQ(view->background(), QColor(20, 30, 40));
        EXPECT_TRUE(f.page->errorDialog());
        EXPECT_EQ(view->lineWrapColumn(), 120);
        EXPECT_EQ(view->rows(), 777);
        tab.setColor(QColor(200, 0, 200));
        tab.setLineWrapCol(60);
        // A tab can be applied more than once: this second call carries the changes made since the
        // first.
        tab.apply();
        EXPECT_EQ(view->color(3), QColor(200, 0, 200));
        EXPECT_EQ(view->color(0), QColor(0, 0, 0));
        EXPECT_EQ(view->lineWrapColumn(), 60);
    }
}

TEST(ConsoleOptionTabs, ListingTabGatesTheLineMinimumAndSetsTheListingLook) {
    ListTab tab;
    tab.show();
    auto* pagination = tab.findChild<QCheckBox*>(QStringLiteral("pagination"));
    auto* move = tab.findChild<QCheckBox*>(QStringLiteral("moveListing"));
    auto* minimum = tab.findChild<QSpinBox*>(QStringLiteral("lineLimit"));
    ASSERT_NE(pagination, nullptr);
    EXPECT_TRUE(pagination->isChecked());
    EXPECT_TRUE(move->isChecked());
    EXPECT_EQ(minimum->value(), 30);
    EXPECT_EQ(minimum->maximum(), 100);
    EXPECT_TRUE(minimum->isEnabled());
    // The minimum depends on both boxes. Without pagination neither the move box nor the minimum
    // can be used; with pagination but without moving, the minimum alone is disabled.
    fraxotest::click(pagination);
    EXPECT_FALSE(move->isEnabled());
    EXPECT_FALSE(minimum->isEnabled());
    fraxotest::click(pagination);
    EXPECT_TRUE(move->isEnabled());
    EXPECT_TRUE(minimum->isEnabled());
    fraxotest::click(move);
    EXPECT_FALSE(minimum->isEnabled());
    fraxotest::click(move);
    minimum->setValue(12);

    tab.setColor(QColor(9, 8, 7));
    tab.setBackground(QColor(250, 250, 200));
    tab.apply();
    EXPECT_EQ(PrintPage::listColor(), QColor(9, 8, 7));
    EXPECT_EQ(PrintPage::listBackground(), QColor(250, 250, 200));
    // The limit is read back through a new QSettings object, so it must have reached the stored
    // settings and not just the tab.
    EXPECT_EQ(QSettings().value(QStringLiteral("Terminal/line limit")).toInt(), 12);
    // A page made after apply() starts with the new colour, so the look is kept for listings to
    // come and not just for those already open.
    PrintPage page(QStringLiteral("after"));
    EXPECT_EQ(page.view()->format().foreground().color(), QColor(9, 8, 7));
}

TEST(ConsoleOptionTabs, LogFileDialogKeepsTheNameWhenCancelled) {
    QTemporaryDir dir;
    InDirectory cwd(dir.path());
    GeneralTab tab;
    auto* label = tab.findChild<QLabel*>(QStringLiteral("logFile"));
    ASSERT_NE(label, nullptr);
    // The dialog answers with a full path, and the label shows run.log, the name relative to the
    // current directory.
    fraxotest::dialogs().answerFile(dir.filePath(QStringLiteral("run.log")));
    tab.changeLogFileName();
    EXPECT_EQ(label->text(), QStringLiteral("run.log"));
    fraxotest::dialogs().answerFile(QString());
    tab.changeLogFileName();
    EXPECT_EQ(label->text(), QStringLiteral("run.log"));
}

// Without an engine's history and trace lists the general page has no step rows and keeps the
// steps at 0.
TEST(ConsoleOptionTabs, GeneralPageHasNoStepRowsWithoutTheEnginesLists) {
    GeneralTab tab;
    // findChild() gives nullptr when no such widget exists, so this shows that the rows were left
    // out and not merely hidden or disabled.
    EXPECT_EQ(tab.findChild<QSpinBox*>(QStringLiteral("historyStep")), nullptr);
    EXPECT_EQ(tab.findChild<QSpinBox*>(QStringLiteral("traceStep")), nullptr);
    EXPECT_EQ(tab.historyStep(), 0);
    EXPECT_EQ(tab.traceStep(), 0);
}

// The signals and slots the kernel bridge and the option tabs connect to by name, in order.
TEST(ConsoleMetaObjects, DeclareTheirSignalsAndSlotsInOrder) {
    struct Case {
        // The static meta-object is enough to read the signatures, so no widget, window or module
        // has to be built for this test.
        const QMetaObject* meta;
        const char* className;
        QStringList methods;
    };
    // The lists follow moc's order, signals first and then slots, and its normalised spelling, in
    // which const QString& reads QString. A default argument adds a second entry right after the
    // full one, such as setActive(bool) and setActive(). Adding, removing or reordering a signal
    // or slot in one of these classes needs the same change here.
    const Case cases[] = {
        {&TerminalPage::staticMetaObject, "didodave::TerminalPage",
         {"myReturnPressed(QString)", "escPressed()", "visibleRows(int)", "outputResponse()", "setActive(bool)",
          "setActive()", "setErrorDialog(bool)", "pagedOutput(QString)", "textOutput(QString)",
          "informationOutput(QString)", "warningOutput(QString)", "errorOutput(QString,int,QString,bool)",
          "paginationOn(QString)", "paginationOff()", "header(bool)", "setMoveLists(bool)", "setLineLimit(int)",
          "paginationPaused()", "keyPressed(int)", "onProjectReset()", "onModelReset()", "onSaveModelState(QString)",
          "onRestoreModelState(QString)", "onPushInputItem(const char*,QString,bool)",
          "onPopInputItem(const char*,QString)"}},
        {&TextOutput::staticMetaObject, "didodave::TextOutput",
         {"visibleRows(int)", "copy()", "selectAll()", "textOutput(QString)", "informationOutput(QString)",
          "warningOutput(QString)", "errorOutput(QString)", "setBackground(QColor)", "setNormalColor(QColor)",
          "setNoticeColor(QColor)", "setWarningColor(QColor)", "setErrorColor(QColor)", "setNormalFont(QFont)",
          "setNoticeFont(QFont)", "setWarningFont(QFont)", "setErrorFont(QFont)", "setRows(int)", "clear()"}},
        {&PromptLineEdit::staticMetaObject, "didodave::PromptLineEdit",
         {"myReturnPressed(QString)", "keyPressed(Qt::Key)", "escPressed()"}},
        {&Prompt::staticMetaObject, "didodave::Prompt",
         {"myReturnPressed(QString)", "keyPressed(Qt::Key)", "escPressed()", "spacePressed()",
          "setPrompt(QString,QString)", "setGetKeyMode()", "setFocus()", "setBusy(bool)"}},
        {&PrintOutputHeader::staticMetaObject, "didodave::PrintOutputHeader", {"updateHorizontal(int)"}},
        {&PrintOutputBody::staticMetaObject, "didodave::PrintOutputBody",
         {"selectFont()", "selectColor()", "selectBackground()"}},
        {&PrintOutput::staticMetaObject, "didodave::PrintOutput",
         {"selectFont()", "selectColor()", "selectBackground()", "setFont(QFont)", "setForeground(QColor)",
          "setBackground(QColor)"}},
        {&PrintPage::staticMetaObject, "didodave::PrintPage",
         {"setActive(bool)", "setActive()", "setHeader(QString)", "output(QString)", "synchronize()", "getList()",
          "exportContents()"}},
        {&TerminalModule::staticMetaObject, "didodave::TerminalModule",
         {"projectReset()", "executeNew()", "executeCall()", "executeCall(QString)", "executeSave()",
          "executeSaveAs()", "executeRestore(QString*)", "executeRestore()", "executeRestore(QString,QString*)",
          "executeRestore(QString)", "executeRestore(QStringList)", "closeAllPrintPages()",
          "onPushInputItem(const char*,QString,bool)", "onPopInputItem(const char*,QString)",
          "onSaveModelState(QString)", "onRestoreModelState(QString)", "onResetModelState()", "setListFont(QFont)",
          "setListColor(QColor)", "setListBackground(QColor)", "onOpenRequested(QString)",
          "onCloseRequested(QString)", "onModelModified(bool)", "setInternalModified(bool)",
          "setInternalModified()"}},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.meta->className(), c.className);
        QStringList methods;
        // Starting at methodOffset() leaves out what the class inherits, so a change in a Qt base
        // class does not disturb the lists.
        for (int i = c.meta->methodOffset(); i < c.meta->methodCount(); ++i)
            methods << QString::fromLatin1(c.meta->method(i).methodSignature());
        EXPECT_EQ(methods, c.methods) << c.className;
    }
}
