// The fluid network container: construction, the interface operations, the creation of the
// first joints from the lattice, the set-up sequence, the pipe network and pressure groups.

#include "fluid/fluidjoint.h"

#include "driver/global.h"
#include "fluid/flowkernels.h"
#include "facade/latticeinterface.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice-build/bucketgrid.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/idomainintercomm.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"

#include <QHash>
#include <QMultiMap>

#include <cmath>
#include <cstdint>
#include <unordered_set>

namespace voduzavavedur {

namespace {

// The time-step reduction over processes: the smaller of the two steps, the larger ratio.
void reduceFluidTimeSteps(void* in, void* inout, int* count, MPI_Datatype*) {
    // Works on triples of doubles, so count is the number of triples, matching tripleType_. From
    // (0.5, 0.2, 3) and (0.4, 0.6, 1) the result (0.4, 0.2, 3) is left in inout, as MPI expects of
    // a reduction operation.
    const auto* a = static_cast<const double*>(in);
    auto* b = static_cast<double*>(inout);
    for (int i = 0; i < *count; ++i, a += 3, b += 3) {
        b[0] = std::min(a[0], b[0]);
        b[1] = std::min(a[1], b[1]);
        b[2] = std::max(a[2], b[2]);
    }
}

// Turns an index out of range and an empty slot into the same std::out_of_range, so callers can
// use the returned reference without further tests.
const Node& endNode(const Lattice& lattice, std::int64_t index) {
    const NodeArray& nodes = lattice.getNodes();
    if (index < 0 || index >= nodes.size() || nodes[index] == nullptr)
        throw std::out_of_range("invalid vector<T> subscript");
    return *nodes[index];
}

// Mean of the resolution factors of the spring's two end nodes.
double meanResolutionFactor(const Lattice& lattice, const SpringML& spring) {
    return 0.5 *
           (endNode(lattice, spring.end1()).resolutionFactor() + endNode(lattice, spring.end2()).resolutionFactor());
}

} // namespace

// The active settings are one shared pointer, here set to this object's member. Without an active
// domain the reduction types are not made yet; attachDomain can do that later.
FluidJoint::FluidJoint() : grid_(std::make_unique<FJointGrid>()) {
    FJoint::setActiveSettings(&settings_);
    if (IMPIDomain* domain = LatticeInterface::activeDomain()) attachDomain(domain);
}

void FluidJoint::attachDomain(IMPIDomain* domain) {
    pipes_.setDomain(domain);
    fjoints_.setDomain(domain);
    // The types and the operation are made once. A later call only hands the lists the new domain;
    // making them again would leak the earlier handles.
    if (tripleType_ != MPI_DATATYPE_NULL) return;
    const QString context = QStringLiteral("making the fluid network's reduction types");
    didodave::checkMpi(MPI_Type_contiguous(3, MPI_DOUBLE, &tripleType_), "MPI_Type_contiguous", context);
    didodave::checkMpi(MPI_Type_commit(&tripleType_), "MPI_Type_commit", context);
    // The argument 1 declares the operation commutative, which holds for minimum and maximum, so
    // MPI may combine the processes in any order.
    didodave::checkMpi(MPI_Op_create(&reduceFluidTimeSteps, 1, &reductionOp_), "MPI_Op_create", context);
    didodave::checkMpi(MPI_Type_contiguous(4, MPI_DOUBLE, &quadType_), "MPI_Type_contiguous", context);
    didodave::checkMpi(MPI_Type_commit(&quadType_), "MPI_Type_commit", context);
}

// Called once the lists have been cut down to this process's part. creationOrder must name the
// same number of joints as the list; the check comes first, so a mismatch changes nothing.
void FluidJoint::adoptShrunkLists(const std::vector<FJoint*>& creationOrder) {
    if (creationOrder.size() != static_cast<std::size_t>(fjoints_.size()))
        throw kavoro::Exception(QStringLiteral("The fluid-joint creation order lists %1 joints, the network holds %2"),
                                static_cast<qulonglong>(creationOrder.size()), static_cast<qint64>(fjoints_.size()));
    // Ids are places in the lists now, and new elements take the next places.
    for (FJointList::Position i = 0; i < fjoints_.size(); ++i) fjoints_[i]->id = i;
    // The joints have to be renumbered before this loop, as it copies their new ids.
    for (Pipe* pipe : pipes_) {
        pipe->joint1Id = pipe->joint1->id;
        pipe->joint2Id = pipe->joint2->id;
    }
    nextFJointId_.store(static_cast<std::int64_t>(fjoints_.size()), std::memory_order_relaxed);
    nextPipeId_.store(static_cast<std::int64_t>(pipes_.size()), std::memory_order_relaxed);
    fjoints_.firstChangeHook();
    pipes_.firstChangeHook();
    // The grid held every joint of the whole model; it keeps this process's from now on.
    if (grid_->hasCells() && lattice_ != nullptr) {
        // The joints go back into the rebuilt grid in the order the caller gives, not in list
        // order.
        grid_->rebuild(lattice_->nodeBucket());
        for (FJoint* joint : creationOrder) grid_->insert(joint);
    }
}

FluidJoint::~FluidJoint() {
    // Another network may have made its settings the active ones in the meantime, so they are
    // withdrawn only if they are still this object's.
    if (FJoint::activeSettings() == &settings_) FJoint::setActiveSettings(nullptr);
    // Groups go first, because deleteGroups writes to their member joints and these must still
    // exist.
    deleteGroups();
    fjoints_.deleteLastFirst();
    fjoints_.clear();
    pipes_.deleteLastFirst();
    pipes_.clear();
    // Handles are freed only if they were made. MPI must still be running at this point, so a
    // network with attached types has to be destroyed before MPI_Finalize.
    if (quadType_ != MPI_DATATYPE_NULL) MPI_Type_free(&quadType_);
    if (tripleType_ != MPI_DATATYPE_NULL) MPI_Type_free(&tripleType_);
    if (reductionOp_ != MPI_OP_NULL) MPI_Op_free(&reductionOp_);
}

// ---- IFJointContainer ----

IFJoint* FluidJoint::getFJoint(int index) const { return fjoints_[index]; }

IPipe* FluidJoint::getPipe(int index) const { return pipes_[index]; }

// Passes over ghosts and inactive joints, which keep the saturation they have.
void FluidJoint::setSaturation(const double& value) {
    for (FJointList::Position i = 0; i < fjoints_.size(); ++i) {
        FJoint* j = fjoints_[i];
        if (j == nullptr || fjoints_.isGhost(i) || !j->isActive()) continue;
        j->saturation = value;
    }
}

// ---- Configuration and elements ----

void FluidJoint::setUpFluidProperties(const ModelData& model) {
    fluids_.setUp(model);
    settings_.twoFluidMode = !fluids_.singleFluid();
}

// Both end nodes are looked up before anything is allocated, so a spring with a bad end throws and
// leaves the network as it was. The joint sits at the midpoint: ends (0, 0, 0) and (2, 0, 4) give
// (1, 0, 2).
FJoint* FluidJoint::addFJoint(SpringML* spring, const Lattice& lattice) {
    const Node& n1 = endNode(lattice, spring->end1());
    const Node& n2 = endNode(lattice, spring->end2());
    auto* joint = new FJoint(nextFJointId());
    fjoints_.add(joint);
    joint->spring = spring;
    spring->setFluidJoint(joint);
    joint->position = (n1.position() + n2.position()) * 0.5;
    // The order matters only for a file gathered from several processes. If the lattice supplies a
    // break place, the joint is filed among the step's breaks; otherwise it goes into the current
    // phase, ranked by its spring's break order.
    if (decomposedNetwork()) {
        const std::int64_t place = lattice.breakPlace();
        if (place != Lattice::kBreakPlaceAfterSelection)
            fileCreation(*joint, creationBatch_, CreationPhase::StepBreaks, place);
        else
            fileCreation(*joint, creationBatch_, creationPhase_, lattice.breakOrderId(*spring));
    }
    return joint;
}

// ---- The order one process makes the joints in ----

namespace {

// A joint's place in one key: the step (27 bits), its part of the step (2 bits) and its rank
// there (34 bits).
constexpr int kCreationRankBits = 34;
constexpr int kCreationPhaseBits = 2;
// 34 bits leave room for ranks up to 17179869183.
constexpr std::int64_t kCreationRankLimit = std::int64_t(1) << kCreationRankBits;
// 63 - 34 - 2 = 27 bits for the step. Keeping bit 63 clear makes every filed key non-negative,
// which creationOrder needs to put joints without a key before them.
constexpr std::int64_t kCreationBatchLimit = std::int64_t(1) << (63 - kCreationRankBits - kCreationPhaseBits);

} // namespace

// MPI_Initialized may be called before MPI_Init, unlike MPI_Comm_size, so it has to come first. A
// run without MPI counts as a single process.
bool FluidJoint::decomposedNetwork() {
    // Asked of the job rather than of the decomposition, which a model built on every process
    // gets only once its joints are made.
    int initialised = 0;
    MPI_Initialized(&initialised);
    if (initialised == 0) return false;
    int size = 1;
    MPI_Comm_size(MPI_COMM_WORLD, &size);
    return size > 1;
}

// The step outweighs the phase and the phase outweighs the rank. Step 1, phase value 2 and rank 5
// give 2^36 + 2 * 2^34 + 5 = 103079215109. A step or rank that does not fit would spill into its
// neighbour's bits, so the entry is erased and the joint falls back to the order by id.
void FluidJoint::fileCreation(const FJoint& joint, std::int64_t batch, CreationPhase phase, std::int64_t rank) {
    if (batch < 0 || batch >= kCreationBatchLimit || rank < 0 || rank >= kCreationRankLimit) {
        creationOrders_.erase(&joint);
        return;
    }
    creationOrders_[&joint] = (batch << (kCreationRankBits + kCreationPhaseBits)) |
                              (static_cast<std::int64_t>(phase) << kCreationRankBits) | rank;
}

// Advancing the step puts all joints filed from now on behind those of earlier steps, whatever
// their rank. The phase for breaks is not set here; addFJoint names it itself.
void FluidJoint::beginCreationStep() {
    ++creationBatch_;
    creationPhase_ = CreationPhase::StepCracks;
}

void FluidJoint::endCreationStep() { creationPhase_ = CreationPhase::AfterBreaks; }

// A joint without a key gets a value near the smallest 64-bit number, so it sorts before all filed
// joints and among its like by the fallback id. Fallback 7 gives the minimum plus 7; a negative
// one counts as 0, which also avoids overflow.
std::int64_t FluidJoint::creationOrder(const FJoint& joint, std::int64_t fallback) const {
    const auto it = creationOrders_.find(&joint);
    if (it != creationOrders_.end()) return it->second;
    return std::numeric_limits<std::int64_t>::min() + std::max<std::int64_t>(fallback, 0);
}

// The keys are held by joint address, so they are dropped before a restore files its own.
void FluidJoint::restartCreationOrder() {
    creationOrders_.clear();
    creationBatch_ = 0;
    creationPhase_ = CreationPhase::AfterBreaks;
}

// Restored joints share step 0 and are ranked by their place in the file. They stay ahead of
// joints made after beginCreationStep has moved the step on to 1.
void FluidJoint::fileRestoredJoint(const FJoint& joint, std::int64_t placeInFile) {
    if (decomposedNetwork()) fileCreation(joint, 0, CreationPhase::StepCracks, placeInFile);
}

// Enters the pipe in the network's list only. The caller has to add it to the pipe lists of both
// joints, as connectFJoint does.
Pipe* FluidJoint::addPipe(FJoint* joint1, FJoint* joint2) {
    auto* pipe = new Pipe(static_cast<int>(nextPipeId()));
    pipe->joint1 = joint1;
    pipe->joint1Id = joint1->id;
    pipe->joint2 = joint2;
    pipe->joint2Id = joint2->id;
    pipes_.add(pipe);
    return pipe;
}

// ---- Construction ----

void FluidJoint::initialise(Global& global, const ModelData& model) {
    setUpFluidProperties(model);
    setSettings(FlowSettings::fromModel(global, &model));
    // createFJoints collects here the springs that get no joint because of their flag, and setUp
    // uses them to bridge the gaps they leave.
    std::vector<SpringML*> skipMech;
    createFJoints(global, &skipMech);
    setUp(global, model, skipMech);
    lattice_->setFluidNetwork(this);
}

void FluidJoint::createFJoints(Global& global, std::vector<SpringML*>* skipMech) {
    Lattice* lattice = global.lattice();
    if (lattice == nullptr) throw kavoro::Exception(QStringLiteral("The fluid network needs a lattice"));
    lattice_ = lattice;
    fjoints_.clear();
    const SpringList& springs = lattice->getSprings();
    // The joints of the model's own joints come first, in the order of their springs; those
    // made after them while the model is set up follow.
    creationPhase_ = CreationPhase::StepCracks;
    // The flag is tested before isJoint, so a flagged spring gets no fluid joint even if it is a
    // joint.
    for (SpringList::Position i = 0; i < springs.size(); ++i) {
        SpringML* spring = springs[i];
        if (spring->hasFlag(springflags::kSkipMech)) {
            if (skipMech != nullptr) skipMech->push_back(spring);
            continue;
        }
        if (!spring->isJoint()) continue;
        FJoint* joint = addFJoint(spring, *lattice);
        joint->aperture = spring->jointAperture();
    }
    creationPhase_ = CreationPhase::AfterBreaks;
    fjoints_.firstChangeHook();
}

double FluidJoint::interpolateCalibrationFactor(const std::vector<std::pair<double, double>>& rows, double x) {
    // Without a table the pipes keep the plain cubic law: a factor of 0 would make every pipe
    // a wall, so that pumped fluid stayed in the joints it was pumped into.
    if (rows.empty()) return 1.0;
    // Outside the table the nearest end value holds. Inside it, the first row above x and the row
    // before it are used: rows (1, 0.5) and (3, 0.9) give 0.5 + (2 - 1) * 0.4 / 2 = 0.7 at x = 2.
    // The rows must ascend in their first column.
    if (rows.size() == 1 || rows.front().first > x) return rows.front().second;
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const auto& [xi, fi] = rows[i];
        if (!(xi > x)) continue;
        const auto& [xp, fp] = rows[i - 1];
        // Two rows at practically the same place would make the division below blow up, so the
        // table is refused.
        if (std::fabs(xi - xp) < 1e-7)
            throw kavoro::Exception(QStringLiteral("Values are inconsistent on table 'flow calibration factor'"));
        return fp + (x - xp) * (fi - fp) / (xi - xp);
    }
    return rows.back().second;
}

