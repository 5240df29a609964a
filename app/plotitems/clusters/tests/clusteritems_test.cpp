// The cluster, wellbore and monitoring plot items on the example stage run: what each builds
// against what the running model holds (counted here through the solver's own interfaces),
// their legend ranges and hover lines, the unit switch, their stored bytes, the states without
// a model, and a screenshot of each.
#include "plotitemtesting.h"

#include "clusters/plotitemboreholeflowrate.h"
#include "clusters/plotitemcarterleakoff.h"
#include "clusters/plotitemclusterfjoints.h"
#include "clusters/plotitemconnectedpipes.h"
#include "clusters/plotitemglobalcoordinates.h"
#include "clusters/plotitemgrid.h"
#include "clusters/plotitemjointprops.h"
#include "clusters/plotitempath.h"
#include "clusters/plotitemsclusterboundary.h"
#include "clusters/plotitemsclusternodes.h"
#include "clusters/plotitemsclusterpipes.h"
#include "clusters/plotitemssimulationtime.h"

#include "framework/src/legend.h"
#include "plendor005_64/attributewidget.h"
#include "framework/src/plotmodule.h"
#include "framework/src/controlpanel.h"
#include "framework/src/plotpage.h"
#include "plendor005_64/attribute.h"
#include "plendor005_64/cutplaneobject.h"

#include "ostrel005_64/exception.h"

#include "driver/iglobal.h"
#include "export/runningmodelview.h"
#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/ipipe.h"
#include "kernel/kernel.h"
#include "lattice/ijointprop.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "sublattice/igrid.h"
#include "driver/izone.h"
#include "wellbore/icluster.h"
#include "wellbore/ifboreholecontainer.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <set>

#include <unistd.h>

namespace clusteritems_test {

using namespace plotitemtest;
using plotitems::clusters::GridBlock;
using plotitems::clusters::SIToOilField;
using plotitems::clusters::writeGridBlocks;
using namespace voduzavavedur;

constexpr Example kStage = Example::HorizontalWellStage;

// The view is asked for anew at each call instead of being kept, so a test calls this after
// runExample() has made the model whose lattice, fluid, wellbore or grid it wants to count.
RunningModelView view() { return RunningModelView::of(plotitemtest::kernel().facade()); }

// Sets an attribute by its shown name. An ASSERT in a helper leaves the helper and not the test,
// so a misspelt name records a failure here and the calling test still goes on.
void setAttribute(didodave::PlotItem& item, const QString& name, const QVariant& value) {
    didodave::Attribute* a = item.attribute(name);
    ASSERT_NE(a, nullptr) << name.toStdString();
    // A false answer from setValue() is accepted when the attribute already holds the wanted
    // value, so a test can set a value without knowing the one before.
    ASSERT_TRUE(a->setValue(value) || a->value() == value) << name.toStdString();
}

// The values of the colour bar the item wrote into its legend: the top and the bottom swatch.
std::pair<QString, QString> legendRange(didodave::PlotItem& item) {
    // Heading and title lines have no valid swatch and are passed over, so the list holds just the
    // colour bar's texts from top to bottom.
    QStringList swatches;
    for (const CaptionLine& line : caption(item))
        if (line.swatch.isValid()) swatches << line.text;
    // A legend without swatches gives two empty texts. The check has to come first, because
    // first() and last() may not be called on an empty list.
    if (swatches.isEmpty()) return {};
    return {swatches.first(), swatches.last()};
}

// The largest value comes first, to match the top swatch in legendRange(). With four significant
// digits, values 0.5 and 12.3456 give "12.35" and "0.5". The vector must hold at least one value,
// since both iterators are dereferenced; the callers assert that before they come here.
std::pair<QString, QString> expectedRange(const std::vector<double>& values) {
    const auto [lo, hi] = std::minmax_element(values.begin(), values.end());
    return {QString::number(*hi, 'g', 4), QString::number(*lo, 'g', 4)};
}

// The value passes through float first, so the text carries single-precision rounding like the
// hover texts it is compared with. 1234.5678 becomes "1.235e+03".
QString e3(double v) { return QString::number(double(float(v)), 'e', 3); }

// The page as the screenshot folder keeps it, looking at its items.
void snapshot(didodave::PlotPage& page, const QString& name) {
    // The view is turned to the items before the picture is taken. A picture that cannot be
    // written is recorded as a failure without ending the test.
    lookAtItems(page);
    EXPECT_FALSE(writeImage(page, name).isNull()) << name.toStdString();
}

// ---- every item ----

struct Identity {
    // Compared with the item's own answer letter by letter, and also used as the suffix of the
    // test's name. It must therefore be unique in the table and made of letters, digits and
    // underscores.
    const char* typeName;
    const char* keyword;
    const char* displayName;
    // The one entry treeNames() has to return; an item that listed itself in a second place would
    // fail the comparison.
    const char* menuPath;
};

// Joins the page fixture with the parameter interface, which is what lets TEST_P read its row
// through GetParam().
class ClusterItemIdentity : public PlotItemTest, public ::testing::WithParamInterface<Identity> {};

// Checks the registered prototype first and then a copy on a page: the names come from the
// prototype, while drawing and storing are tried on the item that add() returns for the same
// keyword.
TEST_P(ClusterItemIdentity, RegisteredFoundByKeywordAndStoredWhole) {
    const Identity& id = GetParam();
    const didodave::PlotItem* proto = prototype(QString::fromLatin1(id.keyword));
    ASSERT_NE(proto, nullptr) << id.keyword;
    EXPECT_EQ(proto->typeName(), QString::fromLatin1(id.typeName));
    EXPECT_EQ(proto->displayName(), QString::fromLatin1(id.displayName));
    EXPECT_EQ(proto->treeNames(), QStringList{QString::fromLatin1(id.menuPath)});
    // The model has to run before the item is added and regenerated, so that the stored and
    // restored item is one that has had something to draw.
    ASSERT_TRUE(runExample(kStage));
    didodave::PlotItem* item = add(QString::fromLatin1(id.keyword));
    ASSERT_NE(item, nullptr);
    regenerate(*item);
    roundTrip(*item);
}

// One row for each item that registerClusterPlotItems() adds. The spelling "Plotitem" beside
// "PlotItem" is what the classes report, and since the comparison heeds case it must stay so. A
// newly registered item needs its own row here.
INSTANTIATE_TEST_SUITE_P(
    Items, ClusterItemIdentity,
    ::testing::Values(
        Identity{"PlotItemBoreholeFlowRate", "boreholeClusterInjectionRate", "Cluster Injection Rate", "Fluid/Cluster Injection Rate"},
        Identity{"PlotitemCarterLeakoff", "cleakoff", "Carter leak-off", "Monitor/Carter offsets"},
        Identity{"PlotItemsClusterBoundary", "custbound", "Cluster Boundary Nodes", "Cluster/Boundary Nodes"},
        Identity{"PlotitemClusterFJoints", "clustfjoints", "Cluster fluid joints", "Cluster/Fluid node aperture"},
        Identity{"PlotItemsClusterNodes", "custnodes", "Cluster Nodes", "Cluster/Fluid Nodes"},
        Identity{"PlotItemsClusterPipes", "custpipes", "Cluster Pipes", "Cluster/Pipes"},
        Identity{"PlotItemConnectedPipes", "fjconnectedpipes", "Fluid node connected pipes", "Monitor/Connected Pipes"},
        Identity{"PlotItemsSimulationTime", "simulationTime", "Simulation Time", "Simulation Time"},
        Identity{"PlotItemGrid", "grid", "Grid", "Monitor/Grid"},
        Identity{"PlotitemGlobalCoordinates", "globalcoord", "Global Coordinates Axes", "Misc/Global Coordinates Axes"},
        Identity{"PlotItemJointProps", "jointprop", "Joint Properties", "Monitor/Joint Properties"},
        Identity{"PlotItemPath", "path", "Path", "Monitor/Path"}),
    [](const ::testing::TestParamInfo<Identity>& info) { return std::string(info.param.typeName); });

using ClusterItems = PlotItemTest;

// Draws ten items on the running model, takes the model away and regenerates the same objects. The
// first half is needed for the second to mean anything: an item that never drew would otherwise
// pass. The simulation time is left out because it puts nothing into the scene.
TEST_F(ClusterItems, NoneDrawsOrHoversWithoutARunningModel) {
    ASSERT_TRUE(runExample(kStage));
    QList<didodave::PlotItem*> items;
    for (const char* keyword : {"boreholeClusterInjectionRate", "cleakoff", "custbound", "clustfjoints", "custnodes",
                                "custpipes", "fjconnectedpipes", "grid", "jointprop", "path"}) {
        items << add(QString::fromLatin1(keyword));
        ASSERT_NE(items.last(), nullptr) << keyword;
        regenerate(*items.last());
        // Picks are the places that answer to the mouse, and at least one here proves that the
        // item found its data.
        EXPECT_GT(primitives(*items.last()).picks, 0) << keyword << " draws nothing on the running model";
    }
    // The description stays, the running model goes (the next test runs the example again).
    dropRunningModel();
    for (didodave::PlotItem* item : items) {
        // The items are regenerated by hand, as what they drew before the model went would
        // otherwise still be counted.
        regenerate(*item);
        EXPECT_EQ(primitives(*item).picks, 0) << item->typeName().toStdString();
        // Index 0 was a valid pick a moment ago, so this also catches hover text kept from the
        // earlier drawing.
        EXPECT_EQ(hover(*item, 0), QStringList()) << item->typeName().toStdString();
    }
}

// The cluster, fluid-node and monitoring items show nodes, pipes, markers and the compass
// whole: a cut plane of the page through the middle of what an item draws, with its normal
// either way, leaves every drawn pixel of it in place.  The compass takes no room of its own,
// so it stands on a page with the joint properties' points.
TEST_F(ClusterItems, CutPlanesLeaveTheClusterItemsWhole) {
    // Runs through the items one at a time on a shared page. Each is added, measured under a cut
    // plane and removed again, so that no item adds pixels to the measurement of the next.
    ASSERT_TRUE(runExample(kStage));
    for (const char* keyword : {"boreholeClusterInjectionRate", "cleakoff", "custbound", "clustfjoints", "custnodes",
                                "custpipes", "fjconnectedpipes", "jointprop", "path", "globalcoord"}) {
        SCOPED_TRACE(keyword);
        // A companion is made for the compass alone; for the other keywords the pointer stays null
        // and the later steps pass it by.
        didodave::PlotItem* companion =
            QLatin1String(keyword) == QLatin1String("globalcoord") ? add(QStringLiteral("jointprop")) : nullptr;
        didodave::PlotItem* item = add(QString::fromLatin1(keyword));
        ASSERT_NE(item, nullptr);
        if (companion != nullptr) regenerate(*companion);
        // The false says that the plane must take nothing away from the item's pixels.
        expectCutByCutPlanes(pixelsUnderACutPlane(*page, *item), false);
        if (QLatin1String(keyword) == QLatin1String("custbound")) {
            // The plane is laid through the middle of the item's own extent, so half of the
            // boundary nodes' room lies on either side. Seventeen significant digits carry a
            // double through the command text without loss.
            const kavoro::DVect middle = item->getExtent().centre();
            ASSERT_EQ(fraxotest::plotCommand(QStringLiteral("plot cut add plane origin (%1,%2,%3) normal 1 (1,0,0)")
                                                 .arg(middle.x(), 0, 'g', 17)
                                                 .arg(middle.y(), 0, 'g', 17)
                                                 .arg(middle.z(), 0, 'g', 17)),
                      QString());
            EXPECT_TRUE(shoot(*page, QStringLiteral("plotitem-cluster-boundary-nodes-cut")));
            // The plane is deleted before the loop goes on, because the page is used again for the
            // remaining keywords and a plane left on it would be there for their measurements too.
            ASSERT_EQ(fraxotest::plotCommand(QStringLiteral("plot cut delete 1")), QString());
        }
        page->removePlotItem(item);
        if (companion != nullptr) page->removePlotItem(companion);
    }
}

// ---- wellbore flow ----

TEST_F(ClusterItems, BoreholeFlowRateMarksEveryWellboreNodeButTheFirst) {
    // Walks each wellbore as a linked list from the node after its first, collecting flow rates in
    // the order the item is expected to draw. Wellbores with 5 and 3 nodes would give 4 + 2 = 6
    // marks, and one without a first node gives none.
    ASSERT_TRUE(runExample(kStage));
    const IFBoreholeContainer* wellbore = view().wellbore;
    ASSERT_NE(wellbore, nullptr);
    std::vector<double> rates;
    for (int b = 0; b < wellbore->getBoreholeCount(); ++b)
        if (const IFluidBHNode* first = wellbore->getBorehole(b)->getFirstNode())
            for (const IFluidBHNode* n = first->getNext(); n != nullptr; n = n->getNext()) rates.push_back(n->getFlowRate(false));
    ASSERT_FALSE(rates.empty());
    auto* item = addAs<PlotItemBoreholeFlowRate>(QStringLiteral("boreholeClusterInjectionRate"));
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, int(rates.size()));
    // The last record's sequence equals the number of records, as it does when counting starts at
    // one and runs on from one wellbore to the next.
    EXPECT_EQ(item->records().back().sequence, qint64(rates.size()));
    EXPECT_EQ(legendRange(*item), expectedRange(rates));
    EXPECT_EQ(hover(*item, 0).last(), QStringLiteral("Flow Rate ") + e3(rates.front()));
    // Picks are numbered from zero, so the number of rates is the first index past the end and
    // must give no text.
    EXPECT_EQ(hover(*item, int(rates.size())), QStringList());
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Injection Rate (m3/s)")));
    {
        // Field units hold until the end of this block. The item is regenerated inside it because
        // the record's value is converted when the record is made.
        UnitsSwitch field(true);
        regenerate(*item);
        // Cubic metres per second times 377.38864623 are barrels per minute, so a rate of 0.1 is
        // shown as about 37.74. The tolerance is one millionth of the converted rate.
        EXPECT_NEAR(item->records().front().value, rates.front() * 377.38864623, std::abs(rates.front()) * 377.4 * 1e-6);
        EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Injection Rate (Bbl/min)")));
    }
    snapshot(*page, QStringLiteral("plotitem-borehole-flow-rate"));
}

