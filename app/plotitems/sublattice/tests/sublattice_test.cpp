// The sub-lattice items on the sub-lattice example after a short run: what they draw is counted
// independently from the sub-lattice grid's own interfaces.

#include "plotitemtesting.h"

#include "framework/src/legend.h"
#include "framework/src/plotpage.h"

#include "sublattice/plotitemsbgrid.h"
#include "sublattice/plotitemsbjointtrace.h"
#include "sublattice/plotitemsbmicrocracks.h"
#include "sublattice/plotitemsbnodefield.h"
#include "sublattice/plotitemsbspringpressure.h"

#include "kernel/kernel.h"
#include "lattice/iflatjoint.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "plendor005_64/attlist.h"
#include "plendor005_64/cutplaneobject.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <set>

namespace sublattice_test {

using kavoro::DVect;
using plotitemtest::Example;

class SubLatticeTest : public plotitemtest::PlotItemTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(plotitemtest::runExample(Example::SubLatticePumping));
        PlotItemTest::SetUp();
        grid = plotitemtest::kernel().getSubLatticeGrid();
        ASSERT_NE(grid, nullptr);
        ASSERT_GT(grid->getZoneCount(), 0);
    }

    const voduzavavedur::IZoneSB* zone(int i) const {
        return dynamic_cast<const voduzavavedur::IZoneSB*>(grid->getZone(i));
    }

    // Calls f(zone, spring, middle in metres) for every spring of the grid whose end nodes the zone has.
    template <class F>
    void forEachSpring(F f) const {
        for (int z = 0; z < grid->getZoneCount(); ++z) {
            const voduzavavedur::IZoneSB* zn = zone(z);
            if (zn == nullptr) continue;
            for (const voduzavavedur::ISpring* s : zn->getSprings()) {
                const voduzavavedur::INode* a = zn->getNode(unsigned(s->getNode1Index()));
                const voduzavavedur::INode* b = zn->getNode(unsigned(s->getNode2Index()));
                if (a != nullptr && b != nullptr) f(*s, (a->getPosition(false) + b->getPosition(false)) / 2.0);
            }
        }
    }

    const voduzavavedur::IGrid* grid = nullptr;
};

TEST_F(SubLatticeTest, GridDrawsEveryZoneInBothDisplayTypes) {
    int active = 0, inactive = 0;
    for (int i = 0; i < grid->getZoneCount(); ++i)
        if (zone(i) != nullptr) (zone(i)->isActive() ? active : inactive) += 1;
    auto* item = addAs<plotitems::PlotItemSbGrid>(QStringLiteral("subgrid"));
    ASSERT_NE(item, nullptr);
    for (int type : {0, 1}) {
        item->attribute(QStringLiteral("Display type"))->setValue(type);
        plotitemtest::regenerate(*item);
        // Six outlined faces per zone, one pick point and record per face.
        const plotitemtest::Primitives p = plotitemtest::primitives(*item);
        EXPECT_EQ(p.lines, 24 * (active + inactive));
        EXPECT_EQ(p.picks, 6 * (active + inactive));
        EXPECT_EQ(item->records().size(), std::size_t(p.picks));
    }
    // The first face of the first zone in face mode: the zone's own corners.
    DVect corners[4];
    zone(0)->getFaceVertices(0, corners);
    const auto& lines = item->displayItem().lines().xyz;
    EXPECT_NEAR(lines[0], corners[0].x(), 1e-5);
    EXPECT_NEAR(lines[1], corners[0].y(), 1e-5);
    EXPECT_NEAR(lines[2], corners[0].z(), 1e-5);
    EXPECT_EQ(plotitemtest::hover(*item, 0), QStringList() << QStringLiteral("Zone (0) - IJK = (%1,%2,%3)")
                                                                 .arg(item->records()[0].i)
                                                                 .arg(item->records()[0].j)
                                                                 .arg(item->records()[0].k));
    EXPECT_TRUE(plotitemtest::hover(*item, -1).isEmpty());

    // Switching labels off: only active zones, then nothing.
    item->colors().setBool(item->colors().find(QStringLiteral("Inactive")), false);
    plotitemtest::regenerate(*item);
    EXPECT_EQ(plotitemtest::primitives(*item).picks, 6 * active);
    item->colors().setBool(item->colors().find(QStringLiteral("Active")), false);
    plotitemtest::regenerate(*item);
    EXPECT_EQ(plotitemtest::primitives(*item).picks, 0);
}