void FluidJoint::setUp(Global& global, const ModelData& model, const std::vector<SpringML*>& skipMech) {
    flowCalibrationFactor_ =
        interpolateCalibrationFactor(model.flowCalibrationFactors, model.fluidSettings.fluidResolution);
    if (lattice_ == nullptr) lattice_ = global.lattice();
    if (lattice_ == nullptr) throw kavoro::Exception(QStringLiteral("The fluid network needs a lattice"));
    // The grid needs its cells before the joints are connected: connectFJoint returns without
    // making a pipe while there are none.
    grid_->rebuild(lattice_->nodeBucket());
    connectFJoints();
    // Runs after connectFJoints, because it must know the pipes already made in order not to
    // double them.
    connectAroundSkipMechSprings(skipMech);
    runSetUpLoops();
    computeFluidTimeStep();
    markBoundaryFaces(global);
    // Initial pressures of every joint set, where a seam sets none of its own; the report line
    // is not wanted here.
    seamPorePressures_ = voduzavavedur::seamPorePressures(model);
    const FluidSettings& fs = model.fluidSettings;
    const bool field = model.useFieldUnits;
    const auto pascal = [field](double value) { return field ? units::Pressure.toSI(value) : value; };
    const bool includeSprings = (fs.resetPressureType & 4) != 0;
    if (fs.applyPressureGradient) {
        applyPressureByElevation(field, pascal(fs.uniformPressure),
                                 field ? units::PressureGradient.toSI(fs.gradientPressure) : fs.gradientPressure,
                                 field ? units::Length.toSI(fs.pressureGradientElevation) : fs.pressureGradientElevation,
                                 fs.resetPressureType & 1,
                                 QStringLiteral("all"), includeSprings, true, true);
    } else {
        QString report;
        applyUniformPressure(field, pascal(fs.uniformPressure), 1, QStringLiteral("all"), includeSprings, true, true,
                             report);
    }
    // Face pressures are applied after the pressures of the whole model, so that they replace them
    // on the faces. The table counts faces from 0, applyFacePressure from 1.
    if (model.rollerFarFieldBoundary) {
        for (int face = 0; face < FluidSettings::FaceCount; ++face)
            if (fs.boundaryPressureActive[static_cast<std::size_t>(face)])
                applyFacePressure(pascal(fs.boundaryPressure[static_cast<std::size_t>(face)]), face + 1);
    }
    initClusterConditions();
}

