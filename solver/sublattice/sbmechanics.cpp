// The mechanics of the sub-lattice's share of a mechanical sub-step: the interface nodes follow
// the main lattice, the springs of the active zones are updated with the main lattice's spring
// kernels, and the zone nodes move under the summed forces with the main lattice's time step.
// The critical time step of the active sub-lattice decides whether the model's step shrinks
// or the sub-lattice nodes are made lighter (sbMassScale).
//
// Positions: a sub-lattice node keeps its reference position (from the brick replica) as its
// position less its total displacement; the spring geometry comes from reference positions, so
// the finer lattice keeps its shape while the zone deforms.  The interface nodes are driven by
// the main lattice's displacement field, not its positions, which differ from theirs by the
// node layout alone.

#include "sublattice/sblattice.h"

#include "driver/global.h"
#include "driver/materialtable.h"
#include "facade/latticeinterface.h"
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/nodemotion.h"
#include "lattice/spinlock.h"
#include "lattice/springkernels.h"
#include "lattice/springsetup.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "pelmar005_64/threadpool.h"
#include "pelmar005_64/timer.h"
#include "sublattice/face.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/springsb.h"
#include "sublattice/sublatticecontainers.h"
#include "sublattice/zonesb.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <utility>
#include <stdexcept>
#include <vector>

#include <mpi.h>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Node flag bits the passes read: out of the mechanics (also set on a node whose zone was
// never switched on), and held in place.
constexpr std::uint64_t kOutOfMechanics = std::uint64_t(1) << 31;
constexpr std::uint64_t kHeld = std::uint64_t(1) << 42;

// Share of the gap to the main lattice an interface node closes in one step.
constexpr double kInterfaceRelaxation = 0.2;
// Upper bound of a link weight (and the weight of a link at distance 0).
constexpr double kMaxLinkWeight = 10000.0;
// The time step of a sub-lattice without stiffness.
constexpr double kNoTimestep = 1e20;

// Position of the stiffness constant among the lattice constants.
constexpr int kStiffnessConstant = 13;

double linkWeight(double distance) {
    return distance == 0.0 ? kMaxLinkWeight : std::min(1.0 / distance, kMaxLinkWeight);
}

DVect referencePosition(const Node& node) { return node.position() - node.totalDisplacement(); }

bool outOfMechanics(const Node& node) { return node.hasFlag(kOutOfMechanics); }

// What one pass of spring updates takes from the running model, looked up once.
struct SpringPass {
    Lattice* kernels = nullptr;  // the main lattice: kernels, time step, settings, material rows
    const std::vector<MaterialRecord>* materials = nullptr;
    const double* constants = nullptr;
    double resolution = 0.0;     // m, of the main lattice
    bool spin = false;           // rotational degrees of freedom
    SpringMechRecord base;       // step flags, stiffness factor and area scale
};

SpringPass springPass(Global& global, bool spin) {
    SpringPass pass;
    pass.kernels = global.lattice();
    pass.materials = &global.materials();
    pass.constants = global.getLatticeConstants();
    pass.resolution = global.getResolution();
    pass.spin = spin;
    if (pass.kernels != nullptr) pass.base = pass.kernels->springRecordBase(global, 0);
    return pass;
}

void addToNode(Node& node, const DVect& force, const DVect* moment) {
    SpinLockGuard guard(node.lockWord());
    node.accumulateForce(force);
    if (moment != nullptr) node.accumulateMoment(*moment);
}

