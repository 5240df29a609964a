// The zone contour base through the stress contours on the example model: which zones are
// drawn, the colour range and colours, the caption and hover lines, the unit switch, the stored
// block and a picture of the page.
#include "plotitemtesting.h"

#include "lattice/plotitemstresscontour.h"

#include "driver/izone.h"
#include "export/runningmodelview.h"
#include "framework/src/plotpage.h"
#include "kernel/kernel.h"
#include "sublattice/igrid.h"

#include "ostrel005_64/axes.h"
#include "plendor005_64/attcontour.h"
#include "plendor005_64/cutplaneobject.h"
#include "plendor005_64/rendertarget.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace stresscontour_test {

using namespace plotitemtest;
using plotitems::PlotItemStressContour;

constexpr int kXX = 4;  // the component "xx-stress"

// The zones' xx stresses (Pa) read straight from the solver's export grid, leaving out the
// zones without a finite value.
std::vector<double> zoneXXStresses() {
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernel().facade());
    std::vector<double> values;
    if (view.exportGrid == nullptr || view.lattice == nullptr) return values;
    for (int i = 0; i < view.exportGrid->getZoneCount(); ++i) {
        auto* zone = dynamic_cast<voduzavavedur::IZoneExport*>(view.exportGrid->getZone(i));
        const double xx = zone->getStressTensor(view.lattice, false)->getSecondTensor()[0];
        if (std::isfinite(xx)) values.push_back(xx);
    }
    return values;
}

// The colour of quad n of the item's display item.
QColor quadColor(const didodave::PlotItem& item, int n) {
    const auto& rgba = item.displayItem().quads().rgba;
    const size_t at = size_t(n) * 16;
    return QColor(rgba[at], rgba[at + 1], rgba[at + 2], rgba[at + 3]);
}

// Equal colours but for the rounding of each channel.
bool sameColour(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) <= 1 && std::abs(a.green() - b.green()) <= 1 && std::abs(a.blue() - b.blue()) <= 1;
}

class StressContours : public PlotItemTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(runExample());
        PlotItemTest::SetUp();
        item = addAs<PlotItemStressContour>(QStringLiteral("strsscont"));
        ASSERT_NE(item, nullptr);
    }
    void set(const QString& name, const QVariant& value) {
        ASSERT_TRUE(item->attribute(name)->setValue(value)) << name.toStdString();
    }
    // The values of the drawn zones, one per zone (each zone gives six faces of one value).
    std::vector<double> drawnValues() const {
        std::vector<double> values;
        const auto& records = item->objectMap().records();
        for (size_t i = 0; i < records.size(); i += 6) values.push_back(records[i].value);
        return values;
    }

    PlotItemStressContour* item = nullptr;
};

TEST(StressComponents, PrincipalValuesAndTensorComponentsWhateverTheAxes) {
    // Axes turned away from x, y, z, so the principal values are not on the diagonal.
    const kavoro::Axes3D turned(kavoro::DVect(0.6, 0.8, 0.0), kavoro::DVect(-0.8, 0.6, 0.0), kavoro::DVect(0.0, 0.0, 1.0));
    const kavoro::Axes3D plain(kavoro::DVect(1, 0, 0), kavoro::DVect(0, 1, 0), kavoro::DVect(0, 0, 1));
    struct Case {
        kavoro::DVect principal;
        const kavoro::Axes3D* axes;
        int component;
        double expected;
    };
    const Case cases[] = {
        {{3, -4, 0}, &plain, 0, 5.0},   {{0, 3, -4}, &turned, 0, 5.0},  {{-10, 2, 5}, &turned, 1, 5.0},
        {{5, -10, 2}, &turned, 2, 2.0}, {{2, 5, -10}, &plain, 3, -10.0}, {{7, 8, 9}, &plain, 4, 7.0},
        {{7, 8, 9}, &plain, 7, 8.0},    {{7, 8, 9}, &plain, 9, 9.0},     {{7, 8, 9}, &plain, 10, 0.0},
        {{7, 8, 9}, &plain, -1, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.component);
        const kavoro::SymTensor s = kavoro::SymTensor::fromPrincipal(c.principal, *c.axes);
        EXPECT_NEAR(PlotItemStressContour::stressComponent(s, c.component), c.expected, 1e-9);
    }
    // The shear components of principal values 1, 2, 3 on the turned axes: xy = 1 * 0.6 * 0.8 - 2 * 0.8 * 0.6.
    const kavoro::SymTensor s = kavoro::SymTensor::fromPrincipal(kavoro::DVect(1, 2, 3), turned);
    EXPECT_NEAR(PlotItemStressContour::stressComponent(s, 5), s.xy(), 1e-12);
    EXPECT_NEAR(s.xy(), -0.48, 1e-9);
    EXPECT_NEAR(PlotItemStressContour::stressComponent(s, 6), 0.0, 1e-12);
    EXPECT_NEAR(PlotItemStressContour::stressComponent(s, 8), 0.0, 1e-12);
}

