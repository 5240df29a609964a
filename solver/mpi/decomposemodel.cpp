// Cutting a model built whole on every process down to each process's box.
#include "mpi/decomposemodel.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"

#include <exception>
#include <vector>

namespace didodave {

using voduzavavedur::Global;
using voduzavavedur::Lattice;
using voduzavavedur::NodeArray;
using voduzavavedur::SpringList;
using voduzavavedur::SpringML;

void decomposeBuiltModel(MPIDomainSimple& domain, Global& global, const ShrinkMargins& margins) {
    Lattice* lattice = global.lattice();
    QString failure;
    if (!domain.isValid()) failure = QStringLiteral("the decomposition is not valid");
    else if (lattice == nullptr) failure = QStringLiteral("the model has no lattice");
    else if (global.fluidNetwork() != nullptr) failure = QStringLiteral("a fluid network cannot be decomposed yet");
    else if (margins.subgridActive) failure = QStringLiteral("a sub-lattice cannot be decomposed yet");
    if (!everyRankSucceeded(failure.isEmpty(), QStringLiteral("checking the model to decompose")))
        throw kavoro::Exception(QStringLiteral("The model cannot be decomposed: %1")
                                    .arg(failure.isEmpty() ? QStringLiteral("it fails on another rank") : failure));

    NodeArray& nodes = lattice->getNodes();
    SpringList& springs = lattice->getSprings();
    std::vector<SpringML*> dropped;
    try {
        for (NodeArray::Position i = 0; i < nodes.size(); ++i) domain.setNodeGlobalID(i, i);
        domain.setRealNodeCount(nodes.size());
        domain.setRealSpringCount(springs.size());
        // Springs this box has nothing to do with go first, as a restore never reads them.
        std::vector<SpringML*> kept;
        kept.reserve(static_cast<std::size_t>(springs.size()));
        const double margin = margins.ghost;
        voduzavavedur::RankList ranks;
        for (SpringML* spring : springs) {
            if (domain.isIn(*spring, nodes, &ranks, &margin) == 0) {
                dropped.push_back(spring);
                continue;
            }
            domain.setSpringGlobalID(static_cast<qint64>(kept.size()), static_cast<qint64>(spring->getId()));
            kept.push_back(spring);
        }
        springs.clear();
        for (SpringML* spring : kept) springs.append(spring);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!everyRankSucceeded(failure.isEmpty(), QStringLiteral("selecting the springs of the box"))) {
        // The springs stay where they are: none was deleted yet.
        throw kavoro::Exception(QStringLiteral("The model cannot be decomposed: %1")
                                    .arg(failure.isEmpty() ? QStringLiteral("it fails on another rank") : failure));
    }
    try {
        domain.shrinkLattice(nodes, springs, margins, &dropped);
    } catch (...) {
        for (SpringML* spring : dropped) delete spring;
        throw;
    }
    for (SpringML* spring : dropped) delete spring;
    lattice->rebuildAfterShrink(global);
}

} // namespace didodave
