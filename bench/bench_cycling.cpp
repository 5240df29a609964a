// A cycle of the module's cycle list over the host's pieces on springs: the pass with its
// fixed calls (validation, timestep, time increment) and the motion of every piece.
//   pieces/N      N pieces per pass: items per second are pieces moved per second.
//   fixedcost     no pieces: the cost of one pass's calls themselves.
//   piecesInDomain/N  N pieces per pass inside a domain's box, which holds them after each
//                 step: items per second are pieces moved and kept in the box per second.
#include "engine/hostmodel.h"

#include "core/domain.h"
#include "core/globals.h"
#include "core/noticemanager.h"
#include "cycling/cyclelist.h"
#include "parse/terminal.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

namespace {

struct Model {
    explicit Model(int pieces) {
        for (int i = 0; i < pieces; ++i) {
            morvanehost::PieceStore::Piece p;
            p.mass = 1.0 + 1e-6 * (i % 1000);
            p.position[0] = 0.1;
            host.pieces().add(p, 0.1);
        }
        host.oscillator().setStiffness(4.0);
        kavoro3d::Terminal::setGlobal(terminal);
    }
    kavoro3d::Terminal terminal{nullptr};
    // The host's history list reserves its notice, and the motion reads the timestep.
    didodave::NoticeManager notices;
    didodave::Globals globals;
    morvanehost::HostModel host;
};

void pieces(benchmark::State& state) {
    Model model(int(state.range(0)));
    const kavoro3d::CycleData data(model.terminal, nullptr);
    for (auto _ : state) model.host.cycles().cycle(data);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(pieces)->Arg(1000000)->Unit(benchmark::kMillisecond);

void piecesInDomain(benchmark::State& state) {
    Model model(int(state.range(0)));
    // The pieces swing between -0.1 and 0.1; the box's x faces reflect the few that reach 0.09.
    didodave::Domain domain;
    domain.setDomainExtent(kavoro3d::DExtent(-0.09, 0.09, -1.0, 1.0, -1.0, 1.0));
    domain.setCondition(0, 1);
    const kavoro3d::CycleData data(model.terminal, nullptr);
    for (auto _ : state) model.host.cycles().cycle(data);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(piecesInDomain)->Arg(1000000)->Unit(benchmark::kMillisecond);

void fixedcost(benchmark::State& state) {
    Model model(0);
    model.host.pieces().add({}, 0.0);
    const kavoro3d::CycleData data(model.terminal, nullptr);
    for (auto _ : state) model.host.cycles().cycle(data);
    // The calls of a pass: validation, timestep, motion and time increment.
    state.SetItemsProcessed(state.iterations() * 4);
}
BENCHMARK(fixedcost)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
