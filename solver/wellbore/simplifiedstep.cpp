// The stage activation and the stage volume update of the simplified cluster logic's volume
// balance step.

#include "wellbore/simplifiedstep.h"

#include "facade/latticeinterface.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/exception.h"
#include "wellbore/clust.h"
#include "wellbore/clustervolumes.h"
#include "wellbore/networkpasses.h"
#include "wellbore/simplifiedlogic.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace voduzavavedur {

namespace {

// Steps a run may go on without any active stage before it is stopped.
constexpr std::uint64_t kIdleStepLimit = 250;

// True when name is the stage key "<boreholeNumber>-<stageName>" (exact, case-sensitive),
// compared in place so that the per-step pass builds no strings.
bool isStageKey(const QString& name, int boreholeNumber, const QString& stageName) {
    // Sixteen characters hold any 32-bit int with its sign. to_chars adds no terminating zero, so
    // the length comes from end.
    char digits[16];
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, boreholeNumber);
    if (ec != std::errc()) return false;
    const auto prefix = static_cast<qsizetype>(end - digits);
    // Besides rejecting most names quickly, the length test keeps the indexing and the slice below
    // in range. Borehole 12 with "Stage 1" needs 2 + 1 + 7 = 10 characters.
    if (name.size() != prefix + 1 + stageName.size()) return false;
    for (qsizetype i = 0; i < prefix; ++i)
        if (name[i] != QLatin1Char(digits[i])) return false;
    return name[prefix] == QLatin1Char('-') && QStringView(name).sliced(prefix + 1) == stageName;
}

bool runsAt(const InjectionRate& row, double time) { return row.startTime <= time && time <= row.finishTime; }

} // namespace

InjectionRate SimplifiedLogic::rowInSI(std::size_t boreholeIndex, std::size_t rowIndex, const InjectionRate& stored,
                                       bool fieldUnits) {
    // An SI description needs no conversion and bypasses the kept numbers altogether.
    if (!fieldUnits) return stored;
    // Both levels grow on demand. The references below are taken after the resize that could move
    // their elements, and they must not be held across another call.
    if (rowsInSI_.size() <= boreholeIndex) rowsInSI_.resize(boreholeIndex + 1);
    std::vector<RowNumbers>& rows = rowsInSI_[boreholeIndex];
    if (rows.size() <= rowIndex) rows.resize(rowIndex + 1);
    RowNumbers& known = rows[rowIndex];
    const std::array<double, 6> numbers{stored.startTime,   stored.finishTime,
                                        stored.initialRate, stored.finalRate,
                                        stored.initialProppantConcentration, stored.finalProppantConcentration};
    // The numbers are compared exactly, so an edited schedule is converted again at the next call
    // without anyone having to reset the kept values.
    if (!known.known || known.fieldUnits != fieldUnits || known.stored != numbers) {
        // The factors stand in the order of numbers above: two times, two rates, two
        // concentrations. Changing one list means changing the other and the assignments below.
        const UnitFactor* factors[6] = {&units::Time,     &units::Time,         &units::FlowRate,
                                        &units::FlowRate, &units::FluidDensity, &units::FluidDensity};
        for (std::size_t k = 0; k < numbers.size(); ++k) known.si[k] = factors[k]->toSI(numbers[k]);
        known.stored = numbers;
        known.fieldUnits = fieldUnits;
        known.known = true;
    }
    // Starting from a copy keeps the stage name and the row's other members; just the six
    // converted numbers are replaced.
    InjectionRate r = stored;
    r.startTime = known.si[0];
    r.finishTime = known.si[1];
    r.initialRate = known.si[2];
    r.finalRate = known.si[3];
    r.initialProppantConcentration = known.si[4];
    r.finalProppantConcentration = known.si[5];
    return r;
}

bool isFullyPlugged(const Clust& cluster) {
    // The first test keeps a cluster without perforations from counting as plugged, since 0 balls
    // would equal 0 perforations.
    return cluster.perforationCount() > 0 && cluster.ballsPlugged == cluster.perforationCount();
}

