/*
 * Sets up the sub-lattice, builds its grid from the main lattice's node brick, keeps the joint
 * records shared by its springs, and saves or restores all of this. The settings have to be taken
 * before the grid is built, because the resolution fixes the zone edge. The joint-property list
 * holds the records and the map is only a lookup into it, so code that replaces the list must
 * refill the map. Each record's index is its position in that list.
 */
#include "sublattice/sblattice.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "lattice-build/nodebrick.h"
#include "lattice/jointprop.h"
#include "lattice/node.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "sublattice/gridsb.h"
#include "sublattice/zonesb.h"

#include <mpi.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <utility>
#include <vector>

namespace voduzavavedur {

double sbMassScale = 1.0;

namespace {

// The node brick is laid out for a node spacing of 0.2 m.
constexpr double kBrickSpacing = 0.2;

} // namespace

// The update stored here captures this, so a copy of it may be called only while this sub-lattice
// exists.
SBLattice::SBLattice(kavoro::IKernelOutput* output)
    : Lattice(output), grid_(std::make_unique<GridSB>()), output_(output) {
    // Every spring a zone switch-on makes, or a restore brings back, takes its first forces
    // from the stretch its end nodes already carry.
    initialSpringUpdate_ = [this](SpringSB& spring, NodeSB& a, NodeSB& b) { updateSpring(spring, a, b, kInitialMode); };
}

SBLattice::~SBLattice() {
    if (output_ != nullptr) output_->progress(90, QStringLiteral("Destructing Sub-Lattice"));
    // The grid goes first, while the joint records its springs refer to still exist; the base
    // class deletes those afterwards. The map only borrows the records, so clearing it frees none.
    grid_.reset();
    jointPropMap_.clear();
}

int SBLattice::getNodeCount() const { return static_cast<int>(grid_->nodes().size()); }

INode* SBLattice::getNode(int index) const { return grid_->nodes()[static_cast<NodeArray::Position>(index)]; }

NodeArray& SBLattice::getNodes() { return grid_->nodes(); }

const NodeArray& SBLattice::getNodes() const { return grid_->nodes(); }

bool SBLattice::isFluidSpring(const ISpring& spring) const {
    // The flag turns away main-lattice springs before the cast is tried.
    if ((spring.getFlags() & springflags::kSubLattice) == 0) return false;
    const auto* sub = dynamic_cast<const SpringSB*>(&spring);
    return sub != nullptr && sub->touchesFluid();
}

const IGrid* SBLattice::grid() const { return grid_.get(); }

int SBLattice::gridNodeCount() const { return static_cast<int>(grid_->nodes().size()); }

// Counts the ids handed out instead of walking the zones: a next id of 8 means 7 springs were
// made.
int SBLattice::gridSpringCount() const { return static_cast<int>(grid_->nextSpringId() - 1); }

const NodeArray* SBLattice::gridNodes() const { return &grid_->nodes(); }

void SBLattice::takeSettings(const ModelData& model) {
    resolution_ = units::Resolution.read(model.subgridResolution, model.useFieldUnits);
    active_ = model.subgridActive;
    addDxfSeamsWithNeighborInfo_ = model.subgridAddDxfSeamsWithNeighborInfo;
}

double SBLattice::zoneEdge(const Lattice& mainLattice) const {
    // The brick box is stored as the lower corner, then the upper one.
    const auto& box = const_cast<Lattice&>(mainLattice).brickBox();
    const double x = std::abs(box[3] - box[0]);
    const double y = std::abs(box[4] - box[1]);
    const double z = std::abs(box[5] - box[2]);
    double side = std::max(x, y);
    if (z > side) side = z;
    // A brick box of 1 x 2 x 1.5 m has a longest side of 2 m; at a resolution of 0.05 m the zone
    // edge is 2 * 0.05 / 0.2 = 0.5 m.
    return side * resolution_ / kBrickSpacing;
}

void SBLattice::buildGrid(const ModelData& model, Global& global) {
    if (global.lattice() == nullptr)
        throw kavoro::Exception(QStringLiteral("The sub-lattice grid is built over the lattice, which does not exist."));
    Lattice& main = *global.lattice();
    Pbrick brick;
    int material = 0;
    // The try covers only copying the brick and looking up the rock. A failure of the build call
    // further down leaves this method without being reworded here.
    try {
        const std::array<double, 6>& box = main.brickBox();
        brick.assign(kavoro::DVect(box[0], box[1], box[2]), kavoro::DVect(box[3], box[4], box[5]), main.brickNodes());
        material = Lattice::seamPropertyIndex(global, model.material);
    } catch (const kavoro::Exception& e) {
        grid_->clearAll();
        throw kavoro::Exception(
            QStringLiteral("Sub-lattice grid error creating Nodes And Connectivity Graph: %1").arg(e.message()));
    }
    // The node source holds the address of the local brick, so it is usable only during this call.
    grid_->build(model, zoneEdge(main), SBNodeSource{&brick, resolution_, global.getResolution(), material});
}

JointProp* SBLattice::findOrCreateJointProp(int jointNumber, int jointId, int* index) {
    // The id is unsigned in the record but signed in the key, so every lookup has to use the same
    // cast. Id 4294967295 is keyed as -1 and goes back into the record as 4294967295.
    const QPair<int, int> key(jointNumber, jointId);
    if (JointProp* found = jointPropMap_.value(key, nullptr)) {
        if (index != nullptr) *index = found->index;
        return found;
    }
    auto* joint = new JointProp;
    std::vector<JointProp*>& list = jointProps();
    // The size before the append is the position the record is about to take, so the first record
    // gets index 0.
    joint->index = static_cast<std::int32_t>(list.size());
    joint->jointNumber = jointNumber;
    joint->jointId = static_cast<std::uint32_t>(jointId);
    list.push_back(joint);
    jointPropMap_.insert(key, joint);
    if (index != nullptr) *index = joint->index;
    return joint;
}

JointProp* SBLattice::sharedJointProp(const kavoro::DVect& normal, double frictionAngle, double cohesion,
                                      double tensileStrength, int jointNumber, const JointSetStat& set,
                                      const std::string& jointSetName, std::uint32_t jointId, bool imperial) {
    JointProp* joint = findOrCreateJointProp(jointNumber, static_cast<int>(jointId), nullptr);
    // The fill also runs for a record that was found, not just for a new one. As the springs of a
    // joint share the record, a later call for that joint affects them all.
    fillJointProp(*joint, normal, frictionAngle, cohesion, tensileStrength, jointNumber, set, jointSetName, jointId,
                  imperial);
    return joint;
}

// Inserting an existing key replaces its entry, so the last of several records with the same key
// is the one found.
void SBLattice::rebuildJointPropMap() {
    jointPropMap_.clear();
    for (JointProp* joint : jointProps())
        jointPropMap_.insert(QPair<int, int>(joint->jointNumber, static_cast<int>(joint->jointId)), joint);
}

void SBLattice::agreeJointPropsAcrossRanks(const std::vector<JointProp*>& mainJoints) {
    const QString context = QStringLiteral("agreeing on the sub-lattice joint properties");
    using Key = std::pair<int, int>;
    // Keys travel as a flat list of ints, two per joint: joints (1, 5) and (2, 1) are sent as 1,
    // 5, 2, 1.
    std::vector<int> mine;
    mine.reserve(2 * jointProps().size());
    for (const JointProp* joint : jointProps()) {
        mine.push_back(joint->jointNumber);
        mine.push_back(static_cast<int>(joint->jointId));
    }
    const std::vector<int> all = didodave::allGathered(mine, context);

    // Every key once, in key order; the record objects this process already has stay.
    std::map<Key, JointProp*> merged;
    // The null entries mark keys known somewhere, and emplace ignores repeats. If one rank holds
    // (1, 5), (2, 1) and another (1, 5), (1, 7), both end with (1, 5), (1, 7), (2, 1) at indices
    // 0, 1, 2.
    for (std::size_t i = 0; i + 1 < all.size(); i += 2) merged.emplace(Key(all[i], all[i + 1]), nullptr);
    // Keys this process already has get its own record in place of null, so only the entries still
    // null need a copy later.
    for (JointProp* joint : jointProps()) merged[Key(joint->jointNumber, static_cast<int>(joint->jointId))] = joint;
    std::map<Key, const JointProp*> sources;
    for (const JointProp* joint : mainJoints)
        if (joint != nullptr) sources.emplace(Key(joint->jointNumber, static_cast<int>(joint->jointId)), joint);
    QString missing;
    for (const auto& [key, joint] : merged)
        if (joint == nullptr && sources.count(key) == 0 && missing.isEmpty())
            missing = QStringLiteral("joint %1 (id %2) has no record in the lattice").arg(key.first).arg(key.second);
    // All ranks exchange their result before anyone throws, so they fail together and none goes on
    // alone to a later collective call. Up to this point no record, index or list has been
    // changed.
    if (!didodave::everyRankSucceeded(missing.isEmpty(), context))
        throw kavoro::Exception(QStringLiteral("The sub-lattice joint properties cannot be agreed on: %1")
                                    .arg(missing.isEmpty() ? QStringLiteral("a record is missing on another rank")
                                                           : missing));
    std::vector<JointProp*> ordered;
    ordered.reserve(merged.size());
    for (auto& [key, joint] : merged) {
        if (joint == nullptr) joint = new JointProp(*sources.at(key));
        // Existing records are renumbered in place, so springs that point to them see the new
        // index without being touched.
        joint->index = static_cast<std::int32_t>(ordered.size());
        ordered.push_back(joint);
    }
    // The old list held only pointers, and the records behind them were carried over through
    // merged. The map still has to be refilled to cover the copies just made.
    jointProps() = std::move(ordered);
    rebuildJointPropMap();
}

void SBLattice::archive(ModelData* model, Archive& ar, Global& global) {
    // A decomposed model writes one list for the springs of all processes.
    const LatticeInterface* running = LatticeInterface::me_;
    if (ar.storing() && running != nullptr && running->mpiOn() && global.lattice() != nullptr)
        agreeJointPropsAcrossRanks(global.lattice()->jointProps());
    Archive::archiveDouble(ar, resolution_);
    Archive::archiveDouble(ar, sbMassScale);
    bool active = active_;
    Archive::archiveBool(ar, active);
    if (!ar.storing()) {
        // The list is replaced, not extended.  Its records are read while the sub-lattice still
        // counts as off: the main lattice's record maker refuses to make records of its own
        // while a sub-lattice is active.
        for (JointProp* joint : jointProps()) delete joint;
        // The records were deleted just above, so both the list and the map now hold dangling
        // pointers and must be emptied before anything is read.
        jointProps().clear();
        jointPropMap_.clear();
    }
    archiveJointProps(ar);
    active_ = active;
    if (!ar.storing()) rebuildJointPropMap();
    // The block of an inactive sub-lattice ends here, after the joint list. Its grid and DXF-seam
    // switch are not stored, so a restore leaves the current switch as it is.
    if (!active_) return;

    if (global.lattice() == nullptr)
        throw kavoro::Exception(QStringLiteral("The sub-lattice grid of the model-state file needs the lattice."));
    // A decomposed restore keeps the sub-lattice nodes within this margin of the rank's box.
    grid_->setShrinkMargin(global.getSubLatticeGhostWidth());
    // The joint list must be complete and in its final order by now, because the grid's springs
    // are matched to their records through it.
    grid_->archive(model, zoneEdge(*global.lattice()), ar, jointProps());
    if (!ar.storing()) grid_->restorePasses(activationContext(global), ar.resultsFile());
    Archive::archiveBool(ar, addDxfSeamsWithNeighborInfo_);
    grid_->clearNodeFileIndex();
    // A decomposed model's grid ends in an agreement of all ranks, which the caller's part of
    // the file also ends with; other processes holding a decomposition wait for each other here.
    const LatticeInterface* facade = LatticeInterface::me_;
    if (facade != nullptr && facade->MPIDomain() != nullptr && !facade->mpiOn())
        didodave::barrier(QStringLiteral("ending the sub-lattice block"));
}

} // namespace voduzavavedur
