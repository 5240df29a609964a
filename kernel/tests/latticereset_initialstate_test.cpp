// A lattice reset that starts the running model from the state of another run: the dataset and
// the model-state file beside it are read into a second model whose node displacements the
// running model takes over; a file that cannot serve is named in the error and the running
// model stays as it was.
#include "kerneltesting.h"
#include "driver/izone.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "studies/batchsimulation.h"
#include "studies/resetlattice.h"
#include "sublattice/igrid.h"

#include <QFile>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace latticereset_initialstate_test {

using kavoro::RecordingOutput;
using Kind = kavoro::RecordingOutput::Kind;
using namespace voduzavavedur;
using kerneltest::fileBytes;
using kerneltest::writeFileBytes;

class InitialState : public kerneltest::SmallCubeRun {
protected:
    // Runs the small cube on to a longer time, keeps its nodes' total displacements and saves
    // its state beside a copy of the dataset named name; then starts a fresh running model.
    void saveStateAs(const QString& name, double time) {
        ASSERT_EQ(k.run(&model, false, time, true, false, false, false, false, false, {}), "");
        saved = totalDisplacements();
        const QString xml = dir.filePath(name);
        ASSERT_TRUE(writeFileBytes(xml, fileBytes(kerneltest::fixture("smallcube.xml"))));
        ASSERT_TRUE(k.saveModel(xml, &model, false)) << out.texts(Kind::Error).join("|").toStdString();
        k.resetModel();
        BatchSimulation batch;
        ASSERT_FALSE(k.loadXmlFile(kerneltest::fixture("smallcube.xml"), &model, batch, nullptr, false).failed());
        ASSERT_EQ(k.run(&model, false, 1e-5, true, false, false, false, false, false, {}), "");
        out.clear();
    }
    std::vector<kavoro::DVect> totalDisplacements() const {
        const ILattice& lattice = *k.getGlobal()->L();
        std::vector<kavoro::DVect> u;
        for (int i = 0; i < lattice.getNodeCount(); ++i) u.push_back(lattice.getNode(i)->getTotalDisplacement(false));
        return u;
    }
    bool importState(const QString& name) {
        ResetLattice changes;
        changes.importInitialState = true;
        changes.importInitialStateFileName = name;
        return reset(changes);
    }

    std::vector<kavoro::DVect> saved;
};

// The lattices are the same, so each node's nearest neighbour in the saved model is the node at
// its own position, weighted 10^4 against at most seven others of weight 1/distance (about 3
// at this resolution): its total displacement comes over to within a fraction of a percent.
// The transfer smooths the few nodes whose displacement stands far out from their
// neighbours' (loose nodes at the faces of the cube), so nine in ten moving nodes must match.
TEST_F(InitialState, RunningModelTakesTheSavedDisplacementsAndRunsOn) {
    saveStateAs("state.XML", 4e-4);  // capitals: the state file is "state.sav"
    ASSERT_TRUE(QFile::exists(dir.filePath("state.sav")));
    const IGlobal* running = k.getGlobal();
    const std::vector<kavoro::DVect> before = totalDisplacements();
    ASSERT_EQ(before.size(), saved.size());
    double largest = 0.0;
    for (const kavoro::DVect& u : saved) largest = std::max(largest, u.mag());
    ASSERT_GT(largest, 0.0);
    // Nodes that moved by more than a percent of the largest displacement, and how many of
    // them hold the saved displacement to 1 % of their own plus 0.1 % of the largest.
    const auto matching = [&](const std::vector<kavoro::DVect>& u, int& moving) {
        int close = 0;
        moving = 0;
        for (std::size_t i = 0; i < saved.size(); ++i) {
            if (saved[i].mag() <= 0.01 * largest) continue;
            ++moving;
            if ((u[i] - saved[i]).mag() <= 0.01 * saved[i].mag() + 1e-3 * largest) ++close;
        }
        return close;
    };
    int moving = 0;
    ASSERT_EQ(matching(before, moving), 0) << "the fresh model must start away from the saved state";
    ASSERT_GT(moving, 100);

    ASSERT_TRUE(importState("state.XML")) << out.texts(Kind::Error).join("|").toStdString();
    EXPECT_EQ(k.getGlobal(), running) << "the running model carries the state; it is not replaced";
    EXPECT_GT(matching(totalDisplacements(), moving), 0.9 * moving);
    EXPECT_TRUE(out.texts(Kind::Error).isEmpty());

    // The relaxation grid, built over the saved model for the transfer, lists the running
    // model's nodes again once the saved model is gone.
    const ILattice& lattice = *k.getGlobal()->L();
    std::set<const INode*> nodes;
    for (int i = 0; i < lattice.getNodeCount(); ++i) nodes.insert(lattice.getNode(i));
    const IGrid* grid = k.getRelaxationGrid();
    ASSERT_NE(grid, nullptr);
    int listed = 0, foreign = 0;
    for (int z = 0; z < grid->getZoneCount(); ++z)
        if (const auto* zone = dynamic_cast<const IZoneExport*>(grid->getZone(z)))
            for (const INode* node : zone->getNodes()) ++(nodes.count(node) ? listed : foreign);
    EXPECT_GT(listed, 0);
    EXPECT_EQ(foreign, 0);

    const double time = k.simulationTime();
    EXPECT_EQ(k.run(&model, false, 1e-5, true, false, false, false, false, false, {}), "");
    EXPECT_GT(k.simulationTime(), time);
}

