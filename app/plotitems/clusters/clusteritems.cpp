/*
 * Looks up parts of the running model and turns values and shapes into display primitives for plot
 * items. Drawing goes into the display passed in, and drawValueMarks also replaces the data range
 * held by the contour it is given. The functions keep nothing between calls and do not depend on
 * one another's order.
 */
#include "clusteritems.h"

#include "common/modelread.h"

#include "plendor005_64/shapes.h"

#include "export/runningmodelview.h"
#include "kernel/kernel.h"

#include <cmath>

namespace plotitems::clusters {

using kavoro::DVect;

RunningParts runningParts() {
    RunningParts parts;
    const voduzavavedur::Kernel* k = kernel();
    if (k == nullptr) return parts;
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(k->facade());
    parts.fluid = view.fluid;
    parts.wellbore = view.wellbore;
    parts.exportGrid = view.exportGrid;
    return parts;
}

void drawValueMarks(didodave::DisplayItem& display, didodave::AttContour& contour, const std::vector<ValueMark>& marks,
                    bool sameSize) {
    // The marks are walked twice because the scale is taken only once the range holds all their
    // values; colours picked in the first pass would come from an unfinished range.
    contour.resetData();
    double sizeSum = 0.0;
    for (const ValueMark& m : marks) {
        contour.include(m.value);
        sizeSum += m.size;
    }
    const double common = marks.empty() ? 0.0 : sizeSum / double(marks.size());
    const didodave::ContourScale palette = contour.scale();
    for (const ValueMark& m : marks) {
        const QColor color = palette.color(m.value);
        const double size = sameSize ? common : m.size;
        if (size > 0.0 && std::isfinite(size)) didodave::addMarker(display, m.position, size, color);
        else display.addPoint(m.position, color);
        display.addPickPoint(m.position);
    }
}

void addCone(didodave::DisplayItem& display, const DVect& a, const DVect& b, double ra, double rb, const QColor& color,
             int segments) {
    const DVect axis = b - a;
    const double length = std::sqrt(axis.mag2());
    // The negated test also returns on a NaN length, before the division by it.
    if (!(length > 0.0)) return;
    const DVect w = axis / length;
    // Two unit vectors across the axis: start from the coordinate axis least aligned with it.
    DVect helper(1.0, 0.0, 0.0);
    // The helper is never parallel to w: for w = (1, 0, 0) it becomes (0, 1, 0), so u0 keeps a
    // length of at least about 0.7 to divide by.
    if (std::abs(w.x()) > std::abs(w.y()) && std::abs(w.x()) > std::abs(w.z())) helper = DVect(0.0, 1.0, 0.0);
    const DVect u0 = helper - w * (helper.x() * w.x() + helper.y() * w.y() + helper.z() * w.z());
    const DVect u = u0 / std::sqrt(u0.mag2());
    const DVect v(w.y() * u.z() - w.z() * u.y(), w.z() * u.x() - w.x() * u.z(), w.x() * u.y() - w.y() * u.x());
    // Fewer than three sides enclose nothing. With 8 segments the step is 45 degrees, and the last
    // quad ends at 360 degrees, where the first began; both ends stay open.
    segments = std::max(3, segments);
    const double step = 2.0 * M_PI / segments;
    for (int i = 0; i < segments; ++i) {
        const DVect d0 = u * std::cos(i * step) + v * std::sin(i * step);
        const DVect d1 = u * std::cos((i + 1) * step) + v * std::sin((i + 1) * step);
        display.addQuad(a + d0 * ra, b + d0 * rb, b + d1 * rb, a + d1 * ra, color);
    }
}

QString hoverNumber(double value) { return QString::number(value, 'e', 3); }

} // namespace plotitems::clusters
