/*
 * Draws the principal stresses of the export grid's zones as segments through each zone's centre,
 * coloured by their length. build() gathers the segments, the colour range and the smallest zone
 * edge, and only then asks drawScale() for the factor from stress to drawn length, as that needs
 * all the segments. records_ is filled in step with the segments and keeps the signed value for
 * the mouse-over text. The unit system of the model affects both the positions and the stresses.
 */
#include "plotitemstresstensor.h"

#include "common/scaleheading.h"
#include "common/settingsignals.h"

#include "common/modelread.h"

#include "driver/iglobal.h"
#include "driver/izone.h"
#include "export/runningmodelview.h"
#include "facade/latticeinterface.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "sublattice/igrid.h"

#include "ostrel005_64/symtensor.h"
#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plotitems {

namespace {
const QString kStressTensorBlock = QStringLiteral("PlotItemStressTensor");
constexpr qint32 kStressTensorVersion = 2;
} // namespace

} // namespace plotitems

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::kernel;
using plotitems::kFeetPerMetre;
using plotitems::kPsiPerPascal;
using plotitems::kStressTensorBlock;
using plotitems::kStressTensorVersion;
using plotitems::modelData;
using plotitems::ModelRead;

PlotItemStressTensor::PlotItemStressTensor(QObject* parent) : PlotItem(parent) {
    constexpr double big = std::numeric_limits<double>::max();
    currentMinusStored_ = addBool(QStringLiteral("Current minus Stored"), false);
    currentMinusStored_->setHelp(QStringLiteral("Plot current minus stored forces"));
    sigma_[0] = addBool(QStringLiteral("Sigma1"), true);
    sigma_[1] = addBool(QStringLiteral("Sigma2"), true);
    sigma_[2] = addBool(QStringLiteral("Sigma3"), true);
    // The limits are compared with a segment's length, which is never negative. The defaults
    // therefore let ordinary stresses through, and a minimum below 0 excludes nothing.
    maximum_ = addDouble(QStringLiteral("Maximum"), 1e30, -big, big);
    minimum_ = addDouble(QStringLiteral("Minimum"), -1e30, -big, big);
    scale_ = addDouble(QStringLiteral("Segment scale"), 0.0, 0.0, big);
    scale_->setHelp(QStringLiteral("Drawn length per unit of stress; 0 scales the longest segment to half "
                                   "a zone's edge, so that every zone's segments stay inside it"));
    // The colour range's settings take a prefix: the window already has "Minimum" and "Maximum".
    contour_ = std::make_unique<didodave::AttContour>(*this, QStringLiteral("Colour "));
    map_ = new didodave::AttMap(*this);
    followKernel(this);
    announceSetting(this, maximum_, &PlotItemStressTensor::maxValChanged);
    announceSetting(this, minimum_, &PlotItemStressTensor::minValChanged);
    announceSetting(this, currentMinusStored_, &PlotItemStressTensor::deltaCurrentStoredChanged);
    announceSetting(this, sigma_[0], &PlotItemStressTensor::plotComponentSigma1Changed);
    announceSetting(this, sigma_[1], &PlotItemStressTensor::plotComponentSigma2Changed);
    announceSetting(this, sigma_[2], &PlotItemStressTensor::plotComponentSigma3Changed);
}

// Component 0 is Sigma1, 1 is Sigma2 and 2 is Sigma3. Other numbers are ignored, which keeps the
// array access within its three entries.
void PlotItemStressTensor::setPrincipalComponent(int component, bool on) {
    if (component < 0 || component > 2) return;
    sigma_[component]->setValue(on);
}

void PlotItemStressTensor::setDeltaCurrentStored(bool value) { currentMinusStored_->setValue(value); }

void PlotItemStressTensor::setMaxVal(const double& value) { maximum_->setValue(value); }

void PlotItemStressTensor::setMinVal(const double& value) { minimum_->setValue(value); }

