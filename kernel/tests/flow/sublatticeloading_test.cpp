// The sub-lattice of the pumping example over its built model (no step run yet): its zone is
// switched on as the sub-lattice zone tool does it, through the facade, and the lattice reset
// of a batch phase applies a depletion and switches the zone off.  A zone switched on loads
// its springs with the in-situ stress, the stress of a stress-active seam at the seam's nodes
// and the load of the pore pressure a depletion took from its nodes, every time it is switched
// on.  The seams mark the zone's nodes by their own geometry, a seam of triangles none.
// Nothing has moved yet, so a spring's force is its load alone.

#include "flowtesting.h"

#include "facade/latticeinterface.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/domains.h"
#include "recordingoutput.h"
#include "studies/parametricstudy.h"
#include "studies/resetlattice.h"
#include "sublattice/gridsb.h"
#include "sublattice/nodesb.h"
#include "sublattice/sblattice.h"
#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

namespace sublatticeloading_test {

// The Biot coefficient the tests give the example's granite.
constexpr double kBiot = 0.8;

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::SpringSB;

QByteArray pumpingExample() {
    QFile file(QStringLiteral(FRAXO_EXAMPLES_DIR "/sub-lattice-pumping/pumping.xml"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A spring of a switched-on zone as the tests read it: its ends' positions, facet and force.
struct Loaded {
    DVect p1, p2;
    double facet = 0.0;
    DVect force;
    bool inSeam = false;  // an end node lies in the seam layer 0
    DVect n() const { return (p1 - p2) / (p1 - p2).mag(); }
};

class SubLatticeLoading : public ::testing::Test {
protected:
    void SetUp() override {
        k.setOutput(&out);
        k.logActive(false);
    }
    void TearDown() override {
        k.resetModel();
        k.setOutput(nullptr);
    }

    // Builds the example (with a seams page and a DXF seams page in place of its empty ones
    // when given) without running a step; with coal, the rock table also holds "Coal", a
    // softer granite.
    void build(const QByteArray& seamsPage = {}, const QByteArray& dxfSeamsPage = {}, bool coal = false) {
        QByteArray bytes = pumpingExample();
        ASSERT_FALSE(bytes.isEmpty());
        const std::pair<const char*, const QByteArray*> pages[] = {{"seams", &seamsPage}, {"dxf seams", &dxfSeamsPage}};
        for (const auto& [name, page] : pages) {
            if (page->isEmpty()) continue;
            const QByteArray empty = QByteArray("<page name=\"") + name + "\">\n      <properties/>\n    </page>";
            ASSERT_TRUE(bytes.contains(empty)) << name;
            bytes.replace(empty, *page);
        }
        QBuffer buffer(&bytes);
        const auto report = k.loadXmlFile(buffer, QStringLiteral("pumping.xml"), &model, batch, nullptr, false);
        ASSERT_FALSE(report.failed()) << report.errors.join('\n').toStdString();
        model.rockProperties["Granite"].biotsCoefficient = kBiot;
        if (coal) {
            voduzavavedur::RockProperty rock = model.rockProperties["Granite"];
            rock.name = "Coal";
            rock.youngsModulus *= 0.5;
            model.rockProperties["Coal"] = rock;
        }
        ASSERT_EQ(k.run(&model, false, 0.0, true, false, model.fluidFlowOption, false, false, false,
                        model.resolutionSpecifications),
                  QString());
        global = dynamic_cast<const Global*>(k.getGlobal());
        ASSERT_NE(global, nullptr);
        ASSERT_NE(global->subLattice(), nullptr);
    }
    const voduzavavedur::GridSB& grid() const { return global->subLattice()->gridSB(); }
    bool anyZoneActive() const {
        for (const voduzavavedur::ZoneSB* zone : grid().zones())
            if (zone->isActive()) return true;
        return false;
    }
    // Switches every zone of the sub-lattice's extent on, as the zone tool does.
    void switchOn() {
        ASSERT_TRUE(k.facade().activateSBZones(true, grid().extent()));
        ASSERT_TRUE(anyZoneActive());
    }

    // The intact, jointless springs with a facet of the active zones, by their end nodes.
    std::map<std::pair<std::int64_t, std::int64_t>, Loaded> springs() const {
        std::map<std::pair<std::int64_t, std::int64_t>, Loaded> found;
        const auto& nodes = grid().nodes();
        for (const voduzavavedur::ZoneSB* zone : grid().zones()) {
            if (!zone->isActive()) continue;
            for (const voduzavavedur::ISpring* s : zone->getSprings()) {
                const auto* spring = static_cast<const SpringSB*>(s);
                if (spring->broken() || spring->joint() != nullptr || spring->faceArea() < 1e-6) continue;
                const voduzavavedur::Node* a = nodes[spring->end1()];
                const voduzavavedur::Node* b = nodes[spring->end2()];
                Loaded l{a->position(), b->position(), spring->faceArea(), spring->force(),
                         a->storedLayerValue() == 0 || b->storedLayerValue() == 0};
                found[{spring->end1(), spring->end2()}] = l;
            }
        }
        return found;
    }

    // A batch phase depletes the whole block by 1.5 MPa (a cylinder far wider than it) and
    // switches the sub-lattice's zones off.
    void deplete() {
        model.depletionSpecifications.clear();
        voduzavavedur::DepletionSpecification record;
        record.layerName = QStringLiteral("None");
        record.originEast = -0.6;
        record.originUp = -0.6;
        record.height = 10.0;
        record.radius1 = 5.0;
        record.radius2 = 10.0;
        record.pressureDrop = 1.5e6;
        model.depletionSpecifications.push_back(record);
        voduzavavedur::ResetLattice changes;
        changes.depletionUseBuiltIn = true;
        changes.resetSubGrid = true;
        voduzavavedur::ParametricStudyData study(&batch);
        QTemporaryDir dir;
        ASSERT_TRUE(k.resetLattice(false, changes, dir.path(), batch, study));
        EXPECT_TRUE(out.texts(kavoro::RecordingOutput::Kind::Information)
                        .join('\n')
                        .contains(QStringLiteral("sub-lattice nodes")));
        EXPECT_FALSE(anyZoneActive());
    }


    // The index of the named record of the running model's material table.
    int materialIndex(const std::string& name) const {
        const auto& materials = global->materials();
        for (std::size_t i = 0; i < materials.size(); ++i)
            if (materials[i].name == name) return static_cast<int>(i);
        ADD_FAILURE() << "no material " << name;
        return -1;
    }

    voduzavavedur::Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    voduzavavedur::ModelData model;
    voduzavavedur::BatchSimulation batch;
    const Global* global = nullptr;
};

// Traction of a stress tensor (xx, yy, zz; no shear) on a unit normal, over a facet: the
// in-situ load -0.941 A (sigma . n) of a Voronoi spring.
DVect facetLoad(const DVect& diagonal, const DVect& n, double facet) {
    return DVect(diagonal.x() * n.x(), diagonal.y() * n.y(), diagonal.z() * n.z()) * (-0.941 * facet);
}

void expectNear(const DVect& actual, const DVect& expected, double scale) {
    EXPECT_NEAR(actual.x(), expected.x(), 1e-9 * scale);
    EXPECT_NEAR(actual.y(), expected.y(), 1e-9 * scale);
    EXPECT_NEAR(actual.z(), expected.z(), 1e-9 * scale);
}

// The example's stresses: sigma3 1 MPa east, sigma2 2 MPa north, sigma1 3 MPa vertical.
const DVect kModelStress(1e6, 2e6, 3e6);

// The in-situ load and the Biot share of a depletion of 1.5 MPa, pushing along the spring over
// 0.941 of its facet.
DVect depletedLoad(const Loaded& s) {
    return facetLoad(kModelStress, s.n(), s.facet) + s.n() * (kBiot * 0.941 * s.facet * 1.5e6);
}

TEST_F(SubLatticeLoading, AZoneSwitchedOnAfterADepletionCarriesTheLoadOfItsNodesDrop) {
    build();
    deplete();
    switchOn();
    const auto loaded = springs();
    ASSERT_GT(loaded.size(), 100u);
    for (const auto& [ends, s] : loaded) {
        SCOPED_TRACE(testing::Message() << ends.first << "-" << ends.second);
        expectNear(s.force, depletedLoad(s), 1e6 * s.facet);
    }
}

TEST_F(SubLatticeLoading, AZoneSwitchedOnAgainAfterADepletionCarriesTheLoadOfItsNodesDrop) {
    build();
    switchOn();
    const auto before = springs();
    ASSERT_GT(before.size(), 100u);
    // A spring's load on a built model is the in-situ stress on its facet.
    for (const auto& [ends, s] : before) expectNear(s.force, facetLoad(kModelStress, s.n(), s.facet), 1e6 * s.facet);
    deplete();

    // Switched on again, every spring is loaded again: the in-situ stress and the drop.
    switchOn();
    const auto after = springs();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [ends, s] : after) {
        SCOPED_TRACE(testing::Message() << ends.first << "-" << ends.second);
        expectNear(s.force, depletedLoad(s), 1e6 * s.facet);
        // The drop is what changed.
        const Loaded& first = before.at(ends);
        EXPECT_NEAR((s.force - first.force).dot(s.n()), kBiot * 0.941 * s.facet * 1.5e6, 1e-6 * s.facet * 1e6);
    }
}

// A horizontal seam 0.3 m thick through the cluster, of the same granite, with a stress of
// its own (5 MPa every way).
const QByteArray kStressedSeam = R"(<page name="seams">
      <properties>
        <group name="Seam" prototype="yes"/>
        <group name="Seam">
          <item name="origin east">-0.6</item>
          <item name="origin north">0</item>
          <item name="origin up">-0.6</item>
          <item name="material" type="list" table="rock">Granite</item>
          <item name="dip">0</item>
          <item name="dip direction">0</item>
          <item name="thickness">0.3</item>
          <item name="seam type" type="int">0</item>
          <item name="stress active" type="bool">yes</item>
          <group name="Sigma1">
            <item name="magnitude">5</item>
            <item name="dip angle">90</item>
            <item name="dip direction">0</item>
          </group>
          <group name="Sigma2">
            <item name="magnitude">5</item>
            <item name="dip angle">0</item>
            <item name="dip direction">0</item>
          </group>
          <group name="Sigma3">
            <item name="magnitude">5</item>
            <item name="dip angle">0</item>
            <item name="dip direction">90</item>
          </group>
        </group>
      </properties>
    </page>)";

TEST_F(SubLatticeLoading, SpringsAtTheNodesOfAStressActiveSeamTakeTheSeamsStressAtEverySwitchOn) {
    build(kStressedSeam);
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first switch-on" : "switched on again");
        switchOn();
        int inSeam = 0, outside = 0;
        for (const auto& [ends, s] : springs()) {
            SCOPED_TRACE(testing::Message() << ends.first << "-" << ends.second);
            const DVect stress = s.inSeam ? DVect(5e6, 5e6, 5e6) : kModelStress;
            expectNear(s.force, facetLoad(stress, s.n(), s.facet), 1e6 * s.facet);
            (s.inSeam ? inSeam : outside) += 1;
        }
        EXPECT_GT(inSeam, 50) << "the seam passes through the zone";
        EXPECT_GT(outside, 50);
        ASSERT_TRUE(k.facade().activateSBZones(false, grid().extent()));
    }
}

// The stressed seam with a gradient of 20 MPa/m on each of its stresses, as the data file
// gives the model's gradients.
QByteArray stressedSeamWithGradient() {
    QByteArray page = kStressedSeam;
    page.replace("<item name=\"magnitude\">5</item>",
                 "<item name=\"magnitude\">5</item>\n            <item name=\"gradient\">20</item>");
    return page;
}

TEST_F(SubLatticeLoading, ASeamsStressGrowsWithDepthBelowItsCentreByItsGradientInMPaPerMetre) {
    const QByteArray page = stressedSeamWithGradient();
    ASSERT_EQ(page.count("<item name=\"gradient\">20</item>"), 3);
    build(page);
    const voduzavavedur::Lattice& lattice = *global->lattice();
    const auto& nodes = lattice.getNodes();
    // The seam's stresses act from the middle of the lattice nodes it holds.
    double low = 1e300, high = -1e300;
    for (const voduzavavedur::Node* node : nodes) {
        if (node->storedLayerValue() != 0) continue;
        low = std::min(low, node->position().z());
        high = std::max(high, node->position().z());
    }
    ASSERT_LT(low, high);
    const double centre = 0.5 * (low + high);
    int checked = 0;
    double deepest = 0.0;
    for (const voduzavavedur::SpringML* spring : lattice.getSprings()) {
        const voduzavavedur::Node* a = nodes[spring->end1()];
        const voduzavavedur::Node* b = nodes[spring->end2()];
        if (a->storedLayerValue() != 0 || b->storedLayerValue() != 0) continue;
        if (spring->broken() || spring->joint() != nullptr || spring->faceArea() < 1e-6) continue;
        SCOPED_TRACE(testing::Message() << spring->end1() << "-" << spring->end2());
        const DVect n = (a->position() - b->position()) / (a->position() - b->position()).mag();
        const double depth = centre - 0.5 * (a->position().z() + b->position().z());
        const double s = 5e6 + 20e6 * depth;
        expectNear(spring->force(), facetLoad(DVect(s, s, s), n, spring->faceArea()), 1e6 * spring->faceArea());
        deepest = std::max(deepest, std::abs(depth));
        ++checked;
    }
    EXPECT_GT(checked, 20) << "the seam holds springs of its own";
    EXPECT_GT(deepest, 0.02) << "springs away from the centre see the gradient";
}

// Two seams of coal through the zone, each with a stress of its own: a layer 0.1 m thick
// through (-0.5, 0, -0.5) dipping 30 degrees east (normal (0.5, 0, 0.866)), with Carter
// leak-off, at 5 MPa every way; and a box x -0.315 .. -0.085, y -0.05 .. 0.08, z -0.285 ..
// -0.115 at 4 MPa every way.  Neither boundary follows the 10 cm lattice's nodes.
const QByteArray kCoalSeams = R"(<page name="seams">
      <properties>
        <group name="Seam" prototype="yes"/>
        <group name="Seam">
          <item name="origin east">-0.5</item>
          <item name="origin north">0</item>
          <item name="origin up">-0.5</item>
          <item name="material" type="list" table="rock">Coal</item>
          <item name="dip">30</item>
          <item name="dip direction">90</item>
          <item name="thickness">0.1</item>
          <item name="seam type" type="int">0</item>
          <item name="uses global coordinate" type="bool">no</item>
          <item name="carter leakoff active" type="bool">yes</item>
          <item name="stress active" type="bool">yes</item>
          <group name="Sigma1"><item name="magnitude">5</item><item name="dip angle">90</item><item name="dip direction">0</item></group>
          <group name="Sigma2"><item name="magnitude">5</item><item name="dip angle">0</item><item name="dip direction">0</item></group>
          <group name="Sigma3"><item name="magnitude">5</item><item name="dip angle">0</item><item name="dip direction">90</item></group>
        </group>
        <group name="Seam">
          <item name="origin east">-0.2</item>
          <item name="origin north">-0.05</item>
          <item name="origin up">-0.2</item>
          <item name="material" type="list" table="rock">Coal</item>
          <item name="dip">0</item>
          <item name="dip direction">0</item>
          <item name="thickness">0.17</item>
          <item name="length">0.23</item>
          <item name="width">0.13</item>
          <item name="shape">Retangular</item>
          <item name="seam type" type="int">1</item>
          <item name="uses global coordinate" type="bool">no</item>
          <item name="stress active" type="bool">yes</item>
          <group name="Sigma1"><item name="magnitude">4</item><item name="dip angle">90</item><item name="dip direction">0</item></group>
          <group name="Sigma2"><item name="magnitude">4</item><item name="dip angle">0</item><item name="dip direction">0</item></group>
          <group name="Sigma3"><item name="magnitude">4</item><item name="dip angle">0</item><item name="dip direction">90</item></group>
        </group>
      </properties>
    </page>)";

