// The cluster listing of a pumped run distributed over the MPI processes: every process holds
// the cluster with only its own joints, springs and pipes, and process 0 writes the listing
// that process 0 alone writes after the same run of the whole model.
#include "kerneltesting.h"
#include "worldprocesses.h"

#include "facade/latticeinterface.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <mpi.h>

#include <cmath>
#include <memory>

namespace clusterlisting_mpi_test {

using namespace voduzavavedur;
using Kind = kavoro::RecordingOutput::Kind;

// The pumped time of both runs (s): a few fluid steps into the injection.
constexpr double kPumped = 2e-4;

// Process 0's temporary folder, named to every process.
QString sharedFolder(std::unique_ptr<QTemporaryDir>& own) {
    QByteArray path(4096, '\0');
    if (kerneltest::worldRank() == 0) {
        own = std::make_unique<QTemporaryDir>();
        const QByteArray name = QFile::encodeName(own->path());
        std::copy(name.begin(), name.end(), path.begin());
    }
    MPI_Bcast(path.data(), int(path.size()), MPI_CHAR, 0, MPI_COMM_WORLD);
    return QFile::decodeName(path.constData());
}

// The lattice clusters' header and rows of a listing.
QList<QByteArrayList> clusterRows(const QByteArray& listing) {
    const QByteArrayList lines = listing.split('\n');
    QList<QByteArrayList> rows;
    bool inClusters = false;
    for (const QByteArray& line : lines) {
        if (line == "Lattice clusters:") {
            inClusters = true;
            continue;
        }
        if (inClusters && !line.isEmpty()) rows.append(line.split(','));
    }
    return rows;
}

// The same text, or two numbers within a relative 1e-9 (sums over the processes add in another
// order than the sums of one process); names the columns that differ in their last digits.
void expectSameListing(const QByteArray& one, const QByteArray& many) {
    // The wellbore block comes first: its node pressures and rates.
    const QByteArrayList a = one.split('\n'), b = many.split('\n');
    ASSERT_EQ(a.size(), b.size()) << many.toStdString();
    const QList<QByteArrayList> header = clusterRows(one);
    ASSERT_GE(header.size(), 2) << one.toStdString();
    QStringList rounded;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QByteArrayList x = a[i].split(','), y = b[i].split(',');
        ASSERT_EQ(x.size(), y.size()) << "line " << i << ": " << b[i].toStdString();
        for (qsizetype c = 0; c < x.size(); ++c) {
            if (x[c] == y[c]) continue;
            bool okX = false, okY = false;
            const double u = x[c].trimmed().toDouble(&okX), v = y[c].trimmed().toDouble(&okY);
            const bool whole = !x[c].contains('.') && !x[c].contains('e') && !y[c].contains('.') && !y[c].contains('e');
            ASSERT_TRUE(okX && okY && !whole) << "line " << i << " field " << c << ": " << y[c].toStdString()
                                              << " against " << x[c].toStdString();
            EXPECT_LE(std::fabs(u - v), 1e-9 * std::max(std::fabs(u), std::fabs(v)))
                << "line " << i << " field " << c << ": " << y[c].toStdString() << " against " << x[c].toStdString();
            const QString name = x.size() == header.front().size() && i > 0 ? QString::fromLatin1(header.front()[c])
                                                                           : QStringLiteral("line %1").arg(i);
            if (!rounded.contains(name.trimmed())) rounded.append(name.trimmed());
        }
    }
    if (!rounded.isEmpty()) std::printf("cluster listing, last digits differ in: %s\n", qPrintable(rounded.join(" | ")));
}

class DistributedClusterListing : public ::testing::Test {
protected:
    void SetUp() override {
        k.setOutput(&out);
        k.logActive(false);
        const int size = kerneltest::worldSize();
        k.setDomainSimple(size == 4 ? kavoro::Vector3<int>(2, 2, 1) : kavoro::Vector3<int>(size, 1, 1));
        if (kerneltest::worldRank() == 0) {
            EXPECT_TRUE(QFile::copy(kerneltest::fixture("intactcluster.xml"), QDir(folder).filePath("cluster.xml")));
        }
        MPI_Barrier(MPI_COMM_WORLD);
    }
    void TearDown() override {
        k.facade().deleteMpi();
        k.resetModel();
        k.setDomainSimple({1, 1, 1});
        k.setOutput(nullptr);
    }

