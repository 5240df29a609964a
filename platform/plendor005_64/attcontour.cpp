#include "attcontour.h"

#include "legendbase.h"
#include "plotitem.h"

#include <QStringList>

#include <cmath>
#include <utility>

namespace didodave {

namespace {

const ColorRamp& fallbackRamp() {
    static const ColorRampRainbow rainbow;
    return rainbow;
}

// The names of the program's ramps, in registration order; the rainbow alone without any.
QStringList rampNames() {
    QStringList names;
    if (const ColorRampRegistry* registry = ColorRampRegistry::global_)
        for (int i = 0; i < registry->size(); ++i) names << registry->get(i)->name();
    if (names.isEmpty()) names << fallbackRamp().name();
    return names;
}

} // namespace

AttContour::AttContour(Entity& owner, const QString& prefix) {
    const double big = std::numeric_limits<double>::max();
    ramp_ = owner.addChoice(prefix + QStringLiteral("Ramp"), rampNames(), 0);
    automatic_ = owner.addBool(prefix + QStringLiteral("Automatic range"), true);
    minimum_ = owner.addDouble(prefix + QStringLiteral("Minimum"), 0.0, -big, big);
    maximum_ = owner.addDouble(prefix + QStringLiteral("Maximum"), 1.0, -big, big);
    steps_ = owner.addInt(prefix + QStringLiteral("Legend steps"), 10, 2, 32);
    // While the range is automatic its ends are shown, not edited: each build of an item
    // writes the range it coloured by into them.
    const auto followAutomatic = [this] {
        minimum_->setEnabled(!automatic());
        maximum_->setEnabled(!automatic());
    };
    followAutomatic();
    QObject::connect(automatic_, &Attribute::valueChanged, minimum_, followAutomatic);
    if (auto* item = qobject_cast<PlotItem*>(&owner)) {
        // Every build starts from no data: a build that finds no model (after Reset model, or
        // with another dataset) leaves no range of the model before in the legend.
        item->precedeBuilds([this] { resetData(); });
        item->followBuilds([this, item] {
            if (!automatic() || !hasData()) return;
            item->showWorkedOutValue(minimum_, dataMin_);
            item->showWorkedOutValue(maximum_, dataMax_);
        });
    }
}

void AttContour::resetData() {
    dataMin_ = std::numeric_limits<double>::infinity();
    dataMax_ = -std::numeric_limits<double>::infinity();
}

void AttContour::include(double value) {
    if (!std::isfinite(value)) return;
    if (value < dataMin_) dataMin_ = value;
    if (value > dataMax_) dataMax_ = value;
}

std::pair<double, double> AttContour::range() const {
    if (!automatic()) return {minimum_->toDouble(), maximum_->toDouble()};
    return hasData() ? std::pair(dataMin_, dataMax_) : std::pair(0.0, 1.0);
}

double AttContour::low() const { return range().first; }

double AttContour::high() const { return range().second; }

const ColorRamp& AttContour::ramp() const {
    // Looked up on every use: the registry may be gone (the window that owned it destroyed)
    // while items still exist.
    const ColorRampRegistry* registry = ColorRampRegistry::global_;
    const ColorRamp* chosen = registry != nullptr ? registry->get(ramp_->toInt()) : nullptr;
    return chosen != nullptr ? *chosen : fallbackRamp();
}

ContourScale AttContour::scale() const {
    const auto [lo, hi] = range();
    return ContourScale(lo, hi, ramp());
}

bool AttContour::automatic() const { return automatic_->toBool(); }

void AttContour::setRange(double minimum, double maximum) {
    minimum_->setValue(minimum);
    maximum_->setValue(maximum);
    automatic_->setValue(false);
}

void AttContour::setAutomatic(bool on) { automatic_->setValue(on); }

int AttContour::steps() const { return steps_->toInt(); }

QList<AttContour::LegendEntry> AttContour::legendEntries(const QString& unit) const {
    const double lo = low(), hi = high();
    // A range of zero width (a single value) has nothing to grade: one swatch with that value.
    const int n = lo == hi ? 1 : qMax(2, steps());
    QList<LegendEntry> entries;
    for (int i = 0; i < n; ++i) {
        // From the top value down to the bottom one, the last exactly at low.
        const double v = i == n - 1 ? lo : hi - (hi - lo) * i / (n - 1);
        QString text = QString::number(v, 'g', 4);
        if (i == 0 && !unit.isEmpty()) text += QLatin1Char(' ') + unit;
        entries.append({color(v), text});
    }
    return entries;
}

void AttContour::renderLegend(QPainter& painter, LegendBase& legend, const QString& unit, int level) const {
    legend.setAttText(legend.getCaptionAttText());
    for (const LegendEntry& entry : legendEntries(unit)) legend.addColor(painter, entry.color, entry.text, level);
}

} // namespace didodave
