// The model sketch on descriptions made in the tests and on the kernel's complete test dataset:
// each record is drawn where the description puts it, under its own legend entry, without any
// running model; entries switch groups off; settings and the list survive a plot file; cluster
// colours travel between items; a large description regenerates quickly.

#include "sketchtesting.h"

#include "common/modelread.h"
#include "lattice/sketch/plotitemsketchmodel.h"
#include "lattice/sketch/sketchbuilder.h"

#include "framework/src/cutplaneobjects.h"
#include "framework/src/plotpage.h"

#include "datafile/datafileload.h"
#include "facade/history.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "ostrel005_64/orientation.h"
#include "plendor005_64/attlist.h"

#include "gravik005_64/dialogservice.h"
#include "zvmainwindow.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <utility>

using kavoro::DVect;
using plotitems::PlotItemSketchModel;
using voduzavavedur::ModelData;

namespace sketchtest {

namespace {

constexpr double kDeg = std::numbers::pi / 180.0;

double axisDistance(const DVect& p, const DVect& a, const DVect& d) {
    const DVect r = p - a;
    return (r - d * r.dot(d)).mag();
}

// A cube model of 100 x 60 x 80 with nothing in it.
void cubeModel(ModelData& m) {
    m.modelType = ModelData::CubeModel;
    m.length = 100.0;
    m.width = 60.0;
    m.height = 80.0;
}

voduzavavedur::JointSetStat* statSet(ModelData& m, const DVect& at, int n, double spacing, double radius) {
    auto* set = new voduzavavedur::JointSetStat;
    set->referencePoint = at;
    set->number = n;
    set->spacing = voduzavavedur::Distribution(spacing, 0.0, "gauss");
    set->radius = voduzavavedur::Distribution(radius, 0.0, "gauss");
    set->dipAngle = voduzavavedur::Distribution(30.0, 0.0, "gauss");
    set->dipDirection = voduzavavedur::Distribution(45.0, 0.0, "gauss");
    m.jointSets.push_back(set);
    return set;
}

voduzavavedur::Seam* seam(ModelData& m, int type, int shape, const DVect& origin, double dip, double dipDirection,
                          double thickness, double length, double width) {
    auto* s = new voduzavavedur::Seam;
    s->setSeamType(type);
    s->setShape(shape);
    s->setOrigin(origin);
    s->setDip(dip);
    s->setDipDirection(dipDirection);
    s->setThickness(thickness);
    s->setLength(length);
    s->setWidth(width);
    m.seams.push_back(s);
    return s;
}

} // namespace

TEST_F(SketchTest, NoDescriptionDrawsNothing) {
    PlotItemSketchModel* item = addSketch();
    {
        UseDescription none(nullptr);
        item->regenerate();
    }
    EXPECT_EQ(item->shapes().polygonCount(), 0);
    EXPECT_TRUE(item->shapes().texts().empty());
    EXPECT_EQ(item->displayItem().primitiveCount(), 0);
    EXPECT_TRUE(item->displayItem().pickPoints().empty());
    EXPECT_TRUE(item->processMouseOver(0).isEmpty());
}

TEST_F(SketchTest, EmptyDescriptionShowsOnlyTheOrigin) {
    // Not a cube, no sub-lattice, no elements: the origin box and its text.
    ModelData m;
    m.modelType = ModelData::LopBenchModel;
    m.length = 150.0;
    m.width = 10.0;
    m.height = 10.0;
    m.subgridActive = false;
    PlotItemSketchModel* item = sketchOf(m);
    const SketchShapes& s = item->shapes();
    ASSERT_EQ(s.polygonCount(), 6);
    EXPECT_EQ(polygonsOf(*item, "Origin").size(), 6u);
    // L = 150: a box of 3 hanging from the origin, the text 2 above it.
    const Box b = boxOf(*item, polygonsOf(*item, "Origin"));
    EXPECT_EQ(b.lo, DVect(-3, -1.5, -3));
    EXPECT_EQ(b.hi, DVect(0, 1.5, 0));
    ASSERT_EQ(s.texts().size(), 1u);
    EXPECT_EQ(s.texts()[0].text, QStringLiteral("0,0,0"));
    EXPECT_EQ(s.texts()[0].position, DVect(2, 0, 2));
    EXPECT_EQ(s.texts()[0].entry, item->legendList().find(QStringLiteral("Rock")));
    // One pick point per polygon.
    EXPECT_EQ(int(item->displayItem().pickPoints().size()), s.polygonCount());
}

TEST_F(SketchTest, RockBoxOriginAndSubLatticeRegion) {
    struct Case {
        int type;
        bool subgrid;
        kavoro::DCube extent;
        int rockFaces;
        DVect subLo, subHi;
    };
    const Case cases[] = {
        {ModelData::CubeModel, false, kavoro::DCube(), 6, {}, {}},
        {ModelData::OtherModel, true, kavoro::DCube(-40, -10, -5, 5, -30, -20), 0, {-40, -5, -30}, {-10, 5, -20}},
        // Without an extent the sub-lattice is the model box.
        {ModelData::CubeModel, true, kavoro::DCube(), 6, {-100, -30, -80}, {0, 30, 0}},
    };
    for (const Case& c : cases) {
        ModelData m;
        cubeModel(m);
        m.modelType = c.type;
        m.subgridActive = c.subgrid;
        m.subgridExtent = c.extent;
        m.referencePoint = DVect(5, 0, 0);
        PlotItemSketchModel* item = sketchOf(m);
        EXPECT_EQ(item->rockFaces(), c.rockFaces);
        if (c.rockFaces > 0) {
            const Box rock = boxOf(*item, polygonsOf(*item, "Rock"));
            EXPECT_EQ(rock.lo, DVect(-100, -30, -80));
            EXPECT_EQ(rock.hi, DVect(0, 30, 0));
        }
        // L = 100: origin box of 2, and the text 0.5 above, on the side away from a positive x.
        const Box origin = boxOf(*item, polygonsOf(*item, "Origin"));
        EXPECT_EQ(origin.lo, DVect(-2, -1, -2));
        ASSERT_EQ(item->shapes().texts().size(), 1u);
        EXPECT_EQ(item->shapes().texts()[0].position, DVect(-0.5, 0, 0.5));
        const auto sub = polygonsOf(*item, "Sub-lattice grid");
        EXPECT_EQ(sub.size(), c.subgrid ? 6u : 0u);
        if (c.subgrid) {
            const Box b = boxOf(*item, sub);
            EXPECT_EQ(b.lo, c.subLo);
            EXPECT_EQ(b.hi, c.subHi);
        }
    }
}

TEST_F(SketchTest, StatisticalJointRowsAreCentredOnTheSetPoint) {
    // Spacing 2 and no spread: N = 3 at -2n, 0, +2n; N = 4 at -4n, -2n, 0, +2n.
    struct Case {
        int n;
        std::vector<double> offsets;
    };
    const Case cases[] = {{3, {-2, 0, 2}}, {4, {-4, -2, 0, 2}}, {1, {0}}, {0, {}}};
    for (const Case& c : cases) {
        ModelData m;
        cubeModel(m);
        const DVect at(-50, 0, -40);
        statSet(m, at, c.n, 2.0, 5.0);
        PlotItemSketchModel* item = sketchOf(m);
        const auto disks = polygonsOf(*item, "Joints");
        ASSERT_EQ(disks.size(), c.offsets.size());
        const DVect n(std::sin(45 * kDeg) * std::sin(30 * kDeg), std::cos(45 * kDeg) * std::sin(30 * kDeg),
                      std::cos(30 * kDeg));
        for (std::size_t i = 0; i < disks.size(); ++i) {
            const DVect centre = at + n * c.offsets[i];
            EXPECT_NEAR((item->shapes().centroid(disks[i]) - centre).mag(), 0.0, 1e-9);
            ASSERT_EQ(item->shapes().size(disks[i]), 16);
            for (const DVect& v : item->shapes().polygon(disks[i])) {
                EXPECT_NEAR((v - centre).dot(n), 0.0, 1e-9);
                EXPECT_NEAR((v - centre).mag(), 5.0, 1e-9);
            }
        }
    }
}

TEST_F(SketchTest, JointsOfEveryKindAreDrawnWhereTheirRecordsPutThem) {
    ModelData m;
    cubeModel(m);
    m.referencePoint = DVect(1000, 2000, 10);
    m.azimuth = 90.0;  // turns (x, y) into (-y, x)

    // A rectangular statistical set in global coordinates: the set's point turned and shifted,
    // its dip direction reduced by the azimuth; a zero radius would take the largest dimension.
    auto* rect = statSet(m, DVect(-2000, 1050, -20), 1, 0.0, 0.0);
    rect->usesGlobalCoordinate = true;
    rect->jointShape = voduzavavedur::JointSetStat::Rectangular;
    rect->length = 8.0;
    rect->width = 4.0;
    // 135 less the azimuth: a dip direction of 45 degrees in the model.
    rect->dipDirection = voduzavavedur::Distribution(135.0, 0.0, "gauss");
    // Single joints are drawn instead of the row; radius 0 gives the largest model dimension.
    auto* singles = statSet(m, DVect(0, 0, 0), 5, 1.0, 1.0);
    voduzavavedur::JointSetStat single;
    single.referencePoint = DVect(-1990, 1020, -30);
    single.dipAngle = voduzavavedur::Distribution(90.0, 0.0, "gauss");
    single.dipDirection = voduzavavedur::Distribution(0.0, 0.0, "gauss");
    single.radius = voduzavavedur::Distribution(0.0, 0.0, "gauss");
    singles->singleJoints.push_back(single);

    auto* fracman = new voduzavavedur::JointSetFracman;
    fracman->addFracture({DVect(-2000, 1010, 0), DVect(-2000, 1020, 0), DVect(-2010, 1020, -5)}, 0, 0, 0);
    m.jointSets.push_back(fracman);
    auto* dfn = new voduzavavedur::JointSetDFN;
    dfn->referencePoint = DVect(-2000, 1000, 10);
    dfn->triangles.push_back({DVect(-2001, 1001, 10), DVect(-2002, 1000, 9)});
    m.jointSets.push_back(dfn);
    auto* dxf = new voduzavavedur::JointSetDXF;
    dxf->usesGlobalCoordinate = true;
    dxf->faces.addFace(DVect(1001, 2003, 0), DVect(1002, 2003, 0), DVect(1001, 2004, 1));
    m.jointSets.push_back(dxf);
    auto* table = new voduzavavedur::JointSetRect;
    table->addFracture({DVect(-1, -1, -1), DVect(-2, -1, -1), DVect(-2, -2, -1), DVect(-1, -2, -1)}, 0, 0, 0);
    m.jointSets.push_back(table);

    PlotItemSketchModel* item = sketchOf(m);
    const SketchShapes& s = item->shapes();

    // Rotating (x, y) by 90 degrees gives (-y, x); then the reference point comes off.
    auto global = [&](const DVect& v) { return DVect(-v.y(), v.x(), v.z()) - m.referencePoint; };
    const auto joints = polygonsOf(*item, "Joints");
    ASSERT_EQ(joints.size(), 2u);
    // The rectangle: centred on the moved set point, 8 x 4, in the plane of dip 30 and dip
    // direction 135 - 90 degrees.
    const DVect centre = global(DVect(-2000, 1050, -20));
    EXPECT_NEAR((s.centroid(joints[0]) - centre).mag(), 0.0, 1e-9);
    const DVect n = kavoro::Orientation3::getNormFromDipDD(30 * kDeg, 45 * kDeg);
    const std::vector<DVect> corners = s.polygon(joints[0]);
    ASSERT_EQ(corners.size(), 4u);
    for (const DVect& v : corners) EXPECT_NEAR((v - centre).dot(n), 0.0, 1e-9);
    const double side1 = (corners[1] - corners[0]).mag(), side2 = (corners[2] - corners[1]).mag();
    EXPECT_NEAR(std::min(side1, side2), 4.0, 1e-9);
    EXPECT_NEAR(std::max(side1, side2), 8.0, 1e-9);
    // The single joint: a vertical disk facing north of radius 100.
    const DVect singleCentre = global(DVect(-1990, 1020, -30));
    EXPECT_NEAR((s.centroid(joints[1]) - singleCentre).mag(), 0.0, 1e-9);
    for (const DVect& v : s.polygon(joints[1])) {
        EXPECT_NEAR((v - singleCentre).mag(), 100.0, 1e-9);
        EXPECT_NEAR(v.y(), singleCentre.y(), 1e-9);
    }

    const auto frac = polygonsOf(*item, "Fracman DFN");
    ASSERT_EQ(frac.size(), 1u);
    const std::vector<DVect> fv = s.polygon(frac[0]);
    ASSERT_EQ(fv.size(), 3u);
    EXPECT_NEAR((fv[2] - global(DVect(-2010, 1020, -5))).mag(), 0.0, 1e-9);

    const auto tri = polygonsOf(*item, "DFN");
    ASSERT_EQ(tri.size(), 1u);
    const std::vector<DVect> tv = s.polygon(tri[0]);
    EXPECT_NEAR((tv[0] - global(DVect(-2000, 1000, 10))).mag(), 0.0, 1e-9);
    EXPECT_NEAR((tv[2] - global(DVect(-2002, 1000, 9))).mag(), 0.0, 1e-9);

    // DXF triangles are shifted first and turned afterwards.
    const auto layer = polygonsOf(*item, "DXF DFN");
    ASSERT_EQ(layer.size(), 1u);
    EXPECT_NEAR((s.polygon(layer[0])[2] - DVect(-4, 1, 1 - 10)).mag(), 0.0, 1e-9);

    // Rectangular sets are drawn as stored.
    const auto rects = polygonsOf(*item, "Rectangular DFN");
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_EQ(s.polygon(rects[0])[2], DVect(-2, -2, -1));
}

TEST_F(SketchTest, SeamsAndClosedVolumes) {
    ModelData m;
    cubeModel(m);
    // A horizontal plane seam 2 thick at z = -40: two faces at -39 and -41 filling the box's section.
    seam(m, 0, 0, DVect(-50, 0, -40), 0, 0, 2, 0, 0);
    // A plane that misses the box adds nothing.
    seam(m, 0, 0, DVect(-50, 0, 500), 0, 0, 2, 0, 0);
    // A closed box of length 0: drawn with half the model length.
    seam(m, 1, 0, DVect(-50, 0, -40), 0, 0, 4, 0, 10);
    // A full cylinder and a quarter cylinder, vertical (dip 90), 10 long, diameter 6.
    seam(m, 1, 1, DVect(-20, 10, -10), 90, 0, 6, 10, 360);
    seam(m, 1, 1, DVect(-60, -10, -10), 90, 0, 6, 10, 90);
    // A triangular volume of length 0 draws nothing; an excavation only creates its entry.
    seam(m, 1, 2, DVect(-50, 0, -40), 0, 0, 4, 0, 10);
    seam(m, 2, 0, DVect(-50, 0, -40), 0, 0, 4, 10, 10);
    auto* dxf = new voduzavavedur::SeamDXF;
    dxf->setUsesGlobalCoordinate(false);
    dxf->surface.addFace(DVect(-1, 0, -1), DVect(-2, 0, -1), DVect(-1, 1, -2));
    dxf->surface.addFace(DVect(-3, 0, -1), DVect(-2, 0, -1), DVect(-1, 1, -2));
    m.seams.push_back(dxf);

    PlotItemSketchModel* item = sketchOf(m);
    const SketchShapes& s = item->shapes();

    const auto plane = polygonsOf(*item, "Seams");
    ASSERT_EQ(plane.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        const Box b = boxOf(*item, {plane[i]});
        EXPECT_NEAR(b.lo.z(), i == 0 ? -39 : -41, 1e-9);
        EXPECT_NEAR(b.hi.z(), b.lo.z(), 1e-9);
        EXPECT_NEAR(b.lo.x(), -100, 1e-9);
        EXPECT_NEAR(b.hi.y(), 30, 1e-9);
    }

    const auto closed = polygonsOf(*item, "Closed Volume seams");
    // Box 6 + full cylinder (24 mantle + 2 caps) + quarter (6 mantle + 2 cut faces + 2 caps).
    ASSERT_EQ(closed.size(), 6u + 26u + 10u);
    const Box slab = boxOf(*item, {closed.begin(), closed.begin() + 6});
    EXPECT_NEAR(slab.hi.z() - slab.lo.z(), 4.0, 1e-9);
    EXPECT_NEAR(std::max(slab.hi.x() - slab.lo.x(), slab.hi.y() - slab.lo.y()), 50.0, 1e-9);

    // The full cylinder: from its centre 10 down, every mantle corner 3 from the axis; round
    // caps of 25 points whose first and last coincide.
    const DVect axisTop(-20, 10, -10), down(0, 0, -1);
    for (std::size_t i = 6; i < 30; ++i)
        for (const DVect& v : s.polygon(closed[i])) {
            EXPECT_NEAR(axisDistance(v, axisTop, down), 3.0, 1e-9);
            EXPECT_GE(v.z(), -20 - 1e-9);
            EXPECT_LE(v.z(), -10 + 1e-9);
        }
    for (std::size_t i : {30u, 31u}) {
        const std::vector<DVect> cap = s.polygon(closed[i]);
        ASSERT_EQ(cap.size(), 25u);
        EXPECT_NEAR((cap.front() - cap.back()).mag(), 0.0, 1e-9);
    }
    // The quarter: its caps start and end at the axis.
    const std::vector<DVect> sector = s.polygon(closed[41]);
    EXPECT_EQ(sector.front(), sector.back());
    EXPECT_NEAR(axisDistance(sector.front(), DVect(-60, -10, -10), down), 0.0, 1e-9);

    EXPECT_TRUE(polygonsOf(*item, "Excavation").empty());
    EXPECT_GE(item->legendList().find(QStringLiteral("Excavation")), 0);
    const auto dxfFaces = polygonsOf(*item, "DXF seams");
    ASSERT_EQ(dxfFaces.size(), 2u);
    EXPECT_EQ(s.polygon(dxfFaces[1])[0], DVect(-3, 0, -1));
}

TEST_F(SketchTest, ResolutionAndDepletionDomains) {
    ModelData m;
    cubeModel(m);
    seam(m, 0, 0, DVect(-50, 0, -40), 0, 0, 6, 0, 0);
    voduzavavedur::ResolutionSpecification named;
    named.name = QStringLiteral("fine");
    named.seamType = 0;
    named.originUp = -20;
    named.thickness = 2;
    voduzavavedur::ResolutionSpecification unnamed;
    unnamed.seamType = 1;
    unnamed.shape = 0;
    unnamed.originEast = -50;
    unnamed.originUp = -40;
    unnamed.thickness = 2;
    unnamed.length = 10;
    unnamed.width = 10;
    m.resolutionSpecifications = {named, unnamed};
    voduzavavedur::DepletionSpecification vertical;
    vertical.layerName = QStringLiteral("None");
    vertical.originUp = -100;
    vertical.height = 20;
    vertical.radius1 = 5;
    vertical.radius2 = 10;
    voduzavavedur::DepletionSpecification onSeam;
    onSeam.layerName = QStringLiteral("1");
    onSeam.originEast = -30;
    onSeam.radius1 = 1;
    onSeam.radius2 = 2;
    m.depletionSpecifications = {vertical, onSeam};

    PlotItemSketchModel* item = sketchOf(m);
    const SketchShapes& s = item->shapes();
    EXPECT_EQ(polygonsOf(*item, "Resolution - fine").size(), 2u);
    EXPECT_EQ(polygonsOf(*item, "Closed Vol. Resolution Domain").size(), 6u);

    // Two coaxial vertical cylinders from z -90 down to -110, of radii 5 and 10.
    const auto none = polygonsOf(*item, "Depletion Domain");
    ASSERT_EQ(none.size(), 2u * 26u);
    for (std::size_t i = 0; i < none.size(); ++i) {
        const double r = i < 26 ? 5.0 : 10.0;
        for (const DVect& v : s.polygon(none[i])) {
            EXPECT_LE(axisDistance(v, DVect(0, 0, -90), DVect(0, 0, -1)), r + 1e-9);
            EXPECT_GE(v.z(), -110 - 1e-9);
            EXPECT_LE(v.z(), -90 + 1e-9);
        }
        if (i < 24) {
            EXPECT_NEAR(axisDistance(s.polygon(none[i])[0], DVect(0, 0, -90), DVect(0, 0, -1)), r, 1e-9);
        }
    }
    // Across the horizontal seam: a vertical axis from the seam's centre height plus half its
    // thickness (-37), as long as the seam is thick.
    const auto across = polygonsOf(*item, "Depletion Domain-1");
    ASSERT_EQ(across.size(), 2u * 26u);
    const Box b = boxOf(*item, across);
    EXPECT_NEAR(b.hi.z(), -37, 1e-9);
    EXPECT_NEAR(b.lo.z(), -43, 1e-9);
    EXPECT_NEAR(b.hi.x(), -28, 1e-9);

    // Switching the resolution domains off hides every one of them.
    item->attribute(QStringLiteral("Display Resolution Domains"))->setValue(false);
    item->regenerate();
    EXPECT_TRUE(polygonsOf(*item, "Resolution - fine").empty());
    EXPECT_TRUE(polygonsOf(*item, "Closed Vol. Resolution Domain").empty());
    EXPECT_FALSE(polygonsOf(*item, "Depletion Domain").empty());
}

TEST_F(SketchTest, InvalidDepletionLayerWarnsOnceAndEndsTheDepletionStep) {
    ModelData m;
    cubeModel(m);
    seam(m, 0, 0, DVect(-50, 0, -40), 0, 0, 6, 0, 0);
    voduzavavedur::DepletionSpecification bad;
    bad.layerName = QStringLiteral("2");
    bad.radius1 = 1;
    bad.radius2 = 2;
    voduzavavedur::DepletionSpecification later;
    later.layerName = QStringLiteral("None");
    later.height = 5;
    later.radius1 = 1;
    later.radius2 = 2;
    m.depletionSpecifications = {later, bad, later};
    m.histories.push_back({});
    m.histories.back().type = voduzavavedur::History::FluidPressure;

    RecordingDialogs dialogs;
    PlotItemSketchModel* item = sketchOf(m);
    // The domain before the invalid one is drawn, the one after it is not; later steps still run.
    EXPECT_EQ(polygonsOf(*item, "Depletion Domain").size(), 2u * 26u);
    EXPECT_EQ(polygonsOf(*item, "Fluid pressure history").size(), 0u);  // histories carry no entry
    EXPECT_EQ(item->shapes().texts().size(), 2u);
    // The box comes once the build is over, from the event loop.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogs.messages.empty(); }, 5000));
    ASSERT_EQ(dialogs.messages.size(), 1);
    EXPECT_EQ(dialogs.messages[0].first, QStringLiteral("Depletion"));
    EXPECT_EQ(dialogs.messages[0].second, QStringLiteral("Invalid layer specification '2' for depletion index '2'"));
    // The same data again: no second box.
    {
        UseDescription use(&m);
        item->regenerate();
    }
    // A box would be on its way by now: what the build posted is delivered.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(dialogs.messages.size(), 1);
}

// A dataset opened in the window with a cluster of an unknown shape code: the sketch on the
// page still draws the other clusters, lists the odd one, and says why it is missing under
// the cluster's own name.
TEST_F(SketchTest, AClusterOfAnUnknownShapeIsLeftOutWithAMessage) {
    QFile source(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"));
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    QByteArray xml = source.readAll();
    const QByteArray shape = "<item name=\"shape\" type=\"int\">0</item>";
    const qsizetype second = xml.indexOf(shape, xml.indexOf(shape) + 1);
    ASSERT_GT(second, 0);
    xml.replace(second, shape.size(), "<item name=\"shape\" type=\"int\">2</item>");
    const QString copy = dir.filePath(QStringLiteral("stage.xml"));
    QFile out(copy);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    ASSERT_EQ(out.write(xml), xml.size());
    out.close();

    PlotItemSketchModel* item = addSketch();
    ASSERT_NE(item, nullptr);
    fraxotest::ScriptedDialogs& dialogs = fraxotest::dialogs();
    dialogs.clear();
    dialogs.answerFile(copy);
    fraxotest::trigger(plotitemtest::window().loadStateAction);
    const ModelData* model = plotitemtest::kernel().modelData();
    ASSERT_NE(model, nullptr);
    ASSERT_EQ(model->boreholes.size(), 1u);
    ASSERT_EQ(model->boreholes[0].segments.at(0).clusters.size(), 3u);
    ASSERT_EQ(model->boreholes[0].segments[0].clusters[1].shape, 2);
    plotitemtest::regenerate(*item);
    const QString names[] = {plotitems::SketchBuilder::clusterEntryName(*model, 1, 1, 1),
                             plotitems::SketchBuilder::clusterEntryName(*model, 1, 1, 2),
                             plotitems::SketchBuilder::clusterEntryName(*model, 1, 1, 3)};
    EXPECT_FALSE(polygonsOf(*item, names[0]).empty());
    EXPECT_GE(item->legendList().find(names[1]), 0) << "the cluster stays in the legend";
    EXPECT_TRUE(polygonsOf(*item, names[1]).empty());
    EXPECT_FALSE(polygonsOf(*item, names[2]).empty());
    EXPECT_FALSE(polygonsOf(*item, "Boreholes").empty());
    // The box comes once the build is over, from the event loop.
    const auto told = [&] {
        for (const auto& a : dialogs.asked())
            if (a.text == QStringLiteral("Invalid cluster shape")) return true;
        return false;
    };
    ASSERT_TRUE(fraxotest::waitFor(told, 5000)) << dialogs.transcript().toStdString();
    int boxes = 0;
    for (const auto& a : dialogs.asked())
        if (a.text == QStringLiteral("Invalid cluster shape")) {
            ++boxes;
            EXPECT_EQ(a.title, names[1]);
        }
    EXPECT_EQ(boxes, 1) << dialogs.transcript().toStdString();
    dialogs.clear();
    plotitemtest::lookAtItems(*page);
    EXPECT_TRUE(plotitemtest::shoot(*page, QStringLiteral("sketch-invalid-cluster-shape")));
}

TEST_F(SketchTest, HistoryLocations) {
    ModelData m;
    cubeModel(m);  // smallest dimension 60: markers of 3
    m.referencePoint = DVect(10, 0, 0);
    voduzavavedur::ZvBorehole well;
    voduzavavedur::Segment seg;
    seg.clusters.resize(2);
    seg.clusters[0].radius = 2.0;
    seg.clusters[1].radius = 1.0;  // the smallest: spheres of 0.2
    well.segments.push_back(seg);
    m.boreholes.push_back(well);
    auto history = [&](voduzavavedur::History::HistType type, const QString& name, const DVect& at) {
        voduzavavedur::History h;
        h.type = type;
        h.name = name;
        h.referencePoint = at;
        m.histories.push_back(h);
    };
    history(voduzavavedur::History::FluidPressure, QStringLiteral("p1"), DVect(-20, 5, -30));
    history(voduzavavedur::History::FluidPressure, QStringLiteral("p2"), DVect(-40, 5, -30));
    history(voduzavavedur::History::TotalOutflow, QStringLiteral("out"), DVect(0, -5, 2));
    history(voduzavavedur::History::HistType(14), QStringLiteral("none"), DVect(0, 0, 0));

    PlotItemSketchModel* item = sketchOf(m);
    const SketchShapes& s = item->shapes();
    // Both pressure histories share one entry; a code without a type has the empty title.
    EXPECT_GE(item->legendList().find(QStringLiteral("Fluid pressure history")), 0);
    EXPECT_GE(item->legendList().find(QString()), 0);
    EXPECT_GE(item->legendList().find(QStringLiteral("Outflow history")), 0);
    // Texts: the origin, then one name per history.
    ASSERT_EQ(s.texts().size(), 5u);
    const auto markers = polygonsWithEntry(*item, -1);
    ASSERT_EQ(markers.size(), 288u + 288u + 6u + 6u);
    // Point histories: spheres at the point less the model's reference point.
    const Box sphere = boxOf(*item, {markers.begin(), markers.begin() + 288});
    EXPECT_NEAR(((sphere.lo + sphere.hi) / 2.0 - DVect(-30, 5, -30)).mag(), 0.0, 1e-9);
    for (const DVect& v : s.polygon(markers[0])) EXPECT_NEAR((v - DVect(-30, 5, -30)).mag(), 0.2, 1e-9);
    EXPECT_EQ(s.texts()[1].text, QStringLiteral("p1"));
    EXPECT_NEAR((s.texts()[1].position - DVect(-30, 5 + 3.3, -30 + 3.3)).mag(), 0.0, 1e-9);
    // Other histories: a box of 3 whose corner moved half a marker, inwards for x = 0 (< 0.001).
    const Box outflow = boxOf(*item, {markers.begin() + 576, markers.begin() + 582});
    EXPECT_NEAR(outflow.hi.x(), 1.5, 1e-9);
    EXPECT_NEAR(outflow.hi.z(), 0.5, 1e-9);
    EXPECT_NEAR(outflow.lo.x(), -1.5, 1e-9);
    EXPECT_EQ(s.texts()[3].text, QStringLiteral("out"));
    EXPECT_NEAR((s.texts()[3].position - DVect(1.5, -3.5 + 3.3, 0.5 + 3.3)).mag(), 0.0, 1e-9);

    // Hiding history locations hides every history entry, and only those.
    item->attribute(QStringLiteral("Display History Location"))->setValue(false);
    item->regenerate();
    EXPECT_TRUE(polygonsWithEntry(*item, -1).empty());
    EXPECT_EQ(item->shapes().texts().size(), 1u);
    EXPECT_FALSE(item->legendList().getBool(item->legendList().find(QStringLiteral("Fluid pressure history"))));
}

// A history of a cluster samples no point of its own: its marker and name stand at the cluster
// its key names (turned and moved like the cluster when the well is given in global
// coordinates), and at its own point when the key names no cluster.
TEST_F(SketchTest, AClustersHistoryIsMarkedAtItsCluster) {
    ModelData m;
    cubeModel(m);  // markers of 3, text 3.3 above and beside the marker's base
    m.referencePoint = DVect(10, 0, 0);
    voduzavavedur::ZvBorehole local;
    voduzavavedur::Segment seg;
    seg.clusters.resize(2);
    seg.clusters[0].originEast = -20;
    seg.clusters[0].originNorth = 4;
    seg.clusters[0].originUp = -25;
    seg.clusters[1].originEast = -35;
    seg.clusters[1].originNorth = -6;
    seg.clusters[1].originUp = -40;
    for (auto& c : seg.clusters) c.radius = 1.0;
    local.segments.push_back(seg);
    m.boreholes.push_back(local);
    voduzavavedur::ZvBorehole global = local;
    global.usesGlobalCoordinate = true;
    m.boreholes.push_back(global);
    using voduzavavedur::History;
    const struct {
        History::HistType type;
        const char* cluster;
        DVect base;  // where the marker's text is based
    } cases[] = {
        {History::ClusterPressure, "1-1-2", DVect(-35, -6, -40)},
        {History::ClusterVolume, "1-1-1", DVect(-20, 4, -25)},
        // A box marker: its corner half a marker inwards from the cluster.
        {History::FractureArea, "1-1-2", DVect(-35 + 1.5, -6 + 1.5, -40 + 1.5)},
        // The well's coordinates are global: the cluster less the model's reference point.
        {History::ClusterPressureDrop, "2-1-1", DVect(-30, 4, -25)},
        // No such cluster: the history's own point (0, 0, 0) less the reference point.
        {History::ClusterPressure, "3-1-1", DVect(-10, 0, 0)},
        {History::ClusterPressure, "1-1-3", DVect(-10, 0, 0)},
    };
    for (const auto& c : cases) {
        History h;
        h.type = c.type;
        h.name = QString::fromLatin1(c.cluster);
        h.clusterIndex = QString::fromLatin1(c.cluster);
        m.histories.push_back(h);
    }
    PlotItemSketchModel* item = sketchOf(m);
    const SketchShapes& s = item->shapes();
    ASSERT_EQ(s.texts().size(), 1 + std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].cluster);
        EXPECT_EQ(s.texts()[1 + i].text, QString::fromLatin1(cases[i].cluster));
        EXPECT_NEAR((s.texts()[1 + i].position - (cases[i].base + DVect(0, 3.3, 3.3))).mag(), 0.0, 1e-9);
    }
}