// Which of the two coal seams holds a point: 0 the layer, 1 the box, -1 neither.
int coalSeamAt(const DVect& p) {
    const DVect m(std::sin(30.0 * std::numbers::pi / 180.0), 0.0, std::cos(30.0 * std::numbers::pi / 180.0));
    if (p.x() >= -0.315 && p.x() <= -0.085 && p.y() >= -0.05 && p.y() <= 0.08 && p.z() >= -0.285 && p.z() <= -0.115)
        return 1;
    if (std::abs((p - DVect(-0.5, 0.0, -0.5)).dot(m)) < 0.05) return 0;
    return -1;
}

TEST_F(SubLatticeLoading, ZoneNodesTakeTheMarksOfTheSeamsThatHoldThemAndTheirSpringsTheSeamsStress) {
    build(kCoalSeams, {}, true);
    const int coal = materialIndex("Coal");
    const int granite = materialIndex("Granite");
    ASSERT_NE(coal, granite);
    switchOn();
    const auto& mainNodes = global->lattice()->getNodes();
    constexpr std::uint64_t kCarter = std::uint64_t(1) << 25;
    int held[2] = {0, 0};
    // Zone nodes where the main-lattice node they link to first lies on the other side of a
    // seam's boundary: copying that node's marks would give them the wrong ones.
    int parentDiffers[2] = {0, 0};
    for (const voduzavavedur::ZoneSB* zone : grid().zones()) {
        if (!zone->isActive()) continue;
        for (int index : zone->nodeIndices()) {
            const auto* node = static_cast<const voduzavavedur::NodeSB*>(grid().nodes()[index]);
            const int seam = coalSeamAt(node->position());
            SCOPED_TRACE(testing::Message() << "node " << index << " seam " << seam);
            EXPECT_EQ(node->hasFlag(voduzavavedur::nodeflags::kSeam), seam >= 0);
            EXPECT_EQ(node->hasFlag(kCarter), seam == 0);
            EXPECT_EQ(node->materialIndex(), seam >= 0 ? coal : granite);
            if (seam >= 0) {
                EXPECT_EQ(node->storedLayerValue(), seam);
                ++held[seam];
            }
            ASSERT_FALSE(node->neighbors().isEmpty());
            const voduzavavedur::Node* parent = mainNodes[node->neighbors().first().getNode()];
            const int parentSeam = parent->hasFlag(voduzavavedur::nodeflags::kSeam) ? parent->storedLayerValue() : -1;
            if (parentSeam != seam) ++parentDiffers[std::max(seam, parentSeam)];
        }
    }
    EXPECT_GT(held[0], 50);
    EXPECT_GT(held[1], 50);
    EXPECT_GT(parentDiffers[0], 10) << "the layer's boundary is finer than the lattice's";
    EXPECT_GT(parentDiffers[1], 10) << "the box's boundary is finer than the lattice's";

    // A spring with an end in a stressed seam carries that seam's stress, any other the model's.
    int loaded[3] = {0, 0, 0};
    for (const auto& [ends, s] : springs()) {
        SCOPED_TRACE(testing::Message() << ends.first << "-" << ends.second);
        const int seam = std::max(coalSeamAt(s.p1), coalSeamAt(s.p2));
        const DVect stress = seam == 0 ? DVect(5e6, 5e6, 5e6) : seam == 1 ? DVect(4e6, 4e6, 4e6) : kModelStress;
        expectNear(s.force, facetLoad(stress, s.n(), s.facet), 1e6 * s.facet);
        ++loaded[seam + 1];
    }
    EXPECT_GT(loaded[0], 50);
    EXPECT_GT(loaded[1], 50);
    EXPECT_GT(loaded[2], 50);
}

