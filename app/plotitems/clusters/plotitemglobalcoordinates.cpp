#include "plotitemglobalcoordinates.h"

#include "common/modelread.h"

#include "plendor005_64/rendertarget.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/shapes.h"

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <cmath>
#include <limits>

namespace plotitems::clusters {

using kavoro::DVect;

PlotitemGlobalCoordinates::PlotitemGlobalCoordinates(QObject* parent)
    : PlotItem(parent), azimuth_(std::numeric_limits<double>::quiet_NaN()) {
    // A changed description (the azimuth among it) comes with updateSketch only.
    if (voduzavavedur::Kernel* k = kernel())
        connect(k, &voduzavavedur::Kernel::updateSketch, this, &PlotItem::requestRegeneration);
}

void PlotitemGlobalCoordinates::addCompass(didodave::DisplayItem& display, const DVect& origin, double length,
                                           double azimuth) {
    const double a = azimuth * M_PI / 180.0;
    const DVect north(-std::sin(a), std::cos(a), 0.0);
    const DVect east(std::cos(a), std::sin(a), 0.0);
    didodave::addArrow(display, origin, origin + north * length, QColor(200, 0, 0));
    didodave::addArrow(display, origin, origin + east * length, QColor(0, 150, 0));
    didodave::addArrow(display, origin, origin + DVect(0.0, 0.0, length), QColor(0, 0, 200));
    // An "N" beyond the north arrow's head, upright in the vertical plane through the arrow.
    const DVect base = origin + north * (length * 1.1);
    const DVect across = east * (length * 0.08);
    const DVect up(0.0, 0.0, length * 0.12);
    display.addLine(base - across, base - across + up, QColor(200, 0, 0));
    display.addLine(base - across + up, base + across, QColor(200, 0, 0));
    display.addLine(base + across, base + across + up, QColor(200, 0, 0));
}

void PlotitemGlobalCoordinates::build(didodave::DisplayItem&) {
    const voduzavavedur::ModelData* data = modelData();
    azimuth_ = data != nullptr ? data->azimuth : std::numeric_limits<double>::quiet_NaN();
}

void PlotitemGlobalCoordinates::renderMore(didodave::RenderTarget& target) {
    if (std::isnan(azimuth_)) return;
    // The compass stands at the low corner of what the page shows, a fifth of its size long.
    kavoro::Cube<double> box = target.getModelExtent();
    if (box.isEmpty()) box = kavoro::Cube<double>(0.0, 1.0, 0.0, 1.0, 0.0, 1.0);
    const DVect size = box.size();
    const double length = std::max({size.x(), size.y(), size.z(), 1e-9}) * 0.2;
    didodave::DisplayItem compass;
    addCompass(compass, box.lower(), length, azimuth_);
    compass.draw(target);
}

void PlotitemGlobalCoordinates::saveContents(QDataStream& stream) const {
    didodave::SaveBlock block(stream, QStringLiteral("PlotitemGlobalCoordinates"), 0);
}

void PlotitemGlobalCoordinates::restoreContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotitemGlobalCoordinates"), 0);
}

} // namespace plotitems::clusters
