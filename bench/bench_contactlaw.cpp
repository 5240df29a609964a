// The linear contact law over a million contacts: through each contact's model (one
// virtual call per contact on the model's own fields, as the force-displacement pass makes
// it), as a plain loop calling the same law directly on the same models, and as the law
// written inline on arrays.
//   dispatch   items per second are contacts whose law ran through their model's table
//   direct     the same law called without dispatch on the same models and data
//   arrays     the law inline on contiguous arrays: what a layout without model objects gives
// Both run on 1 and 8 threads, each thread taking its share of the contacts.
#include "contactmodel/contactmodellinear.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr int kContacts = 1000000;

struct Contacts {
    Contacts() {
        models.reserve(kContacts);
        overlap.resize(kContacts);
        du.resize(kContacts);
        force.resize(kContacts);
        sliding.resize(kContacts);
        for (int i = 0; i < kContacts; ++i) {
            auto m = std::make_unique<kavoro3d::ContactModelLinear>();
            m->setProperty(1, 1.0e6);
            m->setProperty(2, 5.0e5);
            m->setProperty(3, 0.5);
            cmodels3d::ContactModelMechanicalState state;
            m->prepare(state, 1.0e-6, false);
            models.push_back(std::move(m));
            overlap[i] = 1.0e-4 * (1 + i % 7);
            du[i] = kavoro3d::DVect3(1.0e-7, 1.0e-6 * ((i % 3) - 1), 2.0e-7);
        }
    }
    std::vector<std::unique_ptr<kavoro3d::ContactModelLinear>> models;
    std::vector<double> overlap;
    std::vector<kavoro3d::DVect3> du;
    std::vector<kavoro3d::DVect3> force;
    std::vector<unsigned char> sliding;
};

Contacts& contacts() {
    static Contacts c;
    return c;
}

// The share [begin, end) of the contacts for this benchmark thread.
std::pair<int, int> share(const benchmark::State& state) {
    const int per = kContacts / state.threads();
    const int begin = per * state.thread_index();
    return {begin, state.thread_index() + 1 == state.threads() ? kContacts : begin + per};
}

void dispatch(benchmark::State& state) {
    Contacts& c = contacts();
    const auto [begin, end] = share(state);
    cmodels3d::ContactModelMechanicalState s;
    s.inertialMass = 0.5;
    for (auto _ : state) {
        for (int i = begin; i < end; ++i) {
            s.overlap = c.overlap[i];
            s.relativeTranslationalIncrement = c.du[i];
            kavoro3d::IContactModelMechanical* model = c.models[std::size_t(i)].get();
            model->computeForces(s, 1.0e-6, false);
            c.force[i] = s.force;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (end - begin));
}

void direct(benchmark::State& state) {
    Contacts& c = contacts();
    const auto [begin, end] = share(state);
    cmodels3d::ContactModelMechanicalState s;
    s.inertialMass = 0.5;
    for (auto _ : state) {
        for (int i = begin; i < end; ++i) {
            s.overlap = c.overlap[i];
            s.relativeTranslationalIncrement = c.du[i];
            c.models[std::size_t(i)]->ContactModelLinear::computeForces(s, 1.0e-6, false);
            c.force[i] = s.force;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (end - begin));
}

// The same law on arrays: normal spring, shear spring with the Coulomb cap.
void arrays(benchmark::State& state) {
    Contacts& c = contacts();
    const auto [begin, end] = share(state);
    std::vector<kavoro3d::DVect3> shear(std::size_t(end - begin));
    const double kn = 1.0e6, ks = 5.0e5, fric = 0.5;
    for (auto _ : state) {
        for (int i = begin; i < end; ++i) {
            kavoro3d::DVect3& f = shear[std::size_t(i - begin)];
            const kavoro3d::DVect3& d = c.du[i];
            const double fn = std::max(kn * c.overlap[i], 0.0);
            double f1 = f.y() - ks * d.y();
            double f2 = f.z() - ks * d.z();
            const double mag = std::sqrt(f1 * f1 + f2 * f2);
            const double limit = fric * fn;
            const bool slide = mag > limit;
            if (slide) {
                f1 *= limit / mag;
                f2 *= limit / mag;
            }
            c.sliding[i] = slide;
            f = kavoro3d::DVect3(fn, f1, f2);
            c.force[i] = f;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (end - begin));
}

} // namespace

BENCHMARK(dispatch)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(direct)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(arrays)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
