// A page's picking pass: the section faces that close a cut solid hide what lies behind them
// from the pointer and name the solid's item, as they do on screen.
#include "gravik005_64/display.h"

#include "plendor005_64/cutplane.h"
#include "plendor005_64/cutplaneobject.h"

#include <gtest/gtest.h>

namespace displaypicking_test {

using namespace didodave;
// The window system's own Display type is global as well.
using didodave::Display;
using kavoro::DVect;

class TestPlane : public CutPlaneObject {
public:
    TestPlane() : CutPlaneObject(new CPSimple) {}
    QString getName() const override { return QStringLiteral("Plane"); }
    CutPlaneObject* clone(QObject* parent) const override {
        auto* plane = new TestPlane;
        plane->setParent(parent);
        return plane;
    }
};

// A solid that draws nothing of its own where the test looks, but closes its cut with a
// section square of half size 0.3 around the origin in the plane z = 0.
class SectionedSolid : public PlotItem {
public:
    QString typeName() const override { return QStringLiteral("sectionedsolid"); }
    PlotItem* clone(QObject* parent) const override { return new SectionedSolid(parent); }
    explicit SectionedSolid(QObject* parent = nullptr) : PlotItem(parent) {}
    bool usesCutPlanes() const override { return true; }
    void addSections(const CPPlane&, DisplayItem& sections) const override {
        sections.addQuad(DVect(-0.3, -0.3, 0.0), DVect(0.3, -0.3, 0.0), DVect(0.3, 0.3, 0.0), DVect(-0.3, 0.3, 0.0),
                         Qt::gray);
    }

protected:
    void build(DisplayItem& display) override {
        // Far off to the side, so the page has an extent.
        display.addLine(DVect(0.9, 0.9, 0.0), DVect(0.95, 0.9, 0.0), Qt::black);
    }
};

TEST(DisplayPicking, SectionFacesTakeTheIndexOfTheirItemsRest) {
    Display display;
    display.resize(200, 200);
    display.getView().setCentre(DVect(0.0, 0.0, 0.0));
    display.getView().setRadius(1.0);
    auto* solid = new SectionedSolid;
    display.addPlotItem(solid);
    auto* plane = new TestPlane;
    display.addCutPlane(plane);
    const QPoint centre(100, 100);
    for (bool section : {true, false}) {
        SCOPED_TRACE(section);
        plane->setSection(section);
        const QList<unsigned> picks = display.getPIndices(centre, 0);
        if (!section) {
            EXPECT_TRUE(picks.isEmpty());
            continue;
        }
        ASSERT_EQ(picks.size(), 1);
        const auto [item, object] = display.pickedObject(picks.first());
        EXPECT_EQ(item, solid);
        EXPECT_EQ(object, -1);
    }
}

}  // namespace displaypicking_test
