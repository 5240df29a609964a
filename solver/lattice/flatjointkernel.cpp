// The kernel of flat-joint springs: a ring of contacts between the two end nodes, each with its
// own force and bond.  A bonded contact breaks on its own in tension, by toughness or in shear;
// a broken one is a frictional contact that opens and closes under pore or fluid pressure.  The
// spring breaks in the visit in which its last contact breaks; at most one contact breaks per
// visit, so that the load of a broken contact is passed on to the others before they are tested.
//
// Where the processor has AVX, a visit first tries its ring side by side, four contacts to the
// lanes of a register (contactsInLanes): a ring whose contacts are all bonded, on a spring
// without a fluid joint, in which no contact would break.  A lane's add, subtract, multiply and
// comparison is the scalar one, and every expression keeps the scalar order of its operations
// (no reassociation, no fused multiply-add), so each lane gives the bits of the contact loop;
// the sums over the contacts are taken in contact order, lane after lane.  A ring that leaves
// that way (a broken contact, a fluid joint, a contact that would break, or a shear that only
// the root can tell from its limit) writes nothing and takes the contact loop.
//
// A spring of the common case (plainFlatJointVisit: no facet, joint crossing, fluid joint or
// model, in a step without thermal strain whose forces go to the slots) is set up the plain
// way: only the values the kernel reads, in the general set-up's operations, with the sums and
// the strength ratio of its pair of end materials from a table the step makes before its loop
// (prepareFlatJointPairs), so that no visit divides, takes a root for its strengths or reads a
// material record.
//
// In a step whose intact springs take no arrays, the springs of that case that the flat-joint
// arrays hold (FlatJointArrays) go through a loop of their own (updateSpringChunkWithFlatJoints):
// the row of their pair of end materials and resolution factors holds what the plain set-up
// would form of the table, and the arrays hold the flat joints' addresses, so that a visit
// reads the spring's live state, its end nodes and its flat joint alone, and, in a step that
// checks the springs (after a write that may have taken one off its row), the spring's visited
// line, to test what its row mark does not vouch for.  Its values are formed as the plain
// set-up forms them, and its ring goes the way of the plain visit, so it gives the same bits.

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/crackfluid.h"
#include "lattice/doublequad.h"
#include "lattice/flatjoint.h"
#include "lattice/flatjointarrays.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/shearlimit.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "lattice/springprefetch.h"
#include "lattice/springvisitbody.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <vector>