// One spring update: set-up from the reference geometry, one kernel, force application.
void updateOneSpring(const SpringPass& pass, SpringSB& spring, NodeSB& a, NodeSB& b, int mode) {
    if (outOfMechanics(a) || outOfMechanics(b) || spring.isInactive()) return;
    const bool initial = mode != SBLattice::kVelocityMode;
    Lattice& kernels = *pass.kernels;
    // A spring whose multipliers were never set takes those of the lattice springs it stands
    // in for (the first multiplier of a set spring is never 0).
    if (spring.youngsModulusFactor() == 0.0)
        spring.takeOverMultipliers((a.position() + b.position()) / 2.0, kernels.getNodes());

    SpringMechRecord record = pass.base;
    record.spring = nullptr;
    record.subLatticeSpring = &spring;
    record.subLatticeNode1 = &a;
    record.subLatticeNode2 = &b;

    const DVect pA = referencePosition(a);
    const DVect pB = referencePosition(b);
    DVect delta = pA - pB;
    record.length = delta.mag();
    const DVect& fixedNormal = spring.springNormal();
    record.normal = fixedNormal.mag2() > 0.0 ? fixedNormal : delta.unit();
    setUpSpringMaterial(kernels.materialParameters(), record, spring, a, b, *pass.materials, pass.constants,
                        pass.resolution);

    // Initial mode: the stretch since the reference positions, taken by the kernels as one
    // step of unit length.
    DVect r = initial ? (a.position() - b.position()) - delta : a.velocity() - b.velocity();
    DVect armA;
    DVect armB;
    const bool facet = spring.faceArea() != 0.0;
    if (pass.spin || spring.flatJoint() != nullptr) {
        if (spring.flatJoint() != nullptr) {
            record.relativeVelocity = r;
            kernels.updateFlatJointSpring(record, initial);
            addToNode(a, record.forceOnNode1, pass.spin ? &record.momentOnNode1 : nullptr);
            addToNode(b, record.forceOnNode2, pass.spin ? &record.momentOnNode2 : nullptr);
            return;
        }
        if (const JointProp* joint = spring.joint()) delta = joint->normal * delta.dot(joint->normal);
        if (facet) {
            armA = pA - spring.contactPoint();
            armB = spring.contactPoint() - pB;
            if (!initial) r -= a.angularVelocity().cross(armA) + b.angularVelocity().cross(armB);
        } else {
            armA = delta / 2.0;
            armB = armA;
            if (!initial) r -= (a.angularVelocity() + b.angularVelocity()).cross(armA);
        }
    }
    record.relativeVelocity = r;
    record.leverArm = armA;
    if (spring.joint() != nullptr)
        kernels.updateJointSpring(record, initial);
    else
        kernels.updateIntactSpring(record, nullptr, initial);

    const DVect force = record.normal * record.normalForce + record.shearForce;
    spring.force() = force;
    if (pass.spin) {
        const DVect momentA = armA.cross(force);
        const DVect momentB = armB.cross(force);
        addToNode(a, -force, &momentA);
        addToNode(b, force, &momentB);
    } else {
        addToNode(a, -force, nullptr);
        addToNode(b, force, nullptr);
    }
}

// Local damping 0.7 against the direction of motion, as the main lattice's motion applies it.
double dampedForce(double force, double velocity) {
    const double cut = kLocalDamping * std::fabs(force);
    if (velocity > 0.0) return force - cut;
    if (velocity < 0.0) return force + cut;
    return force;
}


} // namespace

// ---------------------------------------------------------------- interface nodes

void SBLattice::interpolateInterfaceVelocities(const NodeArray& latticeNodes, double dt) {
    const std::int64_t count = latticeNodes.size();
    runZoneLoop([&latticeNodes, count, dt](ZoneSB& zone) {
        if (!zone.isActive()) return;
        for (int f = 0; f < 6; ++f) {
            const Face* face = zone.face(f);
            if (face == nullptr || !face->isBoundary()) continue;
            const QVector<int>* side = face->findSide(zone);
            if (side == nullptr) continue;
            for (int index : *side) {
                NodeSB* node = zone.gridNode(static_cast<unsigned>(index));
                if (node == nullptr || !node->hasFlag(sublatticenodeflags::kInterface)) continue;
                // A node on several boundary faces is computed once per face, alike each time.
                DVect sum;
                double weights = 0.0;
                for (const NeighboringNode& link : node->neighbors()) {
                    const std::int64_t i = link.getNode();
                    if (i < 0 || i >= count) throw std::out_of_range("invalid vector<T> subscript");
                    const Node* main = latticeNodes[static_cast<NodeArray::Position>(i)];
                    if (main == nullptr) continue;
                    const double w = linkWeight(link.getDistance());
                    weights += w;
                    sum += main->totalDisplacement() * w;
                }
                // Without a link the node is drawn back to its reference position.
                const DVect target = weights > 0.0 ? sum / weights : DVect();
                node->velocity() =
                    dt > 0.0 ? (target - node->totalDisplacement()) * (kInterfaceRelaxation / dt) : DVect();
            }
        }
    });
}

void SBLattice::interpolateInterfaceVelocities() {
    const Global* global = Global::instance;
    if (global == nullptr || global->lattice() == nullptr) return;
    interpolateInterfaceVelocities(global->lattice()->getNodes(), global->lattice()->timestep());
}

// ---------------------------------------------------------------- springs

