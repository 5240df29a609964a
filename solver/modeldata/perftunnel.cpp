#include "modeldata/perftunnel.h"
#include "modeldata/unitconversion.h"

#include "modeldata/boreholes.h"

#include <cmath>

namespace voduzavavedur {

using kavoro::DVect;

PerfTunnelFace::PerfTunnelFace(const DVect& p0, const DVect& p1, const DVect& p2, const DVect& p3,
                               const DVect& normal)
    : points_{p0, p1, p2, p3}, normal_(normal), size_(4) {}

PerfTunnelFace::PerfTunnelFace(const DVect& p0, const DVect& p1, const DVect& p2, const DVect& normal)
    : points_{p0, p1, p2, DVect()}, normal_(normal), size_(3) {}

void VorstalFullExcavation::buildFaces(const PerfTunnelGeo* inclined, const PerfTunnelGeo* central,
                                       const DVect& normal, const double& sign) {
    // The wedge is a triangular prism two radii thick across the plane of the tunnels: its
    // base joins the two tunnel starts at the borehole and its far edge is the inclined
    // tunnel's tip on the central tunnel, widened by the central tunnel's tip radius.
    const DVect sPlus = inclined->start() + normal * inclined->radius();
    const DVect sMinus = inclined->start() - normal * inclined->radius();
    const DVect mPlus = central->start() + normal * central->radius();
    const DVect mMinus = central->start() - normal * central->radius();
    const DVect tPlus = inclined->end() + normal * central->radiusTip();
    const DVect tMinus = inclined->end() - normal * central->radiusTip();

    // Which starts take which role decides the winding, and with it that every normal points
    // into the wedge on either side of the central tunnel.
    const bool firstSide = sign == 1.0;
    const DVect a = firstSide ? mPlus : sPlus;
    const DVect b = firstSide ? mMinus : sMinus;
    const DVect c2 = firstSide ? sPlus : mPlus;
    const DVect d2 = firstSide ? sMinus : mMinus;

    faces_.append(PerfTunnelFace(d2, b, a, c2, (b - d2).cross((b - a).unit())));
    faces_.append(PerfTunnelFace(b, a, tPlus, tMinus, (b - a).cross((b - tMinus).unit())));
    faces_.append(PerfTunnelFace(d2, c2, tPlus, tMinus, (c2 - d2).cross((c2 - tPlus).unit())));
    faces_.append(PerfTunnelFace(d2, b, tMinus, (b - tMinus).cross((b - d2).unit())));
    faces_.append(PerfTunnelFace(c2, a, tPlus, (a - c2).cross((a - tPlus).unit())));
}

PerfTunnelGeo::PerfTunnelGeo(const DVect& start, const DVect& end, TunnelType type, const double& radius,
                             const double& radiusTip)
    : start_(start), end_(end), type_(type), radius_(radius), radiusTip_(radiusTip) {}

kavoro::Cube<double> PerfTunnelGeo::extent() const {
    kavoro::Cube<double> box;
    for (const PerfTunnelFace& face : excavation_.faces())
        for (int k = 0; k < face.size(); ++k) box.expandToInclude(face.points()[k]);
    return box;
}

bool PerfTunnelGeo::isInside(const DVect& p) const {
    for (const PerfTunnelFace& face : excavation_.faces())
        if ((p - face.points()[0]).dot(face.normal()) < -1e-7) return false;
    return true;
}

namespace {


// v turned by angle (radians) about the unit axis k, right-handed (Rodrigues' formula).
DVect rotate(const DVect& v, const DVect& k, double angle) {
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    return v * c + k.cross(v) * s + k * ((1.0 - c) * k.dot(v));
}

} // namespace

QVector<PerfTunnelGeo> PerfTunnelDesign::calculatePerforatedTunnels(const Segment* segment, bool fieldUnits) {
    const auto length = [fieldUnits](double value) { return units::Length.read(value, fieldUnits); };
    const DVect start = units::Length.read(DVect(segment->startEast, segment->startNorth, segment->startUp), fieldUnits);
    const DVect finish = units::Length.read(DVect(segment->endEast, segment->endNorth, segment->endUp), fieldUnits);
    const double tunnelsPerLength = units::InverseLength.read(segment->tunnelsPerLength, fieldUnits);
    const double tunnelLength = length(segment->tunnelLength);
    const double tunnelRadius = length(segment->tunnelRadius);
    const double tunnelTipRadius = length(segment->tunnelTipRadius);
    const double inclinedOffset = length(segment->vorstalCentralTunnelDistance);
    const double inclinedRadius = length(segment->vorstalInclinedTunnelRadius);
    const int perPlane = segment->tunnelsPerPlane;

    QVector<PerfTunnelGeo> tunnels;
    // A non-positive density, or NaN, places nothing.
    if (!(tunnelsPerLength > 0.0)) return tunnels;

    // d points from the end back to the start.
    DVect d = start - finish;
    const double segmentLength = d.mag();
    // An endless segment would take endless planes.
    if (!std::isfinite(segmentLength)) return tunnels;
    if (segmentLength != 0.0) d /= segmentLength;

    // The reference direction is the z axis for a segment drilled close to -x (d near +x),
    // otherwise the x axis.  A segment drilled exactly along +x has no direction across it
    // against x, and its tunnels would have no length: it takes the z axis too.
    const DVect xAxis(1.0, 0.0, 0.0);
    const DVect zAxis(0.0, 0.0, 1.0);
    DVect across = d.cross(d.x() > 0.9 ? zAxis : xAxis);
    if (across.mag2() == 0.0) across = d.cross(zAxis);
    const DVect u = across.unit();
    const DVect v = u.cross(d).unit();
    const DVect tunnelVector = v * tunnelLength;
    // Tunnels turn right-handed about the axis that points from the start to the end.
    const DVect axis = -d;

    // X = |o| tan(b): the distance along the central tunnel at which an inclined tunnel that
    // starts o away along the axis meets it at the angle b.
    const double inclinedAngle = segment->vorstalAngle * units::kRadiansPerDegree;
    const double apexDistance = std::fabs(inclinedOffset) * std::sin(inclinedAngle) / std::cos(inclinedAngle);

    const double spacing = 1.0 / tunnelsPerLength;
    const double angleStep = 360.0 / perPlane;
    double t = spacing / 2.0;
    double planeAngle = 90.0 - segment->tunnelInitialOrientation;
    while (segmentLength > t) {
        const DVect centre = start - d * t;
        double angle = planeAngle;
        for (int i = 1; i <= perPlane; ++i) {
            if (i > 1) angle += angleStep;
            const DVect tip = centre + rotate(tunnelVector, axis, angle * units::kRadiansPerDegree);
            tunnels.append(PerfTunnelGeo(centre, tip, i == 1 ? PerfTunnelGeo::FirstInPlane : PerfTunnelGeo::NextInPlane,
                                         tunnelRadius, tunnelTipRadius));
            if (!segment->vorstalActive) continue;

            const qsizetype centralIndex = tunnels.size() - 1;
            const DVect apex = centre + (tip - centre).unit() * apexDistance;
            tunnels.append(PerfTunnelGeo(centre + d * inclinedOffset, apex, PerfTunnelGeo::VorstalInclined,
                                         inclinedRadius, inclinedRadius));
            tunnels.append(PerfTunnelGeo(centre - d * inclinedOffset, apex, PerfTunnelGeo::VorstalInclined,
                                         inclinedRadius, inclinedRadius));
            if (segment->vorstalRemoveMaterial) {
                const DVect wedgeNormal = (tip - centre).cross(d).unit();
                PerfTunnelGeo& central = tunnels[centralIndex];
                PerfTunnelGeo& first = tunnels[centralIndex + 1];
                PerfTunnelGeo& second = tunnels[centralIndex + 2];
                first.vorstalExc().buildFaces(&first, &central, wedgeNormal, 1.0);
                second.vorstalExc().buildFaces(&second, &central, wedgeNormal, -1.0);
            }
        }
        // A spacing too small to move t any further would repeat the same plane for ever.
        const double next = t + spacing;
        if (next == t) break;
        t = next;
        planeAngle += segment->tunnelPhasing;
    }
    return tunnels;
}

} // namespace voduzavavedur
