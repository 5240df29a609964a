/*
 * Draws three arrows from the low corner of the target's model extent. renderMore asks currentAxes
 * for the set, derives the length from the box, lets addAxes and addMarks fill a local DisplayItem
 * and draws that at once.
 */
#include "plotitemaxes.h"

#include "rendertarget.h"
#include "shapes.h"

#include <algorithm>

namespace didodave {

PlotItemAxes::AxisSet PlotItemAxes::modelAxes() {
    return {Axis{kavoro::DVect(1.0, 0.0, 0.0), QColor(200, 0, 0)}, Axis{kavoro::DVect(0.0, 1.0, 0.0), QColor(0, 150, 0)},
            Axis{kavoro::DVect(0.0, 0.0, 1.0), QColor(0, 0, 200)}};
}

void PlotItemAxes::addAxes(DisplayItem& display, const kavoro::DVect& origin, double length, const AxisSet& axes) {
    for (const Axis& axis : axes) addArrow(display, origin, origin + axis.direction * length, axis.color);
}

void PlotItemAxes::renderMore(RenderTarget& target) {
    AxisSet axes;
    if (!currentAxes(axes)) return;
    kavoro::Cube<double> box = target.getModelExtent();
    if (box.isEmpty()) box = kavoro::Cube<double>(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    const kavoro::DVect size = box.size();
    // Sides of 10, 4 and 2 give arrows 2 long; the floor of 1e-9 keeps the length above zero when
    // the three sides are zero.
    const double length = std::max({size.x(), size.y(), size.z(), 1e-9}) * 0.2;
    DisplayItem drawn;
    addAxes(drawn, box.lower(), length, axes);
    addMarks(drawn, box.lower(), length, axes);
    drawn.draw(target);
}

} // namespace didodave