void SBLattice::updateSpring(Global& global, SpringSB& spring, NodeSB& a, NodeSB& b, int mode) {
    // Without material rows (materials never set up) a spring has no stiffness to update with.
    if (global.lattice() == nullptr || global.lattice()->materialParameters().count() == 0) return;
    updateOneSpring(springPass(global, rotationalDof()), spring, a, b, mode);
}

void SBLattice::updateSpring(SpringSB& spring, NodeSB& a, NodeSB& b, int mode) {
    if (Global::instance != nullptr) updateSpring(*Global::instance, spring, a, b, mode);
}

void SBLattice::forceDisplacement(Global& global) {
    if (global.lattice() == nullptr) return;
    const SpringPass pass = springPass(global, rotationalDof());
    const bool mpi = LatticeInterface::distributed();
    runZoneLoop([&pass, mpi](ZoneSB& zone) {
        if (!zone.isActive()) return;
        for (ISpring* s : zone.getSprings()) {
            auto* spring = static_cast<SpringSB*>(s);
            if ((mpi && spring->isRemote() != 0) || spring->isInactive()) continue;
            NodeSB* a = zone.gridNode(static_cast<unsigned>(spring->end1()));
            NodeSB* b = zone.gridNode(static_cast<unsigned>(spring->end2()));
            if (a == nullptr || b == nullptr || outOfMechanics(*a) || outOfMechanics(*b)) continue;
            // Springs that touch the interface never break: the main lattice carries the
            // fracture there.
            spring->removeFlags(springflags::kUnbreakable);
            if (a->hasFlag(sublatticenodeflags::kInterface) || b->hasFlag(sublatticenodeflags::kInterface))
                spring->addFlags(springflags::kUnbreakable);
            updateOneSpring(pass, *spring, *a, *b, kVelocityMode);
        }
    });
    if (mpi) shareCountedBreaks(global);
}

void SBLattice::noteCountedBreak(const SpringSB& spring, double spacing) {
    SpinLockGuard guard(countedBreaksLock_);
    countedBreaks_.push_back(CountedBreak{&spring, spacing});
}

void SBLattice::shareCountedBreaks(Global& global) {
    std::vector<CountedBreak> notes;
    notes.swap(countedBreaks_);
    IMPIDomain* domain = LatticeInterface::activeDomain();
    Lattice* lattice = global.lattice();
    if (domain == nullptr || lattice == nullptr) return;
    const QString context = QStringLiteral("sharing the sub-lattice breaks near lattice springs");

    // A break is known by its spring's end nodes, which every process holding the spring
    // names alike; (a, b, lattice spring) in threes.
    using Break = std::pair<qint64, qint64>;
    std::set<Break> noted;
    std::vector<qint64> mine;
    for (const CountedBreak& note : notes) {
        qint64 a = domain->getNodeSBGlobalID(note.spring->end1());
        qint64 b = domain->getNodeSBGlobalID(note.spring->end2());
        if (a < 0 || b < 0) continue;  // a node no other process can name
        if (a > b) std::swap(a, b);
        if (!noted.insert(Break(a, b)).second) continue;
        note.spring->forEachNearParent(note.spacing, [&](const SpringML& parent) {
            const qint64 g = domain->getSpringGlobalID(static_cast<qint64>(parent.getId()));
            if (g < 0) return;
            mine.insert(mine.end(), {a, b, g});
        });
    }

    std::vector<int> offsets;
    const std::vector<qint64> all = didodave::allGathered(mine, context, &offsets);
    if (all.empty()) return;

    // Two processes that both compute a spring across their face both report its break.
    std::set<std::array<qint64, 3>> others;
    const int rank = domain->getRank();
    for (int r = 0; r + 1 < static_cast<int>(offsets.size()); ++r) {
        if (r == rank) continue;
        const auto end = static_cast<std::size_t>(offsets[static_cast<std::size_t>(r) + 1]);
        for (auto k = static_cast<std::size_t>(offsets[static_cast<std::size_t>(r)]); k + 2 < end; k += 3)
            if (noted.count(Break(all[k], all[k + 1])) == 0) others.insert({all[k], all[k + 1], all[k + 2]});
    }
    SpringList& springs = lattice->getSprings();
    for (const auto& [a, b, g] : others) {
        const qint64 local = domain->getSpringLocalID(g);
        if (local < 0 || local >= springs.size()) continue;  // not held here
        SpringML* spring = springs[static_cast<SpringList::Position>(local)];
        if (spring != nullptr && !spring->broken()) spring->incrementNearBrokenCount();
    }
}

void SBLattice::forceDisplacement() {
    if (Global::instance != nullptr) forceDisplacement(*Global::instance);
}

