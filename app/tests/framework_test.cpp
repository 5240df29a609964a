// The framework and product classes around the run, each driven on the program's one
// window: event delivery that survives a throwing handler, the status-bar progress rule, the
// project file with its damaged cases, the start-up dialog, the run dialog's rules, the output
// sink's routing, the switching of the run actions, the project file's reading progress and
// the Open Item command.
#include "guitesting.h"

#include "framework/src/kavoroapplication.h"
#include "framework/src/iconresources.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "framework/src/legend.h"
#include "framework/src/progressfile.h"
#include "framework/src/dockstate.h"
#include "framework/src/guisettings.h"
#include "gravik005_64/guimodule.h"
#include "framework/src/copyappdatadialog.h"
#include "framework/src/promptdialog.h"
#include "framework/src/startupdialog.h"
#include "framework/src/kavorohelpdialog.h"
#include "gravik005_64/application.h"
#include "gravik005_64/kavorodockwidget.h"
#include "gravik005_64/page.h"
#include "ostrel005_64/directories.h"
#include "appglobals.h"
#include "datafile/kw.h"
#include "desktopfiletypes.h"
#include "kerneloutput.h"
#include "modelmanager.h"
#include "runmodeldlg.h"
#include "zvapplication.h"
#include "zvmainwindow.h"

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QAction>
#include <QCheckBox>
#include <QColor>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QDockWidget>
#include <QDoubleSpinBox>
#include <QFile>
#include <QProcess>
#include <QXmlStreamReader>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QUrl>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QResizeEvent>
#include <QSettings>
#include <QStandardPaths>
#include <QSignalSpy>
#include <QSplashScreen>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QEventLoop>
#include <QTimer>
#include <QToolBar>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>
#include <stdexcept>

namespace framework_test {

using fraxotest::dialogs;
using fraxotest::window;

// An object whose event handler throws what it is told to.
class Thrower : public QObject {
public:
    int kind = 0;
    bool event(QEvent* e) override {
        if (e->type() != QEvent::User) return QObject::event(e);
        if (kind == 0) throw std::runtime_error("disk full on /data");
        throw 42;
    }
};

// A widget that counts the tool-tip events it receives.
class TipCounter : public QWidget {
public:
    int tips = 0;
    bool event(QEvent* e) override {
        if (e->type() == QEvent::ToolTip) ++tips;
        return QWidget::event(e);
    }
};

// A page that allows what it is told to and counts the commands it receives.
class FakePage : public didodave::IPage {
public:
    QString title = QStringLiteral("Sketch*");
    bool allow = false;
    QStringList calls;
    QString pageTitle() const override { return title; }
    bool canSavePage() const override { return allow; }
    void savePage() override { calls << QStringLiteral("save"); }
    bool canSavePageAs() const override { return allow; }
    bool canRenamePage() const override { return allow; }
    bool canClosePage() const override { return allow; }
    bool canPrintPage() const override { return allow; }
    void printPage() override { calls << QStringLiteral("print"); }
    bool canExportPage() const override { return allow; }
    void fillExportMenu(QMenu* menu) override { menu->addAction(QStringLiteral("SVG...")); }
    bool canPaste() const override { return allow; }
    void paste() override { calls << QStringLiteral("paste"); }
    void pageActivated() override { calls << QStringLiteral("activated"); }
};

QString lastAsked() { return dialogs().asked().empty() ? QString() : dialogs().asked().back().text; }

// A module whose part of a project is a block of padding; while its part is read it notes
// the reading-progress dialog that is up.
class ProgressProbe : public didodave::GuiModule {
public:
    explicit ProgressProbe(didodave::MainWindow* w) : GuiModule(QStringLiteral("ProgressProbe"), w) {}
    QString label;
    int value = -1;
    bool windowModal = false;
    void saveProjectState(QDataStream& stream, bool) override { stream << QByteArray(20000, 'p'); }
    void restoreProjectState(QDataStream& stream) override {
        if (auto* d = window()->findChild<QProgressDialog*>(QStringLiteral("fileProgressDialog"))) {
            label = d->labelText();
            value = d->value();
            windowModal = d->windowModality() == Qt::WindowModal && d->isVisible();
        }
        QByteArray padding;
        stream >> padding;
    }
};

TEST(FrameworkApplication, AnExceptionFromAnEventHandlerIsShownAndTheProgramGoesOn) {
    window();
    Thrower thrower;
    struct Case {
        int kind;
        const char* text;
    };
    for (const Case c : {Case{0, "disk full on /data"}, Case{1, "Unrecognized exception"}}) {
        dialogs().clear();
        thrower.kind = c.kind;
        QEvent event(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&thrower, &event));
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].icon, QMessageBox::Critical);
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.text));
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Fraxo 3.0.38"));
    }
}

// A base whose constructor reaches its own pure virtual function through a member the compiler
// cannot see through: the call goes through the base's vtable, as a real slip would.
struct CallsPureFromItsConstructor {
    CallsPureFromItsConstructor() { callThrough(); }
    virtual ~CallsPureFromItsConstructor() = default;
    [[gnu::noinline]] void callThrough() { run(); }
    virtual void run() = 0;
};
struct RunsNothing : CallsPureFromItsConstructor {
    void run() override {}
};

TEST(FrameworkApplication, APureVirtualCallEndsTheProcessWithACrashRecordThatNamesTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Before the program installs its handlers the runtime's own line comes; afterwards the
    // record names the program the entry routine gave.
    EXPECT_DEATH({ RunsNothing object; }, "pure virtual method called");
    EXPECT_DEATH(
        {
            didodave::installCrashHandlers(QStringLiteral("Fraxo"));
            RunsNothing object;
        },
        "Fraxo: pure virtual function call");
}

TEST(FrameworkApplication, StoppedToolTipsReachNoWidgetAndAnUnchangedSwitchSaysNothing) {
    auto* app = didodave::KavoroApplication::instance();
    ASSERT_NE(app, nullptr);
    TipCounter widget;
    QSignalSpy changed(app, &didodave::KavoroApplication::stopToolTipChanged);
    QHelpEvent tip(QEvent::ToolTip, QPoint(1, 1), QPoint(1, 1));
    QCoreApplication::sendEvent(&widget, &tip);
    EXPECT_EQ(widget.tips, 1);
    app->setStopToolTip(true);
    app->setStopToolTip(true);
    EXPECT_EQ(changed.count(), 1);
    QCoreApplication::sendEvent(&widget, &tip);
    EXPECT_EQ(widget.tips, 1) << "delivered while stopped";
    app->setStopToolTip(false);
    QCoreApplication::sendEvent(&widget, &tip);
    EXPECT_EQ(widget.tips, 2);
}

TEST(StatusFeedback, ProgressSetsTheBarOnlyAfterAHundredMillisecondsAndEndsClean) {
    ZvMainWindow& w = window();
    // The clock runs from before the begin: a value given while it shows less than the
    // window's 100 ms is sure to be too early, however the machine is loaded.
    QElapsedTimer sinceBegin;
    sinceBegin.start();
    w.progress(-1, QStringLiteral("Saving file..."));
    // And a clock from after the begin, which shows no more than the window's.
    QElapsedTimer sinceBegun;
    sinceBegun.start();
    EXPECT_TRUE(w.progressBar()->isVisible());
    EXPECT_EQ(w.statusBar()->currentMessage(), QStringLiteral("Saving file..."));
    w.progress(50, QString());
    if (sinceBegin.elapsed() < 100) {
        EXPECT_EQ(w.progressBar()->value(), 0) << "too early after the begin";
    }
    // The window's rule is one of time: a clock is what the test waits on.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sinceBegun.elapsed() >= 100; }, 5000));
    w.progress(50, QString());
    EXPECT_EQ(w.progressBar()->value(), 50);
    w.progress(101, QString());
    EXPECT_FALSE(w.progressBar()->isVisible());
    EXPECT_TRUE(w.statusBar()->currentMessage().isEmpty());

    w.waitNotice(true, QStringLiteral("Loading file /data/model.xml"));
    EXPECT_TRUE(w.waitDialog()->isVisible());
    EXPECT_EQ(w.waitDialog()->windowTitle(), QStringLiteral("Please wait..."));
    EXPECT_EQ(w.waitLabel()->text(), QStringLiteral("Loading file /data/model.xml"));
    EXPECT_GE(w.waitDialog()->width(), w.waitLabel()->width());
    w.waitNotice(false, QString());
    EXPECT_FALSE(w.waitDialog()->isVisible());
}

