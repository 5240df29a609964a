// The nearest-element search of the geometry over a million triangles filed in a container's
// cell space, against the brute-force scan it replaces.
//   indexed/N     N triangles: items per second are nearest-element queries per second.
//   bruteforce/N  the same queries by a scan of every triangle.
//   refile/N      a tenth of the N triangles moved and announced, then one query: the cost of
//                 refiling through the move notice.
#include "geometry/closestsearch.h"
#include "geometry/polygonshape.h"

#include <benchmark/benchmark.h>

#include <cfloat>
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

} // namespace

BENCHMARK_MAIN();
