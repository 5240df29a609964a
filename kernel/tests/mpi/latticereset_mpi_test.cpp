// The lattice reset of a model distributed over the MPI processes: a change that needs the
// whole model (a depletion read from files) is made on process 0 and the model is distributed
// again, with the same outcome as the reset of the model in one process; a temporary dataset
// that cannot be written fails the reset on every process without leaving one waiting.
#include "kerneltesting.h"
#include "worldprocesses.h"

#include "facade/latticeinterface.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/resetlattice.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <mpi.h>

#include <limits>
#include <vector>

namespace latticereset_mpi_test {

using namespace voduzavavedur;
using Kind = kavoro::RecordingOutput::Kind;

// A folder that every process sees: process 0's temporary folder.
class SharedFolder {
public:
    SharedFolder() {
        QByteArray path(4096, '\0');
        if (kerneltest::worldRank() == 0) {
            own_ = std::make_unique<QTemporaryDir>();
            const QByteArray name = QFile::encodeName(own_->path());
            std::copy(name.begin(), name.end(), path.begin());
        }
        MPI_Bcast(path.data(), int(path.size()), MPI_CHAR, 0, MPI_COMM_WORLD);
        path_ = QFile::decodeName(path.constData());
    }
    QString path() const { return path_; }
    QString filePath(const QString& name) const { return QDir(path_).filePath(name); }

private:
    std::unique_ptr<QTemporaryDir> own_;
    QString path_;
};

// Two blocks of 100 m x 200 m x 200 m side by side, split at x = mid; process 0 writes them.
void writeDepletionFiles(const SharedFolder& folder, double mid) {
    if (kerneltest::worldRank() != 0) return;
    const auto n = [](double v) { return QString::number(v, 'g', 17); };
    QString grid;
    for (int i = 1; i <= 2; ++i) {
        const QString x0 = n(mid + (i - 2) * 100.0), x1 = n(mid + (i - 1) * 100.0);
        grid += QString("C GRID BLOCK: I = %1 , J = 1 , K = 1\n").arg(i);
        grid += QString("%1 -100 100 %2 -100 100\n").arg(x0, x1);
        grid += QString("%1 100 100 %2 100 100\n").arg(x1, x0);
        grid += QString("%1 -100 -100 %2 -100 -100\n").arg(x0, x1);
        grid += QString("%1 100 -100 %2 100 -100\n").arg(x1, x0);
    }
    ASSERT_TRUE(kerneltest::writeFileBytes(folder.filePath("grid.txt"), grid.toUtf8()));
    // MPa: the first block drops to 4, the second gives no pressure and keeps the initial 10.
    ASSERT_TRUE(kerneltest::writeFileBytes(folder.filePath("pore.txt"), "PRESSURE\n4 0\n"));
}

ResetLattice depletion() {
    ResetLattice changes;
    changes.depletionUseGridFile = true;
    changes.depletionGridFile = "grid.txt";
    changes.depletionPorePressureFile = "pore.txt";
    changes.depletionPressureConversionFactor = 1e6;
    changes.depletionInitialPressure = 10.0;
    return changes;
}

QStringList temporaryFiles(const SharedFolder& folder) {
    return QDir(folder.path()).entryList({"mpiAdaptiveRes*"}, QDir::Files | QDir::Hidden);
}

class DistributedReset : public ::testing::Test {
protected:
    void SetUp() override {
        k.setOutput(&out);
        k.logActive(false);
        // Boxes of at least 2.5 m across, so that every ghost node lies in a neighbour's box.
        const int size = kerneltest::worldSize();
        k.setDomainSimple(size == 4 ? kavoro::Vector3<int>(2, 2, 1) : kavoro::Vector3<int>(size, 1, 1));
        // Checked without leaving early: the other processes wait at the barrier.
        for (const char* name : {"one.xml", "many.xml"}) {
            if (kerneltest::worldRank() == 0) {
                EXPECT_TRUE(QFile::copy(kerneltest::fixture("smallcube.xml"), folder.filePath(name)));
            }
        }
        MPI_Barrier(MPI_COMM_WORLD);
        const auto report = k.loadXmlFile(folder.filePath("many.xml"), &model, batch, &study, false);
        ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    }
    void TearDown() override {
        k.facade().deleteMpi();
        k.resetModel();
        k.setDomainSimple({1, 1, 1});
        k.setOutput(nullptr);
    }

    // Process 0 builds the model alone, as one process (a cycle would wait for the others),
    // then every process takes its part.
    void distribute() {
        int built = 1;
        if (kerneltest::worldRank() == 0) built = buildAlone() ? 1 : 0;
        MPI_Bcast(&built, 1, MPI_INT, 0, MPI_COMM_WORLD);
        ASSERT_EQ(built, 1);
        ASSERT_TRUE(k.distributeModel(&model, folder.path(), batch, study)) << out.texts(Kind::Error).join("|").toStdString();
        ASSERT_TRUE(k.facade().mpiOn());
        ASSERT_NE(k.getGlobal(), nullptr);
        EXPECT_EQ(temporaryFiles(folder), QStringList());
    }

    bool buildAlone() { return k.run(&model, false, 0.0, true, false, false, false, false, false, {}).isEmpty(); }

