#pragma once
// A bare perforation cluster whose id the exchanges send: a receiver takes the cluster at that
// 1-based place of its own list.

#include "wellbore/clust.h"

#include <memory>

namespace mpitest {

inline std::unique_ptr<voduzavavedur::Clust> clusterWithId(int id) {
    return std::make_unique<voduzavavedur::Clust>(nullptr, kavoro::DVect(), 1.0, QVector<QPair<double, double>>{}, 0,
                                                  id, false, 1, 0.01, 0.8, 0.0, voduzavavedur::Clust::CasedCluster, 0,
                                                  kavoro::DVect(), kavoro::DVect(), QString());
}

}  // namespace mpitest