// A cut plane closes the zones it crosses with their sections in the display type "zone", in
// the zone's colour; the display type "face" has none.
TEST_F(SubLatticeTest, GridZonesCutByAPlaneGetSections) {
    auto* item = addAs<plotitems::PlotItemSbGrid>(QStringLiteral("subgrid"));
    ASSERT_NE(item, nullptr);
    plotitemtest::regenerate(*item);
    EXPECT_TRUE(item->usesCutPlanes());
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (int i = 0; i < grid->getZoneCount(); ++i) {
        if (zone(i) == nullptr) continue;
        low = std::min(low, zone(i)->getExtent().z1());
        high = std::max(high, zone(i)->getExtent().z2());
    }
    const double cut = low + 0.4137 * (high - low);  // between zone boundaries
    std::vector<QColor> expected;
    for (int i = 0; i < grid->getZoneCount(); ++i) {
        if (zone(i) == nullptr) continue;
        const kavoro::DCube e = zone(i)->getExtent();
        if (e.z1() < cut && cut < e.z2())
            expected.push_back(item->colors().getColor(
                item->colors().find(zone(i)->isActive() ? QStringLiteral("Active") : QStringLiteral("Inactive"))));
    }
    ASSERT_FALSE(expected.empty());
    const didodave::CutPlaneObject* kind = didodave::CutPlaneRegistry::global_->find(QStringLiteral("Plane"));
    ASSERT_NE(kind, nullptr);
    std::unique_ptr<didodave::CutPlaneObject> plane(kind->clone(nullptr));
    plane->setOrigin(DVect(0.0, 0.0, cut));
    plane->setNormal(0, DVect(0.0, 0.0, 1.0));
    didodave::DisplayItem sections;
    item->addSections(plane->plane(), sections);
    const auto& rgba = sections.triangles().rgba;
    ASSERT_EQ(sections.triangles().vertexCount(), int(6 * expected.size()));  // two triangles a zone
    for (std::size_t k = 0; k < expected.size(); ++k)
        EXPECT_EQ(QColor(rgba[24 * k], rgba[24 * k + 1], rgba[24 * k + 2]).rgb(), expected[k].rgb()) << k;
    for (std::size_t v = 2; v < sections.triangles().xyz.size(); v += 3)
        EXPECT_NEAR(sections.triangles().xyz[v], cut, 1e-5 * (1.0 + std::abs(cut)));

    item->attribute(QStringLiteral("Display type"))->setValue(1);
    plotitemtest::regenerate(*item);
    didodave::DisplayItem none;
    item->addSections(plane->plane(), none);
    EXPECT_EQ(none.primitiveCount(), 0);
}

TEST_F(SubLatticeTest, GridFollowsTheUnitSwitchAndCountsZonesInTheGrid) {
    auto* item = addAs<plotitems::PlotItemSbGrid>(QStringLiteral("subgrid"));
    ASSERT_NE(item, nullptr);
    const kavoro::DCube e = zone(0)->getExtent();
    for (bool field : {false, true}) {
        plotitemtest::UnitsSwitch units(field);
        plotitemtest::regenerate(*item);
        const double f = field ? 3.280839895013123 : 1.0;
        const auto& xyz = item->displayItem().lines().xyz;
        ASSERT_FALSE(xyz.empty());
        // Zone mode, face 0 starts at corner 0: the lower bounds.
        EXPECT_NEAR(xyz[0], e.x1() * f, 1e-4 * std::abs(e.x1() * f) + 1e-6);
        EXPECT_NEAR(xyz[2], e.z1() * f, 1e-4 * std::abs(e.z1() * f) + 1e-6);
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(field ? QStringLiteral("zone (ft)") : QStringLiteral("zone (m)")));
    }
    // The grid indices count zones along each axis from 1: as many distinct triples as zones.
    std::set<std::tuple<int, int, int>> ijk;
    for (const auto& r : item->records()) {
        ijk.insert({r.i, r.j, r.k});
        EXPECT_GE(std::min({r.i, r.j, r.k}), 1);
    }
    EXPECT_EQ(int(ijk.size()), grid->getZoneCount());
    plotitemtest::roundTrip(*item);
}

