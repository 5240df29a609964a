// A dataset loaded into a reset kernel as the console program loads it, with the cycle call
// that runs its model: what the benchmarks of whole runs share.
#pragma once

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QString>

namespace benchrun {

struct LoadedDataset {
    voduzavavedur::ModelData model;
    voduzavavedur::BatchSimulation batch;
    voduzavavedur::ParametricStudyData study{&batch};

    // Resets the kernel (no MPI domain, no log, the given threads) and loads the dataset at
    // path; false when the dataset does not load.
    bool load(voduzavavedur::Kernel& kernel, const QString& path, int threads) {
        kernel.facade().deleteMpi();
        kernel.resetModel();
        kernel.logActive(false);
        kernel.setNoThreads(threads);
        return !kernel.loadXmlFile(path, &model, batch, &study, false).failed();
    }

    // Runs the model for span seconds of simulated time (0 builds it); empty when it ran.
    QString cycle(voduzavavedur::Kernel& kernel, double span) {
        return kernel.run(&model, model.calibrationMode, span, true, false, model.fluidFlowOption, false, false,
                          false, model.resolutionSpecifications);
    }
};

} // namespace benchrun