// A seam of coal made of the twelve triangles of the box x -0.45 .. -0.25, y -0.2 .. 0.2,
// z -0.45 .. -0.25, with a stress of its own.
QByteArray coalBoxOfTriangles() {
    const DVect lo(-0.45, -0.2, -0.45), hi(-0.25, 0.2, -0.25);
    auto corner = [&](int i) { return DVect(i & 1 ? hi.x() : lo.x(), i & 2 ? hi.y() : lo.y(), i & 4 ? hi.z() : lo.z()); };
    const int quads[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
    QByteArray triangles;
    int n = 0;
    const auto vertex = [&](int k, int c) {
        const DVect p = corner(c);
        return QByteArray("<item name=\"vertex ") + QByteArray::number(k) + "\" type=\"vector\">" +
               QByteArray::number(p.x()) + "," + QByteArray::number(p.y()) + "," + QByteArray::number(p.z()) + "</item>";
    };
    for (const auto& q : quads)
        for (const auto& t : {std::array<int, 3>{q[0], q[1], q[2]}, std::array<int, 3>{q[0], q[2], q[3]}})
            triangles += "<group name=\"triangle " + QByteArray::number(++n) + "\">" + vertex(1, t[0]) +
                         vertex(2, t[1]) + vertex(3, t[2]) + "</group>";
    return R"(<page name="dxf seams">
      <properties>
        <group name="DXF seam">
          <item name="material" type="list" table="rock">Coal</item>
          <item name="uses global coordinate" type="bool">no</item>
          <item name="stress active" type="bool">yes</item>
          <group name="Sigma1"><item name="magnitude">5</item><item name="dip angle">90</item><item name="dip direction">0</item></group>
          <group name="Sigma2"><item name="magnitude">5</item><item name="dip angle">0</item><item name="dip direction">0</item></group>
          <group name="Sigma3"><item name="magnitude">5</item><item name="dip angle">0</item><item name="dip direction">90</item></group>
          <group name="triangles">)" +
           triangles + R"(</group>
        </group>
      </properties>
    </page>)";
}