    // The dataset, with the apertures capped by their cluster's average: the run averages the
    // cluster's apertures at every step.
    bool load() {
        const auto report = k.loadXmlFile(QDir(folder).filePath("cluster.xml"), &model, batch, &study, false);
        model.allowApertureChange = true;
        model.applyApertureCap = 2;
        return !report.failed();
    }
    bool build() { return k.run(&model, false, 0.0, true, false, true, false, false, false, {}).isEmpty(); }
    bool pump() { return k.run(&model, false, kPumped, true, false, true, false, false, false, {}).isEmpty(); }

    // The listing in both unit systems, as name-m.csv and name-ft.csv.
    bool exportBoth(const QString& name) {
        bool ok = true;
        for (bool field : {false, true}) {
            model.useFieldUnits = field;
            ok = k.exportClusters(QDir(folder).filePath(name + (field ? "-ft.csv" : "-m.csv"))) && ok;
        }
        model.useFieldUnits = false;
        return ok;
    }

    Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    std::unique_ptr<QTemporaryDir> own;
    QString folder = sharedFolder(own);
    ModelData model;
    BatchSimulation batch;
    ParametricStudyData study{&batch};
};

TEST_F(DistributedClusterListing, PumpedRunListsTheClusterAsOneProcessDoes) {
    const int rank = kerneltest::worldRank();
    // The reference: every process builds and pumps the whole model as one process does (the
    // run's report waits for every process), and process 0 writes its listing.
    int referenceMade = load() && build() && pump() ? 1 : 0;
    EXPECT_EQ(referenceMade, 1) << out.texts(Kind::Error).join("|").toStdString();
    if (rank == 0 && referenceMade == 1) referenceMade = exportBoth("one") ? 1 : 0;
    MPI_Bcast(&referenceMade, 1, MPI_INT, 0, MPI_COMM_WORLD);
    ASSERT_EQ(referenceMade, 1);
    k.resetModel();

    // The run the console program makes: process 0 builds, every process takes its box and
    // the processes pump it together.
    ASSERT_TRUE(load());
    int built = 1;
    if (rank == 0) built = build() ? 1 : 0;
    MPI_Bcast(&built, 1, MPI_INT, 0, MPI_COMM_WORLD);
    ASSERT_EQ(built, 1);
    ASSERT_TRUE(k.distributeModel(&model, folder, batch, study)) << out.texts(Kind::Error).join("|").toStdString();
    ASSERT_TRUE(k.facade().mpiOn());
    ASSERT_TRUE(pump()) << out.texts(Kind::Error).join("|").toStdString();
    out.clear();
    EXPECT_TRUE(exportBoth("many")) << out.texts(Kind::Warning).join("|").toStdString();
    EXPECT_TRUE(out.texts(Kind::Warning).isEmpty()) << out.texts(Kind::Warning).join("|").toStdString();
    MPI_Barrier(MPI_COMM_WORLD);
    if (rank != 0) return;

    for (const char* units : {"-m.csv", "-ft.csv"}) {
        SCOPED_TRACE(units);
        const QByteArray one = kerneltest::fileBytes(QDir(folder).filePath(QStringLiteral("one") + units));
        const QByteArray many = kerneltest::fileBytes(QDir(folder).filePath(QStringLiteral("many") + units));
        // The cluster took fluid: it holds springs and joints, a pressure and a drop across
        // its perforations.
        const QList<QByteArrayList> rows = clusterRows(one);
        ASSERT_EQ(rows.size(), 2) << one.toStdString();
        const QByteArrayList& names = rows[0];
        const QByteArrayList& row = rows[1];
        ASSERT_EQ(row.size(), names.size());
        for (const char* column : {"no springs in", "no springs intersect", "pipe count", "no fJoints In",
                                   "no fJoints InOut", "No Fld nodes path 1", "Pressure(Pa)", "Pressure Drop"}) {
            qsizetype at = -1;
            for (qsizetype c = 0; c < names.size(); ++c)
                if (names[c].trimmed() == column || (units[1] == 'f' && names[c].trimmed() == "Pressure(psi)" &&
                                                     QByteArray(column) == "Pressure(Pa)"))
                    at = c;
            ASSERT_GE(at, 0) << column;
            EXPECT_GT(row[at].toDouble(), 0.0) << column << " in " << one.toStdString();
        }
        expectSameListing(one, many);
    }
}

}  // namespace clusterlisting_mpi_test
