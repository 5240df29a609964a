/*
 * Draws a line from each active fluid node to the far end of its connected pipes. The build works
 * in two passes: the first gathers end points and records, the second colours the lines once the
 * contour has seen all the values. Line k, its pick point and records_[k] belong together, and
 * hovering relies on that order. The contour is fed here directly, without the marker helper.
 */
#include "plotitemconnectedpipes.h"

#include "clusteritems.h"
#include "common/modelread.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "ostrel005_64/exception.h"

#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "fluid/ipipe.h"
#include "modeldata/modeldata.h"

namespace plotitems::clusters {

using kavoro::DVect;

} // namespace plotitems::clusters

using plotitems::followKernel;
using plotitems::modelData;
using plotitems::ModelRead;
using plotitems::clusters::DVect;
using plotitems::clusters::runningParts;

PlotItemConnectedPipes::PlotItemConnectedPipes(QObject* parent) : PlotItem(parent), contour_(*this) {
    map_ = new didodave::AttMap(*this);
    followKernel(this);
}

void PlotItemConnectedPipes::build(didodave::DisplayItem& display) {
    records_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* fluid = runningParts().fluid;
    if (fluid == nullptr || fluid->getFJointCount() == 0) return;
    std::vector<std::pair<DVect, DVect>> lines;
    qint64 n = 1;
    const int count = fluid->getFJointCount();
    // Taken once as the upper bound for the connected ids checked below.
    const int pipeCount = fluid->getPipeCount();
    for (int i = 0; i < count; ++i) {
        if (!read.allowed()) break;
        const voduzavavedur::IFJoint* joint = fluid->getFJoint(i);
        if (joint == nullptr || !joint->isActive()) continue;
        for (const int id : joint->getConnectedIds()) {
            // The ids index the network's pipe list; an id outside it, or a pipe that does not
            // end at this node, is passed over rather than read out of bounds or drawn wrong.
            if (id < 0 || id >= pipeCount) continue;
            const voduzavavedur::IPipe* pipe = fluid->getPipe(id);
            if (pipe == nullptr) continue;
            // Takes the end that is not this node: for a pipe from A to B, node B gets A. If
            // neither end is this node, the choice falls on the first end, which is why the next
            // test checks both ends again.
            const voduzavavedur::IFJoint* far = pipe->getFJoint1() == joint ? pipe->getFJoint2() : pipe->getFJoint1();
            if (far == nullptr || (pipe->getFJoint1() != joint && pipe->getFJoint2() != joint)) continue;
            // The plain mean of both ends: 0.002 and 0.004 give 0.003. The far node need not be
            // active.
            const double value = 0.5 * (far->getAperture(read.fieldUnits) + joint->getAperture(read.fieldUnits));
            const DVect a = map_->transform(joint->getPosition(read.fieldUnits));
            const DVect b = map_->transform(far->getPosition(read.fieldUnits));
            lines.emplace_back(a, b);
            Record r;
            // Counts lines, not pipes, so a pipe between two active nodes can take two numbers.
            r.sequence = n++;
            r.value = float(value);
            // The ends are stored after the map's transform, so hovering reports positions as
            // drawn, which can differ from the model's own.
            r.end1 = {float(a.x()), float(a.y()), float(a.z())};
            r.end2 = {float(b.x()), float(b.y()), float(b.z())};
            records_.push_back(r);
        }
    }
    // Drops the values of the previous build before the new ones are included; otherwise old
    // values could still stretch the colour range.
    contour_.resetData();
    for (const Record& r : records_) contour_.include(r.value);
    // Taken only after all values are included, because a colour depends on the whole range.
    const didodave::ContourScale palette = contour_.scale();
    for (std::size_t k = 0; k < lines.size(); ++k) {
        display.addLine(lines[k].first, lines[k].second, palette.color(records_[k].value));
        // One pick point per line, at its middle, added in record order: ends at x 0 and 4 give a
        // point at 2. A pipe drawn from both ends has both points in the same place.
        display.addPickPoint((lines[k].first + lines[k].second) * 0.5);
    }
}

QStringList PlotItemConnectedPipes::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size()) || records_[objectNumber].sequence == 0) return lines;
    const Record& r = records_[objectNumber];
    // This is kavoro's text formatter, not the item's own build.
    lines << kavoro::build(QStringLiteral("Aperture %1 "), r.value);
    lines << kavoro::build(QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)"), r.end1[0], r.end1[1], r.end1[2], r.end2[0],
                           r.end2[1], r.end2[2]);
    return lines;
}

void PlotItemConnectedPipes::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    // Without a model description, neither the aperture line nor the colour legend is added to the
    // base caption.
    const voduzavavedur::ModelData* data = modelData();
    if (data == nullptr) return;
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, data->useFieldUnits ? QStringLiteral("Aperture (in)") : QStringLiteral("Aperture (m)"), 2, true);
    contour_.renderLegend(painter, legend, QString());
}

void PlotItemConnectedPipes::describeLayout(didodave::SaveLayout& layout) {
    // The lines' contour has no place in the block and stays in the framework's.
    layout.block(QStringLiteral("PlotItemConnectedPipes"), 4);
}

// The block name and the 4 repeat those in describeLayout and must stay equal to them.
void PlotItemConnectedPipes::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemConnectedPipes"), 4);
}