TEST_F(SketchTest, BoreholesTunnelsAndClusters) {
    for (bool field : {false, true}) {
        ModelData m;
        cubeModel(m);
        m.useFieldUnits = field;
        voduzavavedur::ZvBorehole well;
        well.name = QStringLiteral("W");
        well.radius = 6.0;
        voduzavavedur::Segment cased;
        cased.setEnds(DVect(-50, 0, 0), DVect(-50, 0, -40));
        voduzavavedur::Cluster sphere;
        sphere.originEast = -50;
        sphere.originUp = -30;
        sphere.radius = 1.5;
        sphere.stageName = QStringLiteral("S1");
        voduzavavedur::Cluster cylinder = sphere;
        cylinder.shape = voduzavavedur::Cluster::Cylindrical;
        cylinder.cylinderLength = 4;
        cylinder.originUp = -20;
        voduzavavedur::Cluster odd = sphere;
        odd.shape = 7;
        cased.clusters = {sphere, cylinder, odd};
        voduzavavedur::Segment open;
        open.type = voduzavavedur::Segment::OpenHole;
        open.setEnds(DVect(-50, 0, -40), DVect(-50, 0, -60));
        open.openHoleTopRadius = 4;
        open.openHoleBottomRadius = 3;
        voduzavavedur::Segment perforated;
        perforated.type = voduzavavedur::Segment::PerforationTunnels;
        perforated.setEnds(DVect(-50, 0, -60), DVect(-50, 0, -70));
        perforated.tunnelsPerLength = 0.5;
        perforated.tunnelsPerPlane = 2;
        perforated.tunnelLength = 3;
        perforated.tunnelRadius = 0.2;
        perforated.tunnelTipRadius = 0.1;
        voduzavavedur::Segment unknown;
        unknown.type = 5;
        unknown.setEnds(DVect(-10, 0, 0), DVect(-10, 0, -5));
        well.segments = {cased, open, perforated, unknown};
        m.boreholes.push_back(well);

        PlotItemSketchModel* item = sketchOf(m);
        const SketchShapes& s = item->shapes();
        const double scale = field ? 1.0 / 12.0 : 1.0;

        const auto casedTube = polygonsOf(*item, "Boreholes");
        ASSERT_EQ(casedTube.size(), 20u);
        for (int p : casedTube)
            for (const DVect& v : s.polygon(p))
                EXPECT_NEAR(axisDistance(v, DVect(-50, 0, 0), DVect(0, 0, -1)), 6.0 * scale, 1e-9);
        // The open hole is a cone from its top radius to its bottom radius.
        const auto cone = polygonsOf(*item, "Open-hole Completion");
        ASSERT_EQ(cone.size(), 20u);
        const std::vector<DVect> q = s.polygon(cone[0]);
        EXPECT_NEAR(axisDistance(q[0], DVect(-50, 0, 0), DVect(0, 0, -1)), 4.0 * scale, 1e-9);
        EXPECT_NEAR(axisDistance(q[3], DVect(-50, 0, 0), DVect(0, 0, -1)), 3.0 * scale, 1e-9);
        // The perforated segment: its tunnels, then its own tube.
        const int tunnels = int(voduzavavedur::PerfTunnelDesign::calculatePerforatedTunnels(&perforated, false).size());
        ASSERT_GT(tunnels, 0);
        EXPECT_EQ(polygonsOf(*item, "Perforation Tunnel").size(), std::size_t(20 * (tunnels + 1)));
        // A segment of another type is drawn under the list's first entry.
        EXPECT_EQ(polygonsOf(*item, "Rock").size(), 6u + 20u);

        // The clusters: a sphere and a cylinder along the segment; the odd shape is skipped.
        const auto first = polygonsOf(*item, "Stage-W-S1-1-1");
        ASSERT_EQ(first.size(), 288u);
        for (int p : first)
            for (const DVect& v : s.polygon(p)) EXPECT_NEAR((v - DVect(-50, 0, -30)).mag(), 1.5, 1e-9);
        const auto second = polygonsOf(*item, "Stage-W-S1-1-2");
        ASSERT_EQ(second.size(), 24u);
        const Box c = boxOf(*item, second);
        EXPECT_NEAR(c.lo.z(), -22, 1e-9);
        EXPECT_NEAR(c.hi.z(), -18, 1e-9);
        EXPECT_TRUE(polygonsOf(*item, "Stage-W-S1-1-3").empty());

        // Hiding "Rock" hides the box and the odd segment.
        item->legendList().setBool(item->legendList().find(QStringLiteral("Rock")), false);
        item->regenerate();
        EXPECT_TRUE(polygonsOf(*item, "Rock").empty());
        EXPECT_EQ(item->rockFaces(), 0);
    }
}