namespace voduzavavedur {

namespace {

// The shear strength of a contact grows with the rock's ratio of compressive to tensile
// strength, and never falls below its tensile strength.
constexpr double kShearStrengthSlope = 0.54;

// 1 / n for the contact counts of the usual rings, so that a visit of one need not divide.
constexpr double kContactShares[] = {0.0, 1.0 / 1, 1.0 / 2, 1.0 / 3, 1.0 / 4, 1.0 / 5, 1.0 / 6, 1.0 / 7, 1.0 / 8};

void loseIntactSpringUnlocked(Node& node) { node.setIntactSpringCount(node.intactSpringCount() - 1); }

void loseIntactSpring(Node& node) {
    SpinLockGuard guard(node.lockWord());
    loseIntactSpringUnlocked(node);
}

// Queues both ends of a spring that broke through for the losses after the loop.  Out of line,
// since few visits break a spring, so that the queue's growth stays out of the contact loop.
[[gnu::noinline, gnu::cold]] void queueIntactLosses(std::vector<std::vector<Node*>>& queues, int threadIndex,
                                                    Node& end1, Node& end2) {
    std::vector<Node*>& queue = queues[static_cast<std::size_t>(std::max(threadIndex, 0))];
    queue.push_back(&end1);
    queue.push_back(&end2);
}

// End node end (1 or 2) of the flat-joint spring of record: a lattice spring's from the node
// array, a sub-lattice spring's from the record.
Node& flatJointEnd(const SpringMechRecord& record, const NodeArray& nodes, int end) {
    if (record.spring == nullptr) return end == 1 ? *record.subLatticeNode1 : *record.subLatticeNode2;
    const SpringData& spring = record.target();
    return *nodes[static_cast<NodeArray::Position>(end == 1 ? spring.getNode1Index() : spring.getNode2Index())];
}

} // namespace

// The values of a visit that its contacts share, as the record, the spring and the end nodes
// give them.
struct FlatJointRing {
    int count = 0;             // contacts
    double perContact = 0.0;   // 1 / count
    bool voronoi = false;
    double pressureArea = 0.0;  // m2
    double porePressure = 0.0;  // Pa
    double thermalStrain = 0.0; // m
    double tensileLimit = 0.0;  // N, per contact
    double shearLimit = 0.0;    // N, per contact
    double toughnessLimit = 0.0;
    double poreForce = 0.0;     // N, the pore pressure's share of a contact
    double kn = 0.0;            // N/m, a contact's stiffness
    double k = 0.0;             // N s/m, its step increment
    bool testsAllowed = false;  // the bonds are tested
};

namespace {

// 1 / count, from the table for the usual rings.
[[gnu::always_inline]] inline double contactShare(int count) {
    return static_cast<std::size_t>(count) < std::size(kContactShares) ? kContactShares[static_cast<std::size_t>(count)]
                                                                        : 1.0 / count;
}

// A contact's shear strength over its tensile strength, for a rock of the given ratio of
// compressive to tensile strength.
[[gnu::always_inline]] inline double shearFactorOf(double strengthRatio) {
    return std::max(1.0, kShearStrengthSlope * strengthRatio - 1.0);
}

// The ring of count (> 0) contacts between end1 and end2 of a spring of pore pressure p, which
// is unbreakable or not, from the spring's face area and the set-up's values: cross-section
// area, stiffness kn, the spring's tensile and toughness forces, the shear factor
// (shearFactorOf), the pressure-area factor of a facet and the thermal strain.
[[gnu::always_inline]] inline FlatJointRing ringWith(int count, double p, bool unbreakable, const Node& end1,
                                                 const Node& end2, const JointKernelSettings& settings, double dt,
                                                 double faceArea, double area, double kn,
                                                 double tensileStrengthForce, double shearFactor,
                                                 double toughnessForce, double pressureAreaFactor,
                                                 double thermalStrain) {
    const double perContact = contactShare(count);
    const bool voronoi = faceArea != 0.0;
    const double pressureArea = voronoi ? area * pressureAreaFactor : area;
    const double tensileLimit = tensileStrengthForce * perContact;
    // Bonds are tested only where the lattice can spare a spring.
    const bool testsAllowed = !settings.strengthCapping && !unbreakable &&
                              end1.intactSpringCount() > settings.looseNodeCriterion &&
                              end2.intactSpringCount() > settings.looseNodeCriterion;
    // Every member given at once: a ring cleared first and filled after would be cleared by a
    // string instruction, dear on the way of every visit.
    return FlatJointRing{.count = count,
                         .perContact = perContact,
                         .voronoi = voronoi,
                         .pressureArea = pressureArea,
                         .porePressure = p,
                         .thermalStrain = thermalStrain,
                         .tensileLimit = tensileLimit,
                         .shearLimit = shearFactor * tensileLimit,
                         .toughnessLimit = toughnessForce * perContact,
                         .poreForce = (voronoi ? faceArea : pressureArea) * p * perContact,
                         .kn = kn,
                         .k = dt * kn * perContact,
                         .testsAllowed = testsAllowed};
}

// ringWith with the pore pressure and the unbreakable flag of spring.  Built for the spring's
// class, so that a lattice spring's pore pressure is read through the pool's layout for its
// size (SpringML::liveState) rather than the segment's head.
template <class Spring>
[[gnu::always_inline]] inline FlatJointRing ringOf(int count, const Spring& spring, const Node& end1,
                                               const Node& end2, const JointKernelSettings& settings, double dt,
                                               double faceArea, double area, double kn,
                                               double tensileStrengthForce, double shearFactor,
                                               double toughnessForce, double pressureAreaFactor,
                                               double thermalStrain) {
    return ringWith(count, spring.porePressure(), spring.hasFlag(springflags::kUnbreakable), end1, end2, settings,
                    dt, faceArea, area, kn, tensileStrengthForce, shearFactor, toughnessForce, pressureAreaFactor,
                    thermalStrain);
}

// The ring of a visit set up the general way, into record.
[[gnu::always_inline]] inline FlatJointRing ringSetUp(const SpringMechRecord& record, const SpringData& spring,
                                                  const FlatJoint& flat, const Node& end1, const Node& end2,
                                                  const JointKernelSettings& settings, double dt) {
    const int count = static_cast<int>(flat.contacts.size());
    if (count == 0) return FlatJointRing();
    const double thermalStrain =
        record.thermalStrainOn ? spring.temperatureChange() * record.length * record.thermalExpansion : 0.0;
    return ringOf(count, spring, end1, end2, settings, dt, spring.faceArea(), record.area, record.normalStiffness,
                  record.tensileStrengthForce, shearFactorOf(record.strengthRatio), record.toughnessForce,
                  settings.pressureAreaFactor, thermalStrain);
}

// The ring of record's flat-joint spring between end1 and end2 after the general set-up.
[[gnu::always_inline]] inline FlatJointRing flatJointRingOf(const SpringMechRecord& record, const Node& end1,
                                                            const Node& end2, const JointKernelSettings& settings,
                                                            double dt) {
    const SpringData& spring = record.target();
    return ringSetUp(record, spring, *spring.flatJoint(), end1, end2, settings, dt);
}

using quad::Quad;

// The forces on both end nodes and the moments about both ends of a ring stepped in lanes, x,
// y and z in lanes 0 to 2.  Registers rather than vectors, so that a visit's sums need not be
// cleared before the ring fills them.
struct RingSums {
    Quad forceOnNode1;
    Quad forceOnNode2;
    Quad momentOnNode1;
    Quad momentOnNode2;
};

// The vector of lanes 0 to 2 of v.
[[gnu::always_inline, gnu::target("avx")]] inline kavoro::DVect vectOf(Quad v) {
    return kavoro::DVect(v[0], v[1], v[2]);
}

// Rings of up to this many contacts go in lanes: two registers' worth.
constexpr int kLaneContacts = 8;

// v with the lanes that keep clears (keep's lanes are all ones or all zeros); v itself when
// full, where keep has every lane.
[[gnu::always_inline, gnu::target("avx")]] inline Quad kept(Quad v, Quad keep, bool full) {
    return full ? v : quad::andMask(v, keep);
}

// The arms of the four contacts of a group, by component.
struct GroupArms {
    Quad a1x, a1y, a1z;
    Quad a2x, a2y, a2z;
};

// The arms of group g (group index of contacts) as FJcontactRing::arm1 and arm2 give them: a
// disc's formed from its offsets and half span in the same operations, a ring's in pairs loaded.
// A disc's lanes past its last contact hold the half span alone; their forces are cleared.
[[gnu::always_inline, gnu::target("avx")]] inline GroupArms groupArms(const FJcontactRing& contacts,
                                                                      const FJcontactGroup& g, std::size_t index) {
    const Quad ax = _mm256_load_pd(g.armX), ay = _mm256_load_pd(g.armY), az = _mm256_load_pd(g.armZ);
    if (const FJarmGroup* second = contacts.secondArms()) [[unlikely]] {
        const FJarmGroup& s = second[index];
        return GroupArms{ax, ay, az, _mm256_load_pd(s.x), _mm256_load_pd(s.y), _mm256_load_pd(s.z)};
    }
    const kavoro::DVect& h = contacts.halfSpan();
    const Quad hx = quad::all(h.x()), hy = quad::all(h.y()), hz = quad::all(h.z());
    return GroupArms{ax - hx, ay - hy, az - hz, ax + hx, ay + hy, az + hz};
}

// The lanes of a group of inGroup (1 to 4) contacts as bits, lane k bit k.
constexpr int usedLaneBits(int inGroup) { return inGroup >= 4 ? 0xf : (1 << inGroup) - 1; }

// The lanes of a group of inGroup (1 to 4) contacts as a mask of all ones or all zeros a lane,
// and whether the group is full (every lane a contact's).
[[gnu::always_inline, gnu::target("avx")]] inline Quad usedLanes(int inGroup, bool& full) {
    const int used = usedLaneBits(inGroup);
    full = used == 0xf;
    return _mm256_castsi256_pd(_mm256_set_epi64x(used & 8 ? -1 : 0, used & 4 ? -1 : 0, used & 2 ? -1 : 0, -1));
}

// The inGroup (1 to 4) contacts of group g with their arms (its lanes past them belong to no
// contact) as the contact loop steps a bonded one, with the spring's normal nu and its ends'
// relative velocity dv: their forces by component in fx, fy and fz (lane k contact k) and by
// contact in force[k] = (x, y, z, 0); lanes past the last contact give +0.  False when a
// contact would break (or its shear lies too near its limit for the squares to tell), with the
// forces then of no use.
[[gnu::always_inline, gnu::target("avx")]] inline bool stepContactGroup(const FJcontactGroup& g,
                                                                        const GroupArms& arms, int inGroup,
                                                                        const kavoro::DVect& nu,
                                                                        const kavoro::DVect& dv,
                                                                        const kavoro::DVect& omega1,
                                                                        const kavoro::DVect& omega2,
                                                                        const FlatJointRing& ring, Quad& fx,
                                                                        Quad& fy, Quad& fz, Quad force[4]) {
    using quad::all;
    const Quad a1x = arms.a1x, a1y = arms.a1y, a1z = arms.a1z;
    const Quad a2x = arms.a2x, a2y = arms.a2y, a2z = arms.a2z;
    // A component of the group's four contacts to a register, each with one load.
    const Quad px = _mm256_load_pd(g.forceX), py = _mm256_load_pd(g.forceY), pz = _mm256_load_pd(g.forceZ);

    const Quad nux = all(nu.x()), nuy = all(nu.y()), nuz = all(nu.z());
    const Quad k = all(ring.k);
    // v = dv + omega1 x arm1 - omega2 x arm2, each cross product as DVect::cross forms it.
    const Quad w1x = all(omega1.x()), w1y = all(omega1.y()), w1z = all(omega1.z());
    const Quad w2x = all(omega2.x()), w2y = all(omega2.y()), w2z = all(omega2.z());
    const Quad vx = (all(dv.x()) + (w1y * a1z - w1z * a1y)) - (w2y * a2z - w2z * a2y);
    const Quad vy = (all(dv.y()) + (w1z * a1x - w1x * a1z)) - (w2z * a2x - w2x * a2z);
    const Quad vz = (all(dv.z()) + (w1x * a1y - w1y * a1x)) - (w2x * a2y - w2y * a2x);
    const Quad vn = nux * vx + nuy * vy + nuz * vz;
    const Quad presentNormal = nux * px + nuy * py + nuz * pz;
    const Quad fn = (presentNormal + vn * k) - all(ring.kn * ring.thermalStrain);
    const Quad fsx = (px - nux * presentNormal) + (vx - nux * vn) * k;
    const Quad fsy = (py - nuy * presentNormal) + (vy - nuy * vn) * k;
    const Quad fsz = (pz - nuz * presentNormal) + (vz - nuz * vn) * k;
    if (ring.testsAllowed) {
        const Quad load = all(ring.poreForce) + fn;
        Quad breaks = quad::greater(load, all(ring.tensileLimit));
        if (ring.voronoi) breaks = quad::orMask(breaks, quad::greater(load, all(ring.toughnessLimit)));
        // A shear not clearly below its limit (see shearlimit), one that is not a number too.
        const Quad shear2 = fsx * fsx + fsy * fsy + fsz * fsz;
        const Quad clear = all(ring.shearLimit * ring.shearLimit * shearlimit::kClearlyBelowShare);
        breaks = quad::orMask(breaks, _mm256_cmp_pd(shear2, clear, _CMP_NLT_UQ));
        if ((quad::lanes(breaks) & usedLaneBits(inGroup)) != 0) return false;
    }
    // The lanes past the last contact are cleared to +0, which leaves the sums as they are; a
    // group of four contacts keeps every lane.
    bool full = false;
    const Quad keep = usedLanes(inGroup, full);
    fx = kept(fsx + nux * fn, keep, full);
    fy = kept(fsy + nuy * fn, keep, full);
    fz = kept(fsz + nuz * fn, keep, full);
    quad::byElement(fx, fy, fz, force);
    return true;
}

// The moments about the ends of the forces fx, fy and fz of the inGroup (1 to 4) contacts of a
// group with arms, arm1 x force and arm2 x force, taken off aboutEnd1 and added to aboutEnd2 in
// contact order; lanes past the last contact give +0.
[[gnu::always_inline, gnu::target("avx")]] inline void addGroupMoments(const GroupArms& arms, int inGroup, Quad fx,
                                                                       Quad fy, Quad fz, Quad& aboutEnd1,
                                                                       Quad& aboutEnd2) {
    bool full = false;
    const Quad keep = usedLanes(inGroup, full);
    Quad moment1[4];
    Quad moment2[4];
    quad::byElement(kept(arms.a1y * fz - arms.a1z * fy, keep, full), kept(arms.a1z * fx - arms.a1x * fz, keep, full),
                    kept(arms.a1x * fy - arms.a1y * fx, keep, full), moment1);
    quad::byElement(kept(arms.a2y * fz - arms.a2z * fy, keep, full), kept(arms.a2z * fx - arms.a2x * fz, keep, full),
                    kept(arms.a2x * fy - arms.a2y * fx, keep, full), moment2);
#pragma GCC unroll 4
    for (int i = 0; i < 4; ++i) {
        aboutEnd1 = aboutEnd1 - moment1[i];
        aboutEnd2 = aboutEnd2 + moment2[i];
    }
}

// The count contacts of contacts stepped in its kGroups groups of four lanes (count past
// 4 (kGroups - 1)) with the spring's normal nu and its ends' relative velocity dv, their forces stored and their sums in sums; false with nothing written when
// a contact is broken or would break.
template <int kGroups, bool kEndOneForce>
[[gnu::always_inline, gnu::target("avx")]] inline bool contactGroupsInLanes(FJcontactRing& contacts, int count,
                                                                            const kavoro::DVect& nu,
                                                                            const kavoro::DVect& dv,
                                                                            const Node& end1, const Node& end2,
                                                                            const FlatJointRing& ring, bool moments,
                                                                            RingSums& sums) {
    constexpr int kLanes = 4 * kGroups;
    const bool* broken = contacts.brokenFlags();
    bool anyBroken = false;
    if (count == kLanes) {
        // The flags side by side, tested in one word.
        std::uint64_t flags = 0;
        std::memcpy(&flags, broken, kLanes);
        anyBroken = flags != 0;
    } else {
#pragma GCC unroll 8
        for (int i = 0; i < count; ++i) anyBroken |= broken[i];
    }
    if (anyBroken) return false;
    FJcontactGroup* const groups = contacts.groups();
    const kavoro::DVect& omega1 = end1.angularVelocity();
    const kavoro::DVect& omega2 = end2.angularVelocity();
    Quad fx[kGroups], fy[kGroups], fz[kGroups];
    Quad force[kLanes];
    // The moment sums in contact order from +0, as the loop takes them, group after group.
    Quad aboutEnd1 = quad::all(0.0);
    Quad aboutEnd2 = quad::all(0.0);
#pragma GCC unroll 2
    for (int g = 0; g < kGroups; ++g) {
        const int inGroup = std::min(count - 4 * g, 4);
        if (!stepContactGroup(groups[g], groupArms(contacts, groups[g], static_cast<std::size_t>(g)), inGroup, nu,
                              dv, omega1, omega2, ring, fx[g], fy[g], fz[g], force + 4 * g))
            return false;
    }

    // Four forces to a store a component; the lanes past the last contact take +0.
#pragma GCC unroll 2
    for (int g = 0; g < kGroups; ++g) {
        _mm256_store_pd(groups[g].forceX, fx[g]);
        _mm256_store_pd(groups[g].forceY, fy[g]);
        _mm256_store_pd(groups[g].forceZ, fz[g]);
    }
    // The moments after the stores, with the arms formed again: the stores may write any
    // memory as far as the compiler knows, so it reads the ring's arms anew rather than
    // keeping six registers of them from the contacts' velocities through their forces.
    if (moments) {
#pragma GCC unroll 2
        for (int g = 0; g < kGroups; ++g)
            addGroupMoments(groupArms(contacts, groups[g], static_cast<std::size_t>(g)), std::min(count - 4 * g, 4),
                            fx[g], fy[g], fz[g], aboutEnd1, aboutEnd2);
    }
    // The sums in contact order from +0, as the loop takes them.
    Quad onNode1 = quad::all(0.0);
    Quad onNode2 = quad::all(0.0);
#pragma GCC unroll 8
    for (int i = 0; i < kLanes; ++i) {
        if constexpr (kEndOneForce) onNode1 = onNode1 - force[i];
        onNode2 = onNode2 + force[i];
    }
    sums.forceOnNode1 = onNode1;
    sums.forceOnNode2 = onNode2;
    sums.momentOnNode1 = aboutEnd1;
    sums.momentOnNode2 = aboutEnd2;
    return true;
}

template <bool kEndOneForce>
[[gnu::always_inline, gnu::target("avx")]] inline bool ringWithoutFluidInLanes(FlatJoint& flat,
                                                                               const kavoro::DVect& nu,
                                                                               const kavoro::DVect& dv,
                                                                               const Node& end1, const Node& end2,
                                                                               const FlatJointRing& ring,
                                                                               bool moments, RingSums& sums);

// The ring of record's spring stepped in lanes, its contacts' forces stored and its sums in sums,
// when it may go that way (see the top of the file); false with nothing written otherwise.
template <bool kEndOneForce>
[[gnu::always_inline, gnu::target("avx")]] inline bool ringInLanes(const SpringMechRecord& record, FlatJoint& flat,
                                                                   const Node& end1, const Node& end2,
                                                                   const FlatJointRing& ring, bool moments,
                                                                   RingSums& sums) {
    if (record.spring != nullptr && record.spring->fjoint() != nullptr) return false;
    return ringWithoutFluidInLanes<kEndOneForce>(flat, record.normal, record.relativeVelocity, end1, end2, ring,
                                                 moments, sums);
}

// ringInLanes for a spring known to carry no fluid joint (whose extra block, on a cache line
// of the spring that a visit of the arrays reads nothing else from, then need not be read), with
// the spring's normal nu and its ends' relative velocity dv.
template <bool kEndOneForce>
[[gnu::always_inline, gnu::target("avx")]] inline bool ringWithoutFluidInLanes(FlatJoint& flat,
                                                                               const kavoro::DVect& nu,
                                                                               const kavoro::DVect& dv,
                                                                               const Node& end1, const Node& end2,
                                                                               const FlatJointRing& ring,
                                                                               bool moments, RingSums& sums) {
    const int count = ring.count;
    if (count == 0 || count > kLaneContacts) return false;
    // The squares tell a shear from its limit only for a limit whose square keeps its precision.
    if (ring.testsAllowed &&
        !(ring.shearLimit > shearlimit::kSquarableMin && ring.shearLimit < shearlimit::kSquarableMax))
        return false;
    // The usual rings fill one register; the sums then take four lanes.  A ring of four, the
    // most usual, is built for its count, which leaves its loops unrolled and its lanes whole.
    FJcontactRing& c = flat.contacts;
    if (count == 4) return contactGroupsInLanes<1, kEndOneForce>(c, 4, nu, dv, end1, end2, ring, moments, sums);
    if (count < 4) return contactGroupsInLanes<1, kEndOneForce>(c, count, nu, dv, end1, end2, ring, moments, sums);
    return contactGroupsInLanes<2, kEndOneForce>(c, count, nu, dv, end1, end2, ring, moments, sums);
}

} // namespace

template <bool kEndOneForce>
[[gnu::always_inline, gnu::target("avx")]] inline bool Lattice::flatJointRingInLanes(SpringMechRecord& record,
                                                                                     const Node& end1,
                                                                                     const Node& end2,
                                                                                     const FlatJointRing& ring) {
    SpringData& spring = record.target();
    FlatJoint& flat = *spring.flatJoint();
    RingSums sums;
    if (!ringInLanes<kEndOneForce>(record, flat, end1, end2, ring, rotationalDof_, sums)) return false;
    if constexpr (kEndOneForce) record.forceOnNode1 = vectOf(sums.forceOnNode1);
    record.forceOnNode2 = vectOf(sums.forceOnNode2);
    record.momentOnNode1 = vectOf(sums.momentOnNode1);
    record.momentOnNode2 = vectOf(sums.momentOnNode2);
    spring.force() = record.forceOnNode2;
    return true;
}

template <bool kEndOneForce>
[[gnu::always_inline]] inline void Lattice::flatJointSpringKernel(SpringMechRecord& record, Node& end1, Node& end2,
                                                                    const FlatJointRing& ring, bool unitTimeStep,
                                                                    bool deferIntactLoss) {
    SpringData& spring = record.target();
    // Null for a sub-lattice spring, which carries no fluid joint.
    SpringML* latticeSpring = record.spring;
    FlatJoint& flat = *spring.flatJoint();
    const JointKernelSettings& settings = jointKernelSettings_;
    const double dt = unitTimeStep ? 1.0 : timestep_;
    const int count = ring.count;
    if (count == 0) return;
    const double perContact = ring.perContact;
    const kavoro::DVect nu = record.normal;
    const kavoro::DVect& dv = record.relativeVelocity;
    const bool voronoi = ring.voronoi;
    const double pressureArea = ring.pressureArea;
    const double contactPressureArea = pressureArea * perContact;
    const double p = ring.porePressure;
    const kavoro::DVect& omega1 = end1.angularVelocity();
    const kavoro::DVect& omega2 = end2.angularVelocity();
    const double thermalStrain = ring.thermalStrain;

    const double tensileLimit = ring.tensileLimit;
    const double shearLimit = ring.shearLimit;
    const double toughnessLimit = ring.toughnessLimit;

    FJoint* fluid = latticeSpring != nullptr ? latticeSpring->fjoint() : nullptr;
    bool coupledFluid = record.fluidCoupled && fluid != nullptr;
    // The spring broke in this visit and its joint is made after the loop.
    bool jointPending = false;
    const bool noNegative = settings.negativePressureAllowance == 0.0;
    double pn = 0.0;
    double dp = 0.0;
    double series = 1.0;
    bool packed = false;
    if (fluid != nullptr) {
        pn = fluid->pressure;
        dp = fluid->pressure - p;
        fluid->updateProppantState(settings.maxProppantFraction, record.normalForce, p, pressureArea);
        packed = fluid->proppantConcentration / settings.packedConcentration >= 1.0;
        // A packed bed takes part of the fluid pressure in series with the rock.
        if (spring.broken() && fluid->proppantStress != 0.0 && fluid->aperture != 0.0)
            series = record.normalStiffness /
                     ((settings.fluidModulus / fluid->aperture) * pressureArea + record.normalStiffness);
    }
    const double pf = fluid != nullptr ? fluid->pressure : 0.0;

    // The sums are kept in locals through the contact loop and stored once after it, in the
    // same order of additions.  The spring's force is the sum of the same terms as the force on
    // end node 2, from the same zero, so it is that sum.
    kavoro::DVect forceOnNode1;
    kavoro::DVect forceOnNode2;
    kavoro::DVect momentOnNode1;
    kavoro::DVect momentOnNode2;
    const bool moments = rotationalDof_;
    // The pore pressure's share of a contact, the same for every contact of the visit.
    const double poreForce = ring.poreForce;
    // A contact's stiffness and its step increment; both change only where a cracking facet
    // stiffens back (below).
    double kn = ring.kn;
    double k = ring.k;

    const bool testsAllowed = ring.testsAllowed;
    bool brokeThisVisit = false;
    bool membershipDone = false;

    FJcontactRing& contacts = flat.contacts;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        // The contact's values, read once; a value the visit changes is written back where it
        // changes.
        const bool contactBroken = contacts.broken(i);
        const kavoro::DVect arm1 = contacts.arm1(i);
        const kavoro::DVect arm2 = contacts.arm2(i);
        const kavoro::DVect presentForce = contacts.force(i);
        double gap = contacts.gap(i);

        // Once a Voronoi facet starts to crack and carries fluid, its contacts stiffen back to
        // the lattice value.
        if (coupledFluid && voronoi && !spring.broken() && contactBroken) {
            record.normalStiffness = record.latticeStiffness;
            kn = record.normalStiffness;
            k = dt * kn * perContact;
        }

        const kavoro::DVect v = dv + omega1.cross(arm1) - omega2.cross(arm2);
        const double vn = nu.dot(v);
        const kavoro::DVect vs = v - nu * vn;
        const double presentNormal = nu.dot(presentForce);
        const kavoro::DVect presentShear = presentForce - nu * presentNormal;

        double fn = 0.0;
        kavoro::DVect fs;
        if (!contactBroken) {
            fn = presentNormal + vn * k - kn * thermalStrain;
            fs = presentShear + vs * k;
            if (!brokeThisVisit && testsAllowed) {
                bool breaks = false;
                if (poreForce + fn > tensileLimit || (voronoi && poreForce + fn > toughnessLimit)) {
                    breaks = true;
                    fn = 0.0;
                    fs = kavoro::DVect();
                } else if (shearlimit::exceeds(fs, shearLimit)) {
                    breaks = true;
                }
                if (breaks) {
                    contacts.setBroken(i, true);
                    contacts.setGap(i, 0.0);
                    brokeThisVisit = true;
                    ++flat.brokenCount;
                    if (flat.brokenCount == count) {
                        if (deferIntactLoss) {
                            queueIntactLosses(pendingIntactLosses_, record.threadIndex, end1, end2);
                        } else {
                            loseIntactSpring(end1);
                            loseIntactSpring(end2);
                        }
                        // The crack's joint is made after the loop, in spring order; the
                        // visit goes on as coupled to it.
                        jointPending = record.fluidCoupled && fluidNetwork_ != nullptr && latticeSpring != nullptr &&
                                       fluid == nullptr && !latticeSpring->isSubLatticeSpring();
                        coupledFluid = record.fluidCoupled && (fluid != nullptr || jointPending);
                    }
                    if (coupledFluid) {
                        // The bond's load is handed to the fluid as a pressure change.
                        if (!(noNegative || fn < 0.0)) pn += -presentNormal / pressureArea;
                        fn = presentNormal;
                    }
                }
            }
        } else {
            if (!membershipDone && latticeSpring != nullptr && !spring.isSubLatticeSpring()) {
                clusterMembershipAtVisit(record, *latticeSpring);
                membershipDone = true;
            }
            const double dn = vn * k - thermalStrain * kn;
            if (fluid == nullptr) {
                if (gap <= 0.0) {
                    fn = presentNormal + dn;
                    fs = presentShear + vs * k;
                    gap = 0.0;
                    const double load = p * contactPressureArea + fn;
                    if (load >= 0.0) {
                        gap = fn / k;
                        fs = kavoro::DVect();
                        fn = -p * contactPressureArea;
                    } else {
                        const double frictionLimit = -load * flat.friction;
                        const double shear = fs.mag();
                        if (shear > frictionLimit) fs *= frictionLimit / shear;
                    }
                } else {
                    gap += vn * dt - thermalStrain;
                    if (gap < 0.0) {
                        gap = 0.0;
                        fn = presentNormal;
                        fs = presentShear;
                    } else {
                        fn = -p * contactPressureArea;
                    }
                }
            } else {
                const bool pressureUpdating = record.fluidCoupled && !record.simplifiedFluidLogic;
                const auto moveAperture = [&] {
                    if (!settings.allowApertureChange) return;
                    fluid->aperture = crackfluid::movedAperture(fluid->aperture, dt * vn * perContact,
                                                                settings.apertureLimit, fluid->injectionRate != 0.0);
                };
                if (!pressureUpdating) {
                    moveAperture();
                    fn = presentNormal + dn - series * dp * contactPressureArea;
                    if (gap <= 0.0 || packed) {
                        const double load = pf * contactPressureArea + fn;
                        if (load > 0.0) {
                            gap = gap <= 0.0 ? load / kn : gap + vn * dt;
                            fn = -pf * contactPressureArea;
                        }
                    } else {
                        gap += vn * dt - thermalStrain;
                        if (gap < 0.0)
                            gap = 0.0;
                        else
                            fn = -pf * contactPressureArea;
                    }
                } else {
                    if (fluid->group != nullptr) moveAperture();
                    pn -= dn / pressureArea;
                    fn = dn - series * dp * contactPressureArea + presentNormal;
                    if (gap == 0.0 || packed) {
                        const double load = pn * contactPressureArea + record.normalForce;
                        gap = std::max(0.0, gap + load / kn);
                        if (load >= 0.0) fn = -pn * contactPressureArea;
                    } else {
                        gap = std::max(0.0, gap + pressureArea * dp / (count * kn));
                    }
                }
                fs = kavoro::DVect();
            }
            contacts.setGap(i, gap);
        }

        // Component by component, so that the force goes from registers to the contact and the
        // sums without a round trip through the stack.
        const kavoro::DVect force(fs.x() + nu.x() * fn, fs.y() + nu.y() * fn, fs.z() + nu.z() * fn);
        contacts.setForce(i, force);
        if constexpr (kEndOneForce) forceOnNode1 -= force;
        forceOnNode2 += force;
    }
    // The moments of the contacts' forces as they were just stored, summed in contact order
    // in a pass of their own, which keeps their sums in registers.
    if (moments) {
        for (std::size_t i = 0; i < contacts.size(); ++i) {
            const kavoro::DVect force = contacts.force(i);
            momentOnNode1 -= contacts.arm1(i).cross(force);
            momentOnNode2 += contacts.arm2(i).cross(force);
        }
    }

