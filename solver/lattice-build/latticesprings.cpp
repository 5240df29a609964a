// Springs of the main lattice by distance: every pair of array nodes closer than a fixed
// multiple of the node spacing is joined, each pair once, from its lower index.

#include "lattice/lattice.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/ispringmodel.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace voduzavavedur {

namespace {

// The lattice constant that scales the resolution into the search distance of the springs.
constexpr int kSpringDistanceConstant = 14;
// Candidates one node may have in its search box; a well-formed lattice has a few dozen.
constexpr int kCandidateBuffer = 1000;
// Nodes closer than this (m) are one node entered twice.
using latticeconstants::kCoincidentDistance;
// Springs a node of the brick lattice makes on average (about ten neighbours, each pair once),
// so that the list grows once.
constexpr double kSpringsPerNode = 6.0;

} // namespace

bool Lattice::addLatticeSprings(Global& global, const ModelData& model) {
    LatticeInterface* facade = LatticeInterface::me_;
    IMPIDomain* domain = facade != nullptr && facade->mpiOn() ? facade->MPIDomain() : nullptr;
    if (!nodeBucket_->hasCells())
        throw kavoro::Exception(QStringLiteral("The lattice springs need a node bucket holding every node"));

    if (output_ != nullptr)
        output_->progress(kavoro::IKernelOutput::ProgressBegin,
                          QStringLiteral("Making lattice array: Adding springs between lattice nodes .. "));

    const DriverValues& v = global.values();
    const double d = global.getResolution() * v.latticeConstants[kSpringDistanceConstant];
    const std::int64_t n = nodes_.size();
    springCounter_ = 1;
    ISpringModel* springModel = facade != nullptr ? facade->springModel(model.springModel) : nullptr;
    springs_.reserve(springs_.size() + static_cast<SpringList::Position>(double(n) * kSpringsPerNode));
    const SpringList::Position firstNew = springs_.size();

    // Under a decomposition a node makes its springs here only when all its neighbours within
    // d are held here too, with every node of the bucket cells its search touches, which set
    // the order the neighbours come in: those within the built margin less d and a cell.  Its
    // springs' ids are those of the whole model, which numbers them in the order of their
    // first ends.
    kavoro::Cube<double> complete;
    if (domain != nullptr) {
        complete = distributedBuildBox(*domain, distributedBuildMargin(global) - d - nodeBucket_->cellSize());
    }
    std::vector<std::int32_t> madeFrom;  // per node, the springs it made (decomposed build only)
    if (domain != nullptr) madeFrom.assign(static_cast<std::size_t>(n), -1);

    std::int32_t candidates[kCandidateBuffer];
    int reported = 0;
    QString failure;
    try {
        for (std::int64_t a = 0; a < n; ++a) {
            const int p = static_cast<int>(std::floor(double(a + 1) / double(n) * 100.0));
            if (p > reported) {
                if (facade != nullptr && !facade->checkGuiEvents())
                    throw kavoro::Exception(QStringLiteral("Cancel by user!"));
                if (output_ != nullptr) output_->progress(p - reported, QString());
                reported = p;
            }
            const Node* nodeA = nodes_[a];
            const kavoro::DVect& pa = nodeA->position();
            if (domain != nullptr && !complete.contains(pa)) continue;
            const int found = nodeBucket_->collectItemsInBox(pa, d, candidates, kCandidateBuffer);
            if (found == kCandidateBuffer)
                throw kavoro::Exception(QStringLiteral("A model corruption has occurred!"));
            const bool excavatedA = (nodeA->flags() & nodeflags::kExcavated) != 0;
            std::int32_t made = 0;
            for (int c = 0; c < found; ++c) {
                const std::int64_t b = candidates[c];
                if (b <= a) continue;
                const Node* nodeB = nodes_[b];
                const double dist = (nodeB->position() - pa).mag();
                if (dist < kCoincidentDistance) throw kavoro::Exception(QStringLiteral("Coincident nodes!"));
                if (!(dist < d) || excavatedA || (nodeB->flags() & nodeflags::kExcavated) != 0) continue;
                auto* spring = new SpringML;
                spring->setId(static_cast<std::uint32_t>(springCounter_));
                spring->setEnd1(a);
                spring->setEnd2(b);
                spring->setSpringModel(springModel);
                if (springModel != nullptr) spring->setSpringModelData(springModel->createSpringData());
                ++springCounter_;
                ++made;
                springs_.append(spring);
            }
            if (domain != nullptr) madeFrom[static_cast<std::size_t>(a)] = made;
        }
    } catch (const kavoro::Exception& e) {
        if (domain == nullptr) throw;
        failure = e.message();
    }
    if (domain != nullptr) numberDistributedSprings(*domain, firstNew, madeFrom, failure);
    springs_.firstChangeHook();
    springCount_ = static_cast<int>(springs_.size());

    buildSpringCells(domain, d);
    if (output_ != nullptr) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
    return true;
}

