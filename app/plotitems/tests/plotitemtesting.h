#pragma once
// What the plot-item test programs share: the program's window with its kernel, an example
// dataset opened and run through the window as a user does (once per program), scopes that
// take the model description away or switch it to oil-field units, plot pages with items added
// from the registry, the items' primitives, captions, hover lines and stored bytes, and images
// of a page.  Every family's test program compiles this fixture, which also holds its main.

#include "guitesting.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/plotitem.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

class ZvMainWindow;

namespace didodave {
class Attribute;
class PlotModule;
class PlotPage;
} // namespace didodave

namespace voduzavavedur {
class FJoint;
class ICluster;
class IGlobal;
class Kernel;
class ModelData;
struct RunningModelView;
} // namespace voduzavavedur

namespace plotitemtest {

// ---- the model ----

// The shipped example datasets.
enum class Example {
    RadialPointInjection,  // one cluster in a 3 m cube, a growing disc of microcracks
    HorizontalWellStage,   // three clusters of one stage along a horizontal well
    SubLatticePumping,     // one cluster in a 1.2 m cube with the sub-lattice switched on
};

// The window (made on first use), its kernel and its model description.
ZvMainWindow& window();
voduzavavedur::Kernel& kernel();
voduzavavedur::ModelData& modelData();

// Opens a copy of the example through the window's Load state action (which keeps the pages)
// and runs it from the Start action for seconds of simulated time (the example's fixture span
// when 0), with histories sampled every 10 steps.  Runs once per program: a later call returns at once while the
// same example's running model is still there (and runs again after dropRunningModel or
// another example).  Fails the calling test and answers false when the run fails.
bool runExample(Example example = Example::SubLatticePumping, double seconds = 0.0);
// The simulated time the fixture runs an example for when no time is given (s).
double fixtureSpan(Example example);

// The running model, or null.
const voduzavavedur::IGlobal* global();
// What the running model holds, counted through the solver's interfaces.
struct ModelCounts {
    int nodes = 0;
    int springs = 0;
    int brokenSprings = 0;
    int fluidJoints = 0;         // joints of the fracture fluid network
    int pressurisedJoints = 0;   // fluid joints with a pressure above zero
    int clusters = 0;
    int historyRecords = 0;      // samples of the history container
    int exportZones = 0;         // zones of the lattice's export grid
    bool subLatticeActive = false;
};
ModelCounts modelCounts();

// Deletes the running model with the window's Reset model action, which keeps the dataset's
// description: the state "description without a running model".  The next runExample runs
// again.
void dropRunningModel();

// While it lives the kernel holds no model description (the state "no model"); the window's
// description comes back at its end.
class NoModelDescription {
public:
    NoModelDescription();
    ~NoModelDescription();
    NoModelDescription(const NoModelDescription&) = delete;
    NoModelDescription& operator=(const NoModelDescription&) = delete;

private:
    voduzavavedur::ModelData* saved_;
};

// While it lives the model description's oil-field units switch has the given state.
class UnitsSwitch {
public:
    explicit UnitsSwitch(bool fieldUnits);
    ~UnitsSwitch();
    UnitsSwitch(const UnitsSwitch&) = delete;
    UnitsSwitch& operator=(const UnitsSwitch&) = delete;

private:
    bool saved_;
};

// While it lives the active fluid joints of the first count springs (in spring order, only
// broken springs with brokenOnly) that have one in a cluster belong to no cluster, as cracks
// no cluster has reached yet; the joints stay active.  The clusters come back at its end.
// count() tells how many it took out.
class CracksApartFromTheirClusters {
public:
    CracksApartFromTheirClusters(int count, bool brokenOnly);
    ~CracksApartFromTheirClusters();
    CracksApartFromTheirClusters(const CracksApartFromTheirClusters&) = delete;
    CracksApartFromTheirClusters& operator=(const CracksApartFromTheirClusters&) = delete;
    int count() const { return static_cast<int>(taken_.size()); }

private:
    std::vector<std::pair<voduzavavedur::FJoint*, voduzavavedur::ICluster*>> taken_;  // a joint, its cluster
};

// ---- pages and items ----

// A test that works on a fresh plot page of its own, in a temporary working directory (the
// page's plot file goes there); the module is cleared before and after.
class PlotItemTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds an item to the test's page by registered type name or command keyword, as the
    // control panel's menu does (a clone of the prototype); fails the test and answers null
    // when no prototype has that name.
    didodave::PlotItem* add(const QString& typeNameOrKeyword);
    template <class T>
    T* addAs(const QString& typeNameOrKeyword) {
        auto* item = dynamic_cast<T*>(add(typeNameOrKeyword));
        EXPECT_NE(item, nullptr) << typeNameOrKeyword.toStdString() << " is not of the expected class";
        return item;
    }

