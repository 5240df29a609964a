/*
 * Collects labels and writes them in one shared font, which is worked out from the view port at
 * each render. Adding a label checks nothing; its colour index is resolved only when it is drawn.
 * Save and restore cover the look, not the labels.
 */
#include "di2labels.h"

#include "streamcheck.h"

#include <algorithm>

namespace didodave {

DI2Labels::DI2Labels() {
    text_.size = 30;
    for (QColor& c : colors_) c = Qt::black;
}

void DI2Labels::setText(const LegendText& text) {
    text_ = text;
    text_.on = true;
}

QColor DI2Labels::color(int index) const { return index >= 0 && index < kColors ? colors_[index] : QColor(Qt::black); }

void DI2Labels::setColor(int index, const QColor& color) {
    if (index >= 0 && index < kColors && color.isValid()) colors_[index] = color;
}

bool DI2Labels::sameLook(const DI2Labels& other) const {
    return text_ == other.text_ && std::equal(std::begin(colors_), std::end(colors_), std::begin(other.colors_));
}

void DI2Labels::addLabel(const kavoro::DVect& position, const kavoro::DVect& anchor, const QString& text, int colorIndex) {
    labels_.push_back({position, anchor, text, colorIndex});
}

void DI2Labels::render(RenderTarget& target) const {
    if (labels_.empty()) return;
    const QRect port = target.getViewPort();
    // The lower bound of 1 keeps an empty view port from passing zero as the reference length. A
    // port of 800 by 600 passes 600, of which a size of 30 thousandths is 18.
    const QFont font = text_.font(std::max(1, std::min(port.width(), port.height())));
    for (const Label& label : labels_) target.drawText(label.position, label.anchor, label.text, font, color(label.colorIndex));
}

void DI2Labels::save(QDataStream& stream) const {
    text_.save(stream);
    for (const QColor& c : colors_) stream << quint32(c.rgba());
}

void DI2Labels::restore(QDataStream& stream) {
    LegendText text;
    text.restore(stream);
    QColor colors[kColors];
    for (QColor& c : colors) {
        quint32 rgba = 0;
        stream >> rgba;
        checkStream(stream, QStringLiteral("Labels"));
        c = QColor::fromRgba(rgba);
    }
    // Going through setText turns the switch on, whatever the stream held.
    setText(text);
    std::copy(std::begin(colors), std::end(colors), colors_);
}

} // namespace didodave