void Lattice::buildSpringCells(IMPIDomain* domain, double margin) {
    if (domain == nullptr) {
        springCells_.build(springs_, *nodeBucket_, nodes_, margin, true);
        return;
    }
    // A cancel that one process of a decomposed model sees stops every process with it.
    QString failure;
    try {
        springCells_.build(springs_, *nodeBucket_, nodes_, margin, true);
    } catch (const kavoro::Exception& e) {
        failure = e.message().isEmpty() ? QStringLiteral("The spring cells could not be built") : e.message();
    }
    failure = didodave::firstFailure(failure, QStringLiteral("filing the springs of the boxes"));
    if (!failure.isEmpty()) throw kavoro::Exception(failure);
}

std::vector<std::uint16_t> Lattice::wholeModelCounts(IMPIDomain& domain, const std::vector<std::int32_t>& perNode,
                                                     const QString& what) const {
    const qint64 wholeNodes = domain.getRealNodeCount();
    std::vector<std::uint16_t> counts(static_cast<std::size_t>(std::max<qint64>(wholeNodes, 0)), 0);
    QString problem;
    for (std::size_t a = 0; a < perNode.size() && problem.isEmpty(); ++a) {
        const Node* node = nodes_[static_cast<NodeArray::Position>(a)];
        if (distributedCountingRank(domain, node->position()) != domain.rank()) continue;
        const qint64 id = domain.getNodeGlobalID(static_cast<qint64>(a));
        if (perNode[a] < 0 || id < 0 || id >= wholeNodes || perNode[a] > 0xffff)
            problem = QStringLiteral("The node at (%1, %2, %3) has no place among the %4 of the whole model")
                          .arg(node->position().x())
                          .arg(node->position().y())
                          .arg(node->position().z())
                          .arg(what);
        else
            counts[static_cast<std::size_t>(id)] = static_cast<std::uint16_t>(perNode[a]);
    }
    const QString agreed = didodave::firstFailure(problem, QStringLiteral("counting the %1 of the boxes").arg(what));
    if (!agreed.isEmpty()) throw kavoro::Exception(agreed);
    didodave::sumInPlace(counts, QStringLiteral("counting the %1 of the nodes").arg(what));
    return counts;
}

void Lattice::numberDistributedSprings(IMPIDomain& domain, SpringList::Position firstNew,
                                       const std::vector<std::int32_t>& madeFrom, const QString& localFailure,
                                       std::uint64_t firstId) {
    // A failure on one process (a cancel, coincident nodes) stops every process with its message.
    const QString failure = didodave::firstFailure(localFailure, QStringLiteral("making the springs of the boxes"));
    if (!failure.isEmpty()) throw kavoro::Exception(failure);
    // Every node's springs are counted by one process, which holds all of them.
    const std::vector<std::uint16_t> counts = wholeModelCounts(domain, madeFrom, QStringLiteral("springs"));
    // The local nodes lie in the order of their global ids, and so do the springs they made.
    std::uint64_t before = 0;  // springs of the whole model's nodes below the one looked at
    std::size_t next = 0;      // the whole model's node the count has reached
    SpringList::Position s = firstNew;
    for (std::size_t a = 0; a < madeFrom.size(); ++a) {
        if (madeFrom[a] <= 0) continue;
        const auto id = static_cast<std::size_t>(domain.getNodeGlobalID(static_cast<qint64>(a)));
        for (; next < id; ++next) before += counts[next];
        for (std::int32_t k = 0; k < madeFrom[a]; ++k, ++s) {
            const std::uint64_t springId = firstId + before + static_cast<std::uint64_t>(k);
            springs_[s]->setId(static_cast<std::uint32_t>(springId));
            domain.setSpringGlobalID(static_cast<qint64>(s), static_cast<qint64>(springId));
        }
    }
    std::uint64_t whole = 0;
    for (std::uint16_t c : counts) whole += c;
    springCounter_ = static_cast<int>(whole + firstId);
    domain.setRealSpringCount(static_cast<qint64>(whole));
}

} // namespace voduzavavedur
