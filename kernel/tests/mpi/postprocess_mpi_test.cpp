// The post-processing of a run distributed over the MPI processes writes the fluid-element
// listing: every process sends the joints of its box and process 0 writes the file that one
// process holding the whole model writes.  A listing that process 0 refuses ends on every
// process, so none is left waiting.
#include "kerneltesting.h"

#include "driver/global.h"
#include "facade/latticeinterface.h"
#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "mpi/decomposemodel.h"
#include "mpi/domaincommghost.h"
#include "mpi/mpidomainsimple.h"
#include "studies/postprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace postprocess_mpi_test {

using namespace voduzavavedur;
using kerneltest::fileBytes;

constexpr double kSide = 2.0;

// A granite cube of 2 m at 25 cm with a fluid network: a horizontal crack of broken springs
// across its middle that crosses the faces between the processes' boxes along x.
void describeCube(ModelData& model) {
    model.modelType = ModelData::CubeModel;
    model.length = model.height = model.width = kSide;
    model.modelResolution = 25.0;
    model.useVoronoi = false;
    model.deleteInitialLooseNodes = false;
    model.gravity = 0.0;
    model.seedValue = 7;
    model.material = "Granite";
    RockProperty& rock = model.rockProperties["Granite"];
    rock.name = "Granite";
    rock.density = 2500.0;
    rock.youngsModulus = 10e9;
    rock.poissonsRatio = 0.25;
    rock.ucs = 200.0;
    rock.tensileStrength = 5e6;
    rock.fractureToughness = 1e9;
    model.fluidFlowOption = true;
    FluidProperty& water = model.fluidProperties["Water"];
    water.name = "Water";
    water.density = 1000.0;
    water.bulkModulus = 2e9;
    water.viscosity = 1e-3;
    model.flowCalibrationFactors = {{model.fluidSettings.fluidResolution, 1.0}};
    // Export zones of 50 cm: the crack at z = -1 m lies on a face between two layers of zones.
    model.gridEdge = 0.5;
}

int openCrack(Global& g) {
    const double r = g.getResolution();
    const auto& nodes = g.lattice()->getNodes();
    const double start = 1e-4;
    int made = 0;
    std::vector<SpringML*> crack;
    for (SpringML* s : g.lattice()->getSprings()) {
        const kavoro::DVect m = (nodes[s->end1()]->position() + nodes[s->end2()]->position()) * 0.5;
        if (std::fabs(m.z() + 0.5 * kSide) < r / 3.0 && std::fabs(m.y()) < 0.3 * kSide) crack.push_back(s);
    }
    for (SpringML* s : crack) {
        s->setBroken(true);
        s->setBreakTime(1e-3 * ++made);
        g.fluidNetwork()->createFJointAtSpring(s, g.lattice(), false, true, &start);
    }
    return made;
}