// Rebuilds the active flags from the schedule in three passes: remember and clear them, switch on
// what the running rows name, then pass the result to the clusters and look for changes.
void SimplifiedLogic::updateActiveStages(const double& time, const SimplifiedStepContext& context) {
    const auto count = static_cast<std::size_t>(stages.size());
    if (previouslyActive_.size() != count) previouslyActive_.assign(count, 0);
    for (std::size_t i = 0; i < count; ++i) {
        // The old flag is saved before it is cleared; otherwise a stage that simply stays active
        // would look newly active in every step and trigger the refresh below.
        previouslyActive_[i] = stages[static_cast<qsizetype>(i)].active ? 1 : 0;
        stages[static_cast<qsizetype>(i)].active = false;
    }

    // Each running row activates the first stage with clusters that its key names.  A row
    // only ever switches a stage on: with several rows running at once (several boreholes
    // pumping, or two rows of one borehole meeting at an instant) every one of their stages
    // stays active, whatever their order.
    if (context.model != nullptr) {
        const ModelData& model = *context.model;
        for (std::size_t b = 0; b < model.boreholes.size(); ++b) {
            const int number = static_cast<int>(b) + 1;
            const std::vector<InjectionRate>& rows = model.boreholes[b].injectionRates;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                const InjectionRate row = rowInSI(b, i, rows[i], model.useFieldUnits);
                if (!runsAt(row, time)) continue;
                for (SimplifiedStage& stage : stages) {
                    if (!stage.clusters.isEmpty() && isStageKey(stage.name, number, row.stageName)) {
                        stage.active = true;
                        break;
                    }
                }
            }
        }
    }

    bool newlyActive = false;
    bool anyActive = false;
    for (std::size_t i = 0; i < count; ++i) {
        const SimplifiedStage& stage = stages[static_cast<qsizetype>(i)];
        // Clusters of inactive stages are written too, so a cluster does not keep the flag of a
        // stage that has stopped.
        for (Clust* cluster : stage.clusters) cluster->setActive(stage.active);
        newlyActive = newlyActive || (stage.active && previouslyActive_[i] == 0);
        anyActive = anyActive || stage.active;
    }

    if (newlyActive) {
        if (context.refreshSpringFluidJoints) {
            context.refreshSpringFluidJoints();
            context.refreshSpringFluidJoints();
        }
        if (context.network != nullptr && context.lattice != nullptr && context.sums != nullptr)
            context.sums->update(*context.network, *context.lattice, 0.0, sumsInnerJointsOnly());
    }

    if (anyActive) {
        // Any active stage restarts the idle count, so short pauses in the schedule do not add up.
        lastActiveStep = static_cast<std::int32_t>(context.stepCount);
    } else if (static_cast<std::uint64_t>(std::max<std::int32_t>(lastActiveStep, 0)) + kIdleStepLimit <
               context.stepCount) {
        // Reached when more than 250 steps have passed: last active at step 100, step 350 still
        // goes on and step 351 stops. The clamp to 0 above keeps a negative last step from
        // wrapping to a huge unsigned number.
        throw kavoro::InterruptException(
            QStringLiteral("Processing interrupted by user."),
            QStringLiteral("Stoping simulation. Simplified logic must have at least one stage active!\n"
                           "Please check if the stage name defined in the available clusters matches the stage "
                           "name in the injection schedule of the borehole\n"),
            true);
    }
}

void SimplifiedLogic::updateStageVolumes(bool shiftVolumes, bool withVolumeChange,
                                         const SimplifiedStepContext& context) {
    if (context.network == nullptr || context.lattice == nullptr || context.sums == nullptr) return;
    // The shift has to precede the new sums, or the old values would take the volumes just
    // computed. step() asks for it and checkBalance() does not, so repeated balance checks leave
    // the old values in place.
    if (shiftVolumes) context.lattice->advanceClusterAreas();
    context.sums->update(*context.network, *context.lattice, 0.0, sumsInnerJointsOnly());
    for (SimplifiedStage& stage : stages) {
        if (!stage.active || stage.clusters.isEmpty()) {
            stage.feVol = 0.0;
            stage.activeVol = 0.0;
            // Without withVolumeChange the stage keeps the change found by the last balance check.
            if (withVolumeChange) stage.chFeVol = 0.0;
            continue;
        }
        double fracture = 0.0;
        double open = 0.0;
        double change = 0.0;
        for (const Clust* cluster : stage.clusters) {
            const bool plugged = isFullyPlugged(*cluster);
            // A plugged cluster still counts as fracture of the stage, with its plugged volume,
            // but takes no part in the balance. Open clusters of 2 and 3 m3 beside a plugged one
            // of 1.5 m3 give feVol 6.5 and activeVol 5.
            fracture += plugged ? cluster->pluggedVolume : cluster->volume;
            if (plugged) continue;
            open += cluster->volume;
            change += cluster->volumeIncrement;
        }
        stage.feVol = fracture;
        stage.activeVol = open;
        if (withVolumeChange) stage.chFeVol = change;
    }
}

} // namespace voduzavavedur

