/*
 * Evaluates a J-integral at the lattice springs that pass a set of tests and draws a coloured
 * marker at the midpoint of each one kept. Control runs from a request for regeneration to build,
 * which calls evaluate to fill records_, midpoints_ and markerSize_ and then colours and draws
 * them. The radius, cut-offs and box corners ask for no regeneration themselves, so a new value
 * shows only with the next build. records_ and midpoints_ share one index, which is also the pick
 * number.
 */
#include "plotitemsjintegral.h"

#include "common/settingsignals.h"

#include "framework/src/iconset.h"

#include "colortable.h"
#include "common/modelread.h"

#include "driver/iglobal.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"

#include "ostrel005_64/exception.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"

#include <QToolButton>

#include <limits>

using voduzavavedur::ILattice;
using voduzavavedur::ISpring;

namespace plotitems {

namespace {
// Both describeLayout and restoreEarlierContents refer to the block by this name and version.
const QString kJintegralBlock = QStringLiteral("PlotItemsJintegral");
constexpr qint32 kJintegralVersion = 3;
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::ColorTable;
using plotitems::kJintegralBlock;
using plotitems::kJintegralVersion;
using plotitems::ModelRead;

PlotItemsJintegral::PlotItemsJintegral(QObject* parent) : PlotItem(parent) {
    constexpr double big = std::numeric_limits<double>::max();
    // The default of 0 means that a new item evaluates nothing until a positive radius is set.
    radius_ = addDouble(QStringLiteral("Radius(meters)"), 0.0, -big, big);
    minCutoff_ = addDouble(QStringLiteral("Cutoff - Minimun"), 0.0, -big, big);
    // The limit itself is excluded, so the default lets every finite value below the largest
    // double through and stops infinity.
    maxCutoff_ = addDouble(QStringLiteral("Cutoff - Maximum"), big, -big, big);
    range_ = std::make_unique<AttRange>(*this);
    contour_ = std::make_unique<didodave::AttContour>(*this);
    // Deliberately not following the kernel: the evaluation runs on "Refresh" only.
    announceSetting(this, radius_, &PlotItemsJintegral::radiusChanged);
    announceSetting(this, minCutoff_, &PlotItemsJintegral::minCutoffChanged);
    announceSetting(this, maxCutoff_, &PlotItemsJintegral::maxCutoffChanged);
}

void PlotItemsJintegral::setRadius(const double& value) { radius_->setValue(value); }

void PlotItemsJintegral::setMinCutoff(const double& value) { minCutoff_->setValue(value); }

void PlotItemsJintegral::setMaxCutoff(const double& value) { maxCutoff_->setValue(value); }

PlotItemsJintegral::~PlotItemsJintegral() = default;

QString PlotItemsJintegral::displayName() const { return QStringLiteral("J-integral"); }
QString PlotItemsJintegral::keyword() const { return QStringLiteral("jintegral"); }
QStringList PlotItemsJintegral::treeNames() const { return {QStringLiteral("Monitor/J-integral")}; }
didodave::PlotItem* PlotItemsJintegral::clone(QObject* parent) const { return new PlotItemsJintegral(parent); }

void PlotItemsJintegral::refreshPlot() { requestRegeneration(); }

// The two bounds are found by their titles, so these strings have to match the ones the range
// gives its corners; otherwise moving a corner would start an evaluation. The this-> is needed
// because the parameter hides the member function of the same name.
void PlotItemsJintegral::attributeChanged(didodave::Attribute* attribute) {
    // The radius, the cut-offs and the box wait for "Refresh"; the colours redraw at once.
    if (attribute == radius_ || attribute == minCutoff_ || attribute == maxCutoff_ ||
        attribute == this->attribute(QStringLiteral("Lower Bound")) ||
        attribute == this->attribute(QStringLiteral("Upper Bound")))
        return;
    requestRegeneration();
}

// Leaves records_ and midpoints_ in one of three states: untouched when the radius is not
// positive, empty when the model cannot be read, or holding the springs kept up to the end of the
// loop or a refusal by read.allowed().
void PlotItemsJintegral::evaluate() {
    const double radius = radius_->toDouble();
    // Without a positive radius the last evaluation stays.
    if (!(radius > 0.0)) return;
    records_.clear();
    midpoints_.clear();
    ModelRead read;
    if (!read.begin()) return;
    // The lattice keeps each spring's neighbourhood between evaluations, hence the non-const
    // lattice; nothing of the model's state changes.
    ILattice* lattice = read.global->L();
    const int count = lattice != nullptr ? lattice->getSpringCount() : 0;
    const double low = minCutoff_->toDouble(), high = maxCutoff_->toDouble();
    // A quarter of the radius as read.length gives it: a length of 2 makes markers of size 0.5. It
    // is set only when an evaluation goes ahead, so old midpoints keep their old size.
    markerSize_ = read.length(radius) * 0.25;
    std::int64_t sequence = 1;
    for (int i = 0; i < count; ++i) {
        const ISpring* spring = lattice->getSpring(i);
        if (!read.allowed()) break;
        if (spring == nullptr || spring->isBroken() || spring->isJoint()) continue;
        const kavoro::DVect p1 = lattice->getNodePosition(int(spring->getNode1Index()), read.fieldUnits);
        const kavoro::DVect p2 = lattice->getNodePosition(int(spring->getNode2Index()), read.fieldUnits);
        // Both ends have to lie in the box; a spring that crosses its boundary is left out.
        if (!range_->contains(p1) || !range_->contains(p2)) continue;
        // The part of the force along the direction from the second node to the first: for p1 =
        // (2, 0, 0), p2 at the origin and a force of (3, 4, 0) it is 3. Zero, negative and NaN
        // results are all skipped by the test below.
        const double normal = (p1 - p2).unit().dot(spring->getForce(read.fieldUnits));
        if (!(normal > 0.0)) continue;
        // The radius goes in as entered, without read.length, while the force component is in the
        // display unit chosen by read.fieldUnits.
        const double j = lattice->computeJIntegral(normal, *spring, radius);
        // Both cut-offs are excluded; a NaN value fails.
        if (!(low < j && j < high)) continue;
        // The sequence counts kept springs from 1, so it is the record's index plus 1 and not the
        // spring's index in the lattice.
        records_.push_back({sequence++, float(p1.x()), float(p1.y()), float(p1.z()), float(p2.x()), float(p2.y()),
                            float(p2.z()), float(j)});
        midpoints_.push_back((p1 + p2) * 0.5);
    }
}

void PlotItemsJintegral::build(didodave::DisplayItem& display) {
    // Every build evaluates: "Refresh", a restored or copied item, the page's regeneration and
    // a change of the colours or the clip box all ask for one.  The radius, the cut-offs and
    // the box ask for none of their own.
    evaluate();
    // The range is rebuilt from the records on every build, because evaluate may have returned
    // early and left the earlier ones. It takes the stored floats, the same values that are looked
    // up for the colours below.
    contour_->resetData();
    for (const Record& r : records_) contour_->include(r.value);
    const ColorTable colors(*contour_);
    for (std::size_t i = 0; i < records_.size(); ++i) {
        didodave::addMarker(display, midpoints_[i], markerSize_, colors.color(records_[i].value));
        // Added once per record and in the same order, so that the object number in
        // processMouseOver finds its spring.
        display.addPickPoint(midpoints_[i]);
    }
}

void PlotItemsJintegral::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    range_->renderCaption(painter, legend);
    if (!records_.empty()) contour_->renderLegend(painter, legend, QString());
}

QStringList PlotItemsJintegral::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // Kept springs are numbered from 1, so 0 marks a record that was never filled.
    if (r.sequence == 0) return lines;
    lines << kavoro::build(QStringLiteral("End1 (%1,%2,%3) End2 (%4,%5,%6)"), r.x1, r.y1, r.z1, r.x2, r.y2, r.z2);
    lines << QStringLiteral("JIntegral = %1").arg(double(r.value), 0, 'g', -1);
    return lines;
}