TEST_F(SketchTest, HiddenEntriesSkipTheirGroupsOnly) {
    ModelData m;
    cubeModel(m);
    statSet(m, DVect(-50, 0, -40), 2, 3.0, 4.0);
    statSet(m, DVect(-50, 0, -40), 1, 3.0, 4.0);
    auto* table = new voduzavavedur::JointSetRect;
    table->addFracture({DVect(-1, -1, -1), DVect(-2, -1, -1), DVect(-2, -2, -1)}, 0, 0, 0);
    m.jointSets.push_back(table);
    PlotItemSketchModel* item = sketchOf(m);
    ASSERT_EQ(polygonsOf(*item, "Joints").size(), 3u);
    item->legendList().setBool(item->legendList().find(QStringLiteral("Joints")), false);
    {
        UseDescription use(&m);
        item->regenerate();
    }
    EXPECT_TRUE(polygonsOf(*item, "Joints").empty());
    EXPECT_EQ(polygonsOf(*item, "Rectangular DFN").size(), 1u);
    EXPECT_EQ(polygonsOf(*item, "Rock").size(), 6u);
}

TEST_F(SketchTest, CompleteDatasetDrawsEveryRecord) {
    ModelData m;
    loadDataset(QStringLiteral(FRAXO_KERNEL_TEST_DATA "/complete.xml"), m);
    PlotItemSketchModel* item = sketchOf(m);

    // Counts worked out from the description's own records.
    std::size_t fracman = 0, dfn = 0, dxf = 0, rect = 0;
    for (const voduzavavedur::JointSet* set : m.jointSets) {
        if (auto* f = dynamic_cast<const voduzavavedur::JointSetFracman*>(set)) fracman += f->fractures.size();
        if (auto* d = dynamic_cast<const voduzavavedur::JointSetDFN*>(set)) dfn += d->triangles.size();
        if (auto* x = dynamic_cast<const voduzavavedur::JointSetDXF*>(set)) dxf += x->faces.facets.size();
        if (auto* r = dynamic_cast<const voduzavavedur::JointSetRect*>(set)) rect += r->fractures.size();
    }
    EXPECT_GT(fracman + dfn + dxf + rect, 0u);
    EXPECT_EQ(polygonsOf(*item, "Fracman DFN").size(), fracman);
    EXPECT_EQ(polygonsOf(*item, "DFN").size(), dfn);
    EXPECT_EQ(polygonsOf(*item, "DXF DFN").size(), dxf);
    EXPECT_EQ(polygonsOf(*item, "Rectangular DFN").size(), rect);

    std::size_t segments[3] = {0, 0, 0}, clusters = 0;
    for (const auto& b : m.boreholes)
        for (const auto& s : b.segments) {
            if (s.type >= 0 && s.type <= 2) ++segments[s.type];
            clusters += s.clusters.size();
        }
    EXPECT_EQ(polygonsOf(*item, "Boreholes").size(), 20 * segments[0]);
    EXPECT_EQ(polygonsOf(*item, "Open-hole Completion").size(), 20 * segments[1]);
    EXPECT_GT(clusters, 0u);
    std::size_t clusterPolygons = 0;
    for (int i = 0; i < item->legendList().count(); ++i)
        if (item->legendList().text(i).startsWith(QStringLiteral("Stage-")))
            clusterPolygons += polygonsOf(*item, item->legendList().text(i)).size();
    EXPECT_GE(clusterPolygons, 24 * clusters);

    // Every seam type in the file has its entry; every history its name.
    for (const voduzavavedur::Seam* seam : m.seams) {
        const char* names[] = {"Seams", "Closed Volume seams", "Excavation", "DXF seams"};
        const int type = seam->getSeamType();
        if (type >= 0 && type <= 3) {
            EXPECT_GE(item->legendList().find(QString::fromLatin1(names[type])), 0);
        }
    }
    for (const auto& r : m.resolutionSpecifications)
        EXPECT_FALSE(polygonsOf(*item, plotitems::SketchBuilder::resolutionEntryName(r)).empty());
    // The origin's text, then every history's name in order.
    EXPECT_FALSE(m.histories.empty());
    ASSERT_EQ(item->shapes().texts().size(), 1 + m.histories.size());
    for (std::size_t i = 0; i < m.histories.size(); ++i)
        EXPECT_EQ(item->shapes().texts()[1 + i].text, m.histories[i].name);
}