TEST(ProjectFile, SavedProjectOpensAgainAndDamagedFilesOpenNothing) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("study.prj"));
    dialogs().clear();
    ASSERT_TRUE(w.saveProject(path, true));
    EXPECT_EQ(w.projectFileName(), path);
    EXPECT_EQ(QSettings().value(QStringLiteral("project/last project")).toString(), path);
    w.closeProject();
    EXPECT_TRUE(w.projectFileName().isEmpty());
    ASSERT_TRUE(w.openProject(path)) << dialogs().transcript().toStdString();
    EXPECT_EQ(w.projectFileName(), path);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    QFile good(path);
    ASSERT_TRUE(good.open(QIODevice::ReadOnly));
    const QByteArray bytes = good.readAll();
    good.close();
    QByteArray otherProduct = bytes;
    // The product name follows the 12 bytes of magic and stream version: "FRAXO" in UTF-16.
    const qsizetype at = otherProduct.indexOf(QByteArray("\0F\0R\0A\0X\0O", 10));
    ASSERT_GT(at, 0);
    otherProduct[at + 1] = 'G';
    struct Case {
        const char* what;
        QByteArray content;
        QString message;
    };
    const Case cases[] = {
        {"not a project file", QByteArray("plain text, no magic"), QStringLiteral(" is not a project file.")},
        {"another product", otherProduct, QStringLiteral(" is not a Fraxo project file.")},
        {"cut short in its window state", bytes.left(bytes.size() - 30), QStringLiteral(" is damaged: ")},
        {"empty", QByteArray(), QStringLiteral(" is not a project file.")},
    };
    for (const Case& c : cases) {
        const QString damaged = dir.filePath(QStringLiteral("damaged.prj"));
        QFile f(damaged);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        w.closeProject();
        dialogs().clear();
        EXPECT_FALSE(w.openProject(damaged)) << c.what;
        EXPECT_TRUE(lastAsked().contains(c.message)) << c.what << ": " << lastAsked().toStdString();
        EXPECT_TRUE(w.projectFileName().isEmpty()) << c.what;
    }
    w.closeProject();
}

// A project in a protected folder (here one below the program's own) is written without a
// question when nobody is there to answer, and opening it asks first: Cancel opens nothing and
// leaves the current directory where it was.
TEST(ProjectFile, OpeningFromAProtectedFolderAsksFirst) {
    ZvMainWindow& w = window();
    QTemporaryDir dir(QCoreApplication::applicationDirPath() + QStringLiteral("/protected-project-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(kavoro::isDirectoryProtected(QDir(dir.path()), QString()));
    const QString path = dir.filePath(QStringLiteral("study.prj"));
    dialogs().clear();
    ASSERT_TRUE(w.saveProject(path, false));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    w.closeProject();

    const QString before = QDir::currentPath();
    dialogs().answerNext(QMessageBox::Cancel);
    EXPECT_FALSE(w.openProject(path));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_TRUE(lastAsked().startsWith(QStringLiteral("This is a protected directory!")));
    EXPECT_TRUE(w.projectFileName().isEmpty());
    EXPECT_EQ(QDir::currentPath(), before);

    dialogs().clear();
    dialogs().answerNext(QMessageBox::Ok);
    EXPECT_TRUE(w.openProject(path)) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(w.projectFileName(), path);
    w.closeProject();
    QDir::setCurrent(before);
}

// Saving the project under a new name and closing it move the log to a file named after the
// project (then after the program) in the working folder; Save Project is offered only while a
// project file is open.
TEST(ProjectFile, SaveAsAndCloseMoveTheLogAndSaveIsOfferedOnlyWithAProject) {
    ZvMainWindow& w = window();
    ASSERT_NE(didodave::GuiSettings::global_, nullptr);
    const didodave::EngineSwitches before = didodave::GuiSettings::global_->switches();
    QAction* save = nullptr;
    for (QAction* a : w.findChildren<QAction*>())
        if (a->text() == QStringLiteral("&Save Project")) save = a;
    ASSERT_NE(save, nullptr);
    QTemporaryDir dir;
    w.closeProject();
    w.setWindowModified(false);
    dialogs().clear();
    dialogs().answerFile(dir.filePath(QStringLiteral("study")));
    ASSERT_TRUE(w.onFileSaveAs()) << dialogs().transcript().toStdString();
    EXPECT_EQ(w.projectFileName(), dir.filePath(QStringLiteral("study.prj")));
    EXPECT_TRUE(didodave::GuiSettings::global_->switches().log);
    EXPECT_EQ(didodave::GuiSettings::global_->switches().logFile, QDir::current().absoluteFilePath(QStringLiteral("study.log")));
    EXPECT_TRUE(save->isEnabled());

    w.onFileClose();
    EXPECT_TRUE(w.projectFileName().isEmpty());
    EXPECT_EQ(didodave::GuiSettings::global_->switches().logFile, QDir::current().absoluteFilePath(QStringLiteral("Fraxo.log")));
    EXPECT_FALSE(save->isEnabled());

    // A cancelled file dialog saves nothing and leaves the log where it was.
    dialogs().clear();
    dialogs().answerFile(QString());
    EXPECT_FALSE(w.onFileSaveAs());
    EXPECT_EQ(didodave::GuiSettings::global_->switches().logFile, QDir::current().absoluteFilePath(QStringLiteral("Fraxo.log")));
    didodave::GuiSettings::global_->setSwitches(before);
}

// The project file type and the dataset's are registered with the desktop under the user's
// data folder, as a caller reaches the slot (by name), in the package the install writes; a
// data folder that cannot be made, or a folder on the way that is a link, gives one warning.
TEST(ProjectFile, RegisteringWithTheDesktopWritesTheFileTypeAndTheProgramEntry) {
    ZvMainWindow& w = window();
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    const bool hadBefore = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    dialogs().clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(&w, "registerWithDesktop"));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    QFile package(home.filePath(QStringLiteral("mime/packages/fraxo.xml")));
    ASSERT_TRUE(package.open(QIODevice::ReadOnly));
    const QByteArray xml = package.readAll();
    // Project files and page states by their first bytes: the project magic, the older one and
    // the window's state block; no glob, which would claim every ".prj" file.
    EXPECT_TRUE(xml.contains(R"(<mime-type type="application/x-fraxo-prj">)")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("*.prj")) << xml.toStdString();
    for (const char* start : {R"(value="\x12Gq#a\xba\xdc\xfe" offset="0")", R"(value="\x11Gq#a\xba\xdc\xfe" offset="0")",
                              R"(value="\x00\x00\x00 \x00K\x00a\x00v\x00o\x00r\x00o\x00M\x00a\x00i\x00n\x00W\x00i\x00n\x00d\x00o\x00w" offset="0")"})
        EXPECT_TRUE(xml.contains(start)) << start << "\n" << xml.toStdString();
    // Datasets by the root element the dataset files have, "*.xml" only at a low weight.
    EXPECT_TRUE(xml.contains(R"(<mime-type type="application/x-fraxo-dataset">)")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<comment>Fraxo dataset</comment>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(R"(<root-XML namespaceURI="" localName="VERivaderad"/>)")) << xml.toStdString();
    EXPECT_TRUE(xml.contains(R"(<glob pattern="*.xml" weight="10"/>)")) << xml.toStdString();
    // The root element is the one the dataset reader requires and the writer's template has.
    EXPECT_EQ(fraxo::datasetDesktopType().rootElement, voduzavavedur::KW::type(voduzavavedur::KW::kVERivaderad));
    {
        QFile templateFile(QStringLiteral(":/zv/zvconfig.xml"));
        ASSERT_TRUE(templateFile.open(QIODevice::ReadOnly));
        QXmlStreamReader reader(&templateFile);
        ASSERT_TRUE(reader.readNextStartElement());
        EXPECT_EQ(reader.name().toString(), fraxo::datasetDesktopType().rootElement);
    }
    // The install's tool writes the same package.
    {
        QTemporaryDir share;
        QProcess tool;
        tool.start(QStringLiteral(FRAXO_DESKTOPFILES_PROGRAM), {share.path(), QStringLiteral("/usr/bin/fraxo300")});
        ASSERT_TRUE(tool.waitForFinished(30000));
        ASSERT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_EQ(fraxotest::readAll(share.filePath(QStringLiteral("mime/packages/fraxo.xml"))), xml);
        // A program path that no Exec line can hold is refused, and nothing is written.
        QTemporaryDir refused;
        QProcess broken;
        broken.start(QStringLiteral(FRAXO_DESKTOPFILES_PROGRAM), {refused.path(), QStringLiteral("/usr/bin/fraxo\n300")});
        ASSERT_TRUE(broken.waitForFinished(30000));
        EXPECT_EQ(broken.exitCode(), 2) << broken.readAllStandardError().toStdString();
        EXPECT_TRUE(QDir(refused.path()).isEmpty());
    }
    QFile entry(home.filePath(QStringLiteral("applications/fraxo.desktop")));
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QStringList lines = QString::fromUtf8(entry.readAll()).split(QLatin1Char('\n'));
    EXPECT_EQ(lines.value(0), QStringLiteral("[Desktop Entry]"));
    const QString program = QCoreApplication::applicationFilePath();
    // A program in a folder whose name holds a space (a clone under "/tmp/ci run", say) is
    // quoted on the Exec line; the other reserved characters are not expected in a build tree.
    ASSERT_FALSE(program.contains(QRegularExpression(QStringLiteral("[\t\n\"'\\\\><~|&;$*?#()`%]"))))
        << "the expected Exec line below quotes spaces only";
    const QString exec = program.contains(QLatin1Char(' ')) ? QLatin1Char('"') + program + QLatin1Char('"') : program;
    EXPECT_TRUE(lines.contains(QStringLiteral("Exec=") + exec + QStringLiteral(" %f"))) << lines.join('|').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("MimeType=application/x-fraxo-prj;application/x-fraxo-dataset;")))
        << lines.join('|').toStdString();
    if (!QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty() &&
        !QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) {
        // The desktop's own tools read the package: a project the window saves and a page state
        // it writes have the type, whatever their names; a map projection's ".prj" keeps its own.
        QTemporaryDir files;
        ASSERT_TRUE(w.saveProject(files.filePath(QStringLiteral("study.prj")), true));
        w.closeProject();
        {
            QFile state(files.filePath(QStringLiteral("view.prj")));
            ASSERT_TRUE(state.open(QIODevice::WriteOnly));
            QDataStream stream(&state);
            w.saveWindowState(stream, false);
        }
        ASSERT_TRUE(QFile::copy(files.filePath(QStringLiteral("study.prj")), files.filePath(QStringLiteral("backup"))));
        QFile projection(files.filePath(QStringLiteral("projection.prj")));
        ASSERT_TRUE(projection.open(QIODevice::WriteOnly));
        projection.write("PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\"]]");
        projection.close();
        const std::pair<const char*, const char*> cases[] = {{"study.prj", "application/x-fraxo-prj"},
                                                             {"view.prj", "application/x-fraxo-prj"},
                                                             {"backup", "application/x-fraxo-prj"},
                                                             {"projection.prj", "text/plain"}};
        for (const auto& [name, type] : cases) {
            QProcess gio;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("XDG_DATA_HOME"), home.path());
            gio.setProcessEnvironment(env);
            gio.start(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                              QStringLiteral("standard::content-type"), files.filePath(QLatin1String(name))});
            ASSERT_TRUE(gio.waitForFinished(30000));
            const QString info = QString::fromUtf8(gio.readAllStandardOutput());
            EXPECT_TRUE(info.contains(QStringLiteral("standard::content-type: %1\n").arg(QLatin1String(type))))
                << name << ": " << info.toStdString();
        }
    }

    // The data folder lies below a plain file: nothing can be made there.
    QFile blocker(home.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("plain/share")).toUtf8());
    dialogs().clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(&w, "registerWithDesktop"));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked().front().icon, QMessageBox::Warning);
    EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("Registration failed!"));
    // The product's program title, which carries no build number of its own.
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Fraxo 3.0.38"));

    // A link planted for the applications folder: the same warning, and nothing is written,
    // neither where the link leads nor the package beside it.
    QTemporaryDir planted;
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), planted.filePath(QStringLiteral("applications"))));
    qputenv("XDG_DATA_HOME", planted.path().toUtf8());
    dialogs().clear();
    ASSERT_TRUE(QMetaObject::invokeMethod(&w, "registerWithDesktop"));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("Registration failed!"));
    EXPECT_TRUE(QDir(elsewhere.path()).isEmpty());
    EXPECT_EQ(QDir(planted.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{"applications"});
    if (hadBefore)
        qputenv("XDG_DATA_HOME", before);
    else
        qunsetenv("XDG_DATA_HOME");
}

