/*
 * Sets up the state that a joint-insertion pass works with and turns joint values into joint
 * records. The constructor chosen decides the route: the sub-lattice one sets subLattice, and
 * makeJointRecord tests that pointer to pick where a record comes from. The entered units go along
 * as a flag, since nothing here converts strengths or stiffnesses.
 */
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
#include "sublattice/sblattice.h"

#include <utility>

namespace voduzavavedur {

namespace {

// Voronoi springs join more neighbours per node than distance springs; the node ratio of a
// joint is scaled down by this much with them.
constexpr double kVoronoiNodeRatioFactor = 0.85;

} // namespace

// Leaves subLattice and sets null, so records come from the lattice and tagJointSet gives id 0
// until sets is assigned.
JointPass::JointPass(Lattice& lattice_, ModelData& model_, const Global& global_, const LatticeCellSpace& cells,
                     NodeArray& nodes_)
    : lattice(lattice_), model(model_), global(global_), nodes(nodes_), search(cells, nodes_) {
    fieldUnits = model.useFieldUnits;
    angleTolerance = model.jointAngleTolerance * units::kRadiansPerDegree;
    nodeRatioFactor = model.useVoronoi ? kVoronoiNodeRatioFactor : 1.0;
    output = global.output();
}

// The same object is bound twice, as lattice for the shared code and as subLattice for the record
// choice.
JointPass::JointPass(SBLattice& subLattice_, ModelData& model_, const Global& global_, JointSpringSearch search_,
                     NodeArray& nodes_)
    : lattice(subLattice_), model(model_), global(global_), nodes(nodes_), search(std::move(search_)),
      subLattice(&subLattice_) {
    fieldUnits = model.useFieldUnits;
    angleTolerance = model.jointAngleTolerance * units::kRadiansPerDegree;
    nodeRatioFactor = model.useVoronoi ? kVoronoiNodeRatioFactor : 1.0;
    output = global.output();
    marks.switchOff();
}

JointProp* JointPass::makeJointRecord(const kavoro::DVect& normal, double frictionAngle, double cohesion,
                                      double tensileStrength, int setIndex, const JointSetStat& set,
                                      const std::string& jointSetName, std::uint32_t jointId) const {
    // The offset is added on this branch only; a lattice record gets jointId unchanged.
    if (subLattice != nullptr)
        return subLattice->sharedJointProp(normal, frictionAngle, cohesion, tensileStrength, setIndex, set,
                                           jointSetName, jointIdOffset + jointId, fieldUnits);
    return lattice.createJointProp(normal, frictionAngle, cohesion, tensileStrength, setIndex, set, jointSetName,
                                   jointId, fieldUnits);
}

// Copies the values as entered, so the fieldUnits flag must accompany the carrier; its other
// members keep their defaults.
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
    // With three sets, indices 0 to 2 are looked up, while -1 and 3 give null, as does a null
    // entry; all of these end as id 0.
    const JointSet* set = sets != nullptr && setIndex >= 0 && static_cast<std::size_t>(setIndex) < sets->size()
                              ? (*sets)[static_cast<std::size_t>(setIndex)]
                              : nullptr;
    joint.jointSetId = set != nullptr ? set->itemId : 0;
}

bool JointPass::checkGuiEvents() {
    LatticeInterface* facade = LatticeInterface::me_;
    // Without a facade nobody can cancel, so the answer is true and the work goes on.
    return facade == nullptr || facade->checkGuiEvents();
}

} // namespace voduzavavedur
