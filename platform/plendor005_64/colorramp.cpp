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

} // namespace

ColorRamp::~ColorRamp() = default;

QString ColorRampRainbow::name() const { return QStringLiteral("Rainbow"); }

QColor ColorRampRainbow::color(double f) const {
    // Five stops a quarter apart: blue, cyan, green, yellow, red; linear between neighbours.
    static const QColor stops[] = {QColor(0, 0, 255), QColor(0, 255, 255), QColor(0, 255, 0), QColor(255, 255, 0),
                                   QColor(255, 0, 0)};
    const double x = clampFraction(f) * 4.0;
    const int i = x >= 4.0 ? 3 : int(x);
    const double t = x - i;
    const QColor& a = stops[i];
    const QColor& b = stops[i + 1];
    const auto mix = [t](int u, int v) { return int(std::lround(u + (v - u) * t)); };
    return QColor(mix(a.red(), b.red()), mix(a.green(), b.green()), mix(a.blue(), b.blue()));
}

QString ColorRampGray::name() const { return QStringLiteral("Gray"); }

QColor ColorRampGray::color(double f) const {
    const int v = int(std::lround(clampFraction(f) * 255.0));
    return QColor(v, v, v);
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
