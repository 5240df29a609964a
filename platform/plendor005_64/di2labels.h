#pragma once
// Texts placed in the model: each label is written beside a model point (its position) on
// the side away from another point (its anchor), in one of three colours picked by the
// label's colour index, all in one font.  An item refills the labels whenever it draws (they
// follow the view) and hands them to the render target's text drawing.  The font and the
// colours are the item's settings and are kept in its plot-file block.

#include "legendbase.h"
#include "rendertarget.h"

#include "ostrel005_64/vect.h"

#include <QColor>
#include <QDataStream>
#include <QString>

#include <vector>

namespace didodave {

class DI2Labels {
public:
    static constexpr int kColors = 3;

    struct Label {
        kavoro::DVect position;
        kavoro::DVect anchor;
        QString text;
        int colorIndex = 0;
    };

    // Black in every colour; the font is the framework's label font.
    DI2Labels();

    // The font (family, size in thousandths of the smaller side of the view, style bit 0 bold,
    // bit 1 italic); its switch and colour are not used: labels are always written, each in
    // the colour of its index.
    const LegendText& text() const { return text_; }
    void setText(const LegendText& text);
    // Indices outside 0..kColors-1 answer black and are ignored when set.
    QColor color(int index) const;
    void setColor(int index, const QColor& color);
    // Whether the font and the colours are the same (the labels themselves are not compared).
    bool sameLook(const DI2Labels& other) const;

    void clear() { labels_.clear(); }
    void addLabel(const kavoro::DVect& position, const kavoro::DVect& anchor, const QString& text, int colorIndex);
    const std::vector<Label>& labels() const { return labels_; }

    // Writes every label through the target's text drawing, its size measured against the
    // smaller side of the target's view port.  A label whose colour index is outside the
    // colours is written in black.
    void render(RenderTarget& target) const;

    // The font and the colours: the text's own layout, then kColors colours (quint32 ARGB).
    // restore reads everything first and throws kavoro::Exception on a damaged stream; the
    // settings are then unchanged.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);

private:
    LegendText text_;
    QColor colors_[kColors];
    std::vector<Label> labels_;
};

} // namespace didodave