    if (coupledFluid) {
        if (voronoi && !spring.broken()) record.normalStiffness = record.latticeStiffness;
        if (flat.brokenCount > 0)
            spring.setBulkFactor(record.normalStiffness * (static_cast<double>(count) / flat.brokenCount) /
                                 pressureArea);
        if (pn < 0.0 && noNegative) {
            // The fluid cannot pull: the suction it would need is carried by the contacts.
            const kavoro::DVect share = nu * (pf * contactPressureArea);
            for (std::size_t i = 0; i < flat.contacts.size(); ++i)
                flat.contacts.setForce(i, flat.contacts.force(i) + share);
            const kavoro::DVect total = nu * (pf * pressureArea);
            if constexpr (kEndOneForce) forceOnNode1 -= total;
            forceOnNode2 += total;
            pn = 0.0;
        }
        if (jointPending) {
            auto& queues = pendingCrackJoints_;
            const auto index = static_cast<std::size_t>(std::max(record.threadIndex, 0));
            if (index >= queues.size()) queues.resize(index + 1);
            queues[index].push_back({latticeSpring, pn});
        }
        if (fluid != nullptr && fluid->state) {
            SpinLockGuard guard(fluid->lock);
            fluid->pressure = pn;
        }
    }

    if constexpr (kEndOneForce) record.forceOnNode1 = forceOnNode1;
    record.forceOnNode2 = forceOnNode2;
    record.momentOnNode1 = momentOnNode1;
    record.momentOnNode2 = momentOnNode2;
    spring.force() = forceOnNode2;