// A project whose dock arrangement is damaged opens without its layout, with one warning; a
// damaged layout file changes nothing, with one warning.
TEST(ProjectFile, ADamagedDockArrangementOpensTheProjectWithoutItsLayout) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("docks.prj"));
    dialogs().clear();
    ASSERT_TRUE(w.saveProject(path, true));
    const QByteArray arrangement = w.saveState(2);
    QByteArray bytes = fraxotest::readAll(path);
    ASSERT_TRUE(bytes.endsWith(arrangement)) << "the project ends with the window's arrangement";
    const auto cases = fraxotest::damagedDockStates(arrangement);
    ASSERT_FALSE(cases.empty());
    // The dock area outside the four keeps the file's length, so the blocks around it stay sound.
    bytes.replace(bytes.size() - arrangement.size(), arrangement.size(), cases.front().state);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
    file.close();
    w.closeProject();
    dialogs().clear();
    EXPECT_TRUE(w.openProject(path));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_TRUE(lastAsked().startsWith(QStringLiteral("The window layout in '%1' was not restored: ").arg(path)))
        << lastAsked().toStdString();
    EXPECT_EQ(w.projectFileName(), path);
    EXPECT_EQ(w.saveState(2), arrangement);
    w.closeProject();

    const QString layout = dir.filePath(QStringLiteral("docks.layout"));
    dialogs().answerFile(layout);
    w.saveLayout();
    const QByteArray layoutArrangement = w.saveState(0);
    const QByteArray layoutBytes = fraxotest::readAll(layout);
    // The layout file begins with the arrangement and its length.
    ASSERT_EQ(layoutBytes.mid(4, layoutArrangement.size()), layoutArrangement);
    for (const auto& c : fraxotest::damagedDockStates(layoutArrangement)) {
        QByteArray damaged = layoutBytes;
        damaged.replace(4, layoutArrangement.size(), c.state);
        qToBigEndian<quint32>(quint32(c.state.size()), damaged.data());
        QFile out(layout);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(damaged);
        out.close();
        dialogs().clear();
        dialogs().answerFile(layout);
        w.restoreLayout();
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what << ": " << dialogs().transcript().toStdString();
        EXPECT_TRUE(lastAsked().startsWith(QStringLiteral("The window layout in '%1' was not restored: ").arg(layout)))
            << c.what << ": " << lastAsked().toStdString();
        EXPECT_EQ(w.saveState(0), layoutArrangement) << c.what;
    }
}

// Whatever a window's docks do (nested, tabbed, floating, beside tool bars), the arrangement it
// writes passes the check and restores; damage anywhere in it is refused with its reason.
TEST(DockState, ArrangementsAWindowWritesPassAndDamagedOnesAreRefused) {
    QMainWindow main;
    main.setCentralWidget(new QLabel(QStringLiteral("centre")));
    QDockWidget* docks[4] = {};
    for (int i = 0; i < 4; ++i) {
        docks[i] = new QDockWidget(QStringLiteral("Dock %1").arg(i), &main);
        docks[i]->setObjectName(QStringLiteral("dock%1").arg(i));
        docks[i]->setWidget(new QLabel(QStringLiteral("page %1").arg(i)));
    }
    main.addDockWidget(Qt::LeftDockWidgetArea, docks[0]);
    main.splitDockWidget(docks[0], docks[1], Qt::Vertical);
    main.tabifyDockWidget(docks[1], docks[2]);
    main.addDockWidget(Qt::BottomDockWidgetArea, docks[3]);
    main.addToolBar(QStringLiteral("tools"))->setObjectName(QStringLiteral("tools"));
    auto* side = new QToolBar(QStringLiteral("side"), &main);
    side->setObjectName(QStringLiteral("side"));
    main.addToolBar(Qt::LeftToolBarArea, side);
    main.resize(700, 500);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    const QByteArray nested = main.saveState(2);
    docks[3]->setFloating(true);
    docks[3]->setGeometry(40, 60, 200, 150);
    const QByteArray floating = main.saveState(7);
    QMainWindow bare;
    const struct {
        const char* what;
        QByteArray state;
    } sound[] = {{"nested and tabbed", nested},
                 {"one floating", floating},
                 {"no docks", bare.saveState(0)},
                 {"the program's window", window().saveState(2)}};
    for (const auto& c : sound) EXPECT_EQ(didodave::checkDockState(c.state), QString()) << c.what;
    EXPECT_TRUE(main.restoreState(nested, 2));
    EXPECT_FALSE(docks[3]->isFloating()) << "the checked arrangement restores";

    std::vector<fraxotest::DamagedDockState> damaged = fraxotest::damagedDockStates(nested);
    ASSERT_FALSE(damaged.empty());
    const QByteArray name = QByteArray::fromHex("0000000a0064006f0063006b0030");  // "dock0"
    const qsizetype nameAt = nested.indexOf(name);
    ASSERT_GT(nameAt, 0);
    QByteArray oddName = nested;
    oddName[nameAt + 3] = 0x0b;
    QByteArray trailing = nested;
    trailing.append('\0');
    QByteArray noMarker = nested;
    noMarker[3] = 0x00;
    damaged.push_back({"a name of an odd byte count", oddName});
    damaged.push_back({"a byte after its last section", trailing});
    damaged.push_back({"no version marker", noMarker});
    damaged.push_back({"empty", QByteArray()});
    for (const auto& c : damaged) EXPECT_FALSE(didodave::checkDockState(c.state).isEmpty()) << c.what;
}

