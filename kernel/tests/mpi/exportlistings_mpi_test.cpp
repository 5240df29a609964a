// The node and fluid-element listings of a run distributed over the MPI processes: every
// process holds the elements of its slab of the model box and, as ghosts, those near its
// faces, in an order of its own; process 0 alone writes the file, which must read byte for
// byte as the file that one process holding the whole model writes.
#include "exportfakes.h"
#include "worldprocesses.h"
#include "export/resultexporter.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

#include <QFile>
#include <QTemporaryDir>


#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

using namespace exportfakes;

using kerneltest::fileBytes;
using kerneltest::worldRank;
using kerneltest::worldSize;

namespace {

constexpr int kElements = 13;
constexpr double kBoxLow = -4.0, kBoxHigh = 4.0;
constexpr double kGhostMargin = 0.7;

// Element j lies at x = -4 + m * 2/3 with m = 5j mod 13: the index order is not the x order,
// and x = -2, 0 and 2 (the faces between the slabs of 2 and of 4 processes) are taken.
double elementX(int j) { return kBoxLow + ((5 * j) % kElements) * (8.0 / 12.0); }

// The slabs of the processes cut the box along x; a point on a face belongs to the upper slab.
int slabOf(double x) {
    const double width = (kBoxHigh - kBoxLow) / worldSize();
    return std::clamp(static_cast<int>(std::floor((x - kBoxLow) / width)), 0, worldSize() - 1);
}

// Whether this process holds an element at x: in its slab or within the ghost margin of it.
bool heldHere(double x) {
    const double width = (kBoxHigh - kBoxLow) / worldSize();
    const double low = kBoxLow + worldRank() * width, high = low + width;
    return x >= low - kGhostMargin && x <= high + kGhostMargin;
}

// An identifier of a position (m), increasing with x, then with y.
std::int64_t positionKey(const DVect& p) {
    return std::llround((p.x() - kBoxLow) * 1000.0) * 100000 + std::llround((p.y() + 50.0) * 1000.0);
}

class DistributedListings : public HandModelTest {
protected:
    // The nodes with the given indexes of the whole model, in that order.
    static void addNodes(HandModel& hand, const std::vector<int>& indexes) {
        for (int j : indexes) {
            FakeNode& node = hand.lattice.nodes.emplace_back();
            node.position = DVect(elementX(j), 0.25 * j, -1.0 - 0.125 * j);
            node.displacement = DVect(1e-3 * j, -2e-4 * j, 3.5e-5);
            node.velocity = DVect(0.5 * j, 1.0 / (j + 3.0), -0.01);
        }
    }

    // Fluid joint j of the whole model (and its spring), with a label longer than 23
    // characters on every third joint, one joint inactive and two broken after the window.
    static void addJoints(HandModel& hand, const std::vector<int>& indexes) {
        hand.lattice.nodes.resize(2);
        hand.lattice.nodes[0].flags = std::uint64_t(1) << 40; // a casing node
        for (int j : indexes) {
            FakeSpring& spring = hand.lattice.springs.emplace_back();
            spring.end1 = j % 2;
            spring.end2 = 1 - j % 2;
            spring.breakTime = 10.0 * j;
            spring.jointName = j % 3 == 0 ? "a joint set whose name runs well past the cut" : "set B";
            FakeFJoint& joint = hand.fluid.joints.emplace_back();
            joint.id = j;
            joint.spring = &spring;
            joint.position = DVect(elementX(j), 1.5, -2.0 + 0.1 * j);
            joint.pressure = 1.0e6 + 12345.678 * j;
            joint.aperture = 1e-4 * (j + 1);
            joint.volume = 2.5e-3 * j;
            joint.concentration = 0.1 * j;
            joint.type = j % 2 ? "PEJ" : "MC";
            joint.active = j != 4;
        }
    }

    // The indexes of the whole model that this process holds, in reverse order.
    static std::vector<int> heldIndexes(const std::function<double(int)>& x) {
        std::vector<int> held;
        for (int j = kElements - 1; j >= 0; --j)
            if (heldHere(x(j))) held.push_back(j);
        return held;
    }

    static std::vector<int> allIndexes() {
        std::vector<int> all(kElements);
        for (int j = 0; j < kElements; ++j) all[static_cast<std::size_t>(j)] = j;
        return all;
    }

    RunningModelView single(HandModel& whole) {
        RunningModelView view = whole.view();
        view.positionId = positionKey;
        return view;
    }