// Finds only joints that are already in the grid. When joints are fed in one by one, a pair is
// therefore connected once, when its second joint arrives. When all are in the grid already, the
// caller must pass pairs to prevent double pipes.
void FluidJoint::connectFJoint(FJoint* joint, double radius, JointPairSet* pairs) {
    if (!grid_->hasCells()) return;
    grid_->insert(joint);
    const kavoro::DVect centre = joint->position;
    const bool impermeableHere = joint->spring->hasFlag(springflags::kImpermeableJoint);
    grid_->forEachNear(centre, radius, [&](FJoint* other) {
        if (other == joint) return;
        // The grid may offer joints from nearby cells that lie farther away than the radius, so
        // the true distance decides.
        const double d = (other->position - centre).mag();
        if (d > radius) return;
        if (pairs != nullptr && (pairs->contains({other->id, joint->id}) || pairs->contains({joint->id, other->id})))
            return;
        Pipe* pipe = addPipe(joint, other);
        pipe->impermeable = impermeableHere || other->spring->hasFlag(springflags::kImpermeableJoint);
        pipe->aperture = 0.5 * (joint->aperture + other->aperture);
        // A mean of exactly zero means that neither side is open; such a pipe is kept but lets
        // nothing through.
        if (pipe->aperture == 0.0) pipe->impermeable = true;
        // The length never falls below half the radius, so joints at nearly the same place do not
        // get a pipe of length zero. With radius 2, a distance of 0.3 gives 1 and a distance of
        // 1.6 stays 1.6.
        pipe->length = 0.5 * radius > d ? 0.5 * radius : d;
        other->addPipe(pipe);
        joint->addPipe(pipe);
        if (pairs != nullptr) {
            pairs->insert({other->id, joint->id});
            pairs->insert({joint->id, other->id});
        }
    });
}