TEST_F(SubLatticeLoading, ASeamOfTrianglesMarksNoZoneNodeAndLoadsNoZoneSpring) {
    build({}, coalBoxOfTriangles(), true);
    const int granite = materialIndex("Granite");
    // The lattice build marks the lattice's nodes inside the triangles.
    int mainMarked = 0;
    for (const voduzavavedur::Node* node : global->lattice()->getNodes())
        mainMarked += node->hasFlag(voduzavavedur::nodeflags::kSeam) ? 1 : 0;
    EXPECT_GT(mainMarked, 10);
    switchOn();
    int inside = 0;
    for (const voduzavavedur::ZoneSB* zone : grid().zones()) {
        if (!zone->isActive()) continue;
        for (int index : zone->nodeIndices()) {
            const voduzavavedur::Node* node = grid().nodes()[index];
            SCOPED_TRACE(testing::Message() << "node " << index);
            EXPECT_FALSE(node->hasFlag(voduzavavedur::nodeflags::kSeam));
            EXPECT_EQ(node->materialIndex(), granite);
            const DVect& p = node->position();
            inside += p.x() > -0.45 && p.x() < -0.25 && p.z() > -0.45 && p.z() < -0.25 ? 1 : 0;
        }
    }
    EXPECT_GT(inside, 50) << "the triangles enclose part of the zone";
    for (const auto& [ends, s] : springs()) {
        SCOPED_TRACE(testing::Message() << ends.first << "-" << ends.second);
        expectNear(s.force, facetLoad(kModelStress, s.n(), s.facet), 1e6 * s.facet);
    }
}