TEST_F(SubLatticeTest, JointTraceMarksEveryJointSpring) {
    int joints = 0;
    std::set<int> sets;
    forEachSpring([&](const voduzavavedur::ISpring& s, const DVect&) {
        if (s.isJoint()) {
            ++joints;
            sets.insert(s.getJointId());
        }
    });
    ASSERT_GT(joints, 0) << "the flaw crosses the sub-lattice";
    auto* item = addAs<plotitems::PlotItemSbJointTrace>(QStringLiteral("sb-jointTrace"));
    ASSERT_NE(item, nullptr);
    plotitemtest::regenerate(*item);
    EXPECT_EQ(plotitemtest::primitives(*item).points, joints);
    EXPECT_EQ(item->colors().count(), joints > 0 ? 1 : 0);
    item->attribute(QStringLiteral("Use color"))->setValue(true);
    plotitemtest::regenerate(*item);
    EXPECT_EQ(plotitemtest::primitives(*item).points, joints);
    for (int id : sets) EXPECT_GE(item->colors().find(QStringLiteral("Joint Set %1").arg(id + 1)), 0);
    if (joints > 0) {
        EXPECT_EQ(plotitemtest::hover(*item, 0),
                  QStringList() << QStringLiteral("Joint %1").arg(item->records()[0].label + 1));
    }
    plotitemtest::roundTrip(*item);
}

TEST_F(SubLatticeTest, PorePressureAboveTheThresholdInTheDisplayUnit) {
    auto* item = addAs<plotitems::PlotItemSbSpringPressure>(QStringLiteral("brksprpress"));
    ASSERT_NE(item, nullptr);
    struct Case {
        double threshold;
        int state;
        bool field;
    };
    const Case cases[] = {{-1e30, 0, false}, {0.0, 0, false}, {-1e30, 1, false}, {-1e30, 2, false}, {1000.0, 0, true}};
    for (const Case& c : cases) {
        plotitemtest::UnitsSwitch units(c.field);
        int expected = 0;
        double lo = std::numeric_limits<double>::infinity(), hi = -lo;
        forEachSpring([&](const voduzavavedur::ISpring& s, const DVect&) {
            if ((c.state == 1 && !s.isBroken()) || (c.state == 2 && s.isBroken())) return;
            const double p = s.getPorePressure(c.field);
            if (!(p > c.threshold)) return;
            ++expected;
            lo = std::min(lo, p);
            hi = std::max(hi, p);
        });
        item->attribute(QStringLiteral("Pressure threshold"))->setValue(c.threshold);
        item->attribute(QStringLiteral("Spring State"))->setValue(c.state);
        plotitemtest::regenerate(*item);
        EXPECT_EQ(plotitemtest::primitives(*item).points, expected) << c.threshold << " " << c.state;
        // Every spring passes the lowest threshold: the item draws the whole sub-lattice.
        if (c.threshold == -1e30 && c.state == 0) {
            EXPECT_GT(expected, 0);
        }
        if (expected > 0) {
            EXPECT_DOUBLE_EQ(item->contour().dataMinimum(), lo);
            EXPECT_DOUBLE_EQ(item->contour().dataMaximum(), hi);
            const auto& r = item->records()[0];
            EXPECT_EQ(plotitemtest::hover(*item, 0),
                      QStringList() << QStringLiteral("Id = %1, Pressure %2").arg(r.id).arg(double(r.pressure), 0, 'e', 3));
        }
        const QString first = c.state == 0 ? QStringLiteral("All springs,")
                              : c.state == 1 ? QStringLiteral("Broken springs,")
                                             : QStringLiteral("Intact springs,");
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(
            first + (c.field ? QStringLiteral(" Pressure (psi)") : QStringLiteral(" Pressure (Pa)"))));
    }
    plotitemtest::roundTrip(*item);
}