void FluidJoint::connectFJoints() {
    // Pipes already present are taken as the finished network; a second pass would double them.
    if (!pipes_.isEmpty()) return;
    const double fluidResolution = settings_.fluidResolution;
    for (FJointList::Position i = 0; i < fjoints_.size(); ++i) {
        FJoint* joint = fjoints_[i];
        // The radius belongs to the joint being added. For a pair with differing resolution
        // factors, the one that comes later in the list decides whether they are connected.
        connectFJoint(joint, fluidResolution * meanResolutionFactor(*lattice_, *joint->spring), nullptr);
    }
}

void FluidJoint::connectAroundSkipMechSprings(const std::vector<SpringML*>& skipMech) {
    if (skipMech.empty()) return;
    // Only springs that carry a fluid joint are entered, each under both of its end nodes, so the
    // loop below can find the joints that touch a flagged spring.
    QMultiMap<std::int64_t, SpringML*> springsAtNode;
    for (FJoint* j : fjoints_) {
        springsAtNode.insert(j->spring->end1(), j->spring);
        springsAtNode.insert(j->spring->end2(), j->spring);
    }
    // Joints in the order they are found, each once, so the pipes come out the same way in
    // every run.
    std::vector<FJoint*> joints;
    std::unordered_set<FJoint*> seen;
    for (const SpringML* s : skipMech)
        for (std::int64_t node : {s->end1(), s->end2()})
            for (auto it = springsAtNode.constFind(node); it != springsAtNode.cend() && it.key() == node; ++it)
                if (FJoint* j = it.value()->fjoint(); j != nullptr && seen.insert(j).second) joints.push_back(j);
    if (joints.empty()) return;
    JointPairSet pairs;
    // Two entries per pipe, one for each order of its ends.
    pairs.reserve(2 * pipes_.size());
    for (const Pipe* p : pipes_) {
        pairs.insert({p->joint1Id, p->joint2Id});
        pairs.insert({p->joint2Id, p->joint1Id});
    }
    const double fluidResolution = settings_.fluidResolution;
    // The search reaches half as far again as the first pass: with a fluid resolution of 2 and a
    // factor of 1, the radius is 3 instead of 2.
    for (FJoint* j : joints)
        connectFJoint(j, fluidResolution * 1.5 * meanResolutionFactor(*lattice_, *j->spring), &pairs);
    fjoints_.firstChangeHook();
}

