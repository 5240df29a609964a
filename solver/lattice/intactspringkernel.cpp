// The spring loop of a force-displacement step that sums forces by node, with the springs of
// intact rock updated from their arrays: a plain loop over spring positions whose inputs are
// the row of constants, the end nodes' kinematic state and the spring's force, pore pressure
// and temperature change.  Every other spring, and any spring a row no longer describes or
// that is found over strength, is visited the general way, which also queues the breakage
// candidates: the arithmetic below is that of the general set-up and intact kernel, term for
// term, so a spring's force is the same bit for bit whichever way it went.

#include "driver/global.h"
#include "lattice/intactspringarrays.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "lattice/springprefetch.h"

#include <bit>

namespace voduzavavedur {

namespace {

// The lattice constant that scales a facet's stiffness.
constexpr int kBulkStiffnessConstant = 5;

using springflags::kGeneralWay;

bool sameBits(double a, double b) { return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b); }

// True while spring, at end indices e1, e2 of the gather's list, still takes the intact
// kernel from its row: the spring's own fields behind the row are vouched for by its row mark,
// which every write of them clears; its general-way flags and its ends (the list is rebuilt
// for a reordered spring list) are checked here.  A spring with a row had both ends inside
// the node array when the arrays were built, whose length has not changed since (else they
// were rebuilt), and the mark keeps its ends those, so the ends index the node array.
inline bool springHoldsRow(const SpringML& spring, std::uint32_t e1, std::uint32_t e2) {
    return spring.rowCurrent() && (spring.flags() & kGeneralWay) == 0 && spring.endsAre(e1, e2);
}

// True while the end nodes n1, n2 still have the materials and resolution factors of row.
inline bool nodesHoldRow(const Node* n1, const Node* n2, const IntactSpringArrays::Row& row) {
    return n1 != nullptr && n2 != nullptr && n1->materialIndex() == row.material1 &&
           n2->materialIndex() == row.material2 && sameBits(n1->resolutionFactor(), row.resolutionFactor1) &&
           sameBits(n2->resolutionFactor(), row.resolutionFactor2);
}

} // namespace

