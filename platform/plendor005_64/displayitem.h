#pragma once
// The primitives one plot item built, kept in flat arrays (three floats a vertex, four colour
// bytes a vertex) by kind, so a render target draws each kind in one batch and a page of a
// million primitives redraws without one call per primitive.  Regeneration refills the
// arrays; drawing reads them.

#include "rendertarget.h"

#include <QColor>

#include <vector>

namespace didodave {

class DisplayItem {
public:
    // One kind of independent primitives in flat arrays.
    struct Batch {
        std::vector<float> xyz;
        std::vector<unsigned char> rgba;
        int vertexCount() const { return int(xyz.size() / 3); }
    };

    // A line drawn lineWidth() pixels wide; 0 (the default) draws it at the target's width.
    void addLine(const kavoro::DVect& a, const kavoro::DVect& b, const QColor& color);
    void setLineWidth(double pixels) { lineWidth_ = pixels; }
    double lineWidth() const { return lineWidth_; }
    void addTriangle(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c, const QColor& color);
    void addQuad(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c, const kavoro::DVect& d,
                 const QColor& color);
    // A point drawn pointSize() pixels wide.
    void addPoint(const kavoro::DVect& p, const QColor& color);
    // Points with a pick point each, as addPoint and addPickPoint for every one in turn, in one
    // pass: colors holds one packed colour (QColor::rgba) per position (the longer of the two
    // is read only as far as the shorter goes).
    void addPickedPoints(const std::vector<kavoro::DVect>& positions, const std::vector<QRgb>& colors);
    void setPointSize(double pixels) { pointSize_ = pixels; }
    double pointSize() const { return pointSize_; }

    // Picking: an item appends one pick point per object it draws, in drawing order, so the
    // object under the mouse is the index of the nearest pick point on screen (see
    // PlotItem::getObjectNumber).  Answers the index given.
    int addPickPoint(const kavoro::DVect& p);
    const std::vector<kavoro::DVect>& pickPoints() const { return pickPoints_; }
    // Room for that many primitives of each kind, so a regeneration does not reallocate.
    void reserve(int lines, int triangles, int quads);
    // Forgets every primitive (the arrays keep their capacity).
    void clear();

    const Batch& lines() const { return lines_; }
    const Batch& triangles() const { return triangles_; }
    const Batch& quads() const { return quads_; }
    const Batch& points() const { return points_; }
    // Points, lines, triangles and quads together.
    qint64 primitiveCount() const;
    // The box of every vertex (empty when there is none).
    kavoro::Cube<double> extent() const { return extent_; }

    // Hands each non-empty batch to the target in one drawArray call: quads, triangles, lines,
    // points.  The faces (quads and triangles) are drawn with the opacity faceAlpha (0 to
    // 255); lines and points stay opaque, so outlines and markers keep their colour.
    void draw(RenderTarget& target, int faceAlpha = 255) const;

    // The picking pass of the primitives (the target is in picking mode): every primitive in
    // the colour of index body, then each pick point k as a square of kPickPointSize pixels in
    // the colour of index first + k, on top of the faces it lies on.  The faces lie at the depth
    // that draw gives them at that opacity.
    void drawPicking(RenderTarget& target, unsigned first, unsigned body, int faceAlpha = 255) const;
    static constexpr double kPickPointSize = 7.0;

private:
    void append(Batch& batch, const kavoro::DVect& p, QRgb rgb);

    Batch lines_;
    Batch triangles_;
    Batch quads_;
    Batch points_;
    double pointSize_ = 4.0;
    double lineWidth_ = 0.0;
    std::vector<kavoro::DVect> pickPoints_;
    kavoro::Cube<double> extent_;
};

} // namespace didodave