TEST_F(StressContours, RegisteredWithItsNamesAndDefaults) {
    EXPECT_EQ(item->typeName(), QStringLiteral("PlotItemStressContour"));
    EXPECT_EQ(item->displayName(), QStringLiteral("Stress Contour"));
    EXPECT_EQ(item->treeNames(), QStringList{QStringLiteral("Stress/Contours")});
    EXPECT_EQ(prototype(QStringLiteral("STRSSCONT")), prototype(QStringLiteral("PlotItemStressContour")));
    EXPECT_FALSE(item->deltaCurrentStored());
    EXPECT_EQ(item->contourBy(), 0);
    EXPECT_EQ(item->component(), 0);
    EXPECT_EQ(item->lowerLimit(), -1e30);
    EXPECT_EQ(item->upperLimit(), 1e30);
    EXPECT_EQ(item->attribute(QStringLiteral("  Component"))->choices().size(), 10);
    EXPECT_EQ(item->attribute(QStringLiteral("  Component"))->choices().at(1), QStringLiteral("principal maximun"));
    // The editing rows: the item's own first, then the contour's.
    QStringList names;
    for (const didodave::Attribute* a : item->attributes()) names << a->name();
    ASSERT_GE(names.size(), 5);
    EXPECT_EQ(names.mid(0, 5), (QStringList{"Current minus Stored", "Lower Limit", "Upper Limit", "Variable Name",
                                            "  Component"}));
}

TEST_F(StressContours, EveryZoneIsDrawnAsSixFacesWithinTheDefaultLimits) {
    set(QStringLiteral("  Component"), kXX);
    regenerate(*item);
    const int zones = int(zoneXXStresses().size());
    ASSERT_GT(zones, 1);
    EXPECT_EQ(item->zonesDrawn(), zones);
    EXPECT_EQ(primitives(*item), (Primitives{12 * zones, 0, 6 * zones, 0, 6 * zones}));
    // Each zone's six faces carry its grid index and value.
    const auto& records = item->objectMap().records();
    for (size_t i = 0; i < records.size(); i += 6)
        for (size_t f = 1; f < 6; ++f) {
            EXPECT_EQ(records[i + f].gridIndex, records[i].gridIndex);
            EXPECT_EQ(records[i + f].value, records[i].value);
        }
    // The values are the solver's xx stresses of the zones, in zone order.
    EXPECT_EQ(drawnValues(), zoneXXStresses());
}

