// A million contacts of the linear model cycled through the module's cycle list, beside a
// plain loop that runs the same law on the same models and pieces.
//   cyclelist    one pass of the cycle list over the host's model: the fixed calls of a pass
//                and the force-displacement entry, which takes every contact of its container
//                and runs its model's law through the model's table; items are contacts.
//   plainloop    the same geometry and law, called without dispatch on the same models, the
//                forces summed onto the same pieces in the same order.
//   detection    the host's contact detection over the chain, all of whose contacts exist.
// A chain of pieces, each touching the next; detection was done once when the chain was built,
// and the motion is off so that both loops meet the same geometry at every pass.  Both run on
// 1 and 8 threads (the law over the thread pool, the forces summed on the calling thread).
// Before timing, the cycle list's forces are checked against the plain loop's, bit for bit.
#include "engine/hostcontacts.h"
#include "engine/hostmodel.h"

#include "contact/cmat.h"
#include "contact/contactdata.h"
#include "contact/contactmodule.h"
#include "contactmodel/contactmodellinear.h"
#include "contactmodel/contactmodellist.h"
#include "core/globals.h"
#include "core/noticemanager.h"
#include "cycling/cyclelist.h"
#include "cycling/process.h"
#include "cycling/processlist.h"
#include "parse/terminal.h"

#include "pelmar005_64/threadpool.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace {

constexpr int kContacts = 1000000;
constexpr double kStep = 1.0e-6;

struct Chain {
    Chain() {
        kavoro3d::Terminal::setGlobal(terminal);
        kavoro3d::ContactData* data = kavoro3d::ContactData::instance();
        const QString mechanical = QStringLiteral("mechanical");
        data->findOrRegisterClass(mechanical);
        kavoro3d::ContactModelList* list = data->cmlist(mechanical);
        list->add(new kavoro3d::ContactModelLinear(), false);
        module.registerContacts(&host.contacts(), true);
        kavoro3d::CMAT& cmat = list->cmat();
        const QString type = morvanehost::HostContacts::typeName();
        cmat.addDefaultContactType(type, QStringLiteral("Linear"));
        cmat.modifyDefault(type, QString(),
                           {{QStringLiteral("kn"), 1.0e6}, {QStringLiteral("ks"), 5.0e5}, {QStringLiteral("fric"), 0.5}},
                           {}, {}, -2.0, nullptr);
        host.enableContacts(cmat, *list);
        for (int i = 0; i <= kContacts; ++i) {
            morvanehost::PieceStore::Piece p;
            p.mass = 1.0 + 1e-3 * (i % 7);
            p.radius = 0.5;
            // Overlaps of 0.0005 to 0.0015 m, and a little offset across.
            p.position[0] = i * 0.999 + 1e-4 * double((unsigned(i) * 7919u) % 5u) / 5.0;
            p.position[1] = 1e-5 * (i % 3);
            host.addPiece(p, 0.0);
        }
        // Detection once, along the chain: each piece touches the next.
        morvanehost::PieceStore& pieces = host.pieces();
        for (unsigned i = 0; i < unsigned(kContacts); ++i) {
            morvanehost::HostContact* c = host.contacts().make(i, i + 1, cmat);
            c->link(pieces.object(i), pieces.object(i + 1));
            c->state().contact = c;
            c->mechanicalModel()->prepare(c->state(), kStep, false);
        }
        host.detector()->setOn(false);
        host.oscillator().setOn(false);
        kavoro3d::Process* process = host.processes().process(mechanical);
        process->setGivenTimestep(kStep);
        process->setDTCalcMode(kavoro3d::Process::Fixed);
        globals.setTimestep(kStep);

        // The plain loop's own view of the same data.
        const std::size_t n = host.contacts().count();
        for (std::size_t i = 0; i < n; ++i) {
            morvanehost::HostContact& c = *host.contacts().at(i);
            end1.push_back(c.end1());
            end2.push_back(c.end2());
            models.push_back(static_cast<kavoro3d::ContactModelLinear*>(c.mechanicalModel()));
        }
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            x.push_back(pieces.x(i));
            y.push_back(pieces.y(i));
            radius.push_back(pieces.radius(i));
            mass.push_back(pieces.mass(i));
        }
        relative.assign(n, kavoro3d::DVect3());
        force.assign(n, kavoro3d::DVect3());
        fx.assign(pieces.size(), 0.0);
        fy.assign(pieces.size(), 0.0);
    }

    kavoro3d::Terminal terminal{nullptr};
    didodave::NoticeManager notices;
    didodave::Globals globals;
    kavoro3d::ContactModule module;
    morvanehost::HostModel host;
    std::vector<unsigned> end1, end2;
    std::vector<kavoro3d::ContactModelLinear*> models;
    std::vector<double> x, y, radius, mass, fx, fy;
    std::vector<kavoro3d::DVect3> relative, force;
};

