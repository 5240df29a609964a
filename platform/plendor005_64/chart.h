#pragma once
// A two-dimensional line chart that a plot item paints over its page: named series of (x, y)
// points, each identified by a number of its owner's choosing and drawn as a line with
// markers in its own colour, over a frame with ticks, grid lines and labelled axes.  The
// series and their colours are the chart's settings (saved and restored); the points are
// rebuilt by the owner on every regeneration.

#include <QColor>
#include <QDataStream>
#include <QRect>
#include <QString>
#include <QVector>

#include <vector>

class QPainter;

namespace didodave {

class Chart {
public:
    struct Point {
        double x = 0.0;
        double y = 0.0;
    };
    struct Series {
        QString name;
        quint64 id = 0;
        QColor color;
        QVector<Point> points;
    };

    // Appends a series with the next colour of the chart's palette; answers its index.
    int addSeries(const QString& name, quint64 id);
    // Removes the series at index (nothing for an index out of range).
    void removeSeries(int index);
    int size() const { return int(series_.size()); }
    const Series& series(int index) const { return series_[std::size_t(index)]; }
    quint64 getSeriesID(int index) const { return series_[std::size_t(index)].id; }
    // The index of the first series of that name, or -1.
    int getSeriesIndex(const QString& name) const;
    void setColor(int index, const QColor& color);
    void setPoints(int index, QVector<Point> points);
    // Forgets every series' points; the series stay.
    void clear();

    const QString& xLabel() const { return xLabel_; }
    const QString& yLabel() const { return yLabel_; }
    void setXLabel(const QString& text) { xLabel_ = text; }
    void setYLabel(const QString& text) { yLabel_ = text; }
    // A text shown in the middle of the plotting area instead of the lines (empty: none).
    void setNotice(const QString& text) { notice_ = text; }
    const QString& notice() const { return notice_; }

    // The colour the palette gives the series at that index.
    static QColor paletteColor(int index);
    // Tick positions between lo and hi at a round step (1, 2 or 5 times a power of ten), about
    // count of them.
    static std::vector<double> ticks(double lo, double hi, int count);
    // The axis range shown for values between lo and hi: widened to whole ticks, and to a
    // unit-sized span around a single value.
    static std::pair<double, double> axisRange(double lo, double hi);

    // Paints the chart into area.
    void paint(QPainter& painter, const QRect& area) const;
    // What paint draws in an area too small for the chart's frame: a note to make it larger.
    static void paintTooSmall(QPainter& painter, const QRect& area);

    // The series (names, ids, colours), not their points.
    void save(QDataStream& stream) const;
    // Throws kavoro::Exception on a damaged stream; the chart is then unchanged.
    void restore(QDataStream& stream);

private:
    std::vector<Series> series_;
    int added_ = 0;  // series ever added: the palette position of the next one
    QString xLabel_;
    QString yLabel_;
    QString notice_;
};

} // namespace didodave
