/*
 * Turns up to three lengths into coloured line segments and passes them to a render target, one
 * begin/end batch per arrow. The view's rotation, when the target has a view, supplies the screen
 * directions that orient barbs and letters, so the geometry is worked out afresh on every call.
 * Colours go through save and restore; the position does not.
 */
#include "di2axes.h"

#include "attline.h"
#include "streamcheck.h"
#include "view.h"

#include <QQuaternion>
#include <QVector3D>

#include <cmath>

namespace didodave {

using kavoro::DVect;

DI2Axes::DI2Axes() : colors_{QColor(200, 0, 0), QColor(0, 150, 0), QColor(0, 0, 200)} {}

QColor DI2Axes::color(int axis) const { return axis >= 0 && axis < 3 ? colors_[axis] : QColor(Qt::black); }

void DI2Axes::setColor(int axis, const QColor& color) {
    if (axis >= 0 && axis < 3 && color.isValid()) colors_[axis] = color;
}

void DI2Axes::drawAbsoluteAxesWithLength(RenderTarget& target, int alpha, double lx, double ly, double lz,
                                         bool letters) const {
    const double lengths[3] = {lx, ly, lz};
    // Zero, negative, NaN and infinite lengths count in neither the sum nor the number of arrows,
    // and the drawing loop skips them by the same test. Lengths 3, 6 and 0 sum to 9 over 2 arrows,
    // so size becomes 1.5.
    int drawn = 0;
    double mean = 0.0;
    for (double l : lengths)
        if (l > 0.0 && std::isfinite(l)) mean += l, ++drawn;
    if (drawn == 0) return;
    // The heads and letters are sized after a third of the mean arrow.
    const double size = mean / drawn / 3.0;
    // The screen's right and up directions in the model, so the letters and the heads' barbs
    // lie flat to the screen.
    DVect su(1.0, 0.0, 0.0), sv(0.0, 1.0, 0.0);
    if (const View* view = target.getView()) {
        // The conjugate undoes the view's rotation, taking screen directions back into the model.
        const QQuaternion toModel = view->rotation().conjugated();
        const QVector3D u = toModel.rotatedVector(QVector3D(1, 0, 0)), v = toModel.rotatedVector(QVector3D(0, 1, 0));
        su = DVect(u.x(), u.y(), u.z());
        sv = DVect(v.x(), v.y(), v.z());
    }
    // The letters X, Y and Z as strokes on a unit square (u right, v up); a stroke of no length
    // is none.
    static const double strokes[3][3][4] = {{{0, 0, 1, 1}, {0, 1, 1, 0}, {0, 0, 0, 0}},
                                            {{0, 1, 0.5, 0.5}, {1, 1, 0.5, 0.5}, {0.5, 0.5, 0.5, 0}},
                                            {{0, 1, 1, 1}, {1, 1, 0, 0}, {0, 0, 1, 0}}};
    const int previous = target.alpha();
    target.setAlpha(alpha);
    target.setLineWidth(2.0);
    target.setLineStipple(1, AttLine::stipplePattern(AttLine::Solid));
    for (std::size_t k = 0; k < 3; ++k) {
        if (!(lengths[k] > 0.0 && std::isfinite(lengths[k]))) continue;
        DVect axis(0.0, 0.0, 0.0);
        axis[k] = 1.0;
        const DVect tip = position_ + axis * lengths[k];
        // The cross product of su and sv lies along the line of sight, so side runs across the
        // screen at right angles to the axis. For an axis seen end-on it is zero and could not be
        // normalised; sv is perpendicular to that axis and steps in.
        DVect side = axis.cross(su.cross(sv));
        if (side.mag2() < 1e-12) side = axis.cross(sv);
        side = side / std::sqrt(side.mag2()) * (size * 0.08);
        target.setColor(colors_[k]);
        target.begin(RenderTarget::Lines);
        target.setVertex(position_);
        target.setVertex(tip);
        target.setVertex(tip);
        target.setVertex(tip - axis * (size * 0.2) + side);
        target.setVertex(tip);
        target.setVertex(tip - axis * (size * 0.2) - side);
        if (letters) {
            const double h = size * 0.15;
            const DVect at = tip + axis * (size * 0.1);
            for (const auto& s : strokes[k]) {
                if (s[0] == s[2] && s[1] == s[3]) continue;
                target.setVertex(at + su * (s[0] * h) + sv * (s[1] * h));
                target.setVertex(at + su * (s[2] * h) + sv * (s[3] * h));
            }
        }
        target.end();
    }
    // Only the opacity is put back; line width, stipple and colour stay as set here.
    target.setAlpha(previous);
}

void DI2Axes::save(QDataStream& stream) const {
    for (const QColor& c : colors_) stream << quint32(c.rgba());
}

void DI2Axes::restore(QDataStream& stream) {
    quint32 rgba[3] = {};
    for (quint32& c : rgba) stream >> c;
    checkStream(stream, QStringLiteral("Axes"));
    // fromRgba keeps the stored opacity, which building a QColor straight from the number would
    // drop.
    for (int k = 0; k < 3; ++k) colors_[k] = QColor::fromRgba(rgba[k]);
}

} // namespace didodave
