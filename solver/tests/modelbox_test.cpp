// Model and world frames, the exclusion shapes of variable-resolution domains, and the model
// box with its boundary rollers, liner domains and domain regions.  Expected values are worked
// out by hand.

#include "driver/coordinates.h"
#include "driver/global.h"
#include "geometry/exclusion.h"
#include "modeldata/modeldata.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace modelbox_test {

using kavoro::DVect;
using voduzavavedur::ArcExclude;
using voduzavavedur::Exclude;
using voduzavavedur::Global;
using voduzavavedur::InfinitePlaneExclude;
using voduzavavedur::InfiniteRollerExclude;
using voduzavavedur::ModelData;
using voduzavavedur::RectExclude;
using voduzavavedur::ResolutionSpecification;
using voduzavavedur::Segment;
using voduzavavedur::TriangExclude;
using voduzavavedur::ZvBorehole;

// Converts degrees to radians for expected values: the records under test hold angles in degrees,
// while the exclusion shapes hold radians.
constexpr double kPi = 3.141592653589793;

// The tolerance bounds each coordinate and not the distance between the points. The checks don't
// stop the test, so one wrong point reports all its wrong axes.
void expectPoint(const DVect& actual, const DVect& expected, double tolerance) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
    EXPECT_NEAR(actual.z(), expected.z(), tolerance);
}