    bool reset(const ResetLattice& changes, const QString& directory) {
        return k.resetLattice(false, changes, directory, batch, study);
    }

    // The middle of the lattice along x, as one process sees the whole model.
    double middleX() {
        const ILattice& lattice = *k.getGlobal()->L();
        double lo = std::numeric_limits<double>::max(), hi = -lo;
        for (int i = 0; i < lattice.getNodeCount(); ++i) {
            lo = std::min(lo, lattice.getNodePosition(i, false).x());
            hi = std::max(hi, lattice.getNodePosition(i, false).x());
        }
        return 0.5 * (lo + hi);
    }

    Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    SharedFolder folder;
    ModelData model;
    BatchSimulation batch;
    ParametricStudyData study{&batch};
};

TEST_F(DistributedReset, DepletionFromFilesGivesTheStateOfTheOneProcessReset) {
    const int rank = kerneltest::worldRank();
    // The reference: process 0 alone builds, depletes and saves the model.
    int referenceMade = 1;
    if (rank == 0) {
        referenceMade = 0;
        if (buildAlone()) {
            writeDepletionFiles(folder, middleX());
            const ILattice& lattice = *k.getGlobal()->L();
            std::vector<double> before;
            for (int i = 0; i < lattice.getSpringCount(); ++i) before.push_back(lattice.getSpring(i)->getPorePressure(false));
            EXPECT_TRUE(reset(depletion(), folder.path())) << out.texts(Kind::Error).join("|").toStdString();
            int lowered = 0;
            for (int i = 0; i < lattice.getSpringCount(); ++i)
                if (before[std::size_t(i)] - lattice.getSpring(i)->getPorePressure(false) > 5.9e6) ++lowered;
            EXPECT_GT(lowered, lattice.getSpringCount() / 4) << "the depletion changed the springs";
            referenceMade = k.saveModel(folder.filePath("one.xml"), &model, false) ? 1 : 0;
        }
        k.resetModel();
    }
    MPI_Bcast(&referenceMade, 1, MPI_INT, 0, MPI_COMM_WORLD);
    ASSERT_EQ(referenceMade, 1);
    const auto loaded = k.loadXmlFile(folder.filePath("many.xml"), &model, batch, &study, false);
    ASSERT_FALSE(loaded.failed());

    distribute();
    out.clear();
    const bool applied = reset(depletion(), folder.path());
    EXPECT_TRUE(applied) << out.texts(Kind::Error).join("|").toStdString();
    ASSERT_TRUE(k.facade().mpiOn()) << "the model is distributed again";
    ASSERT_NE(k.getGlobal(), nullptr);
    if (rank == 0) {
        EXPECT_TRUE(out.texts(Kind::Information).join("\n").contains("Mapped springs (applied pore pressure to)"))
            << out.texts(Kind::Information).join("|").toStdString();
    }
    EXPECT_EQ(temporaryFiles(folder), QStringList()) << "the temporary files are removed";

    // The distributed model, gathered into a model-state file, is the one-process model.
    ASSERT_TRUE(k.saveModel(folder.filePath("many.xml"), &model, false));
    if (rank == 0) {
        const QByteArray one = kerneltest::fileBytes(folder.filePath("one.sav"));
        const QByteArray many = kerneltest::fileBytes(folder.filePath("many.sav"));
        EXPECT_GT(one.size(), 1000);
        EXPECT_EQ(many.size(), one.size());
        EXPECT_TRUE(many == one) << "the saved states differ";
    }

    // The run goes on distributed.
    const double time = k.simulationTime();
    EXPECT_EQ(k.run(&model, false, 1e-5, true, false, false, false, false, false, {}), "");
    EXPECT_GT(k.simulationTime(), time);
}

TEST_F(DistributedReset, ATemporaryDatasetThatCannotBeWrittenFailsOnEveryProcess) {
    distribute();
    // A folder below a plain file cannot be made, whoever runs the test.
    if (kerneltest::worldRank() == 0) {
        EXPECT_TRUE(kerneltest::writeFileBytes(folder.filePath("plain"), "x"));
    }
    MPI_Barrier(MPI_COMM_WORLD);
    ResetLattice changes;
    changes.depletionUseBuiltIn = true;
    out.clear();
    EXPECT_FALSE(reset(changes, folder.filePath("plain/sub")));
    if (kerneltest::worldRank() == 0) {
        const QStringList errors = out.texts(Kind::Error);
        EXPECT_TRUE(errors.value(0).startsWith("'MPI Prepare Lattice Reset' Failed writing dataset (1). Error:"))
            << errors.join("|").toStdString();
    }
    // Nothing was taken apart: the model is still distributed and runs on.
    ASSERT_TRUE(k.facade().mpiOn());
    ASSERT_NE(k.getGlobal(), nullptr);
    EXPECT_EQ(temporaryFiles(folder), QStringList());
    EXPECT_EQ(k.run(&model, false, 1e-5, true, false, false, false, false, false, {}), "");

    // The same change in a folder that can be written goes through on every process.
    EXPECT_TRUE(reset(changes, folder.path())) << out.texts(Kind::Error).join("|").toStdString();
    EXPECT_TRUE(k.facade().mpiOn());
}

}  // namespace latticereset_mpi_test