// ---- fluid nodes ----

TEST_F(ClusterItems, CarterLeakoffMarksActiveFluidNodesOnly) {
    // Gathers the leak-off start times of the active fluid nodes and compares them with the
    // markers, first by initial time and then by volume. Both display types mark the same nodes,
    // so what changes is the value, its text and its unit.
    ASSERT_TRUE(runExample(kStage));
    const IFJointContainer* fluid = view().fluid;
    ASSERT_NE(fluid, nullptr);
    std::vector<double> starts;
    // Minus one stands for "none found yet", which lets the loop keep the id of the first active
    // node, the one behind pick 0.
    std::int64_t firstId = -1;
    for (int i = 0; i < fluid->getFJointCount(); ++i)
        if (const IFJoint* j = fluid->getFJoint(i); j != nullptr && j->isActive()) {
            if (firstId < 0) firstId = j->getId();
            starts.push_back(j->getLeakoffStartTime());
        }
    ASSERT_FALSE(starts.empty());
    auto* item = addAs<PlotitemCarterLeakoff>(QStringLiteral("cleakoff"));
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, int(starts.size()));
    EXPECT_EQ(legendRange(*item), expectedRange(starts));
    // Ids count from zero inside the model and from one in the text: a node with id 41 is shown as
    // "Id = 42".
    EXPECT_EQ(hover(*item, 0).last(), QStringLiteral("Id = %1, Initial time %2").arg(firstId + 1).arg(e3(starts.front())));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("initial time (secs)")));
    // Display type 1 colours the markers by volume in place of the initial time.
    setAttribute(*item, QStringLiteral("Display type"), 1);
    regenerate(*item);
    EXPECT_TRUE(hover(*item, 0).last().startsWith(QStringLiteral("Id = %1, Volume ").arg(firstId + 1)));
    {
        UnitsSwitch field(true);
        // The caption is read without regenerating the item, so its unit has to follow the switch
        // by itself.
        EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("volume (ft3)")));
    }
    // The same-size switch changes the markers, not their number.
    setAttribute(*item, QStringLiteral("Uses same size"), false);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, int(starts.size()));
    snapshot(*page, QStringLiteral("plotitem-carter-leakoff"));
}

TEST_F(ClusterItems, ClusterFluidJointsFilterAgainstTheirClustersAverage) {
    // Counts the fluid nodes for each filter by following the same links as the model: from fluid
    // node to spring, and from spring to cluster. The three filters are then set one after another
    // on a single item.
    ASSERT_TRUE(runExample(kStage));
    const IFJointContainer* fluid = view().fluid;
    ASSERT_NE(fluid, nullptr);
    int all = 0, above = 0, below = 0;
    for (int i = 0; i < fluid->getFJointCount(); ++i) {
        const IFJoint* j = fluid->getFJoint(i);
        const ISpring* s = j != nullptr ? j->getSpring() : nullptr;
        const ICluster* c = s != nullptr ? s->getConnectivityPath() : nullptr;
        // A node without a spring, or whose spring belongs to no cluster, has no average to be
        // compared with and is in none of the three counts. A node exactly at the average counts
        // as above: with an average of 2e-4, apertures 2e-4 and 3e-4 are above and 1e-4 is below.
        if (c == nullptr) continue;
        ++all;
        (j->getAperture(false) >= c->getAverageAperture(false) ? above : below)++;
    }
    ASSERT_GT(all, 0);
    auto* item = addAs<PlotitemClusterFJoints>(QStringLiteral("clustfjoints"));
    // The filter number is the position of the choice in the attribute, and the expected count and
    // legend line must stay beside the number they belong to.
    const struct {
        int filter;
        int count;
        const char* legend;
    } cases[] = {{0, all, "Aperture filter by all (m)"},
                 {1, above, "Aperture filter by above average (m)"},
                 {2, below, "Aperture filter by below average (m)"}};
    for (const auto& c : cases) {
        setAttribute(*item, QStringLiteral("Filter By"), c.filter);
        regenerate(*item);
        EXPECT_EQ(primitives(*item).picks, c.count) << c.filter;
        EXPECT_TRUE(captionTexts(*item).contains(QString::fromLatin1(c.legend))) << c.filter;
    }
    {
        // Without a description the line stays, without its unit.
        NoModelDescription none;
        // The loop has left the filter at 2, which is why the line without its unit speaks of the
        // below-average nodes.
        EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Aperture filter by below average")));
    }
    // Back to all nodes, so that pick 0 surely exists and the picture shows the full set.
    setAttribute(*item, QStringLiteral("Filter By"), 0);
    regenerate(*item);
    EXPECT_TRUE(hover(*item, 0).last().startsWith(QStringLiteral("Fluid node aperture ")));
    snapshot(*page, QStringLiteral("plotitem-cluster-fluid-node-aperture"));
}

