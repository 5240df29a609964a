/*
 * Passes a line's look to a render target as drawing state and to a stream as a record of four
 * fields, which must be read back in the order they are written.
 */
#include "attline.h"

#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include <algorithm>

namespace didodave {

QStringList AttLine::styleWords() {
    return {QStringLiteral("solid"), QStringLiteral("dash"), QStringLiteral("dot"), QStringLiteral("dashdot")};
}

QStringList AttLine::styleNames() {
    return {QStringLiteral("Solid"), QStringLiteral("Dash"), QStringLiteral("Dot"), QStringLiteral("Dash-dot")};
}

quint16 AttLine::stipplePattern(Style style) {
    // Solid breaks out of the switch, so it shares the unbroken pattern with a value that matches
    // no case.
    switch (style) {
    case Dash: return 0x00FF;     // 8 on, 8 off
    case Dot: return 0x3333;      // 2 on, 2 off
    case DashDot: return 0x18FF;  // 8 on, 3 off, 2 on, 3 off
    case Solid: break;
    }
    return 0xFFFF;
}

bool AttLine::renderState(RenderTarget& target) const {
    if (!on) return false;
    target.setColor(color);
    target.setLineWidth(width);
    // Wider lines stretch their pattern, so dashes keep their shape.
    target.setLineStipple(std::max(1, width), stipplePattern(style));
    return true;
}

void AttLine::save(QDataStream& stream) const {
    stream << on << quint32(color.rgba()) << qint32(width) << qint32(style);
}

void AttLine::restore(QDataStream& stream) {
    bool o = true;
    quint32 rgba = 0;
    qint32 w = 0, s = 0;
    stream >> o >> rgba >> w >> s;
    checkStream(stream, QStringLiteral("Line"));
    // Tested as a plain integer, because the cast to Style below would accept a 7, which
    // stipplePattern would then draw as solid. A width is clamped instead: 0 becomes 1 and 35
    // becomes 20.
    if (s < Solid || s > DashDot) throw kavoro::Exception(QStringLiteral("Line: unknown line style %1."), int(s));
    on = o;
    color = QColor::fromRgba(rgba);
    width = std::clamp(int(w), kMinWidth, kMaxWidth);
    style = Style(s);
}

} // namespace didodave
