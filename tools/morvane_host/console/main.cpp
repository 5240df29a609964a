// The console host of the framework module: loads the engine plug-in from the program's own
// folder and feeds it the command file named on the command line, or standard input.
//
//     morvane_cons [-h | --help] [file]
//
// Exit status: 0 when the input ran to its end, 1 after an unexpected error (the message is
// printed), a command file that cannot be opened, or standard input that cannot be read or
// standard output that cannot be written, 2 when SIGINT or SIGTERM stopped the run.

#include "consoleio.h"
#include "loadengine.h"

#include "engine/ihoststatus.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/ienginekernel.h"
#include "pelmar005_64/iprogram.h"

#include <QCoreApplication>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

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
    "  1  a command failed, the command file could not be opened or is no regular file, or\n"
    "     standard input could not be read or standard output not be written\n"
    "  2  SIGINT or SIGTERM stopped the run\n";

// Whether the descriptor is open.
bool isOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

} // namespace

int main(int argc, char** argv) {
    // A standard descriptor that is closed would be taken by the first file the program opens
    // (the event loop's own descriptor, for one), and the console would read or write that.
    // It is held by /dev/null instead; a closed standard input or output is then refused below.
    const bool inputOpen = isOpen(STDIN_FILENO);
    const bool outputOpen = isOpen(STDOUT_FILENO);
    for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) {
        if (isOpen(fd)) continue;
        const int null = ::open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
        if (null >= 0 && null != fd) {
            ::dup2(null, fd);
            ::close(null);
        }
    }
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
    if (!outputOpen) {
        std::fprintf(stderr, "Standard output is closed: the console has nowhere to write.\n");
        return 1;
    }
    if (!inputOpen && arguments.isEmpty()) {
        std::fprintf(stderr, "Standard input is closed: there are no commands to read.\n");
        return 1;
    }
    morvanehost::ConsoleIO io;
    morvanehost::ConsoleIO::watchInterrupts();

    kavoro::IProgram* engine = nullptr;
    try {
        engine = morvanehost::loadEngine();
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
    // A command file runs up to the first command whose text could not be written: what the
    // commands after it print would be lost.  Typed input ends there too (ConsoleIO).
    if (!kernel->processArguments(&arguments))
        while (io.writeError().isEmpty() && !kernel->processNext()) {
        }
    const auto* status = engine->find<morvanehost::IHostStatus>();
    int code = status ? status->exitCode() : 0;
    // Input that could not be read, or output that could not be written, is no run to its end.
    if (!io.readError().isEmpty()) {
        std::fprintf(stderr, "Error reading standard input: %s.\n", qPrintable(io.readError()));
        code = 1;
    }
    if (!io.writeError().isEmpty()) {
        std::fprintf(stderr, "Error writing standard output: %s.\n", qPrintable(io.writeError()));
        code = 1;
    }
    // SIGTERM that came while the console waited for a line ended the input, not a command.
    if (code == 0 && morvanehost::ConsoleIO::terminated()) code = 2;
    engine->destroy();
    return code;
}
