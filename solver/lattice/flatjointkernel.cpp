// The kernel of flat-joint springs: a ring of contacts between the two end nodes, each with its
// own force and bond.  A bonded contact breaks on its own in tension, by toughness or in shear;
// a broken one is a frictional contact that opens and closes under pore or fluid pressure.  The
// spring breaks in the visit in which its last contact breaks; at most one contact breaks per
// visit, so that the load of a broken contact is passed on to the others before they are tested.

#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/crackfluid.h"
#include "lattice/flatjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/shearlimit.h"
#include "lattice/spinlock.h"
#include "lattice/spring.h"
#include "lattice/springforcegather.h"
#include "lattice/springkernels.h"
#include "lattice/springvisitbody.h"

#include <algorithm>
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

} // namespace

template <bool kEndOneForce>
[[gnu::always_inline]] inline void Lattice::flatJointSpringKernel(SpringMechRecord& record, Node& end1, Node& end2,
                                                                    bool unitTimeStep, bool deferIntactLoss) {
    SpringData& spring = record.target();
    // Null for a sub-lattice spring, which carries no fluid joint.
    SpringML* latticeSpring = record.spring;
    FlatJoint& flat = *spring.flatJoint();
    const JointKernelSettings& settings = jointKernelSettings_;
    const double dt = unitTimeStep ? 1.0 : timestep_;
    const int count = static_cast<int>(flat.contacts.size());
    if (count == 0) return;
    const double perContact = static_cast<std::size_t>(count) < std::size(kContactShares)
                                  ? kContactShares[static_cast<std::size_t>(count)]
                                  : 1.0 / count;
    const kavoro::DVect nu = record.normal;
    const kavoro::DVect& dv = record.relativeVelocity;
    const bool voronoi = spring.faceArea() != 0.0;
    const double pressureArea = voronoi ? record.area * settings.pressureAreaFactor : record.area;
    const double contactPressureArea = pressureArea * perContact;
    const double p = spring.porePressure();
    const kavoro::DVect& omega1 = end1.angularVelocity();
    const kavoro::DVect& omega2 = end2.angularVelocity();
    const double thermalStrain =
        record.thermalStrainOn ? spring.temperatureChange() * record.length * record.thermalExpansion : 0.0;

    const double tensileLimit = record.tensileStrengthForce * perContact;
    const double shearLimit = std::max(1.0, kShearStrengthSlope * record.strengthRatio - 1.0) * tensileLimit;
    const double toughnessLimit = record.toughnessForce * perContact;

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
    const double faceArea = spring.faceArea();
    // The pore pressure's share of a contact, the same for every contact of the visit.
    const double poreForce = (voronoi ? faceArea : pressureArea) * p * perContact;
    // A contact's stiffness and its step increment; both change only where a cracking facet
    // stiffens back (below).
    double kn = record.normalStiffness;
    double k = dt * kn * perContact;

    // Bonds are tested only where the lattice can spare a spring.
    const bool testsAllowed = !settings.strengthCapping && !spring.hasFlag(springflags::kUnbreakable) &&
                              end1.intactSpringCount() > settings.looseNodeCriterion &&
                              end2.intactSpringCount() > settings.looseNodeCriterion;
    bool brokeThisVisit = false;
    bool membershipDone = false;

    for (FJcontact& contact : flat.contacts) {
        // Once a Voronoi facet starts to crack and carries fluid, its contacts stiffen back to
        // the lattice value.
        if (coupledFluid && voronoi && !spring.broken() && contact.broken) {
            record.normalStiffness = record.latticeStiffness;
            kn = record.normalStiffness;
            k = dt * kn * perContact;
        }

        const kavoro::DVect v = dv + omega1.cross(contact.arm1) - omega2.cross(contact.arm2);
        const double vn = nu.dot(v);
        const kavoro::DVect vs = v - nu * vn;
        const double presentNormal = nu.dot(contact.force);
        const kavoro::DVect presentShear = contact.force - nu * presentNormal;

        double fn = 0.0;
        kavoro::DVect fs;
        if (!contact.broken) {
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
                    contact.broken = true;
                    contact.gap = 0.0;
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
                updateClusterMembership(*latticeSpring, record.fluidCoupled);
                membershipDone = true;
            }
            const double dn = vn * k - thermalStrain * kn;
            if (fluid == nullptr) {
                if (contact.gap <= 0.0) {
                    fn = presentNormal + dn;
                    fs = presentShear + vs * k;
                    contact.gap = 0.0;
                    const double load = p * contactPressureArea + fn;
                    if (load >= 0.0) {
                        contact.gap = fn / k;
                        fs = kavoro::DVect();
                        fn = -p * contactPressureArea;
                    } else {
                        const double frictionLimit = -load * flat.friction;
                        const double shear = fs.mag();
                        if (shear > frictionLimit) fs *= frictionLimit / shear;
                    }
                } else {
                    contact.gap += vn * dt - thermalStrain;
                    if (contact.gap < 0.0) {
                        contact.gap = 0.0;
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
                    if (contact.gap <= 0.0 || packed) {
                        const double load = pf * contactPressureArea + fn;
                        if (load > 0.0) {
                            contact.gap = contact.gap <= 0.0 ? load / kn : contact.gap + vn * dt;
                            fn = -pf * contactPressureArea;
                        }
                    } else {
                        contact.gap += vn * dt - thermalStrain;
                        if (contact.gap < 0.0)
                            contact.gap = 0.0;
                        else
                            fn = -pf * contactPressureArea;
                    }
                } else {
                    if (fluid->group != nullptr) moveAperture();
                    pn -= dn / pressureArea;
                    fn = dn - series * dp * contactPressureArea + presentNormal;
                    if (contact.gap == 0.0 || packed) {
                        const double load = pn * contactPressureArea + record.normalForce;
                        contact.gap = std::max(0.0, contact.gap + load / kn);
                        if (load >= 0.0) fn = -pn * contactPressureArea;
                    } else {
                        contact.gap = std::max(0.0, contact.gap + pressureArea * dp / (count * kn));
                    }
                }
                fs = kavoro::DVect();
            }
        }

        // Component by component, so that the force goes from registers to the contact and the
        // sums without a round trip through the stack.
        const kavoro::DVect force(fs.x() + nu.x() * fn, fs.y() + nu.y() * fn, fs.z() + nu.z() * fn);
        contact.force.x() = force.x();
        contact.force.y() = force.y();
        contact.force.z() = force.z();
        if constexpr (kEndOneForce) forceOnNode1 -= force;
        forceOnNode2 += force;
    }
    // The moments of the contacts' forces as they were just stored, summed in contact order
    // in a pass of their own, which keeps their sums in registers.
    if (moments) {
        for (const FJcontact& contact : flat.contacts) {
            momentOnNode1 -= contact.arm1.cross(contact.force);
            momentOnNode2 += contact.arm2.cross(contact.force);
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
            for (FJcontact& contact : flat.contacts) contact.force += share;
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
    SpringData& spring = record.target();
    Node& end1 = record.spring != nullptr ? *nodes_[static_cast<NodeArray::Position>(spring.getNode1Index())]
                                          : *record.subLatticeNode1;
    Node& end2 = record.spring != nullptr ? *nodes_[static_cast<NodeArray::Position>(spring.getNode2Index())]
                                          : *record.subLatticeNode2;
    flatJointSpringKernel<true>(record, end1, end2, unitTimeStep, false);
}

void Lattice::visitFlatJointSpring(SpringMechRecord& record, const std::vector<MaterialRecord>& materials,
                                   const double* constants, double resolution) {
    // The set-up has found the end nodes already; the kernel takes them from it.
    Node* ends[2];
    if (!setUpSpringBody<true>(record, materials, constants, resolution, ends)) return;
    SpringForceGather* gather = directSlotGather(record);
    if (gather == nullptr) {
        flatJointSpringKernel<true>(record, *ends[0], *ends[1], false, true);
        applySpringForces(record);
        return;
    }
    // Only end 2's force goes to the slot, so the kernel need not sum end 1's.
    flatJointSpringKernel<false>(record, *ends[0], *ends[1], false, true);
    storeVisitedForce(*gather, record, record.forceOnNode2, record.momentOnNode1, record.momentOnNode2);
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
