// The whole model build of a dataset over the processes of an MPI job, as the console program
// builds it: every process reads the dataset, the decomposition is made from the model's box
// (divided automatically), and the kernel's run of time 0 builds the model on every process, each
// its own box and build margin, sets that part up and cuts it to the box and its ghosts.  On one
// process the same run builds the whole model without a decomposition.
//
// The dataset (default: the radial example, examples/radial-point-injection/radial.xml, with its
// borehole, cluster, starter flaw and fluid network) is made larger: its model box becomes a cube
// of the given side and its model resolution the given one.  The default 13 m cube at 10 cm has
// about 2.7 million nodes and 19 million Voronoi springs.  A dataset the processes cannot build
// each for its own box (LatticeInterface::distributedBuildRefusal) is refused.
//
// Prints, on rank 0, the process count, the whole model's nodes and springs (under a
// decomposition the domain's counts of the whole model), the build time of the slowest process
// from a barrier before the build to its end, and the peak resident memory (VmHWM of
// /proc/self/status) of the largest process and of process 0.
//
// A plain program, run by hand on 1, 2, 4 and 8 processes on the same cores:
//   mpirun --bind-to none --oversubscribe -np 4 build/bin/bench_distributedbuild [side in m]
//       [resolution in cm] [worker threads per process] [dataset]
// The defaults are 13 m, 10 cm and one worker thread a process, so that the processes alone
// share the cores.
#include "facade/latticeinterface.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "mpi/impidomain.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <mpi.h>

#include <cstdio>
#include <cstdlib>

using voduzavavedur::Kernel;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelData;

namespace {

int processRank = 0;

// The peak resident memory of this process (kB), from /proc/self/status.
long long peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

// Ends the whole job unless ok holds on every process; process 0 tells why.  Every process
// calls it at the same point.
void requireEverywhere(bool ok, const QString& why) {
    int mine = ok ? 1 : 0, all = mine;
    MPI_Allreduce(&mine, &all, 1, MPI_INT, MPI_MIN, MPI_COMM_WORLD);
    if (all == 1) return;
    if (processRank == 0) std::fprintf(stderr, "bench_distributedbuild: %s\n", why.toUtf8().constData());
    MPI_Abort(MPI_COMM_WORLD, 1);
}

// A positive number from argument index, or fallback when the argument is not given.
double positiveArgument(int argc, char** argv, int index, double fallback, const char* what) {
    if (argc <= index) return fallback;
    bool ok = false;
    const double value = QByteArray(argv[index]).toDouble(&ok);
    requireEverywhere(ok && value > 0.0, QStringLiteral("the %1 must be a positive number, not '%2'.")
                                             .arg(QLatin1String(what), QString::fromLocal8Bit(argv[index])));
    return value;
}

} // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &processRank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    // Process 0 alone reports.
    if (processRank != 0 && std::freopen("/dev/null", "w", stdout) == nullptr) MPI_Abort(MPI_COMM_WORLD, 1);
    {
        // The kernel's run ends with collective checks and its timers need an application object.
        QCoreApplication app(argc, argv);
        const double side = positiveArgument(argc, argv, 1, 13.0, "side");
        const double resolutionCm = positiveArgument(argc, argv, 2, 10.0, "resolution");
        const int threads = int(positiveArgument(argc, argv, 3, 1.0, "worker thread count"));
        const QString dataset = argc > 4 ? QString::fromLocal8Bit(argv[4])
                                         : QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml");

        // As the console program sets up its kernel; the kernel must not outlive MPI.
        Kernel kernel;
        kernel.logActive(false);
        kernel.setApplicationDirectory(QCoreApplication::applicationDirPath());
        kernel.setNoThreads(threads);
        if (size > 1) kernel.setDomainSimple({0, 0, 0});  // the model's box is divided automatically
        kernel.loadSpringModels(3, 0);

        ModelData model;
        voduzavavedur::BatchSimulation batch;
        voduzavavedur::ParametricStudyData study(&batch);
        const voduzavavedur::DataFileReport report = kernel.loadXmlFile(dataset, &model, batch, &study, false);
        requireEverywhere(!report.failed(), QStringLiteral("unable to read dataset '%1': %2")
                                                .arg(dataset, report.errors.join(QLatin1Char(' '))));
        // The side and resolution are given in metres and centimetres.
        requireEverywhere(!model.useFieldUnits,
                          QStringLiteral("the dataset '%1' is in oil-field units; give one in metric units.").arg(dataset));
        requireEverywhere(model.modelType == ModelData::CubeModel,
                          QStringLiteral("the dataset '%1' has no cube model to make larger.").arg(dataset));
        model.length = model.width = model.height = side;
        model.modelResolution = resolutionCm;
        QStringList errors;
        QStringList warnings;
        kernel.verifyData(&model, errors, warnings);
        requireEverywhere(errors.isEmpty(), QStringLiteral("the enlarged dataset does not verify: %1")
                                                .arg(errors.join(QLatin1Char(' '))));
        // The figures are those of a build on every process only if the model takes that road.
        const QString refusal = LatticeInterface::distributedBuildRefusal(model, model.resolutionSpecifications);
        requireEverywhere(refusal.isEmpty(),
                          QStringLiteral("the model would be built on process 0 and handed out: %1").arg(refusal));
        if (size > 1) {
            kernel.createMPIDomainAndCommunicator(&model);
            requireEverywhere(kernel.facade().mpiOn(),
                              QStringLiteral("the model cannot be decomposed over %1 processes.").arg(size));
        }

        MPI_Barrier(MPI_COMM_WORLD);
        QElapsedTimer clock;
        clock.start();
        const QString failure = kernel.run(&model, model.calibrationMode, 0.0, true, false, model.fluidFlowOption,
                                           false, false, false, model.resolutionSpecifications);
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;
        requireEverywhere(failure.isEmpty(), QStringLiteral("the model does not build: %1").arg(failure));

        const voduzavavedur::IMPIDomain* domain = size > 1 ? kernel.facade().MPIDomain() : nullptr;
        requireEverywhere(size == 1 || (kernel.facade().mpiOn() && domain != nullptr),
                          QStringLiteral("the build left no decomposition behind."));
        const long long nodes = domain != nullptr ? domain->getRealNodeCount() : kernel.getNNodes();
        const long long springs = domain != nullptr ? domain->getRealSpringCount() : kernel.getSpringCount();
        // Under a decomposition no process may hold the whole model.
        const long long held = kernel.getSpringCount();
        requireEverywhere(domain == nullptr || held < springs,
                          QStringLiteral("a process holds all %1 springs of the model.").arg(springs));

        double slowest = 0.0;
        MPI_Reduce(&seconds, &slowest, 1, MPI_DOUBLE, MPI_MAX, 0, MPI_COMM_WORLD);
        const long long peak = peakResidentKb();
        long long largest = 0;
        MPI_Reduce(&peak, &largest, 1, MPI_LONG_LONG, MPI_MAX, 0, MPI_COMM_WORLD);
        if (processRank == 0)
            std::printf("processes %d: %lld nodes, %lld springs, build %.2f s, peak resident largest process "
                        "%.0f MB, process 0 %.0f MB\n",
                        size, nodes, springs, slowest, double(largest) / 1024.0, double(peak) / 1024.0);
        std::fflush(stdout);
    }
    MPI_Finalize();
    return 0;
}
