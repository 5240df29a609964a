/*
 * Places a marker at each active fluid node and colours it by one of two quantities, chosen by the
 * display type. The same type number steers the value read in the build, the hover text and the
 * caption, so a new type needs a branch in all three. Setters write to attributes, and the getters
 * read them back without a cached copy. The build leaves records_ in marker order for the hover
 * lookup, which takes the object number as its index.
 */
#include "plotitemcarterleakoff.h"

#include "common/settingsignals.h"

#include "clusteritems.h"
#include "common/modelread.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "modeldata/modeldata.h"

namespace plotitems::clusters {

namespace {
// The position in this list is the value of the setting: 0 is the initial time and 1 the volume.
// Reordering the names would change what a stored number selects. The text is split at commas, so
// a name cannot contain one.
const QStringList& displayTypeNames() {
    static const QStringList names = QStringLiteral("initial time,volume").split(QLatin1Char(','));
    return names;
}
} // namespace

} // namespace plotitems::clusters

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::modelData;
using plotitems::ModelRead;
using plotitems::clusters::displayTypeNames;
using plotitems::clusters::drawValueMarks;
using plotitems::clusters::hoverNumber;
using plotitems::clusters::runningParts;
using plotitems::clusters::ValueMark;

PlotitemCarterLeakoff::PlotitemCarterLeakoff(QObject* parent)
    : PlotItem(parent),
      displayType_(addChoice(QStringLiteral("Display type"), displayTypeNames(), 0)),
      usesSameSize_(addBool(QStringLiteral("Uses same size"), true)),
      contour_(*this) {
    map_ = new didodave::AttMap(*this);
    usesSameSize_->setHelp(QStringLiteral("Uses the same marker size to plot markers"));
    followKernel(this);
    announceSetting(this, displayType_, &PlotitemCarterLeakoff::displayTypeChanged);
    announceSetting(this, usesSameSize_, &PlotitemCarterLeakoff::usesSameSizeChanged);
}

// Writes the attribute and emits nothing here; the change signal is handed to announceSetting in
// the constructor.
void PlotitemCarterLeakoff::setUsesSameSize(bool value) { usesSameSize_->setValue(value); }

void PlotitemCarterLeakoff::setDisplayType(int value) { displayType_->setValue(value); }

int PlotitemCarterLeakoff::displayType() const { return displayType_->toInt(); }
bool PlotitemCarterLeakoff::usesSameSize() const { return usesSameSize_->toBool(); }

void PlotitemCarterLeakoff::build(didodave::DisplayItem& display) {
    records_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* fluid = runningParts().fluid;
    if (fluid == nullptr || fluid->getFJointCount() == 0) return;
    // Read once before the loop, so that all markers of a build hold the same quantity.
    const int type = displayType();
    std::vector<ValueMark> marks;
    qint64 n = 1;
    const int count = fluid->getFJointCount();
    for (int i = 0; i < count; ++i) {
        // Asked before each node is fetched. When reading is no longer allowed, the markers
        // gathered so far are still drawn.
        if (!read.allowed()) break;
        const voduzavavedur::IFJoint* joint = fluid->getFJoint(i);
        // Inactive nodes get no marker and use up no number.
        if (joint == nullptr || !joint->isActive()) continue;
        // Stays 0 for a type other than 0 or 1. The start time is read without the unit switch,
        // the volume with it.
        double value = 0.0;
        if (type == 0) value = joint->getLeakoffStartTime();
        else if (type == 1) value = joint->getLeakoffVolume(read.fieldUnits);
        // The marker's size is a length like the positions, so it follows the unit switch.
        marks.push_back({map_->transform(joint->getPosition(read.fieldUnits)), value,
                         read.length(joint->getAverageLength() / 1.5)});
        // With nodes 0 and 2 active and node 1 not, the sequences are 1 and 2 at indexes 0 and 1.
        // The record therefore carries the node's own id, as its index does not tell which node it
        // came from.
        records_.push_back({n++, qint32(joint->getId()), float(value)});
    }
    // Sizes are gathered whatever the switch says; it is only passed on here.
    drawValueMarks(display, contour_, marks, usesSameSize());
}

QStringList PlotitemCarterLeakoff::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size()) || records_[objectNumber].sequence == 0) return lines;
    // A stored id of 4 shows as 5. The id is widened to 64 bits before the one is added, so
    // 2147483647 does not overflow.
    const Record& r = records_[objectNumber];
    // The id is shown one-based.
    if (displayType() == 0)
        lines << QStringLiteral("Id = %1, Initial time %2").arg(qint64(r.nodeId) + 1).arg(hoverNumber(r.value));
    else if (displayType() == 1)
        lines << QStringLiteral("Id = %1, Volume %2").arg(qint64(r.nodeId) + 1).arg(hoverNumber(r.value));
    return lines;
}

void PlotitemCarterLeakoff::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const voduzavavedur::ModelData* data = modelData();
    if (data == nullptr) return;
    const int type = displayType();
    // A type outside the list gives an empty name instead of an index out of range. Type 1 in
    // field units reads "volume (ft3)".
    QString text = type >= 0 && type < displayTypeNames().size() ? displayTypeNames().at(type) : QString();
    if (type == 0) text += QStringLiteral(" (secs)");
    else text += data->useFieldUnits ? QStringLiteral(" (ft3)") : QStringLiteral(" (m3)");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, text, 2, true);
    contour_.renderLegend(painter, legend, QString());
}

// The size switch is laid out before the display type, the reverse of the order in which the
// constructor adds them.
void PlotitemCarterLeakoff::describeLayout(didodave::SaveLayout& layout) {
    // The markers are coloured over the contour: its settings are the marker set's state.
    layout.block(QStringLiteral("PlotitemCarterLeakoff"), 0)
        .state(QStringLiteral("DI2Markers"), contour_.settings())
        .value(usesSameSize_)
        .value(displayType_);
}

void PlotitemCarterLeakoff::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotitemCarterLeakoff"), 0);
}