    didodave::PlotModule* module = nullptr;
    didodave::PlotPage* page = nullptr;
    QTemporaryDir dir;

private:
    QString previous_;
};

// The registered prototype of that type name or keyword, or null.
const didodave::PlotItem* prototype(const QString& typeNameOrKeyword);

// Rebuilds the item's primitives now, as the page does when the item was marked.
void regenerate(didodave::PlotItem& item);

// The primitives of the item's display item by kind, and its pick points.
struct Primitives {
    int lines = 0;
    int triangles = 0;
    int quads = 0;
    int points = 0;
    int picks = 0;
    bool operator==(const Primitives&) const = default;
};
Primitives primitives(const didodave::PlotItem& item);
std::ostream& operator<<(std::ostream& os, const Primitives& p);

// One line the item wrote into the legend: its text, its indentation level and, for a colour
// swatch line, the swatch's colour (invalid otherwise).
struct CaptionLine {
    QString text;
    int level = 0;
    QColor swatch;
};
// The lines the item writes into a legend (its renderCaption), in order.
QList<CaptionLine> caption(didodave::PlotItem& item);
// Only the texts of caption(item).
QStringList captionTexts(didodave::PlotItem& item);

// The item's hover lines for an object number, and for a window point of the page's view at
// size (the object under that point, as the page picks it).
QStringList hover(const didodave::PlotItem& item, int objectNumber);
QStringList hoverAt(didodave::PlotPage& page, const didodave::PlotItem& item, const QSize& size, const QPoint& point);
// Where pick point n of the item lands in a picture of the page at size (pixels, y down).
QPoint pickPixel(didodave::PlotPage& page, const didodave::PlotItem& item, int n, const QSize& size);

// ---- settings ----

// How far otherValue moves a setting of each kind: a number by number plus relative times its
// size (an integer by one), a text by the suffix, a colour to color (or, from color, to
// otherColor), a vector by vector's components.
struct Moves {
    double number = 0.375;
    double relative = 0.25;
    QString suffix = QStringLiteral(" (edited)");
    QColor color = QColor(12, 34, 56);
    QColor otherColor = QColor(65, 43, 21);
    double vector[3] = {0.5, 1.5, 2.5};
};
// A value of the attribute's kind other than the one it holds, inside its range (stepping down
// where a step up leaves it, to the middle where both do); a choice is the next one, round; the
// held value when the attribute offers no other.
QVariant otherValue(const didodave::Attribute& a, const Moves& moves = Moves());
// A setting's value as text, numbers with every digit they hold.
QString settingText(const didodave::Attribute& a);

// The item's block as the plot files hold it.
QByteArray itemBytes(const didodave::PlotItem& item);
// Saves the item, restores the bytes into a fresh clone of its prototype and saves that
// again: the test fails unless both saves give the same bytes.  Answers the restored item.
std::unique_ptr<didodave::PlotItem> roundTrip(const didodave::PlotItem& item);

// The page rendered off screen at size (with legend and overlays).
QImage render(didodave::PlotPage& page, const QSize& size = QSize(640, 480));
// The page written by its own image writer into the screenshot folder as name.png and read
// back; a null image (and a test failure) when it was not written.
QImage writeImage(didodave::PlotPage& page, const QString& name, const QSize& size = QSize(800, 600));
// The folder of screenshots: build/screenshots beside the test program's bin folder.
QString screenshotFolder();
// fraxotest::shoot of the page widget into the screenshot folder (after a regeneration).
bool shoot(didodave::PlotPage& page, const QString& name);
// Points the page's view at the box of its items from the given direction (degrees about
// the screen's vertical and horizontal axes).
void lookAtItems(didodave::PlotPage& page, float turnX = 30.0f, float turnY = 20.0f);

// The pixels of the page's picture at size (white background, no legend) that are not white,
// after the view was pointed at the page's items: drawn whole, and under one cut plane of the
// page, made with the plot command as a user does, through the middle of the item's box (of
// the page's items for an item that takes no room of its own) across its longest side, with
// its normal one way and then the other.  The cut plane is deleted again after each.
struct CutPixels {
    int whole = 0;
    int cutOneWay = 0;
    int cutOtherWay = 0;
};
CutPixels pixelsUnderACutPlane(didodave::PlotPage& page, didodave::PlotItem& item, const QSize& size = QSize(480, 360));
// Expects the cut plane to take pixels of the item with its normal either way when the item is
// cut by cut planes, and none otherwise.
void expectCutByCutPlanes(const CutPixels& pixels, bool cut);

} // namespace plotitemtest