void PlotItemsJintegral::addControls(QWidget* content) {
    // The rows are built here without calling the base class's addControls, so the button comes
    // first and the settings follow.
    auto* row = new didodave::AttributeWidget(QStringLiteral("Refresh"), content);
    QToolButton* button = row->addButtonTool(didodave::icons::plain(didodave::icons::kRegenerateNormal));
    button->setToolTip(QStringLiteral("Refresh"));
    button->setObjectName(QStringLiteral("refreshButton"));
    row->addStretchTool(1);
    connect(button, &QToolButton::clicked, this, &PlotItemsJintegral::refreshPlot);
    // The settings' rows in their order; the box's corners travel inside the range's row.
    const QList<didodave::Attribute*> corners = range_->corners();
    for (didodave::Attribute* a : attributes()) {
        // The range adds one row for all its corners when the first of them comes up; the others
        // are passed over, so the box keeps its place among the settings and no corner gets a
        // second row.
        if (a == corners.front()) range_->addControls(content);
        if (!corners.contains(a)) didodave::AttributeWidget::forAttribute(a, content);
    }
}

void PlotItemsJintegral::describeLayout(didodave::SaveLayout& layout) {
    // Every value is stored quietly; the contour has no place in the block and stays in the
    // framework's.
    constexpr auto quiet = didodave::SaveLayout::Taking::Quiet;
    // The box is saved and read as one field by the range itself, and its corners are named with
    // it as the attributes that field covers.
    layout.block(kJintegralBlock, kJintegralVersion)
        .value(radius_, 0, quiet)
        .value(minCutoff_, 2, quiet)
        .value(maxCutoff_, 2, quiet)
        .field([this](QDataStream& stream) { range_->save(stream); },
               [this](QDataStream& stream) { return didodave::SaveLayout::Apply(range_->read(stream, *this)); }, 3,
               range_->corners());
}

void PlotItemsJintegral::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kJintegralBlock, kJintegralVersion);
}
