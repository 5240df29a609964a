#pragma once
// The colour contour of a plot item: which ramp colours its values, over which range, and the
// colour bar it writes into the legend.  Its settings are attributes of the owning item, so
// they are saved, restored, cloned and edited with the item's other attributes, and changing
// one regenerates the item:
//   "<prefix>Ramp"           choice of the ramps of ColorRampRegistry::global_ when the contour
//                            is declared (default the first; without any, the rainbow alone);
//                            its value, the ramp's index, is what saved items store
//   "<prefix>Automatic range" bool, default true: the range is the data range of the last build
//   "<prefix>Minimum", "<prefix>Maximum"  double, the range used when not automatic; while
//                            automatic they show (not editable) the range of the item's last
//                            build, which a switch to a fixed range starts from
//   "<prefix>Legend steps"   int 2..32, default 10: the swatches of the legend bar
// Every build of the owning item starts with an empty data range; the item includes every
// value it colours, then asks for colours.  A value outside the range takes the colour of the nearer end.

#include "colorramp.h"

#include <QColor>
#include <QList>
#include <QString>

#include <cmath>
#include <limits>
#include <utility>

class QPainter;

namespace didodave {

class Attribute;
class Entity;
class LegendBase;

// The colours of one pass over an item's values: the range and the ramp of the contour, looked
// up once (AttContour::scale) instead of for every value.  Valid while the contour's settings
// and its data range stay as they were and the ramp's registry lives: within one build.
class ContourScale {
public:
    ContourScale(double low, double high, const ColorRamp& ramp) : low_(low), high_(high), ramp_(&ramp) {}

    // As AttContour::color, and the same colour packed as QColor::rgba gives it.
    QColor color(double value) const {
        return std::isnan(value) ? QColor(128, 128, 128) : ramp_->color(fraction(value));
    }
    QRgb rgba(double value) const { return std::isnan(value) ? qRgb(128, 128, 128) : ramp_->rgba(fraction(value)); }

private:
    // The place of a value on the ramp; a range of zero width gives the middle.  The ramp
    // clamps, so values beyond either end take that end's colour.
    double fraction(double value) const { return high_ == low_ ? 0.5 : (value - low_) / (high_ - low_); }

    double low_;
    double high_;
    const ColorRamp* ramp_;
};

class AttContour {
public:
    // Declares the attributes on owner (prefix may be empty).
    explicit AttContour(Entity& owner, const QString& prefix = QString());

    // The data range of the current build.
    void resetData();
    void include(double value);  // NaN and infinities are ignored
    bool hasData() const { return dataMin_ <= dataMax_; }
    double dataMinimum() const { return dataMin_; }
    double dataMaximum() const { return dataMax_; }

    // The range colours run over: the data range when automatic (0..1 without data), else the
    // set minimum and maximum.
    double low() const;
    double high() const;
    // The colour of a value (a range of zero width gives the middle colour; NaN gives grey).
    QColor color(double value) const { return scale().color(value); }
    const ColorRamp& ramp() const;
    // The range and ramp of color, for a pass that colours many values.
    ContourScale scale() const;

    bool automatic() const;
    // Sets a fixed range (switches automatic off) or returns to the automatic range.
    void setRange(double minimum, double maximum);
    void setAutomatic(bool on);
    int steps() const;

    // The swatches of the legend bar: one per step from high to low, each with its value
    // (format 'g', 4 digits) and the unit after the top value; a range of zero width (a single
    // value) has one swatch.
    struct LegendEntry {
        QColor color;
        QString text;
    };
    QList<LegendEntry> legendEntries(const QString& unit) const;
    // Writes the swatches of legendEntries at indentation level.
    void renderLegend(QPainter& painter, LegendBase& legend, const QString& unit, int level = 2) const;

    // The contour's settings, in the order above: what a saved item keeps as the contour's
    // own state.
    QList<Attribute*> settings() const { return {ramp_, automatic_, minimum_, maximum_, steps_}; }

private:
    // low and high together, the automatic switch read once.
    std::pair<double, double> range() const;

    Attribute* ramp_;
    Attribute* automatic_;
    Attribute* minimum_;
    Attribute* maximum_;
    Attribute* steps_;
    double dataMin_ = std::numeric_limits<double>::infinity();
    double dataMax_ = -std::numeric_limits<double>::infinity();
};

} // namespace didodave
