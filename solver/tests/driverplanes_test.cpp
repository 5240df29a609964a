// The model driver's plane helpers, the upkeep of its exclusion list, the exclusion region a
// seam describes and the excavation driver, which removes what a due excavation seam holds.

#include "facadetesting.h"
#include "smallblock.h"

#include "driver/global.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "geometry/exclusion.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace driverplanes_test {

using kavoro::DVect;
using voduzavavedur::Global;
using voduzavavedur::ModelData;
using voduzavavedur::Seam;

constexpr double kPi = 3.141592653589793;

// The angles are in radians and the normal is (sin dip sin dd, sin dip cos dd, cos dip), so the
// dip direction turns from +y towards +x. At dip 0 the direction drops out, which is why the first
// case can use an arbitrary 1.234.
TEST(DriverPlanes, DipAndDipDirectionGiveTheUnitNormal) {
    struct Case {
        double dip, dipDirection;
        DVect normal;
    };
    const Case cases[] = {
        {0.0, 1.234, DVect(0.0, 0.0, 1.0)},
        {kPi / 2.0, 0.0, DVect(0.0, 1.0, 0.0)},
        {kPi / 2.0, kPi / 2.0, DVect(1.0, 0.0, 0.0)},
        // dip 60, dip direction 30 degrees: (sin 60 sin 30, sin 60 cos 30, cos 60).
        {kPi / 3.0, kPi / 6.0, DVect(0.4330127018922193, 0.75, 0.5)},
    };
    for (const Case& c : cases) {
        const DVect n = Global::dipDDToNormal(c.dip, c.dipDirection);
        // The tolerance is needed because kPi is rounded: cos(kPi / 2) is about 6e-17, not zero.
        EXPECT_NEAR((n - c.normal).mag(), 0.0, 1e-15) << c.dip << " " << c.dipDirection;
    }
}

TEST(DriverPlanes, RandomPointLiesOnThePlaneInsideTheBoxAlongTheDrawnAxes) {
    Global g(nullptr);
    g.values().modelBoxMin = DVect(-10.0, -4.0, -6.0);
    g.values().modelBoxMax = DVect(0.0, 4.0, 0.0);
    const DVect p(-5.0, 1.0, -3.0);
    // Steep in z, x and y in turn: the two other coordinates are drawn inside the box.
    struct Case {
        DVect normal;
        // Index of the normal's largest component. That coordinate follows from the plane
        // equation, where dividing by the largest component keeps the result well conditioned. For
        // (0.1, 0.2, 0.9), drawing x = 0 and y = 4 gives z = -3 - (0.1 * 5 + 0.2 * 3) / 0.9, about
        // -4.22.
        int solvedAxis;
    };
    const Case cases[] = {{DVect(0.1, 0.2, 0.9), 2}, {DVect(0.9, 0.3, 0.1), 0}, {DVect(0.2, 0.8, 0.3), 1}};
    for (const Case& c : cases) {
        // The generator is seeded through a static call and not held by g, so it is set again
        // before the second draw below to make the two points comparable.
        kavoro::Random::Seed(11);
        const DVect q = g.randomPointOnPlane(p, c.normal);
        EXPECT_NEAR((q - p).dot(c.normal), 0.0, 1e-12) << c.solvedAxis;
        for (int a = 0; a < 3; ++a) {
            // The solved coordinate goes wherever the plane takes it, so the box bounds are
            // checked for the two drawn ones.
            if (a == c.solvedAxis) continue;
            EXPECT_GE(q[a], g.values().modelBoxMin[a]) << c.solvedAxis << " axis " << a;
            EXPECT_LE(q[a], g.values().modelBoxMax[a]) << c.solvedAxis << " axis " << a;
        }
        kavoro::Random::Seed(11);
        EXPECT_EQ(g.randomPointOnPlane(p, c.normal), q) << "the same seed gives the same point";
    }
}

TEST(DriverPlanes, PlaneMissesTheLatticeBoxOnlyWhenAllCornersLieOnOneSide) {
    Global g(nullptr);
    g.values().latticeBoxMin = DVect(-1.0, -1.0, -1.0);
    g.values().latticeBoxMax = DVect(1.0, 1.0, 1.0);
    const DVect up(0.0, 0.0, 1.0);
    // The corners at z = -1 and z = 1 lie on opposite sides of the plane z = 0, so it cuts the
    // box; for z = 2 and z = -2 below, the eight corners share one side.
    EXPECT_FALSE(g.planeMissesLatticeBox(DVect(0.0), up));
    EXPECT_TRUE(g.planeMissesLatticeBox(DVect(0.0, 0.0, 2.0), up));
    EXPECT_TRUE(g.planeMissesLatticeBox(DVect(0.0, 0.0, -2.0), up));
    // Through a top corner, the plane touches the box but all corners lie on or below it.
    EXPECT_TRUE(g.planeMissesLatticeBox(DVect(1.0, 1.0, 1.0), up));
    // A tilted plane through the centre: the signed corner distances run from -sqrt(3) to sqrt(3).
    EXPECT_FALSE(g.planeMissesLatticeBox(DVect(0.0), DVect(1.0, 1.0, 1.0) / std::sqrt(3.0)));
}

