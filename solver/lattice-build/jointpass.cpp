#include "lattice-build/jointpass.h"

#include "mpi/impidomain.h"

#include "driver/global.h"
#include "lattice/jointprop.h"
#include "modeldata/jointsets.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "pelmar005_64/ikerneloutput.h"

namespace voduzavavedur {

namespace {

// Voronoi springs join more neighbours per node than distance springs; the node ratio of a
// joint is scaled down by this much with them.
constexpr double kVoronoiNodeRatioFactor = 0.85;

} // namespace

JointPass::JointPass(Lattice& lattice_, ModelData& model_, const Global& global_, const LatticeCellSpace& cells,
                     NodeArray& nodes_)
    : lattice(lattice_), model(model_), global(global_), nodes(nodes_), search(cells, nodes_) {
    fieldUnits = model.useFieldUnits;
    angleTolerance = model.jointAngleTolerance * units::kRadiansPerDegree;
    nodeRatioFactor = model.useVoronoi ? kVoronoiNodeRatioFactor : 1.0;
    output = global.output();
}

JointSetStat JointPass::stiffnessCarrier(const JointSet& set) {
    JointSetStat carrier;
    carrier.normalStiffness = set.normalStiffness;
    carrier.shearStiffness = set.shearStiffness;
    carrier.dilationAngle = set.dilationAngle;
    carrier.zeroDilationSlip = set.zeroDilationSlip;
    return carrier;
}

void JointPass::progress(int value, const QString& text) const {
    if (output != nullptr) output->progress(value, text);
}

bool JointPass::countedHere(const IMPIDomain& domain, const kavoro::DVect& position) {
    return Lattice::distributedCountingRank(domain, position) == domain.rank();
}

void JointPass::tagJointSet(JointProp& joint, int setIndex) const {
    const JointSet* set = sets != nullptr && setIndex >= 0 && static_cast<std::size_t>(setIndex) < sets->size()
                              ? (*sets)[static_cast<std::size_t>(setIndex)]
                              : nullptr;
    joint.jointSetId = set != nullptr ? set->itemId : 0;
}

bool JointPass::checkGuiEvents() {
    LatticeInterface* facade = LatticeInterface::me_;
    return facade == nullptr || facade->checkGuiEvents();
}

} // namespace voduzavavedur