void FluidJoint::markBoundaryFaces(const Global& global) {
    const DriverValues& v = global.values();
    const kavoro::DVect lo = v.latticeBoxMin;
    const kavoro::DVect hi = v.latticeBoxMax;
    // The lattice box is the model box grown by 2 % of the extent on every side.
    const double dx = (hi.x() - lo.x()) / 1.04;
    const double dy = (hi.y() - lo.y()) / 1.04;
    const double dz = (hi.z() - lo.z()) / 1.04;
    // For a model from 0 to 100 the lattice box runs from -2 to 102. Its length 104 / 1.04 gives
    // 100 back, and -2 + 0.02 * 100 gives the model's edge at 0.
    const double xmin = lo.x() + 0.02 * dx, xmax = hi.x() - 0.02 * dx;
    const double ymin = lo.y() + 0.02 * dy, ymax = hi.y() - 0.02 * dy;
    const double zmin = lo.z() + 0.02 * dz, zmax = hi.z() - 0.02 * dz;
    const double res = global.getResolution();
    const auto anyEnd = [](const Node& a, const Node& b, auto test) { return test(a.flags()) || test(b.flags()); };
    for (FJointList::Position i = 0; i < fjoints_.size(); ++i) {
        if (fjoints_.isGhost(i)) continue;
        FJoint& j = *fjoints_[i];
        const Node& n1 = endNode(*lattice_, j.spring->end1());
        const Node& n2 = endNode(*lattice_, j.spring->end2());
        const double r = 0.5 * (n1.resolutionFactor() + n2.resolutionFactor());
        // A node that is also fixed in z does not count as a side node here; it is left to the
        // test for the z faces.
        const bool bx = anyEnd(n1, n2, [](std::uint64_t f) {
            return (f & nodeflags::kFixedVelocityX) != 0 && (f & nodeflags::kFixedVelocityZ) == 0;
        });
        const bool by = anyEnd(n1, n2, [](std::uint64_t f) {
            return (f & nodeflags::kFixedVelocityY) != 0 && (f & nodeflags::kFixedVelocityZ) == 0;
        });
        const bool bz = anyEnd(n1, n2, [](std::uint64_t f) { return (f & nodeflags::kFixedVelocityZ) != 0; });
        const bool bb = anyEnd(n1, n2, [](std::uint64_t f) { return (f & nodeflags::kFlag32) != 0; });
        const kavoro::DVect& p = j.position;
        // The flag tells that the joint lies on a side in x, and the half of the model it is in
        // tells which: between 0 and 100, a joint at x = 30 is west. The comparison is strict, so
        // one exactly in the middle gets neither face from these two tests.
        if (bx && p.x() - xmin < dx / 2) j.onWestFace = true;
        if (bx && xmax - p.x() < dx / 2) j.onEastFace = true;
        if (bb && std::fabs(zmax - p.z()) > 2.0 * res * r) j.onEastFace = true;
        if (by && p.y() - ymin < dy / 2) j.onSouthFace = true;
        if (by && ymax - p.y() < dy / 2) j.onNorthFace = true;
        if (bz && p.z() - zmin < dz / 2) j.onDownFace = true;
        // The upper face is a band below the top rather than half of the model: with a resolution
        // of 1 and a factor of 1, it takes joints within 2 of zmax.
        if (bz && !(std::fabs(zmax - p.z()) > 2.0 * res * r)) j.onUpperFace = true;
    }
}