PlotItemStressTensor::~PlotItemStressTensor() = default;

QString PlotItemStressTensor::displayName() const { return QStringLiteral("Stress Tensor Field"); }
QString PlotItemStressTensor::keyword() const { return QStringLiteral("stresstensorfield"); }
QStringList PlotItemStressTensor::treeNames() const { return {QStringLiteral("Stress/Tensor")}; }
didodave::PlotItem* PlotItemStressTensor::clone(QObject* parent) const { return new PlotItemStressTensor(parent); }

// Places the stored-force switch and the two groups first, then the remaining attributes in their
// own order. An attribute added to the item later appears at the end without a change here, unless
// it is to join a group.
void PlotItemStressTensor::addControls(QWidget* content) {
    const auto group = [content](const QString& title, std::initializer_list<didodave::Attribute*> members) {
        auto* row = new didodave::AttributeWidget(title, content);
        row->setObjectName(title);
        row->addStretchTool(1);
        for (didodave::Attribute* a : members) row->addContentWidget(didodave::AttributeWidget::forAttribute(a, nullptr));
        row->setOpen(true);
    };
    didodave::AttributeWidget::forAttribute(currentMinusStored_, content);
    group(QStringLiteral("Components"), {sigma_[0], sigma_[1], sigma_[2]});
    group(QStringLiteral("Range Values"), {maximum_, minimum_});
    // Settings already placed above are skipped, otherwise they would get a second editor.
    for (didodave::Attribute* a : attributes()) {
        if (a == currentMinusStored_ || a == maximum_ || a == minimum_ || std::find(sigma_, sigma_ + 3, a) != sigma_ + 3)
            continue;
        didodave::AttributeWidget::forAttribute(a, content);
    }
}

void PlotItemStressTensor::build(didodave::DisplayItem& display) {
    records_.clear();
    segments_.clear();
    // Zero means that no zone edge has been measured yet; build() and drawScale() both test for
    // it.
    zoneEdge_ = 0.0;
    contour_->resetData();
    ModelRead read;
    if (read.begin()) {
        const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernel()->facade());
        // The grid is used only together with a lattice, since getStressTensor() is given that
        // lattice for each zone.
        voduzavavedur::IGrid* grid = view.lattice != nullptr ? view.exportGrid : nullptr;
        const int count = grid != nullptr ? grid->getZoneCount() : 0;
        const bool delta = currentMinusStored_->toBool();
        // The settings are read once before the loop, so all zones of a build are treated alike.
        const bool shown[3] = {sigma_[0]->toBool(), sigma_[1]->toBool(), sigma_[2]->toBool()};
        const double low = minimum_->toDouble(), high = maximum_->toDouble();
        const double stressFactor = read.fieldUnits ? kPsiPerPascal : 1.0;
        std::uint64_t number = 1;
        for (int i = 0; i < count; ++i) {
            if (!read.allowed()) break;
            auto* zone = dynamic_cast<voduzavavedur::IZoneExport*>(grid->getZone(i));
            if (zone == nullptr) continue;
            // The zone's stress is computed anew from its springs (held in the zone's record).
            const voduzavavedur::IZoneData* data = zone->getStressTensor(view.lattice, delta);
            if (data == nullptr) continue;
            const double* s = data->getSecondTensor();
            const kavoro::SymTensor tensor(s[0], s[1], s[2], s[3], s[4], s[5]);
            const kavoro::SymTensorInfo info = tensor.getEigenInfo();
            const kavoro::Cube<double> box = zone->getExtent();
            const kavoro::DVect centre = map_->transform(box.centre() * (read.fieldUnits ? kFeetPerMetre : 1.0));
            const double edge = read.length(std::min({box.size().x(), box.size().y(), box.size().z()}));
            // Keeps the smallest positive edge over the zones. Edges of 2, 0 and 1.5 give 1.5: the
            // zero of a flat zone is passed over, as it would defeat the automatic scale. This
            // happens before the range test, so zones whose segments are all filtered out count
            // too.
            if (edge > 0.0 && (zoneEdge_ == 0.0 || edge < zoneEdge_)) zoneEdge_ = edge;
            for (int k = 0; k < 3; ++k) {
                if (!shown[k]) continue;
                const double value = info.getValue(k) * stressFactor;
                // A negative principal value turns the segment against its direction vector, but
                // the length stays positive. With a unit direction, a value of -200 gives a length
                // of 200, which passes a minimum of 100.
                const kavoro::DVect segment = info.getVector(k) * value;
                const double length = segment.mag();
                // Both limits are included here, and a NaN length fails. The length already
                // carries the unit factor, so the limits are in psi when field units are in use
                // and in Pa otherwise.
                if (!(low <= length && length <= high)) continue;
                ++number;
                // The record, the position and the vector are pushed together, after the last
                // test, so that one index fits all three lists. The record keeps the sign, which
                // the length has lost.
                records_.push_back({number, float(value)});
                segments_.positions.push_back(centre);
                segments_.vectors.push_back(segment);
                // Only segments within the limits widen the colour range, so narrowing the limits
                // also spreads the colours over fewer stresses.
                contour_->include(length);
            }
        }
    }
    // Drawing stands outside the check on the read, so a failed read draws the emptied lists.
    // drawScale() must not be called earlier, because it looks at every segment and at zoneEdge_.
    segments_.draw(display, *contour_, drawScale());
}

