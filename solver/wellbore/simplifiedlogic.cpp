/*
 * Turns the model description into the stages of the simplified logic, loads and lists its
 * parameters, starts a run, and saves or restores the state. Set-up walks the boreholes' segments,
 * gathers volume and cluster keys per stage in a sorted map, then makes a stage from each entry
 * and resolves its keys to the lattice's clusters. Restoring runs that same set-up first and lays
 * the saved numbers over the stages by position, so the set-up's order is part of the file format.
 * The enabled switch must be set, as beginRun does, before loadParameters if the parameters are to
 * be listed.
 */
#include "wellbore/simplifiedlogic.h"

#include "facade/archive.h"
#include "fluid/ifjoint.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"
#include "wellbore/clust.h"

#include <QMap>
#include <numbers>

#include <cmath>

namespace voduzavavedur {

namespace {

// What the set-up gathers for one stage key before the stages are made.
struct StageEntry {
    double volume = 0.0;                  // m3
    const ZvBorehole* borehole = nullptr; // the borehole whose segment first named the stage
    QString stageName;
    QStringList clusterKeys; // in the order met
};

// All three numbers are 1-based and must agree with Clust::getPrintableIndex, by which the set-up
// finds the cluster: borehole 1, segment 2, cluster 3 gives "1-2-3".
QString clusterKey(int b, int s, int c) { return QStringLiteral("%1-%2-%3").arg(b).arg(s).arg(c); }
QString stageKey(int b, const QString& stageName) { return QStringLiteral("%1-%2").arg(b).arg(stageName); }

// Segments that share a borehole and stage name are merged here: volumes add up and keys are
// appended, so a stage may span several segments.
void addToStage(QMap<QString, StageEntry>& entries, int b, const QString& stageName, double volume,
                const ZvBorehole& borehole, const QStringList& keys) {
    const QString key = stageKey(b, stageName);
    auto it = entries.find(key);
    // The borehole is recorded by address, so model.boreholes must not be resized while the
    // entries are in use.
    if (it == entries.end()) it = entries.insert(key, StageEntry{0.0, &borehole, stageName, {}});
    it->volume += volume;
    it->clusterKeys += keys;
}

// True when one of the borehole's schedule rows runs for the stage at time t (s).
bool stageActive(const ZvBorehole& borehole, const QString& stageName, double t, bool fieldUnits) {
    // Both ends of a row count as running, so at the instant where one row finishes and the next
    // starts either can make the stage active.
    for (const InjectionRate& row : borehole.injectionRates)
        if (units::Time.read(row.startTime, fieldUnits) <= t && t <= units::Time.read(row.finishTime, fieldUnits) &&
            stageNameMatches(row.stageName, stageName))
            return true;
    return false;
}

} // namespace

void SimplifiedLogic::loadParameters(const ModelData& model, kavoro::IKernelOutput* output) {
    relaxationFactor = model.simplifiedRelaxationFactor;
    maxRelativeUnbalanceVolume = model.simplifiedMaximumUnbalancedVolume;
    maxMechanicalSteps = model.simplifiedMaximumMechanicalSteps;
    // A factor of (nearly) 0 would stop the fluid: it stands for the neutral factor.
    fluidVelocityFactor = model.simplifiedFluidVelocityFactor < 1e-30 ? 1.0 : model.simplifiedFluidVelocityFactor;
    youngsModulus = model.smallestYoungsModulusFromModel();
    if (enabled) printParameters(model, output);
}

void SimplifiedLogic::printParameters(const ModelData& model, kavoro::IKernelOutput* output) const {
    if (output == nullptr) return;
    const auto number = [](double value) { return QString::number(value, 'g', 6); };
    const QStringList lines{
        QStringLiteral("\nSimplified logic initialization parameters:"),
        QStringLiteral("  Relaxation factor                        = ") + number(relaxationFactor),
        QStringLiteral("  Maximum relative unbalance volume        = ") + number(maxRelativeUnbalanceVolume),
        QStringLiteral("  Maximum number of mechanical steps       = ") + QString::number(maxMechanicalSteps),
        QStringLiteral("  Fluid velocity factor                    = ") + number(fluidVelocityFactor),
        (model.simplifiedUsesSmallestYoungsModulus ? QStringLiteral("  Using Smallest Youngs Modulus from model = ")
                                                   : QStringLiteral("  Using Reference Youngs Modulus         = ")) +
            number(youngsModulus) + QLatin1Char('\n'),
    };
    output->information(lines.join(QLatin1Char('\n')));
}

bool stageNameMatches(const QString& rowStage, const QString& stageName) {
    // Without the test for an empty row name, a row without a stage would match a stage without a
    // name.
    return !rowStage.isEmpty() && rowStage.compare(stageName, Qt::CaseInsensitive) == 0;
}

void SimplifiedLogic::carryStageFlags(const SimplifiedLogic& previous) {
    // The map points into stages, so stages must not grow or be replaced before the second loop is
    // done.
    QMap<QString, SimplifiedStage*> byKey;
    for (SimplifiedStage& stage : stages) byKey.insert(stage.name, &stage);
    for (const SimplifiedStage& before : previous.stages)
        if (SimplifiedStage* stage = byKey.value(before.name, nullptr)) stage->active = before.active;
}

void SimplifiedLogic::beginRun(bool enable, bool pressureGradient, const double& time, std::int32_t mechanicalStep,
                               const std::vector<Clust*>& clusters) {
    enabled = enable;
    approximatePressureGradient = pressureGradient;
    runStartTime = time;
    // Seeds the idle count of updateActiveStages, so a run that starts at step 1000 is not charged
    // for the steps before it.
    lastActiveStep = mechanicalStep;
    // The switches and start values above are stored even for a disabled run; just the joints are
    // left alone.
    if (!enabled) return;
    // The logic itself decides what enters the clusters: no joint keeps a pumped rate.
    for (Clust* cluster : clusters) {
        for (IFJoint* joint : cluster->getFJointsInside()) joint->setInjectionRate(0.0);
        for (IFJoint* joint : cluster->getFJointsInOut()) joint->setInjectionRate(0.0);
    }
}

double perforatedSegmentVolume(const ModelData& model, const Segment& segment, int boreholeIndex, int segmentIndex,
                               QStringList& keys) {
    if (segment.type != Segment::PerforationTunnels) return 0.0;
    const auto feet = [&model](double value) { return units::Length.read(value, model.useFieldUnits); };
    const double length = feet(segment.tunnelLength);
    const double rb = feet(segment.tunnelRadius);
    const double rt = feet(segment.tunnelTipRadius);
    const double ri = feet(segment.vorstalInclinedTunnelRadius);
    // A tapered tunnel is taken as a cylinder of the mean radius: radii of 0.02 and 0.01 give
    // 0.015 squared = 0.000225, where the cone formula used for open holes would give about
    // 0.000233.
    const double mean = (rb + rt) / 2.0;
    double volume = 0.0;
    int central = 0;
    for (const PerfTunnelGeo& tunnel : PerfTunnelDesign::calculatePerforatedTunnels(&segment, model.useFieldUnits)) {
        if (tunnel.type() == PerfTunnelGeo::VorstalInclined) {
            volume += std::numbers::pi * length * ri * ri;
        } else {
            volume += std::numbers::pi * length * mean * mean;
        }
        // Every tunnel adds volume, but just the first one of a plane opens a cluster key. Two
        // planes of three tunnels thus give six volumes and the keys ending in 1 and 2.
        if (tunnel.type() == PerfTunnelGeo::FirstInPlane)
            keys.append(clusterKey(boreholeIndex + 1, segmentIndex + 1, ++central));
    }
    return volume;
}

void setUpSimplifiedLogic(SimplifiedLogic& logic, const ModelData& model, const std::vector<Clust*>& clusters,
                          double time) {
    // Stages are made afresh, so their accumulated volumes and pressures return to zero; a caller
    // that needs the old active flags uses carryStageFlags afterwards.
    logic.stages.clear();
    QMap<QString, Clust*> byKey;
    for (Clust* cluster : clusters) byKey.insert(cluster->getPrintableIndex(), cluster);

    const bool field = model.useFieldUnits;
    const auto inches = [field](double value) { return units::SmallLength.read(value, field); };
    constexpr double pi = std::numbers::pi;
    QMap<QString, StageEntry> entries;
    for (std::size_t bi = 0; bi < model.boreholes.size(); ++bi) {
        const ZvBorehole& borehole = model.boreholes[bi];
        const int b = static_cast<int>(bi) + 1;
        const double r = inches(borehole.radius);
        for (std::size_t si = 0; si < borehole.segments.size(); ++si) {
            const Segment& segment = borehole.segments[si];
            const int s = static_cast<int>(si) + 1;
            const double length =
                (units::Length.read(segment.end(), field) - units::Length.read(segment.start(), field)).mag();
            // The wellbore of a cased or perforated segment, one radius added at each end.
            const double wellbore = (length + 2.0 * r) * pi * r * r;
            switch (segment.type) {
                case Segment::OpenHole: {
                    const double r1 = inches(segment.openHoleTopRadius);
                    const double r2 = inches(segment.openHoleBottomRadius);
                    // Volume of a truncated cone, which allows for different top and bottom radii;
                    // with equal radii r it reduces to pi * length * r * r.
                    addToStage(entries, b, segment.stageName, pi * length * (r1 * r1 + r1 * r2 + r2 * r2) / 3.0,
                               borehole, {clusterKey(b, s, 1)});
                    break;
                }
                case Segment::PerforationTunnels: {
                    QStringList keys;
                    // The function takes 0-based indices and adds 1 again when it builds the keys,
                    // hence the subtraction here.
                    const double tunnels = perforatedSegmentVolume(model, segment, b - 1, s - 1, keys);
                    addToStage(entries, b, segment.stageName, tunnels + wellbore, borehole, keys);
                    break;
                }
                case Segment::NoCompletion:
                    for (std::size_t ci = 0; ci < segment.clusters.size(); ++ci)
                        addToStage(entries, b, segment.clusters[ci].stageName, wellbore, borehole,
                                   {clusterKey(b, s, static_cast<int>(ci) + 1)});
                    break;
                default:
                    break;
            }
        }
    }

    // The map yields keys in text order, so "1-Stage 10" comes before "1-Stage 2". The archive
    // relies on this order being the same whenever the same description is set up.
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        SimplifiedStage stage;
        stage.name = it.key();
        stage.stageName = it->stageName;
        stage.vol = it->volume;
        // A stage is appended even if none of its keys finds a cluster. It keeps its place in the
        // archive, while the schedule look-ups pass over stages without clusters.
        for (const QString& key : it->clusterKeys)
            if (Clust* cluster = byKey.value(key, nullptr)) stage.clusters.append(cluster);
        // One borehole is enough for this test, because the borehole number is part of the key and
        // a stage cannot span two.
        stage.active = stageActive(*it->borehole, it->stageName, time, field);
        logic.stages.append(stage);
    }
}