TEST_F(StressContours, OnlyZonesWithinTheLimitsAreDrawnBothLimitsIncluded) {
    set(QStringLiteral("  Component"), kXX);
    regenerate(*item);
    std::vector<double> all = drawnValues();
    ASSERT_GT(all.size(), 3u);
    std::vector<double> sorted = all;
    std::sort(sorted.begin(), sorted.end());
    struct Case {
        const char* name;
        double lower, upper;
    };
    const Case cases[] = {
        {"lower half", sorted.front(), sorted[sorted.size() / 2]},
        {"upper half", sorted[sorted.size() / 2], sorted.back()},
        {"one value", sorted[1], sorted[1]},
        {"lower above upper", sorted.back(), sorted.front()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set(QStringLiteral("Lower Limit"), c.lower);
        set(QStringLiteral("Upper Limit"), c.upper);
        regenerate(*item);
        const long expected = std::count_if(all.begin(), all.end(), [&](double v) { return c.lower <= v && v <= c.upper; });
        EXPECT_EQ(item->zonesDrawn(), expected);
        EXPECT_EQ(primitives(*item).quads, 6 * expected);
        for (double v : drawnValues()) {
            EXPECT_GE(v, c.lower);
            EXPECT_LE(v, c.upper);
        }
    }
}

TEST_F(StressContours, ColourRangeIsTheDrawnZonesRangeAndEndsTakeTheRampEnds) {
    set(QStringLiteral("  Component"), kXX);
    regenerate(*item);
    const std::vector<double> solver = zoneXXStresses();
    ASSERT_FALSE(solver.empty());
    const auto [low, high] = std::minmax_element(solver.begin(), solver.end());
    ASSERT_LT(*low, *high);
    EXPECT_EQ(item->contour().low(), *low);
    EXPECT_EQ(item->contour().high(), *high);
    // The faces of the lowest and highest zones take the colours of the ramp's ends.
    const std::vector<double> drawn = drawnValues();
    const int lowest = int(std::min_element(drawn.begin(), drawn.end()) - drawn.begin());
    const int highest = int(std::max_element(drawn.begin(), drawn.end()) - drawn.begin());
    EXPECT_EQ(quadColor(*item, 6 * lowest).rgb(), item->contour().ramp().color(0.0).rgb());
    EXPECT_EQ(quadColor(*item, 6 * highest + 5).rgb(), item->contour().ramp().color(1.0).rgb());
    // A fixed range: a zone four tenths up takes the ramp's colour there, zones above the
    // range the top colour.
    const double value = drawn[size_t(lowest)];
    set(QStringLiteral("Automatic range"), false);
    set(QStringLiteral("Minimum"), value - 400.0);
    set(QStringLiteral("Maximum"), value + 600.0);
    regenerate(*item);
    EXPECT_TRUE(sameColour(quadColor(*item, 6 * lowest), item->contour().ramp().color(0.4)));
    if (*high > value + 600.0) {
        EXPECT_EQ(quadColor(*item, 6 * highest).rgb(), item->contour().ramp().color(1.0).rgb());
    }
}

TEST_F(StressContours, CaptionNamesTheContourZoneCountAndUnit) {
    item->setLabel(QStringLiteral("stress"));
    regenerate(*item);
    const QStringList texts = captionTexts(*item);
    ASSERT_GE(texts.size(), 4);
    EXPECT_EQ(texts[0], QStringLiteral("stress"));
    EXPECT_EQ(texts[1], QStringLiteral("Contour of stress- principal magnitude"));
    EXPECT_EQ(texts[2], QStringLiteral("%1 zones").arg(item->zonesDrawn()));
    EXPECT_GT(item->zonesDrawn(), 0);
    EXPECT_EQ(texts.last(), QStringLiteral("Stress (Pa)"));
    // The colour bar lies between them, its swatches coloured.
    int swatches = 0;
    for (const CaptionLine& line : caption(*item)) swatches += line.swatch.isValid();
    EXPECT_GE(swatches, 2);

    // Without a model description nothing is drawn and only the contour line is written.
    NoModelDescription none;
    regenerate(*item);
    EXPECT_EQ(primitives(*item), Primitives{});
    EXPECT_EQ(captionTexts(*item), (QStringList{"stress", "Contour of stress- principal magnitude"}));
    EXPECT_TRUE(hover(*item, 0).isEmpty());
}

TEST_F(StressContours, HoverOverAFaceNamesItsZoneAndValue) {
    set(QStringLiteral("  Component"), kXX);
    page->legend()->setShow(false);
    lookAtItems(*page, 0.0f, 0.0f);
    regenerate(*item);
    const QSize size(640, 480);
    // The upper-z face of the first zone, seen from the front.
    const auto& records = item->objectMap().records();
    ASSERT_FALSE(records.empty());
    const int n = 5;
    const QPoint at = pickPixel(*page, *item, n, size);
    const QStringList lines = hoverAt(*page, *item, size, at);
    ASSERT_EQ(lines.size(), 2) << lines.join(" | ").toStdString();
    // Faces of one zone may share the pixel; the picked one is a face of the same zone as n or
    // of a zone whose face projects there: its own record gives the lines.
    const int picked = item->getObjectNumber(page->getView(), size, at);
    ASSERT_GE(picked, 0);
    const auto& r = records[size_t(picked)];
    EXPECT_EQ(lines[0], QStringLiteral("Grid Index = %1").arg(r.gridIndex));
    EXPECT_EQ(lines[1], QStringLiteral("Value = %1 at %2,%3,%4")
                            .arg(r.value, 0, 'g', -1)
                            .arg(r.centre.x(), 0, 'g', -1)
                            .arg(r.centre.y(), 0, 'g', -1)
                            .arg(r.centre.z(), 0, 'g', -1));
    // The grid index is the index of the zone that holds the face's zone centre.
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernel().facade());
    const kavoro::DVect zoneCentre = view.exportGrid->getZone(int(r.gridIndex))->getExtent().centre();
    EXPECT_EQ(view.exportGrid->findZone(zoneCentre), r.gridIndex);
    // Nothing for no object and past the last one.
    EXPECT_TRUE(hover(*item, -1).isEmpty());
    EXPECT_TRUE(hover(*item, int(records.size())).isEmpty());
}