    RunningModelView distributed(HandModel& part) {
        RunningModelView view = part.view();
        view.mpiActive = true;
        view.rank = worldRank();
        view.rankOfPoint = [](const DVect& p) { return slabOf(p.x()); };
        view.positionId = positionKey;
        view.fjointGlobalId = [](std::int64_t id) { return id; };
        return view;
    }

    // The distributed file on process 0 equals the single-process one and holds lines rows;
    // the other processes write nothing.
    void expectSameFile(const QString& one, const QString& gathered, int lines) {
        if (worldRank() != 0) {
            EXPECT_FALSE(QFile::exists(gathered));
            return;
        }
        const QByteArray expected = fileBytes(one);
        EXPECT_EQ(expected.count('\n'), lines);
        EXPECT_EQ(fileBytes(gathered), expected);
    }
};

TEST_F(DistributedListings, NodeListingEqualsTheSingleProcessListing) {
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        HandModel whole, part;
        addNodes(whole, allIndexes());
        addNodes(part, heldIndexes(elementX));
        if (worldRank() == 0) {
            EXPECT_TRUE(ResultExporter(k, &model, single(whole)).exportNodes(path("one.csv")));
        }
        EXPECT_TRUE(ResultExporter(k, &model, distributed(part)).exportNodes(path("all.csv")));
        expectSameFile(path("one.csv"), path("all.csv"), 2 + kElements);
    }
}

TEST_F(DistributedListings, FluidElementListingEqualsTheSingleProcessListing) {
    const bool canceled = false;
    for (bool field : {false, true}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        model.useFieldUnits = field;
        // Metric: 0 to 100 s leaves out joints 11 and 12; oil-field: 0 to 1.5 min leaves out 10 to 12.
        const double highest = field ? 1.5 : 100.0;
        const int listed = field ? kElements - 4 : kElements - 3; // joint 4 is inactive
        HandModel whole, part;
        addJoints(whole, allIndexes());
        addJoints(part, heldIndexes(elementX));
        if (worldRank() == 0) {
            EXPECT_TRUE(ResultExporter(k, &model, single(whole))
                            .exportFluidElementsCSV(path("one.csv"), 2e-4, 0.0, highest, &canceled));
        }
        EXPECT_TRUE(
            ResultExporter(k, &model, distributed(part)).exportFluidElementsCSV(path("all.csv"), 2e-4, 0.0, highest,
                                                                                 &canceled));
        expectSameFile(path("one.csv"), path("all.csv"), 1 + listed);
        // Labels travel whole, beyond any fixed text field.
        if (worldRank() == 0) {
            EXPECT_TRUE(fileBytes(path("all.csv")).contains("\"a joint set whose name runs well past the cut\", "));
        }
    }
}

// A failure on one process (a model fault or process 0's file) must not leave another process
// waiting in a collective: the listings after it still gather on every process.  (A check
// that failed on one process only must not return early, or the others would wait.)
TEST_F(DistributedListings, FailureOnOneProcessEndsTheListingOnEveryProcess) {
    const bool canceled = false;
    const int last = worldSize() - 1;
    HandModel part;
    addJoints(part, heldIndexes(elementX));
    // An active joint without a spring in the box of the last process only.
    if (worldRank() == last) {
        FakeFJoint& broken = part.fluid.joints.emplace_back();
        broken.id = 99;
        broken.position = DVect(kBoxHigh - 0.1, 0, 0);
    }
    ResultExporter exporter(k, &model, distributed(part));
    if (worldRank() == last)
        EXPECT_THROW(exporter.exportFluidElementsCSV(path("fe.csv"), -1.0, 0.0, 1e9, &canceled), kavoro::Exception);
    else
        EXPECT_FALSE(exporter.exportFluidElementsCSV(path("fe.csv"), -1.0, 0.0, 1e9, &canceled));
    EXPECT_FALSE(QFile::exists(path("fe.csv")));

    // Process 0 cannot open its file: it alone reports it.
    const QString nowhere = path("missing/folder/nodes.csv");
    HandModel nodes;
    addNodes(nodes, heldIndexes(elementX));
    EXPECT_EQ(ResultExporter(k, &model, distributed(nodes)).exportNodes(nowhere), worldRank() != 0);

    // Both listings still gather on every process.
    EXPECT_TRUE(ResultExporter(k, &model, distributed(nodes)).exportNodes(path("n.csv")));
    if (worldRank() == 0) {
        EXPECT_EQ(fileBytes(path("n.csv")).count('\n'), 2 + kElements);
    }
}

} // namespace