TEST_F(InitialState, FileThatCannotServeIsNamedAndTheRunningModelStays) {
    saveStateAs("state.xml", 1e-4);
    const QByteArray dataset = fileBytes(dir.filePath("state.xml"));
    const QByteArray state = fileBytes(dir.filePath("state.sav"));
    ASSERT_GT(state.size(), 40);
    QByteArray wider = dataset;
    wider.replace("<item name=\"width (W)\">5</item>", "<item name=\"width (W)\">6</item>");
    ASSERT_NE(wider, dataset);
    const QByteArray zeroed = QByteArray(20, '\0') + state.mid(20);
    const QString missing = dir.filePath("absent.xml");

    const struct {
        const char* name;
        QByteArray xml;      // none: no dataset written; "|": a FIFO in its place
        QByteArray sav;      // none: no state file written; "|": a FIFO in its place
        QString error;       // the whole error, or its start when prefix is set
        bool prefix;
    } cases[] = {
        {"../state.xml", {}, {}, "The file name \"../state.xml\" is refused", true},
        {"absent.xml", {}, {}, QString("\tUnable to read file '%1'. File does not exist.").arg(missing), false},
        {"tiny.xml", "<a>", {}, QString("\tUnable to read from file '%1'.").arg(dir.filePath("tiny.xml")), false},
        {"pipe.xml", "|", {},
         QString("\tUnable to open file '%1'. It is not a regular file.").arg(dir.filePath("pipe.xml")), false},
        {"pipedstate.xml", dataset, "|",
         QString("\tUnable to open file '%1'. It is not a regular file.").arg(dir.filePath("pipedstate.sav")), false},
        {"nosave.xml", dataset, {},
         QString("\tUnable to read file '%1'. File does not exist.").arg(dir.filePath("nosave.sav")), false},
        {"broken.xml", "<dataset><unclosed>", state, "Unable to load initial state from file broken.xml. Error: ",
         true},
        {"wide.xml", wider, state,
         "Unable to load initial state from file wide.xml. Geometry/stress check failed!: Files have different "
         "values for width.",
         false},
        {"zeros.xml", dataset, zeroed, "Unable to apply initial state. File 'zeros.xml' does not have a valid state.",
         false},
        {"altered.xml", dataset + "\n<!-- saved again -->\n", state,
         "Unable to apply initial state. XML file 'altered.xml' was altered", false},
        {"cut.xml", dataset, state.left(state.size() / 2), "Unable to load initial state from file cut.xml. Error: '",
         true},
    };
    const IGlobal* running = k.getGlobal();
    const double time = k.simulationTime();
    const std::vector<kavoro::DVect> before = totalDisplacements();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString base = QString(c.name).remove(".xml");
        for (const auto& [bytes, suffix] : {std::pair{c.xml, ".xml"}, std::pair{c.sav, ".sav"}}) {
            const QString path = dir.filePath(base + suffix);
            if (bytes == "|") {
                ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
            } else if (!bytes.isNull()) {
                ASSERT_TRUE(writeFileBytes(path, bytes));
            }
        }
        out.clear();
        EXPECT_FALSE(importState(c.name));
        const QString error = out.texts(Kind::Error).value(out.texts(Kind::Error).size() - 1);
        if (c.prefix) {
            EXPECT_TRUE(error.startsWith(c.error)) << error.toStdString();
        } else {
            EXPECT_EQ(error, c.error);
        }
        EXPECT_EQ(k.getGlobal(), running);
        EXPECT_EQ(k.simulationTime(), time);
        EXPECT_TRUE(totalDisplacements() == before);
        ASSERT_FALSE(out.entries().empty());
        EXPECT_EQ(out.entries().back().kind, Kind::WaitNotice) << "the wait notice is hidden";
    }
    EXPECT_EQ(k.run(&model, false, 1e-5, true, false, false, false, false, false, {}), "");
    EXPECT_GT(k.simulationTime(), time);
}

}  // namespace latticereset_initialstate_test
