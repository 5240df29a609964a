/*
 * Divides a page's window in a fixed sequence: layoutPort takes a legend column out of the view
 * port, then the titles band off the top of what remains, and placeCharts afterwards splits that
 * port between the model and its charts. Rectangles are held by their corner pixels with y counted
 * upwards, so renderTitleBand has to flip y for the painter. It draws with the same title looks
 * that titleBandHeight measures, so a change of line spacing in one needs the same change in the
 * other.
 */
#include "pagelayout.h"

#include <QPainter>

#include <algorithm>

namespace didodave {

int percentOf(int dimension, int percent) {
    // For 45 percent of 1023 the product is 46035 and the result 460: the fraction is dropped, not
    // rounded.
    const float product = float(dimension * percent);
    return int(double(product) / 100.0);
}

// Quarter heights pad the block above and below, with no gap between two titles. If both fonts
// have a height and line spacing of 20, one title gives 5 + 20 + 5 = 30 and both give 25 + 20 + 5
// = 50.
int titleBandHeight(const PlotPageProperties& properties, int width) {
    const PageTitle& job = properties.jobTitleLine();
    const PageTitle& view = properties.viewTitleLine();
    int band = 0;
    if (job.look.on) {
        const QFontMetrics m(job.look.font(width));
        band = m.height() / 4 + m.lineSpacing();
        if (!view.look.on) band += m.height() / 4;
    }
    if (view.look.on) {
        const QFontMetrics m(view.look.font(width));
        if (band == 0) band += m.height() / 4;
        band += m.lineSpacing() + m.height() / 4;
    }
    return band;
}

PortLayout layoutPort(const QSize& window, const PlotPageProperties& properties, const QSize& content) {
    const int w = window.width(), h = window.height();
    const Legend& legend = *properties.legend();
    PortLayout layout;
    layout.port = {0, 0, w - 1, h - 1};
    if (legend.show()) {
        // The default content is an invalid QSize of -1 by -1, so the percentage wins when no
        // content is given.
        const int lw = std::max(percentOf(w, legend.width()), std::min(content.width(), w));
        switch (legend.placement()) {
        case Legend::Left:
            layout.legend = {0, 0, lw - 1, h - 1};
            layout.port = {lw - 1, 0, w - 1, h - 1};
            break;
        case Legend::Right:
            layout.legend = {w - lw, 0, w - 1, h - 1};
            layout.port = {0, 0, w - lw - 1, h - 1};
            break;
        case Legend::Floating: {
            const int nominal = percentOf(h, legend.height());
            const int lh = std::max(nominal, std::min(content.height(), h));
            const int px = std::min(percentOf(w, legend.x()), w - lw);
            // The top edge stays where the settings put it; the box grows downwards.
            const int top = percentOf(h, legend.y()) + nominal - 1;
            // With h = 1000, y at 10 percent and height at 20 percent, nominal is 200 and top 299.
            // Content 250 high gives py = 50, so the top edge holds; content 350 high would give
            // -50, is held at 0, and the top edge rises to 349.
            const int py = std::max(0, top - lh + 1);
            layout.legend = {px, py, px + lw - 1, py + lh - 1};
            break;
        }
        default: layout.legend = {0, 0, -1, -1}; break;
        }
    }
    if (properties.jobTitleLine().look.on || properties.viewTitleLine().look.on) {
        // Measured after the legend has taken its column, because the title fonts scale with the
        // width that is left.
        const int band = titleBandHeight(properties, layout.port.width());
        layout.caption = {layout.port.x1, layout.port.y2 - band, layout.port.x2, layout.port.y2};
        layout.port.y2 -= band;
    }
    if (!legend.show()) layout.legend = layout.port;
    return layout;
}

namespace {
// The rectangle cut into count parts along x (or along y from the top), in order.
std::vector<PageRect> slices(const PageRect& r, int count, bool alongX) {
    std::vector<PageRect> parts;
    const int extent = alongX ? r.width() : r.height();
    for (int i = 0; i < count; ++i) {
        // Both bounds come from the running product, so rounding leaves no gap or overlap: an
        // extent of 100 in three parts gives 0 to 32, 33 to 65 and 66 to 99.
        const int from = extent * i / count, to = extent * (i + 1) / count - 1;
        PageRect part = r;
        if (alongX) {
            part.x1 = r.x1 + from;
            part.x2 = r.x1 + to;
        } else {
            // Page rectangles count y upwards: the first part is the top one.
            part.y2 = r.y2 - from;
            part.y1 = r.y2 - to;
        }
        parts.push_back(part);
    }
    return parts;
}
} // namespace

void placeCharts(PortLayout& layout, int beside, int below, bool hasModel) {
    layout.model = layout.port;
    layout.charts.clear();
    if (beside + below == 0) return;
    if (!hasModel) {
        layout.charts = slices(layout.port, beside + below, false);
        return;
    }
    if (beside > 0) {
        PageRect column = layout.port;
        column.x1 = column.x2 - percentOf(layout.port.width(), kChartSharePercent) + 1;
        layout.model.x2 = column.x1 - 1;
        layout.charts = slices(column, beside, false);
    }
    if (below > 0) {
        // Cut from the model, not from the port, so the row ends where the column of charts beside
        // it begins.
        PageRect row = layout.model;
        row.y2 = row.y1 + percentOf(layout.model.height(), kChartSharePercent) - 1;
        layout.model.y1 = row.y2 + 1;
        for (const PageRect& part : slices(row, below, true)) layout.charts.push_back(part);
    }
}

void renderTitleBand(QPainter& painter, const PlotPageProperties& properties, const PageRect& caption) {
    const PageTitle& job = properties.jobTitleLine();
    const PageTitle& view = properties.viewTitleLine();
    const int windowHeight = painter.window().height();
    painter.save();
    // A thin line under the band sets it off from the view.
    const QRect band = caption.toPainter(windowHeight);
    painter.setPen(QPen(Qt::darkGray, 1));
    painter.drawLine(band.bottomLeft(), band.bottomRight());
    const int bw = caption.x2 - caption.x1, bh = caption.y2 - caption.y1;
    // From here on the origin is the band's top left corner; the line above was drawn in window
    // coordinates and must come first.
    painter.translate(caption.x1, windowHeight - 1 - caption.y2);
    painter.setClipRect(QRect(0, 0, bw, bh), Qt::ReplaceClip);
    const int margin = bw / 80;
    int y = 0;
    if (job.look.on) {
        const QFont font = job.look.font(bw);
        painter.setFont(font);
        painter.setPen(job.look.color);
        y = QFontMetrics(font).lineSpacing();
        painter.drawText(margin, y, QFontMetrics(font).elidedText(job.text, Qt::ElideRight, bw - 2 * margin));
    }
    if (view.look.on && !view.text.isEmpty()) {
        const QFont font = view.look.font(bw);
        painter.setFont(font);
        painter.setPen(view.look.color);
        painter.drawText(margin, y + QFontMetrics(font).lineSpacing(),
                         QFontMetrics(font).elidedText(view.text, Qt::ElideRight, bw - 2 * margin));
    }
    painter.restore();
}

} // namespace didodave