TEST_F(SubLatticeTest, NodeFieldsDrawAnArrowPerNodeUpToTheThreshold) {
    struct Case {
        const char* keyword;
        const char* threshold;
        const char* word;
        double fieldFactor;  // display unit per SI unit under oil-field units
        DVect (*vector)(const voduzavavedur::INode&, bool);
    };
    const Case cases[] = {
        {"sb-dispField", "Disp. mag. threshold ", "Displacement", 39.37007874015748,
         [](const voduzavavedur::INode& n, bool f) { return n.getDisplacement(f); }},
        {"sb-velocityField", "Vel. mag. threshold ", "Velocity", 3.280839895013123,
         [](const voduzavavedur::INode& n, bool f) { return n.getVelocity(f); }},
    };
    for (const Case& c : cases) {
        auto* item = addAs<plotitems::PlotItemSbNodeField>(QString::fromLatin1(c.keyword));
        ASSERT_NE(item, nullptr);
        // Nodes counted from the grid: all drawn with the initial threshold, none below zero.
        std::vector<int> drawn;
        double largest = 0.0;
        int still = 0;  // nodes of a zero vector: an arrow of its shaft only
        for (int i = 0; i < grid->getNodeCount(); ++i) {
            const voduzavavedur::INode* n = grid->getNode(unsigned(i));
            if (n == nullptr || n->isFlag31Set() || n->isExcavated()) continue;
            drawn.push_back(i);
            largest = std::max(largest, c.vector(*n, false).mag());
            still += c.vector(*n, false).mag2() == 0.0 ? 1 : 0;
        }
        ASSERT_FALSE(drawn.empty());
        plotitemtest::regenerate(*item);
        // An arrow is three lines (its shaft alone when it has no length); one pick point and
        // record per arrow.
        EXPECT_EQ(plotitemtest::primitives(*item).lines, 3 * int(drawn.size()) - 2 * still) << c.keyword;
        EXPECT_EQ(plotitemtest::primitives(*item).picks, int(drawn.size()));
        EXPECT_NEAR(item->contour().dataMaximum(), largest, 1e-12 * (1.0 + largest));
        const auto& first = item->records()[0];
        EXPECT_EQ(first.node, quint64(drawn[0]) + 1);
        const float m = std::sqrt(first.x * first.x + first.y * first.y + first.z * first.z);
        EXPECT_EQ(plotitemtest::hover(*item, 0), QStringList() << QStringLiteral("Node ID %1 %2 %3")
                                                                     .arg(drawn[0] + 1)
                                                                     .arg(QString::fromLatin1(c.word))
                                                                     .arg(double(m), 0, 'e', 3));
        // Oil-field units: the same vectors in the display unit.
        const DVect si = c.vector(*grid->getNode(unsigned(drawn[0])), false);
        {
            plotitemtest::UnitsSwitch units(true);
            plotitemtest::regenerate(*item);
            EXPECT_NEAR(item->records()[0].x, float(si.x() * c.fieldFactor), 1e-5 * std::abs(si.x() * c.fieldFactor) + 1e-30);
        }
        // The legend label names the field, under a title of the user's too; its switch off,
        // no arrow is drawn and the legend no longer names it.
        const QString name = item->displayName();
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(name)) << c.keyword;
        item->setLabel(QStringLiteral("Arrows"));
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(name)) << c.keyword;
        ASSERT_NE(item->attribute(name), nullptr) << c.keyword;
        item->attribute(name)->setValue(false);
        plotitemtest::regenerate(*item);
        EXPECT_EQ(plotitemtest::primitives(*item).lines, 0) << c.keyword;
        EXPECT_TRUE(item->records().empty());
        EXPECT_FALSE(plotitemtest::captionTexts(*item).contains(name)) << c.keyword;
        item->attribute(name)->setValue(true);
        item->setLabel(QString());
        item->attribute(QString::fromLatin1(c.threshold))->setValue(-1.0);
        plotitemtest::regenerate(*item);
        EXPECT_EQ(plotitemtest::primitives(*item).lines, 0);
        plotitemtest::roundTrip(*item);
    }
}