    if (fluid != nullptr) {
        spring.setPorePressure(fluid->pressure);
        if ((!record.fluidCoupled || record.simplifiedFluidLogic) && settings.allowApertureChange) {
            const double change = crackfluid::refreshVolume(*fluid, settings.fluidJointFactor);
            crackfluid::addClusterVolumeChange(*this, record.threadIndex, *fluid, change);
        }
    }

    if (brokeThisVisit && flat.brokenCount == count) {
        spring.setBroken(true);
        spring.setCounter(changeCount_, true);
        if (latticeSpring != nullptr) countBrokenSpringOnce(*latticeSpring);
        spring.setBreakTime(settings.simulationTime);
    }
}

void Lattice::updateFlatJointSpring(SpringMechRecord& record, bool unitTimeStep) {
    if (FlatJoint::contactLanes()) {
        updateFlatJointSpringInLanes(record, unitTimeStep);
        return;
    }
    Node& end1 = flatJointEnd(record, nodes_, 1);
    Node& end2 = flatJointEnd(record, nodes_, 2);
    const FlatJointRing ring =
        flatJointRingOf(record, end1, end2, jointKernelSettings_, unitTimeStep ? 1.0 : timestep_);
    flatJointSpringKernel<true>(record, end1, end2, ring, unitTimeStep, false);
}

