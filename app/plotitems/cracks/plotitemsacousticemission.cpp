/*
 * Turns the lattice's recorded slip and break events into spheres. A build lists the events of the
 * chosen type, measures their magnitudes and extent to fix the scale, then filters them by the
 * magnitude window, and draws last, once the contour has seen all the values shown. The scale
 * stays in a member for callers to read after the build. Records, spheres and pick points share
 * one order, through which the mouse-over text finds its event.
 */
#include "plotitemsacousticemission.h"

#include "common/settingsignals.h"

#include "crackmodel.h"

#include "common/modelread.h"

#include "plendor005_64/legendbase.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"

#include "driver/iglobal.h"
#include "facade/aevents.h"
#include "lattice/ilattice.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace plotitems::cracks {

using namespace voduzavavedur;

} // namespace plotitems::cracks

using plotitems::announceSetting;
using plotitems::followKernel;
using plotitems::ModelRead;
using plotitems::cracks::autoScaleFactor;
using plotitems::cracks::choiceText;
using voduzavavedur::ILattice;

// The choice lists are split from the comma-separated constants in the header, and the build
// compares the resulting indices with fixed numbers. Reordering those constants therefore changes
// what a selection does, not just how it reads.
PlotItemsAcousticEmission::PlotItemsAcousticEmission(QObject* parent)
    : PlotItem(parent),
      colorBy_(addChoice(QStringLiteral("ColorBy"), QString::fromLatin1(kColorByChoices).split(QLatin1Char(',')), 0)),
      minRange_(addDouble(QStringLiteral("Min. value"), -30000.0, -DBL_MAX, DBL_MAX)),
      maxRange_(addDouble(QStringLiteral("Max. value"), 30000.0, -DBL_MAX, DBL_MAX)),
      emissionType_(
          addChoice(QStringLiteral("Emission Type"), QString::fromLatin1(kEmissionChoices).split(QLatin1Char(',')), 0)),
      autoScale_(addBool(QStringLiteral("Automatic scale"), true)),
      scaleFactor_(addDouble(QStringLiteral("Scale factor"), 1.0, 0.0, DBL_MAX)),
      contour_(*this) {
    autoScale_->setHelp(QStringLiteral("Sizes the largest sphere to a fortieth of the events' extent"));
    scaleFactor_->setHelp(QStringLiteral("Multiplies the sphere radii when the scale is not automatic"));
    followKernel(this);
    announceSetting(this, colorBy_, &PlotItemsAcousticEmission::colorByChanged);
    announceSetting(this, emissionType_, &PlotItemsAcousticEmission::emissionTypeChanged);
    announceSetting(this, minRange_, &PlotItemsAcousticEmission::minRangeChanged);
    announceSetting(this, maxRange_, &PlotItemsAcousticEmission::maxRangeChanged);
}

void PlotItemsAcousticEmission::setColorBy(int value) { colorBy_->setValue(value); }

void PlotItemsAcousticEmission::setEmissionType(int value) { emissionType_->setValue(value); }

void PlotItemsAcousticEmission::setMaxRange(const double& value) { maxRange_->setValue(value); }

void PlotItemsAcousticEmission::setMinRange(const double& value) { minRange_->setValue(value); }

PlotItemsAcousticEmission::~PlotItemsAcousticEmission() = default;

didodave::PlotItem* PlotItemsAcousticEmission::clone(QObject* parent) const {
    return new PlotItemsAcousticEmission(parent);
}

// Index 0 is the first entry of each list, "magnitude" and "all". The scale settings are left as
// they are too.
void PlotItemsAcousticEmission::reset() {
    resetSetting(colorBy_, 0);
    resetSetting(emissionType_, 0);
}

