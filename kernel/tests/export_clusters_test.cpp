// The cluster listing: the nodes of each borehole of the wellbore flow below its wellhead, then
// the perforation clusters of the lattice as they write themselves.
#include "exportfakes.h"
#include "export/resultexporter.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"
#include "wellbore/icluster.h"
#include "wellbore/ifboreholecontainer.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <deque>

namespace export_clusters_test {

using namespace exportfakes;
using kerneltest::linesOf;
using kavoro::RecordingOutput;
using Kind = kavoro::RecordingOutput::Kind;

// A node of a borehole's singly linked chain. Values are stored in metres, Pa and m3/s, and each
// getter converts on request, so a test fills in one set of numbers and can export it in either
// unit system.
struct FakeBHNode final : IFluidBHNode {
    DVect position;
    double pressure = 0.0, rate = 0.0;
    // Not owned; null marks the last node, which is where a walk along the borehole ends.
    IFluidBHNode* next = nullptr;
    DVect getPosition(bool imperial) const override { return imperial ? position * kFeet : position; }
    // For example, 2e7 Pa comes back as about 2900.75 psi.
    double getPressure(bool imperial) const override { return imperial ? pressure / 6894.757 : pressure; }
    // From m3/s to bbl/min: 0.01 becomes about 3.77.
    double getFlowRate(bool imperial) const override { return imperial ? rate * 377.38864623 : rate; }
    IFluidBHNode* getNext() const override { return next; }
    ICluster* getCluster() const override { return nullptr; }
};

// Leads only to the head of a node chain that the test owns. The segment getter returns null, so
// the listing has to be made from the nodes alone.
struct FakeBorehole final : IFluidBorehole {
    IFluidBHNode* first = nullptr;
    IFluidBHNode* getFirstNode() const override { return first; }
    IFluidBHSegment* getFirstSegment() const override { return nullptr; }
};

struct FakeWellbore final : IFBoreholeContainer {
    // A deque does not move its elements when it grows at the end, so borehole pointers already
    // handed out stay valid.
    std::deque<FakeBorehole> boreholes;
    int getBoreholeCount() const override { return static_cast<int>(boreholes.size()); }
    IFluidBorehole* getBorehole(int index) const override {
        // The interface returns a mutable pointer from a const method, hence the cast. An index
        // out of range throws from at(), and a negative one does too, because it turns into a huge
        // unsigned value.
        return const_cast<FakeBorehole*>(&boreholes.at(static_cast<std::size_t>(index)));
    }
};

// A cluster that writes its name and pressure; its header ends its own line.
struct FakeCluster final : ICluster {
    QString name;
    double pressure = 0.0;
    int id = 0;
    double radius = 0.0;
    // These empty containers are members because the getters return references, which must not
    // refer to temporaries.
    QVector<ISpring*> none;
    std::vector<IFJoint*> noJoints;
    DVect getPosition(bool) const override { return {}; }
    const double& getRadius() const override { return radius; }
    IBorehole* getBorehole() const override { return nullptr; }
    const QVector<ISpring*>& getSpringsInside() const override { return none; }
    const QVector<ISpring*>& getSpringsIntersecting() const override { return none; }
    const int& getId() const override { return id; }
    const QString& getPrintableIndex() const override { return name; }
    double getAverageAperture(bool) const override { return 0.0; }
    double getPressure(bool) const override { return pressure; }
    const std::vector<IFJoint*>& getFJointsInOut() const override { return noJoints; }
    const std::vector<IFJoint*>& getFJointsInside() const override { return noJoints; }
    bool isActive() const override { return true; }
    QTextStream& printCsvHeader(bool imperial, QTextStream& out) const override {
        return out << (imperial ? "Cluster,Pressure(psi)\n" : "Cluster,Pressure(Pa)\n");
    }
    // Unlike the header, the row leaves its line open, so the line end after each cluster has to
    // come from the exporter.
    QTextStream& printCsvRow(bool, QTextStream& out) const override { return out << name << "," << pressure; }
    ClusterListingShare listingShare() const override { return {}; }
    // The share is ignored, so both overloads write the same row.
    QTextStream& printCsvRow(bool imperial, const ClusterListingShare&, QTextStream& out) const override {
        return printCsvRow(imperial, out);
    }
};

using ClusterListing = HandModelTest;

TEST_F(ClusterListing, BoreholeBlocksBelowTheWellheadThenOneRowPerCluster) {
    // Borehole 1: wellhead and two nodes down the hole; borehole 2: a wellhead alone.
    std::deque<FakeBHNode> nodes(4);
    nodes[0].position = DVect(1, 2, 0);
    nodes[1].position = DVect(1, 2, -3);
    nodes[1].pressure = 2e7;
    nodes[1].rate = 0.01;
    nodes[2].position = DVect(1, 2, -5);
    nodes[2].pressure = 1.9e7;
    nodes[2].rate = 0.02;
    // Links only the first three nodes; nodes[3] stays apart as the head of the second borehole.
    nodes[0].next = &nodes[1];
    nodes[1].next = &nodes[2];
    nodes[3].position = DVect(9, 9, 0);
    FakeWellbore wellbore;
    wellbore.boreholes.resize(2);
    wellbore.boreholes[0].first = &nodes[0];
    wellbore.boreholes[1].first = &nodes[3];
    std::deque<FakeCluster> clusters(2);
    clusters[0].name = "C1";
    clusters[0].pressure = 100;
    clusters[1].name = "C2";
    clusters[1].pressure = 200;
    // The lattice gets plain addresses, so the clusters must outlive both exports below.
    for (FakeCluster& c : clusters) hand.lattice.clusters.push_back(&c);

    RunningModelView view = hand.view();
    view.wellbore = &wellbore;
    ASSERT_TRUE(ResultExporter(k, &model, view).exportClusters(path("c.csv")));
    // The wellheads' positions appear nowhere. The borehole number stands only on its first row,
    // the next row starts with an empty column, and a blank line closes each block. Borehole 2 has
    // nothing below its wellhead, so its block is just "2".
    EXPECT_EQ(linesOf(path("c.csv")),
              (QStringList{"Borehole logic:", "Borehole, x(m), y(m), z(m), Pressure(Pa), Injection Rate(m3/s)",
                           "1, 1, 2, -3, 2e+07, 0.01", ", 1, 2, -5, 1.9e+07, 0.02", "", "2", "", "Lattice clusters:",
                           "Cluster,Pressure(Pa)", "C1,100", "C2,200"}));

    // The units are chosen by the model, so the same view serves for the second export.
    model.useFieldUnits = true;
    ASSERT_TRUE(ResultExporter(k, &model, view).exportClusters(path("f.csv")));
    const QStringList field = linesOf(path("f.csv"));
    // As many lines as in the SI listing: units change headings and values, not rows.
    ASSERT_EQ(field.size(), 11);
    EXPECT_EQ(field[1], "Borehole, x(ft), y(ft), z(ft), Pressure(psi), Injection Rate(bbl/min)");
    EXPECT_EQ(field[8], "Cluster,Pressure(psi)");
    EXPECT_TRUE(out.texts(Kind::Warning).isEmpty());
}

TEST_F(ClusterListing, WithoutWellboreOrClustersOnlyTheClusterTitleIsWritten) {
    ASSERT_TRUE(ResultExporter(k, &model, hand.view()).exportClusters(path("c.csv")));
    // The borehole title is left out too, and so is the column header, which a cluster would have
    // to write.
    EXPECT_EQ(linesOf(path("c.csv")), QStringList{"Lattice clusters:"});

    // A distributed run whose domain cannot tell which process holds a spring is refused.
    RunningModelView distributed = hand.view();
    distributed.mpiActive = true;
    EXPECT_FALSE(ResultExporter(k, &model, distributed).exportClusters(path("d.csv")));
    // A refusal must leave no file behind, not even an empty one, and must give its reason in a
    // single warning.
    EXPECT_FALSE(QFile::exists(path("d.csv")));
    EXPECT_EQ(out.texts(Kind::Warning).size(), 1);
}

}  // namespace export_clusters_test