void Lattice::updateFlatJointSpringInLanes(SpringMechRecord& record, bool unitTimeStep) {
    Node& end1 = flatJointEnd(record, nodes_, 1);
    Node& end2 = flatJointEnd(record, nodes_, 2);
    const FlatJointRing ring =
        flatJointRingOf(record, end1, end2, jointKernelSettings_, unitTimeStep ? 1.0 : timestep_);
    if (!flatJointRingInLanes<true>(record, end1, end2, ring))
        flatJointSpringKernel<true>(record, end1, end2, ring, unitTimeStep, false);
}

void Lattice::visitFlatJointSpringInLanes(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                                          const double* constants, double resolution) {
    Node* ends[2];
    if (!setUpSpringBody<true>(record, materials, constants, resolution, ends)) return;
    const FlatJointRing ring = flatJointRingOf(record, *ends[0], *ends[1], jointKernelSettings_, timestep_);
    SpringForceGather* gather = directSlotGather(record);
    if (gather == nullptr) {
        if (!flatJointRingInLanes<true>(record, *ends[0], *ends[1], ring))
            flatJointSpringKernel<true>(record, *ends[0], *ends[1], ring, false, true);
        applySpringForces(record);
        return;
    }
    if (!flatJointRingInLanes<false>(record, *ends[0], *ends[1], ring))
        flatJointSpringKernel<false>(record, *ends[0], *ends[1], ring, false, true);
    storeVisitedForce(*gather, record, record.forceOnNode2, record.momentOnNode1, record.momentOnNode2);
}

void Lattice::visitFlatJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                                   const double* constants, double resolution) {
    if (flatJointMaterials_ != 0 && record.position >= 0 && record.subLatticeSpring == nullptr &&
        (FlatJoint::contactLanes() ? plainFlatJointVisitInLanes(record, *activeForceGather_)
                                   : plainFlatJointVisit(record, *activeForceGather_)))
        return;
    visitFlatJointSpringInGeneral(record, materials, constants, resolution);
}