namespace voduzavavedur {

namespace {

// The largest share of its open fracture volume an injecting stage may take in one step.
constexpr double kMaxVolumeShare = 0.002;

} // namespace

// The mean is not weighted by volume: open clusters at 10 and 14 MPa give 12 MPa whatever their
// size. A stage whose clusters are all plugged, or that has none, keeps its pressure.
void SimplifiedLogic::averageStagePressures() {
    for (SimplifiedStage& stage : stages) {
        double sum = 0.0;
        int open = 0;
        for (const Clust* cluster : stage.clusters) {
            if (isFullyPlugged(*cluster)) continue;
            sum += cluster->pressure;
            ++open;
        }
        if (open > 0) stage.pres = sum / open;
    }
}

// The first cluster speaks for the whole stage, as the set-up never mixes boreholes in one. The
// returned pointer leads into stages and is void once they are rebuilt.
SimplifiedStage* SimplifiedLogic::findRowStage(int boreholeIndex, const QString& stageName) {
    // Whole stage names, as the activation compares them: a row of "Stage 1" must not feed
    // "Stage 10" or "Stage 11" of the same borehole.
    for (SimplifiedStage& stage : stages)
        if (!stage.clusters.isEmpty() && stage.clusters.front()->boreholeIndex() == boreholeIndex &&
            stageNameMatches(stageName, stage.stageName))
            return &stage;
    return nullptr;
}

void SimplifiedLogic::limitTimeStep(const double& time, double& dtLimit, const SimplifiedStepContext& context) {
    // Stands for no limit. It survives when no running row pumps into open fracture volume, and
    // step() then caps it with the largest allowed fluid step.
    dtLimit = 1e30;
    if (context.model == nullptr) return;
    const ModelData& model = *context.model;
    for (std::size_t b = 0; b < model.boreholes.size(); ++b) {
        const std::vector<InjectionRate>& rows = model.boreholes[b].injectionRates;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const InjectionRate row = rowInSI(b, i, rows[i], model.useFieldUnits);
            if (!runsAt(row, time)) continue;
            SimplifiedStage* stage = findRowStage(static_cast<int>(b), row.stageName);
            const double duration = row.finishTime - row.startTime;
            // A row of zero length has no slope to interpolate and would divide by zero below; its
            // stage keeps the rate it had.
            if (stage == nullptr || !(duration > 0.0)) continue;
            const double elapsed = time - row.startTime;
            const double rate =
                elapsed < 0.0 ? 0.0
                              : std::fabs((row.finalRate - row.initialRate) / duration * elapsed + row.initialRate);
            // If several running rows feed the same stage, the last one sets its rate, whereas
            // dtLimit keeps the smallest value over all rows.
            stage->injRate = rate;
            // With 10 m3 of open fracture and 0.05 m3/s the limit is 0.002 * 10 / 0.05 = 0.4 s. A
            // stage without open volume is left out, since it would force a step of zero.
            if (rate > 0.0 && stage->activeVol > 0.0)
                dtLimit = std::min(dtLimit, kMaxVolumeShare * stage->activeVol / rate);
        }
    }
}

