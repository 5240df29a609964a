/*
 * Shows one chosen joint property as coloured points, working in two passes because a colour
 * depends on the range of the values. The first pass over the lattice springs collects midpoints
 * and records side by side; the second colours them once the contour has seen the values. The
 * records outlive the build: hovering looks them up by object number, and the caption names the
 * property and its unit.
 */
#include "plotitemjointprops.h"

#include "common/settingsignals.h"

#include "common/modelread.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "driver/iglobal.h"
#include "lattice/ijointprop.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"

namespace plotitems::clusters {

using kavoro::DVect;

} // namespace plotitems::clusters

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::modelData;
using plotitems::ModelRead;
using plotitems::clusters::DVect;

// The order of these texts fixes the numbers 0 to 3 that build and renderCaption switch on and
// that the layout saves, so a new property belongs at the end.
PlotItemJointProps::PlotItemJointProps(QObject* parent)
    : PlotItem(parent),
      valueType_(addChoice(QStringLiteral("Display Value"),
                           {QStringLiteral("Friction Angle"), QStringLiteral("Tensile Strength"), QStringLiteral("Cohesion"),
                            QStringLiteral("Exclude from SB creation")},
                           0)),
      contour_(*this) {
    valueType_->setHelp(QStringLiteral("Joint property value"));
    followKernel(this);
    announceSetting(this, valueType_, &PlotItemJointProps::valueTypeChanged);
}

void PlotItemJointProps::setValueType(int value) { valueType_->setValue(value); }

int PlotItemJointProps::valueType() const { return valueType_->toInt(); }

void PlotItemJointProps::build(didodave::DisplayItem& display) {
    // Clearing comes before the early returns, so a build without a readable model leaves no
    // records of the last one to hover.
    records_.clear();
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    const int type = valueType();
    std::vector<DVect> points;
    const int count = lattice->getSpringCount();
    const int nodes = lattice->getNodeCount();
    for (int i = 0; i < count; ++i) {
        const voduzavavedur::ISpring* spring = lattice->getSpring(i);
        if (spring == nullptr) continue;
        if (!read.allowed()) break;
        const voduzavavedur::IJointProp* joint = spring->getJointProperties();
        // Springs without joint properties get no point, even when the exclusion flag, which is
        // read from the spring itself, is the value on show.
        if (joint == nullptr) continue;
        double value = 0.0;
        switch (type) {
        case 0: value = joint->getFrictionAngle(); break;
        // Strength and cohesion are asked for in the model's units; the friction angle takes no
        // unit argument.
        case 1: value = joint->getTensileStrength(read.fieldUnits); break;
        case 2: value = joint->getCohesion(read.fieldUnits); break;
        // The flag becomes 1 or 0 so that it can go through the same contour as the measured
        // values.
        case 3: value = spring->isExcludedFromSubLattice() ? 1.0 : 0.0; break;
        default: break;
        }
        const std::int64_t n1 = spring->getNode1Index(), n2 = spring->getNode2Index();
        // The indices are tested at 64 bits before being narrowed to int below. Skipping here,
        // before either list grows, keeps points and records_ at equal length.
        if (n1 < 0 || n1 >= nodes || n2 < 0 || n2 >= nodes) continue;
        // The point is the mean of the two node positions: nodes at x = 2 and x = 6 give x = 4.
        points.push_back((lattice->getNodePosition(int(n1), read.fieldUnits) +
                          lattice->getNodePosition(int(n2), read.fieldUnits)) * 0.5);
        // The size is read before the record is added, so the sequence starts at 1. The spring's
        // identifier is also raised by one, and a spring with identifier 0 is shown as 1.
        records_.push_back({qint32(records_.size() + 1), qint32(spring->getId() + 1), float(value)});
    }
    // The old range is dropped first, and the scale is taken after the last value is included.
    // With values 10 and 30, a scale taken any earlier could miss one of them and colour the
    // points against the wrong range.
    contour_.resetData();
    for (const Record& r : records_) contour_.include(r.value);
    const didodave::ContourScale palette = contour_.scale();
    for (std::size_t k = 0; k < points.size(); ++k) {
        display.addPoint(points[k], palette.color(records_[k].value));
        // Pick points are added in record order, one for each, so the object number of a hover is
        // the index into records_.
        display.addPickPoint(points[k]);
    }
}

// The value is written with an exponent and three decimals: 12.5 appears as 1.250e+01.
QStringList PlotItemJointProps::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber >= 0 && objectNumber < int(records_.size()))
        lines << QStringLiteral("Spring ID %1 Value =  %2")
                     .arg(records_[objectNumber].springId)
                     .arg(double(records_[objectNumber].value), 0, 'e', 3);
    return lines;
}

void PlotItemJointProps::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    const voduzavavedur::ModelData* data = modelData();
    // Without model data the unit falls back to MPa. The friction angle and the exclusion flag are
    // captioned without a unit.
    const QString unit = data != nullptr && data->useFieldUnits ? QStringLiteral(" (PSI)") : QStringLiteral(" (MPa)");
    QString text;
    switch (valueType()) {
    case 0: text = QStringLiteral("Friction angle"); break;
    case 1: text = QStringLiteral("Tensile strength") + unit; break;
    case 2: text = QStringLiteral("Cohesion") + unit; break;
    case 3: text = QStringLiteral("Exclude from SB creation"); break;
    default: break;
    }
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, text, 4, true);
    contour_.renderLegend(painter, legend, QString());
}

void PlotItemJointProps::describeLayout(didodave::SaveLayout& layout) {
    // The points' contour has no place in the block and stays in the framework's.
    layout.block(QStringLiteral("PlotItemJointProps"), 0).value(valueType_);
}

// The name and number given here are the same as in describeLayout and have to stay in agreement
// with it.
void PlotItemJointProps::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemJointProps"), 0);
}