TEST_F(StressContours, FieldUnitsGiveValuesInPsiAndPositionsInFeet) {
    set(QStringLiteral("  Component"), kXX);
    regenerate(*item);
    const auto si = item->objectMap().records();
    ASSERT_FALSE(si.empty());
    {
        UnitsSwitch field(true);
        regenerate(*item);
        EXPECT_TRUE(item->unitFlag());
        const auto& imperial = item->objectMap().records();
        ASSERT_EQ(imperial.size(), si.size());
        for (size_t i = 0; i < si.size(); ++i) {
            EXPECT_NEAR(imperial[i].value, si[i].value * 1.450377438972831e-4, 1e-9 * std::abs(si[i].value) + 1e-12);
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(imperial[i].centre[k], si[i].centre[k] * 3.280839895013123, 1e-9);
        }
        const QStringList texts = captionTexts(*item);
        EXPECT_TRUE(texts.contains(QStringLiteral("Contour of stress (psi)- xx-stress"))) << texts.join(" | ").toStdString();
        EXPECT_EQ(texts.last(), QStringLiteral("Stress (psi)"));
        // A lower limit in psi: 1 psi keeps out every zone below it.
        set(QStringLiteral("Lower Limit"), 1.0);
        regenerate(*item);
        for (const auto& r : item->objectMap().records()) EXPECT_GE(r.value, 1.0);
        const long above = std::count_if(si.begin(), si.end(), [](const auto& r) { return r.value * 1.450377438972831e-4 >= 1.0; });
        EXPECT_EQ(long(item->objectMap().size()), above);
    }
    set(QStringLiteral("Lower Limit"), -1e30);
    regenerate(*item);
    EXPECT_FALSE(item->unitFlag());
    EXPECT_EQ(item->objectMap().records()[0].value, si[0].value);
}

TEST_F(StressContours, StoredBlockRestoresEverySetting) {
    set(QStringLiteral("Current minus Stored"), true);
    set(QStringLiteral("  Component"), 7);
    set(QStringLiteral("Lower Limit"), -2.5e6);
    set(QStringLiteral("Upper Limit"), 3.25e5);
    set(QStringLiteral("Automatic range"), false);
    item->setLabel(QStringLiteral("yy stress"));
    const std::unique_ptr<didodave::PlotItem> copy = roundTrip(*item);
    ASSERT_NE(copy, nullptr);
    auto& restored = dynamic_cast<PlotItemStressContour&>(*copy);
    EXPECT_TRUE(restored.deltaCurrentStored());
    EXPECT_EQ(restored.component(), 7);
    EXPECT_EQ(restored.lowerLimit(), -2.5e6);
    EXPECT_EQ(restored.upperLimit(), 3.25e5);
    EXPECT_FALSE(restored.contour().automatic());
    EXPECT_EQ(restored.label(), QStringLiteral("yy stress"));
    // A clone starts from the defaults.
    std::unique_ptr<didodave::PlotItem> fresh(item->clone(nullptr));
    EXPECT_FALSE(dynamic_cast<PlotItemStressContour&>(*fresh).deltaCurrentStored());
    EXPECT_EQ(dynamic_cast<PlotItemStressContour&>(*fresh).component(), 0);
}

TEST_F(StressContours, PageShowsTheContouredZones) {
    item->setLabel(QStringLiteral("Stress contour"));
    set(QStringLiteral("  Component"), 3);
    lookAtItems(*page);
    const QImage image = writeImage(*page, QStringLiteral("plotitem-stress-contour"));
    ASSERT_FALSE(image.isNull());
    // Many colours of the ramp are on the picture.
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width() * 2 / 3; x += 2) colours.insert(image.pixel(x, y));
    EXPECT_GT(colours.size(), 10);
    EXPECT_TRUE(shoot(*page, QStringLiteral("plotitem-stress-contour-page")));
}

// The principal-stress glyphs of the stress tensor item on the same zones: each as large as its
// zone allows, so that the picture shows them.
TEST_F(StressContours, StressTensorGlyphsFillTheirZonesOnThePage) {
    didodave::PlotItem* tensor = add(QStringLiteral("stresstensorfield"));
    ASSERT_NE(tensor, nullptr);
    page->removePlotItem(item);
    item = nullptr;
    regenerate(*tensor);
    ASSERT_GT(primitives(*tensor).lines, 0);
    lookAtItems(*page);
    EXPECT_TRUE(shoot(*page, QStringLiteral("plotitem-stress-tensor-page")));
}