// Items whose caption is a unit or a choice over a scale, added as the Control Panel adds them
// (without a label), head their block in the legend with their display name, in the look and
// at the level of a label; the Parts' line follows it.  An item with a label of the user's is
// headed by that label, and only an arrow field names itself under it, in its legend label.
TEST_F(SubLatticeTest, ScalesAreHeadedByTheirItemsName) {
    const struct {
        const char* keyword;
        const char* line;  // the line under the heading
    } cases[] = {
        {"velocityField", " (m/s)"},
        {"displacementField", " Relative (m)"},
        {"dispCont", "Component: Maginitude (m)"},
        {"sb-velocityField", " (m/s)"},
        {"sb-dispField", " Relative (m)"},
        {"subgrid", "zone (m)"},
        {"brksprpress", "All springs, Pressure (Pa)"},
        {"sb-materials", nullptr},
        {"sb-jointTrace", nullptr},
        {"sb-microCracks", nullptr},
        // A scale of lengths, and the fixity labels ("XYZ", "___"): neither says what it shows.
        {"springlength", nullptr},
        {"fixity", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keyword);
        didodave::PlotItem* item = add(QString::fromLatin1(c.keyword));
        ASSERT_NE(item, nullptr);
        ASSERT_TRUE(item->label().isEmpty());
        plotitemtest::regenerate(*item);
        const QList<plotitemtest::CaptionLine> lines = plotitemtest::caption(*item);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines[0].text, item->displayName());
        EXPECT_EQ(lines[0].level, 1);
        if (c.line != nullptr) {
            EXPECT_EQ(lines[1].text, QString::fromLatin1(c.line));
        }
        item->setLabel(QStringLiteral("My own title"));
        const QStringList labelled = plotitemtest::captionTexts(*item);
        ASSERT_FALSE(labelled.isEmpty());
        EXPECT_EQ(labelled[0], QStringLiteral("My own title"));
        // The arrow fields' legend label names the field under the user's title; no other
        // item repeats its name there.
        const bool field = QString::fromLatin1(c.keyword).contains(QLatin1String("Field"));
        EXPECT_EQ(labelled.value(1) == item->displayName(), field) << labelled.join('|').toStdString();
        EXPECT_EQ(labelled.count(item->displayName()), field ? 1 : 0) << labelled.join('|').toStdString();
        page->removePlotItem(item);
    }
}

