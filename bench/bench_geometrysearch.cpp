// The nearest-element search of the geometry over a million triangles filed in a container's
// cell space, against the brute-force scan it replaces.
//   indexed/N     N triangles: items per second are nearest-element queries per second.
//   bruteforce/N  the same queries by a scan of every triangle.
//   refile/N      a tenth of the N triangles moved and announced, then one query: the cost of
//                 refiling through the move notice.
// The same through a geometric set, on a mesh of N triangles that share their nodes and edges:
//   setIndexed/N     nearest polygon queries per second through the set.
//   setBruteforce/N  the same queries by a scan of the set's polygons.
//   projection/P     grouping by projection of P points along z across the million-triangle
//                    mesh: items per second are points labelled per second; the grid is built
//                    once per call, inside the timing, so the difference of the two sizes is
//                    the cost of the points alone.
#include "geometry/closestsearch.h"
#include "geometry/geometry.h"
#include "geometry/polygonshape.h"
#include "range/grouplist.h"
#include "range/range.h"

#include <benchmark/benchmark.h>

#include <cfloat>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

namespace {

using kavoro::Cube;
using kavoro::DVect;

class Triangle : public kavoro::ThingID, public kavoro::Link<Triangle>, public kavoro3d::CellData<Triangle> {
public:
    static constexpr kavoro::TType type_ = 5003;
    kavoro::TType getType() const override { return type_; }
    const void* convertToType(kavoro::TType type) const override {
        return type == type_ ? this : ThingID::convertToType(type);
    }
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(std::as_const(*this).convertToType(type));
    }
    void setContainer(kavoro::IContainer*) {}
    int dirtyIndex() const { return dirty_; }
    void dirtyIndex(int d) { dirty_ = d; }
    Cube<double> getExtent() const { return kavoro3d::polygon::extent(corner, 3); }
    DVect getClosest(const DVect& p) const { return kavoro3d::polygon::closestPoint(corner, 3, p); }
    DVect corner[3];

private:
    int dirty_ = 0;
};
using Store = kavoro3d::ContainerCellSpaceSimple<Triangle, kavoro::Container<Triangle>>;

// Triangles of about a unit's size scattered through a cube of side 100.
struct Model {
    explicit Model(int n) {
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int i = 0; i < n; ++i) {
            Triangle* t = new Triangle;
            place(*t, u);
            all.push_back(store.add(t));
        }
        store.updateCells();
        for (int q = 0; q < 4096; ++q) queries.emplace_back(u(random) * 100, u(random) * 100, u(random) * 100);
    }
    void place(Triangle& t, std::uniform_real_distribution<double>& u) {
        const DVect base(u(random) * 100, u(random) * 100, u(random) * 100);
        for (DVect& c : t.corner) c = base + DVect(u(random), u(random), u(random));
    }
    std::mt19937_64 random{23};
    Store store;
    std::vector<Triangle*> all;
    std::vector<DVect> queries;
};

