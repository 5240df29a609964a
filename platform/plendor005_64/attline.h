#pragma once
// The look of a line an item draws: drawn or not, colour, width in pixels (1 to 20) and dash
// pattern.  Making it current on a render target sets all of them at once, so a line drawn
// after another never inherits the other's pattern.

#include "rendertarget.h"

#include <QColor>
#include <QDataStream>
#include <QString>
#include <QStringList>

namespace didodave {

struct AttLine {
    // Numbered as stored in files: never renumber.
    enum Style { Solid = 0, Dash = 1, Dot = 2, DashDot = 3 };
    static constexpr int kMinWidth = 1;
    static constexpr int kMaxWidth = 20;

    bool on = true;
    QColor color = Qt::black;
    int width = 1;
    Style style = Solid;

    bool operator==(const AttLine& o) const {
        return on == o.on && color == o.color && width == o.width && style == o.style;
    }
    bool operator!=(const AttLine& o) const { return !(*this == o); }

    // The command words of the styles, in the order of their numbers ("solid", "dash", "dot",
    // "dashdot"), and the names the attribute pane shows.
    static QStringList styleWords();
    static QStringList styleNames();
    // The stipple pattern of a style (bit 0 is the first pixel along the line; 0xFFFF solid).
    static quint16 stipplePattern(Style style);

    // Makes colour, width and pattern current on target; false (nothing changed) while the
    // line is switched off, so the caller draws nothing with it.
    bool renderState(RenderTarget& target) const;

    // On, colour (quint32 ARGB), width (qint32), style (qint32).  restore reads everything
    // first and throws kavoro::Exception on a damaged stream or an unknown style, the line
    // then unchanged; a width outside 1..20 is brought inside.
    void save(QDataStream& stream) const;
    void restore(QDataStream& stream);
};

} // namespace didodave