TEST_F(ClusterItems, ClusterNodesWalkEachClustersListsColouredByProperty) {
    // Walks the clusters in the lattice's order and, in each, the in-and-out list before the
    // inside list. The order matters: the first value and label found here are compared with pick
    // 0 and the first record. Counting is by list entry, so a node standing in two lists counts
    // twice.
    ASSERT_TRUE(runExample(kStage));
    const ILattice* lattice = view().lattice;
    ASSERT_NE(lattice, nullptr);
    std::vector<double> rates, pressures;
    int activeCount = 0;
    QString firstLabel;
    for (const ICluster* c : lattice->getClusters())
        for (const auto* list : {&c->getFJointsInOut(), &c->getFJointsInside()})
            for (const IFJoint* j : *list) {
                if (j == nullptr) continue;
                // The label is taken from the cluster of the first usable fluid node, since a
                // cluster with empty lists gives no marker and so cannot be the one behind pick 0.
                if (firstLabel.isEmpty()) firstLabel = c->getPrintableIndex();
                rates.push_back(j->getInjectionRate(false));
                pressures.push_back(j->getPressure(false));
                // Activity is asked of the cluster and not of the fluid node, so an active cluster
                // contributes its whole lists.
                if (c->isActive()) ++activeCount;
            }
    ASSERT_FALSE(rates.empty());
    auto* item = addAs<PlotItemsClusterNodes>(QStringLiteral("custnodes"));
    regenerate(*item);
    // Injection rate is the default property.
    EXPECT_EQ(primitives(*item).picks, int(rates.size()));
    EXPECT_EQ(legendRange(*item), expectedRange(rates));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Injection Rate (m3/s)")));
    EXPECT_EQ(hover(*item, 0).last(), QStringLiteral("%1 Injection Rate %2").arg(firstLabel, e3(rates.front())));

    // Property 0 is the pressure, although the item starts with the injection rate; the default is
    // not the first choice.
    setAttribute(*item, QStringLiteral("Property"), 0);
    regenerate(*item);
    EXPECT_EQ(legendRange(*item), expectedRange(pressures));
    EXPECT_EQ(hover(*item, 0).last(), QStringLiteral("%1 Pressure %2").arg(firstLabel, e3(pressures.front())));
    {
        UnitsSwitch field(true);
        regenerate(*item);
        EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Pressure (psi)")));
        // Pascals times 1.450377438972831e-4 are psi, so 1e6 Pa is about 145.04 psi. The allowed
        // difference is one millionth of the converted pressure.
        EXPECT_NEAR(item->records().front().value, pressures.front() * 1.450377438972831e-4,
                    std::abs(pressures.front()) * 1.46e-4 * 1e-6);
    }
    setAttribute(*item, QStringLiteral("Active clusters only"), true);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, activeCount);
    // The colour list's label hides every marker.
    item->colors().setBool(0, false);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, 0);
    // The label and the filter are set back, so that the picture shows the markers of every
    // cluster.
    item->colors().setBool(0, true);
    setAttribute(*item, QStringLiteral("Active clusters only"), false);
    regenerate(*item);
    snapshot(*page, QStringLiteral("plotitem-cluster-nodes"));
}

TEST_F(ClusterItems, ClusterBoundaryPointsAreTheMarkedLatticeNodes) {
    // Counts the marked nodes by a pass over the whole lattice, then holds the item to one point
    // and one pick for each of them. Nodes with flag 31 set are left out even when they are marked
    // as boundary.
    ASSERT_TRUE(runExample(kStage));
    const ILattice* lattice = view().lattice;
    ASSERT_NE(lattice, nullptr);
    int expected = 0;
    for (int i = 0; i < lattice->getNodeCount(); ++i)
        if (const INode* n = lattice->getNode(i); n != nullptr && n->isClusterBoundary() && !n->isFlag31Set()) ++expected;
    ASSERT_GT(expected, 0);
    auto* item = addAs<PlotItemsClusterBoundary>(QStringLiteral("custbound"));
    regenerate(*item);
    EXPECT_EQ(primitives(*item).points, expected);
    EXPECT_EQ(primitives(*item).picks, expected);
    {
        UnitsSwitch field(true);
        regenerate(*item);
        // The first entry of nodes() is the lattice index behind the first pick point, so both
        // lists have to stay in the same order.
        const kavoro::DVect p = lattice->getNode(item->nodes().front())->getPosition(false);
        // Metres times 3.280839895013123 are feet: x = 10 lands at about 32.808. The absolute part
        // of the tolerance covers a node at x = 0, and the relative part is far below single
        // precision, so pick points have to keep their doubles.
        EXPECT_NEAR(item->displayItem().pickPoints().front().x(), p.x() * 3.280839895013123, 1e-9 + std::abs(p.x()) * 1e-12);
    }
    item->colors().setBool(0, false);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, 0);
    item->colors().setBool(0, true);
    regenerate(*item);
    snapshot(*page, QStringLiteral("plotitem-cluster-boundary-nodes"));
}

// ---- pipes ----

TEST_F(ClusterItems, ClusterPipesInsideOrAcrossTheClusters) {
    // Sorts the active pipes into those inside a cluster and those across a cluster's boundary,
    // then moves one item through its switches and compares the picks after each change. Because
    // the item is reused, the order of the steps below matters.
    ASSERT_TRUE(runExample(kStage));
    const IFJointContainer* fluid = view().fluid;
    ASSERT_NE(fluid, nullptr);
    int inside = 0, boundary = 0, insidePermeable = 0;
    std::vector<double> apertures;
    for (int i = 0; i < fluid->getPipeCount(); ++i) {
        const IPipe* p = fluid->getPipe(i);
        if (p == nullptr || !p->isActive()) continue;
        // The two questions are independent of each other, so a pipe that has both a cluster and a
        // boundary cluster is in both counts.
        if (p->getCluster() != nullptr) {
            ++inside;
            if (!p->isImpermeable()) ++insidePermeable;
            // A pipe's aperture is the mean of its two ends: 1e-4 and 3e-4 give 2e-4.
            apertures.push_back(0.5 * (p->getFJoint1()->getAperture(false) + p->getFJoint2()->getAperture(false)));
        }
        if (p->getBoundaryCluster() != nullptr) ++boundary;
    }
    ASSERT_GT(inside, 0);
    auto* item = addAs<PlotItemsClusterPipes>(QStringLiteral("custpipes"));
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, inside);
    // Each pipe is drawn with eight quads but answers as a single pick, so three pipes make 24
    // quads and three picks.
    EXPECT_EQ(primitives(*item).quads, 8 * inside);
    // The end points come from the item's record rather than from the model, so this line checks
    // the wording and the order of the coordinates.
    const auto& r = item->records().front();
    EXPECT_EQ(hover(*item, 0).last(), kavoro::build(QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)"), r.end1[0], r.end1[1],
                                                    r.end1[2], r.end2[0], r.end2[1], r.end2[2]));
    // Uniform colouring follows the label; colouring by value does not.
    item->colors().setBool(0, false);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, 0);
    // Property 1 colours by aperture. The uniform label is still off here, and the pipes must come
    // back all the same.
    setAttribute(*item, QStringLiteral("Property"), 1);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, inside);
    EXPECT_EQ(legendRange(*item), expectedRange(apertures));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Aperture (m)")));
    setAttribute(*item, QStringLiteral("Permeable only"), true);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, insidePermeable);
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Permeable only")));
    // The permeable filter has to go before the boundary filter is tried, because the boundary
    // count takes in permeable and impermeable pipes alike.
    setAttribute(*item, QStringLiteral("Permeable only"), false);
    setAttribute(*item, QStringLiteral("Boundary pipes"), true);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, boundary);
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Boundary only")));
    {
        UnitsSwitch field(true);
        // Property 2 is the injection rate. Only the caption is looked at, so no regeneration is
        // needed before the check.
        setAttribute(*item, QStringLiteral("Property"), 2);
        EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Injection Rate (Bbl/min)")));
    }
    // The item is stored with the injection rate chosen and its uniform label off, so the round
    // trip covers settings that differ from those it started with.
    setAttribute(*item, QStringLiteral("Boundary pipes"), false);
    regenerate(*item);
    roundTrip(*item);
    snapshot(*page, QStringLiteral("plotitem-cluster-pipes"));
}

