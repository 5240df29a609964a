// A page's cut planes: the section faces that close a cut solid hide what lies behind them
// from the pointer and name the solid's item, as they do on screen; an item that the cut planes
// cut keeps only the kept side, one that they do not cut is drawn whole, and the clip boxes
// apply to both.
#include "gravik005_64/display.h"

#include "plendor005_64/clipbox.h"
#include "plendor005_64/cutplane.h"
#include "plendor005_64/cutplaneobject.h"

#include <QImage>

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

// A red square across the middle of the view, in the plane z = 0.
class Square : public PlotItem {
public:
    Square(bool cut, QObject* parent = nullptr) : PlotItem(parent), cut_(cut) {}
    QString typeName() const override { return QStringLiteral("square"); }
    PlotItem* clone(QObject* parent) const override { return new Square(cut_, parent); }
    bool cutByCutPlanes() const override { return cut_; }

protected:
    void build(DisplayItem& display) override {
        display.addQuad(DVect(-0.6, -0.6, 0.0), DVect(0.6, -0.6, 0.0), DVect(0.6, 0.6, 0.0), DVect(-0.6, 0.6, 0.0),
                        Qt::red);
        // Corners of the page's extent, so that the view does not follow the square.
        display.addLine(DVect(-1.0, -1.0, 0.0), DVect(-1.0, -1.0, 0.0), Qt::white);
        display.addLine(DVect(1.0, 1.0, 0.0), DVect(1.0, 1.0, 0.0), Qt::white);
    }

private:
    bool cut_;
};

int redPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() > 200 && c.green() < 80 && c.blue() < 80) ++count;
        }
    return count;
}

TEST(DisplayCuts, CutPlanesCutOnlyTheItemsTheyCutAndClipBoxesEvery) {
    const QSize size(200, 200);
    for (const bool cut : {true, false}) {
        SCOPED_TRACE(cut);
        Display display;
        display.resize(size);
        display.getView().setCentre(DVect(0.0, 0.0, 0.0));
        display.getView().setRadius(1.0);
        display.addPlotItem(new Square(cut));
        const int whole = redPixels(display.renderImage(size, false));
        ASSERT_GT(whole, 1000);

        // A plane through the middle of the square keeps one half of space.
        auto* plane = new TestPlane;
        display.addCutPlane(plane);
        plane->setOrigin(DVect(0.0, 0.0, 0.0));
        plane->setNormal(0, DVect(1.0, 0.0, 0.0));
        plane->setActive(true);
        const int cutPlane = redPixels(display.renderImage(size, false));
        if (cut) {
            EXPECT_NEAR(cutPlane, whole / 2, whole / 10);
        } else {
            EXPECT_EQ(cutPlane, whole);
        }

        // A clip box around the left quarter of the square applies whatever the item answers.
        auto* box = new ClipBox;
        box->setBox(DVect(-0.6, -0.6, -1.0), DVect(-0.3, 0.6, 1.0));
        box->setActive(true);
        display.addClipBox(box);
        plane->setActive(false);
        const int boxed = redPixels(display.renderImage(size, false));
        EXPECT_NEAR(boxed, whole / 4, whole / 10);
    }
}

}  // namespace displaypicking_test