TEST_F(SubLatticeTest, MicrocracksByJointType) {
    // Broken springs and springs with partly broken flat-joint contacts, counted from the grid.
    int broken = 0, partly = 0, either = 0;
    forEachSpring([&](const voduzavavedur::ISpring& s, const DVect&) {
        int b = 0;
        if (const voduzavavedur::IFlatJoint* f = s.getFlatJoint())
            for (int c = 0; c < f->getContactCount(); ++c) b += f->getContact(c).getState() != 0 ? 1 : 0;
        broken += s.isBroken() ? 1 : 0;
        partly += b > 0 ? 1 : 0;
        either += s.isBroken() || b > 0 ? 1 : 0;
    });
    ASSERT_GT(broken, 0) << "the run broke no sub-lattice spring";
    auto* item = addAs<plotitems::PlotItemSbMicroCracks>(QStringLiteral("sb-microCracks"));
    ASSERT_NE(item, nullptr);
    const int expected[3] = {either, partly, broken};
    for (int type = 0; type < 3; ++type) {
        item->attribute(QStringLiteral("Joint Type"))->setValue(type);
        plotitemtest::regenerate(*item);
        // A disk of six triangles, one pick point and record each.
        EXPECT_EQ(plotitemtest::primitives(*item).picks, expected[type]) << type;
        EXPECT_EQ(plotitemtest::primitives(*item).triangles, 6 * expected[type]);
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(
            QStringLiteral("Joint Type: ") + QStringList{QStringLiteral("all"), QStringLiteral("flat joints"),
                                                         QStringLiteral("broken springs")}[type]));
    }
    if (!item->records().empty()) {
        const auto& r = item->records()[0];
        EXPECT_EQ(plotitemtest::hover(*item, 0).value(0), QStringLiteral("Spring id = %1 ").arg(r.springId + 1));
    }
    // The flat-joint labels: one of three contacts broken, all of them, none.
    EXPECT_EQ(plotitems::PlotItemSbMicroCracks::flatJointLabel(1, 3), QStringLiteral("FJ 33.33 % broken"));
    EXPECT_EQ(plotitems::PlotItemSbMicroCracks::flatJointLabel(3, 3), QStringLiteral("FJ 100.00 % broken"));
    EXPECT_EQ(plotitems::PlotItemSbMicroCracks::flatJointLabel(0, 3), QString());
    // Switching the empty label off leaves only the partly broken flat joints.
    item->attribute(QStringLiteral("Joint Type"))->setValue(0);
    item->colors().setBool(item->colors().find(QString()), false);
    plotitemtest::regenerate(*item);
    EXPECT_EQ(plotitemtest::primitives(*item).picks, partly);
    plotitemtest::roundTrip(*item);
}

// The run breaks sub-lattice springs: "broken springs" draws one disk of the sub-lattice's
// resolution (5 cm) as its radius at the middle of each of them, in the grid's order, facing along the
// spring and in the colour the legend gives the empty label.
TEST_F(SubLatticeTest, MicrocracksAreDrawnWhereTheSubLatticeSpringsBroke) {
    struct Broken {
        qint64 id;
        DVect middle;
        DVect direction;
    };
    std::vector<Broken> broken;
    for (int z = 0; z < grid->getZoneCount(); ++z) {
        const voduzavavedur::IZoneSB* zn = zone(z);
        if (zn == nullptr) continue;
        for (const voduzavavedur::ISpring* s : zn->getSprings()) {
            const voduzavavedur::INode* a = zn->getNode(unsigned(s->getNode1Index()));
            const voduzavavedur::INode* b = zn->getNode(unsigned(s->getNode2Index()));
            if (!s->isBroken() || a == nullptr || b == nullptr) continue;
            const DVect p1 = a->getPosition(false);
            const DVect p2 = b->getPosition(false);
            broken.push_back({qint64(s->getId()), (p1 + p2) / 2.0, (p2 - p1).unit()});
        }
    }
    ASSERT_FALSE(broken.empty()) << "the run broke no sub-lattice spring";

    auto* item = addAs<plotitems::PlotItemSbMicroCracks>(QStringLiteral("sb-microCracks"));
    ASSERT_NE(item, nullptr);
    item->attribute(QStringLiteral("Joint Type"))->setValue(2);
    plotitemtest::regenerate(*item);
    const didodave::DisplayItem& d = item->displayItem();
    ASSERT_EQ(d.pickPoints().size(), broken.size());
    ASSERT_EQ(item->records().size(), broken.size());
    ASSERT_EQ(d.triangles().vertexCount(), int(18 * broken.size()));
    const QColor colour = item->colors().getColor(item->colors().find(QString()));
    const double radius = 0.05;
    for (std::size_t i = 0; i < broken.size(); ++i) {
        SCOPED_TRACE(i);
        const Broken& b = broken[i];
        EXPECT_LT((d.pickPoints()[i] - b.middle).mag(), 1e-9);
        EXPECT_EQ(item->records()[i].springId, b.id);
        EXPECT_EQ(plotitemtest::hover(*item, int(i)).value(0), QStringLiteral("Spring id = %1 ").arg(b.id + 1));
        for (int v = 0; v < 18; ++v) {
            const std::size_t k = 18 * i + std::size_t(v);
            const DVect p(d.triangles().xyz[3 * k], d.triangles().xyz[3 * k + 1], d.triangles().xyz[3 * k + 2]);
            const DVect arm = p - b.middle;
            // The centre or a point of the rim, in the plane normal to the spring.
            const double r = arm.mag();
            EXPECT_TRUE(r < 1e-6 || std::fabs(r - radius) < 1e-6) << r;
            EXPECT_LT(std::fabs(arm.dot(b.direction)), 1e-6);
            EXPECT_EQ(QColor(d.triangles().rgba[4 * k], d.triangles().rgba[4 * k + 1], d.triangles().rgba[4 * k + 2]),
                      colour);
        }
    }
    // The legend shows the caption, the joint type, the disks' title and the colour of the
    // empty label.
    const QList<plotitemtest::CaptionLine> legend = plotitemtest::caption(*item);
    const QStringList texts = plotitemtest::captionTexts(*item);
    const auto type = texts.indexOf(QStringLiteral("Joint Type: broken springs"));
    EXPECT_GE(type, 0);
    EXPECT_GT(texts.indexOf(QStringLiteral("Micro Cracks")), type);
    bool swatch = false;
    for (const plotitemtest::CaptionLine& line : legend) swatch = swatch || line.swatch == colour;
    EXPECT_TRUE(swatch) << plotitemtest::captionTexts(*item).join(QLatin1Char('|')).toStdString();
}

