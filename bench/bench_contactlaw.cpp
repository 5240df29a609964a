// The linear contact law over a million contacts: through each contact's model (one
// virtual call per contact on the model's own fields, as the force-displacement pass makes
// it), as a plain loop calling the same law directly on the same models, and as the law
// written inline on arrays.
//   dispatch   items per second are contacts whose law ran through their model's table
//   direct     the same law called without dispatch on the same models and data
//   arrays     the law inline on contiguous arrays: what a layout without model objects gives
//   pbond      the parallel-bond law through the model's table, every bond intact and
//              carrying force and moment beside the linear springs
//   smoothjoint the smooth-joint law through the model's table, on a closed joint dipping
//              across the contact normal (global to local axes and back at every call)
// All run on 1 and 8 threads, each thread taking its share of the contacts.
#include "mechanicalcontact.h"

#include "contact/contact.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellinearpbond.h"
#include "contactmodel/contactmodelsmoothjoint.h"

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

// The contact the smooth joints read their normal and local axes from: normal along x,
// radius 0.01 m at both ends.
class BenchContact : public modeltest::MechanicalContact {
public:
    BenchContact() : MechanicalContact(100.0, 100.0) {}
};

// Bonded and jointed models of the same contacts, made on first use.
struct BondedContacts {
    BondedContacts() {
        cmodels3d::ContactModelMechanicalState state;
        state.contact = &contact;
        state.end1[1] = state.end2[1] = 100.0;
        pbonds.reserve(kContacts);
        joints.reserve(kContacts);
        for (int i = 0; i < kContacts; ++i) {
            auto p = std::make_unique<kavoro3d::ContactModelLinearPBond>();
            p->setProperty(1, 1.0e6);
            p->setProperty(2, 5.0e5);
            p->setProperty(3, 0.5);
            p->setProperty(9, 1.0e10);
            p->setProperty(10, 5.0e9);
            p->setProperty(12, 1.0e300); // strengths that no step reaches
            p->setProperty(13, 1.0e300);
            p->restoreProperty(7, 3, 116);
            p->prepare(state, 1.0e-6, false);
            pbonds.push_back(std::move(p));
            auto j = std::make_unique<kavoro3d::ContactModelSmoothJoint>();
            j->setProperty(1, 1.0e10);
            j->setProperty(2, 5.0e9);
            j->setProperty(3, 0.5);
            j->setProperty(21, 60.0);
            j->setProperty(22, 90.0 + (i % 5));
            j->prepare(state, 1.0e-6, false);
            joints.push_back(std::move(j));
        }
    }
    BenchContact contact;
    std::vector<std::unique_ptr<kavoro3d::ContactModelLinearPBond>> pbonds;
    std::vector<std::unique_ptr<kavoro3d::ContactModelSmoothJoint>> joints;
};

BondedContacts& bonded() {
    static BondedContacts b;
    return b;
}

template <typename Models>
void throughTable(benchmark::State& state, Models& models, bool rotate) {
    Contacts& c = contacts();
    BondedContacts& b = bonded();
    const auto [begin, end] = share(state);
    cmodels3d::ContactModelMechanicalState s;
    s.contact = &b.contact;
    s.inertialMass = 0.5;
    s.end1[1] = s.end2[1] = 100.0;
    for (auto _ : state) {
        for (int i = begin; i < end; ++i) {
            s.overlap = c.overlap[i];
            // An approach along the normal keeps the joints closed.
            s.relativeTranslationalIncrement = kavoro3d::DVect3(-c.du[i].x(), c.du[i].y(), c.du[i].z());
            if (rotate) s.relativeRotationalIncrement = kavoro3d::DAVect3(1.0e-9, 2.0e-9 * (i % 3), -1.0e-9);
            kavoro3d::IContactModelMechanical* model = models[std::size_t(i)].get();
            model->computeForces(s, 1.0e-6, false);
            c.force[i] = s.force;
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * (end - begin));
}

void pbond(benchmark::State& state) { throughTable(state, bonded().pbonds, true); }
void smoothjoint(benchmark::State& state) { throughTable(state, bonded().joints, false); }

} // namespace

BENCHMARK(dispatch)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(direct)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(arrays)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(pbond)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(smoothjoint)->Threads(1)->Threads(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