// To reach the world frame the reference point is added first and the sum is then turned about z,
// so the way back has to undo the turn before the shift. The row with azimuth 30 pins this order:
// (1, 2, 3) becomes (11, 22, 3) and is turned afterwards. Turning first and shifting later would
// give another point.
TEST(Coordinates, ModelAndWorldPointsConvertBothWays) {
    struct Case {
        const char* name;
        bool fieldUnits;
        double azimuth;
        DVect reference;
        DVect model;
        DVect world;
    };
    // This is cos 30. As sin 30 is one half, the turned row has 22 sin 30 = 11 added to x and 11
    // sin 30 = 5.5 taken from y.
    const double c30 = std::sqrt(3.0) / 2.0;
    const Case cases[] = {
        {"azimuth 0 adds the reference point", false, 0.0, {1000, 2000, -3000}, {-10, 0, -5}, {990, 2000, -3005}},
        {"azimuth 90 turns x towards -y", false, 90.0, {0, 0, 0}, {1, 0, 0}, {0, -1, 0}},
        {"azimuth 180", false, 180.0, {0, 0, 0}, {1, 2, 3}, {-1, -2, 3}},
        // (11, 22, 3) turned by -30 degrees: x = 11 cos 30 + 22 sin 30, y = 22 cos 30 - 11 sin 30.
        {"azimuth 30 after the shift", false, 30.0, {10, 20, 0}, {1, 2, 3}, {11 * c30 + 11, 22 * c30 - 5.5, 3}},
        {"negative azimuth turns nothing", false, -30.0, {10, 20, 0}, {1, 2, 3}, {11, 22, 3}},
        {"reference point in feet", true, 0.0, {100, 0, 0}, {0, 0, 0}, {30.48, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        model.useFieldUnits = c.fieldUnits;
        model.azimuth = c.azimuth;
        model.referencePoint = c.reference;
        DVect p = c.model;
        voduzavavedur::modelToWorld(p, model, true);
        expectPoint(p, c.world, 1e-9);
        // Starts from the computed point and not from the table's world point, so this checks that
        // the two functions undo each other, including the row whose negative azimuth is ignored.
        voduzavavedur::worldToModel(p, model, true);
        expectPoint(p, c.model, 1e-9);
        // With the last argument false both functions must leave the point alone, whatever the
        // units, azimuth and reference point are. The comparison is exact because no arithmetic
        // may touch the value.
        DVect untouched = c.model;
        voduzavavedur::modelToWorld(untouched, model, false);
        voduzavavedur::worldToModel(untouched, model, false);
        EXPECT_EQ(untouched, c.model);
    }
}

// A domain record with the given kind and shape at (1, 2, -3) in model coordinates.
ResolutionSpecification domain(int seamType, int shape) {
    // Dip, dip direction, the two further corners and the global flag are not set here and keep
    // the record's defaults. The tests below count on those being zero and off, for example for
    // the horizontal box.
    ResolutionSpecification d;
    d.originEast = 1.0;
    d.originNorth = 2.0;
    d.originUp = -3.0;
    // Kind and shape are plain integers, which lets the tests pass bare numbers such as shape 7 or
    // kind 5.
    d.seamType = seamType;
    d.shape = shape;
    d.thickness = 2.0;
    d.length = 10.0;
    d.width = 4.0;
    d.localResolution = 5.0;
    return d;
}

// The kind is decided before the shape: an infinite plane stays a plane even when its record says
// triangular. For closed volumes and excavations the shape picks the region. A kind or shape
// without a region gives a null pointer, which callers have to expect.
TEST(Coordinates, DomainShapeFollowsKindAndShape) {
    ModelData model;
    model.height = 60.0;
    model.width = 40.0;
    using R = ResolutionSpecification;
    struct Case {
        int seamType, shape, kind;
    };
    const Case cases[] = {
        {R::InfinitePlane, R::Triangular, Exclude::KindInfinitePlane},  // kind 0 ignores the shape
        {R::ClosedVolume, R::Rectangular, Exclude::KindBox},
        {R::ExcavationOrHole, R::Cylinder, Exclude::KindCylinderSector},
        {R::ClosedVolume, R::Triangular, Exclude::KindTriangularPrism},
        {R::ClosedVolume, 7, Exclude::KindNone},
        {5, R::Rectangular, Exclude::KindNone},
    };
    for (const Case& c : cases) {
        // Needs a name and has to outlive the region, since the region's owner is the address of
        // this very record.
        const ResolutionSpecification d = domain(c.seamType, c.shape);
        const std::unique_ptr<Exclude> region = voduzavavedur::createDomainExclude(model, d);
        SCOPED_TRACE(testing::Message() << "seam type " << c.seamType << " shape " << c.shape);
        // The table uses KindNone to stand for a null result, so the loop must go on here before
        // the pointer is followed.
        if (c.kind == Exclude::KindNone) {
            EXPECT_EQ(region, nullptr);
            continue;
        }
        ASSERT_NE(region, nullptr);
        EXPECT_EQ(region->kind, c.kind);
        EXPECT_EQ(region->owner, &d);
    }
}

// The same fields mean different things to different shapes. Thickness is the full extent across a
// box, the diameter of a cylinder and twice the half-thickness of a slab, whereas a triangular
// prism takes its depth from the length.
TEST(Coordinates, DomainShapesTakeTheRecordsValuesInMetres) {
    ModelData model;
    model.height = 60.0;
    model.width = 40.0;
    using R = ResolutionSpecification;

    // Horizontal box (dip 0, dip direction 0) with length and width 0: the model's height (60)
    // along the strike x about the origin, the model's width (40) down the dip vector +y, the
    // thickness (2) across.  Inside points are marked, never kept out.
    R box = domain(R::ClosedVolume, R::Rectangular);
    box.length = 0.0;
    box.width = 0.0;
    box.originEast = 0.0;
    box.originNorth = 0.0;
    box.originUp = 0.0;
    auto rect = voduzavavedur::createDomainExclude(model, box);
    ASSERT_NE(rect, nullptr);
    struct Probe {
        DVect p;
        bool inside;
    };
    // The box reaches from -30 to 30 in x, from 0 to 40 in y and from -1 to 1 in z: it is centred
    // on the origin along the strike but begins at the origin down the dip. The last three probes
    // each leave it through one direction, by 1, 1 and 0.1.
    for (const Probe& probe : {Probe{{29, 39, 0}, true}, Probe{{-29, 1, 0.9}, true}, Probe{{31, 1, 0}, false},
                               Probe{{1, 41, 0}, false}, Probe{{1, 1, 1.1}, false}}) {
        // The answer comes back in these bits and not in the return value, which is false for
        // inside points too. Starting from zero for each probe keeps an earlier mark from
        // counting.
        quint64 flags = 0;
        EXPECT_FALSE(rect->isInside(probe.p, flags, 1.0));
        EXPECT_EQ(flags, probe.inside ? Exclude::InSeam : 0u) << probe.p.x() << ' ' << probe.p.y() << ' ' << probe.p.z();
    }

    // Cylinder: thickness is the diameter, width the arc in degrees (not a length).
    R cylinder = domain(R::ClosedVolume, R::Cylinder);
    cylinder.width = 180.0;
    auto arc = voduzavavedur::createDomainExclude(model, cylinder);
    // The cast checks the concrete type as well: any other region gives null, and the assertion
    // ends the test before the members are read.
    const auto* a = dynamic_cast<const ArcExclude*>(arc.get());
    ASSERT_NE(a, nullptr);
    // Thickness 2 gives radius 1 and a width of 180 degrees gives a sector of pi radians. The axis
    // starts at the record's origin and runs for the length of 10.
    EXPECT_DOUBLE_EQ(a->radius, 1.0);
    EXPECT_DOUBLE_EQ(a->sectorAngle, kPi);
    EXPECT_DOUBLE_EQ(a->length, 10.0);
    expectPoint(a->axisStart, {1, 2, -3}, 1e-12);

    // Triangle: the record's point and its two further corners, prism depth = length.
    R triangle = domain(R::ClosedVolume, R::Triangular);
    // Just one coordinate of each further corner is set, so the corners are (5, 0, 0) and (0, 6,
    // 0). They are points in the model frame and not offsets from the record's origin, which would
    // make the first one (6, 2, -3).
    triangle.point1X = 5.0;
    triangle.point2Y = 6.0;
    auto prism = voduzavavedur::createDomainExclude(model, triangle);
    const auto* t = dynamic_cast<const TriangExclude*>(prism.get());
    ASSERT_NE(t, nullptr);
    EXPECT_DOUBLE_EQ(t->thickness, 10.0);
    // A prism holds two triangles. The first three corners must lie on the record's own points, so
    // the depth is not centred about them. The search below accepts them in any order.
    ASSERT_EQ(t->corners.size(), 6u);
    for (const DVect& corner : {DVect(1, 2, -3), DVect(5, 0, 0), DVect(0, 6, 0)}) {
        bool found = false;
        for (std::size_t i = 0; i < 3; ++i) found = found || (t->corners[i] - corner).mag() < 1e-12;
        EXPECT_TRUE(found) << corner.x() << ' ' << corner.y() << ' ' << corner.z();
    }

    // Global coordinates in feet: the origin is moved by the reference point (not turned) and
    // the dip direction reduced by the azimuth; lengths become metres.
    model.useFieldUnits = true;
    // The reference point is in feet like the record. East is 110 - 100 = 10 ft = 3.048 m, north
    // is 200 - 200 = 0, and up is -5 ft = -1.524 m. Turning this by the azimuth of 30 would give a
    // y other than 0.
    model.referencePoint = DVect(100, 200, 0);
    model.azimuth = 30.0;
    R plane = domain(R::InfinitePlane, R::Rectangular);
    plane.usesGlobalCoordinate = true;
    plane.originEast = 110.0;
    plane.originNorth = 200.0;
    plane.originUp = -5.0;
    plane.dip = 90.0;
    plane.dipDirection = 40.0;
    plane.thickness = 10.0;
    auto slab = voduzavavedur::createDomainExclude(model, plane);
    const auto* s = dynamic_cast<const InfinitePlaneExclude*>(slab.get());
    ASSERT_NE(s, nullptr);
    // The region only marks points, like the box above. The regions that setUpModelBox links for
    // finer domains do keep points out.
    EXPECT_TRUE(s->markOnly);
    expectPoint(s->point, {3.048, 0, -1.524}, 1e-12);
    // 10 ft are 3.048 m, and the slab stores half of that on either side of its point.
    EXPECT_DOUBLE_EQ(s->halfThickness, 1.524);
    // Vertical plane dipping towards 10 degrees: normal (sin 10, cos 10, 0).
    expectPoint(s->normal, {std::sin(10 * kPi / 180), std::cos(10 * kPi / 180), 0}, 1e-12);
}

// A cube model of length 100, width 40 and height 60 in the description's units.
ModelData* cubeModel(ModelData& model, bool fieldUnits, bool voronoi, double resolution) {
    // The resolution follows the unit flag: centimetres for metric models, feet for field units. A
    // test that wants another model type has to set it after this call.
    model.modelType = ModelData::CubeModel;
    model.useFieldUnits = fieldUnits;
    model.useVoronoi = voronoi;
    model.length = 100.0;
    model.width = 40.0;
    model.height = 60.0;
    model.modelResolution = resolution;
    // Hands back the caller's own model, with nothing allocated, so that the call can stand
    // directly in an argument list.
    return &model;
}

// Length runs along x from -100 to 0, width lies evenly about y = 0, and height goes down from z =
// 0 to -60. The three boxes grow from one another: the lattice box widens the model box by 2 % per
// side, and the Voronoi box widens the lattice box by the margin. Without Voronoi the margin is 0
// and the last two are equal. In the feet row, 2 x 1.5 ft = 3 ft = 0.9144 m.
TEST(ModelBox, BoxesOfACubeModel) {
    struct Case {
        const char* name;
        bool fieldUnits, voronoi;
        double resolution;  // cm, or ft
        double scale;       // metres per length unit
        double margin;      // Voronoi margin (m): 2 resolutions
    };
    const Case cases[] = {
        {"metric, Voronoi, 50 cm", false, true, 50.0, 1.0, 1.0},
        {"metric, no Voronoi", false, false, 50.0, 1.0, 0.0},
        {"feet, Voronoi, 1.5 ft", true, true, 1.5, 0.3048, 0.9144},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        std::vector<ResolutionSpecification> domains;
        Global g(nullptr);
        g.setUpModelBox(cubeModel(model, c.fieldUnits, c.voronoi, c.resolution), domains);
        const double k = c.scale;
        expectPoint(g.getModelBoxMin(), DVect(-100, -20, -60) * k, 1e-12);
        expectPoint(g.getModelBoxMax(), DVect(0, 20, 0) * k, 1e-12);
        // 2 % of each size on every side.
        expectPoint(g.values().latticeBoxMin, DVect(-102, -20.8, -61.2) * k, 1e-12);
        expectPoint(g.values().latticeBoxMax, DVect(2, 20.8, 1.2) * k, 1e-12);
        const auto& v = g.values().voronoiBox;
        // The array holds lower and upper bound in turn for x, y and z, unlike the other two
        // boxes, which are kept as a pair of corner points.
        const double expected[6] = {-102 * k - c.margin, 2 * k + c.margin,   -20.8 * k - c.margin,
                                    20.8 * k + c.margin, -61.2 * k - c.margin, 1.2 * k + c.margin};
        for (int i = 0; i < 6; ++i) EXPECT_NEAR(v[static_cast<std::size_t>(i)], expected[i], 1e-12) << i;
    }
}

// The sizes of the cube stay in the description, so the zero boxes and missing rollers follow from
// the model type alone and not from empty input.
TEST(ModelBox, OtherModelTypesKeepZeroBoxesAndNoRollers) {
    ModelData model;
    cubeModel(model, false, true, 50.0);
    model.modelType = ModelData::OtherModel;
    std::vector<ResolutionSpecification> domains;
    Global g(nullptr);
    g.setUpModelBox(&model, domains);
    EXPECT_EQ(g.getModelBoxMin(), DVect());
    EXPECT_EQ(g.values().latticeBoxMax, DVect());
    EXPECT_TRUE(g.excludeVector().empty());
    EXPECT_EQ(g.excludes().count(), 0);
}

TEST(ModelBox, RollersSitOnTheSixFacesAndMarkTheirBand) {
    struct Face {
        int axis;
        double position;
        bool upper;
    };
    // The order counts, because the loop below compares by index: lower face before upper face,
    // for x, then y, then z. The positions are those of the 100 x 40 x 60 box.
    const Face faces[] = {{0, -100, false}, {0, 0, true}, {1, -20, false}, {1, 20, true}, {2, -60, false}, {2, 0, true}};
    for (bool farField : {false, true}) {
        SCOPED_TRACE(farField ? "far-field rollers" : "fixed faces");
        ModelData model;
        cubeModel(model, false, false, 50.0);
        model.rollerFarFieldBoundary = farField;
        std::vector<ResolutionSpecification> domains;
        Global g(nullptr);
        // Matches the model's 50 cm in metres, and is the width expected of each roller's band
        // below.
        g.setResolution(0.5);
        g.setUpModelBox(&model, domains);
        ASSERT_EQ(g.excludeVector().size(), 6u);
        for (std::size_t i = 0; i < 6; ++i) {
            // The casts and the size check above are assertions, so a missing or different region
            // ends the test before it is read.
            const auto* r = dynamic_cast<const InfiniteRollerExclude*>(g.excludeVector()[i]);
            ASSERT_NE(r, nullptr);
            EXPECT_EQ(r->axis, faces[i].axis) << i;
            EXPECT_EQ(r->position, faces[i].position) << i;
            EXPECT_EQ(r->upper, faces[i].upper) << i;
            EXPECT_EQ(r->bandWidth, 0.5) << i;
            EXPECT_EQ(r->farFieldRoller, farField) << i;
        }
        // Linked to the front in vector order: the last roller is asked first.
        EXPECT_EQ(g.excludes().head(), g.excludeVector().back());
        EXPECT_EQ(g.excludes().count(), 6);

        // Three points on a line through the x face at -100. At -100.1 the point is outside and
        // kept out. At -99.8 it is 0.2 inside, within the band of 0.5, and is allowed but marked.
        // At -50 it lies at least 20 from all faces and gets no mark.
        quint64 flags = 0;
        EXPECT_TRUE(g.excludes().isExcluded({-100.1, 0, -30}, flags, 1.0, nullptr)) << "beyond the x face";
        flags = 0;
        EXPECT_FALSE(g.excludes().isExcluded({-99.8, 0, -30}, flags, 1.0, nullptr));
        // A fixed face holds the point in all directions, while a far-field roller holds it just
        // along the face's normal. The other faces are too far away to add marks of their own.
        EXPECT_EQ(flags, farField ? Exclude::FixedX : Exclude::FixedAll) << "in the band of the x face";
        flags = 0;
        EXPECT_FALSE(g.excludes().isExcluded({-50, 0, -30}, flags, 1.0, nullptr));
        EXPECT_EQ(flags, 0u) << "inside, away from the faces";
    }
}

// setUpModelBox sorts the caller's vector in place, finest first, and links a region for a domain
// that is strictly finer than the model. Of 20, 5 and 10 cm against a model of 10 cm only the 5 cm
// domain qualifies; the equal one does not.
TEST(ModelBox, FinerDomainsAreSortedAndKeepTheCoarseLatticeOut) {
    ModelData model;
    cubeModel(model, false, false, 10.0);
    std::vector<ResolutionSpecification> domains;
    for (double resolution : {20.0, 5.0, 10.0}) {
        ResolutionSpecification d = domain(ResolutionSpecification::ClosedVolume, ResolutionSpecification::Rectangular);
        // Moves the box well inside the model. With length 10, width 4 and thickness 2 it covers x
        // from -55 to -45, y from 0 to 4 and z from -31 to -29, so the probe at y = 1 is clear of
        // the edge at y = 0.
        d.originEast = -50.0;
        d.originNorth = 0.0;
        d.originUp = -30.0;
        d.localResolution = resolution;
        domains.push_back(d);
    }
    Global g(nullptr);
    g.setUpModelBox(&model, domains);
    ASSERT_EQ(domains.size(), 3u);
    EXPECT_EQ(domains[0].localResolution, 5.0);
    EXPECT_EQ(domains[1].localResolution, 10.0);
    EXPECT_EQ(domains[2].localResolution, 20.0);
    // Six rollers and only the 5 cm domain's region, linked last and so asked first.
    EXPECT_EQ(g.excludes().count(), 7);
    // The owner is an address inside the caller's vector, taken after sorting. Growing, sorting or
    // destroying that vector while the regions are in use would leave them pointing at the wrong
    // record or at none.
    EXPECT_EQ(g.excludes().head()->owner, &domains[0]);
    quint64 flags = 0;
    EXPECT_TRUE(g.excludes().isExcluded({-50, 1, -30}, flags, 1.0, nullptr)) << "inside the finer domain";
    flags = 0;
    // The last argument says on whose behalf the point is asked. The same point is refused for
    // null, the coarse lattice, and allowed when the asker is the region's owner.
    EXPECT_FALSE(g.excludes().isExcluded({-50, 1, -30}, flags, 1.0, &domains[0])) << "its own nodes may enter";
}

// A segment gets a domain when it has a liner and its liner resolution is below the model's. The
// second segment fails the first condition and the third the second, since 10 is not less than 10.
TEST(ModelBox, LinedSegmentsFinerThanTheModelGetCylinderDomains) {
    auto segment = [](DVect from, DVect to, double thickness, double resolution) {
        Segment s;
        s.setEnds(from, to);
        s.linerThickness = thickness;
        s.linerResolution = resolution;
        return s;
    };
    for (bool fieldUnits : {false, true}) {
        SCOPED_TRACE(fieldUnits ? "feet" : "metric");
        ModelData model;
        model.useFieldUnits = fieldUnits;
        model.modelResolution = 10.0;
        ZvBorehole well;
        well.radius = fieldUnits ? 6.0 : 0.1;  // inches or metres
        well.usesGlobalCoordinate = true;
        well.segments = {segment({0, 0, -10}, {0, 0, -30}, 0.01, 5.0),  // down: plunge 90
                         segment({0, 0, 0}, {5, 0, 0}, 0.0, 5.0),       // no liner
                         segment({0, 0, 0}, {5, 0, 0}, 0.01, 10.0),     // not finer than the model
                         segment({0, 0, 0}, {3, 4, 0}, 0.01, 2.0)};     // horizontal
        model.boreholes.push_back(well);
        std::vector<ResolutionSpecification> domains(1);  // the caller's domains stay in front
        Global g(nullptr);
        g.addLinerResolutionDomains(&model, domains);
        // One domain of the caller plus those of the first and last segment, in segment order.
        ASSERT_EQ(domains.size(), 3u);
        const double diameter = fieldUnits ? 1.0 : 0.2;  // 2 x 6 in = 1 ft, 2 x 0.1 m
        const ResolutionSpecification& down = domains[1];
        // The segment's direction becomes the cylinder's dip, its start the origin and its length
        // the distance between the ends, here from -10 to -30. The values stay in the model's own
        // length unit, so 20 is expected for feet as well as metres.
        EXPECT_NEAR(down.dip, 90.0, 1e-12);
        EXPECT_NEAR(down.length, 20.0, 1e-12);
        EXPECT_EQ(down.originUp, -10.0);
        // The diameter comes from the well's radius alone; the liner thickness of 0.01 is not
        // added. The full circle of 360 is in degrees, as the cylinder shape expects of its width.
        EXPECT_DOUBLE_EQ(down.thickness, diameter);
        EXPECT_EQ(down.width, 360.0);
        EXPECT_EQ(down.shape, ResolutionSpecification::Cylinder);
        EXPECT_EQ(down.seamType, ResolutionSpecification::ClosedVolume);
        EXPECT_EQ(down.localResolution, 5.0);
        EXPECT_TRUE(down.usesGlobalCoordinate);
        EXPECT_FALSE(down.usesFlatJointModel);
        const ResolutionSpecification& flat = domains[2];
        // The dip direction is checked for this segment and not for the vertical one, whose
        // direction has no horizontal part to take it from.
        EXPECT_NEAR(flat.dip, 0.0, 1e-12);
        // Direction (0.6, 0.8, 0): azimuth atan2(0.6, 0.8) clockwise from north.
        EXPECT_NEAR(flat.dipDirection, std::atan2(0.6, 0.8) * 180.0 / kPi, 1e-10);
        // Ends (0, 0, 0) and (3, 4, 0) are 5 apart.
        EXPECT_NEAR(flat.length, 5.0, 1e-12);
        EXPECT_EQ(flat.localResolution, 2.0);
    }
}

}  // namespace modelbox_test

namespace modelbox_test {

// The result starts from the smallest far-field stress and is lowered by a seam when three things
// hold: the seam's own stress is active, a cluster lies inside the seam, and the seam's smallest
// stress is below the value so far. The rows break these conditions one at a time. A seam at 40
// MPa must not raise the far field's 20.
TEST(ModelBox, MinimumStressAtTheClustersTakesAStressedSeamThatHoldsOne) {
    enum Kind { NoSeam, Plane, Box };
    struct Case {
        const char* name;
        bool fieldUnits;
        Kind kind;
        bool stressActive;
        double seamStress;   // smallest of the seam's three magnitudes
        double clusterUp;    // z of the cluster
        double expected;     // Pa
    };
    // Far field (30, 20, 25) MPa, or (3000, 2000, 2500) psi: smallest 2e7 Pa or 2000 x 6894.757.
    const Case cases[] = {
        {"far field only", false, NoSeam, false, 0.0, -52.0, 2e7},
        {"lower seam stress with the cluster inside", false, Plane, true, 10.0, -52.0, 1e7},
        {"lower seam stress, cluster outside", false, Plane, true, 10.0, -60.0, 2e7},
        {"higher seam stress", false, Plane, true, 40.0, -52.0, 2e7},
        {"seam without its own stress", false, Plane, false, 10.0, -52.0, 2e7},
        {"field units", true, Plane, true, 1000.0, -52.0, 6894757.0},
        {"box in global coordinates, inside", false, Box, true, 10.0, -51.0, 1e7},
        {"box in global coordinates, outside", false, Box, true, 10.0, -53.0, 2e7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelData model;
        model.useFieldUnits = c.fieldUnits;
        // Scales just the far field. The seam stress in the table is already in the row's unit:
        // 1000 psi = 6894757 Pa, below the far field's 2000 psi.
        const double k = c.fieldUnits ? 100.0 : 1.0;  // psi per MPa used by the cases
        // The magnitudes sit in the x components. The smallest is put in the second stress, for
        // the far field and for the seam, so a search that trusted the order of the three would
        // fail.
        model.sigma1 = DVect(30 * k, 0, 0);
        model.sigma2 = DVect(20 * k, 0, 0);
        model.sigma3 = DVect(25 * k, 0, 0);
        // Matters to the box row, whose seam is given globally; the slab's origin is already in
        // model coordinates.
        model.referencePoint = DVect(1000, 0, 0);
        if (c.kind != NoSeam) {
            auto* seam = new voduzavavedur::Seam;
            seam->setStressActive(c.stressActive);
            seam->setStresses(DVect(c.seamStress * 1.5, 0, 0), DVect(c.seamStress, 0, 0), DVect(c.seamStress * 2, 0, 0));
            if (c.kind == Plane) {
                // Horizontal slab of thickness 10 about z = -50.
                seam->setSeamType(voduzavavedur::Seam::InfinitePlane);
                // The slab reaches from z = -55 to -45, so a cluster at -52 is inside and one at
                // -60 is outside.
                seam->setOrigin(DVect(-50, 0, -50));
                seam->setThickness(10.0);
            } else {
                // Horizontal box given globally: 20 long along the strike x about x = 950 - 1000 = -50,
                // y from -5 to 5 down the dip, z from -52 to -48.
                seam->setSeamType(voduzavavedur::Seam::ClosedVolume);
                seam->setShape(voduzavavedur::Seam::Rectangular);
                seam->setUsesGlobalCoordinate(true);
                seam->setOrigin(DVect(950, -5, -50));
                seam->setLength(20.0);
                seam->setWidth(10.0);
                seam->setThickness(4.0);
            }
            model.seams.push_back(seam);
        }
        voduzavavedur::Cluster cluster;
        // North is left at its default, which the box row needs to lie between -5 and 5.
        cluster.originEast = -50.0;
        cluster.originUp = c.clusterUp;
        Segment segment;
        segment.clusters.push_back(cluster);
        ZvBorehole well;
        well.segments.push_back(segment);
        model.boreholes.push_back(well);
        Global g(nullptr);
        // Called without setUpModelBox before it: the search needs the description and no boxes or
        // rollers.
        g.findMinimumStressAtBoreholes(&model);
        // The tolerance is relative, 20 Pa for an expected 2e7, because the values span different
        // units.
        EXPECT_NEAR(g.values().minPrincipalStress, c.expected, c.expected * 1e-6);
    }
}

}  // namespace modelbox_test