// ---------------------------------------------------------------- motion

void SBLattice::motion(Global& global) {
    const Lattice* main = global.lattice();
    if (main == nullptr) return;
    const LatticeMaterialParameters& rows = main->materialParameters();
    const DriverValues& values = global.values();
    const double dt = main->timestep();
    const double inertiaScale = values.timeStepRatioSquared;
    const double massScale = sbMassScale;
    const double g = values.gravity;
    const double spacing = global.getResolution();
    const bool spin = rotationalDof();
    const bool mpi = LatticeInterface::distributed();
    runZoneLoop([&](ZoneSB& zone) {
        if (!zone.isActive()) return;
        for (int index : zone.nodeIndices()) {
            NodeSB* node = zone.gridNode(static_cast<unsigned>(index));
            if (node == nullptr || (mpi && node->remoteMark()) || node->hasFlag(kOutOfMechanics | kHeld)) continue;
            const double rho = rows.row(node->materialIndex())[LatticeMaterialParameters::NodeMass];
            const double s = node->resolutionFactor();
            const double mass = inertiaScale * massScale * rho * s;
            const bool driven = node->hasFlag(sublatticenodeflags::kInterface);
            kavoro::Accumulator* force = node->forceAccumulators();
            DVect& v = node->velocity();
            if (!driven) {
                const double k = dt / mass;
                for (int i = 0; i < 3; ++i) v[i] += dampedForce(force[i].toDouble(), v[i]) * k;
            }
            for (int i = 0; i < 3; ++i) force[i].fromDouble(0.0);
            force[2].accumulate(-g * massScale * rho * s * s * s);

            const DVect step = v * dt;
            node->writablePosition() += step;
            node->displacement() += step;
            node->totalDisplacement() += step;

            if (spin) {
                kavoro::Accumulator* moment = node->momentAccumulators();
                if (!driven) {
                    const double inertia = inertiaScale * 0.1 * spacing * spacing * s * (massScale * rho * s);
                    const double k = dt / inertia;
                    DVect& w = node->angularVelocity();
                    for (int i = 0; i < 3; ++i) w[i] += dampedForce(moment[i].toDouble(), w[i]) * k;
                }
                for (int i = 0; i < 3; ++i) moment[i].fromDouble(0.0);
            }
        }
    });
}

void SBLattice::motion() {
    if (Global::instance != nullptr) motion(*Global::instance);
}

// ---------------------------------------------------------------- time step

