#include "colorramp.h"

#include <cmath>
#include <utility>

namespace didodave {

namespace {

// f limited to [0, 1]; NaN counts as 0.
double clampFraction(double f) {
    if (std::isnan(f) || f < 0.0) return 0.0;
    return f > 1.0 ? 1.0 : f;
}

// std::lround for 0 <= x < 2^31, without the library call the ramps would make three times
// per colour: x - k is exact there, so the halves round up as lround rounds them.
int roundNonNegative(double x) {
    const int k = int(x);
    return x - k >= 0.5 ? k + 1 : k;
}

// The opaque colour of a packed value, built inline (QColor::fromRgba is a library call).
QColor colorOf(QRgb rgb) { return QColor(qRed(rgb), qGreen(rgb), qBlue(rgb)); }

} // namespace

ColorRamp::~ColorRamp() = default;

QString ColorRampRainbow::name() const { return QStringLiteral("Rainbow"); }

QColor ColorRampRainbow::color(double f) const { return colorOf(ColorRampRainbow::rgba(f)); }

QRgb ColorRampRainbow::rgba(double f) const {
    // Five stops a quarter apart: blue, cyan, green, yellow, red; linear between neighbours.
    static constexpr int stops[5][3] = {{0, 0, 255}, {0, 255, 255}, {0, 255, 0}, {255, 255, 0}, {255, 0, 0}};
    const double x = clampFraction(f) * 4.0;
    const int i = x >= 4.0 ? 3 : int(x);
    const double t = x - i;
    const int* a = stops[i];
    const int* b = stops[i + 1];
    const auto mix = [t](int u, int v) { return roundNonNegative(u + (v - u) * t); };
    return qRgb(mix(a[0], b[0]), mix(a[1], b[1]), mix(a[2], b[2]));
}

QString ColorRampGray::name() const { return QStringLiteral("Gray"); }

QColor ColorRampGray::color(double f) const { return colorOf(ColorRampGray::rgba(f)); }

QRgb ColorRampGray::rgba(double f) const {
    const int v = roundNonNegative(clampFraction(f) * 255.0);
    return qRgb(v, v, v);
}

ColorRampRegistry* ColorRampRegistry::global_ = nullptr;

ColorRampRegistry::ColorRampRegistry() { global_ = this; }

ColorRampRegistry::~ColorRampRegistry() {
    if (global_ == this) global_ = nullptr;
}

bool ColorRampRegistry::add(ColorRamp* ramp) {
    std::unique_ptr<ColorRamp> owned(ramp);
    if (!owned || find(owned->name()) != nullptr) return false;
    ramps_.push_back(std::move(owned));
    return true;
}

const ColorRamp* ColorRampRegistry::find(const QString& name) const {
    for (const auto& ramp : ramps_)
        if (ramp->name() == name) return ramp.get();
    return nullptr;
}

} // namespace didodave