TEST_F(SketchTest, SettingsAndListSurviveAPlotFile) {
    ModelData m;
    cubeModel(m);
    voduzavavedur::History h;
    h.type = voduzavavedur::History::XVelocity;
    h.name = QStringLiteral("v");
    m.histories.push_back(h);
    PlotItemSketchModel* item = sketchOf(m);
    item->attribute(QStringLiteral("Display History Location"))->setValue(false);
    item->legendList().setColor(item->legendList().find(QStringLiteral("Origin")), QColor(1, 2, 3));

    const QByteArray first = saved(*item);
    PlotItemSketchModel* copy = addSketch();
    {
        UseDescription use(&m);
        restoreInto(*copy, first);
        copy->regenerate();
    }
    EXPECT_EQ(saved(*copy), first);
    EXPECT_FALSE(copy->displayHistory());
    EXPECT_EQ(copy->legendList().getColor(copy->legendList().find(QStringLiteral("Origin"))), QColor(1, 2, 3));
    EXPECT_FALSE(copy->legendList().getBool(copy->legendList().find(QStringLiteral("X-vel. history"))));
    EXPECT_EQ(copy->shapes().texts().size(), 1u);

    // A damaged block leaves the item as it was.
    QByteArray damaged = first;
    damaged.chop(6);
    PlotItemSketchModel* other = addSketch();
    const QByteArray before = saved(*other);
    EXPECT_ANY_THROW(restoreInto(*other, damaged));
    EXPECT_EQ(saved(*other), before);
}

