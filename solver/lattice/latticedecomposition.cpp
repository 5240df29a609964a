// The lattice's search structures after its containers were cut to one process's part.
#include "driver/global.h"
#include "lattice-build/bucketgrid.h"
#include "lattice/lattice.h"
#include "lattice/node.h"

namespace voduzavavedur {

namespace {
using latticeconstants::kNeighbourConstant;
}

void Lattice::rebuildAfterShrink(const Global& global) {
    nodes_.firstChangeHook();
    springs_.firstChangeHook();
    springCount_ = static_cast<int>(springs_.size());
    // The grid holds node indices, which the cut may have changed, so it is refilled before the
    // spring cells are built from it.
    nodeBucket_->emptyCells();
    // Entries are dereferenced unchecked, so none may be null here.
    for (NodeArray::Position i = 0; i < nodes_.size(); ++i)
        nodeBucket_->addItem(static_cast<std::int32_t>(i), nodes_[i]->position());
    springCells_.clear();
    springCells_.build(springs_, *nodeBucket_, nodes_,
                       global.getResolution() * global.values().latticeConstants[kNeighbourConstant], true);
    // An empty id table stays empty; one already filled is rebuilt from the remaining springs.
    if (!springsById_.isEmpty()) rebuildSpringIdTable();
}

} // namespace voduzavavedur