// Faces are numbered as in the flags array: 1 north, 2 south, 3 east, 4 west, 5 upper, 6 down.
// Other numbers are ignored, and so are ghosts and joints without a positive aperture.
void FluidJoint::applyFacePressure(const double& pressure, const int& face) {
    if (face < 1 || face > 6) return;
    for (FJointList::Position i = 0; i < fjoints_.size(); ++i) {
        if (fjoints_.isGhost(i)) continue;
        FJoint& j = *fjoints_[i];
        if (!(j.aperture > 0.0)) continue;
        const bool flags[6] = {j.onNorthFace, j.onSouthFace, j.onEastFace, j.onWestFace, j.onUpperFace, j.onDownFace};
        if (!flags[face - 1]) continue;
        j.pressure = pressure;
        j.saturation = 1.0;
        j.state = false;
    }
}

// ---- Pressure groups ----

FJointGroup* FluidJoint::createGroup() {
    // The new group becomes the head of the chain. The network owns it until mergeGroups or
    // deleteGroups deletes it.
    auto* g = new FJointGroup;
    g->next = groups_;
    if (groups_ != nullptr) groups_->previous = g;
    groups_ = g;
    return g;
}

// The source group is deleted at the end, so callers must not use it afterwards. The first test
// keeps a group from being merged into itself and destroyed.
void FluidJoint::mergeGroups(FJointGroup* target, FJointGroup* source) {
    if (target == source) return;
    // The members are pointed at the target before the lists are moved, because the swap below can
    // leave the source's list empty.
    for (FJoint* j : source->members) j->group = target;
    if (target->members.isEmpty())
        target->members.swap(source->members);
    else
        target->members.append(source->members);
    // Both neighbours are joined past the source, and the head moves on if the source was the
    // first, so that nothing leads to it when it is deleted.
    if (source->previous != nullptr) source->previous->next = source->next;
    if (source->next != nullptr) source->next->previous = source->previous;
    if (groups_ == source) groups_ = source->next;
    delete source;
}

