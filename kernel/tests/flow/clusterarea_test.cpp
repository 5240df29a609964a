// The area of the perforation cluster of a pumped run: every fluid joint that joins the
// cluster brings its crack's cross-section, which the step that joined it folds into the
// cluster's area, and the cluster listing that the desktop program exports shows that area.

#include "flowtesting.h"

#include "export/resultexporter.h"
#include "kernel/kernel.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "wellbore/clust.h"

#include <QTemporaryDir>
#include <QTextStream>

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace clusterarea_test {

using voduzavavedur::Clust;
using voduzavavedur::FJoint;
using voduzavavedur::Global;

// The cross-sections (m2) of the cracks of the joints of cluster: each a disc whose diameter
// is the resolution times the mean resolution factor of its spring's end nodes.
double crossSections(const Global& g, const Clust& cluster, int& joints) {
    double sum = 0.0;
    joints = 0;
    const auto& nodes = g.lattice()->getNodes();
    for (const FJoint* j : g.fluidNetwork()->fjoints()) {
        if (j->cluster != &cluster) continue;
        const double d = g.getResolution() * 0.5 *
                         (nodes[static_cast<std::size_t>(j->spring->end1())]->resolutionFactor() +
                          nodes[static_cast<std::size_t>(j->spring->end2())]->resolutionFactor());
        sum += std::numbers::pi * 0.25 * d * d;
        ++joints;
    }
    return sum;
}

// The "Area" and "Old Area" columns of the first row of the lattice clusters in a listing.
std::pair<double, double> listedAreas(const QString& path) {
    const QStringList lines = kerneltest::linesOf(path);
    const qsizetype title = lines.indexOf(QStringLiteral("Lattice clusters:"));
    EXPECT_GE(title, 0);
    if (title < 0 || title + 2 >= lines.size()) return {-1.0, -1.0};
    const QStringList header = lines[title + 1].split(QLatin1Char(','));
    const QStringList row = lines[title + 2].split(QLatin1Char(','));
    std::pair<double, double> areas{-1.0, -1.0};
    for (qsizetype i = 0; i < header.size() && i < row.size(); ++i) {
        if (header[i].trimmed() == QLatin1String("Area")) areas.first = row[i].toDouble();
        if (header[i].trimmed() == QLatin1String("Old Area")) areas.second = row[i].toDouble();
    }
    return areas;
}

// The radial example pumped at 20 l/s for 2.2 ms through its borehole's cluster (the wellbore's
// full flow, apertures moving): some ten cracks join the cluster, and its area grows by theirs.
// No step of the full flow samples the growth rate, so the old area stays as the set-up left it.
TEST(ClusterArea, JointsThatJoinTheClusterAddTheirCrossSectionsToItsArea) {
    QByteArray dataset = flowtest::withItem(flowtest::radialExample(), "initial injection rate", "0.02");
    dataset = flowtest::withItem(dataset, "final injection rate", "0.02");
    ASSERT_FALSE(dataset.isEmpty());
    flowtest::PumpedRun run(dataset);
    ASSERT_TRUE(run.build()) << run.error.toStdString();
    const Global& g = *run.global();
    ASSERT_TRUE(g.values().allowApertureChange);
    ASSERT_EQ(g.lattice()->ownedClusters().size(), 1u);
    const Clust& cluster = *g.lattice()->ownedClusters().front();
    int before = 0;
    crossSections(g, cluster, before);
    ASSERT_GT(before, 0) << "the set-up connects the flaw's joints to the cluster";
    const double oldArea = cluster.oldArea;

    ASSERT_TRUE(run.cycle(0.0022)) << run.error.toStdString();
    int after = 0;
    const double grown = crossSections(g, cluster, after);
    ASSERT_GE(after, before + 5) << "cracks joined the cluster";
    EXPECT_NEAR(cluster.area, grown, 1e-12 * grown);
    EXPECT_EQ(cluster.oldArea, oldArea);
    EXPECT_EQ(cluster.areaIncrement, 0.0) << "nothing is left pending after a step";

    QTemporaryDir dir;
    const QString listing = dir.filePath(QStringLiteral("clusters.csv"));
    ASSERT_TRUE(kerneltest::kernel().exportClusters(listing));
    const std::pair<double, double> listed = listedAreas(listing);
    EXPECT_NEAR(listed.first, grown, 1e-5 * grown);
    EXPECT_EQ(listed.second, oldArea);
}

} // namespace clusterarea_test
