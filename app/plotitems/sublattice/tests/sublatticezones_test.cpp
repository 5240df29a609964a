// The sub-lattice's stress and microcrack contours, materials and spring forces on the
// sub-lattice example after a short run: what they draw is computed independently from the
// solver's own statistics and the sub-lattice grid's interfaces.

#include "plotitemtesting.h"

#include "sublattice/plotitemsbmaterial.h"
#include "sublattice/plotitemsbmicrocrackscontour.h"
#include "sublattice/plotitemsbspringforce.h"
#include "sublattice/plotitemsbstresscontour.h"

#include "driver/izone.h"
#include "export/runningmodelview.h"
#include "kernel/kernel.h"
#include "lattice/iflatjoint.h"
#include "lattice/ilattice.h"
#include "lattice/inode.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/symtensor.h"
#include "plendor005_64/attlist.h"
#include "setup/zvgui.h"
#include "ui_zvgui.h"
#include "zvmainwindow.h"
#include "sublattice/igrid.h"
#include "sublattice/izonesb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <vector>

namespace sublatticezones_test {

using kavoro::DVect;
using plotitemtest::Example;

constexpr double kFeetPerMetre = 3.280839895013123;

class SubLatticeZones : public plotitemtest::PlotItemTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(plotitemtest::runExample(Example::SubLatticePumping));
        PlotItemTest::SetUp();
        view = voduzavavedur::RunningModelView::of(plotitemtest::kernel().facade());
        ASSERT_NE(view.subLattice, nullptr);
        ASSERT_TRUE(bool(view.subLatticeExportGrid));
        grid = plotitemtest::kernel().getSubLatticeGrid();
        ASSERT_NE(grid, nullptr);
    }

    const voduzavavedur::IZoneSB* zone(int i) const {
        return dynamic_cast<const voduzavavedur::IZoneSB*>(grid->getZone(i));
    }
    // The zones of the sub-lattice's export grid, their statistics discarded.
    voduzavavedur::IGrid& exportGrid() {
        voduzavavedur::IGrid* g = view.subLatticeExportGrid();
        g->updateZones();
        return *g;
    }

    voduzavavedur::RunningModelView view;
    const voduzavavedur::IGrid* grid = nullptr;
};

// The low and high end of a set of values (infinities for none).
struct Range {
    double low = std::numeric_limits<double>::infinity();
    double high = -std::numeric_limits<double>::infinity();
    int count = 0;
    void add(double v) {
        low = std::min(low, v);
        high = std::max(high, v);
        ++count;
    }
};

void expectRange(const didodave::AttContour& contour, const Range& r) {
    EXPECT_NEAR(contour.dataMinimum(), r.low, 1e-9 * std::abs(r.low) + 1e-300);
    EXPECT_NEAR(contour.dataMaximum(), r.high, 1e-9 * std::abs(r.high) + 1e-300);
}

// ---------------------------------------------------------------- stress contours