void indexed(benchmark::State& state) {
    Model model(int(state.range(0)));
    std::size_t q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(kavoro3d::findClosestInCells(model.store, model.queries[q], 1e300));
        q = (q + 1) % model.queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(indexed)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void bruteforce(benchmark::State& state) {
    Model model(int(state.range(0)));
    std::size_t q = 0;
    for (auto _ : state) {
        const DVect& p = model.queries[q];
        const Triangle* best = nullptr;
        double bound = DBL_MAX;
        for (const Triangle* t : model.all) {
            const double d2 = (t->getClosest(p) - p).mag2();
            if (d2 < bound) {
                bound = d2;
                best = t;
            }
        }
        benchmark::DoNotOptimize(best);
        q = (q + 1) % model.queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(bruteforce)->Arg(1000000)->Unit(benchmark::kMillisecond);

void refile(benchmark::State& state) {
    Model model(int(state.range(0)));
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const std::size_t moves = model.all.size() / 10;
    for (auto _ : state) {
        for (std::size_t m = 0; m < moves; ++m) {
            Triangle* t = model.all[(m * 7919) % model.all.size()];
            model.place(*t, u);
            model.store.moved(t);
        }
        benchmark::DoNotOptimize(kavoro3d::findClosestInCells(model.store, model.queries[0], 1e300));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(moves));
}
BENCHMARK(refile)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A height field of cols x rows squares over [0, 100]^2, two triangles each, built through
// the set's operations.
struct Mesh {
    Mesh(int cols, int rows) {
        set = geometry.create("mesh", 0);
        std::vector<kavoro3d::UDNode*> nodes;
        for (int j = 0; j <= rows; ++j)
            for (int i = 0; i <= cols; ++i) {
                const double x = 100.0 * i / cols;
                const double y = 100.0 * j / rows;
                nodes.push_back(set->createNode({x, y, 2.0 * std::sin(0.1 * x) * std::cos(0.07 * y)}));
            }
        auto at = [&](int i, int j) { return nodes[std::size_t(j) * std::size_t(cols + 1) + std::size_t(i)]; };
        auto triangle = [&](kavoro3d::UDNode* a, kavoro3d::UDNode* b, kavoro3d::UDNode* c) {
            kavoro3d::UDPoly* p = set->createPoly();
            for (kavoro3d::UDNode* n : {a, b, c}) set->addNodeToPoly(p, n);
            set->closePoly(p);
        };
        for (int j = 0; j < rows; ++j)
            for (int i = 0; i < cols; ++i) {
                triangle(at(i, j), at(i + 1, j), at(i + 1, j + 1));
                triangle(at(i, j), at(i + 1, j + 1), at(i, j + 1));
            }
        std::uniform_real_distribution<double> u(0.0, 1.0);
        for (int q = 0; q < 4096; ++q) queries.emplace_back(u(random) * 100, u(random) * 100, u(random) * 10 - 5);
    }
    std::mt19937_64 random{31};
    kavoro3d::GroupList groups;
    kavoro3d::Geometry geometry;
    kavoro3d::GeomSet* set = nullptr;
    std::vector<DVect> queries;
};

// 500 x 1000 squares: a million triangles, built once for the benchmarks that share it.
Mesh& millionMesh() {
    static Mesh mesh(500, 1000);
    return mesh;
}

void setIndexed(benchmark::State& state) {
    Mesh& mesh = millionMesh();
    // The first search files every polygon; the timing is of the searches after it.
    mesh.set->findClosestPoly(mesh.queries[0], 1e300);
    std::size_t q = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(mesh.set->findClosestPoly(mesh.queries[q], 1e300));
        q = (q + 1) % mesh.queries.size();
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["polygons"] = double(mesh.set->polyContainer().getSize());
}
BENCHMARK(setIndexed)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void setBruteforce(benchmark::State& state) {
    Mesh& mesh = millionMesh();
    std::size_t q = 0;
    for (auto _ : state) {
        const DVect& p = mesh.queries[q];
        const kavoro3d::UDPoly* best = nullptr;
        double bound = DBL_MAX;
        for (const kavoro3d::UDPoly& poly : mesh.set->polyContainer()) {
            const double d2 = (poly.getClosest(p) - p).mag2();
            if (d2 < bound) {
                bound = d2;
                best = &poly;
            }
        }
        benchmark::DoNotOptimize(best);
        q = (q + 1) % mesh.queries.size();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(setBruteforce)->Arg(1000000)->Unit(benchmark::kMillisecond);

// A labelled point.
class Probe : public kavoro3d::ThingData, public kavoro::Link<Probe> {
public:
    static constexpr kavoro::TType type_ = 5004;
    explicit Probe(const DVect& at = DVect(0, 0, 0)) : ThingData(0), at_(at) {}
    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("Probe"); }
    DVect getLocation() const override { return at_; }
    const void* convertToType(kavoro::TType type) const override {
        return type == type_ ? this : ThingData::convertToType(type);
    }
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(std::as_const(*this).convertToType(type));
    }
    void setContainer(kavoro::IContainer*) {}

private:
    DVect at_;
};

class Everything : public kavoro3d::Range {
public:
    using Range::isIn;
    bool isIn(const kavoro::IThing*) const override { return true; }
};

void projection(benchmark::State& state) {
    Mesh& mesh = millionMesh();
    kavoro::Container<Probe> probes;
    std::mt19937_64 random(37);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < state.range(0); ++i) probes.add(new Probe({u(random) * 100, u(random) * 100, u(random) * 10 - 5}));
    const Everything all;
    for (auto _ : state)
        benchmark::DoNotOptimize(mesh.geometry.assignGroupsByProjection(&probes, {0, 0, 1}, {mesh.set}, 0, &all));
    state.SetItemsProcessed(state.iterations() * std::int64_t(probes.getSize()));
}
BENCHMARK(projection)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
