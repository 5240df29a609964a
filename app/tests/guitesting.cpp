/*
 * Carries a GUI test program from MPI start-up to shutdown and drives its window through events,
 * much as a user would. runWithApplication prepares the settings store, application and dialog
 * service, runs the given body and takes them down again; window(), dialogs() and the helpers
 * built on them need that body to be running. Modal dialogs and popup menus hold their caller in
 * an event loop of their own, so their helpers start a timer first and answer from its ticks.
 * runSession starts the same program again as a child process and passes the store folder through
 * the environment.
 */
#include "guitesting.h"

#include "runmodeldlg.h"
#include "zvapplication.h"
#include "zvmainwindow.h"

#include "framework/src/plotmodule.h"
#include "gravik005_64/parse.h"
#include "ostrel005_64/exception.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLocale>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QtEndian>
#include <QXmlStreamReader>
#include <QToolBar>
#include <QToolButton>

#include <mpi.h>

#include <memory>
#include <optional>

namespace fraxotest {

namespace {
// Exists only while runWithApplication runs its body; dialogs() dereferences it unchecked, so a
// call before or after that is invalid.
std::unique_ptr<ScriptedDialogs> service;
// Built by the first window() call and deleted by runWithApplication, so callers never own it.
ZvMainWindow* theWindow = nullptr;
} // namespace

ScriptedDialogs& dialogs() { return *service; }

QByteArray readAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The 17 bytes required are the 8 of the header, 1 marker, 4 for the area count and 4 for the area
// index, so the write at offset 13 stays inside the array.
std::vector<DamagedDockState> damagedDockStates(const QByteArray& good) {
    // The arrangement begins with a version marker and version (8 bytes), then the dock areas'
    // section: its marker 0xfd, the area count and the first area's index.
    if (good.size() < 17 || static_cast<unsigned char>(good[8]) != 0xfd || qFromBigEndian<qint32>(good.constData() + 9) < 1)
        return {};
    QByteArray badArea = good;
    qToBigEndian<qint32>(0x4700, badArea.data() + 13);
    QByteArray endlessToolBars = good;
    endlessToolBars.append(char(0xfc));
    endlessToolBars.append(QByteArray::fromHex("16000001"));
    return {{"a dock area outside the four", badArea},
            {"tool-bar lines past its end", endlessToolBars},
            {"cut in half", good.left(good.size() / 2)}};
}

std::vector<SvgText> svgTexts(const QString& file) {
    std::vector<SvgText> texts;
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) return texts;
    QXmlStreamReader xml(&in);
    // The generator writes each text inside a group that carries the painter's translation.
    std::vector<QPointF> offsets{QPointF()};
    // The stack starts with a zero offset, so a text outside any group still finds one. Each
    // opening g pushes an entry, transformed or not, and each closing g pops one, which keeps the
    // two in step.
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("g")) offsets.pop_back();
        if (token != QXmlStreamReader::StartElement) continue;
        const QXmlStreamAttributes a = xml.attributes();
        if (xml.name() == QStringLiteral("g")) {
            // A group without a matrix inherits the offset around it; a matrix replaces that
            // offset instead of adding to it. For "matrix(1,0,0,1,30,40)", mid drops the 7 leading
            // characters and the closing bracket, and entries 4 and 5 give (30, 40). A text at
            // x=5, y=6 in that group then lands at (35, 46).
            QPointF offset = offsets.back();
            const QString transform = a.value(QStringLiteral("transform")).toString();
            if (transform.startsWith(QStringLiteral("matrix("))) {
                const QStringList m = transform.mid(7, transform.size() - 8).split(QLatin1Char(','));
                if (m.size() == 6) offset = QPointF(m[4].toDouble(), m[5].toDouble());
            }
            offsets.push_back(offset);
        } else if (xml.name() == QStringLiteral("text")) {
            SvgText t;
            t.group = offsets.back();
            t.at = QPointF(a.value(QStringLiteral("x")).toDouble(), a.value(QStringLiteral("y")).toDouble()) + t.group;
            t.font = QFont(a.value(QStringLiteral("font-family")).toString());
            t.font.setPixelSize(qRound(a.value(QStringLiteral("font-size")).toDouble()));
            t.font.setWeight(QFont::Weight(a.value(QStringLiteral("font-weight")).toInt()));
            t.font.setItalic(a.value(QStringLiteral("font-style")) == QStringLiteral("italic"));
            // This reads on past the text's end tag, so attributes must be taken before it; nested
            // elements such as spans are folded into the one string.
            t.text = xml.readElementText(QXmlStreamReader::IncludeChildElements);
            texts.push_back(t);
        }
    }
    return texts;
}