void Lattice::visitFlatJointSpringInGeneral(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                                            const double* constants, double resolution) {
    if (FlatJoint::contactLanes()) {
        visitFlatJointSpringInLanes(record, materials, constants, resolution);
        return;
    }
    // The set-up has found the end nodes already; the kernel takes them from it.
    Node* ends[2];
    if (!setUpSpringBody<true>(record, materials, constants, resolution, ends)) return;
    const FlatJointRing ring = flatJointRingOf(record, *ends[0], *ends[1], jointKernelSettings_, timestep_);
    SpringForceGather* gather = directSlotGather(record);
    if (gather == nullptr) {
        flatJointSpringKernel<true>(record, *ends[0], *ends[1], ring, false, true);
        applySpringForces(record);
        return;
    }
    // Only end 2's force goes to the slot, so the kernel need not sum end 1's.
    flatJointSpringKernel<false>(record, *ends[0], *ends[1], ring, false, true);
    storeVisitedForce(*gather, record, record.forceOnNode2, record.momentOnNode1, record.momentOnNode2);
}

qsizetype Lattice::plainFlatJointVisitCount() const {
    qsizetype count = 0;
    for (const ThreadCount& thread : plainFlatJointVisits_) count += thread.count;
    return count + flatJointArrayVisitCount();
}

qsizetype Lattice::flatJointArrayVisitCount() const {
    qsizetype count = 0;
    for (const ThreadCount& thread : flatJointArrayVisits_) count += thread.count;
    return count;
}

void Lattice::prepareFlatJointPairs(const Global& global, std::size_t threads) {
    plainFlatJointVisits_.assign(threads, ThreadCount());
    const std::vector<MaterialRecord>& materials = global.materials();
    const LatticeMaterialParameters& rows = materialParameters_;
    const std::size_t count = std::min<std::size_t>(materials.size(), static_cast<std::size_t>(rows.count()));
    // Past this many materials the table would cost a step more than it saves.
    constexpr std::size_t kMostMaterials = 64;
    flatJointMaterials_ = 0;
    if (count == 0 || count > kMostMaterials) return;
    flatJointPairs_.resize(count * count);
    for (std::size_t a = 0; a < count; ++a) {
        for (std::size_t b = 0; b < count; ++b) {
            const MaterialRecord& m1 = materials[a];
            const MaterialRecord& m2 = materials[b];
            const LatticeMaterialParameters::Row& p1 = rows.row(static_cast<int>(a));
            const LatticeMaterialParameters::Row& p2 = rows.row(static_cast<int>(b));
            FlatJointPair& pair = flatJointPairs_[a * count + b];
            // The terms of the general set-up (springsetup::setUpMaterial) that the end nodes'
            // resolution factors do not enter, formed as it forms them.
            pair.stiffnessSum =
                p1[LatticeMaterialParameters::NormalStiffness] + p2[LatticeMaterialParameters::NormalStiffness];
            pair.tensileSum = p1[LatticeMaterialParameters::TensileForce] + p2[LatticeMaterialParameters::TensileForce];
            pair.shearFactor = shearFactorOf((m1.ucs + m2.ucs) / (m1.tensileStrength + m2.tensileStrength));
            // Between two anisotropic materials the set-up reads the spring's direction.
            pair.plain = !(m1.anisotropic && m2.anisotropic);
        }
    }
    flatJointMaterials_ = static_cast<int>(count);
}

namespace {

// The relative velocity, length and unit vector of the span between the ends n1 and n2 of a
// spring, as the general set-up forms them.  DVect::mag's root of the square, taken here by
// the instruction itself: std::sqrt is a call to the library here (which the spills around it
// make dearer still), on the chain from the positions to the normal that every contact waits
// for.  Both give the correctly rounded root; a square is never negative, so no error is left
// unreported.  Coincident nodes give a zero normal: no normal force.
[[gnu::always_inline]] inline FlatJointSpan spanBetween(const Node& n1, const Node& n2) {
    FlatJointSpan span;
    const kavoro::DVect d = n1.position() - n2.position();
    span.dv = n1.velocity() - n2.velocity();
    const __m128d square = _mm_set_sd(d.mag2());
    span.length = _mm_cvtsd_f64(_mm_sqrt_sd(square, square));
    span.normal = span.length > 0.0 ? d / span.length : d;
    return span;
}

} // namespace

[[gnu::always_inline]] inline bool Lattice::plainFlatJointSetUp(SpringMechRecord& record, Node** ends,
                                                                FlatJointRing& ring) {
    const auto materialCount = static_cast<unsigned>(flatJointMaterials_);
    if (materialCount == 0) return false;
    SpringML& spring = *record.spring;
    Node* n1 = nodes_.constData()[spring.getNode1Index()];
    Node* n2 = nodes_.constData()[spring.getNode2Index()];
    // What the general set-up would skip or do otherwise: ends at a removed core, a facet,
    // a joint crossing, a fixed normal, a model, multipliers to draw; and a fluid joint, for
    // which the kernel reads forces the set-up leaves in the record.  A fluid joint and a fixed
    // normal both live in the extra block: without one the spring has neither, and its zero
    // normal need not be squared to tell.
    if (n1->hasFlag(nodeflags::kCoreRemoved) || n2->hasFlag(nodeflags::kCoreRemoved)) return false;
    if (spring.springModel() != nullptr || spring.variabilityFactorPending() ||
        (spring.hasExtraBlock() && (spring.fjoint() != nullptr || spring.springNormal().mag2() > 0.0)) ||
        spring.joint() != nullptr || spring.faceArea() != 0.0)
        return false;
    FlatJoint& flat = *spring.flatJoint();
    const int count = static_cast<int>(flat.contacts.size());
    if (count == 0) return false;
    const auto m1 = static_cast<unsigned>(n1->materialIndex());
    const auto m2 = static_cast<unsigned>(n2->materialIndex());
    if (m1 >= materialCount || m2 >= materialCount) return false;
    const FlatJointPair& pair = flatJointPairs_[m1 * materialCount + m2];
    if (!pair.plain) return false;

    // The set-up's values that the kernel reads, each formed as the general set-up forms it.
    const FlatJointSpan span = spanBetween(*n1, *n2);
    record.relativeVelocity = span.dv;
    record.length = span.length;
    record.normal = span.normal;
    record.shearForce = kavoro::DVect();
    record.normalForce = 0.0;
    record.previousNormalForce = 0.0;
    const double o = (n1->resolutionFactor() + n2->resolutionFactor()) / 2.0;
    record.area = record.areaScale * o * o;
    record.normalStiffness = pair.stiffnessSum * record.halfStiffnessFactor * o;
    record.tensileStrengthForce = pair.tensileSum * o * o / 2.0;
    // Without a facet the kernel reads no toughness, and a step of this way no thermal strain.
    ring = ringOf(count, spring, *n1, *n2, jointKernelSettings_, timestep_, 0.0, record.area, record.normalStiffness,
                  record.tensileStrengthForce, pair.shearFactor, 0.0, 0.0, 0.0);
    ends[0] = n1;
    ends[1] = n2;
    return true;
}

[[gnu::always_inline]] inline void Lattice::plainFlatJointStore(const SpringMechRecord& record,
                                                                SpringForceGather& gather,
                                                                const kavoro::DVect& force,
                                                                const kavoro::DVect& moment1,
                                                                const kavoro::DVect& moment2) {
    ++plainFlatJointVisits_[static_cast<std::size_t>(record.threadIndex)].count;
    const SpringML& spring = *record.spring;
    if (spring.isInactive()) [[unlikely]] {
        gather.clearSlot(record.position);
        return;
    }
    // The store writes whatever emptying the slot would.
    gather.store(record.position, spring.getNode1Index(), spring.getNode2Index(), force, moment1, moment2);
}