// Gives a group the one pressure that balances its inflow against the stiffness of its joints. Two
// joints with volume 1, modulus 2 and pressures 10 and 20 give a = 15 and b = 1; an inflow of 1
// over a step of 1 leads to (1 + 15) / 1 = 16.
void FluidJoint::updateGroupAverages(bool scaleTimeStep) {
    if (groups_ == nullptr) return;
    FlowContext c = makeFlowContext(*this, false);
    const double scale = scaleTimeStep ? settings_.timeScalingFactor : 1.0;
    const double dt = fTimeStep_ * scale;
    int number = 0;
    for (FJointGroup* g = groups_; g != nullptr; g = g->next) {
        ++number;
        double q = 0.0, a = 0.0, b = 0.0, s = 0.0, f = 0.0, p = 0.0;
        for (FJoint* j : g->members) {
            // Each member is left with its group's number, counted from 1 along the chain.
            j->auxValue = number;
            const double v = j->volume;
            const double bulkFactor = j->spring->bulkFactor();
            const double k =
                (bulkFactor != 0.0 ? j->aperture * bulkFactor : flowkernels::jointBulkModulus(*j, c)) / scale;
            q += j->injectionRate + j->flowRate.toDouble();
            a += j->pressure * v / k;
            b += v / k;
            s += v;
            f += (j->fluidFraction + j->fluidFractionChange) * v;
            p += (j->proppantConcentration + j->proppantChange.toDouble()) * v;
        }
        // A group without members or volume keeps its former values instead of being divided by
        // zero.
        if (b != 0.0) g->pressure = (q * dt + a) / b;
        if (s != 0.0) {
            g->fluidFraction = f / s;
            g->proppantConcentration = p / s;
        }
        g->averaged = true;
    }
}