// Returns true once the row runs and has a stage, even if the volume comes to 0; the caller then
// stops looking for a fluid row in this borehole.
bool SimplifiedLogic::addStageFluidIncrement(int boreholeIndex, double& dt, const double& time,
                                             const InjectionRate& row) {
    if (!runsAt(row, time)) return false;
    SimplifiedStage* stage = findRowStage(boreholeIndex, row.stageName);
    if (stage == nullptr) return false;
    const double duration = row.finishTime - row.startTime;
    double increment = 0.0;
    if (duration > 0.0) {
        // The rate at the middle of the step.
        const double m = time - row.startTime + dt / 2.0;
        // For a linear ramp the rate at mid-step times dt is the exact volume within the row. From
        // 0.1 to 0.2 m3/s over 100 s, a 10 s step starting at 20 s has m = 25, a rate of 0.125 and
        // so 1.25 m3.
        increment = m > 0.0 ? dt * (row.initialRate + (row.finalRate - row.initialRate) / duration * m) : 0.0;
    }
    // The increment is replaced in each step while the total accumulates, so a second call for the
    // same step would count its volume twice in the total.
    stage->incInjFluid = increment;
    stage->totInjVol += increment;
    return true;
}

bool SimplifiedLogic::addStageProppantIncrement(int boreholeIndex, double& dt, const double& time,
                                                const InjectionRate& row, double proppantDensity) {
    // Proppant pumped before the run started is not counted again.
    const double start = std::max(row.startTime, runStartTime);
    if (!(start <= time && time <= row.finishTime)) return false;
    SimplifiedStage* stage = findRowStage(boreholeIndex, row.stageName);
    if (stage == nullptr) return false;
    const double duration = row.finishTime - start;
    double fluid = 0.0;
    double proppant = 0.0;
    if (duration > 0.0) {
        const double m = time - start + dt / 2.0;
        if (m > 0.0) {
            // Dividing mass per volume by the proppant's density gives m3 of proppant per m3 of
            // fluid: 265 kg/m3 at 2650 kg/m3 is 0.1.
            const double c0 = row.initialProppantConcentration / proppantDensity;
            const double c1 = row.finalProppantConcentration / proppantDensity;
            const double rate = row.initialRate + (row.finalRate - row.initialRate) / duration * m;
            fluid = dt * rate;
            // The concentration is also taken at mid-step and applied to the fluid volume of the
            // step: 1.25 m3 at 0.1 brings 0.125 m3 of proppant.
            proppant = (c0 + (c1 - c0) / duration * m) * fluid;
        }
    }
    // Holds this step's volume until finishStep places it in the joints.
    stage->propVolInc = proppant;
    if (fluid != 0.0) stage->totPropInjVol += proppant;
    return true;
}

void SimplifiedLogic::addScheduledVolumes(double& dt, const double& time, const SimplifiedStepContext& context) {
    if (context.model == nullptr) return;
    const ModelData& model = *context.model;
    for (std::size_t b = 0; b < model.boreholes.size(); ++b) {
        const int index = static_cast<int>(b);
        bool fluidFound = false;
        bool proppantFound = false;
        const std::vector<InjectionRate>& rows = model.boreholes[b].injectionRates;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const InjectionRate row = rowInSI(b, i, rows[i], model.useFieldUnits);
            // Fluid and proppant are searched separately because their tests differ: the proppant
            // one also looks at the start of the run. Stopping at the first hit keeps two rows
            // that meet at an instant from both being credited.
            if (!fluidFound) fluidFound = addStageFluidIncrement(index, dt, time, row);
            if (!proppantFound) proppantFound = addStageProppantIncrement(index, dt, time, row, context.proppantDensity);
            if (fluidFound && proppantFound) break;
        }
    }
}

} // namespace voduzavavedur

