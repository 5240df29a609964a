// The list of recent breaks: expiry after the latency window and its block of the model-state
// file.

#include "facade/archive.h"
#include "lattice/lattice.h"
#include "lattice/spring.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace recentbreaks_test {

using voduzavavedur::Archive;
using voduzavavedur::Lattice;
using voduzavavedur::LatencyEntry;
using voduzavavedur::SpringML;

// A lattice with springs of ids 10, 11, 12 in its spring id table.
struct ThreeSprings {
    ThreeSprings() {
        for (std::uint32_t id : {10u, 11u, 12u}) {
            auto* s = new SpringML;
            s->setId(id);
            lattice.getSprings().append(s);
            springs.push_back(s);
        }
        lattice.rebuildSpringIdTable();
    }
    Lattice lattice{nullptr};
    std::vector<SpringML*> springs;
};

std::vector<double> times(Lattice& lattice) {
    std::vector<double> t;
    for (const LatencyEntry& e : lattice.latencyList()) t.push_back(e.time);
    return t;
}

TEST(RecentBreaks, ExpiryDropsEveryBreakOlderThanTheWindowWhereverItStands) {
    ThreeSprings m;
    // Window 0.25 s at t = 1 s: 0.75 is exactly the window old and stays; 0.5 and 0.7 go,
    // also behind the younger 0.9.
    m.lattice.latencyList() = {LatencyEntry{0.9, m.springs[0]}, LatencyEntry{0.5, m.springs[1]},
                               LatencyEntry{0.75, m.springs[2]}, LatencyEntry{0.7, m.springs[0]}};
    m.lattice.expireLatencyEntries(1.0, 0.25);
    EXPECT_EQ(times(m.lattice), (std::vector<double>{0.9, 0.75}));
}

TEST(RecentBreaks, BlockKeepsOrderAndDropsBreaksWhoseSpringIsGone) {
    ThreeSprings saved;
    saved.lattice.latencyList() = {LatencyEntry{0.3, saved.springs[2]}, LatencyEntry{0.1, saved.springs[0]},
                                   LatencyEntry{0.2, saved.springs[1]}};
    std::stringstream out;
    Archive w(out, true);
    EXPECT_EQ(saved.lattice.packForArchive(w), 3);
    const std::string bytes = out.str();
    EXPECT_EQ(bytes.size(), 4u + 3u * 16u);

    // The restoring lattice has no spring 10: its break is dropped, the others keep their order.
    Lattice restored(nullptr);
    for (std::uint32_t id : {11u, 12u}) {
        auto* s = new SpringML;
        s->setId(id);
        restored.getSprings().append(s);
    }
    restored.rebuildSpringIdTable();
    std::stringstream in(bytes);
    Archive r(in, false);
    EXPECT_EQ(restored.packForArchive(r), 2);
    ASSERT_EQ(restored.latencyList().size(), 2);
    EXPECT_EQ(restored.latencyList()[0].spring->getId(), 12u);
    EXPECT_EQ(restored.latencyList()[0].time, 0.3);
    EXPECT_EQ(restored.latencyList()[1].spring->getId(), 11u);

    // An empty list is a count of 0; a damaged count is refused before anything is read.
    std::stringstream empty;
    Archive e(empty, true);
    Lattice none(nullptr);
    none.packForArchive(e);
    EXPECT_EQ(empty.str(), std::string(4, '\0'));
    std::string damaged = bytes;
    damaged[0] = 100;
    std::stringstream bad(damaged);
    Archive b(bad, false);
    EXPECT_THROW(restored.packForArchive(b), kavoro::Exception);
}

}  // namespace recentbreaks_test