// A history or a resolution domain deleted from the description leaves the legend's list at
// the next drawing: no swatch, and not in the saved list, so a reopened page does not bring it
// back.  What stays keeps its colour and switch.
TEST_F(SketchTest, DeletedRecordsLeaveTheListAndTheSavedPage) {
    ModelData m;
    cubeModel(m);
    for (const auto& [type, name] : {std::pair{voduzavavedur::History::XVelocity, "v"},
                                     std::pair{voduzavavedur::History::Temperature, "t"}}) {
        voduzavavedur::History h;
        h.type = type;
        h.name = QString::fromLatin1(name);
        m.histories.push_back(h);
    }
    voduzavavedur::ResolutionSpecification domain;
    domain.name = QStringLiteral("near the well");
    domain.length = domain.width = domain.thickness = 10.0;
    m.resolutionSpecifications.push_back(domain);
    PlotItemSketchModel* item = sketchOf(m);
    const QString velocity = plotitems::SketchBuilder::historyTitle(voduzavavedur::History::XVelocity);
    const QString temperature = plotitems::SketchBuilder::historyTitle(voduzavavedur::History::Temperature);
    const QString resolution = plotitems::SketchBuilder::resolutionEntryName(domain);
    didodave::AttList& list = item->legendList();
    for (const QString& entry : {velocity, temperature, resolution}) ASSERT_GE(list.find(entry), 0) << entry.toStdString();
    list.setColor(list.find(temperature), QColor(10, 20, 30));
    list.setBool(list.find(temperature), false);

    m.histories.erase(m.histories.begin());
    m.resolutionSpecifications.clear();
    {
        UseDescription use(&m);
        item->regenerate();
    }
    EXPECT_LT(list.find(velocity), 0);
    EXPECT_LT(list.find(resolution), 0);
    ASSERT_GE(list.find(temperature), 0);
    EXPECT_EQ(list.getColor(list.find(temperature)), QColor(10, 20, 30));
    EXPECT_FALSE(list.getBool(list.find(temperature)));
    for (const char* first : {"Rock", "Origin", "Sub-lattice grid"}) EXPECT_GE(list.find(QString::fromLatin1(first)), 0);
    // The shapes are drawn under the entries' new numbers: the rock's faces in the rock's colour.
    EXPECT_EQ(item->rockFaces(), 6);
    for (int p = 0; p < item->rockFaces(); ++p) EXPECT_EQ(item->shapes().entry(p), list.find(QStringLiteral("Rock")));

    // Saved and restored on a description without them, the list does not hold them either.
    const QByteArray bytes = saved(*item);
    PlotItemSketchModel* reopened = addSketch();
    {
        UseDescription use(&m);
        restoreInto(*reopened, bytes);
        reopened->regenerate();
    }
    EXPECT_LT(reopened->legendList().find(velocity), 0);
    EXPECT_LT(reopened->legendList().find(resolution), 0);
    EXPECT_EQ(saved(*reopened), bytes);
}