// The pointers are only compared, never followed. A group that loses its last member stays in the
// chain.
void FluidJoint::removeFJointsFromGroups(const QSet<IFJoint*>& removed) {
    for (FJointGroup* g = groups_; g != nullptr; g = g->next)
        g->members.removeIf([&removed](FJoint* j) { return removed.contains(j); });
    // The path marks must not outlive the joints either.
    std::erase_if(pathMarked_, [&removed](FJoint* j) { return removed.contains(j); });
}

void FluidJoint::deleteGroups() {
    FJointGroup* g = groups_;
    while (g != nullptr) {
        // The successor is read before the group is deleted, as the chain cannot be followed
        // through a destroyed group.
        FJointGroup* next = g->next;
        // A member must not keep pointing at a destroyed group: the next pressure update
        // would read it.
        for (FJoint* j : g->members)
            if (j->group == g) j->group = nullptr;
        delete g;
        g = next;
    }
    groups_ = nullptr;
}

// ---- Restore and MPI ----

namespace {

// The cluster of each id, a later cluster with the same id replacing an earlier one.
QHash<qint64, ICluster*> clustersById(const std::vector<ICluster*>& clusters) {
    QHash<qint64, ICluster*> byId;
    for (ICluster* c : clusters) byId.insert(static_cast<Clust*>(c)->id(), c);
    return byId;
}

// The cluster whose id a restored record left in the pointer member, or null.
ICluster* resolvedCluster(const QHash<qint64, ICluster*>& byId, ICluster* stored) {
    // Until it is resolved, the pointer member holds an id in the form of an address and must not
    // be followed. An id that matches no cluster becomes null.
    return byId.value(static_cast<qint64>(reinterpret_cast<std::intptr_t>(stored)), nullptr);
}

} // namespace

// Meant for one run after a restore: a second one would take the real addresses for ids and look
// those up.
void FluidJoint::resolveFJointClusters(const FJointList& joints, const std::vector<ICluster*>& clusters) {
    const QHash<qint64, ICluster*> byId = clustersById(clusters);
    for (FJoint* j : joints)
        if (j->cluster != nullptr) j->cluster = resolvedCluster(byId, j->cluster);
}

void FluidJoint::resolvePipeClusters(const std::vector<ICluster*>& clusters) {
    const QHash<qint64, ICluster*> byId = clustersById(clusters);
    for (Pipe* p : pipes_) {
        if (p->cluster != nullptr) p->cluster = resolvedCluster(byId, p->cluster);
        // A boundary pipe always carries its cluster in both members.
        if (p->boundaryCluster != nullptr) p->boundaryCluster = p->cluster;
        p->markImpermeable();
    }
}

// Does nothing without a decomposition. The domain must learn the global id before the joint goes
// to the communicator or is tested for ownership.
void FluidJoint::registerFJointWithDomain(FJoint* joint) {
    IMPIDomain* domain = LatticeInterface::activeDomain();
    if (domain == nullptr) return;
    // The position id is the same on every process that creates this joint.
    domain->setFJointGlobalID(joint->id, domain->generateGlobalIDBasedOnPos(joint->position));
    if (IDomainInterComm* comm = LatticeInterface::me_->MPIDomainCommunicator()) {
        comm->addFJoint(joint);
        return;
    }
    // Without a communicator the joint is marked here directly: outside the own box it is a ghost.
    const bool own = domain->isIn(joint, nullptr, nullptr) == 1;
    joint->ghost = !own;
    joint->remote = !own;
}

void FluidJoint::registerPipeWithDomain(Pipe* pipe) {
    IMPIDomain* domain = LatticeInterface::activeDomain();
    if (domain == nullptr) return;
    // The id is combined from the positions of both ends rather than from local ids, which differ
    // between processes. The restore gives its pipes ids of the same form, so old and new pipes
    // fit together.
    domain->setPipeGlobalID(pipe->id, domain->combineGlobalIDs(domain->generateGlobalIDBasedOnPos(pipe->joint1->position),
                                                              domain->generateGlobalIDBasedOnPos(pipe->joint2->position)));
    if (IDomainInterComm* comm = LatticeInterface::me_->MPIDomainCommunicator()) {
        comm->addPipe(pipe);
        return;
    }
    pipe->takeMembership(domain->isIn(pipe, nullptr, nullptr), *domain);
}

} // namespace voduzavavedur
