// The joint-spring and flat-joint kernels: springs updated per second on one thread, over a row
// of 2 10^5 springs that all cross one joint (half of them sliding every visit) or all carry a
// flat joint of four contacts (half of them broken, so both contact laws run).  The record is
// filled by hand, so only the kernels are timed.
#include "lattice/flatjoint.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "lattice/springkernels.h"

#include <benchmark/benchmark.h>

using kavoro::DVect;
using voduzavavedur::FlatJoint;
using voduzavavedur::JointProp;
using voduzavavedur::Lattice;
using voduzavavedur::Node;
using voduzavavedur::SpringMechRecord;
using voduzavavedur::SpringML;

namespace {

constexpr int kSprings = 200000;

// A row of nodes 0.5 m apart joined by kSprings springs, node i + 1 to node i.
void buildRow(Lattice& lattice) {
    lattice.setTimestep(1e-6);
    for (int i = 0; i <= kSprings; ++i) {
        auto* node = new Node;
        node->writablePosition() = DVect(0.5 * i, 0, 0);
        node->setIntactSpringCount(12);
        lattice.getNodes().append(node);
    }
    for (int i = 0; i < kSprings; ++i) {
        auto* spring = new SpringML;
        spring->setId(static_cast<std::uint32_t>(i));
        spring->setEnd1(i + 1);
        spring->setEnd2(i);
        lattice.getSprings().append(spring);
    }
}

SpringMechRecord baseRecord() {
    SpringMechRecord r;
    r.area = 0.25;
    r.normalStiffness = 1e9;
    r.latticeStiffness = 1e9;
    r.normal = DVect(1, 0, 0);
    r.length = 0.5;
    r.tensileStrengthForce = 1e12;
    r.toughnessForce = 1e12;
    r.strengthRatio = 10.0;
    return r;
}

void BM_JointSpringKernel(benchmark::State& state) {
    Lattice lattice(nullptr);
    buildRow(lattice);
    auto* joint = new JointProp;
    joint->normal = DVect(1, 0, 0);
    joint->frictionAngle = 0.6;
    joint->cohesion = 1e6;
    joint->tensileStrength = 1e6;
    lattice.jointProps().push_back(joint);
    auto& springs = lattice.getSprings();
    for (int i = 0; i < kSprings; ++i) springs[i]->setJoint(joint, 0.0, 1e10, 4e9, false, 0.0, true, false);
    SpringMechRecord record = baseRecord();
    std::int64_t visits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSprings; ++i) {
            record.spring = springs[i];
            // Odd springs are pushed sideways hard enough to slide, even ones are squeezed.
            record.relativeVelocity = (i & 1) != 0 ? DVect(-1e-3, 50.0, 0) : DVect(-1e-3, 0, 0);
            lattice.updateJointSpring(record, false);
            springs[i]->force() = record.normal * record.normalForce + record.shearForce;
        }
        visits += kSprings;
    }
    state.SetItemsProcessed(visits);
}

void BM_FlatJointKernel(benchmark::State& state) {
    Lattice lattice(nullptr);
    buildRow(lattice);
    auto& springs = lattice.getSprings();
    for (int i = 0; i < kSprings; ++i) {
        // Arms (-0.25, y, 0) and (0.25, y, 0), as a disc about the span's middle.
        auto* flat = new FlatJoint(4);
        flat->contacts.setDisc(DVect(0.25, 0, 0));
        for (int c = 0; c < 4; ++c) {
            flat->contacts.setOffset(static_cast<std::size_t>(c), DVect(0, c < 2 ? 0.1 : -0.1, 0));
            flat->contacts.setBroken(static_cast<std::size_t>(c), (i & 1) != 0);
        }
        if ((i & 1) != 0) flat->brokenCount = 4;
        springs[i]->setFlatJoint(flat);
        springs[i]->setBroken((i & 1) != 0);
    }
    SpringMechRecord record = baseRecord();
    record.relativeVelocity = DVect(-1e-3, 1e-3, 0);
    std::int64_t visits = 0;
    for (auto _ : state) {
        for (int i = 0; i < kSprings; ++i) {
            record.spring = springs[i];
            lattice.updateFlatJointSpring(record, false);
        }
        visits += kSprings;
    }
    state.SetItemsProcessed(visits);
}

BENCHMARK(BM_JointSpringKernel)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatJointKernel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
