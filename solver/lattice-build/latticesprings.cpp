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
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <cmath>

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
    if (facade != nullptr && facade->mpiOn())
        throw kavoro::Exception(
            QStringLiteral("The lattice springs cannot yet be distributed over the processes of an MPI domain"));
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

    std::int32_t candidates[kCandidateBuffer];
    int reported = 0;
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
        const int found = nodeBucket_->collectItemsInBox(pa, d, candidates, kCandidateBuffer);
        if (found == kCandidateBuffer) throw kavoro::Exception(QStringLiteral("A model corruption has occurred!"));
        const bool excavatedA = (nodeA->flags() & nodeflags::kExcavated) != 0;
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
            springs_.append(spring);
        }
    }
    springs_.firstChangeHook();
    springCount_ = static_cast<int>(springs_.size());

    springCells_.build(springs_, *nodeBucket_, nodes_, d, true);
    if (output_ != nullptr) output_->progress(kavoro::IKernelOutput::ProgressEnd, QString());
    return true;
}

} // namespace voduzavavedur
