#pragma once
// Colour ramps: a map from a fraction in [0, 1] to a colour, used by contoured plot items and
// their legend bars.  The program registers its ramps once (AttContour::registerRamp); items
// choose one by its index in that list.

#include <QColor>
#include <QString>

namespace didodave {

class ColorRamp {
public:
    virtual ~ColorRamp();
    // The name the ramp choice shows.
    virtual QString name() const = 0;
    // The colour at fraction f; f below 0 or above 1 is clamped, NaN gives the colour at 0.
    virtual QColor color(double f) const = 0;
};

// Blue (0) through cyan, green and yellow to red (1).
class ColorRampRainbow : public ColorRamp {
public:
    QString name() const override;
    QColor color(double f) const override;
};

// Black (0) to white (1).
class ColorRampGray : public ColorRamp {
public:
    QString name() const override;
    QColor color(double f) const override;
};

} // namespace didodave