// While a sub-lattice is active, the simulation time's legend lists its node and spring counts
// after those of the lattice.
TEST_F(SubLatticeTest, SimulationTimeLegendListsTheSubLatticeCounts) {
    const voduzavavedur::Kernel& k = plotitemtest::kernel();
    ASSERT_TRUE(k.isSubLatticeActive());
    page->setActive();
    ASSERT_EQ(fraxotest::plotCommand(QStringLiteral("plot add simulationTime caption on")), QString());
    page->legend()->setShow(true);
    page->legend()->setPlacement(didodave::Legend::Left);
    const QString svg = dir.filePath(QStringLiteral("legend.svg"));
    ASSERT_TRUE(page->writeSVG(QSize(1200, 800), svg));
    QStringList listed;
    for (const fraxotest::SvgText& t : fraxotest::svgTexts(svg))
        if (page->legend()->box().contains(t.at.toPoint())) listed << t.text.trimmed();
    const qsizetype springs = listed.indexOf(QStringLiteral("Number of springs: %L1").arg(k.getSpringCount()));
    ASSERT_GE(springs, 0) << listed.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(listed.mid(springs + 1), (QStringList{QStringLiteral("Number of sub-lattice nodes: %L1").arg(k.getSBNodeCount()),
                                                    QStringLiteral("Number of sub-lattice springs: %L1").arg(k.getSBSpringCount())}));
}

TEST_F(SubLatticeTest, NothingWithoutAModel) {
    for (const char* name : {"subgrid", "sb-jointTrace", "brksprpress", "sb-dispField", "sb-velocityField", "sb-microCracks"}) {
        didodave::PlotItem* item = add(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        plotitemtest::NoModelDescription none;
        plotitemtest::regenerate(*item);
        EXPECT_EQ(plotitemtest::primitives(*item), plotitemtest::Primitives{}) << name;
        EXPECT_TRUE(plotitemtest::hover(*item, 0).isEmpty());
    }
}

TEST_F(SubLatticeTest, Screenshots) {
    for (const char* name :
         {"subgrid", "sb-jointTrace", "brksprpress", "sb-dispField", "sb-velocityField", "sb-microCracks"}) {
        PlotItemTest::TearDown();
        PlotItemTest::SetUp();
        didodave::PlotItem* item = add(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        plotitemtest::regenerate(*item);
        EXPECT_GT(item->displayItem().primitiveCount(), 0) << name;
        plotitemtest::lookAtItems(*page);
        EXPECT_TRUE(plotitemtest::shoot(*page, QStringLiteral("sublattice-%1").arg(QString::fromLatin1(name))));
    }
}

}  // namespace sublattice_test