namespace voduzavavedur {

namespace {

constexpr double kRelaxationScale = 1e-6;

} // namespace

// Works once per fluid step with firstPass, which books what was pumped, and again from each
// balance check, which books what the fractures took up. Both passes correct the pressure by the
// remainder, so unbalVol carries over from call to call.
void SimplifiedLogic::relaxStagePressures(const double& youngsModulus, double& dt, bool firstPass, bool& allZero,
                                          const SimplifiedStepContext& context) {
    // Stays true on the early return as well, so without stages or a network checkBalance reports
    // a balanced state.
    allZero = true;
    if (stages.isEmpty() || context.network == nullptr) return;
    const bool carter = context.model != nullptr && context.model->carterLeakOffOption;
    const FluidTable& fluids = context.network->fluids();
    // Without a valid fluid index the density is 0, which makes the perforation friction target
    // below 0 too.
    const double fluidDensity =
        fluids.fluidIndex() >= 0 && fluids.fluidIndex() < fluids.count() ? fluids.modelFluid().density : 0.0;
    const double w = context.pressureDropRelaxation;
    for (SimplifiedStage& stage : stages) {
        if (stage.active) {
            double u = 0.0;
            if (firstPass) {
                u = stage.unbalVol + stage.incInjFluid;
                if (carter)
                    for (Clust* cluster : stage.clusters) {
                        // The leaked volume is cleared once it is debited, so it cannot be taken
                        // from the balance a second time.
                        u -= cluster->carterIncVol;
                        cluster->carterIncVol = 0.0;
                    }
            } else {
                u = stage.unbalVol - stage.chFeVol;
            }
            stage.unbalVol = u;
            double p = stage.pres;
            // Surplus volume raises the pressure and a deficit lowers it. With a factor of 1, a
            // modulus of 2e10 Pa, 0.01 m3 unbalanced and 10 m3 open, the change is 1e-6 * 2e10 *
            // 0.01 / 10 = 20 Pa. Without open volume the pressure stays as it is, which also
            // avoids dividing by zero.
            if (stage.activeVol > 0.0)
                p += kRelaxationScale * relaxationFactor * youngsModulus * u / stage.activeVol;
            if (p < 0.0)
                p = 0.0;
            else
                allZero = false;
            stage.pres = p;
        } else {
            // An idle stage drops its unbalanced volume, so it does not start again with an old
            // surplus; its pressure is kept.
            stage.unbalVol = 0.0;
        }

        int flowing = 0;
        double gained = 0.0; // S: positive volume changes of the flowing clusters
        for (Clust* cluster : stage.clusters) {
            cluster->setActive(stage.active);
            if (!stage.active) continue;
            // Plugged clusters receive the stage pressure too; they are left out just of the
            // friction shares that follow.
            cluster->pressure = stage.pres;
            if (isFullyPlugged(*cluster)) continue;
            // At this point allZero covers the stages handled so far, this one included. A stage
            // at zero pressure after one with pressure goes on to the friction loop, where the cap
            // by the stage pressure applies.
            if (allZero) {
                cluster->pressureDrop = 0.0;
                cluster->pressureDropFromPipes = false;
            } else {
                cluster->dropExceeded = false;
                ++flowing;
                // Shrinking clusters are left out of the sum, so the shares of the growing ones
                // add up to the whole stage rate.
                if (cluster->volumeChange > 0.0) gained += cluster->volumeChange;
            }
        }
        if (allZero || flowing == 0) continue;
        // Perforation friction: each cluster's share of the stage rate by the volume it
        // gained, through its open perforations.
        for (Clust* cluster : stage.clusters) {
            if (isFullyPlugged(*cluster) || cluster->dropExceeded) continue;
            const double k = cluster->perforationCoefficient();
            if (!(k > 0.0)) continue;
            const double a = cluster->volumeChange;
            if (a > 0.0) {
                // Gains of 0.03 and 0.01 m3 at a stage rate of 0.08 m3/s give 0.06 and 0.02 m3/s.
                // Since a is positive here, gained is too.
                const double q = a * stage.injRate / gained;
                const double n = cluster->perforationCount();
                const double open = n - cluster->ballsPlugged;
                // Plugged perforations push the flow through fewer openings, and friction grows
                // with the square: 5 of 10 plugged gives a factor of 4. Fully plugged clusters
                // were skipped above because open would be 0.
                const double target = (n / open) * (n / open) * fluidDensity * k * q * q;
                // The new drop is blended with the last one by the weight w to damp jumps between
                // passes, and it cannot exceed the stage pressure.
                cluster->pressureDrop = std::min(stage.pres, (1.0 - w) * cluster->pressureDrop + w * target);
            } else {
                cluster->pressureDrop = 0.0;
            }
            cluster->pressureDropFromPipes = false;
        }
    }
    // Runs after the loop, when the pressures and drops of all stages are settled.
    if (context.writeJointPressures) context.writeJointPressures(dt);
}

// More than a query: when enabled, it moves the stage pressures and the unbalanced volumes, so
// calling it twice for one mechanical step debits the volume change twice.
bool SimplifiedLogic::checkBalance(double& dt, const SimplifiedStepContext& context) {
    if (!enabled) return true;
    // The volume change must be fresh before the second pass of relaxStagePressures, which
    // subtracts it from the unbalanced volume.
    if (context.network != nullptr) updateStageVolumes(false, true, context);
    bool allZero = true;
    relaxStagePressures(youngsModulus, dt, false, allZero, context);
    if (allZero) return true;
    // With 20 m3 pumped and 0.5 m3 unbalanced the share is 0.025, within a limit of 0.05. Stages
    // that have pumped nothing are passed over, as the share would divide by zero.
    for (const SimplifiedStage& stage : stages)
        if (stage.totInjVol != 0.0 && std::fabs(stage.unbalVol / stage.totInjVol) > maxRelativeUnbalanceVolume)
            return false;
    return true;
}

} // namespace voduzavavedur