// The splash screen as the program asks for it: its picture, and the stored "splash enable"
// choice read back by the application's start-up.
TEST(SplashScreen, ShowsTheProgramsPictureUnlessTheStoredChoiceTurnsItOff) {
    auto* app = qobject_cast<ZvApplication*>(didodave::KavoroApplication::instance());
    ASSERT_NE(app, nullptr);
    const bool before = app->splashEnabled();
    const struct {
        QVariant stored;  // invalid: nothing stored
        bool shown;
    } cases[] = {{QVariant(), true}, {true, true}, {false, false}};
    for (const auto& c : cases) {
        QSettings settings;
        if (c.stored.isValid()) settings.setValue(QStringLiteral("startup/splash enable"), c.stored);
        else settings.remove(QStringLiteral("startup/splash enable"));
        settings.sync();
        app->setApplicationInfo(QStringLiteral("Fraxo"), 3, 0, ZvApplication::kBuildNumber);
        app->showSplashScreen(QString::fromLatin1(didodave::icons::kSplash), QString());
        QSplashScreen* splash = app->splashScreen();
        EXPECT_EQ(splash != nullptr, c.shown) << c.stored.toString().toStdString();
        if (splash != nullptr) {
            EXPECT_TRUE(splash->isVisible());
            EXPECT_EQ(splash->pixmap().size(), QSize(480, 300));
            // Start-up texts never appear on it.
            app->showStartupMessage(QStringLiteral("Creating main window"));
            EXPECT_TRUE(splash->message().isEmpty());
        }
        app->destroySplashScreen();
    }
    QSettings().remove(QStringLiteral("startup/splash enable"));
    app->setSplashEnabled(before);
}

TEST(StartupDialog, RemembersTheChoiceAndCanStopAsking) {
    auto* app = didodave::KavoroApplication::instance();
    const int before = app->startupProjectChoice;
    QSettings().remove(QStringLiteral("startup/last"));
    {
        didodave::StartupDialog dialog(&window());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Startup Options"));
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("createNewBt"))->isDefault()) << "first start";
        QTimer::singleShot(0, [&dialog] { QTest::keyClick(&dialog, Qt::Key_Escape); });
        dialog.exec();
        EXPECT_EQ(dialog.choice, 4);
    }
    EXPECT_EQ(QSettings().value(QStringLiteral("startup/last")).toInt(), 4);
    {
        didodave::StartupDialog dialog(&window());
        EXPECT_TRUE(dialog.findChild<QPushButton*>(QStringLiteral("cancelBt"))->isDefault()) << "the last choice";
        QTimer::singleShot(0, [&dialog] {
            QTest::mouseClick(dialog.findChild<QCheckBox*>(QStringLiteral("doNotShowChk")), Qt::LeftButton);
            QTest::mouseClick(dialog.findChild<QPushButton*>(QStringLiteral("openLastBt")), Qt::LeftButton);
        });
        dialog.exec();
    }
    EXPECT_EQ(app->startupProjectChoice, 1) << "later start-ups open the last project without asking";
    app->startupProjectChoice = before;
}

TEST(CopyAppData, AnExistingTargetIsMovedAsideUnderTheFirstFreeNumberAndTheCopyIsRemembered) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString target = root.filePath(QStringLiteral("data"));
    ASSERT_TRUE(QDir().mkpath(target + QStringLiteral("/old")));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("data.01"))));
    dialogs().clear();
    dialogs().answerChoice(1);  // Rename
    EXPECT_TRUE(window().copyAppData(QDir(target))) << dialogs().transcript().toStdString();
    EXPECT_EQ(lastAsked(), QStringLiteral("That directory already exists!"));
    EXPECT_TRUE(QFileInfo(root.filePath(QStringLiteral("data.02/old"))).isDir()) << "the old folder moved aside";
    EXPECT_TRUE(QFileInfo(target + QStringLiteral("/My Projects")).isDir());
    EXPECT_FALSE(QFileInfo::exists(target + QStringLiteral("/old")));
    EXPECT_EQ(QSettings().value(QStringLiteral("appdata")).toString(), QDir(target).absolutePath());
    {
        didodave::CopyAppDataDialog dialog(&window());
        EXPECT_EQ(dialog.path, QDir(target).absolutePath()) << "a second opening starts from the last copy";
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("pathEdit"))->text(), dialog.path);
    }
    QSettings().remove(QStringLiteral("appdata"));
}

TEST(CopyAppData, RefusalsWarnAndCopyNothing) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    QSettings().remove(QStringLiteral("appdata"));
    // Every number from 01 to 99 is taken.
    const QString full = root.filePath(QStringLiteral("full"));
    ASSERT_TRUE(QDir().mkpath(full));
    for (int n = 1; n <= 99; ++n)
        ASSERT_TRUE(QDir().mkpath(full + QStringLiteral(".%1").arg(n, 2, 10, QLatin1Char('0'))));
    dialogs().clear();
    dialogs().answerChoice(1);
    EXPECT_FALSE(window().copyAppData(QDir(full)));
    EXPECT_EQ(lastAsked(), QStringLiteral("Failed to rename old directory!  Operation was canceled."));
    EXPECT_FALSE(QFileInfo::exists(full + QStringLiteral("/My Projects")));
    // Cancel in the existing-folder question.
    dialogs().clear();
    dialogs().answerChoice(2);
    EXPECT_FALSE(window().copyAppData(QDir(full)));
    EXPECT_EQ(dialogs().asked().size(), 1u);
    // A folder inside the program's own folder is protected.
    const QString inside = QCoreApplication::applicationDirPath() + QStringLiteral("/copy-app-data-test");
    dialogs().clear();
    EXPECT_FALSE(window().copyAppData(QDir(inside)));
    EXPECT_EQ(lastAsked(), QStringLiteral("That directory is protected!  Operation was canceled."));
    EXPECT_FALSE(QFileInfo::exists(inside + QStringLiteral("/My Projects")));
    QDir(inside).removeRecursively();
    // Cancel in the folder dialog, and an emptied path, copy nothing.
    for (const bool cancel : {true, false}) {
        fraxotest::whenModal<didodave::CopyAppDataDialog>([cancel](didodave::CopyAppDataDialog& d) {
            if (cancel) {
                d.reject();
                return;
            }
            d.findChild<QLineEdit*>(QStringLiteral("pathEdit"))->clear();
            d.accept();
        });
        EXPECT_FALSE(window().copyAppData()) << (cancel ? "cancel" : "emptied path");
    }
    EXPECT_FALSE(QSettings().contains(QStringLiteral("appdata")));
}

TEST(CopyAppData, FoldersAreCopiedWithoutFollowingOrWritingThroughLinks) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString source = root.filePath(QStringLiteral("app/Examples"));
    ASSERT_TRUE(QDir().mkpath(source + QStringLiteral("/sub")));
    const auto write = [](const QString& path, const QByteArray& bytes) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(source + QStringLiteral("/a.xml"), "new a");
    write(source + QStringLiteral("/sub/b.xml"), "b");
    const QString secret = root.filePath(QStringLiteral("secret.txt"));
    write(secret, "outside");
    ASSERT_TRUE(QFile::link(secret, source + QStringLiteral("/link.txt")));
    auto* app = qobject_cast<didodave::Application*>(QCoreApplication::instance());
    ASSERT_NE(app, nullptr);

    const QDir target(root.filePath(QStringLiteral("user")));
    ASSERT_TRUE(QDir().mkpath(target.absoluteFilePath(QStringLiteral("Examples"))));
    write(target.absoluteFilePath(QStringLiteral("Examples/a.xml")), "old a");
    EXPECT_TRUE(app->copyDirectories({QDir(source)}, target, QString()));
    EXPECT_EQ(fraxotest::readAll(target.absoluteFilePath(QStringLiteral("Examples/a.xml"))), "new a");
    EXPECT_EQ(fraxotest::readAll(target.absoluteFilePath(QStringLiteral("Examples/sub/b.xml"))), "b");
    EXPECT_FALSE(QFileInfo::exists(target.absoluteFilePath(QStringLiteral("Examples/link.txt"))))
        << "a link in the data is not followed";
    EXPECT_EQ(app->sizeOfDirectory(QDir(source)), 6);

    // A link in place of a file of the target is refused, and what it points to is kept.
    const QString victim = root.filePath(QStringLiteral("victim.txt"));
    write(victim, "keep");
    QFile::remove(target.absoluteFilePath(QStringLiteral("Examples/sub/b.xml")));
    ASSERT_TRUE(QFile::link(victim, target.absoluteFilePath(QStringLiteral("Examples/sub/b.xml"))));
    EXPECT_FALSE(app->copyDirectories({QDir(source)}, target, QString()));
    EXPECT_EQ(fraxotest::readAll(victim), "keep");
    EXPECT_FALSE(app->copyDirectories({QDir(root.filePath(QStringLiteral("missing")))}, target, QString()));
}