// Counts the triangles the page hands it (the contour's zones are quads and lines; only
// sections are triangles), with the colour of each.
class TriangleCounter : public didodave::RenderTarget {
public:
    void setColor(const QColor&) override {}
    void setLineWidth(double) override {}
    void setPointSize(double) override {}
    void setLabel(const QString&) override {}
    void begin(Object) override {}
    void setVertex(const kavoro::DVect&) override {}
    void end() override {}
    void drawArray(Object kind, const float* xyz, const unsigned char* rgba, int count) override {
        if (kind != Triangles) return;
        for (int i = 0; i < count; i += 3) {
            colors.push_back(QColor(rgba[4 * i], rgba[4 * i + 1], rgba[4 * i + 2]));
            ys.push_back(xyz[3 * i + 1]);
        }
    }
    bool getVertexArraysOK() const override { return true; }
    bool getSupports2D() const override { return false; }
    bool getOnScreen() const override { return false; }
    QSize getWindowSize() const override { return QSize(100, 100); }
    const didodave::View* getView() const override { return nullptr; }
    kavoro::Cube<double> getModelExtent() const override { return {}; }

    std::vector<QColor> colors;
    std::vector<float> ys;
};

// A cut plane given through the plot command closes every zone it crosses with a section in
// the zone's colour, lying on the plane; without the cut the page draws no section.
TEST_F(StressContours, CutPlaneClosesTheCutZonesWithSections) {
    regenerate(*item);
    const auto& records = item->objectMap().records();
    ASSERT_GT(records.size(), 0u);
    // Faces per zone in order: lower x, upper x, upper y, lower y, lower z, upper z.
    double low = std::numeric_limits<double>::infinity(), high = -low;
    for (std::size_t i = 0; i < records.size(); i += 6) {
        low = std::min(low, records[i + 3].centre.y());
        high = std::max(high, records[i + 2].centre.y());
    }
    const double cut = low + 0.3137 * (high - low);  // between zone boundaries
    std::vector<QColor> expected;
    for (std::size_t i = 0; i < records.size(); i += 6)
        if (records[i + 3].centre.y() < cut && cut < records[i + 2].centre.y())
            expected.push_back(item->contour().color(records[i].value));
    ASSERT_GT(expected.size(), 0u);

    TriangleCounter before;
    page->render(before, QSize(100, 100));
    EXPECT_TRUE(before.colors.empty());

    page->setActive();
    ASSERT_EQ(fraxotest::plotCommand(
                  QStringLiteral("plot cut add plane origin (0,%1,0) normal 1 (0,1,0) keep front").arg(cut, 0, 'g', 17)),
              QString());
    ASSERT_EQ(page->cutPlanes().size(), 1);
    TriangleCounter after;
    page->render(after, QSize(100, 100));
    // A box cut across one axis has a rectangle for its section: two triangles.
    ASSERT_EQ(after.colors.size(), 2 * expected.size());
    for (std::size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(after.colors[2 * k].rgb(), expected[k].rgb()) << k;
        EXPECT_EQ(after.colors[2 * k + 1].rgb(), expected[k].rgb()) << k;
    }
    for (float y : after.ys) EXPECT_NEAR(y, cut, 1e-4 * (1.0 + std::abs(cut)));

    // The picture: the contour cut open, its sections facing the viewer.
    lookAtItems(*page, 30.0f, -20.0f);
    EXPECT_TRUE(shoot(*page, QStringLiteral("plotitem-stress-contour-section-page")));

    // Without sections, as the command line switches them off, the cut only clips.
    ASSERT_EQ(fraxotest::plotCommand(QStringLiteral("plot cut modify 1 section off")), QString());
    EXPECT_FALSE(page->cutPlanes()[0]->getSection());
    TriangleCounter clipped;
    page->render(clipped, QSize(100, 100));
    EXPECT_TRUE(clipped.colors.empty());
    page->cutPlanes()[0]->setSection(true);

    // Switched off, the cut draws no section.
    page->cutPlanes()[0]->setActive(false);
    TriangleCounter off;
    page->render(off, QSize(100, 100));
    EXPECT_TRUE(off.colors.empty());
}

// Last: it deletes the running model (the next runExample runs again).
TEST_F(StressContours, WithoutARunningModelNothingIsDrawn) {
    dropRunningModel();
    ASSERT_EQ(global(), nullptr);
    regenerate(*item);
    EXPECT_EQ(primitives(*item), Primitives{});
    EXPECT_EQ(item->zonesDrawn(), 0);
    // Its name, what it contours and the unit: no zones and no scale.
    const QStringList texts = captionTexts(*item);
    EXPECT_EQ(texts.size(), 3) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.first(), item->displayName());
    EXPECT_EQ(texts.last(), QStringLiteral("Stress (Pa)"));
}

}  // namespace stresscontour_test