// One sequence of calls serves both writing and reading, so the order of the fields is the file
// layout; a new field needs a test on the minor version to keep older files readable.
void archiveSimplifiedLogic(SimplifiedLogic& logic, const ModelData& model, Archive& ar,
                            const SimplifiedLogicArchiveContext& context) {
    const int minor = context.minorVersion;
    if (!ar.storing()) {
        // An empty list with static lifetime, so that the reference passed on has something to
        // bind to when the context brings no clusters.
        static const std::vector<Clust*> none;
        setUpSimplifiedLogic(logic, model, context.clusters != nullptr ? *context.clusters : none, context.time);
    }
    std::int32_t count = static_cast<std::int32_t>(logic.stages.size());
    Archive::archiveInt(ar, count);
    // A file with fewer stages is accepted: with 4 stages set up and 3 in the file, the first
    // three are filled and the fourth keeps its set-up state.
    if (!ar.storing() && (count < 0 || count > logic.stages.size()))
        throw kavoro::Exception(
            QStringLiteral("The model-state file holds %1 stages of the simplified logic, the model description %2."),
            count, static_cast<int>(logic.stages.size()));
    for (std::int32_t i = 0; i < count; ++i) {
        SimplifiedStage& stage = logic.stages[i];
        Archive::archiveDouble(ar, stage.incInjFluid);
        Archive::archiveDouble(ar, stage.pres);
        Archive::archiveBool(ar, stage.active);
        Archive::archiveDouble(ar, stage.propVolInc);
        Archive::archiveDouble(ar, stage.unbalVol);
        Archive::archiveDouble(ar, stage.totInjVol);
        // Files of minor version 10 or lower lack this value; on reading, the stage keeps the 0 it
        // got from the set-up.
        if (minor > 10) Archive::archiveDouble(ar, stage.totPropInjVol);
        Archive::archiveDouble(ar, stage.propBuktVol);
        Archive::archiveDouble(ar, stage.injRate);
        Archive::archiveDouble(ar, stage.buktVol);
        Archive::archiveDouble(ar, stage.propVolFrac);
        Archive::archiveDouble(ar, stage.activeVol);
    }
    // Stands in when the context has no limit to save or fill, so that the number still takes its
    // place in the file and the fields after it stay aligned.
    double unusedLimit = 1e50;
    Archive::archiveDouble(ar, context.fluidMaxTimestep != nullptr ? *context.fluidMaxTimestep : unusedLimit);
    Archive::archiveDouble(ar, logic.relaxationFactor);
    Archive::archiveDouble(ar, logic.maxRelativeUnbalanceVolume);
    Archive::archiveInt(ar, logic.maxMechanicalSteps);
    Archive::archiveDouble(ar, logic.youngsModulus);
    // When a file of minor version 5 or lower is read, the factor the logic already holds stays in
    // force.
    if (minor > 5) Archive::archiveDouble(ar, logic.fluidVelocityFactor);
}

} // namespace voduzavavedur