TEST(CopyAppData, ProtectedFolders) {
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const struct {
        QString path;
        bool protectedFolder;
    } cases[] = {
        {QStringLiteral("/"), true},
        {QStringLiteral("/usr/share/doc"), true},
        {QStringLiteral("/etc"), true},
        {QCoreApplication::applicationDirPath(), true},
        {QCoreApplication::applicationDirPath() + QStringLiteral("/not/yet"), true},
        {root.path(), false},
        {root.filePath(QStringLiteral("not/yet/there")), false},
        {QStringLiteral("/usrdata"), !QFileInfo(QStringLiteral("/")).isWritable()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(kavoro::isDirectoryProtected(QDir(c.path), QString()), c.protectedFolder) << c.path.toStdString();
}

TEST(PromptDialog, ButtonsCarryTheirMnemonicsAndAnswerByNumber) {
    const struct {
        QString option;
        QString keys;
        int id;
        QString text;
    } texts[] = {
        {QStringLiteral("Yes"), QStringLiteral("yn"), 1, QStringLiteral("&Yes")},
        {QStringLiteral("No"), QStringLiteral("yn"), 2, QStringLiteral("&No")},
        {QStringLiteral("Save & quit"), QStringLiteral("s"), 1, QStringLiteral("&Save && quit")},
        {QStringLiteral("Retry"), QStringLiteral("r"), 1, QStringLiteral("&Ret&ry")},
        {QStringLiteral("Abort"), QStringLiteral("x"), 3, QStringLiteral("Abort")},
    };
    for (const auto& t : texts)
        EXPECT_EQ(didodave::PromptDialog::buttonText(t.option, t.keys, t.id), t.text) << t.option.toStdString();

    // The second button answers 2, the first the accept answer, Escape the cancel answer.
    const struct {
        QString press;
        unsigned answer;
    } runs[] = {{QStringLiteral("option2"), 2u}, {QStringLiteral("option1"), 7u}, {QString(), 9u}};
    for (const auto& r : runs) {
        dialogs().clear();
        didodave::PromptDialog dialog(QStringLiteral("Continue?"), QStringLiteral("Yes,No"), QStringLiteral("yn"), 7, 9,
                                      &window());
        dialogs().pressInDialog(r.press);
        EXPECT_EQ(dialog.ask(), r.answer) << r.press.toStdString();
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, didodave::Application::getDialogTitle());
        EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Continue?"));
        EXPECT_EQ(dialogs().dialogButtons()[0], (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
    }
    dialogs().clear();
}

TEST(PageCommands, GoToTheActiveDocksPageWhenItAllowsThem) {
    auto& w = window();
    if (didodave::KavoroDockWidget* active = didodave::KavoroDockWidget::getActive()) active->activate(false);
    // Without an active dock every entry names nothing and is disabled.
    QMetaObject::invokeMethod(&w, "fileMenuAboutToShow");
    for (QAction* a : w.pageActions()) {
        EXPECT_TRUE(a->text().contains(QStringLiteral("(nothing)"))) << a->text().toStdString();
        EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
    }
    FakePage page;
    auto* dock = new didodave::KavoroDockWidget(QStringLiteral("Fake"), &w);
    auto* field = new QLineEdit;
    dock->setPage(field, &page);
    w.addDockWidget(dock, nullptr);
    dock->show();
    // Focus by the Tab key does not activate the dock; focus by the mouse does.
    QApplication::setActiveWindow(&w);
    field->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_NE(didodave::KavoroDockWidget::getActive(), dock);
    QTest::mouseClick(field, Qt::LeftButton);
    field->clearFocus();
    field->setFocus(Qt::MouseFocusReason);
    QApplication::processEvents();
    ASSERT_EQ(didodave::KavoroDockWidget::getActive(), dock);
    EXPECT_EQ(page.calls, QStringList{QStringLiteral("activated")});

    // The page's title without its "*"; disabled while the page allows nothing.
    QMetaObject::invokeMethod(&w, "fileMenuAboutToShow");
    EXPECT_EQ(w.pageActions().first()->text(), QStringLiteral("Sa&ve Sketch (Ctrl+S)"));
    EXPECT_FALSE(w.pageActions().first()->isEnabled());
    page.calls.clear();
    w.onFileSaveContext();
    w.onFilePrintContext();
    EXPECT_TRUE(page.calls.isEmpty()) << "refused commands do not run";
    // Paste is not asked first.
    QMetaObject::invokeMethod(&w, "onPaste");
    EXPECT_EQ(page.calls, QStringList{QStringLiteral("paste")});

    page.allow = true;
    page.calls.clear();
    QMetaObject::invokeMethod(&w, "fileMenuAboutToShow");
    for (QAction* a : w.pageActions()) EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
    ASSERT_NE(w.pageActions().last()->menu(), nullptr);
    EXPECT_EQ(w.pageActions().last()->menu()->actions().size(), 1) << "the page fills the export menu";
    QTest::keyClick(field, Qt::Key_S, Qt::ControlModifier);
    w.onFilePrintContext();
    EXPECT_EQ(page.calls, (QStringList{QStringLiteral("save"), QStringLiteral("print")})) << "Ctrl+S saves the page";

    delete dock;
    EXPECT_EQ(didodave::KavoroDockWidget::getActive(), nullptr);
    w.onFileSaveContext();  // no page: nothing happens
}

TEST(WindowLayout, TheWindowsMenuNumbersTheFirstTenDocksAndKeepsTheirNumbers) {
    auto& w = window();
    std::vector<std::unique_ptr<didodave::KavoroDockWidget>> docks;
    for (int i = 0; i < 12; ++i) {
        docks.push_back(std::make_unique<didodave::KavoroDockWidget>(QStringLiteral("Extra %1").arg(i), &w));
        w.addDockWidget(docks.back().get(), nullptr, Qt::RightDockWidgetArea);
    }
    QMenu* menu = w.windowsMenu();
    emit menu->aboutToShow();
    emit menu->aboutToShow();  // a second rebuild renumbers, it does not prefix twice
    const QList<QAction*> actions = menu->actions();
    // Every page's dock and the Control Panel.
    ASSERT_EQ(actions.size(), didodave::KavoroDockWidget::getList().size() + 1);
    ASSERT_GT(actions.size(), 10);
    ASSERT_NE(w.plotModule()->basePage(), nullptr);
    QAction* baseEntry = w.plotModule()->basePage()->dock()->toggleViewAction();
    for (int i = 0; i < 10; ++i) {
        const QString prefix = QStringLiteral("&%1 ").arg((i + 1) % 10);
        EXPECT_TRUE(actions[i]->text().startsWith(prefix)) << actions[i]->text().toStdString();
        EXPECT_FALSE(actions[i]->text().mid(3).startsWith(QLatin1Char('&'))) << actions[i]->text().toStdString();
        // The base page keeps Ctrl+3 as its own key: its entry is the third and shows that key,
        // and no window action takes it from it.
        const QKeySequence key(Qt::CTRL | Qt::Key(Qt::Key_1 + i));
        const bool baseKey = key == QKeySequence(Qt::CTRL | Qt::Key_3);
        EXPECT_EQ(actions[i] == baseEntry, baseKey) << i << " " << actions[i]->text().toStdString();
        EXPECT_EQ(actions[i]->shortcut(), i < 9 && !baseKey ? key : QKeySequence()) << i;
        EXPECT_EQ(actions[i]->text().endsWith(QStringLiteral("\tCtrl+3")), baseKey) << actions[i]->text().toStdString();
    }
    for (int i = 10; i < actions.size(); ++i)
        EXPECT_FALSE(actions[i]->text().startsWith(QLatin1Char('&'))) << "past ten, texts stay as they were";
    // A dock made later follows the numbered ones and the numbers stay where they were.
    const QString first = actions[0]->text();
    docks.push_back(std::make_unique<didodave::KavoroDockWidget>(QStringLiteral("Later"), &w));
    w.addDockWidget(docks.back().get(), nullptr, Qt::RightDockWidgetArea);
    emit menu->aboutToShow();
    EXPECT_EQ(menu->actions().first()->text(), first);
    EXPECT_FALSE(menu->actions().mid(0, 9).contains(docks.back()->toggleViewAction()));
}

TEST(WindowLayout, MaximizingADockHidesTheOthersExceptFloatingOnesAndSecondTimeUndoesIt) {
    auto& w = window();
    auto a = std::make_unique<didodave::KavoroDockWidget>(QStringLiteral("A"), &w);
    auto b = std::make_unique<didodave::KavoroDockWidget>(QStringLiteral("B"), &w);
    auto floating = std::make_unique<didodave::KavoroDockWidget>(QStringLiteral("Floating"), &w);
    for (auto* d : {a.get(), b.get(), floating.get()}) {
        d->setObjectName(d->windowTitle());  // the dock state names its docks
        d->setWidget(new QLabel(d->windowTitle()));
        w.addDockWidget(d, nullptr, Qt::RightDockWidgetArea);
        d->show();
    }
    floating->setFloating(true);
    auto* panel = w.findChild<QDockWidget*>(QStringLiteral("ControlPanelDock"));
    ASSERT_NE(panel, nullptr);
    panel->show();
    QApplication::processEvents();
    w.onDockWindowMaximize(a.get());
    EXPECT_EQ(w.maximizedDock(), a.get());
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(b->isVisible());
    EXPECT_FALSE(panel->isVisible()) << "the control panel makes room too";
    EXPECT_TRUE(floating->isVisible()) << "a floating dock is a window of its own";
    w.onDockWindowMaximize(a.get());
    EXPECT_EQ(w.maximizedDock(), nullptr);
    EXPECT_TRUE(b->isVisible()) << "the arrangement before the maximize is back";
    EXPECT_TRUE(panel->isVisible());
    // Any change of a dock's state undoes a maximize.
    w.onDockWindowMaximize(b.get());
    EXPECT_FALSE(a->isVisible());
    w.onDockWindowStateChanged();
    EXPECT_EQ(w.maximizedDock(), nullptr);
    EXPECT_TRUE(a->isVisible());
}

TEST(WindowLayout, TheNormalGeometryFollowsOnlyAWindowThatIsNeitherMaximizedNorMinimized) {
    auto& w = window();
    w.resize(w.width() + 10, w.height());
    QApplication::processEvents();
    const QRect normal = w.normalGeometryKept();
    EXPECT_EQ(normal.size(), w.size());
    // The place kept is the one move takes back at the next start.
    EXPECT_EQ(normal.topLeft(), w.pos());
    w.setWindowState(Qt::WindowMaximized);
    ASSERT_TRUE(w.isMaximized());
    // What the window system sends when it grows a maximized window.
    QResizeEvent grown(w.size() + QSize(40, 40), w.size());
    QApplication::sendEvent(&w, &grown);
    EXPECT_EQ(w.normalGeometryKept(), normal);
    w.setWindowState(Qt::WindowNoState);
    w.resize(normal.size());
    QApplication::processEvents();
}

TEST(RunDialog, TimeUnitsSwitchesAndRefusalsFollowTheModel) {
    voduzavavedur::ModelData model;
    model.fluidFlowOption = true;
    model.modelResolution = 15.0;
    model.gridEdge = 0.75;
    RunModelDlg::resetRemembered();
    {
        RunModelDlg dialog(&model, true, nullptr);
        auto* elastic = dialog.findChild<QCheckBox*>(QStringLiteral("elasticChk"));
        auto* fluid = dialog.findChild<QCheckBox*>(QStringLiteral("fluidActiveChk"));
        EXPECT_TRUE(fluid->isChecked());
        EXPECT_FALSE(elastic->isEnabled()) << "fluid is on";
        QStringList labels;
        for (QLabel* l : dialog.findChildren<QLabel*>()) labels << l->text();
        EXPECT_TRUE(labels.contains(QStringLiteral("Simulation Time in seconds: ")));
        EXPECT_TRUE(labels.contains(QStringLiteral("   Grid edge is 0.75 m, 5 times the resolution (Ideal value is 5 times).")));
        fluid->setChecked(false);
        EXPECT_TRUE(elastic->isEnabled()) << "mechanics alone";
        elastic->setChecked(true);
        fluid->setChecked(true);
        EXPECT_FALSE(elastic->isChecked()) << "fluid clears elastic mode";
        fluid->setChecked(false);
        EXPECT_FALSE(elastic->isChecked()) << "and it stays cleared";

        // Nothing to compute is refused and the dialog stays open.
        dialog.findChild<QCheckBox*>(QStringLiteral("mechActiveChk"))->setChecked(false);
        dialogs().clear();
        dialog.accept();
        EXPECT_EQ(lastAsked(), QStringLiteral("At least of of the option 'Mechanical', 'Fluid' or 'Thermal' must be selected"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
        // The simplified regime needs injection rows.
        dialog.findChild<QCheckBox*>(QStringLiteral("mechActiveChk"))->setChecked(true);
        fluid->setChecked(true);
        dialog.findChild<QCheckBox*>(QStringLiteral("simplifiedActiveChk"))->setChecked(true);
        dialog.accept();
        EXPECT_EQ(lastAsked(),
                  QStringLiteral("'Simplified toughness-dominated regime' requires injection schedule to be specified"));
        EXPECT_NE(dialog.result(), QDialog::Accepted);
    }
    // Field units: the time is typed in minutes and run in seconds.
    RunModelDlg::resetRemembered();
    model.useFieldUnits = true;
    RunModelDlg dialog(&model, false, nullptr);
    EXPECT_FALSE(dialog.findChild<QGroupBox*>(QStringLiteral("simplifiedGb"))->isEnabled());
    dialog.findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"))->setValue(2.0);
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_DOUBLE_EQ(dialog.time(), 120.0);
    RunModelDlg::resetRemembered();
}

TEST(KernelOutputSink, LogsWhileABatchItemLogsAndShowsBoxesFromAnyThread) {
    KernelOutput sink;
    QStringList log;
    dialogs().clear();
    sink.setLogActive(true);
    sink.information(QStringLiteral("no log list yet"));
    EXPECT_EQ(dialogs().asked().size(), 1u) << "switch on without a list shows a box";
    sink.setLogList(&log);
    sink.information(QStringLiteral("info"));
    sink.warning(QStringLiteral("warn"));
    sink.error(QStringLiteral("bad"));
    EXPECT_EQ(log, (QStringList{"info", "warn"}));
    ASSERT_EQ(dialogs().asked().size(), 2u);
    EXPECT_EQ(dialogs().asked()[1].icon, QMessageBox::Critical) << "errors always show";
    EXPECT_EQ(sink.createTextOutput(QStringLiteral("any")), nullptr);

    // From another thread the box is shown on the GUI thread while that thread waits for it.
    sink.setLogList(nullptr);
    dialogs().clear();
    bool returned = false;
    QThread* worker = QThread::create([&] {
        sink.warning(QStringLiteral("from the kernel's thread"));
        returned = true;
    });
    worker->start();
    ASSERT_TRUE(fraxotest::waitFor([&] { return worker->isFinished(); }, 10000));
    delete worker;
    EXPECT_TRUE(returned);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("from the kernel's thread"));
}

TEST(RunActions, StopAndTheModelActionSwitchFollowTheRunStateAndLeaveMissingCommandsDisabled) {
    ZvMainWindow& w = window();
    QSignalSpy stop(&w, &ZvMainWindow::stopSimulation);
    QSignalSpy load(&w, &ZvMainWindow::loadDataset);
    // Commands whose operations this version lacks stay disabled whatever the run state; the
    // simulation-sequence templates are offered.
    QAction* templates = nullptr;
    for (QAction* a : w.findChildren<QAction*>()) {
        if (a->text() == QStringLiteral("&Simulation Sequence Design...")) templates = a;
        if (a->toolTip().endsWith(QStringLiteral("(not available in this version)"))) {
            EXPECT_FALSE(a->isEnabled()) << a->text().toStdString();
        }
    }
    ASSERT_NE(templates, nullptr);
    EXPECT_TRUE(templates->isEnabled());
    EXPECT_FALSE(templates->toolTip().endsWith(QStringLiteral("(not available in this version)")));
    w.enableModelActions(false);
    EXPECT_FALSE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.stopSimulationAction->isEnabled()) << "the model switch leaves Stop alone";
    EXPECT_FALSE(w.resetLatticeAction->isEnabled());
    w.enableModelActions(true);
    EXPECT_TRUE(w.resetLatticeAction->isEnabled());
    w.setSimulationRunning(true);
    EXPECT_FALSE(w.resetLatticeAction->isEnabled()) << "no lattice reset while the kernel runs";
    EXPECT_FALSE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.loadDatasetAction->isEnabled());
    EXPECT_TRUE(w.stopSimulationAction->isEnabled());
    fraxotest::trigger(w.stopSimulationAction);
    EXPECT_EQ(stop.count(), 1);
    EXPECT_TRUE(w.startSimulationAction->isEnabled());
    EXPECT_FALSE(w.stopSimulationAction->isEnabled());
    // Load state asks for the dataset without its page state.
    dialogs().answerFile(QString());
    fraxotest::trigger(w.loadStateAction);
    ASSERT_EQ(load.count(), 1);
    EXPECT_FALSE(load.at(0).at(0).toBool());
}

// The kernel's plot refresh carries the step count to the current plot page's legend.
TEST(RunActions, ThePlotRefreshPrintsTheStepInTheCurrentPagesLegend) {
    ZvMainWindow& w = window();
    didodave::PlotPage* page = didodave::PlotModule::currentPlotPage();
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->legend(), nullptr);
    const quint64 before = page->legend()->step();
    emit w.kernel()->updatePlot(4321);
    EXPECT_EQ(page->legend()->step(), 4321u);
    page->legend()->setStep(before);
}

// The Help menu's about entries: the product's version and the library versions it was built
// with, and the Voronoi library's notice.
TEST(AboutBoxes, TheHelpMenuShowsTheProductAndTheVoronoiLibrary) {
    ZvMainWindow& w = window();
    QMenu* about = nullptr;
    for (QAction* a : w.menuBarWidget()->actions())
        if (a->text() == QLatin1String("&Help") && !a->menu()->actions().isEmpty()) about = a->menu()->actions().first()->menu();
    ASSERT_NE(about, nullptr);
    const auto choose = [about](const QString& text) {
        for (QAction* a : about->actions())
            if (a->text() == text) {
                dialogs().clear();
                a->trigger();
                return dialogs().asked().size() == 1 ? dialogs().asked().front() : fraxotest::ScriptedDialogs::Asked{};
            }
        ADD_FAILURE() << "no entry " << text.toStdString();
        return fraxotest::ScriptedDialogs::Asked{};
    };
    const auto product = choose(QStringLiteral("&About Fraxo 3.0"));
    EXPECT_EQ(product.title, QStringLiteral("About Fraxo"));
    EXPECT_TRUE(product.text.startsWith(QStringLiteral("<h1><p>Fraxo version 3.0.38</h1></p>"))) << product.text.toStdString();
    EXPECT_TRUE(product.text.contains(QStringLiteral("Built using Vostrel version 003-030"))) << product.text.toStdString();
    const auto voro = choose(QStringLiteral("About Voro++"));
    EXPECT_EQ(voro.title, QStringLiteral("About Voro++"));
    EXPECT_TRUE(voro.text.contains(QStringLiteral("Voro++"))) << voro.text.toStdString();

    // The framework's picture box, closed with its one button.
    dialogs().pressInDialog(QStringLiteral("okButton"));
    const auto kavoro = choose(QStringLiteral("About &Kavoro"));
    EXPECT_EQ(kavoro.title, QStringLiteral("About Kavoro"));
    ASSERT_EQ(dialogs().dialogButtons().size(), 1u);
    EXPECT_EQ(dialogs().dialogButtons().front(), QStringList{QStringLiteral("OK")});
    didodave::KavoroHelpDialog help(&w);
    ASSERT_NE(help.pictureLabel(), nullptr);
    EXPECT_FALSE(help.pictureLabel()->pixmap().isNull()) << "the about picture is compiled in";

    // Without an engine program the framework's own box names no program.
    dialogs().clear();
    w.KavoroMainWindow::aboutGui();
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("About Unknown"));
    EXPECT_TRUE(dialogs().asked().front().text.startsWith(
        QStringLiteral("<h3>Unknown</h3><p></p><BR>built using Vostrel version 003-030</p></h1>")))
        << dialogs().asked().front().text.toStdString();
    EXPECT_FALSE(dialogs().asked().front().text.contains(QStringLiteral("via ")));
    dialogs().clear();
}

