// Exclusion regions and the CAD region built from CAD layers.  Expected answers are worked out
// by hand from each shape's extent in the frame x east, y north, z up (dip direction clockwise
// from north): which points a shape holds is read off its sizes, never from the code.

#include "geometry/cadexclusion.h"
#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"
#include "geometry/exclusion.h"

#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace exclusion_test {

using kavoro::DVect;
using voduzavavedur::ArcExclude;
using voduzavavedur::CADExclude;
using voduzavavedur::CADLayer;
using voduzavavedur::DXFData;
using voduzavavedur::Exclude;
using voduzavavedur::ExcludeContainer;
using voduzavavedur::InfinitePlaneExclude;
using voduzavavedur::InfiniteRollerExclude;
using voduzavavedur::RectExclude;
using voduzavavedur::TriangExclude;

constexpr double kPi = 3.141592653589793;
double deg(double d) { return d * kPi / 180.0; }

// A flag word a region must leave alone when it has nothing to say.
constexpr quint64 kUntouched = 0x1;

struct PointCase {
    DVect p;
    bool inside;
};

// ---------------------------------------------------------------- box

TEST(ExclusionBox, KeepsOutOrMarksThePointsOfItsExtent) {
    struct Shape {
        const char* name;
        double dip, dipDirection;
        std::vector<PointCase> points;
    };
    // width 2 along strike, height 4 down the dip from the centre (the origin), thickness 6.
    const Shape shapes[] = {
        {"level: x -1..1, y 0..4, z -3..3", 0.0, 0.0,
         {{{0, 2, 0}, true}, {{1, 4, 3}, true}, {{-1, 0, -3}, true}, {{0, -0.001, 0}, false},
          {{1.001, 2, 0}, false}, {{0, 2, 3.001}, false}}},
        {"vertical: x -1..1, z -4..0, y -3..3", deg(90), 0.0,
         {{{0.5, 2.9, -3.9}, true}, {{0, 0, 0.01}, false}, {{0, 3.01, -1}, false}, {{0, 0, -4.01}, false}}},
        {"level, dipping east: x 0..4, y -1..1, z -3..3", 0.0, deg(90),
         {{{3.9, 0.9, 2.9}, true}, {{3.9, 1.1, 0}, false}, {{-0.1, 0, 0}, false}, {{4.1, 0, 0}, false}}},
    };
    for (const Shape& s : shapes) {
        for (bool markOnly : {false, true}) {
            RectExclude box;
            box.init(s.dip, s.dipDirection, DVect(0, 0, 0), 2, 4, 6, markOnly, nullptr);
            EXPECT_EQ(box.kind, Exclude::KindBox);
            for (const PointCase& c : s.points) {
                SCOPED_TRACE(testing::Message() << s.name << (markOnly ? " mark-only" : "") << " at (" << c.p.x()
                                                << ", " << c.p.y() << ", " << c.p.z() << ")");
                quint64 flags = kUntouched;
                const bool excluded = box.isInside(c.p, flags, 1.0);
                EXPECT_EQ(excluded, c.inside && !markOnly);
                const quint64 expected = !c.inside ? 0 : markOnly ? Exclude::InSeam : Exclude::Excavated;
                EXPECT_EQ(flags, expected);
            }
        }
    }
}

// ---------------------------------------------------------------- triangular prism

