// The summary lines that open a sub-lattice zone's report.

#include "sublattice/springsb.h"
#include "sublattice/zonesb.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace sublatticezonereport_test {

using namespace voduzavavedur;

// A zone of no grid with the given state; springs are blank sub-lattice springs.
void fillZone(ZoneSB& zone, int index, bool active, int springs, QVector<int> nodes, int strained, int total) {
    zone.setIndex(index);
    zone.setActiveFlag(active);
    // The expected "No. of springs" figure follows the length of this list, so three pushes give
    // "No. of springs 3".
    for (int i = 0; i < springs; ++i) zone.getSprings().push_back(new SpringSB);
    zone.nodeIndices() = nodes;
    zone.setStrainedSpringCount(strained);
    // This total is set independently of the list: the second case below holds 3 springs yet
    // reports a total of 15.
    zone.setTotalSpringCount(total);
}

TEST(SubLatticeZoneReport, SixLinesFromTheZoneState) {
    struct Case {
        const char* name;
        int index;
        bool active;
        int springs;
        QVector<int> nodes;
        int strained, total;
        QStringList expected;
    };
    // The active case uses four different counts (3, 5, 2 and 15), so a report that swaps two of
    // them fails.
    const Case cases[] = {
        {"inactive and empty", 12, false, 0, {}, 0, 0,
         {"Zone index=12", " not active", "No. of springs 0", "No. of nodes 0", "No strained springs 0",
          "No total springs 0"}},
        {"active with springs, nodes and requests", 1034, true, 3, {7, 8, 9, 10, 11}, 2, 15,
         {"Zone index=1034", " active", "No. of springs 3", "No. of nodes 5", "No strained springs 2",
          "No total springs 15"}},
        {"unnumbered zone", -1, false, 1, {0}, 0, 0,
         {"Zone index=-1", " not active", "No. of springs 1", "No. of nodes 1", "No strained springs 0",
          "No total springs 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ZoneSB zone(nullptr);
        fillZone(zone, c.index, c.active, c.springs, c.nodes, c.strained, c.total);
        // List equality covers the number of lines, their order and their exact text, including
        // the leading space in " active".
        EXPECT_EQ(zone.reportLines(), c.expected);
    }
}

TEST(SubLatticeZoneReport, DuplicateReportOpensWithTheSummary) {
    ZoneSB zone(nullptr);
    fillZone(zone, 12, false, 0, {}, 0, 0);
    QString report;
    zone.testDuplicateSprings(report);
    const QStringList lines = report.split(QLatin1Char('\n'));
    // A fatal check, because at(0) below needs a line to exist; mid() alone would accept a shorter
    // list.
    ASSERT_GE(lines.size(), 6);
    // Only the first six lines are compared, so text after the summary may vary.
    EXPECT_EQ(lines.mid(0, 6), zone.reportLines());
    // The literal anchors the comparison above, which would still pass if both outputs changed in
    // the same way.
    EXPECT_EQ(lines.at(0), QStringLiteral("Zone index=12"));
}

}  // namespace sublatticezonereport_test