TEST_F(ClusterItems, ConnectedPipesDrawEachPipeFromEveryActiveEnd) {
    // The item goes from each active fluid node to its pipes, while this count goes from each pipe
    // to its ends. Reaching the same number from opposite directions shows that no connection is
    // lost or drawn too often.
    ASSERT_TRUE(runExample(kStage));
    const IFJointContainer* fluid = view().fluid;
    ASSERT_NE(fluid, nullptr);
    // Counted from the pipes' side: one line per active end.
    int expected = 0;
    std::vector<double> means;
    for (int i = 0; i < fluid->getPipeCount(); ++i) {
        const IPipe* p = fluid->getPipe(i);
        if (p == nullptr || p->getFJoint1() == nullptr || p->getFJoint2() == nullptr) continue;
        // The sum is 0, 1 or 2. A pipe with both ends active is drawn twice, once from either end,
        // and one with no active end is not drawn. The pipe's own activity is not asked for.
        const int ends = int(p->getFJoint1()->isActive()) + int(p->getFJoint2()->isActive());
        expected += ends;
        // The mean is stored once even for a pipe drawn twice, which is enough because the list
        // serves just to find the smallest and the largest value.
        if (ends > 0) means.push_back(0.5 * (p->getFJoint1()->getAperture(false) + p->getFJoint2()->getAperture(false)));
    }
    ASSERT_GT(expected, 0);
    auto* item = addAs<PlotItemConnectedPipes>(QStringLiteral("fjconnectedpipes"));
    regenerate(*item);
    EXPECT_EQ(primitives(*item).lines, expected);
    EXPECT_EQ(primitives(*item).picks, expected);
    EXPECT_EQ(legendRange(*item), expectedRange(means));
    const QStringList lines = hover(*item, 0);
    // The size is asserted first, since the next line reads the text before the last.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines.at(lines.size() - 2).startsWith(QStringLiteral("Aperture ")));
    EXPECT_TRUE(lines.last().startsWith(QStringLiteral("End1 (")));
    {
        UnitsSwitch field(true);
        EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Aperture (in)")));
    }
    snapshot(*page, QStringLiteral("plotitem-connected-pipes"));
}

// ---- lattice ----

TEST_F(ClusterItems, JointPropertiesAtTheSpringsCrossingJoints) {
    // Collects two properties of every spring that has joint properties, in spring order, and
    // compares them with the item as its displayed value is changed. Springs without joint
    // properties get no point.
    ASSERT_TRUE(runExample(kStage));
    const ILattice* lattice = view().lattice;
    ASSERT_NE(lattice, nullptr);
    std::vector<double> friction, tensile;
    std::uint64_t firstId = 0;
    for (int i = 0; i < lattice->getSpringCount(); ++i)
        if (const ISpring* s = lattice->getSpring(i); s != nullptr && s->getJointProperties() != nullptr) {
            // The list is still empty at the first match, so this keeps the id of the spring
            // behind pick 0. As with the fluid nodes, the hover text shows the id plus one.
            if (friction.empty()) firstId = s->getId();
            friction.push_back(s->getJointProperties()->getFrictionAngle());
            tensile.push_back(s->getJointProperties()->getTensileStrength(false));
        }
    ASSERT_FALSE(friction.empty());
    auto* item = addAs<PlotItemJointProps>(QStringLiteral("jointprop"));
    regenerate(*item);
    EXPECT_EQ(primitives(*item).points, int(friction.size()));
    EXPECT_EQ(legendRange(*item), expectedRange(friction));
    EXPECT_EQ(hover(*item, 0).last(),
              QStringLiteral("Spring ID %1 Value =  %2").arg(qulonglong(firstId + 1)).arg(e3(friction.front())));
    // Value 1 is the tensile strength. The number of points stays as it was, but the range has to
    // come from the other list.
    setAttribute(*item, QStringLiteral("Display Value"), 1);
    regenerate(*item);
    EXPECT_EQ(legendRange(*item), expectedRange(tensile));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Tensile strength (MPa)")));
    {
        UnitsSwitch field(true);
        regenerate(*item);
        EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Tensile strength (PSI)")));
        // MPa to psi.
        EXPECT_NEAR(item->records().front().value, tensile.front() * 145.0377438972831, std::abs(tensile.front()) * 0.2);
    }
    // Value 3 is a yes-or-no property stored as a number, so a record may hold 0 or 1 and nothing
    // between.
    setAttribute(*item, QStringLiteral("Display Value"), 3);
    regenerate(*item);
    for (const auto& r : item->records()) EXPECT_TRUE(r.value == 0.0f || r.value == 1.0f);
    // The friction angle is chosen again, so the picture shows the value the item started with.
    setAttribute(*item, QStringLiteral("Display Value"), 0);
    regenerate(*item);
    snapshot(*page, QStringLiteral("plotitem-joint-properties"));
}

TEST_F(ClusterItems, PathMarksNodesByPathIndexAndHidesALabelsNodes) {
    // Counts all visible lattice nodes, those on a path, and the distinct path indices among the
    // latter. The item is then checked with its "Has cluster" filter on, with it off, and with one
    // path hidden.
    ASSERT_TRUE(runExample(kStage));
    const ILattice* lattice = view().lattice;
    ASSERT_NE(lattice, nullptr);
    int connected = 0, all = 0;
    std::set<int> paths;
    for (int i = 0; i < lattice->getNodeCount(); ++i) {
        const INode* n = lattice->getNode(i);
        // A node whose highest flag bit is set is left out of both counts, the same bit the
        // boundary nodes are filtered by.
        if (n == nullptr || (n->getFlags() >> 31) & 1u) continue;
        ++all;
        if (n->getConnectivityPath() != nullptr) {
            ++connected;
            // The set keeps a path index once however many nodes carry it: indices 3, 3 and 7 make
            // two labels.
            paths.insert(n->getPathIndex());
        }
    }
    auto* item = addAs<PlotItemPath>(QStringLiteral("path"));
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, connected);
    // The markers are drawn three pixels wide.
    EXPECT_EQ(item->displayItem().pointSize(), 3.0);
    // While the filter is on, the item must have made one label for each distinct index and no
    // others.
    EXPECT_EQ(item->paths().count(), int(paths.size()));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("%1 nodes").arg(connected)));
    // Without the filter the nodes that belong to no path are drawn as well, so the picks rise to
    // the count of all visible nodes.
    setAttribute(*item, QStringLiteral("Has cluster"), false);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, all);
    ASSERT_GT(all, 0);
    const auto& first = item->records().front();
    EXPECT_EQ(hover(*item, 0).last(), QStringLiteral("Index = %1 - %2").arg(first.node).arg(first.path));
    // Switching one path's label off hides exactly its nodes.
    const int label = item->paths().find(QStringLiteral("Path=%1").arg(first.path));
    ASSERT_GE(label, 0);
    // The nodes of the path are counted before its label is switched off. With 100 nodes drawn and
    // 30 of them on this path, 70 picks have to be left.
    const auto ofPath = std::count_if(item->records().begin(), item->records().end(),
                                      [&](const PlotItemPath::Record& r) { return r.path == first.path; });
    item->paths().setBool(label, false);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, all - int(ofPath));
    EXPECT_GE(item->paths().find(QStringLiteral("Path=%1").arg(first.path)), 0);
    item->paths().setBool(label, true);
    setAttribute(*item, QStringLiteral("Has cluster"), true);
    regenerate(*item);
    snapshot(*page, QStringLiteral("plotitem-path"));
}

// ---- grids ----

