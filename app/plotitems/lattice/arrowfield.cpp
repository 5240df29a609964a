/*
 * Turns node positions and their vectors into coloured line segments. One length factor from
 * drawScale serves the whole field, and vectors is read with the indices of positions, so it needs
 * at least as many entries.
 */
#include "arrowfield.h"

#include "colortable.h"

#include "plendor005_64/attcontour.h"
#include "plendor005_64/displayitem.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace plotitems {

double ArrowField::drawScale(double scale) const {
    if (scale > 0.0) return scale;
    if (positions.empty()) return 1.0;
    kavoro::DVect low = positions.front(), high = positions.front();
    double longest = 0.0;
    for (std::size_t i = 0; i < positions.size(); ++i) {
        for (int k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], positions[i][k]);
            high[k] = std::max(high[k], positions[i][k]);
        }
        const double m = vectors[i].mag();
        // An infinite magnitude would bring the factor down to zero and shrink the finite arrows
        // to points.
        if (std::isfinite(m)) longest = std::max(longest, m);
    }
    const double diagonal = (high - low).mag();
    if (longest <= 0.0 || diagonal <= 0.0) return 1.0;
    // With a diagonal of 100 and a longest vector of 0.5 the factor is 100 / 20 / 0.5 = 10, so
    // that vector is drawn 5 long.
    return diagonal / 20.0 / longest;
}

void ArrowField::draw(didodave::DisplayItem& display, const didodave::AttContour& contour, double scale) const {
    const double factor = drawScale(scale);
    display.reserve(int(positions.size()), 0, 0);
    const ColorTable colors(contour);
    for (std::size_t i = 0; i < positions.size(); ++i) {
        const kavoro::DVect& p = positions[i];
        // A vector that is not finite (a diverged node) shows as a grey dot at the node.
        const double m = vectors[i].mag();
        const kavoro::DVect tip = std::isfinite(m) ? p + vectors[i] * factor : p;
        display.addLine(p, tip, colors.color(m));
        display.addPickPoint(p);
    }
}

} // namespace plotitems
