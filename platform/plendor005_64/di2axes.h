#pragma once
// Three arrows along the model's x, y and z axes from one position, each in its own colour,
// with the axis letter beyond its tip drawn as strokes in the screen's plane, so the letters
// read upright from any view and reach every target that draws lines.  The colours are the
// item's settings and are kept in its plot-file block; the position and lengths are set on
// every drawing.

#include "rendertarget.h"

#include "ostrel005_64/vect.h"

#include <QColor>
#include <QDataStream>

namespace didodave {

class DI2Axes {
public:
    // Red, green and blue arrows at the origin.
    DI2Axes();

    // Axes outside 0..2 answer black and are ignored when set; an invalid colour is ignored.
    QColor color(int axis) const;
    void setColor(int axis, const QColor& color);
    const kavoro::DVect& position() const { return position_; }
    void setPosition(const kavoro::DVect& p) { position_ = p; }

    // Draws the arrow along each axis with that length from the position (an arrow whose
    // length is not positive is left out), its head and letter sized after the mean of the
    // lengths, with the opacity alpha (0 to 255), the letters X, Y and Z when asked.
    void drawAbsoluteAxesWithLength(RenderTarget& target, int alpha, double lx, double ly, double lz,
                                    bool letters) const;

    // The three colours (quint32 ARGB).  restore throws kavoro::Exception on a damaged stream
    // and then leaves the colours unchanged.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

private:
    QColor colors_[3];
    kavoro::DVect position_{0.0, 0.0, 0.0};
};

} // namespace didodave