TEST_F(ClusterItems, GridDrawsEveryZoneOfTheExportGridFaceByFace) {
    // Compares what the item draws with the zones of the running model's export grid: the number
    // of faces and lines, the room taken, the zone named on hover, the units, and at the end the
    // width of the lines in a rendered picture.
    ASSERT_TRUE(runExample(kStage));
    const IGrid* grid = view().exportGrid;
    ASSERT_NE(grid, nullptr);
    ASSERT_GT(grid->getZoneCount(), 0);
    kavoro::Cube<double> box;
    // The box grows to hold every zone and is the extent the drawing must have exactly.
    for (int z = 0; z < grid->getZoneCount(); ++z) box.expandToInclude(grid->getZone(z)->getExtent());
    auto* item = addAs<PlotItemGrid>(QStringLiteral("grid"));
    regenerate(*item);
    // Each zone is picked by its six faces, and every face draws its own four edges. That is 24
    // lines a zone although a box has 12 edges, as neighbouring faces each draw the edge they
    // share.
    EXPECT_EQ(primitives(*item).picks, 6 * grid->getZoneCount());
    EXPECT_EQ(primitives(*item).lines, 24 * grid->getZoneCount());
    EXPECT_EQ(item->displayItem().extent(), box);
    // The id expected on hover is looked up from the centre of the first zone, so it is the number
    // the grid itself gives for that place.
    const int zone = grid->findZone(grid->getZone(0)->getExtent().centre());
    EXPECT_EQ(hover(*item, 0).last(), QStringLiteral("Internal - ID (%1)").arg(zone));
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("(m)")));
    {
        UnitsSwitch field(true);
        regenerate(*item);
        EXPECT_NEAR(item->displayItem().extent().x2(), box.x2() * 3.280839895013123, 1e-9);
        EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("(ft)")));
    }
    // With every grid switched off nothing is drawn.
    item->grids().setBool(0, false);
    regenerate(*item);
    EXPECT_EQ(primitives(*item).picks, 0);
    EXPECT_EQ(hover(*item, 0), QStringList());
    item->grids().setBool(0, true);
    regenerate(*item);
    snapshot(*page, QStringLiteral("plotitem-grid"));

    // The outlines are two pixels wide: most drawn pixels of the page's picture lie in a square
    // of two by two drawn pixels, which a line one pixel wide seldom makes.
    page->legend()->setShow(false);
    // With the legend hidden and a white background, a pixel of any other colour belongs to the
    // grid's lines. Legend text would otherwise be counted with them.
    page->setBackground(Qt::white);
    lookAtItems(*page);
    const QImage image = render(*page, QSize(480, 360));
    const auto drawn = [&](int x, int y) { return image.pixel(x, y) != QColor(Qt::white).rgb(); };
    int pixels = 0, inSquares = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            if (!drawn(x, y)) continue;
            ++pixels;
            bool square = false;
            // A pixel belongs to four squares of two by two, whose upper left corners are the
            // pixel itself and its neighbours to the left, above, and above left. One fully drawn
            // square is enough, and squares reaching over the picture's edge do not count.
            for (int dy = -1; dy <= 0 && !square; ++dy)
                for (int dx = -1; dx <= 0 && !square; ++dx) {
                    const int x0 = x + dx, y0 = y + dy;
                    square = x0 >= 0 && y0 >= 0 && x0 + 1 < image.width() && y0 + 1 < image.height() &&
                             drawn(x0, y0) && drawn(x0 + 1, y0) && drawn(x0, y0 + 1) && drawn(x0 + 1, y0 + 1);
                }
            inSquares += square ? 1 : 0;
        }
    // With too few drawn pixels the share below would say little, so at least 101 are asked for.
    // Of 1000 drawn pixels more than 750 must then lie in squares.
    ASSERT_GT(pixels, 100);
    EXPECT_GT(inSquares, pixels * 3 / 4) << inSquares << " of " << pixels;
}

TEST_F(ClusterItems, GridDrawsTheBlocksOfAnExternalFileShiftedAndConverted) {
    // Writes two blocks to a file, lets the item load it and checks picks and texts, then moves
    // and converts the blocks and checks where they land.
    ASSERT_TRUE(runExample(kStage));
    GridBlock block;
    block.i = 4;
    block.j = 5;
    block.k = 6;
    // The bits of n choose the corner: bit 0 the far y, bit 1 the far x and bit 2 the far z.
    // Corner 5, binary 101, is therefore (100, 30, 40).
    for (int n = 0; n < 8; ++n) block.corners[n] = {(n & 2) ? 110.0 : 100.0, (n & 1) ? 30.0 : 20.0, (n & 4) ? 40.0 : 30.0};
    // The second block has the same corners and differs in i alone, so the hover texts tell the
    // two apart by their indices.
    GridBlock second = block;
    second.i = 5;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("blocks.grd"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeGridBlocks(file, {block, second}));
        // This file closes with an end line, while the one in the section test stops after its
        // last block; both have to load.
        file.write("end\n");
    }
    auto* item = addAs<PlotItemGrid>(QStringLiteral("grid"));
    // The model's own grid is switched off, which leaves the picks below to the blocks of the
    // file.
    item->grids().setBool(0, false);
    item->grids().setBool(1, true);
    item->setFilename(QStringLiteral("blocks.grd"));
    // This first regeneration sets the reading going, so there is nothing of the file to draw yet;
    // the second one, after the wait, draws the blocks.
    regenerate(*item);
    // The file is read from the event loop, then the item draws it.
    ASSERT_TRUE(fraxotest::waitFor([&] { return item->loaded(); }, 5000)) << fraxotest::dialogs().transcript().toStdString();
    regenerate(*item);
    // Two blocks of six faces make twelve picks. Picks 0 to 5 belong to the first block, so pick 6
    // is the first of the second.
    EXPECT_EQ(primitives(*item).picks, 12);
    EXPECT_EQ(hover(*item, 0).last(), QStringLiteral("ID (2) - IJK = (4,5,6)"));
    EXPECT_EQ(hover(*item, 6).last(), QStringLiteral("ID (3) - IJK = (5,5,6)"));
    // Position (10, 20, 30) and metres to feet: the corner (110, 20, 30) lands at (328.08..., 0, 0).
    setAttribute(*item, QStringLiteral("Position"), QVariant::fromValue(kavoro::DVect(10.0, 20.0, 30.0)));
    // The position is taken off before the conversion: (110 - 10) * 3.28084 is 328.084, whereas
    // converting first would give about 350.89. The values of y and z come out as exact zeros,
    // because 20 - 20 and 30 - 30 are scaled afterwards.
    setAttribute(*item, QStringLiteral("Conversion"), int(SIToOilField));
    regenerate(*item);
    const kavoro::Cube<double> e = item->displayItem().extent();
    EXPECT_DOUBLE_EQ(e.x2(), 328.0839895013123);
    EXPECT_DOUBLE_EQ(e.y1(), 0.0);
    EXPECT_DOUBLE_EQ(e.z1(), 0.0);
    // An empty list of dialogs means that loading the file raised no message.
    EXPECT_TRUE(fraxotest::dialogs().asked().empty()) << fraxotest::dialogs().transcript().toStdString();
    roundTrip(*item);
}

// The button of a grid item's "File" row asks for the grid file starting at the item's own
// file; an item without one starts at the file a grid item was last told to read, by its slot
// or by a restore, and a cancelled dialog changes nothing.
TEST_F(ClusterItems, GridFileDialogStartsAtTheLastFileAGridItemWasGiven) {
    didodave::PlotItemList* list = module->controlPanel()->itemPane()->listOf(page);
    ASSERT_NE(list, nullptr);
    // Presses the button of the item's shown "File" row, as the user does, and answers the
    // dialog with a cancel; the folder or file the dialog started at.
    const auto startOf = [&](PlotItemGrid* item) -> QString {
        // Selecting the item fills the panel with its rows, and the event loop has to run once
        // before they can be searched.
        list->selectObject(item);
        QCoreApplication::processEvents();
        QToolButton* button = nullptr;
        // The search also finds rows that are not on show, so the button is taken from a visible
        // row alone.
        for (auto* row : module->controlPanel()->findChildren<didodave::AttributeWidget*>())
            if (row->isVisible() && row->title() == QStringLiteral("File")) button = row->findChild<QToolButton*>();
        if (button == nullptr) {
            // An ASSERT cannot be used in a function that returns a value, so the failure is added
            // by hand and an empty text returned.
            ADD_FAILURE() << "no file button";
            return {};
        }
        fraxotest::dialogs().clear();
        // The answer is laid ready before the click, because the dialog opens and closes within
        // it. Old entries are cleared first, so the start read below is the one of this click.
        fraxotest::dialogs().answerFile(QString());
        QTest::mouseClick(button, Qt::LeftButton);
        const QStringList starts = fraxotest::dialogs().fileStarts();
        EXPECT_EQ(fraxotest::dialogs().fileCaptions(), QStringList{QStringLiteral("Select External Grid file")});
        // If no dialog opened, value(0) gives an empty text instead of reading past the end of the
        // list.
        return starts.value(0);
    };
    auto* first = addAs<PlotItemGrid>(QStringLiteral("grid"));
    auto* second = addAs<PlotItemGrid>(QStringLiteral("grid"));
    ASSERT_TRUE(first != nullptr && second != nullptr);
    first->setFilename(QStringLiteral("grids/blocks.grd"));
    EXPECT_EQ(startOf(first), QStringLiteral("grids/blocks.grd"));
    EXPECT_EQ(startOf(second), QStringLiteral("grids/blocks.grd")) << "the last file a grid item was given";
    EXPECT_TRUE(second->filename().isEmpty()) << "a cancelled dialog sets nothing";

    // A restored item that names another file makes that the start.
    PlotItemGrid other;
    other.setFilename(QStringLiteral("other/zones.grd"));
    const QByteArray bytes = itemBytes(other);
    // Naming the file of the item above has already changed the last file given. Setting another
    // one here makes sure that the later change to "other/zones.grd" can come only from the
    // restore.
    first->setFilename(QStringLiteral("grids/more.grd"));
    EXPECT_EQ(startOf(second), QStringLiteral("grids/more.grd"));
    auto* restored = addAs<PlotItemGrid>(QStringLiteral("grid"));
    ASSERT_NE(restored, nullptr);
    QDataStream stream(bytes);
    // The version settles how the stream decodes Qt's types, so it has to be set before restore()
    // reads the first byte.
    stream.setVersion(QDataStream::Qt_4_8);
    restored->restore(stream);
    EXPECT_EQ(restored->filename(), QStringLiteral("other/zones.grd"));
    EXPECT_EQ(startOf(second), QStringLiteral("other/zones.grd"));
    EXPECT_EQ(startOf(first), QStringLiteral("grids/more.grd")) << "an item with a file starts at its own";
    // Nothing is left selected, so the panel lets go of the rows of this test's items.
    list->selectObject(nullptr);
}