TEST_F(SketchTest, ClusterColoursTravelBetweenItems) {
    ModelData m;
    cubeModel(m);
    voduzavavedur::ZvBorehole well;
    well.name = QStringLiteral("W");
    voduzavavedur::Segment seg;
    seg.clusters.resize(1);
    seg.clusters[0].radius = 1;
    well.segments.push_back(seg);
    m.boreholes.push_back(well);
    PlotItemSketchModel* a = sketchOf(m);
    PlotItemSketchModel* b = sketchOf(m);
    int broadcasts = 0;
    const auto counter = QObject::connect(&plotitems::GroupColors::instance(),
                                          &plotitems::GroupColors::groupColorChanged, [&] { ++broadcasts; });
    const QString name = QStringLiteral("Stage-W-1-1");
    ASSERT_GE(a->legendList().find(name), 0);
    a->legendList().setColor(a->legendList().find(name), QColor(200, 10, 10));
    QObject::disconnect(counter);
    EXPECT_EQ(b->legendList().getColor(b->legendList().find(name)), QColor(200, 10, 10));
    // One broadcast: the colour coming back to its origin changes nothing more.
    EXPECT_EQ(broadcasts, 1);
    // Other plot items' names reach the sketch the same way; unknown names change nothing.
    plotitems::GroupColors::instance().setGroupColor(QColor(0, 0, 255), name);
    EXPECT_EQ(a->legendList().getColor(a->legendList().find(name)), QColor(0, 0, 255));
    const int count = a->legendList().count();
    plotitems::GroupColors::instance().setGroupColor(QColor(0, 0, 255), QStringLiteral("Stage-nothing"));
    EXPECT_EQ(a->legendList().count(), count);
}