double PlotItemStressTensor::drawScale() const {
    const double set = scale_->toDouble();
    if (set > 0.0) return set;
    // Automatic: the longest segment reaches from its zone's centre half a zone's edge, to the
    // zone's face, so that the glyphs are as large as their zones allow.
    double longest = 0.0;
    for (const kavoro::DVect& v : segments_.vectors)
        if (std::isfinite(v.mag())) longest = std::max(longest, v.mag());
    // With no segment of positive length or no measured edge, the formula below would divide by
    // zero or shrink everything to nothing, so the choice is left to the segments themselves.
    if (longest <= 0.0 || zoneEdge_ <= 0.0) return segments_.drawScale(0.0);
    // For a smallest edge of 2 and a longest segment of 4e6 the factor is 2.5e-7. The longest
    // segment is then drawn with length 1, and one of 1e6 with 0.25.
    return 0.5 * zoneEdge_ / longest;
}

// The stress unit is shown even when no segment was drawn, while the colour legend needs at least
// one. Without a model description the unit is unknown, and both are left out.
void PlotItemStressTensor::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    plotitems::addScaleHeading(*this, painter, legend);
    const auto* data = modelData();
    if (data == nullptr) return;
    const QString unit = data->useFieldUnits ? QStringLiteral("psi") : QStringLiteral("Pa");
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("Stress (") + unit + QStringLiteral(")"), 2, true);
    if (!records_.empty()) contour_->renderLegend(painter, legend, unit);
}

QStringList PlotItemStressTensor::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    // Shows the signed principal value in the unit of the last build, with three decimals:
    // -1234567 reads -1.235e+06.
    if (r.number != 0) lines << QStringLiteral("Stress:  %1").arg(double(r.value), 0, 'e', 3);
    return lines;
}

void PlotItemStressTensor::describeLayout(didodave::SaveLayout& layout) {
    // The segments' colour contour and scale have no place in the block and stay in the
    // framework's.
    layout.block(kStressTensorBlock, kStressTensorVersion)
        .value(currentMinusStored_)
        .state(QStringLiteral("AttMap"), map_->settings(), nullptr, 1)
        .value(sigma_[0], 1)
        .value(sigma_[1], 1)
        .value(sigma_[2], 1)
        .value(maximum_, 2)
        .value(minimum_, 2);
}

void PlotItemStressTensor::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, kStressTensorBlock, kStressTensorVersion);
}