// A colour picked for a cluster in a plot item is kept once under its name, with the last
// colour chosen, and every pick is announced once.
TEST(ClusterColors, ThePickedColourIsKeptOnceUnderItsNameAndEachPickIsAnnounced) {
    ZvMainWindow& w = window();
    voduzavavedur::ModelData& model = globalModelData();
    const auto saved = model.clusterColors;
    QSignalSpy announced(&w, &ZvMainWindow::clusterColorChanged);
    w.onClusterColorChanged(QColor(10, 20, 30, 40), QStringLiteral("Stage 1 Cluster 2"));
    w.onClusterColorChanged(QColor(200, 100, 50), QStringLiteral("Stage 1 Cluster 2"));
    EXPECT_EQ(model.clusterColors.count(QStringLiteral("Stage 1 Cluster 2")), 1);
    const auto kept = model.clusterColors.value(QStringLiteral("Stage 1 Cluster 2"));
    EXPECT_EQ(QColor(kept.red, kept.green, kept.blue, kept.alpha), QColor(200, 100, 50, 255));
    ASSERT_EQ(announced.count(), 2);
    EXPECT_EQ(announced.at(1).at(0).value<QColor>(), QColor(200, 100, 50));
    EXPECT_EQ(announced.at(1).at(1).toString(), QStringLiteral("Stage 1 Cluster 2"));
    model.clusterColors = saved;
}