namespace voduzavavedur {

namespace {

void pollGui() {
    if (LatticeInterface::me_ != nullptr) LatticeInterface::me_->checkGuiEvents();
}

} // namespace

// The order matters: the active flags select the stages whose volumes are summed, the open volumes
// limit the time step, the final dt sizes the pumped volumes, and these drive the pressure change.
void SimplifiedLogic::step(const double& time, double& dt, const SimplifiedStepContext& context) {
    updateActiveStages(time, context);
    if (!stages.isEmpty() && context.network != nullptr) averageStagePressures();
    if (context.network != nullptr) updateStageVolumes(true, false, context);
    pollGui();
    // The value dt had on entry is lost here, because limitTimeStep starts from its own upper
    // bound.
    limitTimeStep(time, dt, context);
    dt = std::min(context.fluidTimestepFactor * dt, context.fluidMaxTimestep);
    // The network must get the reduced step, the same one used for the volumes added next.
    if (context.network != nullptr) context.network->setFTimeStep(dt);
    addScheduledVolumes(dt, time, context);
    bool allZero = true;
    relaxStagePressures(youngsModulus, dt, true, allZero, context);
    pollGui();
}

// Places the proppant in one of two ways: through a bucket per stage with the approximate pressure
// gradient, or as a concentration increase per cluster without it.
void SimplifiedLogic::finishStep(const SimplifiedStepContext& context) {
    const double h = context.bridgingAperture;
    if (context.network == nullptr || context.lattice == nullptr) return;
    if (approximatePressureGradient) {
        for (SimplifiedStage& stage : stages) {
            if (!stage.active) continue;
            // What was placed at the end of the previous step is taken off now, one step later:
            // 0.5 m3 in the bucket, 0.1 pumped and 0.04 placed before leave 0.56 m3.
            stage.propBuktVol += stage.propVolInc - stage.propVolFrac;
            const double c =
                stage.propBuktVol > 0.0 && stage.buktVol > 0.0 ? stage.propBuktVol / stage.buktVol : 0.0;
            double placed = 0.0;
            for (Clust* cluster : stage.clusters) {
                cluster->bucketPropConc = c;
                if (context.transferClusterProppant) context.transferClusterProppant(cluster, placed);
            }
            // Kept for the debit in the next call, and therefore also saved in the model-state
            // file.
            stage.propVolFrac = placed;
        }
    } else {
        if (context.sums == nullptr) return;
        // Summed anew with the bridging aperture, where the other updates pass 0, and over all
        // joints instead of the inner ones, so that proppantVolume is current for the sum below.
        context.sums->update(*context.network, *context.lattice, h, false);
        double propped = 0.0;
        for (const SimplifiedStage& stage : stages)
            for (const Clust* cluster : stage.clusters)
                propped += isFullyPlugged(*cluster) ? cluster->pluggedVolume : cluster->proppantVolume;
        // Without proppable fracture volume the step places nothing.
        if (!(propped > 0.0)) return;
        // Clusters of one stage share the same increase: 0.02 m3 of proppant over 4 m3 gives 0.005
        // for each.
        for (const SimplifiedStage& stage : stages)
            for (Clust* cluster : stage.clusters) cluster->stagePropConcInc = stage.propVolInc / propped;
    }
    if (LatticeInterface::me_ != nullptr) LatticeInterface::me_->mpiCommunicateFJPressure(1011);
    distributeInjection(*context.network, *context.lattice, h, approximatePressureGradient, enabled);
}

} // namespace voduzavavedur
