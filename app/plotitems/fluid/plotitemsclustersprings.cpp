/*
 * Draws lattice springs as coloured lines, grouped by whether a cluster reports them as inside or
 * as intersecting. For each cluster the build makes sure that both labels exist, then hands the
 * two spring lists to a shared drawing step that obeys the label's switch and colour. That step
 * adds the line, its pick point and its record together, so the hover text can find the end points
 * by object number.
 */
#include "plotitemsclustersprings.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "wellbore/icluster.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <QLayout>
#include <QWidget>

namespace plotitems {

namespace {
// Shared by describeLayout and restoreEarlierContents, which must agree on the block's name and
// version.
const char* const kClusterSpringsBlock = "PlotItemsClusterSprings";
constexpr qint32 kClusterSpringsVersion = 0;
} // namespace

} // namespace plotitems

using plotitems::followKernel;
using plotitems::kClusterSpringsBlock;
using plotitems::kClusterSpringsVersion;
using plotitems::ModelRead;

PlotItemsClusterSprings::PlotItemsClusterSprings(QObject* parent)
    : PlotItem(parent), labels_(QStringLiteral("Spring Clusters")) {
    setLabel(displayName());
    // A label's switch decides which springs get records, so an edit has to rebuild the lines.
    // Labels made during a build would trigger this as well, which is why build blocks the list's
    // signals at that point.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    followKernel(this);
}

void PlotItemsClusterSprings::addControls(QWidget* content) {
    PlotItem::addControls(content);
    if (content != nullptr && content->layout() != nullptr) content->layout()->addWidget(labels_.createEditor(content));
}

void PlotItemsClusterSprings::build(didodave::DisplayItem& display) {
    records_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    // Upper bound for the node indices of every spring below.
    const int nodes = lattice->getNodeCount();
    auto drawSprings = [&](const QVector<voduzavavedur::ISpring*>& springs, int label) {
        // A group that is switched off adds no records either, so object numbers count drawn lines
        // only.
        if (!labels_.getBool(label)) return;
        const QColor color = labels_.getColor(label);
        for (const voduzavavedur::ISpring* spring : springs) {
            if (spring == nullptr) continue;
            const std::int64_t n1 = spring->getNode1Index(), n2 = spring->getNode2Index();
            // The indices are 64 bits wide and are checked before they are narrowed to int for the
            // position lookup. With 100 nodes, 0 to 99 pass, while -1 and 100 skip the spring.
            if (n1 < 0 || n2 < 0 || n1 >= nodes || n2 >= nodes) continue;
            const kavoro::DVect a = lattice->getNodePosition(int(n1), read.fieldUnits);
            const kavoro::DVect b = lattice->getNodePosition(int(n2), read.fieldUnits);
            display.addLine(a, b, color);
            // The spring is picked at its middle: ends at x = 2 and x = 6 give a pick point at x =
            // 4.
            display.addPickPoint((a + b) * 0.5);
            // Nothing filters duplicates, so a spring listed by two clusters gives two lines and
            // two records.
            records_.push_back({a, b});
        }
    };
    for (const voduzavavedur::ICluster* cluster : lattice->getClusters()) {
        // Tested once per cluster, so a cluster that has been started is drawn in full before the
        // loop can stop.
        if (!read.allowed()) break;
        if (cluster == nullptr) continue;
        // Labels come on first use, so a model without clusters leaves the list empty; making
        // them is part of this build, not an edit that asks for another.
        int inside = 0, crossing = 0;
        {
            // The inner braces end the blocking as soon as both label indices are known; the
            // blocker's destructor then restores the previous signal state.
            const QSignalBlocker quiet(&labels_);
            inside = labels_.findOrCreateLabel(QStringLiteral("Inside"));
            crossing = labels_.findOrCreateLabel(QStringLiteral("In-Out"));
        }
        drawSprings(cluster->getSpringsInside(), inside);
        drawSprings(cluster->getSpringsIntersecting(), crossing);
    }
}

void PlotItemsClusterSprings::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    labels_.renderLegend(painter, legend);
}

QStringList PlotItemsClusterSprings::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // QString::number keeps six significant digits by default, so 1234.5678 is shown as 1234.57.
    auto f = [](double v) { return QString::number(v); };
    lines << QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)")
                 .arg(f(r.end1.x()), f(r.end1.y()), f(r.end1.z()), f(r.end2.x()), f(r.end2.y()), f(r.end2.z()));
    return lines;
}

void PlotItemsClusterSprings::describeLayout(didodave::SaveLayout& layout) {
    // The lines are drawn under the labels of the colour list, one per group.
    layout.block(QString::fromLatin1(kClusterSpringsBlock), kClusterSpringsVersion)
        .state(QStringLiteral("DI2Lines"), {}, &labels_);
}

void PlotItemsClusterSprings::restoreEarlierContents(QDataStream& stream) {
    // Stays in scope while the labels are read from the stream, and closes after them.
    didodave::RestoreBlock block(stream, QString::fromLatin1(kClusterSpringsBlock), kClusterSpringsVersion);
    labels_.restore(stream);
}
