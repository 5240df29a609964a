#pragma once
// The scale box: a plot item that puts a box around what the page shows and makes it a ruler.
// The faces turned away from the viewer are filled (one colour per pair of opposite faces; the
// faces are built on regeneration and culled by the view when drawn) and carry minor and major
// grid lines at multiples of their intervals; the edges on the outline of
// those faces towards the viewer carry ticks at the major interval.  The legend gets the common
// power-of-ten exponent of the values, the major interval and the range.  With the automatic
// range the box follows the extent of the page's other items; the automatic intervals follow
// the box's mean edge length.  Three arrows along the box's edges from its minimum corner may
// show the axes, each with its letter.  The item reads and lists its own command phrase (rangescale,
// axesscale, boxscale and gridscale with their words).  The values of the major grid are
// written beside the ticks, divided by the power of ten of the exponent, in one font and one
// colour per axis.  The grids and the labelled edges draw with their own pens (switch, colour,
// width, dash pattern), the faces and arrows with their own colours, all set by command, in
// the attribute pane and kept in plot files.

#include "legend.h"

#include "gravik005_64/entitycommand.h"
#include "plendor005_64/attline.h"
#include "plendor005_64/di2axes.h"
#include "plendor005_64/di2labels.h"
#include "plendor005_64/di2polygons.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

namespace didodave {

class PlotItemScaleBox : public PlotItem, public CommandPhrase {
    Q_OBJECT
public:
    explicit PlotItemScaleBox(QObject* parent = nullptr);
    ~PlotItemScaleBox() override;

    static constexpr const char* kTypeName = "scalebox";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Scalebox"); }
    // Offered in the plot-item menu as Misc/ScaleBox, with what it is for.
    QList<Entry> safeTreeNames() const override {
        return {Entry{QStringLiteral("Misc/ScaleBox"), 0, QStringLiteral("Box to provide extent and scale of the visualization"), 0}};
    }
    PlotItem* clone(QObject* parent) const override;

    bool autoRange() const { return autoRange_; }
    const kavoro::DVect& modelMin() const { return min_; }
    const kavoro::DVect& modelMax() const { return max_; }
    double rangeMargin() const { return margin_; }
    bool showBox() const { return showBox_; }
    bool showFront() const { return showFront_; }
    bool showGridMinor() const { return showMinor_; }
    bool showGridMajor() const { return showMajor_; }
    bool showLabels() const { return showLabels_; }
    bool showAxes() const { return showAxes_; }
    bool showAxesLabels() const { return showAxesLabels_; }
    bool autoGridMinor() const { return autoMinor_; }
    bool autoGridMajor() const { return autoMajor_; }
    double gridMinorScale() const { return minor_; }
    double gridMajorScale() const { return major_; }
    bool autoExponent() const { return autoExponent_; }
    int exponent() const { return exponent_; }
    const LegendText& rangeCaption() const { return rangeCaption_; }
    const LegendText& scaleCaption() const { return scaleCaption_; }
    // The pens of the minor and major grid lines and of the labelled edges with their ticks,
    // each with its switch, colour, width and dash pattern.
    const AttLine& minorLine() const { return minorLine_; }
    const AttLine& majorLine() const { return majorLine_; }
    const AttLine& labelLine() const { return labelLine_; }
    // The value labels: their font and their colour per axis, and the labels written by the
    // last drawing.
    const DI2Labels& labels() const { return labels_; }
    // The six faces of the box as built by the last regeneration, with their colour palette
    // (one entry per pair of opposite faces) and back-face culling, so that only the faces
    // turned away from the viewer are filled.
    const DI2Polygons& faces() const { return faces_; }
    // The fill of each pair of opposite faces (0: y faces, 1: x faces, 2: z faces) and the colour
    // of each axis arrow (0: x, 1: y, 2: z); indices outside 0..2 answer black.
    QColor faceColor(int index) const;
    QColor axisColor(int axis) const;
    // The box with its margin: minimum and maximum corner.
    kavoro::DVect boxMin() const { return centre_ - half_; }
    kavoro::DVect boxMax() const { return centre_ + half_; }