bool Lattice::plainFlatJointVisit(SpringMechRecord& record, SpringForceGather& gather) {
    Node* ends[2];
    FlatJointRing ring;
    if (!plainFlatJointSetUp(record, ends, ring)) return false;
    flatJointSpringKernel<false>(record, *ends[0], *ends[1], ring, false, true);
    plainFlatJointStore(record, gather, record.forceOnNode2, record.momentOnNode1, record.momentOnNode2);
    return true;
}

// Flattened, so that the gather's store is built in rather than called, with its arguments
// passed on the stack.
[[gnu::flatten]] bool Lattice::plainFlatJointVisitInLanes(SpringMechRecord& record, SpringForceGather& gather) {
    Node* ends[2];
    FlatJointRing ring;
    if (!plainFlatJointSetUp(record, ends, ring)) return false;
    SpringML& spring = *record.spring;
    RingSums sums;
    if (!ringInLanes<false>(record, *spring.flatJoint(), *ends[0], *ends[1], ring, rotationalDof_, sums)) {
        flatJointSpringKernel<false>(record, *ends[0], *ends[1], ring, false, true);
        plainFlatJointStore(record, gather, record.forceOnNode2, record.momentOnNode1, record.momentOnNode2);
        return true;
    }
    // The sums go straight to the spring and the slot; the record, which nothing reads after a
    // plain visit, does not take them.
    const kavoro::DVect force = vectOf(sums.forceOnNode2);
    spring.force() = force;
    plainFlatJointStore(record, gather, force, vectOf(sums.momentOnNode1), vectOf(sums.momentOnNode2));
    return true;
}

bool Lattice::prepareFlatJointArrays(const Global& global, bool allowed) {
    flatJointArrayVisits_.assign(plainFlatJointVisits_.size(), ThreadCount());
    // Without a flat joint in the process no spring would take a row: a lattice of joint
    // springs, say, makes no arrays of positions and flat joints for nothing.
    if (!allowed || !flatJointArraysEnabled_ || flatJointMaterials_ == 0 || activeForceGather_ == nullptr ||
        !FlatJoint::contactLanes() || !FlatJoint::anyExists())
        return false;
    // The arrays take the springs' ends from the gather's incidence list, current from here on.
    activeForceGather_->refresh(nodes_, springs_, [this] { return breakOrderIds(); });
    if (!flatJointArrays_) flatJointArrays_ = std::make_unique<FlatJointArrays>();
    flatJointArrays_->prepare(*this, global, springRecordBase(global, 0), activeForceGather_->ends(),
                              activeForceGather_->buildCount());
    return flatJointArrays_->flatJointCount() > 0;
}

void Lattice::visitSpringOutOfLine(SpringMechRecord& record, SpringList::Position position,
                                   const std::vector<MaterialRecord>& materials, const double* constants,
                                   double resolution, BrokenSpringList* broken) {
    visitSpring(record, position, materials, constants, resolution, broken);
}

namespace {

// The store of a visit from the flat-joint arrays, whose ends came from the gather's own list
// and are the spring's: an inactive spring's slot emptied, else its force and moments.
[[gnu::always_inline]] inline void listedFlatJointStore(const SpringMechRecord& record, SpringForceGather& gather,
                                                        const kavoro::DVect& force, const kavoro::DVect& moment1,
                                                        const kavoro::DVect& moment2) {
    if (record.spring->isInactive()) [[unlikely]] {
        gather.clearSlot(record.position);
        return;
    }
    gather.storeListedTwoMoments(record.position, force, moment1, moment2);
}

} // namespace

void Lattice::flatJointRowInGeneral(SpringMechRecord& record, const FlatJointRow& row, const kavoro::DVect& dv,
                                    double length, const kavoro::DVect& normal, Node& end1, Node& end2,
                                    SpringForceGather& gather) {
    // The rest of the plain set-up, which only the kernel reads, and the ring the visit formed,
    // formed again from the same values.
    record.relativeVelocity = dv;
    record.length = length;
    record.normal = normal;
    record.shearForce = kavoro::DVect();
    record.normalForce = 0.0;
    record.previousNormalForce = 0.0;
    record.area = row.area;
    record.normalStiffness = row.normalStiffness;
    record.tensileStrengthForce = row.tensileStrengthForce;
    const FlatJointRing ring = ringOf(static_cast<int>(record.spring->flatJoint()->contacts.size()), *record.spring,
                                      end1, end2, jointKernelSettings_, timestep_, 0.0, row.area, row.normalStiffness,
                                      row.tensileStrengthForce, row.shearFactor, 0.0, 0.0, 0.0);
    flatJointSpringKernel<false>(record, end1, end2, ring, false, true);
    listedFlatJointStore(record, gather, record.forceOnNode2, record.momentOnNode1, record.momentOnNode2);
}

namespace {

// True while spring, at position s of the arrays' list of ends, still takes its visits from
// its row: the spring's own fields behind the row are vouched for by its mark, which every
// write of them clears; its general-way and unbreakable flags and its ends are checked here.
// The mark keeps the ends those of the build, whose node array has not changed length since
// (else the arrays were rebuilt), so the ends index the node array.
[[gnu::always_inline]] inline bool springHoldsFlatJointRow(const SpringML& spring, const std::uint32_t* ends,
                                                           std::size_t s) {
    return spring.flatJointRowCurrent() &&
           (spring.flags() & (springflags::kGeneralWay | springflags::kUnbreakable)) == 0 &&
           spring.endsAre(ends[2 * s], ends[2 * s + 1]);
}

} // namespace

// The visit of a spring from its row: the plain visit's set-up with the row's values, which
// are those of its table of pairs (FlatJointArrays), then its ring in lanes or the kernel.
// False, with nothing written, for a spring that plainFlatJointSetUp would refuse for what the
// arrays do not vouch for (a removed core at an end, an empty ring).
[[gnu::always_inline, gnu::target("avx")]] inline bool Lattice::arrayFlatJointVisit(SpringMechRecord& record,
                                                                                    SpringForceGather& gather,
                                                                                    const FlatJointRow& row,
                                                                                    FlatJoint& flat, Node* n1,
                                                                                    Node* n2,
                                                                                    const FlatJointSpan& span,
                                                                                    HeldRecordSums* held) {
    if (n1->hasFlag(nodeflags::kCoreRemoved) || n2->hasFlag(nodeflags::kCoreRemoved)) return false;
    const int count = static_cast<int>(flat.contacts.size());
    if (count == 0) return false;
    SpringML& spring = *record.spring;

    // The set-up's values that the kernel reads are in the span, in registers or on the stack:
    // the lanes read them from there, and only a ring that leaves them for the kernel puts them
    // in the record.  A spring with a row is not unbreakable (the flag keeps it off the rows).
    const FlatJointRing ring = ringWith(count, spring.porePressure(), false, *n1, *n2, jointKernelSettings_,
                                        timestep_, 0.0, row.area, row.normalStiffness, row.tensileStrengthForce,
                                        row.shearFactor, 0.0, 0.0, 0.0);
    RingSums sums;
    // The spring's mark vouches for its carrying no fluid joint.
    if (!ringWithoutFluidInLanes<false>(flat, span.normal, span.dv, *n1, *n2, ring, rotationalDof_, sums)) {
        if (held != nullptr) gather.releaseHeld(*held);
        flatJointRowInGeneral(record, row, span.dv, span.length, span.normal, *n1, *n2, gather);
        return true;
    }
    // The force goes to the spring's live state with the pore pressure the ring read from it,
    // in one store of the state's aligned 32 bytes (lane 3 of the sum is +0).
    _mm256_store_pd(&spring.liveState().force.x(),
                    _mm256_blend_pd(sums.forceOnNode2, _mm256_set1_pd(ring.porePressure), 0x8));
    // The loop found none of the spring's general-way flags set, the inactive ones among them,
    // and the ring in lanes writes no flag: the slot, or the ends' sums, take the force and
    // moments.
    if (held != nullptr)
        gather.addListedHeld(*held, record.position, sums.forceOnNode2, sums.momentOnNode1, sums.momentOnNode2);
    else
        gather.storeListedTwoMoments(record.position, vectOf(sums.forceOnNode2), vectOf(sums.momentOnNode1),
                                     vectOf(sums.momentOnNode2));
    return true;
}