// A grid item starts translucent at 75 %, and its rows in the Control Panel are "File" (the
// button that asks for the file, then the file's name, which takes a typed name), "Position"
// and "Conversion", with no row of their own for the button.
TEST_F(ClusterItems, GridStartsTranslucentAndHoldsItsFileButtonAndNameInOneRow) {
    // No model is run here, since the start values and the rows do not depend on one.
    auto* item = addAs<PlotItemGrid>(QStringLiteral("grid"));
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->transparencyActive());
    EXPECT_EQ(item->transparency(), 75);

    didodave::ControlPanelEntryPlotPage* panel = module->controlPanel();
    didodave::PlotItemList* list = panel->itemPane()->listOf(page);
    ASSERT_NE(list, nullptr);
    list->selectObject(item);
    QCoreApplication::processEvents();
    // The titles are gathered in the order the rows are found, and that order is what the position
    // checks below compare.
    QStringList titles;
    didodave::AttributeWidget* file = nullptr;
    for (auto* row : panel->findChildren<didodave::AttributeWidget*>()) {
        if (!row->isVisible()) continue;
        titles << row->title();
        if (row->title() == QStringLiteral("File")) file = row;
    }
    EXPECT_FALSE(titles.contains(QStringLiteral("Select file"))) << titles.join(QLatin1Char('|')).toStdString();
    const auto position = titles.indexOf(QStringLiteral("Position"));
    // A row that is not found has index -1. The left side is at least 0, so a panel without a
    // "Position" row cannot pass by accident.
    EXPECT_EQ(titles.indexOf(QStringLiteral("File")) + 1, position) << titles.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(titles.indexOf(QStringLiteral("Conversion")), position + 1);
    ASSERT_NE(file, nullptr);
    auto* button = file->findChild<QToolButton*>();
    auto* name = file->findChild<QLineEdit*>();
    ASSERT_TRUE(button != nullptr && name != nullptr);
    EXPECT_LT(button->x(), name->x()) << "the button stands before the name";
    EXPECT_TRUE(name->text().isEmpty());

    // The name is typed key by key and ended with Return, the way a user enters it, so the check
    // covers the path from the field to the item.
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("grids/blocks.grd"));
    QTest::keyClick(name, Qt::Key_Return);
    EXPECT_EQ(item->filename(), QStringLiteral("grids/blocks.grd"));
    // Now the other way round: a name set on the item has to appear in the field without the item
    // being selected again.
    item->setFilename(QStringLiteral("other/zones.grd"));
    EXPECT_EQ(name->text(), QStringLiteral("other/zones.grd"));
    list->selectObject(nullptr);
}

// A cut plane's surface shows the outline where it passes through each block drawn: a box cut
// across its height gives a four-sided outline on the plane, in the colour of the "Internal
// Grid" label whatever the grid; blocks the plane misses give nothing.
TEST_F(ClusterItems, GridOutlinesTheSectionsOfTheBlocksACutPlaneCrosses) {
    // Cuts the model's own grid and then two blocks of a file with planes across z. Sections are
    // asked of the item directly at first, so their vertices can be counted; the page and the plot
    // command are used at the end.
    ASSERT_TRUE(runExample(kStage));
    const IGrid* grid = view().exportGrid;
    ASSERT_NE(grid, nullptr);
    // The search starts from an inverted range, plus infinity for the low end and minus infinity
    // for the high end, so the first zone sets both.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        low = std::min(low, grid->getZone(z)->getExtent().z1());
        high = std::max(high, grid->getZone(z)->getExtent().z2());
    }
    const double cut = low + 0.4137 * (high - low);  // between zone boundaries
    int crossed = 0;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        const kavoro::Cube<double> e = grid->getZone(z)->getExtent();
        // A zone counts when the plane lies strictly between its lower and upper face, so one that
        // merely touches the plane does not.
        if (e.z1() < cut && cut < e.z2()) ++crossed;
    }
    // Some zones have to be crossed and some missed; otherwise the count could not show that the
    // missed ones give nothing.
    ASSERT_GT(crossed, 0);
    ASSERT_LT(crossed, grid->getZoneCount());

    // Two external blocks from z 30 to 40 beside the zones.
    GridBlock block;
    for (int n = 0; n < 8; ++n) block.corners[n] = {(n & 2) ? 110.0 : 100.0, (n & 1) ? 30.0 : 20.0, (n & 4) ? 40.0 : 30.0};
    GridBlock second = block;
    // Moving the copy by 20 in x puts it at 120 to 130, which leaves a gap of 10 to the first
    // block, so their outlines share no edge.
    for (auto& c : second.corners) c[0] += 20.0;
    {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("cut.grd")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_TRUE(writeGridBlocks(file, {block, second}));
    }
    auto* item = addAs<PlotItemGrid>(QStringLiteral("grid"));
    EXPECT_TRUE(item->usesCutPlanes()) << "the page asks only items that say so for sections";
    const didodave::CutPlaneObject* kind = didodave::CutPlaneRegistry::global_->find(QStringLiteral("Plane"));
    ASSERT_NE(kind, nullptr);
    // The clone has no parent object, so the unique_ptr is its one owner and deletes it at the end
    // of the test.
    std::unique_ptr<didodave::CutPlaneObject> plane(kind->clone(nullptr));
    plane->setNormal(0, kavoro::DVect(0.0, 0.0, 1.0));
    const auto sectionsAt = [&](double z) {
        plane->setOrigin(kavoro::DVect(0.0, 0.0, z));
        // Every call fills a display item of its own, so the counts of one cut are not added to
        // those of another.
        auto sections = std::make_unique<didodave::DisplayItem>();
        item->addSections(plane->plane(), *sections);
        return sections;
    };

    regenerate(*item);
    auto zones = sectionsAt(cut);
    // A line has two vertices and an outline four lines, so a crossed zone adds eight: five
    // crossed zones give 40.
    EXPECT_EQ(zones->lines().vertexCount(), 2 * 4 * crossed) << "four edges a crossed zone";
    EXPECT_EQ(zones->triangles().vertexCount(), 0) << "outlines, as the blocks are drawn";
    // Coordinates lie in threes, with z at places 2, 5, 8 and so on. They are stored in single
    // precision, which is why the tolerance grows with the height of the cut.
    for (std::size_t v = 2; v < zones->lines().xyz.size(); v += 3)
        EXPECT_NEAR(zones->lines().xyz[v], cut, 1e-5 * (1.0 + std::abs(cut)));

    // The colour of the internal grid's label is read here because it has to be found again on the
    // outlines of the external blocks.
    const QColor internal = item->grids().getColor(0);
    item->grids().setBool(0, false);
    item->grids().setBool(1, true);
    item->setFilename(QStringLiteral("cut.grd"));
    regenerate(*item);
    ASSERT_TRUE(fraxotest::waitFor([&] { return item->loaded(); }, 5000)) << fraxotest::dialogs().transcript().toStdString();
    regenerate(*item);
    // Height 35 is halfway through both blocks, which reach from 30 to 40; two outlines of four
    // lines make 16 vertices.
    auto blocks = sectionsAt(35.0);
    ASSERT_EQ(blocks->lines().vertexCount(), 2 * 4 * 2);
    const auto& rgba = blocks->lines().rgba;
    // Four numbers belong to each vertex. The fourth, the opacity, is left out of the comparison.
    for (std::size_t v = 0; v + 3 < rgba.size(); v += 4)
        EXPECT_EQ(QColor(rgba[v], rgba[v + 1], rgba[v + 2]).rgb(), internal.rgb()) << "vertex " << v / 4;
    EXPECT_EQ(sectionsAt(45.0)->primitiveCount(), 0) << "a plane above the blocks cuts nothing";

    // The page asks for them through a cut plane given by the plot command.
    item->grids().setBool(0, true);
    item->grids().setBool(1, false);
    // The plot command works on the active page, so this one has to be made active before the
    // plane is added.
    page->setActive();
    ASSERT_EQ(fraxotest::plotCommand(
                  QStringLiteral("plot cut add plane origin (0,0,%1) normal 1 (0,0,1) keep front").arg(cut, 0, 'g', 17)),
              QString());
    ASSERT_EQ(page->cutPlanes().size(), 1);
    // The command says nothing about sections, so a plane added this way must have them switched
    // on from the start.
    EXPECT_TRUE(page->cutPlanes()[0]->getSection());
    lookAtItems(*page, 30.0f, -20.0f);
    EXPECT_TRUE(shoot(*page, QStringLiteral("plotitem-grid-section")));
    // The plane is switched off once its picture is taken.
    page->cutPlanes()[0]->setActive(false);
}

