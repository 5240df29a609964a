/*
 * Samples a contour into a fixed array and finds a value's colour by rounding to the nearest
 * sample.
 */
#include "colortable.h"

#include "plendor005_64/attcontour.h"

#include <cmath>
#include <limits>

namespace plotitems {

ColorTable::ColorTable(const didodave::AttContour& contour) : nan_(contour.color(std::numeric_limits<double>::quiet_NaN())) {
    low_ = contour.low();
    const double high = contour.high();
    if (high != low_ && std::isfinite(high - low_)) {
        scale_ = (kSize - 1) / (high - low_);
        for (int i = 0; i < kSize; ++i) colors_[std::size_t(i)] = contour.color(low_ + (high - low_) * i / (kSize - 1));
    } else {
        colors_.fill(contour.color(low_));
    }
}

const QColor& ColorTable::color(double value) const {
    if (std::isnan(value)) return nan_;
    // For a range of 0 to 10 the scale is 102.3, so the value 2 gives 204.6 and takes entry 205.
    const double step = std::round((value - low_) * scale_);
    const int i = step <= 0.0 ? 0 : step >= kSize - 1 ? kSize - 1 : int(step);
    return colors_[std::size_t(i)];
}

} // namespace plotitems