TEST(ExclusionPrism, MarksItsInsideWhicheverWayTheCornersTurn) {
    struct Shape {
        const char* name;
        double dip, thickness;
        DVect a, b, c;
        std::vector<PointCase> points;
    };
    const DVect o(0, 0, 0), x4(4, 0, 0), y3(0, 3, 0), z3(0, 0, 3);
    const Shape shapes[] = {
        // Dip 90°: swept straight down by 2, so z from -2 to 0 over the triangle x/4 + y/3 <= 1.
        {"swept down", deg(90), 2, o, x4, y3,
         {{{1, 1, -1}, true}, {{0.5, 0.5, -0.01}, true}, {{1, 1, 1}, false}, {{1, 1, -2.5}, false},
          {{3, 2, -1}, false}, {{-0.1, 1, -1}, false}}},
        // A negative thickness sweeps the other way: z from 0 to 2.
        {"swept up", deg(90), -2, o, x4, y3, {{{1, 1, 1}, true}, {{1, 1, -1}, false}}},
        // Dip 0: swept north by 2 from a triangle standing in the plane y = 0.
        {"swept north", 0.0, 2, o, x4, z3,
         {{{1, 1, 1}, true}, {{1, 1.99, 0.5}, true}, {{1, 3, 1}, false}, {{1, 1, -0.1}, false},
          {{1, -0.1, 1}, false}, {{3, 1, 2}, false}}},
    };
    for (const Shape& s : shapes) {
        for (bool reversed : {false, true}) {
            TriangExclude prism;
            int owner = 0;
            prism.init(s.dip, 0.0, s.a, reversed ? s.c : s.b, reversed ? s.b : s.c, s.thickness, &owner);
            EXPECT_EQ(prism.kind, Exclude::KindTriangularPrism);
            EXPECT_EQ(prism.owner, &owner);
            for (const PointCase& c : s.points) {
                SCOPED_TRACE(testing::Message() << s.name << (reversed ? " reversed" : "") << " at (" << c.p.x()
                                                << ", " << c.p.y() << ", " << c.p.z() << ")");
                quint64 flags = kUntouched;
                EXPECT_FALSE(prism.isInside(c.p, flags, 1.0)) << "a prism never keeps a node out";
                EXPECT_EQ(flags, c.inside ? Exclude::Excavated : kUntouched);
            }
        }
    }
}

// ---------------------------------------------------------------- cylinder sector

TEST(ExclusionArc, MarksTheSectorThatOpensFromAxisCrossReference) {
    struct Shape {
        const char* name;
        double dipDirection, sectorDegrees;
        std::vector<PointCase> points;
    };
    // Radius 2, axis 10 long from the origin.  Dip 0, dip direction 0: the axis runs north, the
    // reference is the upward normal, so the sector starts at +x (A × M) and opens towards +z.
    // Dip direction 90°: the axis runs east and the sector starts at -y, opening towards +z.
    const Shape shapes[] = {
        {"north, quarter", 0.0, 90,
         {{{1, 5, 1}, true}, {{1.9, 5, 0.1}, true}, {{0.1, 5, 1.9}, true}, {{0, 5, 0}, true},
          {{-1, 5, 1}, false}, {{1, 5, -1}, false}, {{1, 10.5, 1}, false}, {{1, -0.5, 1}, false},
          {{1.5, 5, 1.5}, false}}},
        {"north, half", 0.0, 180, {{{-1, 5, 1}, true}, {{1, 5, -1}, false}}},
        {"north, whole", 0.0, 360,
         {{{-1, 5, 1}, true}, {{1, 5, -1}, true}, {{-1, 5, -1}, true}, {{1.5, 5, 1.5}, false}}},
        {"east, quarter", deg(90), 90, {{{5, -1, 1}, true}, {{5, 1, 1}, false}, {{5, -1, -1}, false}}},
    };
    for (const Shape& s : shapes) {
        for (bool markOnly : {false, true}) {
            ArcExclude arc;
            arc.init(0.0, s.dipDirection, DVect(0, 0, 0), 0.0, 10, s.sectorDegrees, 4, markOnly, nullptr);
            EXPECT_EQ(arc.kind, Exclude::KindCylinderSector);
            for (const PointCase& c : s.points) {
                SCOPED_TRACE(testing::Message() << s.name << (markOnly ? " mark-only" : "") << " at (" << c.p.x()
                                                << ", " << c.p.y() << ", " << c.p.z() << ")");
                quint64 flags = kUntouched;
                EXPECT_FALSE(arc.isInside(c.p, flags, 1.0));
                const quint64 mark = markOnly ? Exclude::InSeam : Exclude::Excavated;
                EXPECT_EQ(flags, c.inside ? mark : kUntouched);
            }
        }
    }
}

// ---------------------------------------------------------------- infinite plane