TEST_F(SubLatticeZones, StressContourColoursTheSubLatticeExportZonesByTheirStress) {
    auto* item = addAs<plotitems::PlotItemSbStressContour>(QStringLiteral("sbstrsscont"));
    ASSERT_NE(item, nullptr);
    // (The fixture's units switch turns the description's switch without converting its
    // lengths, so the sub-lattice's export grid, made from the description, cannot be built
    // under it; the stress unit is the lattice stress contours' own, tested with them.)
    for (const int component : {0, 1, 3, 4, 9}) {
        SCOPED_TRACE(component);
        // Every zone's stress as the solver averages it over the zone's sub-lattice springs.
        voduzavavedur::IGrid& g = exportGrid();
        Range expected;
        for (int i = 0; i < g.getZoneCount(); ++i) {
            auto* z = dynamic_cast<voduzavavedur::IZoneExport*>(g.getZone(i));
            ASSERT_NE(z, nullptr);
            const double* s = z->getStressTensor(view.subLattice, false)->getSecondTensor();
            const kavoro::SymTensor t(s[0], s[1], s[2], s[3], s[4], s[5]);
            const DVect p = t.getEigenInfo(nullptr);  // smallest first
            const double values[10] = {p.mag(), p.z(), p.y(), p.x(), t.xx(), t.xy(), t.xz(), t.yy(), t.yz(), t.zz()};
            expected.add(values[component]);
        }
        ASSERT_GT(expected.count, 0);
        item->attribute(QStringLiteral("  Component"))->setValue(component);
        plotitemtest::regenerate(*item);
        EXPECT_EQ(item->zonesDrawn(), expected.count);
        EXPECT_EQ(plotitemtest::primitives(*item).quads, 6 * expected.count);
        expectRange(item->contour(), expected);
        // Headed by its name (it has no label of the user's), then what it contours.
        const QStringList caption = plotitemtest::captionTexts(*item);
        EXPECT_EQ(caption.value(0), item->displayName());
        EXPECT_EQ(caption.value(1), QStringLiteral("Contour of stress- ") + item->componentNames().split(',')[component]);
        EXPECT_TRUE(caption.contains(QStringLiteral("Stress (Pa)")));
    }
    EXPECT_EQ(plotitemtest::hover(*item, 0).value(0),
              QStringLiteral("Grid Index = %1").arg(item->objectMap().find(0)->gridIndex));
    // A window above every value draws nothing.
    item->attribute(QStringLiteral("Lower Limit"))->setValue(1e29);
    plotitemtest::regenerate(*item);
    EXPECT_EQ(item->zonesDrawn(), 0);
    plotitemtest::roundTrip(*item);
}

// The sketch of the model, translucent, lies on the contour's outer faces (both follow the
// model's box): the page still shows the contour's own colours there, not stripes of the two.
TEST_F(SubLatticeZones, StressContourShowsItsOwnColoursUnderTheSketchOfTheModel) {
    auto* item = addAs<plotitems::PlotItemSbStressContour>(QStringLiteral("sbstrsscont"));
    didodave::PlotItem* sketch = add(QStringLiteral("sketch"));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(sketch, nullptr);
    ASSERT_LT(sketch->getAlpha(), 255);
    page->legend()->setShow(false);
    plotitemtest::regenerate(*item);
    plotitemtest::regenerate(*sketch);
    plotitemtest::lookAtItems(*page);
    std::set<QRgb> fills;
    const auto& rgba = item->displayItem().quads().rgba;
    for (std::size_t k = 0; k + 3 < rgba.size(); k += 4) fills.insert(qRgb(rgba[k], rgba[k + 1], rgba[k + 2]));
    ASSERT_GT(fills.size(), 1u);
    const auto fillPixels = [&] {
        const QImage image = plotitemtest::render(*page);
        int n = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) n += fills.count(image.pixel(x, y) | 0xff000000u) > 0;
        return n;
    };
    sketch->setActive(false);
    const int alone = fillPixels();
    ASSERT_GT(alone, 10000);
    sketch->setActive(true);
    // The sketch's own lines along the box's edges may cover a few of them.
    EXPECT_GE(fillPixels(), alone * 98 / 100);
}

// ---------------------------------------------------------------- microcrack contours

