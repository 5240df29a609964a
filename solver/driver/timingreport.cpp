/*
 * Collects the seconds of the named phase timers, finds the largest of each over the processes
 * when a domain is given, and prints the result. Control runs in three stages: every timer is
 * taken once into a local value, the values go through a fixed sequence of reductions, and the
 * process of domain rank 0, or the single process, prints its own totals. The other ranks leave
 * after the reductions. The barriers and reductions are collective, so all processes must pass
 * through them in the same order.
 */
#include "driver/timingreport.h"
#include "mpi/mpicheck.h"

#include "mpi/impidomain.h"
#include "pelmar005_64/timer.h"

#include <QDebug>
#include <QString>

#include <mpi.h>

namespace voduzavavedur {

namespace {

// The accumulated seconds of a phase, after which its timer starts again from 0.  Starting
// and stopping first makes sure the timer exists and is not running; that adds a negligible
// interval.
double takeTimer(const char* name) {
    // The total is read before the reset, which would otherwise wipe it. Because taking a timer
    // empties it, a second take in the same report would return next to nothing.
    const QString key = QString::fromLatin1(name);
    kavoro::Timer::start(key);
    kavoro::Timer::stop(key);
    const double total = kavoro::Timer::totalDuration(key);
    kavoro::Timer::reset(key);
    return total;
}

// Asks MPI itself for the rank in MPI_COMM_WORLD, the communicator the reduction below uses, so
// the rank reported with a maximum belongs to the same numbering.
int worldRank() {
    int rank = 0;
    didodave::checkMpi(MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank",
                       QStringLiteral("writing the timing report"));
    return rank;
}

// The largest value over all processes and the lowest rank that holds it, written by rank 0.
void reportMaximum(const double& value, const QString& label) {
    // MPI_DOUBLE_INT describes a double followed by an int, so the order and types of these two
    // members must stay as they are.
    struct {
        double value;
        int rank;
    } mine{value, worldRank()}, largest{0.0, 0};
    // With 2.5, 4.0 and 4.0 seconds on ranks 0, 1 and 2 the result is 4.0 on rank 1. MPI fills the
    // result on the root alone; elsewhere largest keeps its initial zeros, which is why the
    // printing is tied to rank 0.
    didodave::checkMpi(MPI_Reduce(&mine, &largest, 1, MPI_DOUBLE_INT, MPI_MAXLOC, 0, MPI_COMM_WORLD), "MPI_Reduce",
                       QStringLiteral("finding the largest time of the timing report"));
    if (mine.rank == 0) qDebug() << "\n" << label << largest.value << " on rank = " << largest.rank << "\n";
}

// Each call makes one debug message, since the temporary QDebug sends its text when the statement
// ends; it also puts spaces between the streamed items.
void line(const char* label, double value, const char* unit) { qDebug() << label << value << unit << "\n"; }

} // namespace

void printTimingReport(const IMPIDomain* domain, int maxSpringCandidates, int maxLatencyListSize) {
    // No process takes its timers before all have arrived here.
    didodave::barrier(QStringLiteral("the start of the timing report"));
    // The totals are held in locals because they are needed twice, for the maxima and for this
    // process's own lines, while each timer can be taken only once.
    const double mot = takeTimer("MOT time");
    const double fd = takeTimer("FD time");
    const double nodeForcesComm = takeTimer("Node forces comm time");
    const double breakage = takeTimer("Spring breakage time");
    const double sbUpdate = takeTimer("SB update Lattice time");
    const double sbInterpolate = takeTimer("SB InterpolateVel time");
    const double sbFd = takeTimer("SB FD time");
    const double sbMot = takeTimer("SB MOT time");
    const double fjointComm = takeTimer("FJoint comm time");
    const double fluid = takeTimer("Fluid time");
    const double fluidStepReduce = takeTimer("Fluid time-step-all-reduce");
    const double boreholeReduce = takeTimer("Borehole logic-all-reduce");
    const double clusterVolumeComm = takeTimer("Cluster volume comm time");
    const double clusterMechComm = takeTimer("Cluster mech cycle comm time");
    const double clusterComm = takeTimer("Cluster comm time");
    const double clusterLinkTrial = takeTimer("Cluster link trial time");
    const double clusterLinkComm = takeTimer("Cluster link comm time");

    // These stay 0 without a domain and are then not printed; their timers are not taken or reset
    // in that case either.
    double mpiComm = 0.0, breakageComm = 0.0, sbComm = 0.0, sbMpiComm = 0.0, fjointMpiComm = 0.0;
    if (domain) {
        mpiComm = takeTimer("MPI comm time");
        breakageComm = takeTimer("MPI comm Breaking springs");
        sbComm = takeTimer("SB comm time");
        sbMpiComm = takeTimer("SB MPI comm time");
        // Reductions are matched between processes by the order of the calls, not by the label. A
        // call added, moved or skipped on some ranks only would compare different phases or leave
        // processes waiting.
        reportMaximum(fd, " Maximum FD  time = ");
        reportMaximum(mot, " Maximum MOT time = ");
        reportMaximum(mpiComm, " Maximum MPI comm time = ");
        reportMaximum(breakageComm, " Maximum comm. time for broken springs = ");
        fjointMpiComm = takeTimer("FJoint MPI comm time");
        reportMaximum(fjointMpiComm, " Maximum FJoint MPI comm time = ");
        reportMaximum(fluidStepReduce, " Maximum all-reduce fluid time step =");
        reportMaximum(fjointComm,
                      " Maximum total (including pack/unpack and all-reduce fluid T-step) FJoint comm time = ");
        reportMaximum(boreholeReduce, " Maximum all-reduce borehole logic = ");
        reportMaximum(clusterVolumeComm, " Cluster volume comm time (simplified logic and history) = ");
        reportMaximum(clusterMechComm, "Cluster mech cycle comm time");
        reportMaximum(clusterComm, " Cluster area comm time (simplified logic and history) = ");
        reportMaximum(clusterLinkTrial, " Maximum cluster link trial passes time = ");
        reportMaximum(clusterLinkComm, " Maximum cluster link exchange time = ");
        reportMaximum(fluid, " Maximum total fluid time(including comm. time) = ");
        reportMaximum(sbUpdate, " Maximum SB update sublattice time = ");
        reportMaximum(sbInterpolate, " Maximum SB interpolate velocity time = ");
        reportMaximum(sbFd, " Maximum SB FD time = ");
        reportMaximum(sbMot, " Maximum SB MOT time = ");
        reportMaximum(sbMpiComm, " Maximum SB MPI comm time  = ");
        reportMaximum(sbComm, " Maximum SB comm time  = ");
        // The remaining ranks have given their values and have nothing to print. Their barrier
        // pairs with the one at the end of the function, where rank 0 arrives after printing;
        // without it rank 0 would wait there forever.
        if (domain->rank() != 0) {
            didodave::barrier(QStringLiteral("the end of the timing report"));
            return;
        }
        qDebug() << "On master:" << "\n";
    }

    // From here on the figures are the totals of this process, not the maxima over all processes.
    qDebug() << "\n" << " FD  time                :" << fd << " seconds," << "\n";
    line(" MOT time                :", mot, " seconds,");
    if (domain)
        qDebug() << " Spring breakage total t= " << breakage << " seconds, including comm. time for broken springs "
                 << breakageComm << " seconds," << "\n";
    else
        line(" Spring breakage total t= ", breakage, " seconds,");
    if (domain) {
        line(" Inter domain comm. time :", nodeForcesComm, " seconds,");
        line(" MPI only comm. time     :", mpiComm, " seconds.");
        qDebug() << "FJoint MPI only comm time = " << fjointMpiComm << "\n";
        line("FJoint MPI comm time(including pack/unpack) =", fjointComm, " seconds.");
        line(" All-reduce fluid T-step = ", fluidStepReduce, " seconds.");
        line(" All-reduce borehole logic = ", boreholeReduce, " seconds.");
        line(" Cluster volume comm time =", clusterVolumeComm, " seconds.");
        line("Cluster mech cycle comm time", clusterMechComm, " seconds.");
        line(" Cluster area comm time =", clusterComm, " seconds.");
        line(" Cluster link trial passes =", clusterLinkTrial, " seconds.");
        line(" Cluster link exchanges =", clusterLinkComm, " seconds.");
    }
    line("SB update sublattice time =", sbUpdate, " seconds.");
    line("SB interpolate velocity time =", sbInterpolate, " seconds.");
    line("SB FD time =", sbFd, " seconds.");
    line("SB MOT time =", sbMot, " seconds.");
    if (domain) {
        line("SB MPI only comm time =", sbMpiComm, " seconds.");
        line("SB comm time(including pack/unpack) =", sbComm, " seconds.");
    }
    line(" total fluid time (including pack/unpack and all-reduce fluid T-step) =", fluid, " seconds.");
    qDebug() << " Aux.info: max number of spring candidates = " << maxSpringCandidates
             << ",  max size of latency list =" << maxLatencyListSize;
    didodave::barrier(QStringLiteral("the end of the timing report"));
}

} // namespace voduzavavedur