void PlotItemsAcousticEmission::build(didodave::DisplayItem& display) {
    records_.clear();
    contour_.resetData();
    ModelRead read;
    if (!read.begin()) return;
    const ILattice* lattice = read.global->L();
    if (lattice == nullptr) return;
    const int type = emissionType_->toInt();
    // Type 0 takes both lists, 1 the joint slips alone and 2 the broken springs alone.
    const bool slips = type == 0 || type == 1;
    const bool breaks = type == 0 || type == 2;
    const double minimum = minRange_->toDouble();
    const double maximum = maxRange_->toDouble();
    const bool byTime = colorBy_->toInt() == 1;

    // The lists in drawing order: joint slips first, then broken springs.
    std::vector<const IAE*> events;
    if (slips)
        for (int i = 0, n = lattice->getJointSlipEventCount(); i < n; ++i) events.push_back(lattice->getJointSlipEvent(i));
    if (breaks)
        for (int i = 0, n = lattice->getBrokenSpringEventCount(); i < n; ++i)
            events.push_back(lattice->getBrokenSpringEvent(i));

    // The magnitude range clipped to the window gives the largest magnitude shown; the
    // positions' extent is the length the automatic scale fits the spheres to.
    double low = DBL_MAX, high = -DBL_MAX;
    kavoro::Cube<double> box;
    bool whole = true;
    for (const IAE* e : events) {
        if (!read.allowed()) {
            whole = false;
            break;
        }
        if (e == nullptr) continue;
        // The running value is the first argument on purpose: with a NaN magnitude, std::min and
        // std::max then return it unchanged, so one bad event does not spoil the range.
        low = std::min(low, e->getMagnitude());
        high = std::max(high, e->getMagnitude());
        // Events outside the magnitude window count here as well, so moving the window does not
        // change the extent used for the automatic scale.
        box.expandToInclude(e->getPosition(read.fieldUnits));
    }
    // With magnitudes from -1 to 2.5 and a window of -30000 to 2, the upper end is clipped to 2
    // and the lower stays -1, so the largest is 2 and the scale is worked out for 10 + 2 = 12. An
    // interrupted pass has an incomplete range, and 0 is used instead.
    const double largest = whole ? std::max(std::abs(std::min(maximum, high)), std::abs(std::max(minimum, low))) : 0.0;
    double length = box.isEmpty() ? 0.0 : box.size().mag();
    // A single event, or several at one point, has no extent. Twenty lattice resolutions stand in
    // for it, so that the automatic scale has a positive length to work with.
    if (!(length > 0.0)) length = 20.0 * read.length(read.global->getResolution());
    scale_ = autoScale_->toBool() ? autoScaleFactor(10.0 + largest, length) : scaleFactor_->toDouble();

    struct Sphere {
        kavoro::DVect centre;
        double radius;
        double value;
    };
    std::vector<Sphere> spheres;
    for (const IAE* e : events) {
        // Stopping here keeps the spheres collected so far, and the loop below draws exactly
        // those, in step with their records.
        if (!read.allowed()) break;
        if (e == nullptr) continue;
        const double m = e->getMagnitude();
        const double t = e->getStartTime();
        // Both ends inside; a NaN magnitude or bound leaves the event out.
        if (!(minimum <= m && m <= maximum)) continue;
        const double value = byTime ? t : m;
        // The radius grows linearly from magnitude -10: magnitude -2 gives 8 times the scale,
        // magnitude 1 gives 11 times.
        spheres.push_back({e->getPosition(read.fieldUnits), (10.0 + m) * scale_, value});
        // Both magnitude and start time are stored whichever of them sets the colour, since the
        // mouse-over text shows both.
        records_.push_back({qint32(records_.size()) + 1, float(m), float(t)});
        contour_.include(value);
    }
    for (const Sphere& s : spheres) {
        // A magnitude below -10 makes the radius negative, and it is raised to zero here. The
        // sphere is still added along with its pick point, so later pick numbers keep matching
        // their records.
        didodave::addSphere(display, s.centre, std::max(0.0, s.radius), contour_.color(s.value), 1);
        display.addPickPoint(s.centre);
    }
}

void PlotItemsAcousticEmission::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    legend.setAttText(legend.getCaptionAttText());
    legend.add(painter, QStringLiteral("Color by: ") + choiceText(kColorByChoices, colorBy_->toInt()), 4, true);
    legend.add(painter, QStringLiteral("Emission Type: ") + choiceText(kEmissionChoices, emissionType_->toInt()), 4,
               true);
    // Start times are labelled in seconds, while magnitudes have no unit.
    contour_.renderLegend(painter, legend, colorBy_->toInt() == 1 ? QStringLiteral("s") : QString());
}

QStringList PlotItemsAcousticEmission::processMouseOver(int objectNumber) const {
    QStringList lines = PlotItem::processMouseOver(objectNumber);
    if (objectNumber < 0 || objectNumber >= int(records_.size())) return lines;
    const Record& r = records_[std::size_t(objectNumber)];
    if (r.key != 0)
        lines << QStringLiteral("Magnitude = %1, Start time = %2")
                     .arg(double(r.magnitude), 0, 'e', 3)
                     .arg(double(r.startTime), 0, 'e', 3);
    return lines;
}

void PlotItemsAcousticEmission::describeLayout(didodave::SaveLayout& layout) {
    // The scale attribute's own state is its two settings; the spheres' contour has no place in
    // the block and stays in the framework's.
    layout.block(QStringLiteral("PlotItemsAcousticEmission"), 2)
        .state(QStringLiteral("AttScale"), {autoScale_, scaleFactor_})
        .value(colorBy_)
        .value(emissionType_)
        .value(minRange_, 2)
        .value(maxRange_, 2);
}
