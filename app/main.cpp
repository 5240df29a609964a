// The desktop program fraxo300: MPI framing around the application, its command line (a file to
// open at start), its main window and the event loop.  The program runs as one MPI process; MPI errors come back as codes and never
// abort it.  The kernel makes its MPI calls from its own thread as well as from the GUI thread,
// never both at once: MPI is asked for serialised threads.
#include "commandline.h"
#include "zvapplication.h"
#include "zvmainwindow.h"

#include <mpi.h>

#include <cstdio>

namespace {

// "-h" or "--help" before any "--": the usage is printed before the application starts, so that
// it needs no display.
bool asksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const QLatin1String word(argv[i]);
        if (word == QLatin1String("--")) return false;
        if (word == QLatin1String("-h") || word == QLatin1String("--help")) return true;
    }
    return false;
}

int runApplication(int argc, char** argv) {
    if (asksForHelp(argc, argv)) {
        std::fputs(qPrintable(startupUsage()), stdout);
        return 0;
    }
    didodave::installCrashHandlers(QStringLiteral("Fraxo"));
    ZvApplication app(argc, argv);
    // The application has taken Qt's own options off the line; what is left is the program's.
    const StartupCommandLine line = parseStartupCommandLine(QCoreApplication::arguments().mid(1));
    if (!line.error.isEmpty()) {
        std::fprintf(stderr, "fraxo300: %s\n%s", qPrintable(line.error), qPrintable(startupUsage()));
        return 2;
    }
    if (line.help) {
        std::fputs(qPrintable(startupUsage()), stdout);
        return 0;
    }
    app.setApplicationInfo(QStringLiteral("Fraxo"), 3, 0, ZvApplication::kBuildNumber);
    app.setVersionNumbers(3, 0);
    app.showSplashScreen(QStringLiteral(":/gui/splash.PNG"), QString());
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
