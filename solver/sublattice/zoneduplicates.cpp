// The duplicate-spring report of a sub-lattice zone, asked for by the GUI's connectivity test.
//
// Test 1 counts the springs whose ordered end-node pair repeats that of an earlier spring of
// the zone; test 2 counts the springs whose pair occurs reversed on any spring of the zone,
// the spring itself included (so a spring from a node to itself counts, and both springs of a
// pair a-b, b-a).  Each test lists at most 29 of the springs it counts; its summary line
// gives the full count.
#include "lattice/ispring.h"
#include "sublattice/zonesb.h"

#include <set>
#include <utility>

namespace voduzavavedur {

namespace {

using NodePair = std::pair<std::int64_t, std::int64_t>;

// Detail lines are written while the count stays below this.
constexpr int kDetailLimit = 30;

QString pairKey(const NodePair& p) { return QStringLiteral("%1-%2").arg(p.first).arg(p.second); }

} // namespace

QString& ZoneSB::testDuplicateSprings(QString& report) const {
    QStringList lines = reportLines();

    struct Entry {
        std::int64_t id;
        NodePair forward;
    };
    std::vector<Entry> entries;
    entries.reserve(springs_.size());
    std::set<NodePair> reversed;

    int count = 0;
    for (const ISpring* s : springs_) {
        const NodePair forward(s->getNode1Index(), s->getNode2Index());
        const auto id = static_cast<std::int64_t>(s->getId());
        entries.push_back({id, forward});
        if (reversed.insert(NodePair(forward.second, forward.first)).second) continue;
        if (++count < kDetailLimit)
            lines << QStringLiteral("Test(1) Spring %1 Nodes %2 is duplicate").arg(id).arg(pairKey(forward));
    }
    lines << QStringLiteral("Test (1) Number of duplicates in for zone %1 is %2").arg(index_).arg(count);

    count = 0;
    for (const Entry& e : entries) {
        if (reversed.count(e.forward) == 0) continue;
        if (++count < kDetailLimit)
            lines << QStringLiteral("(Test (2) Spring %1 Nodes %2 is duplicate").arg(e.id).arg(pairKey(e.forward));
    }
    lines << QStringLiteral("Test (2) Number of duplicates in for zone %1 is %2").arg(index_).arg(count);

    report = lines.join(QLatin1Char('\n'));
    return report;
}

} // namespace voduzavavedur