TEST_F(ClusterItems, GridReportsADamagedFileOnceWithItsLine) {
    ASSERT_TRUE(runExample(kStage));
    const QString path = QDir(dir.path()).filePath(QStringLiteral("bad.grd"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("C GRID BLOCK: I = 1 , J = 1 , K = 1\n1 2 3 4 5 6\n1 2 3\n1 2 3 4 5 6\n1 2 3 4 5 6\n");
    }
    auto* item = addAs<PlotItemGrid>(QStringLiteral("grid"));
    item->grids().setBool(0, false);
    item->grids().setBool(1, true);
    item->setFilename(QStringLiteral("bad.grd"));
    // Three rounds of regenerating and event handling give a failed file the chance to be read
    // again. The single dialog counted below shows that the failure is remembered.
    for (int pass = 0; pass < 3; ++pass) {
        regenerate(*item);
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(item->loaded());
    EXPECT_EQ(primitives(*item).picks, 0);
    // Asserted because the next checks read the first entry.
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u) << fraxotest::dialogs().transcript().toStdString();
    EXPECT_EQ(fraxotest::dialogs().asked().front().title, QStringLiteral("Error"));
    EXPECT_EQ(fraxotest::dialogs().asked().front().text,
              QStringLiteral("Error reading file bad.grd, line 3. Expecting 6 values to populate 2 vertices."));
}

// ---- monitoring ----

TEST(SimulationTime, EstimateExtrapolatesTheElapsedTime) {
    // Half of a span of 10 done in 2 s leaves 2 * 0.5 / 0.5 = 2 s; a quarter done in 1 s leaves 1
    // * 0.75 / 0.25 = 3 s. Without a span the answer is 0. A run past its span, 5 of 4, gives 2 *
    // -0.25 / 1.25 = -0.4, so the result is not held at zero.
    const struct {
        double span, simulated, elapsed, estimate;
    } cases[] = {{10.0, 5.0, 2.0, 2.0}, {10.0, 2.5, 1.0, 3.0}, {0.0, 5.0, 2.0, 0.0}, {4.0, 5.0, 2.0, -0.4}};
    for (const auto& c : cases)
        EXPECT_NEAR(PlotItemsSimulationTime::timeToFinish(c.span, c.simulated, c.elapsed), c.estimate, 1e-12) << c.span;
    // At simulated time 0 the remaining share is the whole span.
    EXPECT_TRUE(std::isinf(PlotItemsSimulationTime::timeToFinish(10.0, 0.0, 1.0)));
    // The resident memory in thousands of bytes, against the resident pages the system
    // counts in another file.
    QFile statm(QStringLiteral("/proc/self/statm"));
    ASSERT_TRUE(statm.open(QIODevice::ReadOnly));
    // The second number in this file is the count of resident pages, so at least two fields are
    // needed.
    const QList<QByteArray> fields = statm.read(256).simplified().split(' ');
    ASSERT_GE(fields.size(), 2);
    // Pages times page size are bytes, and the item counts in thousands and not in 1024s: 25600
    // pages of 4096 bytes are 104857.6.
    const double resident = fields[1].toDouble() * double(sysconf(_SC_PAGESIZE)) / 1000.0;
    // The two readings are taken one after the other while the process may still grow or shrink,
    // so five percent of difference is allowed.
    EXPECT_NEAR(PlotItemsSimulationTime::processMemory(), resident, 0.05 * resident);
}

TEST_F(ClusterItems, SimulationTimeLinesFollowTheirSwitchesAndUnits) {
    // Starts with every line switched off and then switches lines on one by one, comparing the
    // full list of texts so that an extra line would be noticed as well.
    ASSERT_TRUE(runExample(kStage));
    auto* item = addAs<PlotItemsSimulationTime>(QStringLiteral("simulationTime"));
    // The names stand in the order of the Line values, which is also the order of painting.
    const QStringList names{"Simulation Time",   "Elapsed Time",   "Time to finish", "Memory", "Number of Nodes",
                            "Number of Springs", "Number of Sub-Lattice Nodes", "Number of Sub-Lattice Springs",
                            "Fluid Time Step"};
    for (const QString& n : names) setAttribute(*item, n, false);
    EXPECT_EQ(item->lines(), QStringList());
    // One switch brings two lines, because the line of the simulated time is painted along with
    // any other.
    setAttribute(*item, QStringLiteral("Number of Nodes"), true);
    const double t = plotitemtest::kernel().simulationTime();
    // The painted line of the time ends with a blank after its seven decimals, which the legend's
    // version is compared without. The node count is written with the locale's digit grouping.
    EXPECT_EQ(item->lines(), (QStringList{QStringLiteral("Simulation time (sec): %1 ").arg(t, 0, 'f', 7),
                                          QStringLiteral("Number of nodes: %L1").arg(plotitemtest::kernel().getNNodes())}));
    setAttribute(*item, QStringLiteral("Fluid Time Step"), true);
    {
        UnitsSwitch field(true);
        const QStringList lines = item->lines();
        ASSERT_EQ(lines.size(), 3);
        // Field units show minutes: 90 s of simulated time would read 1.5000000.
        EXPECT_EQ(lines[0], QStringLiteral("Simulation time (min): %1 ").arg(t / 60.0, 0, 'f', 7));
        EXPECT_EQ(lines[2],
                  QStringLiteral("Fluid time step (min): %1").arg(plotitemtest::kernel().getFluidTimeStep() / 60.0, 0, 'e', 5));
    }
    // Before any run of this item the elapsed time and the estimate are 0.
    setAttribute(*item, QStringLiteral("Elapsed Time"), true);
    setAttribute(*item, QStringLiteral("Time to finish"), true);
    // The clock of this item starts with a run, and the example had finished before the item was
    // added, so both values are plain zeros. The unit is seconds again because the switch ended
    // with its block.
    EXPECT_TRUE(item->lines().contains(QStringLiteral("Elapsed time (sec): 0")));
    EXPECT_TRUE(item->lines().contains(QStringLiteral("Time to finish (sec): 0")));
    // The picture shows every line but the fluid time step.
    for (const QString& n : names) setAttribute(*item, n, n != QStringLiteral("Fluid Time Step"));
    snapshot(*page, QStringLiteral("plotitem-simulation-time"));
}

// With its caption switched on by the plot command, the simulation time lists its lines in the
// page's legend below its heading, each while it is switched on: not the elapsed time, and the
// sub-lattice's counts only while a sub-lattice is active (not in this run).
TEST_F(ClusterItems, SimulationTimeLegendListsItsSwitchedOnLines) {
    // Adds the item by command, writes the page as SVG and reads the legend's texts back.
    // Comparing texts instead of pixels lets the order and wording of the lines be checked.
    ASSERT_TRUE(runExample(kStage));
    page->setActive();
    ASSERT_EQ(fraxotest::plotCommand(QStringLiteral("plot add simulationTime caption on")), QString());
    ASSERT_EQ(page->plotItems().size(), 1);
    auto* item = dynamic_cast<PlotItemsSimulationTime*>(page->plotItems()[0]);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->showCaption());
    // The elapsed time is switched on although the legend must not list it, so its absence below
    // is a rule of the caption and not the effect of a switch.
    setAttribute(*item, QStringLiteral("Elapsed Time"), true);
    setAttribute(*item, QStringLiteral("Memory"), false);
    page->legend()->setShow(true);
    page->legend()->setPlacement(didodave::Legend::Left);
    const QString svg = dir.filePath(QStringLiteral("legend.svg"));
    ASSERT_TRUE(page->writeSVG(QSize(1200, 800), svg));
    // The text block over the picture holds the same words as the legend. Texts are therefore told
    // apart by place, and those lying outside this box are ignored.
    const QRect legend = page->legend()->box();
    QStringList listed;
    for (const fraxotest::SvgText& t : fraxotest::svgTexts(svg))
        if (legend.contains(t.at.toPoint())) listed << t.text.trimmed();
    const Kernel& k = plotitemtest::kernel();
    const QStringList expected{
        QStringLiteral("Simulation time (sec): %1").arg(k.simulationTime(), 0, 'f', 7),
        QStringLiteral("Time to finish (sec): 0"),
        QStringLiteral("Number of nodes: %L1").arg(k.getNNodes()),
        QStringLiteral("Number of springs: %L1").arg(k.getSpringCount()),
    };
    // The item's lines close the legend, after its own heading lines.
    const qsizetype first = listed.indexOf(expected[0]);
    ASSERT_GE(first, 0) << listed.join(QLatin1Char('|')).toStdString();
    // The list is compared from the first of the item's lines to its very end, so nothing may
    // follow them in the legend.
    EXPECT_EQ(listed.mid(first), expected) << listed.join(QLatin1Char('|')).toStdString();
    snapshot(*page, QStringLiteral("plotitem-simulation-time-legend"));
    // Switched off, a line leaves the legend; the caption switched off takes all of them away.
    setAttribute(*item, QStringLiteral("Number of Springs"), false);
    // The same file is written over, and the new texts are collected in a list of their own.
    ASSERT_TRUE(page->writeSVG(QSize(1200, 800), svg));
    QStringList after;
    for (const fraxotest::SvgText& t : fraxotest::svgTexts(svg))
        if (legend.contains(t.at.toPoint())) after << t.text.trimmed();
    EXPECT_FALSE(after.contains(expected[3]));
    EXPECT_TRUE(after.contains(expected[2]));
    ASSERT_EQ(fraxotest::plotCommand(QStringLiteral("plot modify 1 simulationTime caption off")), QString());
    ASSERT_TRUE(page->writeSVG(QSize(1200, 800), svg));
    for (const fraxotest::SvgText& t : fraxotest::svgTexts(svg))
        if (legend.contains(t.at.toPoint())) {
            // The block painted over the picture may still hold this line; inside the legend's box
            // it must be gone.
            EXPECT_FALSE(t.text.startsWith(QLatin1String("Number of nodes"))) << "caption off";
        }
}