Chain& chain() {
    static Chain c;
    return c;
}

kavoro::ThreadPool& pool(unsigned threads) {
    static kavoro::ThreadPool p(nullptr, 8);
    p.changeNumberOfThreads(threads);
    return p;
}

// The plain loop's pass: the law per contact, then the forces onto the pieces.
void plainPass(Chain& c, kavoro::ThreadPool& threads) {
    const std::size_t n = c.models.size();
    const double* x = c.x.data();
    const double* y = c.y.data();
    const double* r = c.radius.data();
    const double* m = c.mass.data();
    // The law of contact i, its force kept in c.force[i].
    const auto contactLaw = [&](std::size_t i, cmodels3d::ContactModelMechanicalState& s) {
        const unsigned a = c.end1[i], b = c.end2[i];
        const kavoro3d::DVect3 rel(x[b] - x[a], y[b] - y[a], 0.0);
        s.overlap = r[a] + r[b] - rel.x();
        s.relativeTranslationalIncrement = rel - c.relative[i];
        c.relative[i] = rel;
        s.inertialMass = m[a] * m[b] / (m[a] + m[b]);
        c.models[i]->kavoro3d::ContactModelLinear::computeForces(s, kStep, false);
        c.force[i] = s.force;
    };
    const auto law = [&](std::size_t begin, std::size_t end, unsigned) {
        cmodels3d::ContactModelMechanicalState s;
        for (std::size_t i = begin; i < end; ++i) contactLaw(i, s);
    };
    std::fill(c.fx.begin(), c.fx.end(), 0.0);
    std::fill(c.fy.begin(), c.fy.end(), 0.0);
    if (threads.threadCount() < 2) {
        // One thread: each force goes onto the pieces as soon as the law gave it.
        cmodels3d::ContactModelMechanicalState s;
        for (std::size_t i = 0; i < n; ++i) {
            contactLaw(i, s);
            const unsigned a = c.end1[i], b = c.end2[i];
            c.fx[b] += s.force.x();
            c.fy[b] += s.force.y();
            c.fx[a] -= s.force.x();
            c.fy[a] -= s.force.y();
        }
        return;
    }
    threads.parallelFor(n, 0, law);
    threads.checkForErrors();
    std::fill(c.fy.begin(), c.fy.end(), 0.0);
    for (std::size_t i = 0; i < n; ++i) {
        c.fx[c.end2[i]] += c.force[i].x();
        c.fy[c.end2[i]] += c.force[i].y();
        c.fx[c.end1[i]] -= c.force[i].x();
        c.fy[c.end1[i]] -= c.force[i].y();
    }
}

void cyclelist(benchmark::State& state) {
    Chain& c = chain();
    pool(unsigned(state.range(0)));
    const kavoro3d::CycleData data(c.terminal, nullptr);
    // From the second pass on, the pieces standing still, every pass meets the same geometry;
    // then the plain loop, starting from the contacts' relative positions, gives the same
    // forces, contact by contact.
    c.host.cycles().cycle(data);
    c.host.cycles().cycle(data);
    for (std::size_t i = 0; i < c.models.size(); ++i) c.relative[i] = c.host.contacts().at(i)->relative();
    plainPass(c, pool(unsigned(state.range(0))));
    for (std::size_t i = 0; i < c.models.size(); ++i)
        if (c.host.contacts().at(i)->getForce().x() != c.force[i].x() ||
            c.host.contacts().at(i)->getForce().y() != c.force[i].y()) {
            state.SkipWithError("the cycle list and the plain loop disagree");
            return;
        }
    for (auto _ : state) c.host.cycles().cycle(data);
    state.SetItemsProcessed(state.iterations() * std::int64_t(c.models.size()));
}

void plainloop(benchmark::State& state) {
    Chain& c = chain();
    kavoro::ThreadPool& threads = pool(unsigned(state.range(0)));
    for (auto _ : state) {
        plainPass(c, threads);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(c.models.size()));
}

// The detection entry over the chain whose contacts all exist: the sweep finds every touching
// pair again and looks up its contact, which must be there; items are pieces.
void detection(benchmark::State& state) {
    Chain& c = chain();
    const std::size_t before = c.host.contacts().count();
    for (auto _ : state) c.host.detector()->detect();
    if (c.host.contacts().count() != before) state.SkipWithError("the detection made a contact again");
    state.SetItemsProcessed(state.iterations() * std::int64_t(c.host.pieces().size()));
}

} // namespace

BENCHMARK(detection)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(cyclelist)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(plainloop)->Arg(1)->Arg(8)->UseRealTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
