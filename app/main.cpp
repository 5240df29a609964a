// The desktop program fraxo300: MPI framing around the application, its command line (a file to
// open at start, read before the application is made), its main window and the event loop.
// The program runs as one MPI process; MPI errors come back as codes and never abort it.  The
// kernel makes its MPI calls from its own thread as well as from the GUI thread, never both at
// once: MPI is asked for serialised threads.
#include "commandline.h"
#include "framework/src/iconresources.h"
#include "zvapplication.h"
#include "zvmainwindow.h"

#include <mpi.h>

#include <QRegularExpression>

#include <cstdio>
#include <vector>

namespace {

int runApplication(int argc, char** argv) {
    // The line is read before the application is made, so that a refused line or "-h" needs
    // no display and writes no settings, and a word after "--" never reaches Qt.
    QStringList arguments;
    for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
    const StartupCommandLine line = parseStartupCommandLine(arguments);
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "fraxo300: %s\n%s", qPrintable(line.error), qPrintable(startupUsage()));
        return 2;
    }
    if (line.help) {
        std::fputs(qPrintable(startupUsage()), stdout);
        return 0;
    }
    // Without a display the window system's plug-in would end the program with an abort.
    static const QRegularExpression platformOption(QStringLiteral("^--?platform(=|$)"));
    const bool platformNamed = line.qtArguments.indexOf(platformOption) >= 0;
    if (!platformNamed && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("fraxo300: there is no display to show the window on (neither DISPLAY nor WAYLAND_DISPLAY is "
                   "set)\n",
                   stderr);
        return 1;
    }
    // The application sees the program's name and Qt's own options only.
    std::vector<QByteArray> qtWords{QByteArray(argv[0])};
    for (const QString& word : line.qtArguments) qtWords.push_back(word.toLocal8Bit());
    std::vector<char*> qtArgv;
    for (QByteArray& word : qtWords) qtArgv.push_back(word.data());
    qtArgv.push_back(nullptr);
    int qtArgc = static_cast<int>(qtWords.size());
    didodave::installCrashHandlers(QStringLiteral("Fraxo"));
    ZvApplication app(qtArgc, qtArgv.data());
    app.setApplicationInfo(QStringLiteral("Fraxo"), FRAXO_VERSION_MAJOR, FRAXO_VERSION_MINOR, ZvApplication::kBuildNumber);
    app.setVersionNumbers(FRAXO_VERSION_MAJOR, FRAXO_VERSION_MINOR);
    app.showSplashScreen(QString::fromLatin1(didodave::icons::kSplash), QString());
    app.showStartupMessage(QStringLiteral("Creating main window"));
    auto* window = new ZvMainWindow(nullptr, false);
    window->setStartupFile(line.file);
    QApplication::exec();
    delete window;
    return app.errorCode();
}

} // namespace

int main(int argc, char** argv) {
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    const int result = runApplication(argc, argv);
    MPI_Finalize();
    return result;
}
