/*
 * Turns pairs of fluid nodes into coloured lines that run from a node towards its upstream node. A
 * build first gathers one record per drawable pair while model reads are allowed, then draws them
 * in a second pass, because the line scale and the colour range both depend on the whole set. The
 * records outlive the build: the caption counts them and the hover text looks them up by index.
 * Edits to the colour list ask for a new build, and saving and restoring go through one named
 * block.
 */
#include "plotitemfjointupstream.h"

#include "common/settingsignals.h"

#include "fluid/ifjoint.h"
#include "fluid/ifjointcontainer.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <QLayout>
#include <QWidget>

namespace plotitems {

using kavoro::DVect;

namespace {
// Both describeLayout and restoreEarlierContents use this name and the version below, so the
// writing and reading sides stay in step when either is changed.
const char* const kFJointUpstreamBlock = "PlotItemFJointUpstream";
constexpr qint32 kFJointUpstreamVersion = 1;
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::arrowScale;
using plotitems::DVect;
using plotitems::extentDiagonal;
using plotitems::fluidNetwork;
using plotitems::followKernel;
using plotitems::kFJointUpstreamBlock;
using plotitems::kFJointUpstreamVersion;
using plotitems::modelData;
using plotitems::ModelRead;

// The settings are created before the connections at the end, since announceSetting needs
// useScale_ to point at its attribute. displayName() is virtual, but within this constructor it
// resolves to the version of this class.
PlotItemFJointUpstream::PlotItemFJointUpstream(QObject* parent)
    : PlotItem(parent), labels_(QStringLiteral("Fluid Joint Upstream")) {
    setLabel(displayName());
    useScale_ = addBool(QStringLiteral("Use scale"), true);
    useScale_->setHelp(QStringLiteral("Checked if vecors are displayed in scale"));
    contour_ = std::make_unique<didodave::AttContour>(*this);
    labels_.addLabel(QStringLiteral("Fluid Joint Upstream"), QColor(200, 60, 60), true);
    // The first label's switch decides whether build gathers anything, so a list edit needs a
    // rebuild and not just a repaint.
    connect(&labels_, &didodave::AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    followKernel(this);
    announceSetting(this, useScale_, &PlotItemFJointUpstream::useScaleChanged);
}

void PlotItemFJointUpstream::setUseScale(bool value) { useScale_->setValue(value); }

void PlotItemFJointUpstream::addControls(QWidget* content) {
    PlotItem::addControls(content);
    // A widget without an installed layout returns null here; then no editor is created at all.
    if (content != nullptr && content->layout() != nullptr) content->layout()->addWidget(labels_.createEditor(content));
}

// Leaves records_ empty on every early return, so the caption then counts 0 and hovering adds no
// line from an older build.
void PlotItemFJointUpstream::build(didodave::DisplayItem& display) {
    records_.clear();
    if (!labels_.getBool(0)) return;
    ModelRead read;
    if (!read.begin()) return;
    const voduzavavedur::IFJointContainer* network = fluidNetwork(read.global);
    if (network == nullptr) return;
    const int n = network->getFJointCount();
    const bool useScale = useScale_->toBool();
    kavoro::Cube<double> box;
    double longest = 0.0;
    for (int i = 0; i < n; ++i) {
        // When reading stops being allowed, the loop ends but the pairs gathered so far are still
        // scaled and drawn.
        if (!read.allowed()) break;
        const voduzavavedur::IFJoint* joint = network->getFJoint(i);
        if (joint == nullptr || !joint->isActive()) continue;
        const voduzavavedur::IFJoint* upstream = joint->getUpstreamFJoint();
        if (upstream == nullptr) continue;
        const DVect p = joint->getPosition(read.fieldUnits), q = upstream->getPosition(read.fieldUnits);
        DVect d = q - p;
        const double length = d.mag();
        // Two nodes at the same position give a zero vector, which must not be divided by its
        // length. The pair is still recorded, so it counts in the caption and can be picked.
        if (length != 0.0) d = d / length;
        // With p = (0,0,0), q = (0,0,4) and a pressure of 200, d goes from (0,0,4) to (0,0,1) to
        // (0,0,200). Without scaling it stays at length 1, whatever the distance between the
        // nodes.
        if (useScale) d = d * joint->getPressure(read.fieldUnits);
        records_.push_back({joint->getId(), upstream->getId(), p, d});
        longest = std::max(longest, d.mag());
        box.expandToInclude(p);
        box.expandToInclude(q);
    }
    didodave::AttContour& contour = *contour_;
    contour.resetData();
    // The old range is dropped first and then rebuilt from the vectors before scaling, so colours
    // stand for the recorded magnitudes and not for drawn lengths.
    for (const Record& r : records_) contour.include(r.vector.mag());
    // One factor serves all lines, which keeps their lengths in proportion to each other.
    const double scale = arrowScale(longest, extentDiagonal(box));
    const didodave::ContourScale palette = contour.scale();
    for (const Record& r : records_) {
        // A line without head from the node towards its upstream node.
        display.addLine(r.start, r.start + r.vector * scale, palette.color(r.vector.mag()));
        // One pick point per record, in the order of records_; processMouseOver relies on that
        // order when it uses the object number as an index.
        display.addPickPoint(r.start);
    }
}

void PlotItemFJointUpstream::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    // QString::arg fills the lowest numbered marker present, so a single argument lands in %L2;
    // the L formats the count with the digit grouping of the default locale.
    legend.add(painter, QStringLiteral("Upstream nodes (%L2)").arg(quint64(records_.size())), 2, true);
    const voduzavavedur::ModelData* data = modelData();
    if (data == nullptr) return;
    const QString unit = data->useFieldUnits ? QStringLiteral("psi") : QStringLiteral("Pa");
    legend.add(painter, QStringLiteral("Pressure (%1)").arg(unit), 2, true);
    // Unscaled vectors are plain directions without a unit, so the colour legend gets an empty
    // unit text for them.
    if (!records_.empty()) contour_->renderLegend(painter, legend, useScale_->toBool() ? unit : QString());
}

QStringList PlotItemFJointUpstream::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber >= 0 && objectNumber < int(records_.size())) {
        const Record& r = records_[std::size_t(objectNumber)];
        // Ids are shown one higher than they are stored: id 6 with upstream id 5 reads "FJ 7 to
        // 6".
        lines << QStringLiteral("FJ %1 to %2").arg(r.id + 1).arg(r.upstreamId + 1);
    }
    return lines;
}

void PlotItemFJointUpstream::describeLayout(didodave::SaveLayout& layout) {
    // The arrows are coloured over the contour and drawn under the colour list's label.
    layout.block(QString::fromLatin1(kFJointUpstreamBlock), kFJointUpstreamVersion)
        .state(QStringLiteral("DI2Vectors"), contour_->settings(), &labels_)
        .value(useScale_, 1);
}

void PlotItemFJointUpstream::restoreEarlierContents(QDataStream& stream) {
    // The block object has to live until the labels are read, so it is a named local and not a
    // temporary.
    didodave::RestoreBlock block(stream, QString::fromLatin1(kFJointUpstreamBlock), kFJointUpstreamVersion);
    labels_.restore(stream);
}