TEST(ExclusionPlane, MarksTheSlabOnlyWhenMarkOnly) {
    struct Shape {
        const char* name;
        double dip, dipDirection;
        DVect point;
        double half;
        std::vector<PointCase> points;
    };
    const Shape shapes[] = {
        {"level at z = 10", 0.0, 0.0, DVect(0, 0, 10), 1.0,
         {{{5, 5, 10.5}, true}, {{5, 5, 9.2}, true}, {{100, -50, 10}, true}, {{5, 5, 11}, false},
          {{5, 5, 8.9}, false}}},
        {"vertical, facing east, through the origin", deg(90), deg(90), DVect(0, 0, 0), 0.5,
         {{{0.4, 7, -3}, true}, {{-0.4, -9, 100}, true}, {{0.6, 0, 0}, false}}},
    };
    for (const Shape& s : shapes) {
        for (bool markOnly : {false, true}) {
            InfinitePlaneExclude plane;
            plane.init(s.dip, s.dipDirection, s.point, s.half, markOnly, nullptr);
            EXPECT_EQ(plane.kind, Exclude::KindInfinitePlane);
            for (const PointCase& c : s.points) {
                SCOPED_TRACE(testing::Message() << s.name << (markOnly ? " mark-only" : "") << " at (" << c.p.x()
                                                << ", " << c.p.y() << ", " << c.p.z() << ")");
                quint64 flags = kUntouched;
                EXPECT_FALSE(plane.isInside(c.p, flags, 1.0));
                EXPECT_EQ(flags, c.inside && markOnly ? Exclude::InSeam : kUntouched);
            }
        }
    }
}

// ---------------------------------------------------------------- face of the model box