TEST(DatasetNames, CompanionsReplaceTheXmlExtensionInAnyCaseAndNeverNameTheDatasetItself) {
    struct Case {
        const char* dataset;
        const char* suffix;
        const char* companion;
    };
    const Case cases[] = {
        {"/data/model.xml", ".sav", "/data/model.sav"},
        {"/data/Model.XML", ".prj", "/data/Model.prj"},
        {"/data/model.xml", "_results.xml", "/data/model_results.xml"},
        {"/data/model.xml.bak", ".sav", "/data/model.xml.bak.sav"},
        {"/data/model", "_results.xml", "/data/model_results.xml"},
        {"/data.xml/model.xml", ".sav", "/data.xml/model.sav"},
    };
    for (const Case& c : cases) {
        const QString companion = ModelManager::companionPath(QString::fromLatin1(c.dataset), QString::fromLatin1(c.suffix));
        EXPECT_EQ(companion, QString::fromLatin1(c.companion)) << c.dataset << " " << c.suffix;
        EXPECT_NE(companion, QString::fromLatin1(c.dataset));
    }
}

TEST(UpdateCheck, TheAnnouncedBuildIsTheNumberAfterTheSecondDot) {
    struct Case {
        const char* answer;
        std::optional<quint32> build;
    };
    const Case cases[] = {
        {"latest_version_number=3.0.39", 39u},
        {"header\nlatest_version_number=3.0.38\n", 38u},
        {"latest_version_number=12", 12u},
        {"latest_version_number=3.x", 0u},
        {"no version here", std::nullopt},
        {"LATEST_VERSION_NUMBER=3.0.40", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(didodave::KavoroMainWindow::announcedBuild(QByteArray(c.answer)), c.build) << c.answer;
    // Text after a zero byte is not part of the answer.
    EXPECT_EQ(didodave::KavoroMainWindow::announcedBuild(QByteArray("x\0latest_version_number=3.0.99", 30)),
              std::nullopt);
}

TEST(UpdateCheck, AsksOnlyOverHttpsAndOnlyWithBothAHostAndAPath) {
    struct Case {
        const char* host;
        const char* path;
        const char* url;  // empty: no check
    };
    const Case cases[] = {
        {"updates.example.org", "/fraxo/latest.txt", "https://updates.example.org/fraxo/latest.txt"},
        {"Updates.Example.org", "fraxo/latest.txt", "https://updates.example.org/fraxo/latest.txt"},
        {"updates.example.org", "/a b", "https://updates.example.org/a%20b"},
        {"", "/fraxo/latest.txt", ""},
        {"updates.example.org", "", ""},
        {"http://updates.example.org", "/fraxo/latest.txt", ""},
        {"updates.example.org:80", "/fraxo/latest.txt", ""},
        {"user@updates.example.org", "/fraxo/latest.txt", ""},
        {"updates.example.org/other", "/fraxo/latest.txt", ""},
    };
    for (const Case& c : cases) {
        const QUrl url = didodave::KavoroMainWindow::updateCheckUrl(QString::fromLatin1(c.host), QString::fromLatin1(c.path));
        EXPECT_EQ(url.toString(QUrl::FullyEncoded), QString::fromLatin1(c.url)) << c.host << " " << c.path;
    }
    // The program passes no path, so its window asks nothing.
    EXPECT_FALSE(window().updateCheckRunning());
}

TEST(UpdateCheck, NoServerIsQuietAndANewerBuildAddsTheMarkerOnce) {
    ZvMainWindow& w = window();
    dialogs().clear();
    // Nothing listens on the discard port of this machine: the request fails at once.
    w.startUpdateCheck(QUrl(QStringLiteral("http://127.0.0.1:9/modifications")), 5000);
    ASSERT_TRUE(fraxotest::waitFor([&] { return !w.updateCheckRunning(); }, 15000)) << "the check hung";
    EXPECT_EQ(w.updateMarker(), nullptr);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    // The program's own build is not newer.
    const quint32 build = static_cast<quint32>(didodave::KavoroApplication::instance()->buildNumber());
    w.startUpdateCheck(QUrl(QStringLiteral("data:text/plain,latest_version_number=3.0.%1").arg(build)));
    ASSERT_TRUE(fraxotest::waitFor([&] { return !w.updateCheckRunning(); }, 15000));
    EXPECT_EQ(w.updateMarker(), nullptr);
    w.startUpdateCheck(QUrl(QStringLiteral("data:text/plain,latest_version_number=3.0.%1").arg(build + 1)));
    ASSERT_TRUE(fraxotest::waitFor([&] { return !w.updateCheckRunning(); }, 15000));
    ASSERT_NE(w.updateMarker(), nullptr);
    EXPECT_EQ(w.updateMarker()->toolTip(), QStringLiteral("New update available"));
    EXPECT_TRUE(w.menuBarWidget()->actions().contains(w.updateMarker()));
}

TEST(ProjectFile, IsReadThroughAProgressDialogThatFollowsTheBytesRead) {
    QTemporaryDir dir;
    // The dialog starts at the share read before it, moves with every read that changes the
    // per mille, and an empty file counts as read through.
    const QString path = dir.filePath(QStringLiteral("bytes.bin"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(4000, 'x'));
    }
    {
        didodave::ProgressFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        EXPECT_EQ(file.read(2000).size(), 2000);
        file.startProgress(QStringLiteral("project"), &window());
        QProgressDialog* d = file.progressDialog();
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->labelText(), QStringLiteral("Reading project file %1...").arg(path));
        EXPECT_EQ(d->maximum(), 1000);
        EXPECT_EQ(d->value(), 500);
        EXPECT_EQ(d->windowModality(), Qt::WindowModal);
        EXPECT_TRUE(d->findChildren<QPushButton*>().isEmpty()) << "no cancel button";
        file.read(1000);
        EXPECT_EQ(d->value(), 750);
        file.read(3);
        EXPECT_EQ(d->value(), 750) << "3 of 4000 bytes do not move the per mille";
        file.read(1);
        EXPECT_EQ(d->value(), 751);
    }
    EXPECT_EQ(window().findChild<QProgressDialog*>(), nullptr) << "the dialog goes with the file";
    const QString empty = dir.filePath(QStringLiteral("empty.bin"));
    {
        QFile f(empty);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    didodave::ProgressFile file(empty);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
    file.startProgress(QStringLiteral("project"), nullptr);
    ASSERT_NE(file.progressDialog(), nullptr);
    EXPECT_NE(file.progressDialog()->value(), 0) << "an empty file is read through, without a division by zero";

    // Opening a project shows the progress while the modules read their parts.
    ZvMainWindow& w = window();
    auto* probe = new ProgressProbe(&w);
    w.registerModule(probe);
    const QString project = dir.filePath(QStringLiteral("progress.prj"));
    dialogs().clear();
    ASSERT_TRUE(w.saveProject(project, true));
    const bool opened = w.openProject(project);
    const QString label = probe->label;
    const int value = probe->value;
    const bool windowModal = probe->windowModal;
    delete probe;
    ASSERT_TRUE(opened) << dialogs().transcript().toStdString();
    EXPECT_EQ(label, QStringLiteral("Reading project file progress.prj..."));
    EXPECT_GT(value, 0);
    EXPECT_LT(value, 1000);
    EXPECT_TRUE(windowModal);
    EXPECT_EQ(w.findChild<QProgressDialog*>(QStringLiteral("fileProgressDialog")), nullptr);
    w.closeProject();
}

// Ctrl+O opens files of the registered item types through their receivers (plot files into
// new pages) and refuses a file of any other type with a warning.
TEST(OpenItem, OpensPlotFilesIntoPagesAndRefusesOtherFiles) {
    ZvMainWindow& w = window();
    didodave::PlotModule* plots = w.plotModule();
    ASSERT_FALSE(w.openHandlers().isEmpty());
    EXPECT_EQ(w.openHandlers().first().name, QStringLiteral("Plot File"));
    EXPECT_EQ(w.openHandlers().first().filter, QStringLiteral("*.plt"));

    QTemporaryDir dir;
    const QString plot = dir.filePath(QStringLiteral("Fractures.PLT"));
    didodave::PlotPage* made = plots->createPlotPage(0, plot, false);
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(QFileInfo::exists(plot));
    plots->clearModule();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(plots->findPlotPage(plot), nullptr);
    const int pages = didodave::PlotModule::plotPageCount();

    const QString notes = dir.filePath(QStringLiteral("notes.txt"));
    {
        QFile f(notes);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a plot");
    }
    dialogs().clear();
    dialogs().answerFile(plot + QLatin1Char('\n') + notes);
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 5000));
    QTest::keyClick(&w, Qt::Key_O, Qt::ControlModifier);
    ASSERT_EQ(dialogs().fileCaptions(), QStringList{QStringLiteral("Open Item")});
    EXPECT_NE(plots->findPlotPage(plot), nullptr) << "the plot file opened through the plot module";
    EXPECT_EQ(didodave::PlotModule::plotPageCount(), pages + 1);
    // The window's open files: its project, then the plot module's files.
    const didodave::OpenFileMap files = w.openFiles();
    const QList<didodave::OpenFileEntry> projects = files.values(w.projectFileName());
    ASSERT_FALSE(projects.isEmpty());
    EXPECT_EQ(projects.last().type, QStringLiteral("ProjectFile"));
    EXPECT_EQ(projects.last().state, w.projectFileName().isEmpty() ? 2 : 1);
    const QList<didodave::OpenFileEntry> plotted = files.values(plot);
    ASSERT_EQ(plotted.size(), 1) << "the plot file opened is listed once";
    EXPECT_EQ(plotted.first().type, QStringLiteral("Plot"));
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(lastAsked(),
              QStringLiteral("Unable to open %1: it is not of a file type that can be opened as an item.").arg(notes));

    // A cancelled dialog opens nothing.
    dialogs().clear();
    dialogs().answerFile(QString());
    w.onFileOpenItem();
    EXPECT_TRUE(dialogs().asked().empty());
    EXPECT_EQ(didodave::PlotModule::plotPageCount(), pages + 1);
    // Leave the window as the test found it: no extra pages, nothing to save at closing.
    plots->clearModule();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.setModified(false);
}


