/*
 * Marks the apertures of fluid nodes that can be traced through their spring to a cluster. Each
 * node is compared with the average of its own cluster, so two nodes of equal aperture can fall on
 * different sides of the filter. Nodes that pass go into the marks and records_ together, and
 * hovering looks up records_ by object number. The filter number also picks the name in the
 * caption.
 */
#include "plotitemclusterfjoints.h"

#include "common/settingsignals.h"

#include "clusteritems.h"
#include "common/modelread.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "wellbore/icluster.h"

namespace plotitems::clusters {

namespace {
// The index is the filter number tested in the build, so the order of the names and those tests
// must change together.
const QStringList& filterNames() {
    static const QStringList names = QStringLiteral("all,above average,below average").split(QLatin1Char(','));
    return names;
}
} // namespace

} // namespace plotitems::clusters

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::modelData;
using plotitems::ModelRead;
using plotitems::clusters::drawValueMarks;
using plotitems::clusters::filterNames;
using plotitems::clusters::hoverNumber;
using plotitems::clusters::runningParts;
using plotitems::clusters::ValueMark;

PlotitemClusterFJoints::PlotitemClusterFJoints(QObject* parent)
    : PlotItem(parent), filterBy_(addChoice(QStringLiteral("Filter By"), filterNames(), 0)), contour_(*this) {
    map_ = new didodave::AttMap(*this);
    followKernel(this);
    announceSetting(this, filterBy_, &PlotitemClusterFJoints::filterByChanged);
}

void PlotitemClusterFJoints::setFilterBy(int value) { filterBy_->setValue(value); }

// Returns to the same 0 the constructor starts with; the contour's settings are not touched here.
void PlotitemClusterFJoints::reset() { resetSetting(filterBy_, 0); }

int PlotitemClusterFJoints::filterBy() const { return filterBy_->toInt(); }

void PlotitemClusterFJoints::build(didodave::DisplayItem& display) {
    records_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* fluid = runningParts().fluid;
    if (fluid == nullptr || fluid->getFJointCount() == 0) return;
    const int filter = filterBy();
    std::vector<ValueMark> marks;
    qint64 n = 1;
    const int count = fluid->getFJointCount();
    for (int i = 0; i < count; ++i) {
        if (!read.allowed()) break;
        const voduzavavedur::IFJoint* joint = fluid->getFJoint(i);
        if (joint == nullptr) continue;
        const voduzavavedur::ISpring* spring = joint->getSpring();
        // A node without a spring, or whose spring has no cluster, is skipped. No isActive() test
        // is made, so inactive nodes of a cluster are marked too.
        const voduzavavedur::ICluster* cluster = spring != nullptr ? spring->getConnectivityPath() : nullptr;
        if (cluster == nullptr) continue;
        // Both apertures are read with the same unit switch, as the filter compares them directly.
        const double aperture = joint->getAperture(read.fieldUnits);
        const double average = cluster->getAverageAperture(read.fieldUnits);
        // Equality counts as above: with an average of 0.002, filter 1 keeps 0.002 and 0.003, and
        // filter 2 keeps 0.001. A NaN on either side fails both comparisons, so such a node shows
        // only under filter 0. A filter number outside 0 to 2 keeps nothing.
        const bool keep = filter == 0 || (filter == 1 && average <= aperture) || (filter == 2 && aperture < average);
        if (!keep) continue;
        marks.push_back({map_->transform(joint->getPosition(read.fieldUnits)), aperture,
                         read.length(joint->getAverageLength())});
        // Numbered after the filter, so nodes left out leave no gaps in the sequence or the
        // indexes.
        records_.push_back({n++, float(aperture)});
    }
    // The fixed true stands where PlotitemCarterLeakoff passes its same-size switch; this item has
    // no such setting.
    drawValueMarks(display, contour_, marks, true);
}

QStringList PlotitemClusterFJoints::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // The bounds are checked before the record is touched, as a number can lie outside the current
    // list.
    if (objectNumber >= 0 && objectNumber < int(records_.size()) && records_[objectNumber].sequence != 0)
        lines << QStringLiteral("Fluid node aperture %1").arg(hoverNumber(records_[objectNumber].value));
    return lines;
}

void PlotitemClusterFJoints::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const int filter = filterBy();
    QString text = QStringLiteral("Aperture filter by ");
    // Filter 1 in field units gives "Aperture filter by above average (in)". A number outside the
    // list leaves the name out.
    if (filter >= 0 && filter < filterNames().size()) text += filterNames().at(filter);
    // The line shows also without a model description, then without its unit.
    if (const voduzavavedur::ModelData* data = modelData())
        text += data->useFieldUnits ? QStringLiteral(" (in)") : QStringLiteral(" (m)");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, text, 2, true);
    contour_.renderLegend(painter, legend, QString());
}

void PlotitemClusterFJoints::describeLayout(didodave::SaveLayout& layout) {
    // The marker set's contour has no place in the block and stays in the framework's.
    layout.block(QStringLiteral("PlotitemClusterFJoints"), 0).value(filterBy_);
}

// Uses the same block name and number as describeLayout; the two must be changed together.
void PlotitemClusterFJoints::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotitemClusterFJoints"), 0);
}
