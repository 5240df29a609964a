// Turning a well trajectory into a borehole of the model description: straight segments from
// the survey stations, then the clusters of the stages and the resolution domains around them.

#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "modeldata/wellgeometry.h"

#include "geometry/util.h"

#include <QMap>
#include <QPair>

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

namespace {

using kavoro::DVect;


// A segment with the completion values every built segment starts from (the record's own
// defaults: no completion, one tunnel per metre, orientation 90 degrees) and the given ends.
Segment makeSegment(const DVect& start, const DVect& end, double measuredDepth) {
    Segment s;
    s.setEnds(start, end);
    s.measuredDepth = measuredDepth;
    return s;
}

// Minimum curvature: the hole between two stations is taken as a circular arc, and the chord
// step is the average of the two tangents scaled by the ratio factor F = (2/β) tan(β/2).
// The rotation angle turns the trajectory clockwise by adding to every azimuth.
void appendMinimumCurvatureSegments(const std::vector<TvdMdSegment>& stations, const DVect& start,
                                    double rotationDegrees, ZvBorehole& borehole) {
    DVect current = start;
    for (std::size_t k = 1; k < stations.size(); ++k) {
        const TvdMdSegment& s1 = stations[k - 1];
        const TvdMdSegment& s2 = stations[k];
        const double i1 = s1.inclination * units::kRadiansPerDegree;
        const double i2 = s2.inclination * units::kRadiansPerDegree;
        const double a1 = (s1.azimuth + rotationDegrees) * units::kRadiansPerDegree;
        const double a2 = (s2.azimuth + rotationDegrees) * units::kRadiansPerDegree;
        // Rounding can push the cosine just past ±1 for nearly parallel or opposite tangents.
        const double cosDogleg =
            std::clamp(std::cos(i2 - i1) - std::sin(i1) * std::sin(i2) * (1.0 - std::cos(a2 - a1)), -1.0, 1.0);
        // The small offset keeps F finite for a straight piece, where β would be 0 (F → 1).
        const double dogleg = std::acos(cosDogleg) + 1e-6;
        const double ratio = (2.0 / dogleg) * std::tan(dogleg / 2.0);
        const double half = (s2.measuredDepth - s1.measuredDepth) / 2.0 * ratio;
        const DVect step(half * (std::sin(i1) * std::sin(a1) + std::sin(i2) * std::sin(a2)),
                         half * (std::sin(i1) * std::cos(a1) + std::sin(i2) * std::cos(a2)),
                         -half * (std::cos(i1) + std::cos(i2)));
        const DVect next = current + step;
        borehole.segments.push_back(makeSegment(current, next, s1.measuredDepth));
        current = next;
    }
}

// Straight lines between the stations' own coordinates (easting, northing, depth below the
// start).  The measured depth of a segment is the length of the polyline before it, so stage
// depths are matched along the polyline from the first station.
void appendCoordinateSegments(const std::vector<TvdMdSegment>& stations, const DVect& start,
                              double rotationDegrees, ZvBorehole& borehole) {
    const double theta = rotationDegrees * units::kRadiansPerDegree;
    const bool rotate = theta > 1e-14;
    const double sine = std::sin(theta);
    const double cosine = std::cos(theta);
    auto pointOf = [&](const TvdMdSegment& station) {
        DVect p(station.easting, station.northing, -station.trueVerticalDepth);
        // Inverse rotation about z turns the plan clockwise seen from above.
        if (rotate) Util::rotateZ(sine, cosine, p, true);
        return p + start;
    };
    double measuredDepth = 0.0;
    for (std::size_t k = 1; k < stations.size(); ++k) {
        const DVect a = pointOf(stations[k - 1]);
        const DVect b = pointOf(stations[k]);
        borehole.segments.push_back(makeSegment(a, b, measuredDepth));
        measuredDepth += (b - a).mag();
    }
}

} // namespace

void WellGeometry::build(kavoro::IKernelOutput* output, ModelData* model, bool useMeasuredDepth,
                         const double& rotationAngle) {
    if (!model) return;

    ZvBorehole borehole;
    borehole.radius = radius;
    borehole.pressure = 0.0;
    borehole.injectionRate = 0.0;
    borehole.id = 0;
    borehole.usesGlobalCoordinate = usesGlobalCoordinate;
    borehole.name = QString::fromLatin1(name.data(), static_cast<qsizetype>(name.size()));

    // The cluster placement walks the segments forward only, so the stages must come in
    // ascending depth; a stable sort keeps stages of equal depth in their given order.
    QVector<StageMeasureDepth> sortedStages = stages;
    std::stable_sort(sortedStages.begin(), sortedStages.end(),
                     [](const StageMeasureDepth& a, const StageMeasureDepth& b) {
                         return a.measuredDepth < b.measuredDepth;
                     });

    const DVect start(locationEast, locationNorth, locationTop);
    if (useMeasuredDepth)
        appendMinimumCurvatureSegments(segments, start, rotationAngle, borehole);
    else
        appendCoordinateSegments(segments, start, rotationAngle, borehole);

    QMap<QString, QPair<QString, QList<Segment>>> segmentsByStage;
    if (model->createBoreholeClusters(output, name, sortedStages, segmentsByStage, borehole) == -1) return;

    if (!sortedStages.isEmpty())
        model->createResolutionDomain(borehole.name, segmentsByStage, usesGlobalCoordinate);

    model->boreholes.push_back(borehole);
    built = true;
}

} // namespace voduzavavedur