bool waitFor(const std::function<bool()>& done, int milliseconds) { return QTest::qWaitFor(done, milliseconds); }

ZvMainWindow& window() {
    if (theWindow == nullptr) {
        // The pointer is set before the wait below, so a window() call made by an event during
        // start-up gets this window and does not build a second one.
        theWindow = new ZvMainWindow(nullptr, false);
        waitFor([] { return theWindow->startupStepCounter() >= 25; }, 30000);
    }
    return *theWindow;
}

// Call this before opening the dialog: it returns at once, and the timer ticks inside the dialog's
// own event loop. The timer has no parent and deletes itself once it has met a run dialog.
void answerRunDialog(double seconds, bool accept) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, seconds, accept]() mutable {
        auto* dialog = qobject_cast<RunModelDlg*>(QApplication::activeModalWidget());
        if (dialog == nullptr) return;
        // Stopped before any typing, so that a later tick cannot answer the same dialog twice.
        timer->stop();
        timer->deleteLater();
        auto* time = dialog->findChild<QDoubleSpinBox*>(QStringLiteral("timeDsb"));
        time->setFocus();
        time->selectAll();
        QTest::keyClicks(time, QString::number(seconds, 'g', 10));
        auto* box = dialog->findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        QPushButton* ok = box->button(QDialogButtonBox::Ok);
        if (accept && !ok->isEnabled()) {
            // The dialog takes no such time: the test is wrong, and the dialog must not wait.
            ADD_FAILURE() << "the run dialog takes no run of " << seconds << " s";
            accept = false;
        }
        QTest::mouseClick(accept ? ok : box->button(QDialogButtonBox::Cancel), Qt::LeftButton);
    });
    timer->start();
}

QString copyRadialExample(const QString& dir, const QString& name) {
    const QString path = QDir(dir).filePath(name);
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(path);
    if (!QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"), path)) {
        ADD_FAILURE() << "cannot copy the radial example to " << path.toStdString();
        return {};
    }
    // The copy takes over the permissions of its source, which may be read-only; tests need to
    // write to it.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    return path;
}

QString plotCommand(const QString& line, QString* help) {
    if (help != nullptr) help->clear();
    didodave::PlotModule* module = didodave::PlotModule::global_;
    if (module == nullptr) return QStringLiteral("No plot module.");
    didodave::Parse parser(line, false);
    if (parser.getToken().compare(QStringLiteral("plot"), Qt::CaseInsensitive) != 0)
        return QStringLiteral("Not a plot command: %1").arg(line);
    parser.increment();
    try {
        module->plotCommand(parser);
    } catch (const didodave::HelpRequest& e) {
        if (help != nullptr) *help = e.message();
    } catch (const kavoro::Exception& e) {
        return e.message();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// The lambda captures locals by reference, which holds because poll is stopped and destroyed
// before this function returns. Without a menu, act is never called and the result is false.
bool answerPopup(const std::function<void()>& open, const std::function<void(QMenu&)>& act) {
    bool shown = false;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) return;
        poll.stop();
        shown = true;
        act(*menu);
    });
    poll.start();
    open();
    poll.stop();
    return shown;
}

bool quitsTheLoop(const std::function<void()>& action) {
    // The action is queued so that it runs once exec has started; a quit issued before the loop
    // runs would have no effect. A quit ends exec with 0 and yields true, while the exit(1) below
    // yields false.
    QTimer::singleShot(0, qApp, [action] {
        action();
        // Still shown: the window refused to close, and nothing ends the loop but this.
        if (window().isVisible()) QCoreApplication::exit(1);
    });
    return QCoreApplication::exec() == 0;
}

void trigger(QAction* action) {
    ZvMainWindow& w = window();
    bool model = false;
    bool project = false;
    // The Discard answer is queued only when the action would ask and the test has queued no
    // choice itself, so a test's own answer always wins.
    if ((action == w.loadDatasetAction || action == w.loadStateAction || action == w.newDatasetAction) &&
        !dialogs().hasQueuedChoice() && w.hasChanges(model, project))
        dialogs().answerUncounted(QStringLiteral("Save changes to the current "), QStringLiteral("Discard"));
    // A tool-bar action is pressed on its button, as the user does.
    bool pressed = false;
    for (QToolBar* bar : window().findChildren<QToolBar*>())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(action)); button != nullptr) {
            QTest::mouseClick(button, Qt::LeftButton);
            pressed = true;
            // One press is enough: an action present on several tool bars must not fire twice.
            break;
        }
    if (!pressed) action->trigger();
    // The answer was for this action's question only: a later question is the test's own.
    dialogs().dropUncounted();
}

