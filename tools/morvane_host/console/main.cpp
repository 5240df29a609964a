// The console host of the framework module: loads the engine plug-in from the program's own
// folder and feeds it the command file named on the command line, or standard input.
//
//     morvane_cons [-h | --help] [file]
//
// Exit status: 0 when the input ran to its end, 1 after an unexpected error (the message is
// printed) or a command file that cannot be opened, 2 when SIGINT or SIGTERM stopped the run.

#include "consoleio.h"

#include "engine/ihoststatus.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ienginekernel.h"
#include "pelmar005_64/iprogram.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

const char usage[] =
    "Usage: morvane_cons [-h | --help] [file]\n"
    "Runs the command file, or the commands typed on standard input, through the engine of the\n"
    "framework module.\n"
    "\n"
    "  file        the command file; without it, commands are read from standard input\n"
    "  -h, --help  prints this text and ends\n"
    "\n"
    "Exit status:\n"
    "  0  the input ran to its end\n"
    "  1  a command failed, or the command file could not be opened or is no regular file\n"
    "  2  SIGINT or SIGTERM stopped the run\n";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments().mid(1);
    if (arguments.contains(QStringLiteral("-h")) || arguments.contains(QStringLiteral("--help"))) {
        std::fputs(usage, stdout);
        return 0;
    }
    // A name that starts with '-' is taken for an option: "./-name" reads such a file.
    if (!arguments.isEmpty() && arguments.first().startsWith(QLatin1Char('-'))) {
        std::fprintf(stderr, "Unknown option %s.\n%s", qPrintable(arguments.first()), usage);
        return 1;
    }
    if (arguments.size() > 1) {
        std::fprintf(stderr, "One command file at most.\n%s", usage);
        return 1;
    }
    morvanehost::ConsoleIO io;
    morvanehost::ConsoleIO::watchInterrupts();

    kavoro::IProgram* engine = nullptr;
    try {
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        const QString file = kavoro::dynamic::expandPattern(QString(), QStringLiteral("morvanehost"), 5);
        engine = static_cast<kavoro::IProgram*>(
            kavoro::dynamic::createInstance(QFileInfo(file), QStringLiteral("morvanehost"), 5, 0, QString()));
    } catch (const kavoro::Exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }

    kavoro::IEngineKernel* kernel = engine->kernel();
    if (kernel->initialize(&io, &io, &io)) {
        std::fprintf(stderr, "The engine could not be initialised.\n");
        engine->destroy();
        return 1;
    }
    if (!kernel->processArguments(&arguments))
        while (!kernel->processNext()) {
        }
    const auto* status = engine->find<morvanehost::IHostStatus>();
    int code = status ? status->exitCode() : 0;
    // SIGTERM that came while the console waited for a line ended the input, not a command.
    if (code == 0 && morvanehost::ConsoleIO::terminated()) code = 2;
    engine->destroy();
    return code;
}