// The rows of a picture that hold pixels of the simulation-time block (painted in pure red).
int redRows(const QImage& picture) {
    // In this format each pixel is one QRgb, which is what allows the rows to be read through a
    // pointer below.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int first = -1, last = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qRed(row[x]) > 160 && qGreen(row[x]) < 90 && qBlue(row[x]) < 90) {
                // The first hit in a row settles it, so the rest of the row is skipped. The bounds
                // leave room for softened letter edges that are not pure red.
                if (first < 0) first = y;
                last = y;
                break;
            }
    }
    // The height runs from the first to the last red row, gaps included: text in rows 10 to 14 and
    // 20 to 24 gives 15. A picture without red gives 0.
    return first < 0 ? 0 : last - first + 1;
}

// The first column of a picture that holds a pixel of the block, or -1.
int firstRedColumn(const QImage& picture) {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    int first = -1;
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        // Once a red pixel is found, later rows are searched only to the left of it: after a hit
        // in column 120, columns 0 to 119 are left to look at.
        for (int x = 0; x < rgb.width() && (first < 0 || x < first); ++x)
            if (qRed(row[x]) > 160 && qGreen(row[x]) < 90 && qBlue(row[x]) < 90) first = x;
    }
    return first;
}

TEST_F(ClusterItems, SimulationTimeTextFollowsThePrintedPageWidth) {
    // Prints the page at several sizes and resolutions and measures the height of the red text,
    // then does the same with ordinary pictures, where the size must not change, and at last looks
    // at where the block begins.
    ASSERT_TRUE(runExample(kStage));
    auto* item = addAs<PlotItemsSimulationTime>(QStringLiteral("simulationTime"));
    // The two-line block: the simulation time and the number of nodes, both red.
    for (const didodave::Attribute* a : item->attributes())
        if (a->kind() == didodave::Attribute::Bool) setAttribute(*item, a->name(), a->name() == QStringLiteral("Number of Nodes"));
    item->setTextColor(Qt::red);
    // setTextColor() colours the first line alone, so the second needs its own attribute;
    // otherwise redRows() would miss it and measure one line instead of two.
    setAttribute(*item, QStringLiteral("Number of Nodes colour"), QColor(Qt::red));
    // The block is painted whatever the legend and the item's caption say.
    EXPECT_FALSE(item->showCaption());
    page->legend()->setShow(false);

    // On a printed page the block's height in page pixels follows the reference width k, the
    // page width over ceil(sqrt(dpi / 72)): here 1100, 2200, 2640 and 792.
    const int pictureWidth = 4800;
    // For 300 dpi the root of 300 / 72 is about 2.04, rounded up to 3, so 3300 / 3 = 1100 and 6600
    // / 3 = 2200. For 1200 dpi it is about 4.08, rounded up to 5, and 13200 / 5 = 2640. At 72 dpi
    // the divisor is 1.
    const struct {
        int pageWidth, dpi;
        double k;
    } pages[] = {{3300, 300, 1100.0}, {6600, 300, 2200.0}, {13200, 1200, 2640.0}, {792, 72, 792.0}};
    double first = 0.0;
    for (const auto& c : pages) {
        const QImage picture = page->printPicture(QRect(0, 0, c.pageWidth, c.pageWidth * 3 / 4), c.dpi, QSize(pictureWidth, 0));
        ASSERT_EQ(picture.width(), pictureWidth);
        // The rows are counted in the picture and scaled to page pixels. For a page 3300 wide the
        // factor is 0.6875, so 48 rows stand for 33 page pixels, which is 0.03 of k = 1100.
        const double onPage = redRows(picture) * double(c.pageWidth) / pictureWidth;
        ASSERT_GT(onPage, 0.0) << c.pageWidth;
        // Two lines of 16 and 12 thousandths of k, with the gap between them.
        EXPECT_GT(onPage, 0.02 * c.k) << c.pageWidth;
        EXPECT_LT(onPage, 0.05 * c.k) << c.pageWidth;
        // The first page sets the ratio the others are held to. They may differ by 12 percent of
        // it, as heights are counted in whole rows.
        if (first == 0.0) first = onPage / c.k;
        EXPECT_NEAR(onPage / c.k, first, 0.12 * first) << c.pageWidth << " at " << c.dpi << " dpi";
    }
    // In a picture for the screen or a file the lines keep their own fonts at every width.
    const int narrow = redRows(page->renderImage(QSize(800, 600)));
    EXPECT_GT(narrow, 0);
    // Three times the width must give exactly the same number of rows, unlike on a printed page.
    EXPECT_EQ(redRows(page->renderImage(QSize(2400, 1800))), narrow);
    // After a print the next picture is not sized for a printer any more.
    EXPECT_EQ(redRows(page->renderImage(QSize(2400, 1800))), narrow);
    // The block starts at 5 % of the print width of the settings (1650 pixels), whatever the
    // picture's width; a legend on the left pushes it to the legend's right.
    const int left = firstRedColumn(page->renderImage(QSize(800, 600)));
    // Five percent of 1650 is 82.5. The first red column may lie a little further right, as a
    // letter need not fill its box from the very edge.
    EXPECT_GE(left, 82);
    EXPECT_LE(left, 92);
    EXPECT_NEAR(firstRedColumn(page->renderImage(QSize(2400, 1800))), left, 2);
    page->legend()->setShow(true);
    page->legend()->setPlacement(didodave::Legend::Left);
    const QImage withLegend = page->renderImage(QSize(800, 600));
    // The legend's box is read after the picture is made, so it is the place the legend has in
    // that picture.
    EXPECT_GT(firstRedColumn(withLegend), page->legend()->box().right());
}

TEST(GlobalCoordinates, CompassTurnsWithTheAzimuth) {
    // North points along y at azimuth 0 and turns toward negative x as the angle grows, so 90
    // degrees give (-1, 0, 0) and 180 degrees (0, -1, 0).
    const struct {
        double azimuth;
        kavoro::DVect north;
    } cases[] = {{0.0, {0, 1, 0}}, {90.0, {-1, 0, 0}}, {180.0, {0, -1, 0}}};
    for (const auto& c : cases) {
        didodave::DisplayItem display;
        // The compass is built straight into an empty display item, with no page or model. With
        // its origin at (1, 2, 3) and a length of 2, azimuth 90 puts the tip of the north arrow at
        // (-1, 2, 3).
        PlotitemGlobalCoordinates::addCompass(display, kavoro::DVect(1, 2, 3), 2.0, c.azimuth);
        // The north arrow's shaft is the first line: from the origin to origin + 2 north.
        const std::vector<float>& xyz = display.lines().xyz;
        // One line is two vertices of three numbers, so six are needed; places 3 to 5 hold the far
        // end.
        ASSERT_GE(xyz.size(), 6u);
        EXPECT_NEAR(xyz[3], 1 + 2 * c.north.x(), 1e-6) << c.azimuth;
        EXPECT_NEAR(xyz[4], 2 + 2 * c.north.y(), 1e-6) << c.azimuth;
        EXPECT_NEAR(xyz[5], 3, 1e-6) << c.azimuth;
    }
}

TEST_F(ClusterItems, GlobalCoordinatesFollowTheDescriptionsAzimuth) {
    // Follows the azimuth through three states: read from the description, gone with it, and back
    // once the description has returned.
    ASSERT_TRUE(runExample(kStage));
    auto* item = addAs<PlotitemGlobalCoordinates>(QStringLiteral("globalcoord"));
    regenerate(*item);
    EXPECT_EQ(item->azimuth(), plotitemtest::modelData().azimuth);
    {
        NoModelDescription none;
        regenerate(*item);
        // Without a description the angle is not a number. It has to be asked for with isnan(),
        // since such a value is unequal even to itself.
        EXPECT_TRUE(std::isnan(item->azimuth()));
    }
    // A changed description reaches the item with the kernel's sketch signal.
    plotitemtest::kernel().regenerateSketch();
    // The signal marks the item as out of date and does not redraw it; the new azimuth is there
    // after the regeneration that follows.
    EXPECT_TRUE(item->needsRegeneration());
    regenerate(*item);
    EXPECT_EQ(item->azimuth(), plotitemtest::modelData().azimuth);
    // The compass takes no room of its own, so the pipes are added to give the picture something
    // to be framed around.
    add(QStringLiteral("custpipes"));
    snapshot(*page, QStringLiteral("plotitem-global-coordinates"));
}

}  // namespace clusteritems_test
