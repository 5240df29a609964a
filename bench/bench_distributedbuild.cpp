// The lattice of a cube model built over the processes of an MPI job: each process makes the
// nodes and springs of its box and margin (one process: the whole lattice), by distance or,
// with "voronoi", by shared Voronoi faces.  Prints,
// on rank 0, the process count, the whole model's nodes and springs, the build time (the
// slowest process) and the peak resident memory (VmHWM) of the largest process and of process 0.
// A plain program, run by hand on 1, 2, 4 and 8 processes on the same cores:
//   mpirun --bind-to none -np 4 build/bin/bench_distributedbuild [side in m] [resolution in cm] [voronoi]
// The default 13 m cube at 10 cm makes about ten million springs.
#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice-build/nodebrick.h"
#include "lattice/lattice.h"
#include "modeldata/domains.h"
#include "modeldata/modeldata.h"
#include "mpi/mpidomainsimple.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>

#include <mpi.h>

#include <cstdio>
#include <vector>

namespace {

// The peak resident memory of this process (kB), from /proc/self/status.
long long peakResidentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').front().toLongLong();
    return -1;
}

} // namespace

int main(int argc, char** argv) {
    MPI_Init(&argc, &argv);
    MPI_Comm_set_errhandler(MPI_COMM_WORLD, MPI_ERRORS_RETURN);
    int rank = 0;
    int size = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    {
        QCoreApplication app(argc, argv);
        const double side = argc > 1 ? std::atof(argv[1]) : 13.0;
        const double resolutionCm = argc > 2 ? std::atof(argv[2]) : 10.0;
        const double h = resolutionCm / 100.0;
        const bool voronoi = argc > 3 && QByteArray(argv[3]) == "voronoi";
        auto* facade = new voduzavavedur::LatticeInterface;  // never deleted: it must not outlive MPI
        if (size > 1) {
            auto* domain = new didodave::MPIDomainSimple(side, side, side);
            if (!domain->isValid()) {
                if (rank == 0) std::fprintf(stderr, "%s\n", domain->getErrorText().toUtf8().constData());
                MPI_Abort(MPI_COMM_WORLD, 1);
            }
            facade->setMPIDomain(domain);
        }
        voduzavavedur::ModelData model;
        model.modelType = voduzavavedur::ModelData::CubeModel;
        model.length = model.width = model.height = side;
        model.modelResolution = resolutionCm;
        model.useVoronoi = voronoi;
        std::vector<voduzavavedur::ResolutionSpecification> domains;
        voduzavavedur::Global g(nullptr);
        g.values().useVoronoi = voronoi;
        g.setResolution(h);
        g.setUpModelBox(&model, domains);

        MPI_Barrier(MPI_COMM_WORLD);
        QElapsedTimer clock;
        clock.start();
        voduzavavedur::Lattice* lattice = g.createLattice();
        voduzavavedur::Pbrick brick;
        brick.load(QStringLiteral("/nonexistent-folder"));
        lattice->setBrick(brick);
        const double scale = h / 0.2;
        const auto& v = g.values();
        const kavoro::DVect replica = (brick.boxMax() - brick.boxMin()) * scale;
        lattice->nodeBucket().setUp(h * h * h, v.latticeBoxMin - replica * 2.0, v.latticeBoxMax + replica * 2.0);
        lattice->makeLatticeArray(g, 0, scale);
        const double nodeSeconds = double(clock.nsecsElapsed()) * 1e-9;
        if (voronoi)
            lattice->addVoronoiSprings(g, model);
        else
            lattice->addLatticeSprings(g, model);
        const double seconds = double(clock.nsecsElapsed()) * 1e-9;

        const voduzavavedur::IMPIDomain* domain = facade->MPIDomain();
        const long long nodes = domain != nullptr ? domain->getRealNodeCount() : lattice->getNodes().size();
        const long long springs = lattice->springCounter() - (voronoi ? 0 : 1);
        double slowest = 0.0;
        MPI_Reduce(&seconds, &slowest, 1, MPI_DOUBLE, MPI_MAX, 0, MPI_COMM_WORLD);
        double slowestNodes = 0.0;
        MPI_Reduce(&nodeSeconds, &slowestNodes, 1, MPI_DOUBLE, MPI_MAX, 0, MPI_COMM_WORLD);
        const long long peak = peakResidentKb();
        long long largest = 0;
        MPI_Reduce(&peak, &largest, 1, MPI_LONG_LONG, MPI_MAX, 0, MPI_COMM_WORLD);
        long long held = lattice->getSprings().size();
        long long heldSum = 0;
        MPI_Reduce(&held, &heldSum, 1, MPI_LONG_LONG, MPI_SUM, 0, MPI_COMM_WORLD);
        if (rank == 0)
            std::printf("processes %d: %lld nodes, %lld springs (%lld held over all processes), build %.2f s "
                        "(nodes %.2f s), peak resident largest process %.0f MB, process 0 %.0f MB\n",
                        size, nodes, springs, heldSum, slowest, slowestNodes, double(largest) / 1024.0,
                        double(peak) / 1024.0);
    }
    MPI_Finalize();
    return 0;
}