// Flattened, so that the visit, the ring in lanes and the gather's store are built into the
// loop; the springs left to the spring loop's visits go out of line.
[[gnu::flatten]] void Lattice::updateSpringChunkWithFlatJoints(const Global& global, SpringList::Position first,
                                                               SpringList::Position end, int threadIndex,
                                                               std::vector<BrokenSpringList>& broken) {
    const double* constants = global.getLatticeConstants();
    const double resolution = global.getResolution();
    const std::vector<MaterialRecord>& materials = global.materials();
    BrokenSpringList* list = &broken[static_cast<std::size_t>(threadIndex)];
    SpringForceGather& gather = *activeForceGather_;
    FlatJointArrays& arrays = *flatJointArrays_;
    std::uint32_t* rowOf = arrays.rowIndices();
    FlatJoint* const* flats = arrays.flatJoints();
    // Each spring's mark, flags and ends are checked only while a write since the last step
    // that checked them all may have taken a spring off its row; otherwise a spring with a row
    // is read for its live state alone.
    const bool checkSprings = arrays.checksSprings();
    const std::uint32_t* ends = arrays.ends();
    const FlatJointArrays::Row* rows = arrays.rows();
    SpringML* const* springs = springs_.constData();
    Node* const* nodes = nodes_.constData();
    const springprefetch::NodeSlots nodeEntries(nodes_);

    SpringMechRecord record = springRecordBase(global, threadIndex);
    qsizetype visits = 0;
    qsizetype dropped = 0;
    // In a step that sums directly, the record of the ends 1 of a run of visits from the arrays
    // stays in registers (SpringForceGather::addListedHeld); it goes back before any other
    // store of the chunk, and at its end (in a step through the slots nothing is held, and the
    // releases do nothing).
    HeldRecordSums heldSums;
    HeldRecordSums* const held = gather.sumsDirectly() ? &heldSums : nullptr;
    // The springs go in blocks: the spans of a block's springs are formed first, side by side,
    // and then its visits.  A span's root and divisions are the longest chain of a visit, which
    // its contacts wait for; formed apart from the visits, the spans of a block overlap one
    // another instead of each stalling its own visit.  The spans read only the end nodes'
    // positions and velocities, which no visit writes, so a span formed ahead is the one the
    // visit would form.  Where the arrays kept the spans' lengths and normals from the step
    // before (the positions unchanged since), only the velocities are read, and no root or
    // quotient taken; a step that forms them writes them for the next.  They are the bits
    // spanBetween gives the same positions.
    constexpr SpringList::Position kBlock = 8;
    FlatJointSpan spans[kBlock];
    const bool keptGeometry = arrays.geometryKept();
    const bool formsGeometry = arrays.formsGeometry();
    const SpringForceGather::SlotArrays slotLines = gather.slotArrays();
    for (SpringList::Position block = first; block < end; block += kBlock) {
        const SpringList::Position blockEnd = std::min(block + kBlock, end);
        // The slots the next block's visits store into.
        if (blockEnd + kBlock <= end) slotLines.fetchForStores(static_cast<std::size_t>(blockEnd), kBlock);
        for (SpringList::Position i = block; i < blockEnd; ++i) {
            const auto s = static_cast<std::size_t>(i);
            if (rowOf[s] == FlatJointArrays::kGeneral) continue;
            // A step that checks its springs checks them here, before a span reads a spring's
            // ends and flat joint: a spring changed since the arrays were built takes the visit
            // of the spring loop from now on (its ends may lie outside the node array, and its
            // flat joint, which holds the span's geometry, may be gone).  Those left hold their
            // rows, whose ends index the node array (see springHoldsFlatJointRow).
            if (checkSprings && !springHoldsFlatJointRow(*springs[i], ends, s)) {
                rowOf[s] = FlatJointArrays::kGeneral;
                ++dropped;
                continue;
            }
            const Node* n1 = nodes[ends[2 * s]];
            const Node* n2 = nodes[ends[2 * s + 1]];
            FlatJointSpan& span = spans[i - block];
            if (keptGeometry) {
                const FlatJointGeometry& kept = flats[s]->spanGeometry;
                span.dv = n1->velocity() - n2->velocity();
                span.length = kept.length;
                span.normal = kept.normal;
            } else {
                span = spanBetween(*n1, *n2);
                if (formsGeometry) flats[s]->spanGeometry = FlatJointGeometry{span.normal, span.length};
            }
        }
        for (SpringList::Position i = block; i < blockEnd; ++i) {
            // The end nodes are read a block ahead of the visits.
            if (checkSprings)
                springprefetch::flatJointVisitAhead<false>(springs, rowOf, flats, ends, i, end, nodeEntries, kBlock);
            else
                springprefetch::flatJointVisitAhead<true>(springs, rowOf, flats, ends, i, end, nodeEntries, kBlock);
            const auto s = static_cast<std::size_t>(i);
            const std::uint32_t r = rowOf[s];
            if (r != FlatJointArrays::kGeneral) [[likely]] {
                record.spring = springs[i];
                record.position = i;
                // The mark, checked with the spans where the step checks, vouches for the flat
                // joint being the one the row was made for.
                if (arrayFlatJointVisit(record, gather, rows[r], *flats[s], nodes[ends[2 * s]], nodes[ends[2 * s + 1]],
                                        spans[i - block], held)) {
                    ++visits;
                    continue;
                }
            }
            gather.releaseHeld(heldSums);
            visitSpringOutOfLine(record, i, materials, constants, resolution, list);
        }
    }
    gather.releaseHeld(heldSums);
    flatJointArrayVisits_[static_cast<std::size_t>(threadIndex)].count += visits;
    if (dropped != 0) arrays.countDropped(dropped);
    if (checkSprings) arrays.countSpringsChecked(end - first);
}

void Lattice::applyPendingIntactLosses() {
    // The calling thread alone runs here, after the loop: no lock is needed.
    for (std::vector<Node*>& queue : pendingIntactLosses_) {
        for (Node* node : queue) loseIntactSpringUnlocked(*node);
        queue.clear();
    }
}

void Lattice::createPendingCrackJoints() {
    std::vector<PendingCrackJoint> pending;
    for (std::vector<PendingCrackJoint>& queue : pendingCrackJoints_) {
        pending.insert(pending.end(), queue.begin(), queue.end());
        queue.clear();
    }
    if (pending.empty() || fluidNetwork_ == nullptr) return;
    std::sort(pending.begin(), pending.end(), [this](const PendingCrackJoint& a, const PendingCrackJoint& b) {
        return breakOrderId(*a.spring) < breakOrderId(*b.spring);
    });
    const JointKernelSettings& settings = jointKernelSettings_;
    for (const PendingCrackJoint& entry : pending) {
        SpringML& spring = *entry.spring;
        if (spring.fjoint() == nullptr) fluidNetwork_->createCrackFJoint(&spring, this);
        FJoint* fluid = spring.fjoint();
        if (fluid == nullptr) continue;
        spring.setExtraValue(entry.pressure);
        if (fluid->state) fluid->pressure = entry.pressure;
        spring.setPorePressure(fluid->pressure);
        if (stepFlags_.simplifiedFluidLogic && settings.allowApertureChange) {
            const double change = crackfluid::refreshVolume(*fluid, settings.fluidJointFactor);
            crackfluid::addClusterVolumeChange(*this, 0, *fluid, change);
        }
    }
}

} // namespace voduzavavedur
