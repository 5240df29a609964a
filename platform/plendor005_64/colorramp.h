#pragma once
// Colour ramps: a map from a fraction in [0, 1] to a colour, used by contoured plot items and
// their legend bars.  The program registers its ramps in the program-wide ColorRampRegistry;
// items choose one by its index in that registry.

#include <QColor>
#include <QString>

#include <memory>
#include <vector>

namespace didodave {

class ColorRamp {
public:
    virtual ~ColorRamp();
    // The name the ramp choice shows.
    virtual QString name() const = 0;
    // The colour at fraction f; f below 0 or above 1 is clamped, NaN gives the colour at 0.
    virtual QColor color(double f) const = 0;
    // The same colour packed as QColor::rgba gives it.  Items that colour every element of a
    // large model ask for this form; a ramp that can work it out without a QColor overrides it.
    virtual QRgb rgba(double f) const { return color(f).rgba(); }
};

// Blue (0) through cyan, green and yellow to red (1).
class ColorRampRainbow : public ColorRamp {
public:
    QString name() const override;
    QColor color(double f) const override;
    QRgb rgba(double f) const override;
};

// Black (0) to white (1).
class ColorRampGray : public ColorRamp {
public:
    QString name() const override;
    QColor color(double f) const override;
    QRgb rgba(double f) const override;
};

// The program's colour ramps, in registration order.  Constructing one makes it the
// program-wide registry (global_) until it is destroyed or another is constructed; it owns its
// ramps.  A contoured item offers the ramps of the current registry and keeps the index of the
// one chosen, which is what its stored settings hold.
class ColorRampRegistry {
public:
    ColorRampRegistry();
    ~ColorRampRegistry();
    ColorRampRegistry(const ColorRampRegistry&) = delete;
    ColorRampRegistry& operator=(const ColorRampRegistry&) = delete;

    static ColorRampRegistry* global_;

    // Adds a ramp (owned) after the others; a null ramp is ignored and a name already
    // registered is refused (false; the ramp is deleted).
    bool add(ColorRamp* ramp);
    int size() const { return int(ramps_.size()); }
    // The ramp at index, or null outside 0 .. size() - 1.
    const ColorRamp* get(int index) const {
        return index >= 0 && index < size() ? ramps_[std::size_t(index)].get() : nullptr;
    }
    // The ramp of that name (exact spelling), or null.
    const ColorRamp* find(const QString& name) const;

private:
    std::vector<std::unique_ptr<ColorRamp>> ramps_;
};

} // namespace didodave
