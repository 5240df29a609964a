// The nearest-element search over a container kept in a cell space, against brute force, for
// points, segments and triangles, before and after elements move and are refiled through the
// move notice.
#include "geometry/geomset.h"
#include "geometry/closestsearch.h"
#include "geometry/polygonshape.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <random>
#include <utility>
#include <vector>

namespace geometry_closest_test {

using kavoro::Cube;
using kavoro::DVect;
using kavoro::Link;
using kavoro::ThingID;
using kavoro::TType;
using kavoro3d::CellData;
using kavoro3d::ContainerCellSpaceSimple;
using kavoro3d::findClosestInCells;

// An element of k corners: a point (1), a segment (2) or a triangle (3).
template <int K, TType Type>
class Shape : public ThingID, public Link<Shape<K, Type>>, public CellData<Shape<K, Type>> {
public:
    static constexpr TType type_ = Type;
    TType getType() const override { return type_; }
    const void* convertToType(TType type) const override { return type == type_ ? this : ThingID::convertToType(type); }
    void* convertToType(TType type) override { return const_cast<void*>(std::as_const(*this).convertToType(type)); }
    void setContainer(kavoro::IContainer*) {}
    int dirtyIndex() const { return dirty_; }
    void dirtyIndex(int d) { dirty_ = d; }
    Cube<double> getExtent() const {
        Cube<double> box;
        for (const DVect& c : corner) box.expandToInclude(c);
        return box;
    }
    DVect getClosest(const DVect& p) const {
        if constexpr (K == 1) return corner[0];
        else if constexpr (K == 2) return kavoro3d::polygon::closestSegmentPoint(corner[0], corner[1], p);
        else return kavoro3d::polygon::closestPoint(corner, K, p);
    }
    DVect corner[K];

private:
    int dirty_ = 0;
};

template <typename T>
using Store = ContainerCellSpaceSimple<T, kavoro::Container<T>>;

// The smallest distance of any element, and the elements at it (ties are legitimate answers).
template <typename T>
double bruteDistance(Store<T>& store, const DVect& p) {
    double best = DBL_MAX;
    for (T& e : store) best = std::min(best, (e.getClosest(p) - p).mag2());
    return best;
}

template <typename T>
void place(T& e, std::mt19937_64& random, double spread, double size) {
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const DVect base(u(random) * spread, u(random) * spread, u(random) * spread);
    for (DVect& c : e.corner) c = base + DVect(u(random), u(random), u(random)) * size;
}

template <typename T>
void expectAnswerAgrees(Store<T>& store, const DVect& p, double maxDistance, int round, int q) {
    const T* found = findClosestInCells(store, p, maxDistance);
    const double truth = bruteDistance(store, p);
    if (truth < maxDistance * maxDistance) {
        ASSERT_NE(found, nullptr) << "round " << round << " query " << q;
        EXPECT_EQ((found->getClosest(p) - p).mag2(), truth) << "round " << round << " query " << q;
    } else {
        EXPECT_EQ(found, nullptr) << "round " << round << " query " << q;
    }
}

// With clustered, that many of the elements are crowded into a small corner cube, so that the
// cells there are split into child spaces.
template <typename T>
void expectNearestAgrees(const char* kind, int clustered = 0) {
    SCOPED_TRACE(kind);
    std::mt19937_64 random(17);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Store<T> store;
    std::vector<T*> all;
    for (int i = 0; i < 10000; ++i) {
        T* e = new T;
        if (i < clustered)
            place(*e, random, 0.5, 0.01);
        else
            place(*e, random, 10.0, 0.3);
        all.push_back(store.add(e));
    }
    if (clustered) {
        store.updateCells();
        bool split = false;
        for (int i = 0; i < store.cellSpace().cellCount(); ++i) split = split || store.cellSpace().getChildSpace(i);
        ASSERT_TRUE(split);
    }
    for (int round = 0; round < 3; ++round) {
        for (int q = 0; q < 300; ++q) {
            const DVect p(u(random) * 12 - 1, u(random) * 12 - 1, u(random) * 12 - 1);
            const double maxDistance = q % 3 == 0 ? 0.2 : (q % 3 == 1 ? 2.0 : 1e300);
            expectAnswerAgrees(store, p, maxDistance, round, q);
            // Every fifth query also from well outside the grid, or very far from it.
            if (q % 5 == 4)
                expectAnswerAgrees(store, (p - DVect(5, 5, 5)) * (q % 2 ? 40.0 : 1e7), q % 3 == 1 ? 1e3 : 1e300,
                                   round, q);
        }
        // Move a tenth of the elements (some far outside the grid) and announce it.
        for (int m = 0; m < 1000; ++m) {
            T* e = all[std::size_t(u(random) * all.size())];
            place(*e, random, round == 1 ? 25.0 : 10.0, 0.3);
            store.moved(e);
        }
    }
}

TEST(ClosestSearch, NearestNodeEdgeAndPolygonAgreeWithBruteForce) {
    expectNearestAgrees<Shape<1, 5001>>("points");
    expectNearestAgrees<Shape<2, 5002>>("segments");
    expectNearestAgrees<Shape<3, 5003>>("triangles");
}

TEST(ClosestSearch, NearestAgreesWithBruteForceWhereCrowdedCellsAreSplit) {
    expectNearestAgrees<Shape<1, 5001>>("points", 3000);
    expectNearestAgrees<Shape<3, 5003>>("triangles", 3000);
}

TEST(ClosestSearch, TheMaximumDistanceIsExclusive) {
    using Point = Shape<1, 5001>;
    Store<Point> store;
    Point* a = store.add(new Point);
    a->corner[0] = DVect(1, 2, 3);
    Point* b = store.add(new Point);
    b->corner[0] = DVect(1e150, 0, 0);
    EXPECT_EQ(findClosestInCells(store, {1, 2, 3}, 0.0), nullptr);
    EXPECT_EQ(findClosestInCells(store, {1, 2, 3}, 1e-9), a);
    EXPECT_EQ(findClosestInCells(store, {1, 2, 5}, 2.0), nullptr);
    EXPECT_EQ(findClosestInCells(store, {1, 2, 5}, 2.0000001), a);
    EXPECT_EQ(findClosestInCells(store, {3e150, 0, 0}, 1e155), b); // no bound beyond sqrt(DBL_MAX)
    EXPECT_EQ(findClosestInCells(store, {-5e150, 0, 0}, 1e155), a);
    EXPECT_EQ(findClosestInCells(store, {3e150, 0, 0}, 1e150), nullptr);
    EXPECT_EQ(findClosestInCells(store, {std::nan(""), 0, 0}, 1e155), nullptr);
    // A point far outside a small grid is answered in a few passes.
    Store<Point> small;
    Point* c = small.add(new Point);
    c->corner[0] = DVect(0.5, 0.5, 0.5);
    EXPECT_EQ(findClosestInCells(small, {1e12, -3e11, 2}, 1e300), c);
    EXPECT_EQ(findClosestInCells(small, {1e12, -3e11, 2}, 1e11), nullptr);
    Store<Point> empty;
    EXPECT_EQ(findClosestInCells(empty, {0, 0, 0}, 1e300), nullptr);
}

} // namespace geometry_closest_test

namespace geometry_closest_test {

// Far from a grid of one node the distance rounds so that the search cube touches the grid
// without covering it; the search must still end.
TEST(ClosestSearch, APointFarFromAGridOfNoSizeIsAnswered) {
    kavoro3d::GeomSet set(1);
    kavoro3d::UDNode* only = set.createNode({7.31599e+28, 4.086e+22, 2.65624e+20});
    const DVect far(8.52829e-33, 1.77277e+28, 3.03505e+32);
    EXPECT_EQ(set.findClosestNode(far, 9.07324e+32), only);
    EXPECT_EQ(set.findClosestNode(far, 1e20), nullptr);
}

} // namespace geometry_closest_test