void Lattice::updateSpringChunkByArrays(const Global& global, SpringList::Position first, SpringList::Position end,
                                        int threadIndex, std::vector<BrokenSpringList>& broken) {
    using springprefetch::kDistance;
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    const std::vector<MaterialRecord>& materials = global.materials();
    BrokenSpringList* list = &broken[static_cast<std::size_t>(threadIndex)];
    SpringMechRecord record = springRecordBase(global, threadIndex);

    IntactSpringArrays& arrays = *intactArrays_;
    std::uint32_t* rowOf = arrays.rowIndices();
    const std::uint32_t* ends = arrays.ends();
    const IntactSpringArrays::Row* rows = arrays.rows();
    SpringForceGather& gather = *activeForceGather_;
    SpringML* const* springs = springs_.constData();
    Node* const* nodes = nodes_.constData();

    // The step's settings, taken once.
    const double dt = timestep_;
    const bool moments = gather.moments();
    const bool thermal = stepFlags_.thermalStrainOn;
    const bool capping = jointKernelSettings_.strengthCapping;
    const bool subLatticeActive = jointKernelSettings_.subLatticeActive;
    const int minimum = record.looseNodeCriterion;
    const double bulkStiffness = constants[kBulkStiffnessConstant];
    qsizetype dropped = 0;

    for (SpringList::Position i = first; i < end; ++i) {
        // The node-array entries of the ends two distances ahead (the ends come from the
        // gather's list, so no spring is read for them), then the nodes and the spring one distance
        // ahead.
        if (i + 2 * kDistance < end) {
            const std::size_t a = 2 * static_cast<std::size_t>(i + 2 * kDistance);
            springprefetch::endSlots(ends[a], ends[a + 1], nodes_);
        }
        if (i + kDistance < end) {
            const std::size_t a = 2 * static_cast<std::size_t>(i + kDistance);
            springprefetch::ends(ends[a], ends[a + 1], nodes_);
            springprefetch::spring(springs[i + kDistance]);
            // Facets of a Voronoi lattice have a row each, so rows are not always at hand; a row
            // may straddle two lines.
            if (const std::uint32_t r = rowOf[i + kDistance]; r != IntactSpringArrays::kGeneral) {
                __builtin_prefetch(rows + r);
                __builtin_prefetch(reinterpret_cast<const char*>(rows + r + 1) - 1);
            }
        }

        const std::uint32_t r = rowOf[i];
        if (r == IntactSpringArrays::kGeneral) {
            visitSpring(record, i, materials, constants, resolution, list);
            continue;
        }
        SpringML& spring = *springs[i];
        const IntactSpringArrays::Row& row = rows[r];
        const std::uint32_t e1 = ends[2 * static_cast<std::size_t>(i)];
        const std::uint32_t e2 = ends[2 * static_cast<std::size_t>(i) + 1];
        const Node* n1 = nullptr;
        const Node* n2 = nullptr;
        if (springHoldsRow(spring, e1, e2)) [[likely]] {
            n1 = nodes[e1];
            n2 = nodes[e2];
        }
        if (!nodesHoldRow(n1, n2, row)) [[unlikely]] {
            // Changed since the arrays were built: the general way from now on.
            rowOf[i] = IntactSpringArrays::kGeneral;
            ++dropped;
            visitSpring(record, i, materials, constants, resolution, list);
            continue;
        }
        // Springs on the boundary of a removed core keep working; the others of such nodes do not.
        if (((n1->flags() | n2->flags()) & nodeflags::kCoreRemoved) != 0) {
            gather.clearSlot(i);
            continue;
        }

        // Geometry and relative motion, as the set-up gives them.
        const kavoro::DVect d = n1->position() - n2->position();
        const double length = d.mag();
        kavoro::DVect dv = n1->velocity() - n2->velocity();
        const kavoro::DVect n = length > 0.0 ? d / length : d;
        const bool voronoi = row.faceArea != 0.0;
        const double kn = voronoi ? row.stiffness * (row.faceArea / length) * bulkStiffness / 2.0 : row.stiffness;
        kavoro::DVect arm1;
        kavoro::DVect arm2;
        if (moments) {
            if (voronoi) {
                // A facet's force acts at its centroid, not at the midpoint of the nodes.
                arm1 = n1->position() - spring.contactPoint();
                arm2 = spring.contactPoint() - n2->position();
                dv -= n1->angularVelocity().cross(arm1) + n2->angularVelocity().cross(arm2);
            } else {
                arm1 = d / 2.0;
                arm2 = arm1;
                dv -= (n1->angularVelocity() + n2->angularVelocity()).cross(arm1);
            }
        }

        // The intact kernel.
        const kavoro::DVect& force = spring.force();
        double normalForce = n.dot(force);
        kavoro::DVect shearForce = force - n * normalForce;
        const double shearRatio = voronoi ? 1.0 : 0.1;
        const double normalRate = n.dot(dv);
        const double thermalOpening = thermal ? spring.temperatureChange() * length * row.thermalExpansion : 0.0;
        const double increment = dt * kn * normalRate - kn * thermalOpening;
        normalForce += increment;
        shearForce += (dv - n * normalRate) * (dt * kn * shearRatio);
        const double pressureForce = (voronoi ? row.faceArea : row.area) * spring.porePressure();
        const double effectiveNormalForce = normalForce + pressureForce;

        if (!spring.isUnbreakable()) {
            // A node left with too few intact springs would drift free of the lattice.
            const bool endsKeepEnough = n1->intactSpringCount() > minimum && n2->intactSpringCount() > minimum;
            if (capping) {
                // No spring breaks: one loaded past a strength is held at nine tenths of it.
                if (endsKeepEnough) {
                    if (normalForce + pressureForce > row.tensileStrengthForce)
                        normalForce = 0.9 * (row.tensileStrengthForce - pressureForce);
                    if (voronoi && !subLatticeActive && normalForce + pressureForce > row.toughnessForce)
                        normalForce = 0.9 * (row.toughnessForce - pressureForce);
                }
            } else if (endsKeepEnough) {
                bool breaks = effectiveNormalForce > row.tensileStrengthForce;
                if (!breaks && !subLatticeActive)
                    breaks = voronoi && effectiveNormalForce > row.toughnessForce;
                else if (!breaks)
                    breaks = spring.nearBrokenCount() > 0 && effectiveNormalForce > 0.0;
                if (breaks) {
                    // A candidate: the general visit records it with its full record.
                    visitSpring(record, i, materials, constants, resolution, list);
                    continue;
                }
            }
        }

        // The force on end 2 (end 1 takes its negative), with its moments about the ends.
        const kavoro::DVect total = n * normalForce + shearForce;
        // Component by component: a copy of the whole vector goes through the stack.
        kavoro::DVect& stored = spring.force();
        stored.x() = total.x();
        stored.y() = total.y();
        stored.z() = total.z();
        // The ends came from the gather's own list and are the spring's (rowHolds), so the slot
        // takes the force without the check of a general store.
        // A lattice spring's force acts through one lever arm, so both ends take one moment.
        if (!moments)
            gather.storeListed(i, total, kavoro::DVect(), kavoro::DVect());
        else if (voronoi)
            gather.storeListed(i, total, arm1.cross(total), arm2.cross(total));
        else
            gather.storeListedOneMoment(i, total, arm1.cross(total));
        if (thermal) spring.setTemperatureChange(0.0);
    }
    if (dropped != 0) arrays.countDropped(dropped);
}

} // namespace voduzavavedur