TEST(DistributedPostProcessing, FluidElementListingEqualsTheSingleProcessListing) {
    int rank = 0, size = 1;
    ASSERT_EQ(MPI_Comm_rank(MPI_COMM_WORLD, &rank), MPI_SUCCESS);
    ASSERT_EQ(MPI_Comm_size(MPI_COMM_WORLD, &size), MPI_SUCCESS);
    Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    k.setOutput(&out);
    ModelData model;
    describeCube(model);
    // Every process builds the whole model, as one process would.
    ASSERT_EQ(k.run(&model, false, 0.0, true, false, false, false, false, false, {}), "");
    auto* global = dynamic_cast<Global*>(const_cast<IGlobal*>(k.getGlobal()));
    ASSERT_NE(global, nullptr);
    ASSERT_NE(global->fluidNetwork(), nullptr);
    ASSERT_GT(openCrack(*global), 20);

    PostProcess process;
    process.setOutputMicrocracks(true);
    process.setOutputMcUsingGrid(true);
    process.setOutputMcGridGenerate(true);
    process.setOutputMcGridEdge(0.25);
    process.setOutputMcGridExtent(kavoro::DCube(-kSide, 0.0, -kSide / 2.0, kSide / 2.0, -kSide, 0.0));
    process.setOutputMicroseismicity(true);
    process.setOutputJointNormalDisplacement(true);
    process.setOutputMatrix(true);
    process.setOutputFluidElements(true);
    process.setOutputFluidElemFileName("fe.csv");
    process.setOutputFilterFluidElemMaxCreationTime(0.02);  // the first 20 joints made
    QTemporaryDir one, many;
    if (rank == 0) {
        EXPECT_EQ(k.postProcessExecute(process, one.path(), "cube.xml"), QStringList());
    }

    auto* domain = new didodave::MPIDomainSimple(size, 1, 1, kSide, kSide, kSide);
    ASSERT_TRUE(domain->isValid());
    LatticeInterface& facade = k.facade();
    facade.setMPIDomain(domain);
    facade.setMPIDomainCommunicator(new didodave::DomainCommGhost(domain));
    didodave::decomposeBuiltModel(*domain, *global,
                                  didodave::ShrinkMargins{3.0 * global->getResolution(), false, 0.0});
    ASSERT_TRUE(facade.mpiOn());

    // Nothing fails: a model without cluster histories only warns that the files of their
    // maxima are not written.  The fluid-element listing holds the rows of one process, in
    // the order of the joints' global identifiers rather than of one process's joint list.
    const QString failures = k.runPostProcessing(process, many.path(), "cube.xml");
    EXPECT_EQ(failures, "");
    if (rank == 0) {
        // The spring listings read as one process writes them, the joint listing holds its rows.
        const QStringList names = QDir(one.filePath("post_process")).entryList(QDir::Files, QDir::Name);
        EXPECT_EQ(names, QDir(many.filePath("post_process")).entryList(QDir::Files, QDir::Name));
        for (const char* suffix : {"_mc.csv", "_mc-grid.csv", "_matrix.csv", "_mseis.csv", "_JointNormDisp.csv"}) {
            SCOPED_TRACE(suffix);
            const QStringList matching = names.filter(QLatin1String(suffix));
            ASSERT_EQ(matching.size(), 1) << names.join(' ').toStdString();
            const QByteArray expected = fileBytes(one.filePath("post_process/" + matching.front()));
            QByteArray gathered = fileBytes(many.filePath("post_process/" + matching.front()));
            EXPECT_GT(expected.count('\n'), 1);
            if (QByteArray(suffix) == "_mc-grid.csv") {
                // The blocks along the crack count its springs: their sums are compared.
                int cracked = 0;
                for (const QByteArray& line : expected.split('\n'))
                    if (line.split(',').size() == 15 && line.split(',')[3] != "0") ++cracked;
                EXPECT_GE(cracked, 8) << expected.toStdString();
            }
            if (QByteArray(suffix) == "_JointNormDisp.csv") {
                QByteArrayList a = expected.split('\n'), b = gathered.split('\n');
                std::sort(a.begin(), a.end());
                std::sort(b.begin(), b.end());
                EXPECT_EQ(a, b);
            } else {
                // Line by line, so that a failure shows the first line that differs.
                const QByteArrayList a = expected.split('\n'), b = gathered.split('\n');
                EXPECT_EQ(b.size(), a.size());
                for (const QByteArray& line : a)
                    if (!b.contains(line)) ADD_FAILURE() << "missing " << line.toStdString();
                for (const QByteArray& line : b)
                    if (!a.contains(line)) ADD_FAILURE() << "extra " << line.toStdString();
                for (qsizetype i = 0; i < std::min(a.size(), b.size()); ++i)
                    if (b[i] != a[i]) {
                        ADD_FAILURE() << "line " << i << ": " << b[i].toStdString() << " against "
                                      << a[i].toStdString();
                        break;
                    }
            }
        }

        const QByteArrayList expected = fileBytes(one.filePath("post_process/fe.csv")).split('\n');
        QByteArrayList gathered = fileBytes(many.filePath("post_process/fe.csv")).split('\n');
        ASSERT_EQ(expected.size(), 1 + 20 + 1);  // header, rows, the empty text after the last line end
        ASSERT_EQ(gathered.size(), expected.size());
        EXPECT_EQ(gathered.front(), expected.front());
        QByteArrayList sortedExpected = expected;
        std::sort(sortedExpected.begin(), sortedExpected.end());
        std::sort(gathered.begin(), gathered.end());
        EXPECT_EQ(gathered, sortedExpected);
    }

    // Process 0 refuses a name that leaves the results folder; every process still ends.
    process.setOutputFluidElemFileName("../fe.csv");
    const QString refused = k.runPostProcessing(process, many.path(), "cube.xml");
    if (rank == 0) {
        EXPECT_TRUE(refused.contains("is refused")) << refused.toStdString();
    } else {
        EXPECT_EQ(refused, "");
    }
    EXPECT_FALSE(QFile::exists(many.filePath("fe.csv")));

    facade.deleteMpi();
    k.resetModel();
    k.setOutput(nullptr);
}

}  // namespace postprocess_mpi_test
