// Summing the clusters' connected-area increments and volume changes over the processes.
#include "mpi/clusterareas.h"

#include "facade/latticeinterface.h"
#include "lattice/spinlock.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/timer.h"
#include "wellbore/clust.h"

#include <mpi.h>

#include <climits>

namespace didodave {

bool exchangeClusterAreas(const std::vector<std::unique_ptr<voduzavavedur::Clust>>& clusters) {
    const voduzavavedur::LatticeInterface* facade = voduzavavedur::LatticeInterface::me_;
    // A process that sets up its own box of a decomposition folds its clusters' first cracks
    // with every other process too: each counted only the cracks of its own box.
    const voduzavavedur::IMPIDomain* domain = facade != nullptr ? facade->MPIDomain() : nullptr;
    if (domain == nullptr) domain = voduzavavedur::LatticeInterface::ownBoxSetUpDomain();
    if (domain == nullptr || !domain->isValid()) return false;
    if (clusters.empty()) return true;
    if (clusters.size() > static_cast<std::size_t>(INT_MAX))
        throw kavoro::Exception(QStringLiteral("Too many clusters to sum their areas over the processes"));

    static const QString timer = QStringLiteral("Cluster comm time");
    kavoro::Timer::start(timer);
    // Each process's increment as the exact sum of its cracks' cross-sections, so that the
    // total is the increment one process holding every crack makes.
    std::vector<kavoro::Accumulator> sums(clusters.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        voduzavavedur::Clust& c = *clusters[i];
        voduzavavedur::SpinLockGuard guard(c.lockWord());
        sums[i] = pendingClusterArea(c);
    }
    try {
        sumExactly(sums.data(), static_cast<int>(sums.size()), QStringLiteral("summing the cluster areas"));
    } catch (...) {
        kavoro::Timer::stop(timer);
        throw;
    }
    kavoro::Timer::stop(timer);
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        voduzavavedur::Clust& c = *clusters[i];
        voduzavavedur::SpinLockGuard guard(c.lockWord());
        c.oldArea = c.area;
        c.areaIncrement = 0.0;
        c.area += sums[i].toDouble();
    }
    return true;
}

kavoro::Accumulator pendingClusterArea(const voduzavavedur::Clust& cluster) {
    if (cluster.areaIncrement == cluster.areaIncrementSum.written) return cluster.areaIncrementSum.sum;
    kavoro::Accumulator set;
    set.fromDouble(cluster.areaIncrement); // set from outside since the last crack
    return set;
}

bool sumClusterVolumeChanges(std::vector<kavoro::Accumulator>& sums, ClusterSumBuffers& buffers) {
    const voduzavavedur::LatticeInterface* facade = voduzavavedur::LatticeInterface::me_;
    const voduzavavedur::IMPIDomain* domain = facade != nullptr ? facade->MPIDomain() : nullptr;
    if (domain == nullptr || !domain->isValid()) return false;
    if (sums.empty()) return true;
    if (sums.size() > static_cast<std::size_t>(INT_MAX / 2))
        throw kavoro::Exception(QStringLiteral("Too many clusters to sum their volume changes over the processes"));

    static const QString fluidTimer = QStringLiteral("FJoint comm time");
    static const QString clusterTimer = QStringLiteral("Cluster mech cycle comm time");
    kavoro::Timer::start(fluidTimer);
    kavoro::Timer::start(clusterTimer);
    // Each sum travels as its exact fixed-point value: high word, low word.
    const std::size_t count = sums.size();
    std::vector<std::int64_t>& local = buffers.local;
    local.resize(2 * count);
    for (std::size_t j = 0; j < count; ++j) {
        local[2 * j] = sums[j].rawHigh();
        local[2 * j + 1] = static_cast<std::int64_t>(sums[j].rawLow());
    }
    const int ranks = domain->getSize();
    std::vector<std::int64_t>& all = buffers.all;
    all.resize(2 * count * static_cast<std::size_t>(std::max(ranks, 1)));
    const int code = MPI_Allgather(local.data(), static_cast<int>(2 * count), MPI_INT64_T, all.data(),
                                   static_cast<int>(2 * count), MPI_INT64_T, MPI_COMM_WORLD);
    kavoro::Timer::stop(clusterTimer);
    kavoro::Timer::stop(fluidTimer);
    checkMpi(code, "MPI_Allgather", QStringLiteral("summing the cluster volume changes"));
    for (std::size_t j = 0; j < count; ++j) {
        kavoro::Accumulator part = sums[j];
        kavoro::Accumulator total = sums[j];
        total.setRaw(0, 0);
        for (int r = 0; r < ranks; ++r) {
            const std::size_t at = 2 * (static_cast<std::size_t>(r) * count + j);
            part.setRaw(all[at], static_cast<std::uint64_t>(all[at + 1]));
            total.accumulate(part);
        }
        sums[j] = total;
    }
    return true;
}

} // namespace didodave
