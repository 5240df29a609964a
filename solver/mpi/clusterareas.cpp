// Summing the clusters' connected-area increments over the processes.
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
    const voduzavavedur::IMPIDomain* domain = facade != nullptr ? facade->MPIDomain() : nullptr;
    if (domain == nullptr || !domain->isValid()) return false;
    if (clusters.empty()) return true;
    if (clusters.size() > static_cast<std::size_t>(INT_MAX))
        throw kavoro::Exception(QStringLiteral("Too many clusters to sum their areas over the processes"));

    static const QString timer = QStringLiteral("Cluster comm time");
    kavoro::Timer::start(timer);
    std::vector<double> increments(clusters.size()), sums(clusters.size());
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        voduzavavedur::Clust& c = *clusters[i];
        voduzavavedur::SpinLockGuard guard(c.lockWord());
        increments[i] = c.areaIncrement;
    }
    const int code = MPI_Allreduce(increments.data(), sums.data(), static_cast<int>(clusters.size()), MPI_DOUBLE,
                                   MPI_SUM, MPI_COMM_WORLD);
    kavoro::Timer::stop(timer);
    checkMpi(code, "MPI_Allreduce", QStringLiteral("summing the cluster areas"));
    for (std::size_t i = 0; i < clusters.size(); ++i) {
        voduzavavedur::Clust& c = *clusters[i];
        voduzavavedur::SpinLockGuard guard(c.lockWord());
        c.oldArea = c.area;
        c.areaIncrement = 0.0;
        c.area += sums[i];
    }
    return true;
}

} // namespace didodave
