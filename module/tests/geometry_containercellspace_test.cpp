// A container that keeps a cell space of its elements: lazy refiling through the move notice,
// the switch to a full rebuild, and walks that find every element after moves and removals.
#include "geometry/containercellspace.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <utility>
#include <vector>

namespace geometry_containercellspace_test {

using kavoro::Cube;
using kavoro::DVect;
using kavoro::IThing;
using kavoro::Link;
using kavoro::ThingID;
using kavoro::TType;
using kavoro3d::CellData;
using kavoro3d::ContainerCellSpaceSimple;

// A point element with the parts the container needs.
class Spot : public ThingID, public Link<Spot>, public CellData<Spot> {
public:
    static constexpr TType type_ = 4712;
    explicit Spot(const DVect& p = DVect(0, 0, 0)) : p_(p) {}
    TType getType() const override { return type_; }
    const void* convertToType(TType type) const override { return type == type_ ? this : ThingID::convertToType(type); }
    void* convertToType(TType type) override { return const_cast<void*>(std::as_const(*this).convertToType(type)); }
    void setContainer(kavoro::IContainer*) {}
    int dirtyIndex() const { return dirty_; }
    void dirtyIndex(int d) { dirty_ = d; }
    Cube<double> getExtent() const { return {p_.x(), p_.x(), p_.y(), p_.y(), p_.z(), p_.z()}; }
    const DVect& position() const { return p_; }
    void place(const DVect& p) { p_ = p; }

private:
    DVect p_;
    int dirty_ = 0;
};

using Spots = ContainerCellSpaceSimple<Spot, kavoro::Container<Spot>>;

// The ids of the elements the cell space hands out over box.
std::set<quint64> walked(const Spots& spots, const Cube<double>& box) {
    std::set<quint64> ids;
    for (kavoro3d::CellSpace<Spot>::Walk w(box, &spots.cellSpace()); !w.atEnd(); w.next()) ids.insert(w.get()->getID());
    return ids;
}
std::set<quint64> inside(Spots& spots, const Cube<double>& box) {
    std::set<quint64> ids;
    for (Spot& s : spots)
        if (box.contains(s.position())) ids.insert(s.getID());
    return ids;
}
// Every element inside box is walked.
void expectFound(Spots& spots, const Cube<double>& box) {
    const std::set<quint64> w = walked(spots, box);
    for (quint64 id : inside(spots, box)) EXPECT_TRUE(w.count(id)) << "element " << id;
}

TEST(ContainerCellSpace, FirstUpdateLaysAGridOverTheWidenedBoxOfTheElements) {
    Spots empty;
    EXPECT_TRUE(empty.rebuildPending());
    empty.updateCells();
    EXPECT_FALSE(empty.rebuildPending());
    const Cube<double> unit = empty.getExtent();
    for (int a = 0; a < 3; ++a) {
        EXPECT_NEAR(unit[2 * a], -0.05, 1e-12);
        EXPECT_NEAR(unit[2 * a + 1], 1.05, 1e-12);
    }

    Spots spots;
    spots.add(new Spot({0, 0, 0}));
    spots.add(new Spot({10, 2, 1}));
    spots.add(new Spot({4, 4, 4}));
    EXPECT_EQ(spots.queued(), 0u);
    spots.updateCells();
    const Cube<double> grid = spots.getExtent();
    EXPECT_LE(grid.x1(), -0.5);
    EXPECT_LE(grid.y1(), -0.5);
    EXPECT_GE(grid.x2(), 10.5);
    EXPECT_GE(grid.z2(), 4.5);
    EXPECT_EQ(walked(spots, Cube<double>(-1, 11, -1, 5, -1, 5)), (std::set<quint64>{1, 2, 3}));

    spots.clear();
    EXPECT_EQ(spots.getExtent(), grid);
    spots.updateCells();
    EXPECT_NEAR(spots.getExtent().x1(), -0.05, 1e-12);
}

TEST(ContainerCellSpace, QueuesAThirdOfItsElementsThenRebuilds) {
    Spots spots;
    std::vector<Spot*> e;
    for (int i = 0; i < 9; ++i) e.push_back(spots.add(new Spot({double(i), 0, 0})));
    spots.updateCells();
    for (int i = 0; i < 4; ++i) {
        spots.moved(e[i]);
        EXPECT_EQ(e[i]->dirtyIndex(), i + 1);
    }
    spots.moved(e[0]); // queued already: no change
    spots.moved(nullptr);
    EXPECT_EQ(spots.queued(), 4u);
    EXPECT_FALSE(spots.rebuildPending());
    spots.moved(e[4]);
    EXPECT_TRUE(spots.rebuildPending());
    EXPECT_EQ(spots.queued(), 0u);
    for (Spot* s : e) EXPECT_EQ(s->dirtyIndex(), 0);
    EXPECT_TRUE(walked(spots, Cube<double>(-1, 9, -1, 1, -1, 1)).empty());
    spots.updateCells();
    EXPECT_EQ(walked(spots, Cube<double>(-1, 9, -1, 1, -1, 1)).size(), 9u);

    // An element added in incremental mode is queued negative; removing it only empties its
    // entry, which still counts towards the limit.
    Spot* late = spots.add(new Spot({3, 0.5, 0}));
    EXPECT_EQ(late->dirtyIndex(), -1);
    spots.erase(late);
    EXPECT_EQ(spots.queued(), 1u);
    spots.updateCells();
    EXPECT_EQ(spots.queued(), 0u);
    EXPECT_EQ(walked(spots, Cube<double>(-1, 9, -1, 1, -1, 1)).size(), 9u);
}

TEST(ContainerCellSpace, MovedAndRemovedElementsLeaveTheirOldCells) {
    Spots spots;
    std::vector<Spot*> e;
    for (int i = 0; i < 12; ++i) e.push_back(spots.add(new Spot({double(i), double(i), 0})));
    spots.updateCells();
    // Moved but not yet refiled, then removed: it leaves the cells of its old place.
    e[2]->place({5.5, 5.5, 0});
    spots.moved(e[2]);
    spots.erase(e[2]);
    EXPECT_FALSE(walked(spots, Cube<double>(1.9, 2.1, 1.9, 2.1, -1, 1)).count(3));
    spots.updateCells();
    EXPECT_FALSE(walked(spots, Cube<double>(5.4, 5.6, 5.4, 5.6, -1, 1)).count(3));

    // Moved out of the grid: the same update lays a new grid around everything.
    e[5]->place({40, -7, 3});
    spots.moved(e[5]);
    spots.updateCells();
    EXPECT_FALSE(spots.rebuildPending());
    EXPECT_TRUE(spots.getExtent().contains({40, -7, 3}));
    EXPECT_TRUE(walked(spots, Cube<double>(39, 41, -8, -6, 2, 4)).count(6));
    expectFound(spots, Cube<double>(-100, 100, -100, 100, -100, 100));
}

// 10^4 random points, then rounds of random moves announced through the move notice (some
// leaving the grid, some rounds too large for the queue) and removals: after every update each
// query box finds every element inside it.
TEST(ContainerCellSpace, FindsEveryElementAfterMovesAndRemovals) {
    std::mt19937_64 random(42);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    Spots spots;
    std::vector<Spot*> e;
    for (int i = 0; i < 10000; ++i) e.push_back(spots.add(new Spot({u(random), u(random), u(random)})));
    spots.updateCells();
    for (int round = 0; round < 6; ++round) {
        const int moves = round == 3 ? 5000 : 200;
        for (int m = 0; m < moves; ++m) {
            Spot* s = e[std::size_t(u(random) * e.size())];
            const double reach = round == 4 ? 3.0 : 1.0;
            s->place({u(random) * reach, u(random), u(random)});
            spots.moved(s);
        }
        for (int r = 0; r < 50; ++r) {
            const std::size_t k = std::size_t(u(random) * e.size());
            spots.erase(e[k]);
            e.erase(e.begin() + std::ptrdiff_t(k));
        }
        spots.updateCells();
        for (int q = 0; q < 30; ++q) {
            const DVect c(u(random) * 1.2, u(random), u(random));
            const double h = 0.02 + 0.1 * u(random);
            const Cube<double> box(c.x() - h, c.x() + h, c.y() - h, c.y() + h, c.z() - h, c.z() + h);
            const std::set<quint64> w = walked(spots, box);
            const std::set<quint64> truth = inside(spots, box);
            for (quint64 id : truth) ASSERT_TRUE(w.count(id)) << "round " << round << " element " << id;
            for (quint64 id : w) ASSERT_TRUE(spots.findWithID(id)) << "a removed element was walked";
        }
    }
}

} // namespace geometry_containercellspace_test
