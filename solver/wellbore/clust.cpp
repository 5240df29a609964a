/*
 * Computes what one injection cluster derives from its own state and from the fluid joints
 * attached to it, and writes that state as a CSV line. Construction fixes the place, the shape and
 * the orifice coefficient; location indices, springs and joints are attached afterwards through
 * the header's setters. Running passes then write the public state fields directly, while
 * leak-off, pressure and growth rate go through the methods here. Growth rates collect in a ring
 * whose mean smooths them, and the listing reads the whole state back without changing it.
 */
#include "wellbore/clust.h"

#include "fluid/ifjoint.h"
#include "geometry/util.h"
#include "lattice/borehole.h"
#include "lattice/imperialunits.h"
#include "lattice/spinlock.h"
#include "modeldata/modeldata.h"

#include <QTextStream>

#include <cmath>

namespace voduzavavedur {

using kavoro::DVect;

// The wrap is tested before the write, so next_ may rest at capacity_ between calls. With 5000
// slots, sample 5000 lands in slot 4999 and leaves next_ at 5000; sample 5001 resets it to 0 and
// overwrites the oldest value, while taken_ stays at 5000.
void SampleRing::record(double value) {
    if (next_ >= capacity_) next_ = 0;
    samples_[static_cast<std::size_t>(next_)] = value;
    ++next_;
    if (taken_ < capacity_) ++taken_;
}

double SampleRing::mean() const {
    // Slots not written yet are no samples: a young ring averages what it holds.
    if (taken_ <= 0) return 0.0;
    // Recording fills the slots upward from 0, so the first taken_ slots are the written ones.
    // After a wrap they are no longer in time order, which a mean does not need.
    double sum = 0.0;
    for (std::int32_t i = 0; i < taken_; ++i) sum += samples_[static_cast<std::size_t>(i)];
    return sum / taken_;
}

Clust::Clust(Borehole* borehole, const DVect& position, double radius,
             const QVector<QPair<double, double>>& cyclicTable, int initializationType, int id, bool pressureLossActive,
             const int& perforationCount, const double& perforationDiameter, const double& dischargeCoefficient,
             const double& perforationFactor, int kind, int shape, const DVect& axisStart, const DVect& axisEnd,
             const QString& stageName)
    : id_(id),
      position_(position),
      radius_(radius),
      cyclicTable_(cyclicTable),
      initializationType_(initializationType),
      borehole_(borehole),
      perforationCount_(perforationCount),
      kind_(kind),
      shape_(shape),
      axisStart_(axisStart),
      axisEnd_(axisEnd),
      stageName_(stageName) {
    // The orifice loss: drop = coefficient x rate^2, with coefficient = f / (d^4 n^2 Cd^2).
    const double d = perforationDiameter;
    // Held as a double so that the product below is not formed in integer arithmetic.
    const double n = perforationCount;
    const double cd = dischargeCoefficient;
    // For example d = 0.01, n = 10 and cd = 0.5 give t = 1e-8 x 100 x 0.25 = 2.5e-7, so a factor
    // of 0.8 yields a coefficient of 3.2e6.
    const double t = d * d * d * d * n * n * cd * cd;
    // A zero diameter, count or discharge coefficient makes t zero; the coefficient then keeps its
    // initial 0, as it does with the loss switched off, and no division by zero occurs.
    if (pressureLossActive && t != 0.0) perforationCoefficient_ = perforationFactor / t;
}

DVect Clust::getPosition(bool imperial) const { return imperial::scaled(position_, imperial, imperial::kFeetPerMetre); }

// The conversion to the interface pointer needs the full Borehole type, which the header only
// forward-declares.
IBorehole* Clust::getBorehole() const { return borehole_; }

// The text is built once, from the indices held at the first call, so setIndices has to come
// before it. Indices 0, 2, 1 for borehole, segment and cluster print as "1-3-2".
const QString& Clust::getPrintableIndex() const {
    if (printableIndexCache_.isEmpty())
        printableIndexCache_ =
            QStringLiteral("%1-%2-%3").arg(boreholeIndex_ + 1).arg(segmentIndex_ + 1).arg(clusterIndex_ + 1);
    return printableIndexCache_;
}

double Clust::getAverageAperture(bool imperial) const {
    return imperial::scaled(averageAperture, imperial, imperial::kInchesPerMetre);
}

double Clust::getPressure(bool imperial) const { return imperial ? pressure * units::kPsiPerPa : pressure; }

// The range checks come before the indexing into the model. A cluster whose indices are still -1
// matches no key, not even one holding -1. The cluster index is compared but not checked against
// the segment.
bool Clust::matches(const ClusterKey& key, const ModelData& model) const {
    if (boreholeIndex_ < 0 || boreholeIndex_ >= static_cast<int>(model.boreholes.size())) return false;
    const ZvBorehole& borehole = model.boreholes[static_cast<std::size_t>(boreholeIndex_)];
    if (segmentIndex_ < 0 || segmentIndex_ >= static_cast<int>(borehole.segments.size())) return false;
    return key.borehole == boreholeIndex_ && key.segment == segmentIndex_ && key.cluster == clusterIndex_;
}

// The cylinder test uses the axis end points and ignores position_; the sphere test does the
// reverse. Both share radius_.
bool Clust::contains(const DVect& point) const {
    if (shape_ == kCylinder) return Util::checkInsideCylinder(point, axisStart_, axisEnd_, radius_, 0.0) != 0;
    return Util::checkInsideSphere(point, position_, radius_);
}

// Relies on ascending times. A table of (0, 10) and (10, 30) gives 20 at time 5.
double Clust::interpolateCyclicTable(double time) const {
    const auto k = cyclicTable_.size();
    if (k == 0) return 0.0;
    if (k == 1 || time <= cyclicTable_.front().first) return cyclicTable_.front().second;
    if (time > cyclicTable_.back().first) return cyclicTable_.back().second;
    for (qsizetype j = 1; j < k; ++j) {
        const auto& hi = cyclicTable_[j];
        // The strict comparison picks the first entry later than time, so lo.first <= time <
        // hi.first and the divisor is positive. Where two inner entries share a time, the later
        // one applies from that time on, which allows steps in the table.
        if (hi.first > time) {
            const auto& lo = cyclicTable_[j - 1];
            return lo.second + (hi.second - lo.second) * (time - lo.first) / (hi.first - lo.first);
        }
    }
    // time equals the last time.
    return cyclicTable_.back().second;
}

// Seeding happens only while a sum still has the default shift, thus before its first addition;
// both sums are prepared even if pending is false. The lock covers the seeding as well as the
// additions, since two threads could otherwise both find a sum unseeded.
void Clust::addCarterLeakoff(double volume, bool pending) {
    SpinLockGuard guard(lock_);
    // Leak-off volumes are tiny: a quantum of about 1e-32 m3 keeps their sums exact.
    for (ExactTotal* exact : {&totalCarterLeakoffSum, &carterIncVolSum})
        if (exact->sum.shift() == kavoro::Accumulator().shift()) exact->sum.seed(kCarterLeakoffLimit);
    addExactly(totalCarterLeakoff, totalCarterLeakoffSum, volume);
    if (pending) addExactly(carterIncVol, carterIncVolSum, volume);
}

double Clust::updatePressure() {
    // Summed exactly, so that the mean is the one a decomposed run makes of the same joints.
    kavoro::Accumulator sum;
    // The joints are asked for SI values because the pressure member is kept in Pa.
    for (const IFJoint* joint : fJointsInside_) sum.accumulate(joint->getPressure(false));
    pressure = fJointsInside_.empty() ? 0.0 : sum.toDouble() / static_cast<double>(fJointsInside_.size());
    return pressure;
}

// Areas of 4 then 9 m2 over 2 s record (3 - 2) / 2 = 0.5 m/s. The caller must have set area and
// oldArea for the same interval as dt.
void Clust::recordGrowthRate(double dt) {
    if (dt == 0.0) return;
    // Growth of the equivalent radius sqrt(area) per second; shrinking counts as no growth.
    const double rate = area > oldArea ? (std::sqrt(area) - std::sqrt(oldArea)) / dt : 0.0;
    // A shrinking or unchanged area still records a 0, which pulls the ring's mean down; a zero dt
    // records nothing.
    growthRateRing_.record(rate);
}

QTextStream& Clust::printCsvHeader(bool imperial, QTextStream& out) const {
    if (imperial)
        out << "Stage Name, active, id, printable index, x(ft), y(ft), z(ft), Pressure(psi),radius(ft), num fluid "
               "joints, no springs in, no springs intersect, pipe count, no fJoints In, no fJoints InOut,avg "
               "aperture, avg aperture0, max Avg Aperture, max aperture,  avg aperture count,Prop Volume, Volume,  "
               "Plugged Volume, Stage Prop Conc Inc, Old Volume, temp Volume Change,No Fld nodes path 1 , Total "
               "Carter Leakoff, CarterIncVol, No Balls Plugged, Pressure Drop,Area, Old Area, Fines Volume, Fines "
               "Dropped, Acc. Volume Change, Drop Exceeded, Bucket Prop Conc, Volume Inc, no GlobalFluidJoints";
    else
        out << "Stage Name, active, id, printable index, x(m), y(m), z(m), Pressure(Pa),radius(m), num f joints, no "
               "springs in, no springs intersect, pipe count, no fJoints In, no fJoints InOut,avg aperture, avg "
               "aperture0, max Avg Aperture, max aperture,  avg aperture count,Prop Volume, Volume,  Plugged "
               "Volume, Stage Prop Conc Inc, Old Volume,,No Fld nodes path 1 , Total Carter Leakoff, CarterIncVol, "
               "No Balls Plugged, Pressure Drop,Area, Old Area, Fines Volume, Fines Dropped, Acc. Volume Change, "
               "Drop Exceeded, Bucket Prop Conc, Volume Inc, no GlobalFluidJoints";
    // The header ends its own line, unlike printCsvRow. Both label lists must keep the column
    // order of the row; the empty label in the metric list holds the place of the volume change.
    out << Qt::endl;
    return out;
}

QTextStream& Clust::printCsvRow(bool imperial, QTextStream& out) const {
    return printCsvRow(imperial, listingShare(), out);
}

// Collects the nine row values that a caller may replace before printing; the other columns come
// straight from the members.
ClusterListingShare Clust::listingShare() const {
    ClusterListingShare share;
    share.fluidJoints = fluidJointCount_;
    share.springsInside = springsInside_.size();
    share.springsIntersecting = springsIntersecting_.size();
    share.pipes = pipeCount_;
    share.fJointsInside = static_cast<std::int64_t>(fJointsInside_.size());
    share.fJointsInOut = static_cast<std::int64_t>(fJointsInOut_.size());
    share.pathOneFJoints = pathOneFJoints_.size();
    share.pressureDrop = pressureDrop;
    share.totalCarterLeakoff = totalCarterLeakoff;
    return share;
}

// The imperial flag converts position, pressure and radius only; apertures, volumes and areas are
// printed in SI either way. A new column has to be added here and in both header lists at the same
// place.
QTextStream& Clust::printCsvRow(bool imperial, const ClusterListingShare& share, QTextStream& out) const {
    const QLatin1Char sep(',');
    const DVect p = getPosition(imperial);
    out << stageName_ << sep << (active_ ? "Active" : "Inactive") << sep << id_ << sep << getPrintableIndex() << sep
        << p.x() << sep << p.y() << sep << p.z() << sep << getPressure(imperial) << sep
        << imperial::scaled(radius_, imperial, imperial::kFeetPerMetre) << sep << share.fluidJoints << sep
        << share.springsInside << sep << share.springsIntersecting << sep << share.pipes << sep
        << share.fJointsInside << sep << share.fJointsInOut << sep << averageAperture << sep << averageAperture0
        << sep << maxAverageAperture << sep << maxAperture << sep << averageApertureCount << sep << proppantVolume
        << sep << volume << sep << pluggedVolume << sep << stagePropConcInc << sep << oldVolume
        << sep
        // "temp Volume Change": the volume gained since the volumes were last shifted.
        << volume - oldVolume << sep << share.pathOneFJoints << sep << share.totalCarterLeakoff << sep
        << carterIncVol << sep << ballsPlugged << sep << share.pressureDrop << sep << area << sep << oldArea << sep
        << finesVolume << sep << (finesDropped ? "FinesDrop=yes" : "FinesDrop=no") << sep << volumeChange << sep
        << (dropExceeded ? "DropExc=yes" : "DropExc=no") << sep << bucketPropConc << sep << volumeIncrement << sep
        << globalFJointCount_;
    // No line end is written, so the caller can append to the row and must finish the line.
    return out;
}

} // namespace voduzavavedur
