// Writes the seed inputs of the model-state fuzz target: the fixed dataset of that target is
// built and run through the kernel, and the model state is saved at three points (built and
// cycled mechanically, after pumping, and as a results file), then built again with the
// flat-joint model on (rings of five contacts, so that the records of its springs hold their
// contacts) and saved once cycled mechanically.  Each seed is the saved state without the
// dataset's 20-byte fingerprint, which the target does not read.
//
//   fuzz_make_state_seeds <output folder> [dataset, by default the target's fixed one]

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "pelmar005_64/ikerneloutput.h"
#include "studies/batchsimulation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <initializer_list>

#include <mpi.h>

using namespace voduzavavedur;

namespace {

constexpr int kDigestBytes = 20;

bool copyState(const QString& savPath, const QString& target) {
    QFile in(savPath);
    if (!in.open(QIODevice::ReadOnly)) return false;
    const QByteArray state = in.readAll().mid(kDigestBytes);
    QFile out(target);
    return !state.isEmpty() && out.open(QIODevice::WriteOnly | QIODevice::Truncate) &&
           out.write(state) == state.size();
}

int saveSeeds(const char* folder, const QString& dataset) {
    int argc = 1;
    char name[] = "fuzz_make_state_seeds";
    char* argv[] = {name, nullptr};
    QCoreApplication app(argc, argv);
    const QDir target(QString::fromLocal8Bit(folder));
    QTemporaryDir work;
    const QString xml = work.filePath(QStringLiteral("state.xml"));
    if (!QFile::copy(dataset, xml)) {
        std::fprintf(stderr, "cannot copy the dataset\n");
        return 1;
    }
    Kernel kernel;
    kernel.logActive(false);
    const QString sav = Kernel::modelStatePath(xml);
    struct Stage {
        const char* name;
        double time;
        bool fluid;
        bool resultsFile;
    };
    // Loads the dataset afresh, lets withModel change its description, then runs and saves the
    // stages one after the other on the model it builds.
    const auto saveStages = [&](const auto& withModel, std::initializer_list<Stage> stages) {
        kernel.resetModel();
        ModelData model;
        BatchSimulation batch;
        const DataFileReport report = kernel.loadXmlFile(xml, &model, batch, nullptr, false);
        if (report.failed()) {
            std::fprintf(stderr, "%s\n", qPrintable(report.errors.join(QLatin1Char('\n'))));
            return false;
        }
        withModel(model);
        for (const Stage& stage : stages) {
            const QString failure =
                kernel.run(&model, false, stage.time, true, false, stage.fluid, false, false, false, {});
            if (!failure.isEmpty()) {
                std::fprintf(stderr, "%s: %s\n", stage.name, qPrintable(failure));
                return false;
            }
            if (!kernel.saveModel(xml, &model, stage.resultsFile) ||
                !copyState(sav, target.filePath(QString::fromLatin1(stage.name)))) {
                std::fprintf(stderr, "%s: the state was not saved\n", stage.name);
                return false;
            }
            std::printf("%s: %lld bytes\n", stage.name, static_cast<long long>(QFile(sav).size() - kDigestBytes));
        }
        return true;
    };
    if (!saveStages([](ModelData&) {}, {Stage{"mechanical.state", 1e-5, false, false},
                                        Stage{"pumped.state", 1e-4, true, false},
                                        Stage{"results.state", 1e-5, true, true}}))
        return 1;
    const auto withFlatJoints = [](ModelData& model) {
        model.flatJointModelActive = true;
        model.flatJointContactPoints = 5;
        model.flatJointRadiusMultiplier = 0.5;
    };
    if (!saveStages(withFlatJoints, {Stage{"flatjoint.state", 1e-5, false, false}})) return 1;
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s <output folder> [dataset]\n", argv[0]);
        return 2;
    }
    // The model build synchronises the processes, here one.
    MPI_Init(&argc, &argv);
    const int status = saveSeeds(argv[1], argc == 3 ? QString::fromLocal8Bit(argv[2])
                                                    : QStringLiteral(FRAXO_FUZZ_STATE_DATASET));
    MPI_Finalize();
    return status;
}