TEST_F(SketchTest, LargeDescriptionRegeneratesQuickly) {
    ModelData m;
    cubeModel(m);
    fillLarge(m, 300, 300);
    PlotItemSketchModel* item = addSketch();
    UseDescription use(&m);
    item->regenerate();  // creates the entries
    QElapsedTimer timer;
    timer.start();
    constexpr int kRounds = 5;
    for (int i = 0; i < kRounds; ++i) item->regenerate();
    const double ms = double(timer.nsecsElapsed()) / 1e6 / kRounds;
    std::printf("sketch of 300 joints and 300 clusters: %d polygons in %.1f ms\n", item->shapes().polygonCount(), ms);
    EXPECT_GT(item->shapes().polygonCount(), 300 * 288);
    EXPECT_LT(ms, 100.0);
}

} // namespace sketchtest

namespace sketchtest {

// A picture of the sketch of every shipped example.
// The sketch's faces are translucent: through the rock box the page shows a blend of the box's
// colour and the background, and what lies inside the box shows through its near face.
TEST_F(SketchTest, FacesAreTranslucentSoTheInsideShowsThrough) {
    ModelData m;
    cubeModel(m);
    m.subgridActive = false;
    PlotItemSketchModel* item = sketchOf(m);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->transparencyActive());
    EXPECT_EQ(item->transparency(), 75);
    EXPECT_EQ(item->getAlpha(), 64);
    page->legend()->setShow(false);  // the view takes the whole picture
    page->setBackground(Qt::white);
    const QColor rock = item->legendList().getColor(item->legendList().find(QStringLiteral("Rock")));
    plotitemtest::lookAtItems(*page, 0.0f, 0.0f);  // from the front: the box covers the centre
    const QSize size(400, 300);
    const QColor through = plotitemtest::render(*page, size).pixelColor(200, 150);
    // Neither the box's own colour nor the background, but between the two on every channel.
    EXPECT_NE(through.rgb(), rock.rgb());
    EXPECT_NE(through.rgb(), QColor(Qt::white).rgb());
    for (const auto& [mixed, own] : {std::pair{through.red(), rock.red()}, std::pair{through.green(), rock.green()},
                                     std::pair{through.blue(), rock.blue()}}) {
        EXPECT_GE(mixed, std::min(own, 255) - 1);
        EXPECT_LE(mixed, 255);
    }
    EXPECT_LT(through.blue(), 255);  // the box tints the background (its blue is lowest)

    // A joint disk in the middle of the box shows through the near face.
    statSet(m, DVect(-50.0, 0.0, -40.0), 1, 1.0, 25.0);
    page->removePlotItem(item);
    item = sketchOf(m);
    ASSERT_NE(item, nullptr);
    ASSERT_FALSE(polygonsOf(*item, "Joints").empty());
    plotitemtest::lookAtItems(*page, 0.0f, 0.0f);
    const QColor inside = plotitemtest::render(*page, size).pixelColor(200, 150);
    const int change = std::abs(inside.red() - through.red()) + std::abs(inside.green() - through.green()) +
                       std::abs(inside.blue() - through.blue());
    EXPECT_GT(change, 60) << inside.name().toStdString() << " " << through.name().toStdString();
}

// The sketch is the model's outline, so a cut plane of the page leaves it whole: a plane
// through the middle of the rock box takes nothing of the picture away.
TEST_F(SketchTest, CutPlanesLeaveTheSketchWhole) {
    ModelData m;
    cubeModel(m);
    m.subgridActive = false;
    ASSERT_NE(sketchOf(m), nullptr);
    page->legend()->setShow(false);
    page->setBackground(Qt::white);
    plotitemtest::lookAtItems(*page);
    const QSize size(400, 300);
    const auto tinted = [&] {
        const QImage image = plotitemtest::render(*page, size);
        int count = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) != QColor(Qt::white).rgb() ? 1 : 0;
        return count;
    };
    const int whole = tinted();
    ASSERT_GT(whole, 10000);
    auto* plane = new didodave::CutPlaneObjectSimple;
    page->addCutPlane(plane);
    plane->setOrigin(DVect(-50.0, 0.0, -40.0));
    plane->setNormal(DVect(1.0, 0.0, 0.0));
    plane->setActive(true);
    EXPECT_EQ(tinted(), whole);
}