TEST_F(SubLatticeZones, MicrocrackContourKeepsOnlyZonesAboveTheConnectivityThreshold) {
    auto* item = addAs<plotitems::PlotItemsSbMicroCracksContour>(QStringLiteral("sbmicrocrackscontours"));
    ASSERT_NE(item, nullptr);
    struct Case {
        double threshold;  // as typed
        double used;       // as tested against the zones
        int variable;
    };
    // The setting stays within -1 and 1; any negative threshold lets every zone through.
    EXPECT_FALSE(item->attribute(QStringLiteral("Connectivity Threshold"))->setValue(1.5));
    // The run broke sub-lattice springs next to the pumped flaw: some zone holds cracks, which
    // take their openings from the fluid of the lattice springs around them.
    {
        voduzavavedur::IGrid& g = exportGrid();
        const double noCap = -1.0;
        int cracks = 0;
        double volume = 0.0;
        for (int i = 0; i < g.getZoneCount(); ++i) {
            auto* z = dynamic_cast<voduzavavedur::IZoneExport*>(g.getZone(i));
            const voduzavavedur::IZoneData* d = z->computeFluidData(view.subLattice, 0, false, &noCap, false);
            cracks += d->getCount();
            volume += d->getTotalCrackVolume();
        }
        ASSERT_GT(cracks, 0);
        EXPECT_GT(volume, 0.0);
    }
    const Case cases[] = {{0.5, 0.5, 0}, {-0.2, -1.0, 0}, {-0.2, -1.0, 1}, {-0.2, -1.0, 3}, {1.0, 1.0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        SCOPED_TRACE(c.variable);
        ASSERT_TRUE(item->attribute(QStringLiteral("Connectivity Threshold"))->setValue(c.threshold));
        item->attribute(QStringLiteral("Variable Name"))->setValue(c.variable);
        EXPECT_EQ(item->connectivityThreshold(), c.used);
        // The solver's own crack statistics of each zone (no cap, neither natural nor open
        // fractures): a zone counts when its mean saturation is above the threshold.
        voduzavavedur::IGrid& g = exportGrid();
        Range expected;
        const double noCap = -1.0;
        for (int i = 0; i < g.getZoneCount(); ++i) {
            auto* z = dynamic_cast<voduzavavedur::IZoneExport*>(g.getZone(i));
            const voduzavavedur::IZoneData* d = z->computeFluidData(view.subLattice, 0, false, &noCap, false);
            const double volume = z->getVolume(false);
            const double value = c.variable == 0   ? d->getCount() / volume
                                 : c.variable == 1 ? d->getTotalCrackVolume() / volume
                                                   : d->getTotalScaledCrackVolume() / volume;
            expected.add(c.used >= d->getFluidSaturation() ? 0.0 : value);
        }
        plotitemtest::regenerate(*item);
        EXPECT_EQ(item->zonesDrawn(), expected.count);
        expectRange(item->contour(), expected);
    }
    EXPECT_EQ(plotitemtest::captionTexts(*item).value(0), item->displayName());
    EXPECT_EQ(plotitemtest::captionTexts(*item).value(1), QStringLiteral("Contour of density (#of cracks)"));
    plotitemtest::roundTrip(*item);
}

TEST_F(SubLatticeZones, MicrocrackContourCapRowsFollowTheSetupPage) {
    // The sub-lattice contour declares its own rows first; its cap rows must still follow the
    // set-up page's aperture switch, as the lattice contour's do. The page is locked while the
    // model exists, so its switch is set as the page's own code sets it.
    Ui::ZvGuiClass& ui = plotitemtest::window().setupPage()->form();
    if (!ui.allowApertureChangeCbx->isChecked()) ui.allowApertureChangeCbx->toggle();
    auto* item = addAs<plotitems::PlotItemsSbMicroCracksContour>(QStringLiteral("sbmicrocrackscontours"));
    ASSERT_NE(item, nullptr);
    didodave::Attribute* use = item->attribute(QStringLiteral("Use this aperture cap for conductivity calculation"));
    didodave::Attribute* cap = item->attribute(QStringLiteral("Aperture cap"));
    ASSERT_TRUE(use != nullptr && cap != nullptr);
    const bool stressPermeability = ui.permFunctionStressChk->isChecked();
    EXPECT_EQ(use->isEnabled(), stressPermeability);
    EXPECT_FALSE(cap->isEnabled()) << "the cap is off while it is not used";
    use->setValue(true);
    EXPECT_EQ(cap->isEnabled(), stressPermeability);
    ui.allowApertureChangeCbx->toggle();  // aperture change no longer allowed
    EXPECT_FALSE(use->isEnabled());
    EXPECT_FALSE(cap->isEnabled());
    ui.allowApertureChangeCbx->toggle();
    EXPECT_EQ(use->isEnabled(), stressPermeability);
    use->setValue(false);
    EXPECT_FALSE(cap->isEnabled());
}

// ---------------------------------------------------------------- materials

TEST_F(SubLatticeZones, MaterialsDrawTheNodesOfActiveZonesByZoneOrByFace) {
    auto* item = addAs<plotitems::PlotItemSbMaterial>(QStringLiteral("sb-materials"));
    ASSERT_NE(item, nullptr);
    // Nodes of the active zones, counted from the grid: every node of a zone, and every node
    // a face lists for its zone (once per face), all faces, boundary faces, inner faces.
    int zoneNodes = 0, faceNodes[3] = {0, 0, 0};
    std::set<QString> materials;
    int firstZone = -1;
    for (int i = 0; i < grid->getZoneCount(); ++i) {
        const voduzavavedur::IZoneSB* z = zone(i);
        if (z == nullptr || !z->isActive()) continue;
        if (firstZone < 0) firstZone = i;
        for (int j = 0; j < z->getNodeCount(); ++j) {
            const voduzavavedur::INode* n = z->getNode(unsigned(z->getNodeIndex(j)));
            if (n == nullptr) continue;
            ++zoneNodes;
            if (const char* name = view.subLattice->getNodeMaterialName(z->getNodeIndex(j)))
                materials.insert(QString::fromLatin1(name));
        }
        for (unsigned f = 0; f < 6; ++f) {
            const voduzavavedur::IFace* face = z->getFace(f);
            const QVector<int>* listed = face != nullptr ? face->getOtherSide(z) : nullptr;
            if (listed == nullptr) continue;
            int present = 0;
            for (int k : *listed) present += z->getNode(unsigned(k)) != nullptr ? 1 : 0;
            faceNodes[0] += present;
            faceNodes[face->isBoundary() ? 1 : 2] += present;
        }
    }
    ASSERT_GE(firstZone, 0) << "the example's run switches sub-lattice zones on";
    ASSERT_GT(zoneNodes, 0);
    // The sub-lattice's nodes carry the example's rock, known to the description.
    ASSERT_FALSE(materials.empty());
    for (const QString& m : materials)
        EXPECT_EQ(plotitemtest::modelData().rockProperties.count(m.toStdString()), 1u) << m.toStdString();

    struct Case {
        int type, selection;
        int expected;
        const char* caption;
    };
    const Case cases[] = {{0, 0, zoneNodes, "zone - all"},          {0, 2, zoneNodes, "zone - inactive"},
                          {1, 0, faceNodes[0], "face - all"},       {1, 1, faceNodes[1], "face - active"},
                          {1, 2, faceNodes[2], "face - inactive"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption);
        item->attribute(QStringLiteral("Type"))->setValue(c.type);
        item->attribute(QStringLiteral("Active"))->setValue(c.selection);
        plotitemtest::regenerate(*item);
        EXPECT_EQ(plotitemtest::primitives(*item).points, c.expected);
        EXPECT_EQ(plotitemtest::primitives(*item).picks, c.expected);
        EXPECT_EQ(int(item->records().size()), c.expected);
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(QString::fromLatin1(c.caption)));
    }
    // Every drawn node under its rock's name, one label each.
    for (int i = 0; i < item->labels().count(); ++i)
        EXPECT_EQ(materials.count(item->labels().text(i)), 1u) << item->labels().text(i).toStdString();

    // The first point: the first active zone's first node, in metres, then in feet.
    item->attribute(QStringLiteral("Type"))->setValue(0);
    const voduzavavedur::IZoneSB* z = zone(firstZone);
    const int gridIndex = z->getNodeIndex(0);
    const DVect p = z->getNode(unsigned(gridIndex))->getPosition(false);
    const QString material = QString::fromLatin1(view.subLattice->getNodeMaterialName(gridIndex));
    for (const bool field : {false, true}) {
        plotitemtest::UnitsSwitch units(field);
        plotitemtest::regenerate(*item);
        const double f = field ? kFeetPerMetre : 1.0;
        const auto& r = item->records().front();
        EXPECT_EQ(r.zone, firstZone);
        EXPECT_NEAR(r.x, p.x() * f, 1e-5 * (1.0 + std::abs(p.x() * f)));
        EXPECT_NEAR(r.z, p.z() * f, 1e-5 * (1.0 + std::abs(p.z() * f)));
        EXPECT_EQ(plotitemtest::hover(*item, 0),
                  QStringList() << QStringLiteral("Zone %1, Node 0, %2").arg(firstZone).arg(material)
                                << QStringLiteral("Pos = %1,%2,%3 - %4")
                                       .arg(double(r.x), 0, 'g', -1)
                                       .arg(double(r.y), 0, 'g', -1)
                                       .arg(double(r.z), 0, 'g', -1));
    }
    // The rock's label switched off: nothing left.
    for (int i = 0; i < item->labels().count(); ++i) item->labels().setBool(i, false);
    plotitemtest::regenerate(*item);
    EXPECT_EQ(plotitemtest::primitives(*item).points, 0);
    plotitemtest::roundTrip(*item);
}