double SBLattice::computeTimestep(const Global& global) {
    const Lattice* main = global.lattice();
    GridSB& grid = *grid_;
    double result = kNoTimestep;
    // Without material rows (a lattice whose materials were never set up) no node has a mass.
    if (main != nullptr && grid.zones().size() > 0 && main->materialParameters().count() > 0) {
        const LatticeMaterialParameters& rows = main->materialParameters();
        const std::vector<MaterialRecord>& materials = global.materials();
        const double* constants = global.getLatticeConstants();
        const double halfStiffness = 0.5 * constants[kStiffnessConstant];
        const double spacing = global.getResolution();

        runZoneLoop([](ZoneSB& zone) {
            if (!zone.isActive()) return;
            for (int index : zone.nodeIndices()) {
                if (NodeSB* node = zone.gridNode(static_cast<unsigned>(index))) {
                    node->setStiffnessSum(0.0);
                    node->setRotationalStiffnessSum(0.0);
                }
            }
        });
        // A spring's ends may lie in a zone another worker handles.  The stiffnesses are
        // computed zone by zone in parallel and added to the nodes afterwards on this thread,
        // zone after zone and spring after spring, so that every node's sums are taken in the
        // same order whatever the thread count.
        struct SpringStiffness {
            NodeSB* a;
            NodeSB* b;
            double kn;
            double kr;
        };
        ZoneVector& zones = grid.zones();
        std::vector<std::vector<SpringStiffness>> perZone(static_cast<std::size_t>(zones.size()));
        zones.forEachZone(
            [&](ZoneVector& z, ZoneVector::Position p, int, int) {
                ZoneSB& zone = *z[p];
                if (!zone.isActive()) return;
                std::vector<SpringStiffness>& out = perZone[static_cast<std::size_t>(p)];
                out.reserve(static_cast<std::size_t>(zone.getSprings().size()));
                for (ISpring* s : zone.getSprings()) {
                    auto* spring = static_cast<SpringSB*>(s);
                    if (spring->isInactive()) continue;
                    NodeSB* a = zone.gridNode(static_cast<unsigned>(spring->end1()));
                    NodeSB* b = zone.gridNode(static_cast<unsigned>(spring->end2()));
                    if (a == nullptr || b == nullptr || outOfMechanics(*a) || outOfMechanics(*b)) continue;
                    const double length = (referencePosition(*a) - referencePosition(*b)).mag();
                    const double kn =
                        springNormalStiffness(rows, *spring, *a, *b, materials, constants, halfStiffness, length);
                    double kr = 0.0;
                    if (spring->faceArea() != 0.0 && spring->joint() == nullptr && !spring->broken()) {
                        kr = 0.25 * length * length * kn;
                        if (const FlatJoint* flat = spring->flatJoint()) kr += kn * flat->radius * flat->radius;
                    }
                    out.push_back({a, b, kn, kr});
                }
            },
            0, 0);
        for (const std::vector<SpringStiffness>& springs : perZone) {
            for (const SpringStiffness& k : springs) {
                for (NodeSB* node : {k.a, k.b}) {
                    node->setStiffnessSum(node->stiffnessSum() + k.kn);
                    node->setRotationalStiffnessSum(node->rotationalStiffnessSum() + k.kr);
                }
            }
        }
        // One slot per thread index; the minimum does not depend on which thread saw a node.
        const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
        std::vector<double> perThread((pool != nullptr ? pool->services().size() : 0) + 1, kNoTimestep);
        runZoneLoop([&](ZoneSB& zone) {
            if (!zone.isActive()) return;
            const std::size_t thread = kavoro::ThreadPool::currentThreadIndex();
            double& slot = perThread[std::min(thread, perThread.size() - 1)];
            for (int index : zone.nodeIndices()) {
                const NodeSB* node = zone.gridNode(static_cast<unsigned>(index));
                if (node == nullptr || node->stiffnessSum() == 0.0 || outOfMechanics(*node)) continue;
                const double s = node->resolutionFactor();
                const double mass = rows.row(node->materialIndex())[LatticeMaterialParameters::NodeMass] * s;
                double dt = std::sqrt(mass / node->stiffnessSum());
                const double kr = node->rotationalStiffnessSum();
                if (kr > 0.0) dt = std::min(dt, std::sqrt(0.1 * s * mass * spacing * spacing / kr));
                slot = std::min(slot, dt);
            }
        });
        for (double slot : perThread) result = std::min(result, slot);
    }
    if (LatticeInterface::distributed()) {
        static const QString commTimer = QStringLiteral("SB comm time");
        static const QString mpiTimer = QStringLiteral("SB MPI comm time");
        kavoro::Timer::start(commTimer);
        kavoro::Timer::start(mpiTimer);
        double global = 0.0;
        const int code = MPI_Allreduce(&result, &global, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD);
        kavoro::Timer::stop(mpiTimer);
        kavoro::Timer::stop(commTimer);
        didodave::checkMpi(code, "MPI_Allreduce", QStringLiteral("taking the smallest sub-lattice time step"));
        result = global;
    }
    return result;
}

double SBLattice::computeTimestep() {
    return Global::instance != nullptr ? computeTimestep(*Global::instance) : kNoTimestep;
}

double updateSubLatticeTimestep(Global& global, bool useVoronoi) {
    SBLattice* sub = global.subLattice();
    const double step = sub != nullptr && sub->active() ? sub->computeTimestep(global) : 0.0;
    return applySubLatticeTimestep(global, step, useVoronoi);
}

double applySubLatticeTimestep(Global& global, double subLatticeStep, bool useVoronoi) {
    double t = subLatticeStep;
    if (!useVoronoi) t *= 1.08;
    // A sub-lattice without a step leaves everything as it is (the diagnostic " cannot
    // calculate sublattice timestep from lattice props" prints nothing).
    if (!(t > 0.0)) return t;
    DriverValues& values = global.values();
    const double intrinsic = values.mechanicalTimeStep;
    if (t < intrinsic || !(intrinsic > 0.0)) {
        // The sub-lattice sets the step.  Without a lattice step a mass scale of 0 would
        // leave the sub-lattice nodes without mass, so the sub-lattice's step is taken.
        values.timeStep = t;
        values.mechanicalTimeStep = t;
        if (Lattice* lattice = global.lattice()) lattice->setTimestep(t);
        sbMassScale = 1.0;
    } else {
        sbMassScale = intrinsic * intrinsic / (t * t);
    }
    return t;
}

} // namespace voduzavavedur
