/*
 * Holds named series and paints them as lines inside a frame with ticks, grid and labels. In paint
 * the finite points give the data range, axisRange widens it, ticks supplies the positions, and
 * font measurements fix the margins before anything is drawn. The grid is drawn first, then the
 * series, then the notice. An area without room for the frame gets paintTooSmall instead. save and
 * restore carry the name, id and colour of each series, so a restored chart has no points until
 * setPoints is called again.
 */
#include "chart.h"

#include "streamcheck.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>

namespace didodave {

namespace {

// Markers are drawn while a series is sparse enough for them to stay apart.
constexpr int kMarkerLimit = 200;

// The step sets the scale of what counts as zero: with a step of 0.2, a value smaller in size than
// 2e-10 prints as 0.
QString tickText(double v, double step) {
    // Values within rounding of zero read as 0, not 1e-17.
    if (std::abs(v) < step * 1e-9) v = 0.0;
    return QString::number(v, 'g', 6);
}

} // namespace

int Chart::addSeries(const QString& name, quint64 id) {
    // The colour follows added_ rather than the current size. After adding two series and removing
    // the first, the next one takes palette position 2, not position 1, which the remaining series
    // still shows.
    series_.push_back({name, id, paletteColor(added_++), {}});
    return int(series_.size()) - 1;
}

void Chart::removeSeries(int index) {
    if (index < 0 || index >= size()) return;
    // Series after this one move down by one, so an index held elsewhere may now name another
    // series; the id stays with its series.
    series_.erase(series_.begin() + index);
}

int Chart::getSeriesIndex(const QString& name) const {
    // addSeries accepts a name already in use, so a later series of the same name cannot be found
    // this way.
    for (int i = 0; i < size(); ++i)
        if (series_[std::size_t(i)].name == name) return i;
    return -1;
}

void Chart::setColor(int index, const QColor& color) {
    if (index >= 0 && index < size()) series_[std::size_t(index)].color = color;
}

void Chart::setPoints(int index, QVector<Point> points) {
    if (index >= 0 && index < size()) series_[std::size_t(index)].points = std::move(points);
}

void Chart::clear() {
    // Names, ids, colours and the palette position stay; the notice goes with the points.
    for (Series& s : series_) s.points.clear();
    notice_.clear();
}

QColor Chart::paletteColor(int index) {
    static const QColor colors[] = {QColor(31, 119, 180), QColor(214, 39, 40),  QColor(44, 160, 44),
                                    QColor(255, 127, 14), QColor(148, 103, 189), QColor(140, 86, 75),
                                    QColor(227, 119, 194), QColor(23, 190, 207), QColor(188, 189, 34),
                                    QColor(127, 127, 127)};
    constexpr int n = int(sizeof(colors) / sizeof(colors[0]));
    // The second remainder brings negative indices into range: with ten colours, -1 gives -1, then
    // 9, then 9. Index 10 starts again at the first colour.
    return colors[((index % n) + n) % n];
}

std::vector<double> Chart::ticks(double lo, double hi, int count) {
    std::vector<double> out;
    // Written as !(hi > lo) so that NaN is refused along with an empty or reversed range; callers
    // must be ready for an empty list.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi) || count < 1) return out;
    const double raw = (hi - lo) / count;
    const double power = std::pow(10.0, std::floor(std::log10(raw)));
    const double fraction = raw / power;
    // The rough step is rounded to 1, 2, 5 or 10 times its power of ten. From 0 to 7 with count 5
    // it is 1.4, so the step becomes 1 and eight ticks come out: count is a target, not a limit.
    const double step = (fraction < 1.5 ? 1.0 : fraction < 3.5 ? 2.0 : fraction < 7.5 ? 5.0 : 10.0) * power;
    // Positions by index, so the steps do not add up rounding errors.
    const double first = std::ceil(lo / step - 1e-9);
    // The small allowance keeps a tick at hi when the product lands just above it, as 3 * 0.1 does
    // with 0.3.
    for (double i = first; i * step <= hi + step * 1e-9; i += 1.0) out.push_back(i * step);
    return out;
}

std::pair<double, double> Chart::axisRange(double lo, double hi) {
    if (!std::isfinite(lo) || !std::isfinite(hi) || lo > hi) return {0.0, 1.0};
    if (hi == lo) {
        // A single value of 10 gets the axis 5 to 15. Zero has no size to take half of, so it gets
        // -1 to 1.
        const double half = lo == 0.0 ? 1.0 : std::abs(lo) * 0.5;
        return {lo - half, hi + half};
    }
    const std::vector<double> t = ticks(lo, hi, 5);
    if (t.size() < 2) return {lo, hi};
    const double step = t[1] - t[0];
    // Values from 0.3 to 9.2 have a step of 2 and get the axis 0 to 10. The 1e-9 stops an end that
    // already lies on a tick from moving out by another step because of rounding.
    return {std::floor(lo / step + 1e-9) * step, std::ceil(hi / step - 1e-9) * step};
}

void Chart::paintTooSmall(QPainter& painter, const QRect& area) {
    // A chart without the room for its frame says so in the room it has, rather than leave it
    // blank; a sliver too small for a word stays blank.
    if (area.width() < 16 || area.height() < 16) return;
    painter.save();
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    painter.setFont(font);
    painter.setPen(Qt::darkRed);
    painter.drawText(QRectF(area).adjusted(2.0, 2.0, -2.0, -2.0), Qt::AlignCenter | Qt::TextWordWrap,
                     QStringLiteral("Too small for the chart: make the page larger"));
    painter.restore();
}

void Chart::paint(QPainter& painter, const QRect& area) const {
    if (area.width() < 40 || area.height() < 40) {
        paintTooSmall(painter, area);
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(std::clamp(area.height() / 40, 9, 16));
    painter.setFont(font);
    const QFontMetrics fm(font);

    // The range of every point; an empty chart shows the unit square.
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (const Series& s : series_)
        for (const Point& p : s.points) {
            // One infinite value would ruin the scale for the rest. The drawing loops below apply
            // the same test, so a point left out of the range is not drawn either.
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
            x0 = std::min(x0, p.x);
            x1 = std::max(x1, p.x);
            y0 = std::min(y0, p.y);
            y1 = std::max(y1, p.y);
        }
    // Still reversed means that no finite point was found.
    if (x0 > x1) x0 = 0.0, x1 = 1.0, y0 = 0.0, y1 = 1.0;
    // Time runs from the first record to the last; values get whole ticks at both ends.
    if (x0 == x1) std::tie(x0, x1) = axisRange(x0, x1);
    // toX and toY divide by the spans, so equal ends must be pulled apart first: a flat series at
    // 4 gets the axis 2 to 6.
    std::tie(y0, y1) = axisRange(y0, y1);
    std::vector<double> xt = ticks(x0, x1, 6);
    const std::vector<double> yt = ticks(y0, y1, 5);
    double xs = xt.size() > 1 ? xt[1] - xt[0] : x1 - x0;
    const double ys = yt.size() > 1 ? yt[1] - yt[0] : y1 - y0;

    int yTextWidth = 0;
    for (double v : yt) yTextWidth = std::max(yTextWidth, fm.horizontalAdvance(tickText(v, ys)));
    const int gap = fm.height() / 2;
    // From the outside in: the turned axis label, then the widest y value, with a gap on either
    // side of each. The y ticks are therefore chosen before the frame is placed.
    const int left = area.left() + gap + fm.height() + gap + yTextWidth + gap;
    // Tick values are centred on their ticks, so half of one at the right end reaches past the
    // frame.
    const int right = area.right() - std::max(gap, fm.horizontalAdvance(tickText(x1, xs)) / 2 + gap);
    const int top = area.top() + fm.height() + gap;
    const int bottom = area.bottom() - (gap + fm.height() + gap + fm.height() + gap);
    // An area that passed the first size test can still lose its room to the margins. The
    // painter's state is put back before the note is drawn.
    if (right - left < 20 || bottom - top < 20) {
        painter.restore();
        paintTooSmall(painter, area);
        return;
    }
    const QRectF plot(QPointF(left, top), QPointF(right, bottom));
    // As many time ticks as their values fit side by side: a narrow chart gets fewer.
    for (int count = 5; count > 1; --count) {
        int widest = 0;
        for (double v : xt) widest = std::max(widest, fm.horizontalAdvance(tickText(v, xs)));
        // Seven values of 30 pixels with a gap of 6 need 252 pixels. If they do not fit, a smaller
        // count is tried; the set from the last try, count 2, is taken without measuring.
        if (double(xt.size()) * (widest + gap) <= plot.width()) break;
        xt = ticks(x0, x1, count);
        xs = xt.size() > 1 ? xt[1] - xt[0] : x1 - x0;
    }
    // Painter y grows downwards, so toY subtracts from the bottom: on an axis from 0 to 10 and 200
    // pixels high, 2.5 lies 50 pixels above the lower edge.
    const auto toX = [&](double x) { return plot.left() + (x - x0) / (x1 - x0) * plot.width(); };
    const auto toY = [&](double y) { return plot.bottom() - (y - y0) / (y1 - y0) * plot.height(); };

    // Grid and ticks with their values.
    painter.setPen(QPen(QColor(225, 225, 225), 1));
    for (double v : xt) painter.drawLine(QPointF(toX(v), plot.top()), QPointF(toX(v), plot.bottom()));
    for (double v : yt) painter.drawLine(QPointF(plot.left(), toY(v)), QPointF(plot.right(), toY(v)));
    painter.setPen(QPen(Qt::black, 1));
    for (double v : xt) {
        const QPointF p(toX(v), plot.bottom());
        painter.drawLine(p, p + QPointF(0, gap * 0.6));
        const QString text = tickText(v, xs);
        // drawText takes the baseline here, so the ascent is added to put the top of the text one
        // gap below the frame.
        painter.drawText(QPointF(p.x() - fm.horizontalAdvance(text) / 2.0, p.y() + gap + fm.ascent()), text);
    }
    for (double v : yt) {
        const QPointF p(plot.left(), toY(v));
        painter.drawLine(p, p - QPointF(gap * 0.6, 0));
        const QString text = tickText(v, ys);
        painter.drawText(QPointF(p.x() - gap - fm.horizontalAdvance(text), p.y() + fm.ascent() / 2.0 - 1), text);
    }
    painter.drawRect(plot);

    // Axis labels: x centred below the tick values, y turned along the left side.
    painter.drawText(QPointF(plot.center().x() - fm.horizontalAdvance(xLabel_) / 2.0,
                             plot.bottom() + gap + fm.height() + gap + fm.ascent()),
                     xLabel_);
    painter.save();
    // After the turn the text runs upwards, so it starts half its length below the centre.
    painter.translate(area.left() + gap + fm.ascent(), plot.center().y() + fm.horizontalAdvance(yLabel_) / 2.0);
    painter.rotate(-90.0);
    painter.drawText(QPointF(0, 0), yLabel_);
    painter.restore();

    // Series, clipped to the frame.
    painter.setClipRect(plot.adjusted(-1, -1, 1, 1));
    for (const Series& s : series_) {
        QPainterPath path;
        bool open = false;
        for (const Point& p : s.points) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
                // A point that is not finite breaks the line: the next finite one starts a new
                // stroke, leaving a gap instead of a bridge.
                open = false;
                continue;
            }
            const QPointF q(toX(p.x), toY(p.y));
            if (open) path.lineTo(q);
            else path.moveTo(q);
            open = true;
        }
        painter.setPen(QPen(s.color, 2));
        // Without this the path would be filled with the marker colour left over from the series
        // before.
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(path);
        if (s.points.size() <= kMarkerLimit) {
            painter.setBrush(s.color);
            painter.setPen(QPen(s.color.darker(140), 1));
            const double r = std::max(2.0, fm.height() / 5.0);
            for (const Point& p : s.points)
                if (std::isfinite(p.x) && std::isfinite(p.y)) painter.drawEllipse(QPointF(toX(p.x), toY(p.y)), r, r);
        }
    }
    painter.setClipping(false);
    if (!notice_.isEmpty()) {
        painter.setPen(Qt::darkRed);
        // A long notice wraps inside the plotting area, a little in from its edges.
        const double inset = fm.averageCharWidth() * 2.0;
        painter.drawText(plot.adjusted(inset, 0.0, -inset, 0.0), Qt::AlignCenter | Qt::TextWordWrap, notice_);
    }
    painter.restore();
}

void Chart::save(QDataStream& stream) const {
    stream << qint32(series_.size());
    // The order and the fixed widths must match restore. rgba keeps the alpha value too.
    for (const Series& s : series_) stream << s.name << quint64(s.id) << quint32(s.color.rgba());
}

void Chart::restore(QDataStream& stream) {
    const QString what = QStringLiteral("History chart series");
    // Each series takes at least its name's byte count, its id and its colour.
    const qint32 count = didodave::readCheckedCount(stream, 16, what);
    // Series are read into a separate list and swapped in at the end, so an exception on the way
    // leaves series_ as it was.
    std::vector<Series> read(std::size_t(count > 0 ? count : 0));
    for (Series& s : read) {
        s.name = didodave::readCheckedString(stream, what);
        quint64 id = 0;
        quint32 rgba = 0;
        stream >> id >> rgba;
        didodave::checkStream(stream, what);
        s.id = id;
        s.color = QColor::fromRgba(rgba);
    }
    series_ = std::move(read);
    // New series continue the palette after the restored ones: with three restored, the next takes
    // position 3.
    added_ = int(series_.size());
}

} // namespace didodave
