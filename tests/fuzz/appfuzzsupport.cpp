/*
 * Runs the desktop program unattended inside a fuzz process, with dialogs answered in code.
 * startProgram must come first: it sets up MPI, the application object and the settings, then
 * installs the QuietDialogs instance that answerNextFile and messagesAsked work through.
 * programWindow builds the window on first use and pumps events until start-up has ended. Dialogs
 * that bypass the service are rejected by zero-delay timers, which fire only while an event loop
 * runs.
 */
#include "appfuzzsupport.h"

#include "fuzzmpi.h"
#include "fuzzsupport.h"

#include "gravik005_64/dialogservice.h"
#include "zvapplication.h"
#include "zvmainwindow.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLocale>
#include <QSettings>
#include <QSize>
#include <QStandardPaths>
#include <QTimer>

#include <mpi.h>

namespace fraxofuzz {

namespace {

class QuietDialogs : public didodave::DialogService {
public:
    QMessageBox::StandardButton message(QMessageBox::Icon, QWidget*, const QString&, const QString&,
                                        QMessageBox::StandardButtons buttons,
                                        QMessageBox::StandardButton defaultButton) override {
        ++asked;
        // The caller's default wins, then Ok: Yes|No with default No gives No, while Ok|Cancel
        // without a default gives Ok.
        if (defaultButton != QMessageBox::NoButton) return defaultButton;
        if (buttons & QMessageBox::Ok) return QMessageBox::Ok;
        return QMessageBox::NoButton;
    }
    int choose(QMessageBox::Icon, QWidget*, const QString&, const QString&,
               const QList<QPair<QString, QMessageBox::ButtonRole>>&, int defaultIndex) override {
        ++asked;
        return defaultIndex;
    }
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override { return takeFile(); }
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFileNames(QWidget*, const QString&, const QString&, const QString&) override {
        const QString file = takeFile();
        return file.isEmpty() ? QStringList() : QStringList{file};
    }
    QString directoryName(QWidget*, const QString&, const QString&) override { return {}; }
    void about(QWidget*, const QString&, const QString&) override { ++asked; }

    // The swap leaves nextFile empty, so a name serves one open dialog and the next one is
    // cancelled.
    QString takeFile() {
        QString file;
        file.swap(nextFile);
        return file;
    }

    // Counts message, choose and about calls; file dialogs are not counted.
    long asked = 0;
    QString nextFile;
};

QuietDialogs* dialogs = nullptr;
ZvMainWindow* window = nullptr;

} // namespace

void startProgram(int* argc, char*** argv) {
    if (QCoreApplication::instance() != nullptr) return;
    // Without a display the dialogs run on the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // As the program does: serialised threads, MPI errors returned as codes.
    startMpi(argc, argv, MPI_THREAD_SERIALIZED);
    // MPI's default handler would abort the whole process on an error.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale::c());
    // The application keeps references to argc and argv: both live as long as the process.
    static int count = *argc;
    auto* app = new ZvApplication(count, *argv);
    app->setApplicationInfo(QStringLiteral("Fraxo"), 3, 0, ZvApplication::kBuildNumber);
    {
        // Nothing to open at start-up, two solver threads, a window of a fixed size.
        QSettings settings;
        // Clearing first drops whatever an earlier run stored, so each process starts from the
        // same four values.
        settings.clear();
        settings.setValue(QStringLiteral("startup/project"), 4);
        settings.setValue(QStringLiteral("startup/Number of threads"), 2);
        settings.setValue(QStringLiteral("Main Window/maximized"), false);
        settings.setValue(QStringLiteral("Main Window/size"), QSize(1200, 800));
    }
    // Read again, so that the application takes the start-up choice above.
    app->setApplicationInfo(QStringLiteral("Fraxo"), 3, 0, ZvApplication::kBuildNumber);
    app->setVersionNumbers(3, 0);
    dialogs = new QuietDialogs;
    didodave::DialogService::install(dialogs);
}

ZvMainWindow& programWindow() {
    if (window == nullptr) {
        // The window's plot pages are OpenGL widgets, which the offscreen platform cannot show.
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            fail("the main window needs an X display: run the target under xvfb-run");
        window = new ZvMainWindow(nullptr, false);
        QElapsedTimer clock;
        clock.start();
        // The time limit is checked between event passes, so it cannot interrupt a handler that
        // blocks.
        while (window->startupStepCounter() < 25) {
            if (clock.elapsed() > 60000) fail("the main window's start-up did not end within a minute");
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    return *window;
}

// Needs startProgram to have run, as dialogs is null until then. A second call before an open
// dialog replaces the first name.
void answerNextFile(const QString& path) { dialogs->nextFile = path; }

void closeNextModal() {
    // Call this before the code that opens the dialog: the single shot waits for the next event
    // loop, normally the one inside exec(). If no QDialog is modal at that moment, the shot is
    // spent.
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
}

ModalCloser::ModalCloser() : timer_(new QTimer) {
    QObject::connect(timer_, &QTimer::timeout, [] {
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
    });
    // A zero interval fires again on every pass of the event loop, so dialogs shown one after
    // another are each rejected.
    timer_->start(0);
}

ModalCloser::~ModalCloser() { delete timer_; }

// The count is never reset, so compare values from before and after a step.
long messagesAsked() { return dialogs != nullptr ? dialogs->asked : 0; }

} // namespace fraxofuzz