// Every text of the sketch shows whole inside the view and none over another, as a page shows
// the examples fitted and turned: on the stage example the origin's text (beside the model's
// corner of largest x) is moved in from the view's edge; on the radial example the names of
// the histories that have no place of their own (marked at the origin) are moved clear of the
// origin's text and of each other.  The view's outermost pixels stay background: nothing is
// cut there.
TEST_F(SketchTest, TextsShowWholeInsideTheViewAndNoneOverAnother) {
    ModelData stage;
    loadDataset(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"), stage);
    ModelData radial;
    loadDataset(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"), radial);
    for (const auto& [type, name] : {std::pair{voduzavavedur::History::Cracks, "Cracks"},
                                     std::pair{voduzavavedur::History::TotalOutflow, "Outflow"},
                                     std::pair{voduzavavedur::History::FractureArea, "Area"}}) {
        voduzavavedur::History h;
        h.type = type;
        h.name = QString::fromLatin1(name);
        radial.histories.push_back(h);
    }
    const struct {
        const char* what;
        const ModelData* model;
        QSize size;
        std::size_t texts;
    } cases[] = {
        {"the stage example", &stage, QSize(672, 780), 1},
        {"the radial example with histories at the origin", &radial, QSize(500, 400), 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlotItemSketchModel* item = sketchOf(*c.model);
        ASSERT_NE(item, nullptr);
        page->legend()->setShow(false);  // the view takes the whole picture
        page->setBackground(Qt::white);
        plotitemtest::lookAtItems(*page, 25.0f, -40.0f);
        const QImage image = plotitemtest::render(*page, c.size);
        ASSERT_EQ(image.size(), c.size);
        const QRgb background = QColor(Qt::white).rgb();
        int edgeInk = 0;
        for (int x = 0; x < image.width(); ++x)
            for (int y : {0, image.height() - 1}) edgeInk += image.pixel(x, y) != background;
        for (int y = 0; y < image.height(); ++y)
            for (int x : {0, image.width() - 1}) edgeInk += image.pixel(x, y) != background;
        EXPECT_EQ(edgeInk, 0) << "pixels drawn at the view's edge";

        const std::vector<QRectF>& boxes = item->drawnTextBoxes();
        ASSERT_EQ(boxes.size(), item->shapes().texts().size());
        ASSERT_EQ(boxes.size(), c.texts);
        const QRectF inside = QRectF(image.rect()).adjusted(1, 1, -1, -1);
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            const QString text = item->shapes().texts()[i].text;
            SCOPED_TRACE(text.toStdString());
            EXPECT_TRUE(inside.contains(boxes[i])) << boxes[i].left() << " " << boxes[i].top() << " " << boxes[i].right()
                                                   << " " << boxes[i].bottom();
            // The text is drawn in its box.
            int ink = 0;
            const QRect pixels = boxes[i].toAlignedRect() & image.rect();
            for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                for (int x = pixels.left(); x <= pixels.right(); ++x) ink += image.pixel(x, y) != background;
            EXPECT_GT(ink, 0);
            for (std::size_t j = 0; j < i; ++j)
                EXPECT_FALSE(boxes[i].intersects(boxes[j])) << "over " << item->shapes().texts()[j].text.toStdString();
        }
        page->removePlotItem(item);
    }
}

// The origin's text stands beside the origin's marker, on a model of a few metres too (the
// radial example is 3 m across), and shows whole inside the view however narrow the view is
// made by a wider legend.
TEST_F(SketchTest, TheOriginsTextStandsBesideItsMarkerAndShowsWhole) {
    ModelData radial;
    loadDataset(QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"), radial);
    ASSERT_LT(radial.length, 10.0);
    PlotItemSketchModel* item = sketchOf(radial);
    ASSERT_NE(item, nullptr);
    ASSERT_EQ(item->shapes().texts().size(), 1u);
    ASSERT_EQ(item->shapes().texts()[0].text, QStringLiteral("0,0,0"));
    const QColor marker = item->legendList().getColor(item->legendList().find(QStringLiteral("Origin")));
    page->setBackground(Qt::white);
    page->legend()->setShow(true);
    page->legend()->setPlacement(didodave::Legend::Left);
    plotitemtest::lookAtItems(*page, 25.0f, -40.0f);
    for (const int legendWidth : {25, 35, 50}) {
        SCOPED_TRACE(legendWidth);
        page->legend()->setWidth(legendWidth);
        const QImage image = plotitemtest::render(*page, QSize(980, 700));
        // The view takes the picture beside the legend on the left.
        const QRect portOnImage(QPoint(page->legend()->box().right() + 1, 0), QPoint(image.width() - 1, image.height() - 1));
        QRect markerPixels;
        for (int y = 0; y < image.height(); ++y)
            for (int x = portOnImage.left(); x <= portOnImage.right(); ++x)
                if (const QColor c = image.pixelColor(x, y);
                    c.hsvSaturation() > 60 && std::abs(c.hsvHue() - marker.hsvHue()) < 20)
                    markerPixels |= QRect(x, y, 1, 1);
        // The marker's faces are translucent: its pixels have its hue.
        ASSERT_FALSE(markerPixels.isEmpty()) << "the origin's marker is drawn";
        const QRectF text = item->drawnTextBoxes().at(0);
        const QRectF around = QRectF(markerPixels).adjusted(-2.0 * text.height(), -2.0 * text.height(),
                                                            2.0 * text.height(), 2.0 * text.height());
        EXPECT_TRUE(around.intersects(text)) << "the text at " << text.left() << "," << text.top() << ", the marker at "
                                             << markerPixels.x() << "," << markerPixels.y();
        EXPECT_TRUE(QRectF(portOnImage).adjusted(2, 2, -2, -2).contains(text))
            << text.left() << ".." << text.right() << " in a view of " << portOnImage.left() << ".." << portOnImage.right();
    }
}

TEST_F(SketchTest, ScreenshotsOfTheExampleSketches) {
    struct Case {
        QString file, name;
    };
    const Case cases[] = {
        {QStringLiteral(FRAXO_EXAMPLES_DIR "/radial-point-injection/radial.xml"), QStringLiteral("sketch-radial-point-injection")},
        {QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"), QStringLiteral("sketch-horizontal-well-stage")},
        {QStringLiteral(FRAXO_EXAMPLES_DIR "/sub-lattice-pumping/pumping.xml"), QStringLiteral("sketch-sub-lattice-pumping")},
    };
    for (const Case& c : cases) {
        ModelData m;
        loadDataset(c.file, m);
        PlotItemSketchModel* item = sketchOf(m);
        ASSERT_NE(item, nullptr);
        EXPECT_GT(item->shapes().polygonCount(), 0);
        plotitemtest::lookAtItems(*page);
        // Room for the texts beside the model box, which the extent does not hold.
        page->getView().setRadius(page->getView().radius() * 1.25);
        EXPECT_TRUE(plotitemtest::shoot(*page, c.name)) << c.name.toStdString();
        // The next example on a page of its own.
        PlotItemTest::TearDown();
        PlotItemTest::SetUp();
    }
}

} // namespace sketchtest
