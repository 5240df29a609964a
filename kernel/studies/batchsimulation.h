#pragma once
// The batch run of a dataset: the directory and base name of the files its steps save, and
// the steps themselves.  Each step says how long to simulate, which processes are on, what to
// save, what to change in the lattice before it runs (its ResetLattice) and which result files
// to write afterwards (its PostProcess).  Plain values with public members; copying a step
// copies everything it holds, the reset's domain list included.

#include "studies/postprocess.h"
#include "studies/resetlattice.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace voduzavavedur {

struct BatchSimulationData {
    QString description;                       // "description": the step's name
    double simulationTime = 0.0;               // "simulation time", s [min]
    bool mechanicalFlag = true;                // "mechanical flag"
    bool elasticFlag = false;                  // "elastic flag"
    bool fluidFlag = false;                    // "fluid flag"
    bool simplifiedToughnessDominatedRegimeFlag = false;                       // "simplified toughness dominated regime flag"
    bool simplifiedToughnessDominatedRegimeApproximatePressureGradient = false;  // "... approximate pressure gradient"
    bool thermalFlag = false;                  // "thermal flag"
    bool saveState = false;                    // "save state"
    bool saveStateUsingProjectName = false;    // "save state using project name"
    bool saveStateResultsFile = false;         // "save state results file"
    int traceInterval = -1;                    // "trace interval": steps between status lines; -1 keeps the model's
    QStringList notes;                         // not in the data file
    QString status;                            // "status": texts that the batch run stores
    QString startTime;                         // "start time"
    QString endTime;                           // "end time"
    ResetLattice resetLattice;                 // applied before the step runs
    PostProcess postProcess;                   // result files written after the step
};

struct BatchSimulation {
    QString savedFilesDirectory;               // "saved files directory"; also a study's working directory
    QString savedFilesBaseName;                // "saved files base name"; also a study's base file name
    std::vector<BatchSimulationData> items;    // the steps in run order
};

// Converts the steps' times, the fines volume, the elevation of the pressure gradient and the
// calibration velocity of their lattice resets between metric and oil-field units (true: to
// oil-field), as the model description's unit switch converts the model.  The pressures of the
// resets keep their numbers.
void convertBatchUnits(BatchSimulation& batch, bool toFieldUnits);

} // namespace voduzavavedur