// The example pumped for 0.5 ms with a starter flaw that has a strength of its own (tensile
// strength 2 MPa, cohesion 3 MPa): the fluid fills the flaw and opens part of it.  A
// sub-lattice spring across the flaw takes the flaw's joint when its zone switches on, and once
// the fluid is in the flaw's springs it stands in for it feels their pressure and keeps their
// strength, none where their joint has failed.
TEST(SubLatticeJoints, SpringsAcrossAFilledJointTakeThePressureAndStrengthOfTheirLatticeSprings) {
    voduzavavedur::Kernel& k = kerneltest::kernel();
    kavoro::RecordingOutput out;
    k.setOutput(&out);
    voduzavavedur::ModelData model;
    voduzavavedur::BatchSimulation batch;
    QByteArray bytes = pumpingExample();
    const QByteArray preset = "<item name=\"description\" type=\"list\" table=\"joint condition\">Weak= (0.10)</item>";
    ASSERT_TRUE(bytes.contains(preset));
    bytes.replace(preset, "<item name=\"description\" type=\"string\">Own</item><item name=\"friction\">30</item>"
                          "<item name=\"tensile strength\">2</item><item name=\"cohesion\">3</item>");
    QBuffer buffer(&bytes);
    const auto report = k.loadXmlFile(buffer, QStringLiteral("pumping.xml"), &model, batch, nullptr, false);
    ASSERT_FALSE(report.failed()) << report.errors.join('\n').toStdString();
    ASSERT_EQ(k.run(&model, false, 5e-4, true, false, true, false, false, false, model.resolutionSpecifications),
              QString());
    const auto* global = dynamic_cast<const Global*>(k.getGlobal());
    ASSERT_NE(global, nullptr);

    int filled = 0, pressed = 0, failedParents = 0;
    for (const voduzavavedur::ZoneSB* zone : global->subLattice()->gridSB().zones()) {
        if (!zone->isActive()) continue;
        for (const voduzavavedur::ISpring* s : zone->getSprings()) {
            const auto* spring = static_cast<const SpringSB*>(s);
            if (spring->joint() == nullptr) continue;
            double pressure = 0.0, tensile = 0.0, cohesion = 0.0;
            int wet = 0;
            for (const voduzavavedur::CrossedSpring& parent : spring->crossedSprings()) {
                if (parent.spring == nullptr || parent.spring->fluidJoint() == nullptr) continue;
                pressure += parent.spring->porePressure();
                tensile += parent.spring->jointTensileStrength();
                cohesion += parent.spring->jointCohesion();
                ++wet;
            }
            if (wet == 0) continue;
            ++filled;
            SCOPED_TRACE(testing::Message() << "spring " << spring->end1() << "-" << spring->end2());
            EXPECT_NEAR(spring->porePressure(), pressure / wet, 1e-9 * std::fabs(pressure / wet));
            EXPECT_NEAR(spring->jointTensileStrength(), tensile / wet, 1e-9 * 2e6);
            EXPECT_NEAR(spring->jointCohesion(), cohesion / wet, 1e-9 * 3e6);
            pressed += spring->porePressure() > 0.0 ? 1 : 0;
            failedParents += tensile == 0.0 ? 1 : 0;
        }
    }
    // Some fifty of the 5 cm springs cross the flaw where it is filled.
    EXPECT_GT(filled, 30) << "sub-lattice springs cross the filled part of the flaw";
    EXPECT_GT(pressed, 30) << "the fluid in the flaw is under pressure";
    EXPECT_GT(failedParents, 0) << "the flaw has failed somewhere in the zone";
    EXPECT_LT(failedParents, filled) << "and held elsewhere";
    k.resetModel();
    k.setOutput(nullptr);
}

} // namespace sublatticeloading_test

