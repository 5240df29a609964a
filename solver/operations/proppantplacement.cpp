// Proppant put into the fractures between two runs, as a volume fraction or as a mass per
// fracture area, and proppant fines shared among the clusters that still take fluid.  Proppant
// enters a fluid joint only when its aperture is at least the screen-out ratio times the
// particle diameter.

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "operations/operationsupport.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/fluidbhcontainer.h"
#include "wellbore/simplifiedlogic.h"
#include "wellbore/simplifiedstep.h"

namespace voduzavavedur {

namespace {

const QString kNeedsBoreholeLogic = QStringLiteral(
    "Make sure that borehole logic is active (injection rates are defined for at least a borehole)\n");
const QString kNeedsParticleSize = QStringLiteral(
    "Make sure that the proppant particle size defined on Features/Propant tab is greater that ZERO\n");

// Calls visit(joint) for the fluid joint of every selected spring: every spring with a joint
// when all is set, otherwise the springs crossing a joint of the named set ("all" in any case
// names every set).
template <class Visit>
void forEachSelectedJoint(const SpringList& springs, bool all, const QString& jointSets, Visit&& visit) {
    // The test for "all" ignores case, whereas a single set name is compared exactly as written,
    // so a name in different case selects nothing.
    const bool everySet = jointSets.contains(QLatin1String("all"), Qt::CaseInsensitive);
    const std::string name = jointSets.toLatin1().toStdString();
    for (SpringML* s : springs) {
        // Springs without a fluid joint are passed over even when all is set, because the visitors
        // write to the joint itself.
        FJoint* joint = s->fluidJoint();
        if (joint == nullptr) continue;
        if (!all) {
            // A fluid joint on a spring that has no joint record belongs to no set. It is reached
            // only through the all flag, not by naming "all" as the set.
            const JointProp* record = s->joint();
            if (record == nullptr) continue;
            if (!everySet && record->jointSetName != name) continue;
        }
        visit(*joint);
    }
}

double maxVolumeFraction() { return Global::instance != nullptr ? Global::instance->values().maxPackingFraction : 0.7; }

// Refreshes the simplified logic's stage volumes of the current model from the cluster sums.
void refreshStageVolumes(Lattice& lattice, FluidJoint& network, ClusterVolumeSums& sums) {
    // The simplified logic belongs to the running model, so a lattice that is not that model's own
    // leaves the stage volumes untouched.
    Global* global = Global::instance;
    if (global == nullptr || global->lattice() != &lattice) return;
    SimplifiedStepContext context;
    context.model = lattice.modelData();
    context.lattice = &lattice;
    context.network = &network;
    context.sums = &sums;
    global->simplifiedLogic().updateStageVolumes(false, false, context);
}

} // namespace

// Writes one volume fraction into each selected open joint that is wide enough for the particles.
// A false return means no joint was changed and message holds only the reason; on success the
// counts are appended to message.
bool Lattice::applyProppantVolumeFraction(const FluidBHContainer* given, bool allFluidJoints,
                                          const QString& jointSets, const double& volumeFraction, QString& message) {
    const FluidBHContainer* wellbore = operations::wellboreOrRunning(given, *this);
    if (wellbore == nullptr) {
        message = kNeedsBoreholeLogic;
        return false;
    }
    const double d = wellbore->proppant.particleDiameter;
    const double b = wellbore->proppant.screenOutRatio;
    // The diameter divides each aperture below, so zero has to be refused before any joint is
    // visited.
    if (d == 0.0) {
        message = kNeedsParticleSize;
        return false;
    }
    const double phiMax = maxVolumeFraction();
    // A request above the limit is lowered rather than refused: with a limit of 0.7, a fraction of
    // 0.8 is stored as 0.7 and the warning starts the message.
    double phi = volumeFraction;
    if (phi > phiMax) {
        message = QStringLiteral("Volume Fracture %1 is greater than the 'Max. volume fraction' defined on "
                                 "Features/Propant tab %2. Applying MAX Vol. Frac.\n")
                      .arg(volumeFraction)
                      .arg(phiMax);
        phi = phiMax;
    }
    long long selected = 0;
    long long screened = 0;
    forEachSelectedJoint(springs_, allFluidJoints, jointSets, [&](FJoint& j) {
        // Joints with no positive aperture are neither counted nor changed. The negated comparison
        // also drops an aperture that is not a number.
        if (!(j.aperture > 0.0)) return;
        ++selected;
        // With a diameter of 0.0005 and a ratio of 3, a joint takes proppant from an aperture of
        // 0.0015 upwards. A narrower one is counted as screened and keeps the concentration it
        // already had.
        if (j.aperture / d >= b)
            j.proppantConcentration = phi;
        else
            ++screened;
    });
    message += QStringLiteral("%1 fluid nodes were selected\n").arg(selected);
    if (screened > 0)
        message += QStringLiteral("%1 fluid nodes were screened out: Partcicle diameter %2, ratio less than %3)")
                       .arg(screened)
                       .arg(d)
                       .arg(b);
    return true;
}

// Turns a proppant mass per fracture area into a volume fraction for each joint from its own
// aperture, so narrow joints get higher fractions than wide ones. Unlike the volume fraction
// variant, it overwrites the concentration of every selected joint.
bool Lattice::applyProppantArealConcentration(const FluidBHContainer* given, bool allFluidJoints,
                                              const QString& jointSets, const double& concentration,
                                              bool countScreenedAsExceeding, QString& message) {
    const FluidBHContainer* wellbore = operations::wellboreOrRunning(given, *this);
    if (wellbore == nullptr) {
        message = kNeedsBoreholeLogic;
        return false;
    }
    const double d = wellbore->proppant.particleDiameter;
    const double b = wellbore->proppant.screenOutRatio;
    const double rho = wellbore->proppant.proppantDensity;
    if (d == 0.0) {
        message = kNeedsParticleSize;
        return false;
    }
    // The density is a divisor in the conversion below, so zero ends the call before any joint is
    // written.
    if (rho == 0.0) {
        message = QStringLiteral("Unable to apply proppant concentration. Either 'Proppant Density' defined on "
                                 "Features/Propant tab is ZEROor the borehole logic was not initialized\n");
        return false;
    }
    const double phiMax = maxVolumeFraction();
    long long selected = 0;
    long long exceeding = 0;
    long long screened = 0;
    forEachSelectedJoint(springs_, allFluidJoints, jointSets, [&](FJoint& j) {
        // Closed joints are counted as selected here too, since they also have their concentration
        // set.
        ++selected;
        const double w = j.aperture;
        // Zero stays the result for a closed or screened-out joint, which clears any proppant it
        // held before.
        double value = 0.0;
        if (w > 0.0 && w / d >= b) {
            // Mass per area divided by density gives the thickness of solid, and dividing by the
            // aperture gives its fraction: 5 kg/m2 at 2650 kg/m3 in a 0.004 m aperture yields
            // about 0.47. A result above the limit is counted for the message and stored as
            // computed.
            value = concentration / (rho * w);
            if (value > phiMax) ++exceeding;
        } else if (w > 0.0) {
            // The caller chooses which count an open but too narrow joint adds to; its
            // concentration becomes zero either way.
            if (countScreenedAsExceeding)
                ++exceeding;
            else
                ++screened;
        }
        j.proppantConcentration = value;
    });
    message += QStringLiteral("%1 fluid nodes were selected.\n%2 nodes exceed Max Vol. Frac. %3 \n ")
                   .arg(selected)
                   .arg(exceeding)
                   .arg(phiMax);
    message += QStringLiteral("%1 fluid nodes were screened out: Particle diameter %2, ratio less than %3)")
                   .arg(screened)
                   .arg(d)
                   .arg(b);
    return true;
}

// Shares the fines volume among the clusters that are not fully plugged, in proportion to how much
// each has grown since its old volume. Without a fluid network nothing is changed and false is
// returned.
bool Lattice::applyProppantFines(const double& finesVolume, QString& message) {
    FluidJoint* network = fluidNetwork_;
    if (network == nullptr) {
        message = QStringLiteral("Fluid mode not initialized.");
        return false;
    }
    ClusterVolumeSums sums;
    // The sums are updated before the loops below read cluster volumes, and the same object is
    // handed on to the stage volume refresh at the end.
    sums.update(*network, *this, 0.0, operations::sumsInnerJointsOnly(*this));
    std::vector<Clust*> open;
    double growth = 0.0;
    for (const auto& c : ownedClusters_) {
        // A fully plugged cluster gets no fines, and its volume change must not enter the total
        // that the shares are divided by.
        if (isFullyPlugged(*c)) continue;
        open.push_back(c.get());
        growth += c->volume - c->oldVolume;
    }
    for (Clust* c : open) {
        const double g = c->volume - c->oldVolume;
        if (growth > 0.0) {
            // A cluster that did not grow is left out, and both its fines volume and its dropped
            // mark stay as they were.
            if (!(g > 0.0)) continue;
            // With 6 units of fines and two open clusters that grew by 1 and 2, the total growth
            // is 3 and they receive 2 and 4.
            c->finesVolume = finesVolume * g / growth;
        } else {
            // Every open cluster shrank: the fines are shared equally.
            c->finesVolume = finesVolume / double(open.size());
        }
        c->finesDropped = true;
    }
    // This runs after the shares are set, and does nothing unless this lattice belongs to the
    // running model.
    refreshStageVolumes(*this, *network, sums);
    return true;
}

} // namespace voduzavavedur
