/*
 * Draws a scaled box around a range of the model: filled faces, minor and major grid lines, ticks
 * with values, and axis arrows. The stored corners, margin and switches are the source;
 * updateGeometry, updateIntervals and updateExponent derive from them the centre, half-size, grid
 * intervals and power of ten that drawing uses. build fills the faces, while renderMore first
 * adopts the model's extent if the range is automatic and then draws what depends on the view.
 * Commands, controls and the stream readers all change this same state, and an exponent has to be
 * stored after the automatic switch, which overwrites it.
 */
#include "plotitemscalebox.h"

#include "plendor005_64/savelayout.h"

#include "helptext.h"
#include "legend.h"

#include "gravik005_64/parse.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendtextrow.h"
#include "plendor005_64/rendertarget.h"
#include "plendor005_64/savelayout.h"
#include "plendor005_64/streamcheck.h"
#include "plendor005_64/view.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QSpinBox>

#include <algorithm>
#include <cmath>
#include <limits>
#include <span>

namespace didodave {

using kavoro::DVect;

namespace {

// Corner i takes the upper value on x when bit 0 is set, on y with bit 1, on z with bit 2.
DVect corner(const DVect& c, const DVect& h, int i) {
    // h holds half the box's size on each axis. Corner 5 is binary 101, so it lies at the upper x,
    // the lower y and the upper z. The face and edge tables below rest on this numbering.
    return {c.x() + ((i & 1) ? h.x() : -h.x()), c.y() + ((i & 2) ? h.y() : -h.y()), c.z() + ((i & 4) ? h.z() : -h.z())};
}

// The faces, corners counter-clockwise seen from outside; opposite faces share a colour.
const int kFaces[6][4] = {{0, 1, 5, 4}, {2, 6, 7, 3}, {1, 3, 7, 5}, {0, 4, 6, 2}, {0, 2, 3, 1}, {4, 5, 7, 6}};
// The edges along each axis, as corner pairs, in the order they are tried for ticks.
const int kEdges[3][4][2] = {{{0, 1}, {2, 3}, {4, 5}, {6, 7}}, {{0, 2}, {1, 3}, {4, 6}, {5, 7}}, {{0, 4}, {1, 5}, {2, 6}, {3, 7}}};
// One colour for each pair of opposite faces in the order of kFaces: entry 0 fills the two y
// faces, entry 1 the x faces and entry 2 the z faces.
const QColor kFaceColors[3] = {QColor(214, 226, 240), QColor(226, 236, 214), QColor(240, 232, 214)};

double length(const DVect& v) { return std::sqrt(v.mag2()); }
// A zero vector comes back as it is instead of being divided by its length, so a degenerate
// direction stays zero and does not become NaN.
DVect unit(const DVect& v) {
    const double l = length(v);
    return l > 0.0 ? v / l : v;
}

LegendText captionText() {
    LegendText t;
    return t;
}

AttLine pen(const QColor& color, int width) {
    AttLine line;
    line.color = color;
    line.width = width;
    return line;
}

} // namespace

// The pens, captions and palette get their starting look here. The values derived from the range
// are worked out at the end, since the drawing code reads centre_, half_ and the intervals without
// computing them first.
PlotItemScaleBox::PlotItemScaleBox(QObject* parent)
    : PlotItem(parent), rangeCaption_(captionText()), scaleCaption_(captionText()),
      minorLine_(pen(QColor(170, 170, 170), 1)), majorLine_(pen(QColor(90, 90, 90), 2)), labelLine_(pen(Qt::black, 1)) {
    faces_.setLeftHanded(kavoro::Orientation3::lhs_);
    // The palette is switched to index mode with three entries before the colours go in, because
    // build marks the faces with an index from 0 to 2 and not with a colour of their own.
    faces_.colors().setIndexMode(true);
    faces_.colors().setListLength(3);
    for (int i = 0; i < 3; ++i) faces_.colors().setColor(i, kFaceColors[i]);
    AttPolygons look;
    look.cullBackFaces = true;
    look.setWireframeTransparency(0);
    faces_.setPolygonAttribute(look);
    // Connected after the first colours are set, so filling the palette here does not signal.
    // Later it is the one route by which setFaceColor reaches the changed signal and the redraw.
    connect(&faces_.colors(), &AttList::changed, this, [this] {
        emit changed();
        requestRegeneration();
    });
    updateExponent();
    updateGeometry();
}

PlotItemScaleBox::~PlotItemScaleBox() = default;

// Copies the settings member by member and then derives the rest. centre_, half_ and meanEdge_ are
// not copied but come from updateGeometry, so a new setting needs a line here, while a new derived
// value needs one only if updateGeometry does not produce it.
PlotItem* PlotItemScaleBox::clone(QObject* parent) const {
    auto* item = new PlotItemScaleBox(parent);
    item->copyCommon(*this);
    item->autoRange_ = autoRange_;
    item->min_ = min_;
    item->max_ = max_;
    item->margin_ = margin_;
    item->showBox_ = showBox_;
    item->showFront_ = showFront_;
    item->showMinor_ = showMinor_;
    item->showMajor_ = showMajor_;
    item->showLabels_ = showLabels_;
    item->showAxes_ = showAxes_;
    item->showAxesLabels_ = showAxesLabels_;
    item->autoMinor_ = autoMinor_;
    item->autoMajor_ = autoMajor_;
    item->minor_ = minor_;
    item->major_ = major_;
    item->autoExponent_ = autoExponent_;
    item->exponent_ = exponent_;
    item->rangeCaption_ = rangeCaption_;
    item->scaleCaption_ = scaleCaption_;
    item->minorLine_ = minorLine_;
    item->majorLine_ = majorLine_;
    item->labelLine_ = labelLine_;
    item->labels_ = labels_;
    // The assignment above brings the look of the labels together with their entries. The entries
    // are dropped, as renderMore builds them afresh for the view it draws in.
    item->labels_.clear();
    item->faces_.colors().assign(faces_.colors());
    item->faces_.setPolygonAttribute(faces_.polygonAttribute());
    item->faces_.setLeftHanded(faces_.leftHanded());
    item->axes_ = axes_;
    // With the automatic exponent off this changes nothing, and the exponent copied above stays.
    item->updateExponent();
    item->updateGeometry();
    return item;
}

// ---- settings ----

#define SCALEBOX_FLAG_SETTER(name, member)   \
    void PlotItemScaleBox::name(bool on) {   \
        if (on == member) return;            \
        member = on;                         \
        emit changed();                      \
        requestRegeneration();               \
    }
// These switches share one pattern: an unchanged value returns at once, without a signal. That
// silence matters to the controls, which listen to changed and would otherwise be refreshed for
// nothing.
SCALEBOX_FLAG_SETTER(setShowBox, showBox_)
SCALEBOX_FLAG_SETTER(setShowFront, showFront_)
SCALEBOX_FLAG_SETTER(setShowGridMinor, showMinor_)
SCALEBOX_FLAG_SETTER(setShowGridMajor, showMajor_)
SCALEBOX_FLAG_SETTER(setShowLabels, showLabels_)
SCALEBOX_FLAG_SETTER(setShowAxes, showAxes_)
SCALEBOX_FLAG_SETTER(setShowAxesLabels, showAxesLabels_)
#undef SCALEBOX_FLAG_SETTER

void PlotItemScaleBox::setAutoRange(bool on) {
    // Turning the switch off leaves min_ and max_ at the last range taken from the model, which
    // then serves as the starting point for values given by hand. Turning it on has its effect in
    // the next renderMore.
    if (on == autoRange_) return;
    autoRange_ = on;
    emit changed();
    requestRegeneration();
}

// Switching to automatic replaces the interval at once through updateIntervals. Switching it off
// keeps the interval last in use, because updateIntervals touches a grid only while its own switch
// is on.
void PlotItemScaleBox::setAutoGridMinor(bool on) {
    if (on == autoMinor_) return;
    autoMinor_ = on;
    updateIntervals();
    emit changed();
    requestRegeneration();
}

void PlotItemScaleBox::setAutoGridMajor(bool on) {
    if (on == autoMajor_) return;
    autoMajor_ = on;
    updateIntervals();
    emit changed();
    requestRegeneration();
}

// The corner is stored as given, even if it lies above the maximum on some axis; updateGeometry
// sorts the two per axis. The exponent and the geometry both depend on the corners, so both are
// brought up to date here.
void PlotItemScaleBox::setModelMin(const DVect& v) {
    if (v == min_) return;
    min_ = v;
    emit changed();
    updateExponent();
    updateGeometry();
}

void PlotItemScaleBox::setModelMax(const DVect& v) {
    if (v == max_) return;
    max_ = v;
    emit changed();
    updateExponent();
    updateGeometry();
}

void PlotItemScaleBox::setRangeMargin(double margin) {
    // The margin is a fraction of the mean edge, not a length. Negative values become 0, and so
    // does NaN, because std::max keeps its first argument when the comparison is false.
    margin = std::max(0.0, margin);
    if (margin == margin_) return;
    margin_ = margin;
    emit changed();
    updateGeometry();
}

void PlotItemScaleBox::setGridMinorScale(double interval) {
    // The lower limit keeps the interval positive, as linePositions divides by it. The automatic
    // switch is left alone, so while it is on, the next updateIntervals replaces the value set
    // here.
    interval = std::max(1e-20, interval);
    if (interval == minor_) return;
    minor_ = interval;
    emit changed();
    requestRegeneration();
}

void PlotItemScaleBox::setGridMajorScale(double interval) {
    interval = std::max(1e-20, interval);
    if (interval == major_) return;
    major_ = interval;
    emit changed();
    requestRegeneration();
}

// Both directions overwrite the exponent: off resets it to 0, on computes it from the range. A
// caller that wants a certain exponent must therefore call setExponent after this method, as the
// stream reader and the command phrase do.
void PlotItemScaleBox::setAutoExponent(bool on) {
    if (on == autoExponent_) return;
    autoExponent_ = on;
    if (!on) setExponent(0);
    else updateExponent();
    emit changed();
    requestRegeneration();
}

void PlotItemScaleBox::setExponent(int exponent) {
    // The automatic switch is not consulted. While it is on, a value set here lasts only until
    // updateExponent runs again, for example in the next renderMore with an automatic range.
    if (exponent == exponent_) return;
    exponent_ = exponent;
    emit changed();
    requestRegeneration();
}

void PlotItemScaleBox::setRangeCaption(const LegendText& text) {
    // The captions are drawn by renderCaption and are no part of the box's geometry, so a change
    // is announced but no regeneration is requested. The same holds for the scale caption.
    if (text == rangeCaption_) return;
    rangeCaption_ = text;
    emit changed();
}

void PlotItemScaleBox::setScaleCaption(const LegendText& text) {
    if (text == scaleCaption_) return;
    scaleCaption_ = text;
    emit changed();
}

// The shared path of the three pen setters and of modifyLine, with the pen chosen by a member
// pointer. The width is limited before the comparison, so asking for a width beyond the limit when
// the pen is already at that limit counts as no change.
void PlotItemScaleBox::setLine(AttLine PlotItemScaleBox::*line, AttLine value) {
    value.width = std::clamp(value.width, AttLine::kMinWidth, AttLine::kMaxWidth);
    if (value == this->*line) return;
    this->*line = value;
    emit changed();
    requestRegeneration();
}

void PlotItemScaleBox::setMinorLine(const AttLine& line) { setLine(&PlotItemScaleBox::minorLine_, line); }
void PlotItemScaleBox::setMajorLine(const AttLine& line) { setLine(&PlotItemScaleBox::majorLine_, line); }
void PlotItemScaleBox::setLabelLine(const AttLine& line) { setLine(&PlotItemScaleBox::labelLine_, line); }

void PlotItemScaleBox::setLabelsText(const LegendText& text) {
    // The new text is tried on a copy, and sameLook decides whether anything differs. No
    // regeneration is requested, since the labels are put together anew in each renderMore.
    DI2Labels look = labels_;
    look.setText(text);
    if (look.sameLook(labels_)) return;
    labels_.setText(text);
    emit changed();
}

void PlotItemScaleBox::setLabelsColor(int axis, const QColor& color) {
    DI2Labels look = labels_;
    look.setColor(axis, color);
    if (look.sameLook(labels_)) return;
    labels_.setColor(axis, color);
    emit changed();
}

QColor PlotItemScaleBox::faceColor(int index) const {
    // The index is checked here because callers may pass any number; outside 0 to 2 the answer is
    // black.
    return index >= 0 && index < 3 ? faces_.colors().getColor(index) : QColor(Qt::black);
}
QColor PlotItemScaleBox::axisColor(int axis) const { return axes_.color(axis); }

void PlotItemScaleBox::setFaceColor(int index, const QColor& color) {
    if (index < 0 || index > 2 || !color.isValid()) return;
    // The palette announces a change, which redraws the item.
    faces_.colors().setColor(index, color);
}

void PlotItemScaleBox::setAxisColor(int axis, const QColor& color) {
    // An invalid colour or an axis outside 0 to 2 is ignored. Unlike the face palette, axes_ has
    // no connection to this item's signals, so the change has to be announced here.
    if (axis < 0 || axis > 2 || !color.isValid() || color == axes_.color(axis)) return;
    axes_.setColor(axis, color);
    emit changed();
    requestRegeneration();
}

// ---- derived values ----

int PlotItemScaleBox::automaticExponent(const DVect& a, const DVect& b) {
    // The power of ten of the largest absolute coordinate of one corner: 1234 gives 3 and 0.05
    // gives -2. A corner at the origin is set to 0 by hand, because the logarithm of 0 is minus
    // infinity.
    const auto power = [](const DVect& v) {
        const double m = std::max({std::abs(v.x()), std::abs(v.y()), std::abs(v.z())});
        return m == 0.0 ? 0 : int(std::floor(std::log10(m)));
    };
    // The larger power of the two corners wins. For corners (-20, 0, 0) and (1500, 3, 3) the
    // powers are 1 and 3, so the exponent is 3 and a tick at 1500 is labelled 1.5.
    return std::max(power(a), power(b));
}

void PlotItemScaleBox::updateExponent() {
    if (autoExponent_) setExponent(automaticExponent(min_, max_));
}

std::pair<double, double> PlotItemScaleBox::automaticIntervals(double meanEdge) {
    // Written as a negated comparison so that NaN ends up here too, along with zero and negative
    // lengths. The logarithm below needs a positive, finite edge.
    if (!(meanEdge > 0.0) || !std::isfinite(meanEdge)) return {0.1, 0.2};
    // s0 is a power of ten one decade below the edge, so d, the edge counted in s0, lies between
    // 10 and 100. An edge of 37 gives s0 = 1 and d = 37, hence a minor interval of 2 and a major
    // one of 10.
    const double s0 = std::pow(10.0, std::floor(std::log10(meanEdge) - 1.0));
    const int d = int(std::floor(meanEdge / s0 + 0.5));
    // The steps of 1, 2 and 5 keep the number of lines moderate as d grows. An edge of 12 gives 1
    // and 5, an edge of 80 gives 5 and 20. In each case the major interval is a whole multiple of
    // the minor one, so the grids coincide on the major lines.
    const double minor = d > 50 ? 5 * s0 : (d > 20 ? 2 * s0 : s0);
    const double major = d < 20 ? 5 * s0 : (d > 50 ? 20 * s0 : 10 * s0);
    return {minor, major};
}

// Goes through the setters, so an interval that really changes is announced and one that stays the
// same is silent. That is why build may call this each time without setting off another round of
// regeneration.
void PlotItemScaleBox::updateIntervals() {
    const auto [minor, major] = automaticIntervals(meanEdge_);
    if (autoMinor_) setGridMinorScale(minor);
    if (autoMajor_) setGridMajorScale(major);
}

// Turns the two corners and the margin into centre_, half_ and meanEdge_. It has to run after any
// direct change to min_, max_ or margin_, as nothing in the drawing code notices that these have
// moved.
void PlotItemScaleBox::updateGeometry() {
    DVect lower, upper;
    for (std::size_t k = 0; k < 3; ++k) {
        lower[k] = std::min(min_[k], max_[k]);
        upper[k] = std::max(min_[k], max_[k]);
    }
    centre_ = (lower + upper) / 2.0;
    const DVect h = (upper - lower) / 2.0;
    meanEdge_ = (std::abs(2 * h.x()) + std::abs(2 * h.y()) + std::abs(2 * h.z())) / 3.0;
    // The margin is spread over both sides and is the same length on each axis. A range of 2 by 4
    // by 6 has a mean edge of 4; a margin of 0.1 adds 0.2 on each side, making the box 2.4 by 4.4
    // by 6.4. A flat range thus gets some thickness when the margin is positive, provided another
    // axis has length.
    const double pad = meanEdge_ * margin_ / 2.0;
    half_ = h + DVect(pad, pad, pad);
    // The intervals follow the mean edge without the margin, so changing the margin alone does not
    // alter the automatic grid spacing.
    updateIntervals();
    requestRegeneration();
}

// Returns the places of the grid lines as fractions of the way from s to e, for the multiples of
// interval that lie between them. From 0 to 10 with interval 3 the result is 0, 0.3, 0.6 and 0.9.
// An interval that is not positive, or an end that is not above the start, gives an empty list.
std::vector<double> PlotItemScaleBox::linePositions(double s, double e, double interval, int cap) {
    std::vector<double> t;
    const double l = e - s;
    if (!(interval > 0.0) || !(l > 0.0)) return t;
    // An interval that would give more than cap steps is widened to l / cap. A length of 100 with
    // interval 1 and cap 25 is then spaced by 4, so a tiny interval cannot produce an endless
    // list.
    if (l / interval > cap) interval = l / cap;
    // Counting starts at the multiple at or below the middle, 3 in the example from 0 to 10, and
    // goes outwards in both directions: one step down and two steps up.
    const double m = std::floor(((s + e) / 2.0) / interval) * interval;
    // The number of steps down from m. It is negative when m lies below s: from 3 to 6 with
    // interval 5, m is 0, first is -1 and last is 1, so the loop starts at j = 1 and yields the
    // single line at 5. The limit of 100 is applied before the conversion to int.
    const int first = int(std::min(100.0, std::floor((m - s) / interval)));
    const int last = int(std::min(100.0, std::floor((e - m) / interval)));
    if (std::abs(last - first) > 1000) return t;
    // The fractions are computed in single precision, so a line meant to be at 0 can come out
    // slightly off. renderLabels allows for that when it writes the values.
    const float f0 = float((m - s) / l), fs = float(interval / l);
    for (int j = -first; j <= last; ++j) t.push_back(double(j * fs + f0));
    return t;
}

// ---- drawing ----

void PlotItemScaleBox::build(DisplayItem&) {
    // The grids and labels depend on the view and are drawn in renderMore; the faces are
    // built here and culled by the view when drawn.
    updateIntervals();
    // A box with no extent on some axis, or one extremely far out, is not built. The negated test
    // also catches NaN. renderMore applies the same condition before it draws, so the faces left
    // over from an earlier build do not show there.
    if (!(half_.x() > 0.0 && half_.y() > 0.0 && half_.z() > 0.0) || length(centre_) > 1e20) return;
    faces_.clear();
    for (int f = 0; f < 6; ++f) {
        for (int k = 0; k < 4; ++k) faces_.addVertex(corner(centre_, half_, kFaces[f][k]), true);
        // Halving the face number gives both faces of a pair the same palette entry: 0 and 1 give
        // 0, 2 and 3 give 1, 4 and 5 give 2. This order ties kFaces to kFaceColors and to the tool
        // tips in addControls.
        faces_.markObject(f / 2, 0);
    }
}

// Draws both sets of parallel lines of one face. c must run around the face, so that c0-c1 is
// opposite c3-c2 and c0-c3 is opposite c1-c2; the rows of kFaces are in that order.
void PlotItemScaleBox::faceGrid(RenderTarget& target, const DVect c[4], double interval) {
    for (int pass = 0; pass < 2; ++pass) {
        // Along c0->c1 the lines run from the c0-c1 edge to the c3-c2 edge, and the other way.
        const DVect& a = c[0];
        const DVect& b = pass == 0 ? c[1] : c[3];
        const DVect d = b - a;
        // An edge of the box runs along one axis, so the largest component of d tells which. The
        // line positions are needed in that axis's own coordinate, to put the lines on multiples
        // of the interval and not at distances from the corner.
        const std::size_t axis = (std::abs(d.x()) > std::abs(d.y()) && std::abs(d.x()) > std::abs(d.z()))
                                     ? 0
                                     : (std::abs(d.z()) < std::abs(d.y()) ? 1 : 2);
        const double lo = std::min(a[axis], b[axis]), hi = std::max(a[axis], b[axis]);
        for (double t : linePositions(lo, hi, interval, 200)) {
            // Positions count from the lower end of the axis.
            const double u = a[axis] <= b[axis] ? t : 1.0 - t;
            // p and q sit at the same fraction on two opposite edges, which makes the line between
            // them parallel to the other pair of edges.
            const DVect p = pass == 0 ? c[0] + (c[1] - c[0]) * u : c[0] + (c[3] - c[0]) * u;
            const DVect q = pass == 0 ? c[3] + (c[2] - c[3]) * u : c[1] + (c[2] - c[1]) * u;
            target.begin(RenderTarget::Lines);
            target.setVertex(p);
            target.setVertex(q);
            target.end();
        }
    }
}

// The order matters here: the range is settled first, then the faces are regenerated if it moved,
// then the corners are computed from the final centre_ and half_. Only after that can the faces be
// sorted into near and far for the grids and labels.
void PlotItemScaleBox::renderMore(RenderTarget& target) {
    // Cleared before the early return below, so labels from a previous view do not survive when
    // the box cannot be drawn.
    labels_.clear();
    if (autoRange_) {
        const kavoro::Cube<double> extent = target.getModelExtent();
        // With nothing to enclose, the box falls back to the unit cube from 0 to 1. The setters
        // return early on equal values, so drawing again with an unchanged extent does not request
        // yet another regeneration.
        if (extent.isEmpty()) {
            setModelMin(DVect(0.0, 0.0, 0.0));
            setModelMax(DVect(1.0, 1.0, 1.0));
        } else {
            setModelMin(extent.lower());
            setModelMax(extent.upper());
        }
        // The setters already update the exponent when a corner moves. This call covers the case
        // of unmoved corners with an exponent that was set by hand while the automatic switch is
        // on.
        updateExponent();
        // A range that moved rebuilds the faces before they are drawn.
        regenerateIfNeeded();
    }
    if (!(half_.x() > 0.0 && half_.y() > 0.0 && half_.z() > 0.0) || length(centre_) > 1e20) return;
    DVect c[8];
    for (int i = 0; i < 8; ++i) c[i] = corner(centre_, half_, i);
    // The flags in away decide two things below: which faces carry a grid, and which edges
    // renderLabels may use.
    const View* view = target.getView();
    bool away[6];
    for (int f = 0; f < 6; ++f) {
        // The cross product of an edge and a diagonal of the face points out of the box, because
        // kFaces lists the corners counter-clockwise as seen from outside. Changing the order of a
        // row would turn its normal round.
        const DVect n = (c[kFaces[f][1]] - c[kFaces[f][0]]).cross(c[kFaces[f][2]] - c[kFaces[f][0]]);
        // Seen from the eye in perspective, so a side face turns away once the eye passes its plane.
        const DVect toViewer = view != nullptr ? view->towardsViewer(c[kFaces[f][0]]) : DVect(0.0, 0.0, 1.0);
        // A face seen exactly edge-on gives 0 and counts as facing the viewer. Without a view the
        // viewer is taken to be in the direction of positive z.
        away[f] = n.dot(toViewer) < 0.0;
    }
    // Both early returns come before this point, so the push is always matched by the popAll at
    // the end.
    target.pushAll();
    if (showBox_) faces_.render(target, getAlpha());
    for (int f = 0; f < 6; ++f) {
        // Faces turned towards the viewer get no grid unless showFront_ is on, which keeps the
        // lines from crossing in front of the model.
        if (!away[f] && !showFront_) continue;
        const DVect fc[4] = {c[kFaces[f][0]], c[kFaces[f][1]], c[kFaces[f][2]], c[kFaces[f][3]]};
        // The result of renderState decides whether lines are drawn at all, so a grid can be
        // switched on and still draw nothing because of its pen.
        if (showMinor_ && minorLine_.renderState(target)) faceGrid(target, fc, minor_);
        if (showMajor_ && majorLine_.renderState(target)) faceGrid(target, fc, major_);
    }
    if (showLabels_) renderLabels(target, c, away);
    if (showAxes_) renderAxes(target);
    target.popAll();
}

// Picking covers the filled faces alone. Grid lines, labels and arrows add nothing here, and with
// the box switched off this method draws nothing.
void PlotItemScaleBox::renderMorePicking(RenderTarget& target, unsigned rest) {
    // The filled faces hide what lies behind them from the pointer as they do from the eye.
    if (showBox_) faces_.renderPicking(target, rest);
}

void PlotItemScaleBox::renderLabels(RenderTarget& target, const DVect c[8], const bool away[6]) {
    // One edge per axis on the outline of the faces turned away carries the ticks and the
    // values: the first along that axis that belongs to exactly one of those faces.
    int count[8][8] = {};
    // Counts for each edge how many of the faces turned away contain it. The smaller corner number
    // comes first, so two faces that run along an edge in opposite directions add to the same
    // cell, and the pairs in kEdges, also in rising order, can look it up directly.
    for (int f = 0; f < 6; ++f) {
        if (!away[f]) continue;
        for (int k = 0; k < 4; ++k) {
            const int a = kFaces[f][k], b = kFaces[f][(k + 1) % 4];
            ++count[std::min(a, b)][std::max(a, b)];
        }
    }
    // The pen controls the edge and the tick marks only. With it off the values are still added
    // and drawn.
    const bool pen = labelLine_.renderState(target);
    // Taken from the range without the margin; the ticks below are one twenty-fifth of this
    // diagonal, the same length on all three axes.
    const double diagonal = length(min_ - max_);
    const double factor = std::pow(10.0, double(exponent_));
    const auto taxicab = [](const DVect& v) { return std::abs(v.x()) + std::abs(v.y()) + std::abs(v.z()); };
    for (std::size_t axis = 0; axis < 3; ++axis) {
        for (const auto& e : kEdges[axis]) {
            // With three faces turned away, the three edges where they meet count 2 and their
            // outer edges count 1, two along each axis. Looking straight along an axis leaves no
            // edge of that axis with a count of 1, so it gets no labels.
            if (count[e[0]][e[1]] != 1) continue;
            const DVect a = c[e[0]], b = c[e[1]];
            // Coordinates this close to 0 (from the single-precision fractions) read 0.
            const double zero = 1e-6 * std::max({taxicab(a), taxicab(b), taxicab(centre_)});
            if (pen) {
                target.begin(RenderTarget::Lines);
                target.setVertex(a);
                target.setVertex(b);
                target.end();
            }
            // The ticks point away from the centre, in the plane through the centre and the edge.
            const DVect u = unit(b - a);
            const DVect w = unit((a - centre_).cross(b - centre_));
            // This vector points from the edge towards the centre, since w is the normal of the
            // plane through both. That is why the tick ends at p - tick and not at p + tick.
            const DVect tick = w.cross(u) * (diagonal / 25.0);
            // The cap is 25 here against 200 in faceGrid, so with a very fine major interval the
            // values are spaced more widely than the lines: an edge of 100 with interval 1 has a
            // value at every fourth line. kEdges lists the lower corner first, as linePositions
            // needs its start below its end.
            for (double t : linePositions(a[axis], b[axis], major_, 25)) {
                const DVect p = a + (b - a) * t;
                if (pen) {
                    target.begin(RenderTarget::Lines);
                    target.setVertex(p);
                    target.setVertex(p - tick);
                    target.end();
                }
                double v = p[axis];
                if (std::abs(v) < zero) v = 0.0;
                // The text stands a little beyond the end of the tick, at 1.2 times its length.
                // The value is divided by the common power of ten, so 2500 with exponent 3 reads
                // 2.5, with at most six significant digits.
                labels_.addLabel(p - tick * 1.2, p, QString::number(v / factor, 'g', 6), int(axis));
            }
            // One edge per axis is enough; without this the second outline edge would repeat the
            // same values.
            break;
        }
    }
    // Rendered once after all three axes have added their entries, with the fonts and colours that
    // labels_ keeps through clear.
    labels_.render(target);
}

void PlotItemScaleBox::renderAxes(RenderTarget& target) {
    // The arrows run along the full box edges from its minimum corner.
    axes_.setPosition(boxMin());
    // Twice the half-size on each axis, so the arrows include the margin and differ in length when
    // the box is not a cube.
    axes_.drawAbsoluteAxesWithLength(target, getAlpha(), 2.0 * half_.x(), 2.0 * half_.y(), 2.0 * half_.z(), showAxesLabels_);
}

void PlotItemScaleBox::renderCaption(QPainter& painter, LegendBase& legend) {
    // The base class writes its part of the legend first, and the lines of this item follow below
    // it.
    PlotItem::renderCaption(painter, legend);
    if (showLabels_ && autoRange_) {
        legend.setAttText(scaleCaption_);
        legend.add(painter, QStringLiteral("Exponent multiplier = %1").arg(exponent_), 2, true);
    }
    if (scaleCaption_.on) {
        legend.setAttText(scaleCaption_);
        legend.add(painter, QStringLiteral("Scale = %1").arg(major_, 0, 'g'), 2, true);
    }
    if (rangeCaption_.on) {
        legend.setAttText(rangeCaption_);
        const DVect lo = boxMin(), hi = boxMax();
        static const char* const names[3] = {"X", "Y", "Z"};
        for (std::size_t k = 0; k < 3; ++k)
            legend.add(painter, QStringLiteral("%1= %2 to %3").arg(QLatin1String(names[k])).arg(lo[k], 0, 'g').arg(hi[k], 0, 'g'), 2, true);
    }
}

// ---- stream ----

void PlotItemScaleBox::describeLayout(didodave::SaveLayout& layout) {
    // Every setting, in one block of version 0; the text, line, axes, faces and labels objects
    // write their own saved forms at their places.
    layout.block(QStringLiteral("PlotItemScaleBox"), 0).field(
        [this](QDataStream& stream) {
            // The order of writing here is the format: the reader below takes the values in
            // exactly this sequence. A change on one side needs the same change on the other.
            stream << autoRange_ << min_.x() << min_.y() << min_.z() << max_.x() << max_.y() << max_.z() << margin_;
            rangeCaption_.save(stream);
            stream << showAxes_ << showAxesLabels_;
            axes_.save(stream);
            stream << showBox_;
            faces_.save(stream);
            stream << showMinor_ << showMajor_ << autoMinor_ << autoMajor_ << minor_ << major_;
            minorLine_.save(stream);
            majorLine_.save(stream);
            stream << showLabels_;
            labels_.save(stream);
            stream << autoExponent_ << qint32(exponent_);
            labelLine_.save(stream);
            stream << showFront_;
            scaleCaption_.save(stream);
        },
        [this](QDataStream& stream) {
            // The values are read into locals before anything is applied. If a check throws
            // halfway, the item has not been touched; the changes happen only in the function
            // returned at the end.
            const QString what = QStringLiteral("PlotItemScaleBox");
            bool autoRange = true, axesOn = false, axesLabels = true, box = true, minorOn = true, majorOn = true,
                 autoMinor = true, autoMajor = true, labelsOn = true, autoExponent = true, front = false;
            DVect lo, hi;
            double margin = 0.0, minor = 0.0, major = 0.0;
            qint32 exponent = 0;
            LegendText range, scale;
            // Starts from the current axes, so whatever restore does not set keeps this item's
            // look.
            DI2Axes axes = axes_;
            AttLine minorLine, majorLine, labelLine;
            DI2Labels labels = labels_;
            stream >> autoRange >> lo.x() >> lo.y() >> lo.z() >> hi.x() >> hi.y() >> hi.z() >> margin;
            checkStream(stream, what);
            range.restore(stream);
            stream >> axesOn >> axesLabels;
            checkStream(stream, what);
            axes.restore(stream);
            stream >> box;
            checkStream(stream, what);
            // The faces are read into a scratch object to find where their data ends, and the
            // bytes are kept. They are replayed into faces_ when the settings are applied, so
            // reading them here does not disturb the item.
            const QByteArray faces = SaveLayout::takeBytes(stream, [](QDataStream& s) {
                DI2Polygons scratch;
                scratch.restore(s);
            });
            stream >> minorOn >> majorOn >> autoMinor >> autoMajor >> minor >> major;
            checkStream(stream, what);
            minorLine.restore(stream);
            majorLine.restore(stream);
            stream >> labelsOn;
            checkStream(stream, what);
            labels.restore(stream);
            stream >> autoExponent >> exponent;
            checkStream(stream, what);
            labelLine.restore(stream);
            stream >> front;
            checkStream(stream, what);
            scale.restore(stream);
            if (!std::isfinite(margin) || !std::isfinite(minor) || !std::isfinite(major))
                throw kavoro::Exception(QStringLiteral("scalebox: a margin or interval is not a number."));
            // Each value as its setter takes it; the stored exponent last, so that it wins over
            // the one the range and the automatic switch work out.
            return SaveLayout::Apply([=, this, &stream] {
                // Read values are captured by copy, but the stream by reference, so this function
                // has to run while the stream still exists.
                setAutoRange(autoRange);
                setModelMin(lo);
                setModelMax(hi);
                setRangeMargin(margin);
                setRangeCaption(range);
                setShowAxes(axesOn);
                setShowAxesLabels(axesLabels);
                // Only the three colours are taken over from the axes that were read; position and
                // lengths are set anew in each renderAxes.
                for (int k = 0; k < 3; ++k) setAxisColor(k, axes.color(k));
                setShowBox(box);
                SaveLayout::readTaken(stream, faces, [this](QDataStream& s) { faces_.restore(s); });
                setShowGridMinor(minorOn);
                setShowGridMajor(majorOn);
                // The automatic switches go before the intervals, because turning one on
                // recomputes the interval. With a switch off, the stored interval set next is the
                // one that stays.
                setAutoGridMinor(autoMinor);
                setAutoGridMajor(autoMajor);
                setGridMinorScale(minor);
                setGridMajorScale(major);
                setMinorLine(minorLine);
                setMajorLine(majorLine);
                setShowLabels(labelsOn);
                // Assigned directly and cleared, like in clone: the look is wanted, the entries
                // are made during drawing.
                labels_ = labels;
                labels_.clear();
                // Switching this off resets the exponent to 0, so the stored exponent would be
                // lost if it were set before this line.
                setAutoExponent(autoExponent);
                setLabelLine(labelLine);
                setShowFront(front);
                setScaleCaption(scale);
                updateGeometry();
                setExponent(exponent);
            });
        });
}

// Reads the versioned form, 1 to 5, in which each later version adds values at the end or replaces
// how some of them are written. As in describeLayout, everything goes into locals first and the
// members are assigned only when all reads and checks have passed.
void PlotItemScaleBox::restoreEarlierContents(QDataStream& stream) {
    const QString what = QStringLiteral("scalebox");
    qint32 version = 0, exponent = 0;
    bool autoRange = true, box = true, front = false, minorOn = true, majorOn = true, labels = true, autoMinor = true,
         autoMajor = true, autoExponent = true;
    DVect lo, hi;
    double margin = 0, minor = 0, major = 0;
    stream >> version;
    checkStream(stream, what);
    // Checked before anything else is read, since the version decides how many values follow.
    if (version < 1 || version > 5) throw kavoro::Exception(QStringLiteral("scalebox: unknown version %1."), version);
    stream >> autoRange >> lo.x() >> lo.y() >> lo.z() >> hi.x() >> hi.y() >> hi.z() >> margin >> box >> front >> minorOn >>
        majorOn >> labels >> autoMinor >> autoMajor >> minor >> major >> autoExponent >> exponent;
    checkStream(stream, what);
    LegendText range, scale;
    range.restore(stream);
    scale.restore(stream);
    // The axes came with the second version.
    bool axes = false, axesLabels = true;
    if (version >= 2) {
        stream >> axes >> axesLabels;
        checkStream(stream, what);
    }
    // The pens came with the third version, their dash patterns with the fourth; older blocks
    // keep the defaults.
    AttLine lines[3] = {minorLine_, majorLine_, labelLine_};
    if (version >= 4) {
        for (AttLine& line : lines) line.restore(stream);
    } else if (version == 3) {
        // Version 3 stored a pen as switch, packed colour and width. The dash pattern is not in
        // the stream then, so it keeps the value from the current pen.
        for (AttLine& line : lines) {
            quint32 rgba = 0;
            qint32 width = 0;
            stream >> line.on >> rgba >> width;
            checkStream(stream, what);
            line.color = QColor::fromRgba(rgba);
            line.width = std::clamp(int(width), 1, 20);
        }
    }
    // So did the colours of the faces and of the arrows; from the fifth version the faces
    // write their own look (culling, outline and palette).
    QColor colors[6];
    // Entries 0 to 2 are the faces and 3 to 5 the arrows. They start with the current colours,
    // which remain for versions that store none.
    for (int i = 0; i < 3; ++i) colors[i] = faces_.colors().getColor(i);
    for (int k = 0; k < 3; ++k) colors[3 + k] = axes_.color(k);
    AttPolygons faceLook = faces_.polygonAttribute();
    // A scratch palette set up like the one in the constructor, so a version 5 palette can be read
    // without changing faces_ before the remaining data has been checked.
    AttList palette(faces_.colors().name());
    palette.setIndexMode(true);
    palette.setListLength(3);
    palette.assign(faces_.colors());
    if (version >= 5) {
        faceLook.restore(stream);
        palette.restore(stream);
        for (int i = 0; i < 3; ++i) colors[i] = palette.getColor(i);
    }
    if (version >= 3) {
        // From version 5 the face colours have already come with the palette, so only three arrow
        // colours follow. Versions 3 and 4 store all six in a row, faces first.
        for (QColor& c : version >= 5 ? std::span<QColor>(colors + 3, 3) : std::span<QColor>(colors, 6)) {
            quint32 rgba = 0;
            stream >> rgba;
            checkStream(stream, what);
            c = QColor::fromRgba(rgba);
        }
    }
    // The labels' font and colours came with the fourth version.
    DI2Labels labelLook = labels_;
    if (version >= 4) labelLook.restore(stream);
    if (!std::isfinite(margin) || !std::isfinite(minor) || !std::isfinite(major))
        throw kavoro::Exception(QStringLiteral("scalebox: a margin or interval is not a number."));
    // The members are written directly, without the setters. The limits that the setters would
    // apply are therefore repeated here for the margin and the two intervals.
    autoRange_ = autoRange;
    min_ = lo;
    max_ = hi;
    margin_ = std::max(0.0, margin);
    showBox_ = box;
    showFront_ = front;
    showMinor_ = minorOn;
    showMajor_ = majorOn;
    showLabels_ = labels;
    autoMinor_ = autoMinor;
    autoMajor_ = autoMajor;
    minor_ = std::max(1e-20, minor);
    major_ = std::max(1e-20, major);
    autoExponent_ = autoExponent;
    rangeCaption_ = range;
    scaleCaption_ = scale;
    showAxes_ = axes;
    showAxesLabels_ = axesLabels;
    minorLine_ = lines[0];
    majorLine_ = lines[1];
    labelLine_ = lines[2];
    faces_.setPolygonAttribute(faceLook);
    // Puts the colours back into the palette whichever way they were read: from single values in
    // versions 3 and 4, from the palette itself in version 5, or unchanged before that.
    for (int i = 0; i < 3; ++i) palette.setColor(i, colors[i]);
    faces_.colors().assign(palette);
    for (int k = 0; k < 3; ++k) axes_.setColor(k, colors[3 + k]);
    labels_ = labelLook;
    labels_.clear();
    // The derived centre, half-size and automatic intervals have to be renewed by hand, as the
    // direct assignments above did not trigger it.
    updateGeometry();
    // The stored exponent wins over the one just computed.
    exponent_ = exponent;
}

// ---- command phrase ----

namespace {

QString onOff(bool on) { return on ? QStringLiteral("on") : QStringLiteral("off"); }
// The shortest text that reads back as the same number, so that a listing loses nothing.
QString number(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

// An interval given by command: held at single precision, never below 1e-20.
double commandInterval(double v) { return std::max(1e-20, double(float(v))); }

} // namespace

// Takes keywords as long as they match and reports whether there was at least one. isKeyword
// returns 0 on a match and counts the listed words from 1, which the switch relies on; a word
// added to a list shifts the cases after it.
bool PlotItemScaleBox::modifyPhrase(Parse& parser) {
    bool any = false;
    unsigned index = 0;
    while (parser.isKeyword(QStringLiteral("ranges^cale,axess^cale,boxs^cale,grids^cale"), &index) == 0) {
        any = true;
        switch (index) {
        case 1: modifyRange(parser); break;
        case 2: {
            setShowAxes(parser.toBool());
            unsigned word = 0;
            // The words after axesscale may come in any order and number. Words 2 to 4 are the
            // colours, so subtracting 2 gives the axis 0 to 2.
            while (parser.isKeyword(QStringLiteral("label,xc^olor,yc^olor,zc^olor"), &word) == 0) {
                if (word == 1) setShowAxesLabels(parser.toBool());
                else setAxisColor(int(word) - 2, Legend::readColor(parser));
            }
            break;
        }
        case 3:
            setShowBox(parser.toBool());
            // The fill of one pair of opposite faces: its number 1..3, then the colour.
            while (parser.isKeyword(QStringLiteral("col^or")) == 0) {
                // The commands count the face pairs from 1, the palette from 0. Pair 1 is the y
                // faces, 2 the x faces and 3 the z faces.
                const int face = parser.toInt(1, 3);
                setFaceColor(face - 1, Legend::readColor(parser));
            }
            break;
        default: modifyGrid(parser); break;
        }
    }
    return any;
}

void PlotItemScaleBox::modifyRange(Parse& parser) {
    unsigned index = 0;
    while (parser.isKeyword(QStringLiteral("autorange,minimum,maximum,margin,caption"), &index) == 0) {
        switch (index) {
        case 1: setAutoRange(parser.toBool()); break;
        // The corners are stored whatever the state of autorange, but while that is on, the next
        // renderMore replaces them with the model's extent. A fixed range needs autorange off as
        // well.
        case 2: setModelMin(parser.toDVect3()); break;
        case 3: setModelMax(parser.toDVect3()); break;
        case 4: setRangeMargin(parser.toDouble()); break;
        default: {
            bool read = false;
            // Each round starts again from the stored caption, so a word builds on what the words
            // before it have set. If not even one word could be read, the error is raised, with a
            // code that tells a leftover token from the end of the input.
            for (LegendText t = rangeCaption_; Legend::readTextWord(t, parser); t = rangeCaption_) {
                setRangeCaption(t);
                read = true;
            }
            if (!read) parser.checkError(parser.isToken() ? 2 : 1);
            break;
        }
        }
    }
}

void PlotItemScaleBox::modifyGrid(Parse& parser) {
    unsigned index = 0;
    while (parser.isKeyword(QStringLiteral("maj^or,min^or,lab^el,fr^ont,cap^tion"), &index) == 0) {
        switch (index) {
        case 1:
        // Both grids use the same words, so one branch handles them and the flag selects the
        // setters and the pen.
        case 2: {
            const bool major = index == 1;
            if (major) setShowGridMajor(parser.toBool());
            else setShowGridMinor(parser.toBool());
            // The switch, a number and the pen's words are tried in turn until none fits, so they
            // can be mixed in any order. A number does not turn autoscale off.
            for (;;) {
                double interval = 0.0;
                if (parser.isKeyword(QStringLiteral("autos^cale")) == 0) {
                    if (major) setAutoGridMajor(parser.toBool());
                    else setAutoGridMinor(parser.toBool());
                } else if (parser.isDouble(&interval) == 0) {
                    if (major) setGridMajorScale(commandInterval(interval));
                    else setGridMinorScale(commandInterval(interval));
                } else if (!modifyLine(parser, major ? &PlotItemScaleBox::majorLine_ : &PlotItemScaleBox::minorLine_)) {
                    break;
                }
            }
            break;
        }
        case 3:
            setShowLabels(parser.toBool());
            for (;;) {
                int exponent = 0;
                // The order within the command counts here: autoscale off sets the exponent to 0,
                // so a number has to follow it to last.
                if (parser.isKeyword(QStringLiteral("autos^cale")) == 0) setAutoExponent(parser.toBool());
                else if (parser.isInt(&exponent) == 0) setExponent(exponent);
                else if (!modifyLabels(parser) && !modifyLine(parser, &PlotItemScaleBox::labelLine_)) break;
            }
            break;
        case 4: setShowFront(parser.toBool()); break;
        default: {
            bool read = false;
            for (LegendText t = scaleCaption_; Legend::readTextWord(t, parser); t = scaleCaption_) {
                setScaleCaption(t);
                read = true;
            }
            if (!read) parser.checkError(parser.isToken() ? 2 : 1);
            break;
        }
        }
    }
}

// Applies one word at a time through setLine, which limits the width and announces the change. The
// copy is taken again from the member after each word. Returns false if no word belonged to a pen,
// which lets the caller end its loop.
bool PlotItemScaleBox::modifyLine(Parse& parser, AttLine PlotItemScaleBox::*line) {
    bool any = false;
    for (AttLine l = this->*line; Legend::readLineWord(l, parser); l = this->*line) {
        setLine(line, l);
        any = true;
    }
    return any;
}

bool PlotItemScaleBox::modifyLabels(Parse& parser) {
    unsigned index = 0;
    if (parser.isKeyword(QStringLiteral("xc^olor,yc^olor,zc^olor,text"), &index) != 0) return false;
    // The first three words are the colours of the labels along x, y and z. The fourth, text,
    // opens the list of font words below.
    if (index <= 3) {
        setLabelsColor(int(index) - 1, Legend::readColor(parser));
        return true;
    }
    // The font's words in any order.  A style word is the font's only with a number after
    // it, so that a line's style may follow.
    for (;;) {
        LegendText look = labels_.text();
        // Looks one token past the word about to be read. For "style 2" that is a number, so the
        // style is the font's; for a style word followed by a name it is not, and the word is left
        // to modifyLine. Past the end, value returns an empty string, which is no number.
        const QString next = parser.tokens().value(parser.position() + 1);
        bool number = false;
        next.toInt(&number);
        if (parser.isKeyword(number ? QStringLiteral("si^ze,f^amily,st^yle") : QStringLiteral("si^ze,f^amily"), &index) != 0)
            break;
        if (index == 1) look.size = parser.toInt(1, 1000);
        else if (index == 2) look.family = parser.toString();
        else look.style = parser.toInt(0, 3);
        setLabelsText(look);
    }
    return true;
}

QStringList PlotItemScaleBox::phraseSwitches() const {
    // Numbers are written in the shortest form that reads back exactly, so the corners survive a
    // round trip through the listing.
    const auto vec = [](const DVect& v) {
        return QStringLiteral("%1,%2,%3").arg(number(v.x()), number(v.y()), number(v.z()));
    };
    QStringList list;
    // The list follows the grammar of modifyPhrase: the words of a group come after its leading
    // keyword. The switches autorange and autoscale stand before the values they govern, which
    // matters most for the exponent, since switching its autoscale off resets it.
    list << QStringLiteral("rangescale") << QStringLiteral("autorange ") + onOff(autoRange_)
         << QStringLiteral("min ") + vec(min_) << QStringLiteral("max ") + vec(max_)
         << QStringLiteral("margin ") + number(margin_) << QStringLiteral("caption") << Legend::textPhrase(rangeCaption_);
    list << QStringLiteral("axesscale ") + onOff(showAxes_) << QStringLiteral("label ") + onOff(showAxesLabels_);
    static const char* const axisWords[3] = {"xcolor ", "ycolor ", "zcolor "};
    for (int k = 0; k < 3; ++k) list << QLatin1String(axisWords[k]) + Legend::colorWord(axisColor(int(k)));
    list << QStringLiteral("boxscale ") + onOff(showBox_);
    for (int i = 0; i < 3; ++i) list << QStringLiteral("color %1 ").arg(i + 1) + Legend::colorWord(faceColor(i));
    list << QStringLiteral("gridscale") << QStringLiteral("major ") + onOff(showMajor_)
         << QStringLiteral("autoscale ") + onOff(autoMajor_) << number(major_) << Legend::linePhrase(majorLine_)
         << QStringLiteral("minor ") + onOff(showMinor_) << QStringLiteral("autoscale ") + onOff(autoMinor_)
         << number(minor_) << Legend::linePhrase(minorLine_) << QStringLiteral("label ") + onOff(showLabels_)
         << QStringLiteral("autoscale ") + onOff(autoExponent_) << QString::number(exponent_)
         << QStringLiteral("text size %1").arg(labels_.text().size)
         << QStringLiteral("family ") + quoteText(labels_.text().family)
         << QStringLiteral("style %1").arg(labels_.text().style);
    // The same colour words as for the arrows, but standing after the label keyword they apply to
    // the values along the axes.
    for (int k = 0; k < 3; ++k) list << QLatin1String(axisWords[k]) + Legend::colorWord(labels_.color(k));
    list << Legend::linePhrase(labelLine_) << QStringLiteral("front ") + onOff(showFront_) << QStringLiteral("caption") << Legend::textPhrase(scaleCaption_);
    return list;
}

// ---- attribute controls ----

namespace {

// A row titled title on parent, or inside owner's content area when an owner is given.
AttributeWidget* addGroup(QWidget* parent, AttributeWidget* owner, const QString& title, const QString& help) {
    // With an owner the row is created without a parent and handed to the owner's content area
    // instead. The title also becomes the object name, and adding a sub-row opens the owner.
    auto* row = new AttributeWidget(title, owner != nullptr ? nullptr : parent);
    row->setObjectName(title);
    row->setWhatsThis(help);
    if (owner != nullptr) {
        owner->addContentWidget(row);
        owner->setOpen(true);
    }
    return row;
}

// Calls refresh whenever the item changes while the tool lives, with the tool's own signals
// blocked, so that showing a value never sets it again.
template <class Refresh>
void follow(PlotItemScaleBox* item, QWidget* tool, Refresh refresh) {
    QObject::connect(item, &PlotItem::changed, tool, [tool, refresh] {
        // The blocker acts until the end of this call. Without it, writing the value into the tool
        // would fire its signal and call the setter again.
        const QSignalBlocker block(tool);
        refresh();
    });
}

// Keeps tool enabled exactly while on answers true for the item's current settings.
template <class On>
void enableWhile(PlotItemScaleBox* item, QWidget* tool, On on) {
    // Set once at the start as well, because the signal only comes with the next change.
    tool->setEnabled(on());
    QObject::connect(item, &PlotItem::changed, tool, [tool, on] { tool->setEnabled(on()); });
}

void boolTool(AttributeWidget* row, PlotItemScaleBox* item, bool (PlotItemScaleBox::*get)() const,
              void (PlotItemScaleBox::*set)(bool)) {
    // The path is a circle that closes quietly: the box calls the setter, the setter emits
    // changed, and follow writes the value back with the box's signals blocked.
    QCheckBox* box = row->addBoolTool((item->*get)());
    QObject::connect(box, &QCheckBox::toggled, item, set);
    follow(item, box, [box, item, get] { box->setChecked((item->*get)()); });
}

// The pen's switch, width, colour and dash pattern on row, each following the item.
void penTools(AttributeWidget* row, PlotItemScaleBox* item, const AttLine& (PlotItemScaleBox::*get)() const,
              void (PlotItemScaleBox::*set)(const AttLine&)) {
    const AttLine& now = (item->*get)();
    QCheckBox* on = row->addBoolTool(now.on);
    on->setObjectName(QStringLiteral("penOn"));
    QSpinBox* width = row->addIntTool(now.width, 1, 20);
    width->setObjectName(QStringLiteral("penWidth"));
    width->setToolTip(QStringLiteral("Line width in pixels"));
    ColorButton* color = row->addColorTool(now.color);
    color->setObjectName(QStringLiteral("penColor"));
    QComboBox* style = row->addListTool(AttLine::styleNames(), int(now.style));
    style->setObjectName(QStringLiteral("penStyle"));
    // Takes the current pen, changes one field and sets the whole pen, so the other three fields
    // keep what was last set by command or stream. The connections below hold copies of this
    // function, because they outlive the call to penTools.
    const auto edit = [item, get, set](auto change) {
        AttLine line = (item->*get)();
        change(line);
        (item->*set)(line);
    };
    QObject::connect(on, &QCheckBox::toggled, item, [edit](bool b) { edit([b](AttLine& l) { l.on = b; }); });
    QObject::connect(width, &QSpinBox::valueChanged, item, [edit](int v) { edit([v](AttLine& l) { l.width = v; }); });
    QObject::connect(color, &ColorButton::colorChanged, item,
                     [edit](const QColor& c) { edit([c](AttLine& l) { l.color = c; }); });
    follow(item, on, [on, item, get] { on->setChecked((item->*get)().on); });
    follow(item, width, [width, item, get] { width->setValue((item->*get)().width); });
    QObject::connect(style, &QComboBox::currentIndexChanged, item,
                     [edit](int v) { edit([v](AttLine& l) { l.style = AttLine::Style(std::clamp(v, 0, 3)); }); });
    follow(item, color, [color, item, get] { color->setColor((item->*get)().color); });
    follow(item, style, [style, item, get] { style->setCurrentIndex(int((item->*get)().style)); });
}

// The labels' font (size, family, style) and their colour per axis, in two rows inside the
// labels' group, each following the item.
void labelTools(QWidget* content, AttributeWidget* group, PlotItemScaleBox* item) {
    AttributeWidget* row = addGroup(content, group, QStringLiteral("Text"),
                                    QStringLiteral("Specifies\\indicates the font of the value labels: size in "
                                                   "thousandths of the view's smaller side, family and style."));
    const LegendText& now = item->labels().text();
    QSpinBox* size = row->addIntTool(now.size, 1, 1000);
    size->setObjectName(QStringLiteral("labelSize"));
    QLineEdit* family = row->addTextTool(now.family);
    family->setObjectName(QStringLiteral("labelFamily"));
    // The position in this list is the style number: bit 0 means bold and bit 1 italic, so 3 is
    // both.
    QComboBox* style = row->addListTool({QStringLiteral("Normal"), QStringLiteral("Bold"), QStringLiteral("Italic"),
                                         QStringLiteral("Bold italic")},
                                        now.style);
    style->setObjectName(QStringLiteral("labelStyle"));
    const auto edit = [item](auto change) {
        LegendText look = item->labels().text();
        change(look);
        item->setLabelsText(look);
    };
    QObject::connect(size, &QSpinBox::valueChanged, item, [edit](int v) { edit([v](LegendText& t) { t.size = v; }); });
    // Waits for the end of editing, so a half-typed family name does not take effect. An empty
    // name is ignored and leaves the font as it was.
    QObject::connect(family, &QLineEdit::editingFinished, item, [edit, family] {
        const QString name = family->text().trimmed();
        if (!name.isEmpty()) edit([name](LegendText& t) { t.family = name; });
    });
    QObject::connect(style, &QComboBox::currentIndexChanged, item,
                     [edit](int v) { edit([v](LegendText& t) { t.style = v & 3; }); });
    follow(item, size, [size, item] { size->setValue(item->labels().text().size); });
    follow(item, family, [family, item] { family->setText(item->labels().text().family); });
    follow(item, style, [style, item] { style->setCurrentIndex(item->labels().text().style); });

    row = addGroup(content, group, QStringLiteral("Colors"),
                   QStringLiteral("Specifies\\indicates the colour of the value labels along the x, y and z axes."));
    static const char* const axisNames[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        ColorButton* color = row->addColorTool(item->labels().color(k));
        color->setObjectName(QStringLiteral("labelColor%1").arg(k + 1));
        color->setToolTip(QStringLiteral("Labels along the %1 axis").arg(QLatin1String(axisNames[k])));
        QObject::connect(color, &ColorButton::colorChanged, item, [item, k](const QColor& c) { item->setLabelsColor(k, c); });
        follow(item, color, [color, item, k] { color->setColor(item->labels().color(k)); });
    }
    row->addStretchTool(1);
}

constexpr double kLargest = std::numeric_limits<double>::max();

} // namespace

// Adds a legend row for the scale and one for the range from a small table. The getter and setter
// pointers are copied into the functions, since the table is gone when they are called later.
void PlotItemScaleBox::addCaptionControls(AttributeWidget* row) {
    const struct {
        const char* title;
        const char* help;
        const LegendText& (PlotItemScaleBox::*get)() const;
        void (PlotItemScaleBox::*set)(const LegendText&);
    } looks[2] = {{"Scale", "Specifies\\indicates whether and how the legend shows the major interval and the exponent",
                   &PlotItemScaleBox::scaleCaption, &PlotItemScaleBox::setScaleCaption},
                  {"Range", "Specifies\\indicates whether and how the legend shows the box's range along x, y and z",
                   &PlotItemScaleBox::rangeCaption, &PlotItemScaleBox::setRangeCaption}};
    for (const auto& look : looks) {
        const auto get = look.get;
        const auto set = look.set;
        const LegendTextRow line = addLegendTextRow(
            row, QString::fromLatin1(look.title), QString::fromLatin1(look.help), [this, get] { return (this->*get)(); },
            [this, set](const LegendText& t) { (this->*set)(t); });
        // The row is the receiver, so the connection ends when the row is deleted.
        connect(this, &Entity::changed, line.row, line.refresh);
    }
    row->setOpen(true);
}

void PlotItemScaleBox::addControls(QWidget* content) {
    using Self = PlotItemScaleBox;
    AttributeWidget* row = addGroup(content, nullptr, QStringLiteral("Box"),
                                    QStringLiteral("Specifies\\indicates the display state of the box.  Contains "
                                                   "sub-attributes for specification of: colors, fill, wireframe (on "
                                                   "or off, thickness), backface culling, lighting, offset, and "
                                                   "cutline."));
    boolTool(row, this, &Self::showBox, &Self::setShowBox);
    // The order of the three buttons is that of the palette, y, x, z, which the tool tip spells
    // out. The buttons are enabled only while the box itself is shown.
    for (int i = 0; i < 3; ++i) {
        ColorButton* color = row->addColorTool(faceColor(i));
        color->setObjectName(QStringLiteral("faceColor%1").arg(i + 1));
        color->setToolTip(QStringLiteral("Fill of the %1 faces").arg(QLatin1String(i == 0 ? "y" : (i == 1 ? "x" : "z"))));
        connect(color, &ColorButton::colorChanged, this, [this, i](const QColor& c) { setFaceColor(i, c); });
        follow(this, color, [color, this, i] { color->setColor(faceColor(i)); });
        enableWhile(this, color, [this] { return showBox_; });
    }
    row->addStretchTool(1);

    // A grid: its switch and pen, and inside it its interval, automatic or typed in.
    struct Grid {
        const char* title;
        const char* kind;
        bool (Self::*shown)() const;
        void (Self::*show)(bool);
        const AttLine& (Self::*line)() const;
        void (Self::*setPen)(const AttLine&);
        bool (Self::*automatic)() const;
        void (Self::*setAutomatic)(bool);
        double (Self::*interval)() const;
        void (Self::*setInterval)(double);
    };
    const Grid grids[2] = {{"Minor grid", "minor", &Self::showGridMinor, &Self::setShowGridMinor, &Self::minorLine,
                            &Self::setMinorLine, &Self::autoGridMinor, &Self::setAutoGridMinor, &Self::gridMinorScale,
                            &Self::setGridMinorScale},
                           {"Major grid", "major", &Self::showGridMajor, &Self::setShowGridMajor, &Self::majorLine,
                            &Self::setMajorLine, &Self::autoGridMajor, &Self::setAutoGridMajor, &Self::gridMajorScale,
                            &Self::setGridMajorScale}};
    // One pass for each grid, with the table supplying the matching getters and setters. The
    // pointers used in the connections are copied first, because g does not live as long as the
    // controls.
    for (const Grid& g : grids) {
        row = addGroup(content, nullptr, QString::fromLatin1(g.title),
                       QStringLiteral("Specifies\\indicates the display state of the %1 grid.  Contains sub-attributes "
                                      "for specification of: line color, style, and thickness, and grid scaling")
                           .arg(QLatin1String(g.kind)));
        boolTool(row, this, g.shown, g.show);
        row->addStretchTool(1);
        penTools(row, this, g.line, g.setPen);
        // The grid's pen is edited only while the grid shows.
        const auto gridShown = g.shown;
        // Finds the tools that penTools has just named. Only direct children are searched, and the
        // call has to come after penTools, otherwise nothing would be found and the pen would stay
        // enabled with the grid hidden.
        for (const char* tool : {"penOn", "penWidth", "penColor", "penStyle"})
            if (auto* w = row->findChild<QWidget*>(QLatin1String(tool), Qt::FindDirectChildrenOnly))
                enableWhile(this, w, [this, gridShown] { return (this->*gridShown)(); });
        AttributeWidget* scale = addGroup(content, row, QStringLiteral("Scale"),
                                          QStringLiteral("Specifies\\indicates auto or manual grid scaling.  When "
                                                         "unchecked (manual scaling), the interval value may be set by "
                                                         "the user"));
        boolTool(scale, this, g.automatic, g.setAutomatic);
        scale->addLabelTool(QStringLiteral("auto, Interval="));
        // The field takes any double, and the setter raises values below 1e-20 to that limit. The
        // changed signal then writes the value really in use back into the field.
        DoubleEdit* field = scale->addDoubleTool((this->*g.interval)(), -kLargest, kLargest);
        const auto set = g.setInterval;
        const auto get = g.interval;
        connect(field, &DoubleEdit::doubleChanged, this, [this, set](const double& v) { (this->*set)(v); });
        follow(this, field, [field, this, get] { field->setDouble((this->*get)()); });
        // The interval is typed in only while it is not automatic, the scale set only while
        // the grid shows.
        const auto automatic = g.automatic;
        const auto shown = g.shown;
        enableWhile(this, field, [this, automatic] { return !(this->*automatic)(); });
        enableWhile(this, scale, [this, shown] { return (this->*shown)(); });
    }

    row = addGroup(content, nullptr, QStringLiteral("Front?"),
                   QStringLiteral("Specifies\\indicates whether to render the box front (unchecked = off)"));
    boolTool(row, this, &Self::showFront, &Self::setShowFront);
    row->addStretchTool(1);

    row = addGroup(content, nullptr, QStringLiteral("Labels"),
                   QStringLiteral("Specifies\\indicates whether to include labels for the values at each major grid "
                                  "interval.  Contains sub-attributes for specification of: line color, style, "
                                  "and thickness, text size, font, and style, colors, and a toggle for exponiential "
                                  "notation "));
    boolTool(row, this, &Self::showLabels, &Self::setShowLabels);
    row->addStretchTool(1);
    // The label pen is not tied to the labels' switch, so it stays editable while the labels are
    // hidden.
    penTools(row, this, &Self::labelLine, &Self::setLabelLine);
    labelTools(content, row, this);
    AttributeWidget* sub = addGroup(content, row, QStringLiteral("Exponent"),
                                    QStringLiteral("Specifies\\indicates auto or manual use of exponential labeling.  "
                                                   "When unchecked (manual), the exponent value may be set by the user"));
    boolTool(sub, this, &Self::autoExponent, &Self::setAutoExponent);
    sub->addLabelTool(QStringLiteral("auto, value="));
    // The range of -100 to 100 belongs to this field alone; a command may set an exponent outside
    // it. The field then shows its nearest limit, and because its signals are blocked during the
    // refresh, the item keeps its own value.
    QSpinBox* exponent = sub->addIntTool(exponent_, -100, 100);
    sub->addStretchTool(1);
    connect(exponent, &QSpinBox::valueChanged, this, &Self::setExponent);
    follow(this, exponent, [exponent, this] { exponent->setValue(exponent_); });
    enableWhile(this, exponent, [this] { return !autoExponent_; });

    // The dependent rows of the arrows and of the range take their enabled state from the
    // current settings, which building the pane leaves as they are.
    row = addGroup(content, nullptr, QStringLiteral("Arrows"),
                   QStringLiteral("Specifies\\indicates whether to include axis-labeled arrows on the item.  Contains "
                                  "sub-attributes for specification of: axis colors and label inclusion."));
    boolTool(row, this, &Self::showAxes, &Self::setShowAxes);
    row->addStretchTool(1);
    sub = addGroup(content, row, QStringLiteral("Labels"),
                   QStringLiteral("Specifies\\indicates whether to display axis labels for the axis arrows appearing on "
                                  "the item."));
    boolTool(sub, this, &Self::showAxesLabels, &Self::setShowAxesLabels);
    sub->addStretchTool(1);
    // Both the label switch and the three colour rows below are enabled only while the arrows are
    // shown.
    enableWhile(this, sub, [this] { return showAxes_; });
    static const char* const axisNames[3] = {"x", "y", "z"};
    for (int k = 0; k < 3; ++k) {
        const QString name = QLatin1String(axisNames[k]);
        sub = addGroup(content, row, name.toUpper() + QStringLiteral(" Color"),
                       QStringLiteral("Specifies\\indicates the %1-axis color.").arg(name));
        ColorButton* color = sub->addColorTool(axisColor(int(k)));
        sub->addStretchTool(1);
        connect(color, &ColorButton::colorChanged, this, [this, k](const QColor& c) { setAxisColor(k, c); });
        follow(this, color, [color, this, k] { color->setColor(axisColor(int(k))); });
        enableWhile(this, sub, [this] { return showAxes_; });
    }

    row = addGroup(content, nullptr, QStringLiteral("Range"),
                   QStringLiteral("Specifies\\indicates automatic or manual control of the grid range.  Sub-attributes "
                                  "provide specification of: the minimum  and maximum x, y, and z values for the grid, "
                                  "and the grid margin (its size and distance from the model items plotted"));
    boolTool(row, this, &Self::autoRange, &Self::setAutoRange);
    row->addLabelTool(QStringLiteral("auto, Margin="));
    // The margin stays editable with an automatic range too, since updateGeometry adds it to the
    // corners in both cases.
    DoubleEdit* margin = row->addDoubleTool(margin_, -kLargest, kLargest);
    connect(margin, &DoubleEdit::doubleChanged, this, [this](const double& v) { setRangeMargin(v); });
    follow(this, margin, [margin, this] { margin->setDouble(margin_); });
    const struct {
        const char* title;
        const char* which;
        const DVect& (Self::*get)() const;
        void (Self::*set)(const DVect&);
    } corners[2] = {{"Min", "minimum", &Self::modelMin, &Self::setModelMin},
                    {"Max", "maximum", &Self::modelMax, &Self::setModelMax}};
    for (const auto& c : corners) {
        sub = addGroup(content, row, QString::fromLatin1(c.title),
                       QStringLiteral("Specifies\\indicates the %1 x, y, and z values of the grid's range.")
                           .arg(QLatin1String(c.which)));
        DVectEdit* edit = sub->addDVectTool((this->*c.get)(), -kLargest, kLargest);
        const auto get = c.get;
        const auto set = c.set;
        connect(edit, &DVectEdit::dvectChanged, this, [this, set](const DVect& v) { (this->*set)(v); });
        follow(this, edit, [edit, this, get] { edit->setDVect((this->*get)()); });
        // With an automatic range the corners are only displayed: renderMore sets them from the
        // model, so a value typed in would be overwritten. The changed signal sent from there
        // keeps these fields up to date.
        enableWhile(this, edit, [this] { return !autoRange_; });
    }

    // The controls shared by all plot items come last, below the groups of this item.
    PlotItem::addControls(content);
}

// The help of the labels is appended, because their words are part of this item's command through
// modifyLabels.
QStringList PlotItemScaleBox::getHelp() const {
    return helpLines(QStringLiteral(":/doc/cmd_plotitemscalebox.txt")) + helpLines(QStringLiteral(":/doc/cmd_dilabels.txt"));
}

} // namespace didodave
