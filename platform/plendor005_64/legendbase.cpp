/*
 * Turns a legend text look into fonts, carries it through binary streams and settings, and writes
 * legend entries with it. An entry builds its font from the current look and the legend's
 * reference width, lets the legend make room through beginEntry, and only then asks for its
 * position. It reports its right end through noteRight, so that a legend can fit itself to what
 * was written.
 */
#include "legendbase.h"

#include "settingscheck.h"
#include "streamcheck.h"

#include <QPainter>
#include <QSettings>

namespace didodave {

LegendBase::~LegendBase() = default;

QFont LegendText::font(int referenceWidth, int minimumPixels) const {
    QFont f(family);
    // Size 45 at a width of 400 gives 45 * 400 / 1000 = 18 pixels; at 100 it gives 4, and the
    // minimum takes over. The product is formed in 64 bits so that it cannot overflow an int.
    f.setPixelSize(qMax(minimumPixels, int(qint64(size) * referenceWidth / 1000)));
    f.setBold((style & 1) != 0);
    f.setItalic((style & 2) != 0);
    return f;
}

void LegendText::save(QDataStream& stream) const {
    stream << on << family << qint32(size) << qint32(style) << quint32(color.rgba());
}

void LegendText::restore(QDataStream& stream) {
    bool o = true;
    // The reads follow the order of save, and go into locals so that a throw from either check
    // leaves the members alone.
    stream >> o;
    checkStream(stream, QStringLiteral("Legend text"));
    const QString f = readCheckedString(stream, QStringLiteral("Legend text"));
    qint32 s = 0, st = 0;
    quint32 rgba = 0;
    stream >> s >> st >> rgba;
    checkStream(stream, QStringLiteral("Legend text"));
    on = o;
    family = f;
    // An out-of-range size is clamped, not refused: 0 becomes 1. The mask keeps the bold and
    // italic bits, so 6 becomes 2.
    size = qBound(1, int(s), 1000);
    style = st & 3;
    color = QColor::fromRgba(rgba);
}

void LegendText::load(QSettings& settings, const QString& key) {
    settings.beginGroup(key);
    // Each present value doubles as the default, so a missing key leaves that part as it is.
    on = settings.value(QStringLiteral("on"), on).toBool();
    family = settings.value(QStringLiteral("family"), family).toString();
    size = storedInteger(settings, QStringLiteral("size"), size, 1, 1000);
    style = settings.value(QStringLiteral("style"), style).toInt() & 3;
    const QColor c(settings.value(QStringLiteral("color"), color.name(QColor::HexArgb)).toString());
    if (c.isValid()) color = c;
    settings.endGroup();
}

void LegendText::store(QSettings& settings, const QString& key) const {
    settings.beginGroup(key);
    settings.setValue(QStringLiteral("on"), on);
    settings.setValue(QStringLiteral("family"), family);
    settings.setValue(QStringLiteral("size"), size);
    settings.setValue(QStringLiteral("style"), style);
    settings.setValue(QStringLiteral("color"), color.name(QColor::HexArgb));
    settings.endGroup();
}

QFontMetrics LegendBase::add(QPainter& painter, const QString& text, int level, bool move) {
    const QFont font = entryFont(current_);
    const QFontMetrics metrics(font);
    // This may move the current position, so it has to come before getEntryPosition.
    beginEntry(metrics.lineSpacing());
    const QPointF at = getEntryPosition(level);
    noteRight(at.x() + metrics.horizontalAdvance(text));
    painter.setFont(font);
    painter.setPen(current_.color);
    // drawText takes the baseline, while the entry position is the top of the line; the ascent
    // bridges the two.
    painter.drawText(QPointF(at.x(), at.y() + metrics.ascent()), text);
    if (move) advance(metrics.lineSpacing());
    return metrics;
}

QFontMetrics LegendBase::addColor(QPainter& painter, const QColor& color, const QString& text, int level) {
    const QFont font = entryFont(current_);
    const QFontMetrics metrics(font);
    beginEntry(metrics.lineSpacing());
    const QPointF at = getEntryPosition(level);
    const int side = metrics.ascent();
    // With an ascent of 12 the swatch is 18 wide and the text starts at 24, leaving a gap of 6.
    noteRight(at.x() + side * 2 + metrics.horizontalAdvance(text));
    painter.fillRect(QRectF(at.x(), at.y() + 1, side * 1.5, side - 1), color);
    painter.setPen(Qt::black);
    painter.drawRect(QRectF(at.x(), at.y() + 1, side * 1.5, side - 1));
    painter.setFont(font);
    painter.setPen(current_.color);
    painter.drawText(QPointF(at.x() + side * 2, at.y() + metrics.ascent()), text);
    advance(metrics.lineSpacing());
    return metrics;
}

} // namespace didodave