TEST(ExclusionRoller, KeepsOutBeyondTheFaceAndFixesTheBand) {
    const struct {
        const char* name;
        int axis;
        double position, band;
        bool upper, roller, farField;
        double coordinate, scale;
        bool excluded;
        quint64 flags;
    } cases[] = {
        {"lower x, beyond", 0, -100, 2, false, false, false, -100.5, 1, true, 0},
        {"lower x, in the band", 0, -100, 2, false, false, false, -99.5, 1, false, Exclude::FixedAll},
        {"lower x, on the face", 0, -100, 2, false, false, false, -100, 1, false, Exclude::FixedAll},
        {"lower x, past the band", 0, -100, 2, false, false, false, -97, 1, false, 0},
        {"lower x, roller", 0, -100, 2, false, true, false, -99.5, 1, false, Exclude::FixedX},
        {"lower x, far-field roller", 0, -100, 2, false, false, true, -99.5, 1, false, Exclude::FixedX},
        {"upper z, beyond", 2, 0, 1, true, false, false, 0.5, 1, true, 0},
        {"upper z, in the band", 2, 0, 1, true, false, false, -0.5, 1, false, Exclude::FixedAll},
        {"upper z, roller", 2, 0, 1, true, true, true, -0.5, 1, false, Exclude::FixedZ},
        {"upper z, band scaled to 0.4, outside it", 2, 0, 1, true, false, false, -0.5, 0.4, false, 0},
        {"upper z, band scaled to 0.4, inside it", 2, 0, 1, true, false, false, -0.3, 0.4, false, Exclude::FixedAll},
        {"upper y, roller", 1, 5, 1, true, true, false, 4.5, 1, false, Exclude::FixedY},
        {"no band, inside", 0, -100, 0, false, false, false, -99.99, 1, false, 0},
        {"no band, beyond", 0, -100, 0, false, false, false, -100.01, 1, true, 0},
        {"no such axis", 3, 0, 1, false, false, false, -5, 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const InfiniteRollerExclude face(c.axis, c.position, c.band, c.upper, c.roller, c.farField);
        EXPECT_EQ(face.kind, Exclude::KindModelFace);
        DVect p(7, -8, 9);
        if (c.axis >= 0 && c.axis <= 2) p[static_cast<std::size_t>(c.axis)] = c.coordinate;
        quint64 flags = kUntouched;
        EXPECT_EQ(face.isInside(p, flags, c.scale), c.excluded);
        EXPECT_EQ(flags, c.flags);
    }
}

// ---------------------------------------------------------------- container

// A region that answers as told and counts what happens to it.
class ProbeExclude : public Exclude {
public:
    ProbeExclude(const void* ownerRecord, int* deletions, int* asked = nullptr, bool answer = false)
        : deletions_(deletions), asked_(asked), answer_(answer) {
        owner = ownerRecord;
    }
    ~ProbeExclude() override { ++*deletions_; }
    bool isInside(const DVect&, quint64&, double) const override {
        if (asked_ != nullptr) ++*asked_;
        return answer_;
    }

private:
    int* deletions_;
    int* asked_;
    bool answer_;
};

std::vector<const Exclude*> listed(const ExcludeContainer& c) {
    std::vector<const Exclude*> out;
    for (const Exclude* r = c.head(); r != nullptr; r = r->next) out.push_back(r);
    return out;
}

TEST(ExclusionContainer, NewestFirstRemovalByOwnerAndOwnership) {
    int deleted = 0;
    const int seamA = 0, seamB = 0, nobody = 0;
    {
        ExcludeContainer container;
        auto* first = new ProbeExclude(&seamA, &deleted);
        auto* second = new ProbeExclude(&seamB, &deleted);
        auto* third = new ProbeExclude(&seamA, &deleted);
        container.add(first);
        container.add(second);
        container.add(third);
        EXPECT_EQ(listed(container), (std::vector<const Exclude*>{third, second, first}));

        container.removeByOwner(&nobody);
        EXPECT_EQ(container.count(), 3);
        EXPECT_EQ(deleted, 0);
        // A shared owner: only the first region met, the newest, goes.
        container.removeByOwner(&seamA);
        EXPECT_EQ(listed(container), (std::vector<const Exclude*>{second, first}));
        EXPECT_EQ(deleted, 1);
        container.removeByOwner(&seamA);
        EXPECT_EQ(listed(container), (std::vector<const Exclude*>{second}));
    }
    EXPECT_EQ(deleted, 3) << "the container deletes what is left";
}

TEST(ExclusionContainer, QueryCollectsBitsAndHonoursTheSeamOwner) {
    const int seamA = 0, seamB = 0;
    int deleted = 0, asked = 0;
    ExcludeContainer container;
    container.add(new ProbeExclude(nullptr, &deleted, &asked, true));  // asked last: excludes everything
    container.add(new Exclude);                                          // the base adds nothing
    container.add(new InfiniteRollerExclude(0, -1, 0.5, false, false, false));
    auto* seam = new RectExclude;  // x -1..1, y 0..4, z -3..3, mark-only
    seam->init(0.0, 0.0, DVect(0, 0, 0), 2, 4, 6, true, &seamA);
    container.add(seam);

    const struct {
        const char* name;
        DVect p;
        const void* owner;
        bool excluded;
        quint64 flags;
        int probesAsked;
    } cases[] = {
        {"in the seam, no owner", {0, 2, 0}, nullptr, true, Exclude::InSeam, 0},
        {"in the seam, its own lattice", {0, 2, 0}, &seamA, true, Exclude::InSeam, 1},
        {"in the seam, another seam's lattice", {0, 2, 0}, &seamB, true, Exclude::InSeam, 0},
        {"in the seam and the roller band", {-0.8, 2, 0}, &seamA, true, Exclude::InSeam | Exclude::FixedAll, 1},
        {"beyond the roller face", {-1.5, 2, 0}, nullptr, true, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        asked = 0;
        quint64 flags = kUntouched;
        EXPECT_EQ(container.isExcluded(c.p, flags, 1.0, c.owner), c.excluded);
        EXPECT_EQ(flags, kUntouched | c.flags);
        EXPECT_EQ(asked, c.probesAsked) << "the walk stops at the first region that excludes";
    }
}

// ---------------------------------------------------------------- CAD region

// A square face as one quadrilateral; the facets split it along p1–p3.
void square(DXFData& data, const QString& layer, DVect p1, DVect p2, DVect p3, DVect p4) {
    data.selectLayer(layer);
    data.addQuad(p1, p2, p3, p4);
}

// The unit cube: bottom fixed, top and the y faces free, x = 0 roller x, x = 1 roller z.  The
// bottom's facets face out, the top's face in: the region must not depend on winding.
struct UnitCube {
    DXFData data;
    std::vector<std::unique_ptr<CADLayer>> owned;
    QList<CADLayer*> layers;

    UnitCube() {
        square(data, "BOTTOM", {0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0});  // split along x = y
        square(data, "TOP", {0, 0, 1}, {0, 1, 1}, {1, 1, 1}, {1, 0, 1});
        square(data, "Y0", {0, 0, 0}, {1, 0, 0}, {1, 0, 1}, {0, 0, 1});       // split along x = z
        square(data, "Y1", {0, 1, 0}, {0, 1, 1}, {1, 1, 1}, {1, 1, 0});
        square(data, "X0", {0, 0, 0}, {0, 0, 1}, {0, 1, 1}, {0, 1, 0});       // split along y = z
        square(data, "X1", {1, 0, 0}, {1, 1, 0}, {1, 1, 1}, {1, 0, 1});       // split along y = z
        square(data, "FAULT", {0.2, 0.2, 0.2}, {0.8, 0.2, 0.2}, {0.8, 0.8, 0.8}, {0.2, 0.8, 0.8});
        add("TOP", CADLayer::LayerFree);
        add("BOTTOM", CADLayer::LayerFixed);
        add("Y0", CADLayer::LayerFree);
        add("X0", CADLayer::LayerRollerX);
        add("FAULT", CADLayer::LayerSeam);
        add("X1", CADLayer::LayerRollerZ);
        add("Y1", CADLayer::LayerFree);
    }
    void add(const QString& name, int role) {
        owned.push_back(std::make_unique<CADLayer>(name, QString(), 0, role, 0));
        layers.append(owned.back().get());
    }
};

TEST(CadExclude, KeepsOutsidePointsOutAndGivesNearFacetsTheirCondition) {
    UnitCube cube;
    CADExclude region;
    region.setTolerance(0.2);
    EXPECT_EQ(voduzavavedur::readCADLayers(&region, cube.layers, &cube.data), &region);

    const struct {
        const char* name;
        DVect p;
        double scale;
        bool excluded;
        quint64 flags;
    } cases[] = {
        {"near the fixed bottom", {0.3, 0.6, 0.1}, 1, false, Exclude::FixedAll},
        {"near the free top", {0.3, 0.6, 0.9}, 1, false, Exclude::FreeBoundary},
        {"near the free y = 0 face", {0.3, 0.05, 0.6}, 1, false, Exclude::FreeBoundary},
        {"near the roller-z face", {0.95, 0.3, 0.6}, 1, false, Exclude::FixedZ},
        {"inside, far from every face", {0.3, 0.6, 0.25}, 1, false, 0},
        {"below the bottom", {0.3, 0.6, -0.05}, 1, true, 0},
        {"beyond x = 1", {1.5, 0.5, 0.5}, 1, true, 0},
        {"near the bottom and the roller-x face: the later facet wins", {0.05, 0.5, 0.05}, 1, false, Exclude::FixedX},
        {"projection on the diagonal of the bottom", {0.5, 0.5, 0.1}, 1, false, 0},
        {"rays through the diagonals of two faces", {0.5, 0.5, 0.5}, 1, false, 0},
        {"reach scaled to 0.08, too far", {0.3, 0.6, 0.1}, 0.4, false, 0},
        {"reach scaled to 0.08, near", {0.3, 0.6, 0.07}, 0.4, false, Exclude::FixedAll},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        quint64 flags = kUntouched;
        EXPECT_EQ(region.isInside(c.p, flags, c.scale), c.excluded);
        EXPECT_EQ(flags, kUntouched | c.flags) << "bits are added to what the node has";
    }
}

TEST(CadLayers, FacetsAreGatheredByRoleInBoundaryOrder) {
    DXFData data;
    auto triangles = [&](const QString& layer, int n, double x) {
        data.selectLayer(layer);
        for (int i = 0; i < n; ++i) data.addTriangle(DVect(x, i, 0), DVect(x + 1, i, 0), DVect(x, i + 1, 1));
    };
    triangles("FREE", 4, 0);
    triangles("FIXED", 2, 10);
    triangles("SEAM", 6, 20);
    triangles("RZ", 8, 30);
    CADLayer freeLayer("FREE", {}, 0, CADLayer::LayerFree), fixed("FIXED", {}, 0, CADLayer::LayerFixed),
        seam("SEAM", {}, 0, CADLayer::LayerSeam), rz("RZ", {}, 0, CADLayer::LayerRollerZ),
        missing("NOT IN THE FILE", {}, 0, CADLayer::LayerFixed);
    // Listed in an order other than the boundary order.
    const QList<CADLayer*> layers{&rz, &seam, &fixed, &missing, &freeLayer};

    CADExclude region;
    region.readLayers(layers, &data);
    const int expectedCounts[] = {4, 2, 0, 0, 8};
    for (int b = CADExclude::BoundaryFree; b <= CADExclude::BoundaryRollerZ; ++b) {
        SCOPED_TRACE(b);
        EXPECT_EQ(region.count(b), expectedCounts[b]);
    }
    ASSERT_EQ(region.facets().size(), 14);
    // Free 0–3 (x = 0), fixed 4–5 (x = 10), roller z 6–13 (x = 30), each in its layer's order.
    const struct {
        int from, to;
        int boundary;
        double x;
    } groups[] = {{0, 3, CADExclude::BoundaryFree, 0}, {4, 5, CADExclude::BoundaryFixed, 10},
                  {6, 13, CADExclude::BoundaryRollerZ, 30}};
    for (const auto& g : groups) {
        for (int i = g.from; i <= g.to; ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(region.boundaryOf(i), g.boundary);
            EXPECT_EQ(region.facets()[i].v1, DVect(g.x, i - g.from, 0));
        }
    }
    EXPECT_EQ(region.unionBox(), kavoro::Cube<double>(0, 31, 0, 8, 0, 1));
}

TEST(CadLayers, LayersInDifferentPlacesShareTheirRolesBox) {
    DXFData data;
    data.selectLayer("NORTH");
    data.addTriangle(DVect(0, 50, 0), DVect(1, 50, 0), DVect(0, 51, 2));
    data.selectLayer("SOUTH");
    data.addTriangle(DVect(-5, -50, -1), DVect(-4, -50, 0), DVect(-5, -49, 0));
    CADLayer north("NORTH", {}, 0, CADLayer::LayerFixed), south("SOUTH", {}, 0, CADLayer::LayerFixed);
    CADExclude region;
    region.readLayers({&north, &south}, &data);
    EXPECT_EQ(region.count(CADExclude::BoundaryFixed), 2);
    EXPECT_EQ(region.unionBox(), kavoro::Cube<double>(-5, 1, -50, 51, -1, 2));
}

TEST(CadLayers, WithoutBoundaryLayersEveryPointIsKeptOut) {
    UnitCube cube;
    CADLayer seam("X0", {}, 0, CADLayer::LayerSeam), joint("X1", {}, 0, CADLayer::LayerJoint);
    const DXFData* sources[] = {&cube.data, nullptr};
    for (const DXFData* data : sources) {
        CADExclude region;
        region.setTolerance(0.2);
        region.readLayers({&seam, &joint}, data);
        EXPECT_TRUE(region.facets().isEmpty());
        EXPECT_TRUE(region.unionBox().isEmpty());
        quint64 flags = 0;
        EXPECT_TRUE(region.isInside(DVect(0.5, 0.5, 0.5), flags, 1.0));
        EXPECT_EQ(flags, 0u);
    }
}

TEST(CadLayers, AnInvalidRoleStopsTheReading) {
    UnitCube cube;
    for (int role : {13, -1}) {
        SCOPED_TRACE(role);
        CADLayer bad("X1", {}, 0, role);
        CADExclude region;
        try {
            region.readLayers({cube.layers[0], &bad, cube.layers[1]}, &cube.data);
            ADD_FAILURE() << "no exception";
        } catch (const kavoro::Exception& e) {
            EXPECT_EQ(e.message(), "Invalid CAD layer boundary type\n");
        }
        EXPECT_TRUE(region.facets().isEmpty()) << "the facet list is built only after every layer";
    }
}

}  // namespace exclusion_test