TEST(DriverPlanes, CollectedRegionsAreLinkedLastFirstAndDeletedWithTheList) {
    Global g(nullptr);
    ModelData model;
    model.modelType = ModelData::CubeModel;
    model.length = model.height = model.width = 10.0;
    model.modelResolution = 100.0;
    std::vector<voduzavavedur::ResolutionSpecification> domains;
    g.setUpModelBox(&model, domains);
    // setUpModelBox builds the regions itself, even though no resolution domains are passed.
    ASSERT_EQ(g.excludes().count(), 6) << "six boundary rollers";
    ASSERT_TRUE(g.hasExcludes());
    // The regions are reachable both through the linked list and through the vector, so both have
    // to be emptied together; a vector left filled would point at deleted regions.
    g.deleteExcludes();
    EXPECT_FALSE(g.hasExcludes());
    EXPECT_TRUE(g.excludeVector().empty());
    // Without a list the Voronoi box alone decides.
    quint64 flags = 0;
    // The result 0 means the point is kept and 1 that it is excluded.
    EXPECT_EQ(g.isExcluded(DVect(-5.0, 0.0, -5.0), flags, 1.0, nullptr), 0);
    EXPECT_EQ(g.isExcluded(DVect(50.0, 0.0, -5.0), flags, 1.0, nullptr), 1);
}

