#pragma once
// What a plot page's legend offers everything that writes into it.  The legend draws its own
// heading and fixed lines; plot items, cut planes and clip boxes then add their caption
// entries below them by asking the legend for its size, its current vertical position and its
// indentation, and by advancing that position.  Positions are painter coordinates (y grows
// downwards) relative to the legend box.

#include <QColor>
#include <QDataStream>
#include <QFont>
#include <QFontMetrics>
#include <QPointF>
#include <QSize>
#include <QString>

class QPainter;
class QSettings;

namespace didodave {

// The look of one legend text line: an on switch, a font family, a size in thousandths of a
// reference width (so text grows with the legend), a style (bit 0 bold, bit 1 italic) and a
// colour.  The size is kept apart from any font, so the same setting serves every window size.
struct LegendText {
    bool on = true;
    QString family = QStringLiteral("DejaVu Sans");
    int size = 45;
    int style = 0;
    QColor color = Qt::black;

    // The font for a reference width in pixels, never below minimumPixels high.
    QFont font(int referenceWidth, int minimumPixels = 6) const;
    // The least height of a legend entry's text: a legend in a small page stays readable.
    static constexpr int kEntryMinimumPixels = 11;
    // The point-size figure that spaces legend lines (the stored size).
    int pointSize() const { return size; }

    bool operator==(const LegendText& o) const {
        return on == o.on && family == o.family && size == o.size && style == o.style && color == o.color;
    }
    bool operator!=(const LegendText& o) const { return !(*this == o); }

    void save(QDataStream& stream) const;
    // Throws kavoro::Exception on a damaged stream; the text is then unchanged.
    void restore(QDataStream& stream);
    // Keys below the group named key of the open settings group.
    void load(QSettings& settings, const QString& key);
    void store(QSettings& settings, const QString& key) const;
};

class LegendBase {
public:
    virtual ~LegendBase();

    // The legend's size in pixels.
    virtual QSize getSize() const = 0;
    // The vertical position of the next entry.
    virtual int getCurrentY() const = 0;
    virtual void advance(int d) = 0;
    // The width in pixels that the entries' font sizes are thousandths of.  A legend that grows
    // to fit its entries keeps the width it was given here, so its text does not grow with it.
    virtual int getReferenceWidth() const { return getSize().width(); }
    // The horizontal indentation unit of the entries.
    virtual int getIndent() const = 0;
    // The left end of an entry at an indentation level, at the current vertical position.
    virtual QPointF getEntryPosition(int level) const = 0;
    // The looks a plot item uses for its title line and for its caption lines.
    virtual const LegendText& getTitleAttText() const = 0;
    virtual const LegendText& getCaptionAttText() const = 0;
    // A horizontal line across the legend in the middle of a gap of spacing pixels.
    virtual void addSeparator(QPainter& painter, int spacing) = 0;
    // Called before an entry of that height is written at the current position: a legend that
    // flows its entries into columns starts the next column here when the entry would not fit.
    virtual void beginEntry(int height) {}

    // The look the next entries use.
    void setAttText(const LegendText& text) { current_ = text; }
    const LegendText& attText() const { return current_; }
    // The font an entry in that look is written in.
    QFont entryFont(const LegendText& text) const {
        return text.font(getReferenceWidth(), LegendText::kEntryMinimumPixels);
    }
    // Writes one text entry at an indentation level in the current look; with move the vertical
    // position moves below it.  Answers the metrics used.
    QFontMetrics add(QPainter& painter, const QString& text, int level, bool move);
    // A colour swatch followed by a text at an indentation level.
    QFontMetrics addColor(QPainter& painter, const QColor& color, const QString& text, int level);

    // The right end of the widest entry written since the last reset (pixels from the legend's
    // left edge), so that the legend can size itself to its entries.
    qreal entriesRight() const { return entriesRight_; }
    void resetEntriesRight() { entriesRight_ = 0.0; }

protected:
    // An entry reaches right (pixels from the legend's left edge).
    virtual void noteRight(qreal right) { entriesRight_ = qMax(entriesRight_, right); }

private:
    LegendText current_;
    qreal entriesRight_ = 0.0;
};

} // namespace didodave