// Quit from the File menu asks about unsaved work as closing the window does: Cancel keeps
// the window and the program running, Discard closes the window and ends the event loop.
// The window is shown again for the closing test.
TEST(ZyQuitting, QuitAsksAboutUnsavedWorkAndEndsOnlyWhenTheWindowCloses) {
    ZvMainWindow& w = window();
    QAction* quit = nullptr;
    for (QAction* a : w.fileMenu()->actions())
        if (a->text() == QLatin1String("&Quit")) quit = a;
    ASSERT_NE(quit, nullptr);
    w.setModified(true);
    dialogs().clear();
    dialogs().answerChoice(QStringLiteral("Cancel"));
    EXPECT_FALSE(fraxotest::quitsTheLoop([quit] { quit->trigger(); }));
    EXPECT_TRUE(w.isVisible());
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Save changes to the current project?"));

    dialogs().clear();
    dialogs().answerChoice(QStringLiteral("Discard"));
    EXPECT_TRUE(fraxotest::quitsTheLoop([quit] { quit->trigger(); }));
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    w.setModified(false);
    dialogs().clear();
    w.show();
    ASSERT_TRUE(fraxotest::waitFor([&] { return w.isVisible(); }, 5000));
}

// Runs last (declared last in the last file): closing the idle window asks the model manager
// to stop a run once and closes.
TEST(ZzClosing, AnIdleWindowStopsTheKernelOnceAndCloses) {
    ZvMainWindow& w = window();
    QSignalSpy stop(&w, &ZvMainWindow::stopSimulation);
    QSignalSpy batch(&w, &ZvMainWindow::closeBatchSimulationDlg);
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.isVisible());
    EXPECT_EQ(batch.count(), 1);
    EXPECT_EQ(stop.count(), 1);
}

}  // namespace framework_test
