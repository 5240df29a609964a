// The flow into a perforation cluster, once the wellbore's full flow is switched off, in a run
// distributed over the MPI processes: each process holds a share of the pipes across the
// cluster's boundary, and every process records the flow through all of them, which the
// post-processing's peak file then holds.
#include "kerneltesting.h"

#include "driver/global.h"
#include "driver/histcontainer.h"
#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "mpi/decomposemodel.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/postprocess.h"
#include "studies/resetlattice.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace clusterflow_mpi_test {

using namespace voduzavavedur;

// The flow history's records after 3 steps through the wellbore and 4 without its full flow,
// the model decomposed along x over every process before the switch when asked.
std::vector<double> flowHistory(Kernel& k, bool decomposed, const QString& results) {
    ModelData model;
    BatchSimulation batch;
    const auto report = k.loadXmlFile(kerneltest::fixture("clusterflow.xml"), &model, batch, nullptr, false);
    EXPECT_FALSE(report.failed());
    // The lambda holds the model by reference, so the same call serves before and after the reset;
    // an empty text from run means the step succeeded.
    const auto step = [&] { return k.run(&model, false, 1e-12, true, false, true, false, false, false, {}); };
    for (int i = 0; i < 3; ++i) EXPECT_EQ(step(), "");
    auto* global = dynamic_cast<Global*>(const_cast<IGlobal*>(k.getGlobal()));
    // A gtest ASSERT cannot stand in a function that returns a value, so an expectation records
    // the failure and the explicit return stops before the null pointer is used.
    EXPECT_NE(global, nullptr);
    if (global == nullptr) return {};
    LatticeInterface& facade = k.facade();
    if (decomposed) {
        int size = 1;
        MPI_Comm_size(MPI_COMM_WORLD, &size);
        // One slab for each process along x and no cut along y or z: 4 processes give a 4 x 1 x 1
        // division of the model's box.
        auto* domain = new didodave::MPIDomainSimple(size, 1, 1, model.length, model.width, model.height);
        EXPECT_TRUE(domain->isValid());
        facade.setMPIDomain(domain);
        facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
        // The first margin scales with the lattice: a resolution of 0.1 gives 0.3.
        didodave::decomposeBuiltModel(*domain, *global,
                                      didodave::ShrinkMargins{3.0 * global->getResolution(), false, 0.0});
    }
    ResetLattice changes;
    changes.activateFluidFlowLogic = true;
    QTemporaryDir dir;
    BatchSimulation steps;
    ParametricStudyData study(&steps);
    EXPECT_TRUE(k.resetLattice(false, changes, dir.path(), steps, study));
    for (int i = 0; i < 4; ++i) EXPECT_EQ(step(), "");
    const IHistoryContainer& records = global->getHistoryContainer();
    std::vector<double> flows, record(static_cast<std::size_t>(records.getRecordSize()));
    for (qint32 i = 0; i < records.getRecordCount(); ++i) {
        records.getRecord(i, record.data(), records.getRecordSize());
        // The flow is the record's second value, so a record must hold at least two.
        flows.push_back(record[1]);
    }
    // Post-processing reads the run's results, so it comes before the domain is deleted and the
    // model reset.
    if (!results.isEmpty()) {
        PostProcess process;
        process.setOutputInjectionRate(true);
        k.runPostProcessing(process, results, QStringLiteral("flow.xml"));
    }
    if (decomposed) facade.deleteMpi();
    k.resetModel();
    return flows;
}

TEST(DistributedClusterFlow, EveryProcessRecordsTheFlowThroughTheWholeBoundary) {
    int rank = 0;
    ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
    Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    k.setOutput(&out);
    k.logActive(false);
    // Every process broadcasts the same fixed count; the path must be shorter than 4096 bytes, so
    // that a zero is left to end it for constData.
    QByteArray folder(4096, '\0');
    // Only process 0 owns the folder, and holding it to the end of the test keeps the peak file on
    // disk until it is read.
    std::unique_ptr<QTemporaryDir> own;
    if (rank == 0) {
        own = std::make_unique<QTemporaryDir>();
        const QByteArray name = QFile::encodeName(own->path());
        std::copy(name.begin(), name.end(), folder.begin());
    }
    ASSERT_EQ(MPI_Bcast(folder.data(), int(folder.size()), MPI_CHAR, 0, MPI_COMM_WORLD), MPI_SUCCESS);
    const QString results = QFile::decodeName(folder.constData());
    const std::vector<double> flows = flowHistory(k, true, results);
    // The kernel lets go of the local output before the assertions below, which can return and
    // destroy it.
    k.setOutput(nullptr);

    ASSERT_GE(flows.size(), 2u);
    const double last = flows.back();
    // An expectation does not return, so a process without flow still joins the reductions that
    // the others wait in.
    EXPECT_GT(last, 0.0) << "no fluid left the cluster";
    double lowest = 0.0, highest = 0.0;
    ASSERT_EQ(MPI_Allreduce(&last, &lowest, 1, MPI_DOUBLE, MPI_MIN, MPI_COMM_WORLD), MPI_SUCCESS);
    ASSERT_EQ(MPI_Allreduce(&last, &highest, 1, MPI_DOUBLE, MPI_MAX, MPI_COMM_WORLD), MPI_SUCCESS);
    // The smallest and largest values match only if all processes agree exactly: 2.0, 2.0 and 2.5
    // give 2.0 against 2.5 and fail.
    EXPECT_EQ(lowest, highest) << "the processes record different flows";
    if (rank != 0) return;
    // The peak is taken over the whole history, as it need not be the last record: flows of 1, 3
    // and 2 give 3.
    const double peak = *std::max_element(flows.begin(), flows.end());
    const QStringList lines =
        kerneltest::linesOf(QDir(results).filePath(QStringLiteral("post_process/flow_peakInjRate.csv")));
    ASSERT_GE(lines.size(), 2);
    // The tolerance is relative: a peak of 0.02 allows a difference of 2e-7 in the file's printed
    // number.
    EXPECT_NEAR(lines[1].split(',').value(0).trimmed().toDouble(), peak, 1e-5 * peak) << lines.join('\n').toStdString();
}

}  // namespace clusterflow_mpi_test
