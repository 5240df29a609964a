// fraxo_cons_3.0: runs a dataset without the GUI.  The cluster job scripts of a parametric
// study start it once per variant file, alone or under mpirun; a user can start it on any
// dataset.  Only MPI process 0 prints and writes files.

#include "consoleoptions.h"
#include "consoleoutput.h"
#include "consolerun.h"
#include "interruptwatcher.h"

#include "kernel/kernel.h"
#include "mpi/mpicheck.h"

#include <QCoreApplication>
#include <QStringList>

#include <mpi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <system_error>
#include <unistd.h>

namespace {

constexpr const char* kLauncherRankVariables[] = {"OMPI_COMM_WORLD_RANK", "PMIX_RANK", "PMI_RANK"};

// The rank that an MPI launcher gives this process, read before MPI is started: -1 when the
// program was not started by a launcher.
int launcherRank() {
    for (const char* name : kLauncherRankVariables) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty()) return value.toInt();
    }
    return -1;
}

// Prints the refusal of a command line with the usage, on the standard error.
void refuseCommandLine(const QString& problem) {
    std::fprintf(stderr, "*** %s\n", problem.toUtf8().constData());
    std::fputs(fraxocons::usageText().toUtf8().constData(), stderr);
}

// Whether an MPI launcher started this process, read before MPI is started.  The launcher gives
// its processes a terminal of its own for their output, whether it writes to a terminal or to
// a log file.
bool startedByLauncher() {
    for (const char* name : kLauncherRankVariables)
        if (!qEnvironmentVariableIsEmpty(name)) return true;
    return false;
}

// The sink that Qt's message log writes to while the program runs.
fraxocons::ConsoleOutput* logSink = nullptr;

void logToConsole(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (logSink != nullptr) logSink->logMessage(type, qFormatLogMessage(type, context, message));
}

// Every rank leaves with the worst status of all, so that mpirun and the scheduler see the
// failure whichever rank met it.
int agreedStatus(int status) {
    int worst = status;
    if (MPI_Allreduce(&status, &worst, 1, MPI_INT, MPI_MAX, MPI_COMM_WORLD) != MPI_SUCCESS) return status;
    return worst;
}

} // namespace

int main(int argc, char** argv) {
    // Read before MPI starts, which sets the same variables in a process started alone.
    const bool launched = startedByLauncher();
    // The command line is checked before MPI starts: a mistake or -h ends every process the
    // same way at once, and the launcher's first process alone prints.
    {
        QStringList arguments;
        for (int i = 1; i < argc; ++i) arguments << QString::fromLocal8Bit(argv[i]);
        const int givenRank = launcherRank();
        const bool printer = givenRank <= 0;
        QString problem;
        const std::optional<fraxocons::ConsoleOptions> options = fraxocons::parseOptions(arguments, problem);
        if (!options) {
            if (printer) refuseCommandLine(problem);
            return fraxocons::ExitBadOptions;
        }
        if (options->help) {
            if (printer && (std::fputs(fraxocons::usageText().toUtf8().constData(), stdout) < 0 ||
                            std::fflush(stdout) != 0)) {
                std::fprintf(stderr, "*** Unable to write to the standard output: %s.\n", std::strerror(errno));
                return fraxocons::ExitRunFailed;
            }
            return fraxocons::ExitSuccess;
        }
        // Alone, the process refuses threads beyond its processors at once; under a launcher
        // the processes agree on it below.
        if (givenRank < 0) {
            if (const QString refusal = fraxocons::threadBoundRefusal(*options); !refusal.isEmpty()) {
                refuseCommandLine(refusal);
                return fraxocons::ExitBadOptions;
            }
        }
    }

    MPI_Init(&argc, &argv);
    // Errors come back as codes instead of ending the job, so that every call can be checked.
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    int rank = 0;
    int processes = 1;
    if (MPI_Comm_rank(MPI_COMM_WORLD, &rank) != MPI_SUCCESS || MPI_Comm_size(MPI_COMM_WORLD, &processes) != MPI_SUCCESS) {
        std::fputs("*** Unable to read the MPI rank and process count.\n", stderr);
        MPI_Abort(MPI_COMM_WORLD, fraxocons::ExitRunFailed);
        return fraxocons::ExitRunFailed;
    }

    int status = fraxocons::ExitSuccess;
    QCoreApplication app(argc, argv);
    QString problem;
    const fraxocons::ConsoleOptions options = *fraxocons::parseOptions(app.arguments().mid(1), problem);
    // The processes of a job may each run on processors of their own: a -procs that one of them
    // refuses ends every one, and process 0 names the one that refused it, whichever it is.
    {
        QString refusal = fraxocons::threadBoundRefusal(options);
        if (processes > 1 && !refusal.isEmpty()) refusal = QStringLiteral("MPI process %1: %2").arg(rank).arg(refusal);
        if (processes > 1) refusal = didodave::firstFailure(refusal, QStringLiteral("checking the command line"));
        if (!refusal.isEmpty()) {
            if (rank == 0) refuseCommandLine(refusal);
            MPI_Finalize();
            return fraxocons::ExitBadOptions;
        }
    }
    fraxocons::ConsoleOutput output(stdout, stderr, ::isatty(STDOUT_FILENO) == 1 && !launched);
    output.setOutputActive(rank == 0);
    // The solver's timing report and notes are messages: they go with the others to the
    // standard output.
    logSink = &output;
    const QtMessageHandler qtHandler = qInstallMessageHandler(logToConsole);
    // The kernel starts its pool of worker threads as it is made, with the count the run asks
    // for: a pool of one thread per processor first would fail where the system allows the
    // threads of a smaller -procs.
    std::unique_ptr<voduzavavedur::Kernel> kernel;
    QString refusal;
    try {
        kernel = std::make_unique<voduzavavedur::Kernel>(unsigned(fraxocons::requestedThreads(options)));
    } catch (const std::system_error& e) {
        refusal = fraxocons::threadsRefusal(options, QString::fromLocal8Bit(e.what()));
        if (processes > 1) refusal = QStringLiteral("MPI process %1: %2").arg(rank).arg(refusal);
    }
    // The system may refuse the threads of one process and give those of another: every
    // process learns it before the run, whose first collective the refused one would never
    // reach, and process 0 says why.
    if (processes > 1) refusal = didodave::firstFailure(refusal, QStringLiteral("starting the worker threads"));
    if (!refusal.isEmpty()) {
        output.error(refusal, 0, QString(), false);
        status = fraxocons::ExitRunFailed;
        kernel.reset();
    }
    if (kernel) {
        kernel->setOutput(&output);
        fraxocons::ConsoleRun run(*kernel, output, options);
        output.setWriteFailureHandler([&run](const QString& reason) { run.outputLost(reason); });
        fraxocons::InterruptWatcher watcher([&run](int) { run.interrupt(); });
        try {
            status = run.execute(processes);
        } catch (const std::system_error& e) {
            // The pool is what starts threads; a change of its size that the system refuses is
            // reported where it is asked for, this is the last resort.
            output.error(fraxocons::threadsRefusal(options, QString::fromLocal8Bit(e.what())), 0, QString(), false);
            status = fraxocons::ExitRunFailed;
        }
        output.setWriteFailureHandler({});
    }
    kernel.reset();
    qInstallMessageHandler(qtHandler);
    logSink = nullptr;
    status = agreedStatus(status);
    MPI_Finalize();
    return status;
}