TEST(SeamExclusionRegion, ShapeAndTypeChooseTheRegion) {
    Global g(nullptr);
    ModelData model;
    model.height = 30.0;
    model.width = 20.0;
    struct Case {
        const char* name;
        int type, shape;
        // A row with a region sets exactly one of the four kind flags, and a row without one sets
        // none. The layer and the DXF surface are given as rectangular yet yield no box: for them
        // the type decides before the shape.
        bool region, box, arc, prism, plane;
    };
    const Case cases[] = {
        {"excavation box", Seam::Excavation, Seam::Rectangular, true, true, false, false, false},
        {"closed cylinder", Seam::ClosedVolume, Seam::Cylinder, true, false, true, false, false},
        {"closed triangle", Seam::ClosedVolume, Seam::Triangular, true, false, false, true, false},
        {"layer", Seam::InfinitePlane, Seam::Rectangular, true, false, false, false, true},
        {"DXF surface", Seam::DxfSurface, Seam::Rectangular, false, false, false, false, false},
        {"unknown shape", Seam::Excavation, 7, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        // Each case gets a new seam with the same dimensions and points, so type and shape are the
        // sole differences between the rows.
        Seam seam;
        seam.setSeamType(c.type);
        seam.setShape(c.shape);
        seam.setThickness(2.0);
        seam.setLength(5.0);
        seam.setWidth(90.0);
        seam.setPoint1(DVect(1.0, 0.0, 0.0));
        seam.setPoint2(DVect(0.0, 1.0, 0.0));
        seam.setExcavationState(1);
        std::unique_ptr<voduzavavedur::Exclude> r = g.seamExclusionRegion(&model, &seam);
        EXPECT_EQ(r != nullptr, c.region) << c.name;
        // A dynamic_cast of a null pointer gives null, so the rows without a region pass through
        // these checks as false.
        EXPECT_EQ(dynamic_cast<voduzavavedur::RectExclude*>(r.get()) != nullptr, c.box) << c.name;
        EXPECT_EQ(dynamic_cast<voduzavavedur::ArcExclude*>(r.get()) != nullptr, c.arc) << c.name;
        EXPECT_EQ(dynamic_cast<voduzavavedur::TriangExclude*>(r.get()) != nullptr, c.prism) << c.name;
        EXPECT_EQ(dynamic_cast<voduzavavedur::InfinitePlaneExclude*>(r.get()) != nullptr, c.plane) << c.name;
        // Asking for the region changes the seam: state 1 becomes 2 even when no region results. A
        // caller that needs to know whether the seam was due must look at the state first.
        EXPECT_EQ(seam.getExcavationState(), 2) << c.name;
    }
}

TEST(SeamExclusionRegion, BoxWithoutLengthTakesTheModelHeightAndExcavatesInside) {
    Global g(nullptr);
    ModelData model;
    model.height = 30.0;
    model.width = 20.0;
    Seam seam;
    seam.setSeamType(Seam::Excavation);
    seam.setShape(Seam::Rectangular);
    // Half the thickness lies on each side of the origin, so the box reaches from z = -51 to z =
    // -49, and the second probe at -52 is outside.
    seam.setThickness(2.0);
    seam.setOrigin(DVect(0.0, 0.0, -50.0));
    // Horizontal seam (dip 0) of length 0 and width 0: the box spans the model's 30 x 20.
    std::unique_ptr<voduzavavedur::Exclude> r = g.seamExclusionRegion(&model, &seam);
    ASSERT_NE(r, nullptr);
    quint64 flags = 0;
    EXPECT_TRUE(r->isInside(DVect(0.0, 0.0, -50.0), flags, 1.0));
    // isInside reports twice, through its return value and through bits set in flags, so flags is
    // cleared before the next probe.
    EXPECT_TRUE(flags & voduzavavedur::Exclude::Excavated);
    flags = 0;
    EXPECT_FALSE(r->isInside(DVect(0.0, 0.0, -52.0), flags, 1.0)) << "beyond half the thickness";
}

TEST(Excavation, DueSeamIsExcavatedOnceAndAnExcavatedSeamIsLeftAlone) {
    Global g(nullptr);
    ModelData model;
    EXPECT_THROW(g.excavate(&model), kavoro::Exception) << "no lattice";

    // The facade is not owned by g, so a cancel request left on it by another test could still be
    // in force here.
    facadetest::facade().setCanceled(false);
    smallblock::describe(model, 2.0, 20.0, false);
    ASSERT_EQ(g.init(&model, false, QString(), {}, false), nullptr);
    // Taken after init, because before it there is no lattice to refer to, as the exception above
    // shows.
    voduzavavedur::Lattice& lattice = *g.lattice();
    // A horizontal slab 0.4 m thick at z = -1.03, wider than the model.
    const double zc = -1.03;
    // The slab reaches from z = -1.23 to z = -0.83.
    const double half = 0.2;
    auto* seam = new Seam;
    seam->setSeamType(Seam::Excavation);
    seam->setShape(Seam::Rectangular);
    seam->setThickness(2.0 * half);
    seam->setLength(10.0);
    seam->setWidth(10.0);
    seam->setOrigin(DVect(-1.0, 0.0, zc));
    // State 2 marks a seam as already excavated and state 1 as due. The test keeps the pointer it
    // hands to the model, so it can change the state later.
    seam->setExcavationState(2);
    model.seams.push_back(seam);

    const qsizetype before = lattice.getSprings().size();
    g.excavate(&model);
    EXPECT_EQ(lattice.getSprings().size(), before) << "an excavated seam is not excavated again";

    // The nodes the seam's own region holds (its geometry is tested above), taken from a copy.
    Seam copy;
    copy.setSeamType(Seam::Excavation);
    copy.setShape(Seam::Rectangular);
    copy.setThickness(2.0 * half);
    copy.setLength(10.0);
    copy.setWidth(10.0);
    copy.setOrigin(DVect(-1.0, 0.0, zc));
    // Built from a copy because seamExclusionRegion alters the state of the seam it is given.
    const std::unique_ptr<voduzavavedur::Exclude> region = g.seamExclusionRegion(&model, &copy);
    // flags starts at zero for each node; bits left from an earlier node would make every later
    // one look inside.
    const auto inSlab = [&](std::int64_t node) {
        quint64 flags = 0;
        region->isInside(lattice.getNodes()[node]->position(), flags, 1.0);
        return flags != 0;
    };
    // Counted before the excavation removes the springs. A spring with both ends in the slab
    // counts once, and one end inside is enough.
    qsizetype inside = 0;
    for (const voduzavavedur::SpringML* s : lattice.getSprings())
        if (inSlab(s->end1()) || inSlab(s->end2())) ++inside;
    // Without a spring in the slab, the checks below would hold even if excavate did nothing.
    ASSERT_GT(inside, 0);
    seam->setExcavationState(1);
    g.excavate(&model);
    EXPECT_EQ(seam->getExcavationState(), 2);
    // The exact difference also catches springs removed outside the slab, which the loop below
    // would not notice.
    EXPECT_EQ(lattice.getSprings().size(), before - inside);
    // excavate has to leave GUI access switched on when it returns.
    EXPECT_TRUE(g.allowGuiAcess());
    for (const voduzavavedur::SpringML* s : lattice.getSprings()) EXPECT_FALSE(inSlab(s->end1()) || inSlab(s->end2()));
    // Five more time steps show that the lattice can still be cycled after springs were taken out
    // of it.
    g.cycle(5 * g.values().timeStep, 1.0, false, true, false, false, false, false, false);
    EXPECT_GE(g.stepCount(), 5u);
}

}  // namespace driverplanes_test