// ---------------------------------------------------------------- spring forces

TEST_F(SubLatticeZones, SpringForcesDrawTheSpringsOfTheChosenZones) {
    auto* item = addAs<plotitems::PlotItemSbSpringForce>(QStringLiteral("sb-springforces"));
    ASSERT_NE(item, nullptr);
    // Springs with both end nodes, by the activation state of their zone.
    int springs[2] = {0, 0};  // inactive, active
    const voduzavavedur::ISpring* first = nullptr;
    const voduzavavedur::IZoneSB* firstZone = nullptr;
    for (int i = 0; i < grid->getZoneCount(); ++i) {
        const voduzavavedur::IZoneSB* z = zone(i);
        if (z == nullptr) continue;
        for (const voduzavavedur::ISpring* s : static_cast<const voduzavavedur::IZone*>(z)->getSprings()) {
            if (z->getNode(unsigned(s->getNode1Index())) == nullptr || z->getNode(unsigned(s->getNode2Index())) == nullptr)
                continue;
            ++springs[z->isActive() ? 1 : 0];
            if (first == nullptr && z->isActive()) {
                first = s;
                firstZone = z;
            }
        }
    }
    ASSERT_NE(first, nullptr);
    // "normal" over the whole range: every spring of the chosen zones.
    item->attribute(QStringLiteral("Force"))->setValue(0);
    struct Case {
        bool active, inactive;
        int expected;
    };
    const Case cases[] = {{true, false, springs[1]},
                          {false, true, springs[0]},
                          {true, true, springs[0] + springs[1]},
                          {false, false, springs[0] + springs[1]}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        SCOPED_TRACE(c.inactive);
        item->attribute(QStringLiteral("Plot Active"))->setValue(c.active);
        item->attribute(QStringLiteral("Plot Inactive"))->setValue(c.inactive);
        plotitemtest::regenerate(*item);
        EXPECT_EQ(plotitemtest::primitives(*item).lines, c.expected);
        EXPECT_EQ(int(item->records().size()), c.expected);
    }

    // The first spring of the first active zone: its normal force along the line between its
    // end nodes (or the joint's normal), its middle and its number in the hover lines.
    item->attribute(QStringLiteral("Plot Active"))->setValue(true);
    item->attribute(QStringLiteral("Plot Inactive"))->setValue(false);
    const DVect p1 = firstZone->getNode(unsigned(first->getNode1Index()))->getPosition(false);
    const DVect p2 = firstZone->getNode(unsigned(first->getNode2Index()))->getPosition(false);
    DVect d = (p1 - p2).unit();
    if (first->isJoint()) d = d.dot(first->getJointNormal()) > 0.0 ? first->getJointNormal() : -first->getJointNormal();
    DVect f = first->getForce(false);
    if (const voduzavavedur::IFlatJoint* flat = first->getFlatJoint()) {
        f = DVect();
        for (int k = 0; k < flat->getContactCount(); ++k) f += flat->getContact(k).getForce(false);
    }
    const double normal = d.dot(f);
    for (const bool field : {false, true}) {
        SCOPED_TRACE(field);
        plotitemtest::UnitsSwitch units(field);
        plotitemtest::regenerate(*item);
        const auto& r = item->records().front();
        const double value = normal * (field ? 0.2248089 : 1.0);
        EXPECT_NEAR(r.value, value, 1e-5 * std::abs(value) + 1e-20);
        const DVect mid = (p1 + p2) * (0.5 * (field ? kFeetPerMetre : 1.0));
        EXPECT_EQ(plotitemtest::hover(*item, 0),
                  QStringList() << QStringLiteral("ID = %1 Pos=%2,%3,%4")
                                       .arg(first->getId() + 1)
                                       .arg(double(float(mid.x())), 0, 'e', 3)
                                       .arg(double(float(mid.y())), 0, 'e', 3)
                                       .arg(double(float(mid.z())), 0, 'e', 3)
                                << QStringLiteral("Force %1").arg(double(float(value)), 0, 'e', 3));
        EXPECT_TRUE(plotitemtest::captionTexts(*item).contains(field ? QStringLiteral("Force: normal (lbf)")
                                                                     : QStringLiteral("Force: normal (N)")));
    }
    // "limit force total": the same springs (the range tests the normal force), valued by the
    // first strength limit the spring gives from its own end nodes.
    item->attribute(QStringLiteral("Force"))->setValue(3);
    plotitemtest::regenerate(*item);
    EXPECT_EQ(int(item->records().size()), springs[1]);
    double tensile = 0.0, toughness = 0.0;
    first->computeStrength(&tensile, &toughness);
    EXPECT_GT(tensile, 0.0);
    EXPECT_NEAR(item->records().front().value, tensile, 1e-5 * tensile);
    plotitemtest::roundTrip(*item);
}

