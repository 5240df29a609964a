/*
 * Supplies compass axes turned by the model's azimuth and adds a letter N past the north arrow.
 * The build only refreshes azimuth_; currentAxes then turns it into axes, or reports that there
 * are none. NaN in azimuth_ stands for no known azimuth. Both addCompass and addMarks draw the
 * letter through addNorthMark.
 */
#include "plotitemglobalcoordinates.h"

#include "common/modelread.h"

#include "plendor005_64/rendertarget.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/shapes.h"

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <cmath>
#include <limits>

namespace plotitems::clusters {

using kavoro::DVect;

} // namespace plotitems::clusters

using plotitems::kernel;
using plotitems::modelData;
using plotitems::clusters::DVect;

// Starts at NaN, so no axes are offered before a build has read an azimuth. Without a kernel, no
// connection is made.
PlotitemGlobalCoordinates::PlotitemGlobalCoordinates(QObject* parent)
    : PlotItemAxes(parent), azimuth_(std::numeric_limits<double>::quiet_NaN()) {
    // A changed description (the azimuth among it) comes with updateSketch only.
    if (voduzavavedur::Kernel* k = kernel())
        connect(k, &voduzavavedur::Kernel::updateSketch, this, &PlotItem::requestRegeneration);
}

// Takes degrees. At 0, north is (0,1,0) and east (1,0,0); at 90, north is (-1,0,0) and east
// (0,1,0). The order north, east, up matters, since addNorthMark picks its axes by index.
didodave::PlotItemAxes::AxisSet PlotitemGlobalCoordinates::compassAxes(double azimuth) {
    const double a = azimuth * M_PI / 180.0;
    return {Axis{DVect(-std::sin(a), std::cos(a), 0.0), QColor(200, 0, 0)},
            Axis{DVect(std::cos(a), std::sin(a), 0.0), QColor(0, 150, 0)}, Axis{DVect(0.0, 0.0, 1.0), QColor(0, 0, 200)}};
}

// Works from the azimuth passed in and does not read azimuth_.
void PlotitemGlobalCoordinates::addCompass(didodave::DisplayItem& display, const DVect& origin, double length,
                                           double azimuth) {
    const AxisSet axes = compassAxes(azimuth);
    addAxes(display, origin, length, axes);
    addNorthMark(display, origin, length, axes);
}

void PlotitemGlobalCoordinates::addMarks(didodave::DisplayItem& display, const DVect& origin, double length,
                                         const AxisSet& axes) const {
    addNorthMark(display, origin, length, axes);
}

void PlotitemGlobalCoordinates::addNorthMark(didodave::DisplayItem& display, const DVect& origin, double length,
                                             const AxisSet& axes) {
    // An "N" beyond the north arrow's head, upright in the vertical plane through the arrow.
    const DVect& north = axes[0].direction;
    const DVect& east = axes[1].direction;
    // For a length of 10, the letter stands 11 from the origin, 1.6 wide and 1.2 high.
    const DVect base = origin + north * (length * 1.1);
    const DVect across = east * (length * 0.08);
    const DVect up(0.0, 0.0, length * 0.12);
    // Three strokes: the west upright, the diagonal from its top to the east foot, and the east
    // upright.
    display.addLine(base - across, base - across + up, axes[0].color);
    display.addLine(base - across + up, base + across, axes[0].color);
    display.addLine(base + across, base + across + up, axes[0].color);
}

void PlotitemGlobalCoordinates::build(didodave::DisplayItem&) {
    const voduzavavedur::ModelData* data = modelData();
    // Goes back to NaN when the model description is gone, so an old azimuth is not kept.
    azimuth_ = data != nullptr ? data->azimuth : std::numeric_limits<double>::quiet_NaN();
}

bool PlotitemGlobalCoordinates::currentAxes(AxisSet& axes) const {
    // On false, the caller's axes are left unchanged.
    if (std::isnan(azimuth_)) return false;
    axes = compassAxes(azimuth_);
    return true;
}

void PlotitemGlobalCoordinates::describeLayout(didodave::SaveLayout& layout) {
    layout.block(QStringLiteral("PlotitemGlobalCoordinates"), 0);
}

void PlotitemGlobalCoordinates::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotitemGlobalCoordinates"), 0);
}
