// The console host of the framework module: loads the engine plug-in from the program's own
// folder and feeds it the command file named on the command line, or standard input.
//
//     morvane_cons [file]
//
// Exit status: 0 when the input ran to its end, 1 after an unexpected error (the message is
// printed), 2 when SIGINT stopped the run.

#include "consoleio.h"

#include "engine/ihoststatus.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ienginekernel.h"
#include "pelmar005_64/iprogram.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
    QStringList arguments = app.arguments().mid(1);
    if (!kernel->processArguments(&arguments))
        while (!kernel->processNext()) {
        }
    const auto* status = engine->find<morvanehost::IHostStatus>();
    const int code = status ? status->exitCode() : 0;
    engine->destroy();
    return code;
}
