/*
 * Gathers one coloured marker for each wellbore node after the first, walking each wellbore as a
 * linked list. The build fills the marks to draw and records_ in the same loop, so both lists have
 * the same length and order. Hovering uses the object number as an index into records_, which is
 * why the two must stay in step. The contour colours the markers, draws the legend and is what the
 * layout block saves.
 */
#include "plotitemboreholeflowrate.h"

#include "clusteritems.h"
#include "common/modelread.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "modeldata/modeldata.h"
#include "wellbore/ifboreholecontainer.h"

PlotItemBoreholeFlowRate::PlotItemBoreholeFlowRate(QObject* parent) : PlotItem(parent), contour_(*this) {
    map_ = new didodave::AttMap(*this);
    plotitems::followKernel(this);
}

void PlotItemBoreholeFlowRate::build(didodave::DisplayItem& display) {
    // Cleared ahead of the early returns, so a build that cannot read the model leaves no records
    // of an earlier one behind.
    records_.clear();
    plotitems::ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFBoreholeContainer* wellbore = plotitems::clusters::runningParts().wellbore;
    if (wellbore == nullptr) return;
    std::vector<plotitems::clusters::ValueMark> marks;
    qint64 n = 1;
    // The count is asked again after every wellbore.
    for (int i = 0; i < wellbore->getBoreholeCount(); ++i) {
        if (!read.allowed()) break;
        const voduzavavedur::IFluidBorehole* borehole = wellbore->getBorehole(i);
        const voduzavavedur::IFluidBHNode* first = borehole != nullptr ? borehole->getFirstNode() : nullptr;
        if (first == nullptr) continue;
        bool stopped = false;
        // The wellhead node gets no marker.
        for (const voduzavavedur::IFluidBHNode* node = first->getNext(); node != nullptr; node = node->getNext()) {
            if (!read.allowed()) {
                stopped = true;
                break;
            }
            const double rate = node->getFlowRate(read.fieldUnits);
            marks.push_back({map_->transform(node->getPosition(read.fieldUnits)), rate, 0.0});
            // The number runs on across wellbores: with three nodes in the first and four in the
            // second, the markers get 1 and 2, then 3, 4 and 5. The record keeps the rate as a
            // float, while the mark keeps the double.
            records_.push_back({n++, float(rate)});
        }
        // The inner break leaves only the node loop, so the flag ends the wellbore loop too.
        // Markers gathered up to then are still drawn.
        if (stopped) break;
    }
    // The wellbore nodes are few and far apart: they are drawn as large points.
    display.setPointSize(10.0);
    plotitems::clusters::drawValueMarks(display, contour_, marks, false);
}

QStringList PlotItemBoreholeFlowRate::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    // A sequence of 0 is the default of a Record; the build numbers from 1.
    if (objectNumber >= 0 && objectNumber < int(records_.size()) && records_[objectNumber].sequence != 0)
        lines << QStringLiteral("Flow Rate %2").arg(plotitems::clusters::hoverNumber(records_[objectNumber].value));
    return lines;
}

void PlotItemBoreholeFlowRate::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const voduzavavedur::ModelData* data = plotitems::modelData();
    if (data == nullptr) return;
    legend.setAttText(legend.getCaptionAttText());
    // Reading is not begun here: only the unit switch is set, so that unit() picks between the two
    // texts.
    plotitems::ModelRead units;
    units.fieldUnits = data->useFieldUnits;
    legend.add(painter, units.unit(QStringLiteral("Injection Rate (m3/s)"), QStringLiteral("Injection Rate (Bbl/min)")),
               2, true);
    contour_.renderLegend(painter, legend, QString());
}

void PlotItemBoreholeFlowRate::describeLayout(didodave::SaveLayout& layout) {
    // The markers are coloured over the contour: its settings are the marker set's state.
    layout.block(QStringLiteral("PlotItemBoreholeFlowRate"), 0)
        .state(QStringLiteral("DI2Markers"), contour_.settings());
}

// Name and number are the same pair as in describeLayout and have to agree with it. Nothing is
// read here apart from what RestoreBlock does itself.
void PlotItemBoreholeFlowRate::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemBoreholeFlowRate"), 0);
}
