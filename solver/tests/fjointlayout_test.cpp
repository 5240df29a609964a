// Where the joint walks of a fluid step find what they read: the lines of every pooled joint
// that hold each walk's members, and how many lines a walk therefore fetches per joint.

#include "fluid/fjoint.h"
#include "pelmar005_64/blockmemory.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace fjoint_layout_test {

using voduzavavedur::FJoint;

// A member of a joint by its first byte and its size.
struct Member {
    const char* name;
    const void* address;
    std::size_t size;
};

// One joint walk: the members it reads or writes for every joint it does not skip, and the
// lines of the joint they must lie on.
struct Walk {
    const char* name;
    std::vector<Member> members;
    std::set<std::size_t> lines;
};

#define FJOINT_MEMBER(j, m) Member{#m, &(j).m, sizeof((j).m)}

std::vector<Walk> walksOf(const FJoint& j) {
    // flowExcluded() reads a private flag beside activeCache; the test reads the flag's line
    // through activeCache, whose byte it shares.
    return {
        {"end-state copy",
         {FJOINT_MEMBER(j, pressure), FJOINT_MEMBER(j, saturation), FJOINT_MEMBER(j, pipeCount),
          FJOINT_MEMBER(j, activeCache), FJOINT_MEMBER(j, springBulkFactor), FJOINT_MEMBER(j, springPath),
          FJOINT_MEMBER(j, spring), FJOINT_MEMBER(j, proppantStress), FJOINT_MEMBER(j, proppantConcentration),
          FJOINT_MEMBER(j, position)},
         {0, 1}},
        {"volume update",
         {FJOINT_MEMBER(j, activeCache), FJOINT_MEMBER(j, remote), FJOINT_MEMBER(j, springBulkFactor),
          FJOINT_MEMBER(j, aperture), FJOINT_MEMBER(j, startAperture), FJOINT_MEMBER(j, volume),
          FJOINT_MEMBER(j, flowRate), FJOINT_MEMBER(j, group), FJOINT_MEMBER(j, averageLength),
          FJOINT_MEMBER(j, previousVolume), FJOINT_MEMBER(j, matrixFlowRate), FJOINT_MEMBER(j, conductanceSum),
          FJOINT_MEMBER(j, weightedConductance)},
         {0, 2, 3, 4}},
        {"pressure update",
         {FJOINT_MEMBER(j, pressure), FJOINT_MEMBER(j, saturation), FJOINT_MEMBER(j, state),
          FJOINT_MEMBER(j, activeCache), FJOINT_MEMBER(j, remote), FJOINT_MEMBER(j, springBulkFactor),
          FJOINT_MEMBER(j, springPath), FJOINT_MEMBER(j, spring), FJOINT_MEMBER(j, aperture),
          FJOINT_MEMBER(j, startAperture), FJOINT_MEMBER(j, volume), FJOINT_MEMBER(j, flowRate),
          FJOINT_MEMBER(j, group), FJOINT_MEMBER(j, upstream), FJOINT_MEMBER(j, averageLength),
          FJOINT_MEMBER(j, stiffness), FJOINT_MEMBER(j, injectionRate), FJOINT_MEMBER(j, owedVolume)},
         {0, 1, 2, 3}},
    };
}

#undef FJOINT_MEMBER

TEST(FJointLayout, EveryWalkFindsItsMembersOnItsOwnLines) {
    constexpr std::uintptr_t kLine = kavoro::BlockMemory::kLineSize;
    // Several joints, so that a pool that only happens to place its first slot well fails.
    std::vector<std::unique_ptr<FJoint>> joints;
    for (int i = 0; i < 5; ++i) joints.emplace_back(new FJoint(i));
    for (const auto& joint : joints) {
        // The pool places a joint 16 bytes into a line: its lines are counted from there.
        const auto start = reinterpret_cast<std::uintptr_t>(joint.get());
        ASSERT_EQ(start % kLine, 16u);
        const std::uintptr_t firstLine = start - 16;
        const auto lineOf = [firstLine](const void* p) { return (reinterpret_cast<std::uintptr_t>(p) - firstLine) / kLine; };
        for (const Walk& walk : walksOf(*joint)) {
            SCOPED_TRACE(walk.name);
            std::set<std::size_t> touched;
            for (const Member& m : walk.members) {
                const std::size_t first = lineOf(m.address);
                const std::size_t last = lineOf(static_cast<const char*>(m.address) + m.size - 1);
                EXPECT_TRUE(walk.lines.count(first) == 1 && walk.lines.count(last) == 1)
                    << m.name << " lies on lines " << first << " to " << last;
                touched.insert(first);
                touched.insert(last);
            }
            // Every line the walk is given holds one of its members: the counts in fjoint.h
            // are the lines each walk fetches.
            EXPECT_EQ(touched, walk.lines);
        }
    }
}

} // namespace fjoint_layout_test
