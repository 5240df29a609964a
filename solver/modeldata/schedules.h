#pragma once
// Pumping schedules and simulation sequences of the model description.  Plain values, copied
// member by member with their nested lists.  Sequence values are page values: s [min] for
// times, MPa [psi] for the phase-4 pressure.

#include "modeldata/boreholes.h"
#include "modeldata/domains.h"

#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <vector>

namespace voduzavavedur {

// A named list of injection rows that several wells can share.
struct PumpingSchedule {
    QString name;                                  // also the key in the schedule table
    QString fluidType;
    double fluidTimeStepFactor = 1.0;
    std::vector<InjectionRate> rows;               // finishTime of a row holds its pump time

    // The running totals over the rows: for each row its pump time, or when that is 0 its
    // fluid volume over its final rate (when the rate is not 0); its fluid volume, or when
    // that is 0 final rate x pump time; proppant volume = mean concentration x row volume /
    // particle density (0 with a density of 0).  The initial rate plays no part.
    void cumulativeValues(const double& particleDensity, double& time, double& fluidVolume,
                          double& proppantVolume) const;
};

// One injection phase of a simulation sequence: a pumping schedule applied to well stages.
struct InjectionSequence {
    QVector<QPair<QString, QString>> wellStages;   // (well, stage)
    QString pumpingSchedule;                       // a key of the schedule table
    QString fluidType = QStringLiteral("none");    // the fluid the phase switches to; "none" keeps the current one
    double fluidTimeStepFactor = 1.0;
    double startTime = 0.0;                        // from the beginning of the injection phases
    double pumpingTime = 0.0;
    bool toughnessDominatedRegime = false;
    bool approximatePressureGradient = false;
    bool addPluggingBalls = false;                 // plug the active clusters with diversion balls
    int pluggingBallCount = 0;

    // The distinct labels well + "-" + stage of the phase's pairs, each once and in name order
    // (so that a table reads the same in every run); "No well-stage defined" alone for none.
    QStringList wellStageNames() const;
};

// Where the last of the phases ends: the largest start time plus pumping time, 0 without phases.
double injectionEnd(const QVector<InjectionSequence>& phases);

// One simulation sequence: phase 1 variable resolution, phase 2 equilibration before pumping,
// phase 3 the injection phases, phase 4 equilibration after pumping.
struct SimSequence {
    QString description;                           // the sequence's name
    bool resetSubGrid = false;                     // phase 3
    QVector<InjectionSequence> phases;
    bool saveStatePhase3 = true;
    bool saveStateProjectNamePhase3 = true;
    bool saveStateResultsFilePhase3 = false;
    bool resolutionGroupActive = true;             // phase 1
    std::vector<ResolutionSpecification> resolutionSpecifications;
    bool relaxationGridFactorActive = false;
    double fluidNodesSearchFactor = 0.25;
    double relaxationGridFactor = 0.0;
    bool incrementCrackCounter = true;
    bool saveStatePhase1 = true;
    bool saveStateProjectNamePhase1 = true;
    bool saveStateResultsFilePhase1 = false;
    bool equilibrateActive = true;                 // phase 2
    bool elasticModePhase2 = false;
    double equilibrateTime = 0.0;
    bool resetNodeDisplacement = false;
    bool saveStatePhase2 = true;
    bool saveStateProjectNamePhase2 = true;
    bool saveStateResultsFilePhase2 = false;
    bool resetSubGridPhase2 = false;
    bool equilibrateActivePhase4 = true;           // phase 4
    bool elasticModePhase4 = false;
    double equilibrateTimePhase4 = 0.0;
    bool resetNodeDisplacementPhase4 = false;
    bool resetPressure = false;
    double uniformPressure = 0.0;                  // the pressure of the phase-4 reset
    bool saveStatePhase4 = true;
    bool saveStateProjectNamePhase4 = true;
    bool saveStateResultsFilePhase4 = false;
    bool allowApertureChange = true;
    bool resetSubGridPhase4 = false;

    // The end of the sequence's injections (injectionEnd of its phases).
    double pumpingTime() const { return injectionEnd(phases); }
};

} // namespace voduzavavedur