TEST_F(SubLatticeZones, NothingWithoutAModel) {
    for (const char* name : {"sbstrsscont", "sbmicrocrackscontours", "sb-materials", "sb-springforces"}) {
        didodave::PlotItem* item = add(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        plotitemtest::NoModelDescription none;
        plotitemtest::regenerate(*item);
        EXPECT_EQ(plotitemtest::primitives(*item), plotitemtest::Primitives{}) << name;
        EXPECT_TRUE(plotitemtest::hover(*item, 0).isEmpty());
    }
}

TEST_F(SubLatticeZones, Screenshots) {
    for (const char* name : {"sbstrsscont", "sbmicrocrackscontours", "sb-materials", "sb-springforces"}) {
        PlotItemTest::TearDown();
        PlotItemTest::SetUp();
        didodave::PlotItem* item = add(QString::fromLatin1(name));
        ASSERT_NE(item, nullptr);
        // The crack density of every zone, whatever its fluid saturation.
        if (QLatin1String(name) == QLatin1String("sbmicrocrackscontours")) {
            ASSERT_TRUE(item->attribute(QStringLiteral("Connectivity Threshold"))->setValue(-0.2));
        }
        plotitemtest::regenerate(*item);
        EXPECT_GT(item->displayItem().primitiveCount(), 0) << name;
        plotitemtest::lookAtItems(*page);
        EXPECT_TRUE(plotitemtest::shoot(*page, QStringLiteral("sublattice-%1").arg(QString::fromLatin1(name))));
    }
}

}  // namespace sublatticezones_test
