#pragma once
// The colours of a contour sampled once per build: a table of evenly spaced colours between the
// contour's low and high end, so that colouring a million objects costs an index computation
// each instead of a look at the contour's settings and its ramp.  Values beyond either end take
// that end's colour; NaN takes the contour's colour of NaN.

#include <QColor>

#include <array>

namespace didodave {
class AttContour;
}

namespace plotitems {

class ColorTable {
public:
    static constexpr int kSize = 1024;

    // Samples the contour's colours over its current range.
    explicit ColorTable(const didodave::AttContour& contour);
    const QColor& color(double value) const;

private:
    std::array<QColor, kSize> colors_;
    QColor nan_;
    double low_ = 0.0;
    double scale_ = 0.0;  // table steps per unit of value; 0 for a range of no width
};

} // namespace plotitems