int runSession(const QString& store, const QString& filter, const QStringList& prefix, QString& output) {
    QProcess session;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kSessionStore), store);
    session.setProcessEnvironment(env);
    session.setProcessChannelMode(QProcess::MergedChannels);
    QStringList arguments = prefix;
    arguments << QCoreApplication::applicationFilePath() << QStringLiteral("--gtest_also_run_disabled_tests")
              << QStringLiteral("--gtest_filter=") + filter;
    // The first word becomes the program. With the prefix "taskset -c 0" that is taskset, and this
    // test program follows among its arguments; with an empty prefix it is the test program
    // itself.
    const QString program = arguments.takeFirst();
    session.start(program, arguments);
    const bool ended = session.waitForFinished(240000);
    output = QString::fromLocal8Bit(session.readAll());
    // Also reached when the program could not be started, so that case gives -1 as well.
    if (!ended) {
        session.kill();
        session.waitForFinished(10000);
        return -1;
    }
    return session.exitStatus() == QProcess::NormalExit ? session.exitCode() : -1;
}

// GoogleTest has to parse the arguments first: runWithApplication reads its death-test flag to
// choose the settings store.
int runGuiTests(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    return runWithApplication(argc, argv, [] { return RUN_ALL_TESTS(); });
}

int runWithApplication(int argc, char** argv, const std::function<int()>& body,
                       const std::function<void(QSettings&)>& preset) {
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    // MPI calls then return error codes instead of aborting the whole test program.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    QStandardPaths::setTestModeEnabled(true);
    // Each test program keeps its settings in a folder of its own: programs that run at the
    // same time would otherwise read and write one shared store under each other's feet.
    // A session of runSession keeps the store of the run that started it, as it was left; so
    // does the child a death test starts, which ends without cleaning up a folder of its own.
    const bool deathTestChild = !GTEST_FLAG_GET(internal_run_death_test).empty();
    QString store = qEnvironmentVariable(deathTestChild ? kParentStore : kSessionStore);
    const bool storeGiven = !store.isEmpty();
    // Declared outside the application's block, so the temporary folder is removed only after the
    // window and application that use it are gone.
    std::optional<QTemporaryDir> settingsHome;
    if (!storeGiven) store = settingsHome.emplace().path();
    // Child processes inherit this variable, which is how a death test's child finds the same
    // store.
    qputenv(kParentStore, QFile::encodeName(store));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, store);
    // Numbers are written and read with a decimal point whatever the user's locale, which the text
    // typed by answerRunDialog relies on.
    QLocale::setDefault(QLocale::c());
    int status = 0;
    {
        ZvApplication app(argc, argv);
        app.setApplicationInfo(QStringLiteral("Fraxo"), 3, 0, ZvApplication::kBuildNumber);
        // With a store handed in, nothing is cleared and preset is not called, so the settings of
        // the earlier run survive.
        if (!storeGiven) {
            // A clean store of settings: start with nothing to open and two solver threads.
            QSettings settings;
            settings.clear();
            if (preset) {
                preset(settings);
            } else {
                settings.setValue(QStringLiteral("startup/project"), 4);
                settings.setValue(QStringLiteral("startup/Number of threads"), 2);
                settings.setValue(QStringLiteral("Main Window/maximized"), false);
                settings.setValue(QStringLiteral("Main Window/size"), QSize(1200, 800));
            }
        }
        app.setApplicationInfo(QStringLiteral("Fraxo"), 3, 0, ZvApplication::kBuildNumber);
        app.setVersionNumbers(3, 0);
        service = std::make_unique<ScriptedDialogs>();
        status = body();
        // The window goes while the application and dialog service still exist, since widgets
        // cannot outlive the application. The closing brace then destroys the application ahead of
        // MPI_Finalize.
        delete theWindow;
        theWindow = nullptr;
        service.reset();
    }
    MPI_Finalize();
    return status;
}

} // namespace fraxotest