    void setAutoRange(bool on);
    void setModelMin(const kavoro::DVect& v);
    void setModelMax(const kavoro::DVect& v);
    // Never below 0.
    void setRangeMargin(double margin);
    void setShowBox(bool on);
    void setShowFront(bool on);
    void setShowGridMinor(bool on);
    void setShowGridMajor(bool on);
    void setShowLabels(bool on);
    void setShowAxes(bool on);
    void setShowAxesLabels(bool on);
    void setAutoGridMinor(bool on);
    void setAutoGridMajor(bool on);
    // Never below 1e-20.
    void setGridMinorScale(double interval);
    void setGridMajorScale(double interval);
    void setAutoExponent(bool on);
    void setExponent(int exponent);
    void setRangeCaption(const LegendText& text);
    void setScaleCaption(const LegendText& text);
    // Widths are kept in 1..20.
    void setMinorLine(const AttLine& line);
    void setMajorLine(const AttLine& line);
    void setLabelLine(const AttLine& line);
    // The font of the value labels (its switch and colour are not used) and the colour of the
    // labels along one axis (0: x, 1: y, 2: z; other indices are ignored).
    void setLabelsText(const LegendText& text);
    void setLabelsColor(int axis, const QColor& color);
    // Indices outside 0..2 are ignored.
    void setFaceColor(int index, const QColor& color);
    void setAxisColor(int axis, const QColor& color);

    // The automatic intervals for a mean edge length: (minor, major).
    static std::pair<double, double> automaticIntervals(double meanEdge);
    // The power of ten of the largest component magnitudes of the two corners.
    static int automaticExponent(const kavoro::DVect& a, const kavoro::DVect& b);
    // The positions along an edge from s to e where lines at multiples of interval fall, at
    // most cap intervals apart over the whole edge (the interval widens beyond that).
    static std::vector<double> linePositions(double s, double e, double interval, int cap);

    void renderCaption(QPainter& painter, LegendBase& legend) override;
    // The looks of the legend's scale lines ("Scale") and range lines ("Range"), each with its
    // switch, size, style and colour.
    void addCaptionControls(AttributeWidget* row) override;

    // The groups of the attribute pane: box, grids, front, labels, arrows and range.
    void addControls(QWidget* content) override;

    bool modifyPhrase(Parse& parser) override;
    QStringList phraseSwitches() const override;
    // The lines of the help resources of the item's phrase and of the labels' phrase.
    QStringList getHelp() const override;

protected:
    void build(DisplayItem& display) override;
    void renderMore(RenderTarget& target) override;
    void renderMorePicking(RenderTarget& target, unsigned rest) override;
    bool addsToExtent() const override { return !autoRange_; }
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    void updateGeometry();
    void updateExponent();
    void updateIntervals();
    void faceGrid(RenderTarget& target, const kavoro::DVect c[4], double interval);
    void renderAxes(RenderTarget& target);
    // The words that follow rangescale and gridscale.
    void modifyRange(Parse& parser);
    void modifyGrid(Parse& parser);
    // Reads the words of one of the pens for as long as there are any; true when any was read.
    bool modifyLine(Parse& parser, AttLine PlotItemScaleBox::*line);
    // Reads one word of the labels' phrase ("text" with its font words, or an axis colour);
    // false when the token is none of them.
    bool modifyLabels(Parse& parser);
    void renderLabels(RenderTarget& target, const kavoro::DVect c[8], const bool away[6]);
    void setLine(AttLine PlotItemScaleBox::*line, AttLine value);

    bool autoRange_ = true;
    kavoro::DVect min_{0.0, 0.0, 0.0}, max_{1.0, 1.0, 1.0};
    double margin_ = 0.5;
    bool showBox_ = true, showFront_ = false, showMinor_ = true, showMajor_ = true, showLabels_ = true;
    bool showAxes_ = false, showAxesLabels_ = true;
    bool autoMinor_ = true, autoMajor_ = true;
    double minor_ = 0.1, major_ = 0.2;
    bool autoExponent_ = true;
    int exponent_ = 0;
    LegendText rangeCaption_, scaleCaption_;
    AttLine minorLine_, majorLine_, labelLine_;
    DI2Polygons faces_;
    DI2Axes axes_;
    DI2Labels labels_;
    // Derived box: centre, half extents with the margin, mean edge length of the range.
    kavoro::DVect centre_, half_;
    double meanEdge_ = 1.0;
};

} // namespace didodave
