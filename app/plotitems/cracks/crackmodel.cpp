/*
 * Stateless helpers that measure zones and springs in metric or imperial units, scale spheres and
 * look up choice texts.
 */
#include "crackmodel.h"

#include "driver/global.h"
#include "driver/izone.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"

#include <QStringList>

#include <cmath>

namespace plotitems::cracks {

double boxVolume(const kavoro::Cube<double>& box) {
    const kavoro::DVect s = box.size();
    return s.x() * s.y() * s.z();
}

double zoneVolume(const voduzavavedur::IZone& zone, bool imperial) {
    // A zone without the export interface falls back to the volume of its extent box, whatever its
    // shape.
    if (const auto* e = dynamic_cast<const voduzavavedur::IZoneExport*>(&zone)) return e->getVolume(imperial);
    constexpr double kCubicFeetPerCubicMetre = 35.31466672148859;
    const double v = boxVolume(zone.getExtent());
    // The extent is read without a unit flag, so the conversion happens here: 2 becomes about
    // 70.63.
    return imperial ? v * kCubicFeetPerCubicMetre : v;
}

kavoro::DVect springMidpoint(const voduzavavedur::ILattice& lattice, const voduzavavedur::ISpring& spring,
                             bool imperial) {
    return (lattice.getNodePosition(int(spring.getNode1Index()), imperial) +
            lattice.getNodePosition(int(spring.getNode2Index()), imperial)) *
           0.5;
}

double autoScaleFactor(double largest, double length) {
    // The negated comparisons also catch NaN, which a plain <= 0 test would let through.
    if (!(largest > 0.0) || !(length > 0.0) || !std::isfinite(largest) || !std::isfinite(length)) return 1.0;
    // With largest 0.5 and length 10 the factor is 0.5, giving a radius of 0.25, which is 10 / 40.
    return length / (40.0 * largest);
}

QString choiceText(const char* choices, int index) {
    // Empty entries are kept, so "a,,c" still has "c" at index 2.
    const QStringList list = QString::fromLatin1(choices).split(QLatin1Char(','));
    return index >= 0 && index < list.size() ? list.at(index) : QString();
}

} // namespace plotitems::cracks
