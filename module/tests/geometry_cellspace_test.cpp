// The cell space: grid layout, filing and removal, subdivision of crowded cells and the walk
// over a box.
#include "geometry/cellspace.h"

#include "core/noticemanager.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <vector>

namespace geometry_cellspace_test {

using kavoro::Cube;
using kavoro::DVect;
using kavoro3d::CellData;
using kavoro3d::CellSpace;
using kavoro3d::ICellSpace;

// Only the address of an Obj is handed to a space, and a walk gives the same address back. The id
// lets the random test match walked objects against its own arrays.
struct Obj : CellData<Obj> {
    int id = 0;
};
using Space = CellSpace<Obj>;

// A box of no size, with both bounds of each axis equal. Cube takes its bounds as x low, x high, y
// low, y high, z low, z high.
Cube<double> pointBox(const DVect& p) { return {p.x(), p.x(), p.y(), p.y(), p.z(), p.z()}; }

// One layout to check: extent and target go to the constructor, while nx, ny, nz and size are the
// expected cell counts and the edge of one cubic cell.
struct GridCase {
    const char* name;
    Cube<double> extent;
    int target;
    int nx, ny, nz;
    double size;
};

// A space gives its two notice ids back when it goes, so that spaces made and dropped over and
// over (the child spaces of every rebuild) take no more ids than live at once.
TEST(CellSpaceGrid, ASpaceGivesItsNoticeIdsBackWhenItGoes) {
    // Declared ahead of the loop, so it outlives every space made there.
    kavoro3d::NoticeManager manager;
    std::set<quint32> first;
    for (int i = 0; i < 100; ++i) {
        Space space({-1, 1, -1, 1, -1, 1}, 8);
        const std::set<quint32> ids{space.getGridNotice(), space.getOtherNotice()};
        // The first space sets the pair of ids. Each space is destroyed at the end of its pass, so
        // the next one must be given the same pair.
        if (i == 0) first = ids;
        EXPECT_EQ(ids, first) << i;
    }
    // A set merges equal values, so a size of 2 also shows that the two ids of a space differ.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_TRUE(first.count(manager.claim()));
}

// One edge length serves all three axes, so the counts follow the shape of the extent and their
// product may be well off the target. The flat square gives 10 / 64 = 0.15625 and 64 * 64 * 1 =
// 4096 cells for a target of 10000; the cube gives 22 * 22 * 22 = 10648.
TEST(CellSpaceGrid, LaysOutAboutTheTargetNumberOfCubicCells) {
    // The single point has no size to divide, so its grid is expected to be 2 * w wide, shared
    // among 22 cells.
    const double w = 1.1920928955078125e-05;
    const GridCase cases[] = {
        {"cube of side 2", {-1, 1, -1, 1, -1, 1}, 10000, 22, 22, 22, 2.0 / 22},
        {"flat square", {0, 10, 0, 10, 0, 0}, 10000, 64, 64, 1, 0.15625},
        {"long bar", {0, 100, 0, 1, 0, 1}, 10000, 400, 4, 4, 0.25},
        {"box 1 x 2 x 3", {0, 1, 0, 2, 0, 3}, 10000, 8, 16, 24, 0.125},
        {"cube above the cap", {-1, 1, -1, 1, -1, 1}, 100000, 30, 30, 30, 2.0 / 30},
        {"single point", {5, 5, 5, 5, 5, 5}, 10000, 22, 22, 22, 2 * w / 22},
        {"target 0 is 10000", {-1, 1, -1, 1, -1, 1}, 0, 22, 22, 22, 2.0 / 22},
        {"target 1 is refined to 8 cells", {-1, 1, -1, 1, -1, 1}, 1, 2, 2, 2, 1.0},
        {"target 2", {-1, 1, -1, 1, -1, 1}, 2, 2, 2, 2, 1.0},
    };
    for (const GridCase& c : cases) {
        SCOPED_TRACE(c.name);
        Space space(c.extent, c.target);
        EXPECT_EQ(space.getCellCounts(), kavoro::IVect(c.nx, c.ny, c.nz));
        EXPECT_DOUBLE_EQ(space.getCellSize(), c.size);
        EXPECT_EQ(space.cellCount(), c.nx * c.ny * c.nz);
        EXPECT_LE(space.cellCount(), 30000);
        EXPECT_GE(space.cellCount(), 5);
        const Cube<double> e = space.getExtent();
        // Index 2 * a is the lower bound of axis a. The grid may start below the requested extent
        // but not above it.
        for (int a = 0; a < 3; ++a) EXPECT_LE(e[2 * a], c.extent[2 * a]);
    }
}

// A space of 8 x 8 x 8 unit cells over [0, 8]^3, so that faces lie on whole numbers.
std::unique_ptr<Space> unitSpace() { return std::make_unique<Space>(Cube<double>(0, 8, 0, 8, 0, 8), 512); }
// x runs fastest, then y, then z, matching the numbering of the space. Cell (4, 4, 4) is 4 + (4 +
// 32) * 8 = 292.
int cellIndex(int i, int j, int k) { return i + (j + k * 8) * 8; }

// Indices come out in ascending order, so expected lists must be written that way too. Cells
// inside child spaces are not looked at.
std::vector<int> occupiedCells(const Space& space) {
    std::vector<int> out;
    for (int i = 0; i < space.cellCount(); ++i)
        if (space.isCellOccupied(i)) out.push_back(i);
    return out;
}

TEST(CellSpaceFiling, ObjectsAreLinkedInTheCellsTheirBoxesReach) {
    struct Case {
        const char* name;
        Cube<double> box;
        std::vector<int> cells;
    };
    const Case cases[] = {
        {"point inside a cell", pointBox({2.5, 0.5, 0.5}), {cellIndex(2, 0, 0)}},
        {"point on a face: upper cell only", pointBox({3, 0.5, 0.5}), {cellIndex(3, 0, 0)}},
        {"box whose upper bound is on a face reaches beyond it", {1.5, 2, 0.5, 0.5, 0.5, 0.5},
         {cellIndex(1, 0, 0), cellIndex(2, 0, 0)}},
        {"box beyond the upper x side: last layer only", {7.5, 12, 0.5, 0.5, 0.5, 0.5}, {cellIndex(7, 0, 0)}},
        {"box wholly below the grid: first cell", pointBox({-4, -4, -4}), {cellIndex(0, 0, 0)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto space = unitSpace();
        Obj o;
        space->insert(&o, c.box, true);
        EXPECT_EQ(occupiedCells(*space), c.cells);
        // No box is passed, so the space has to find the cells from the object itself. A box filed
        // in two cells must leave both.
        space->remove(&o, false);
        EXPECT_TRUE(occupiedCells(*space).empty());
    }
}

TEST(CellSpaceFiling, ACrowdedCellIsSplitIntoAChildSpace) {
    // 51 points centred in one cell: the 51st insertion splits it into 4 x 4 x 4 cells.
    auto space = unitSpace();
    // Sized once up front, because the space is given pointers to the elements and a growing
    // vector would move them.
    std::vector<Obj> points(51);
    const int cell = cellIndex(4, 4, 4);
    for (int n = 0; n < 51; ++n) {
        // x runs from 4.1 to 4.1 + 0.015 * 50 = 4.85, so all the points stay inside the one cell.
        space->insert(&points[n], pointBox({4.1 + 0.015 * n, 4.5, 4.5}), true);
        EXPECT_EQ(space->getChildSpace(cell) != nullptr, n == 50) << n;
    }
    // After the split the objects are held by the child, and the parent cell no longer counts as
    // occupied.
    EXPECT_FALSE(space->isCellOccupied(cell));
    const ICellSpace* child = space->getChildSpace(cell);
    EXPECT_EQ(child->getCellCounts(), kavoro::IVect(4, 4, 4));
    EXPECT_EQ(child->getExtent(), Cube<double>(4, 5, 4, 5, 4, 5));

    // Eleven boxes of a fiftieth of the cell volume each: ratio 50, target 10, 3 x 3 x 3 cells.
    auto boxes = unitSpace();
    std::vector<Obj> small(11);
    // The side is about 0.271, so the last box ends near 1.6 + 0.271 = 1.871, short of the face at
    // 2. No box reaches a neighbouring cell.
    const double side = std::cbrt(1.0 / 50.0);
    for (int n = 0; n < 11; ++n) {
        const double x = 1.1 + 0.05 * n;
        boxes->insert(&small[n], {x, x + side, 1.1, 1.1 + side, 1.1, 1.1 + side}, true);
        EXPECT_EQ(boxes->getChildSpace(cellIndex(1, 1, 1)) != nullptr, n == 10) << n;
    }
    EXPECT_EQ(boxes->getChildSpace(cellIndex(1, 1, 1))->getCellCounts(), kavoro::IVect(3, 3, 3));
}

// Identical points can't be separated by splitting, so only a depth limit ends the nesting. The
// loop follows the first child found on each level, and the top space is not counted in levels.
TEST(CellSpaceFiling, NestingStopsNineLevelsDown) {
    auto space = unitSpace();
    std::vector<Obj> same(200);
    for (Obj& o : same) space->insert(&o, pointBox({4.5, 4.5, 4.5}), true);
    int levels = 0;
    const ICellSpace* s = space.get();
    while (s) {
        const ICellSpace* next = nullptr;
        const int cells = s->getCellCounts().x() * s->getCellCounts().y() * s->getCellCounts().z();
        for (int i = 0; i < cells && !next; ++i) next = s->getChildSpace(i);
        if (next) ++levels;
        s = next;
    }
    EXPECT_EQ(levels, 9);
    std::set<const Obj*> walked;
    // The walk starts at the top space and must come down through all the levels to reach the
    // points. The set counts distinct objects, so it would not show one handed out twice.
    for (Space::Walk w(pointBox({4.5, 4.5, 4.5}), space.get()); !w.atEnd(); w.next()) walked.insert(w.get());
    EXPECT_EQ(walked.size(), same.size());
}

TEST(CellSpaceFiling, ClearedSpaceKeepsItsGridFiguresWithNoCells) {
    auto space = unitSpace();
    Obj o;
    space->insert(&o, pointBox({1, 1, 1}), true);
    space->clearCells();
    EXPECT_EQ(space->getCellCounts(), kavoro::IVect(8, 8, 8));
    EXPECT_EQ(space->getCellSize(), 1.0);
    EXPECT_EQ(space->getExtent(), Cube<double>(0, 8, 0, 8, 0, 8));
    EXPECT_EQ(space->cellCount(), 0);
    // Index 0 is now beyond the cell count, and both lookups must answer it as an empty cell.
    EXPECT_FALSE(space->isCellOccupied(0));
    EXPECT_EQ(space->getChildSpace(0), nullptr);
    EXPECT_TRUE(Space::Walk(pointBox({1, 1, 1}), space.get()).atEnd());
}

// Random boxes, half of them crowded into a corner so that cells split and nest, then a third
// of them removed with the cells armed: every walk hands out exactly the objects filed in the
// cells it visits, which include every object whose box meets the query box.
TEST(CellSpaceWalk, HandsOutEveryObjectWhoseBoxMeetsTheQueryBox) {
    // The fixed seed repeats the same sequence on each run, so a failing object or query number
    // can be found again.
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    Space space(Cube<double>(-1, 1, -1, 1, -1, 1), 2000);
    std::vector<Obj> objects(4000);
    std::vector<Cube<double>> boxes(objects.size());
    auto draw = [&](double lo, double hi) { return lo + (hi - lo) * unit(random); };
    for (std::size_t n = 0; n < objects.size(); ++n) {
        const bool crowded = n % 2 == 0;
        // The spread half is drawn past the extent of -1 to 1 on purpose, so some boxes lie partly
        // or wholly outside the grid.
        const DVect p = crowded ? DVect(draw(0.9, 0.95), draw(0.9, 0.95), draw(0.9, 0.95))
                                : DVect(draw(-1.2, 1.2), draw(-1.2, 1.2), draw(-1.2, 1.2));
        const double h = crowded ? 0.0 : draw(0.0, 0.2);
        boxes[n] = {p.x() - h, p.x() + h, p.y() - h, p.y() + h, p.z() - h, p.z() + h};
        objects[n].id = int(n);
        space.insert(&objects[n], boxes[n], true);
    }
    std::vector<bool> filed(objects.size(), true);
    // A step of 3 takes even and odd indices in turn, so objects leave both the crowded corner and
    // the open cells.
    for (std::size_t n = 0; n < objects.size(); n += 3) {
        space.remove(&objects[n], true);
        filed[n] = false;
    }
    // Makes sure the walks below do run over child spaces; without a split they would test only a
    // flat grid.
    bool nested = false;
    for (int i = 0; i < space.cellCount(); ++i) nested = nested || space.getChildSpace(i);
    EXPECT_TRUE(nested);

    for (int q = 0; q < 200; ++q) {
        // The centre lies within the extent, so each query touches the grid. Every fourth query is
        // a single point.
        const DVect c(draw(-1, 1), draw(-1, 1), draw(-1, 1));
        const double h = q % 4 == 0 ? 0.0 : draw(0.0, 0.3);
        const Cube<double> query(c.x() - h, c.x() + h, c.y() - h, c.y() + h, c.z() - h, c.z() + h);
        std::set<int> walked;
        for (Space::Walk w(query, &space); !w.atEnd(); w.next()) walked.insert(w.get()->id);
        for (std::size_t n = 0; n < objects.size(); ++n) {
            if (!filed[n]) {
                EXPECT_FALSE(walked.count(int(n))) << "removed object " << n;
            } else if (boxes[n].intersects(query)) {
                EXPECT_TRUE(walked.count(int(n))) << "object " << n << " query " << q;
            }
        }
    }
}

// A null space, a default box and a box past the upper x side each give a walk that is at its end
// from the start. Filing differs: a box outside the grid is still put into a border cell.
TEST(CellSpaceWalk, EndsAtOnceWithoutSpaceOrOutsideTheGrid) {
    auto space = unitSpace();
    Obj o;
    space->insert(&o, pointBox({1, 1, 1}), true);
    EXPECT_TRUE(Space::Walk(pointBox({1, 1, 1}), nullptr).atEnd());
    EXPECT_TRUE(Space::Walk(Cube<double>(), space.get()).atEnd());
    EXPECT_TRUE(Space::Walk(pointBox({9, 1, 1}), space.get()).atEnd());
    // A query larger than the grid is held to the cells that exist, and the single object comes
    // out once.
    Space::Walk w(Cube<double>(-5, 20, -5, 20, -5, 20), space.get());
    // Stops the test here if the walk is empty, since get() below needs a current object.
    ASSERT_FALSE(w.atEnd());
    EXPECT_EQ(w.get(), &o);
    w.next();
    EXPECT_TRUE(w.atEnd());
}

} // namespace geometry_cellspace_test
