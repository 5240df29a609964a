/*
 * Collects coloured vertices into one flat batch per primitive kind and later hands those batches
 * to a render target. The bulk point path writes the arrays directly while the other add functions
 * go through append, and both widen the shared extent as they go. Pick points sit in a list of
 * their own, so one can be added without a drawn primitive. The drawing and picking passes only
 * read this state, and both take faces first, then lines, then points.
 */
#include "displayitem.h"

#include <algorithm>

namespace didodave {

// Keeps the two arrays in step: three floats and four bytes a call, so vertex k has its position
// from xyz[3k] and its colour from rgba[4k]. Pushing to only one of them would shift the colours
// of all later vertices. The extent takes the point as given, before it is narrowed to float.
void DisplayItem::append(Batch& batch, const kavoro::DVect& p, QRgb rgb) {
    batch.xyz.push_back(float(p.x()));
    batch.xyz.push_back(float(p.y()));
    batch.xyz.push_back(float(p.z()));
    batch.rgba.push_back((unsigned char)qRed(rgb));
    batch.rgba.push_back((unsigned char)qGreen(rgb));
    batch.rgba.push_back((unsigned char)qBlue(rgb));
    batch.rgba.push_back((unsigned char)qAlpha(rgb));
    extent_.expandToInclude(p);
}

// The colour is packed once per primitive, not per vertex.
void DisplayItem::addLine(const kavoro::DVect& a, const kavoro::DVect& b, const QColor& color) {
    const QRgb rgb = color.rgba();
    append(lines_, a, rgb);
    append(lines_, b, rgb);
}

void DisplayItem::addTriangle(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c,
                              const QColor& color) {
    const QRgb rgb = color.rgba();
    append(triangles_, a, rgb);
    append(triangles_, b, rgb);
    append(triangles_, c, rgb);
}

// The corners stay four vertices of a quad batch, not two triangles, so primitiveCount can divide
// by 4.
void DisplayItem::addQuad(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c,
                          const kavoro::DVect& d, const QColor& color) {
    const QRgb rgb = color.rgba();
    append(quads_, a, rgb);
    append(quads_, b, rgb);
    append(quads_, c, rgb);
    append(quads_, d, rgb);
}

void DisplayItem::addPoint(const kavoro::DVect& p, const QColor& color) { append(points_, p, color.rgba()); }

// With 2 pick points already held, 5 positions and 3 colours, n is 3: xyz grows by 9 floats, rgba
// by 12 bytes, and the new points take pick indices 2, 3 and 4.
void DisplayItem::addPickedPoints(const std::vector<kavoro::DVect>& positions, const std::vector<QRgb>& colors) {
    const std::size_t n = std::min(positions.size(), colors.size());
    // The arrays grow once for the whole pass and are written in place.
    const std::size_t v = points_.xyz.size(), c = points_.rgba.size();
    points_.xyz.resize(v + 3 * n);
    points_.rgba.resize(c + 4 * n);
    // The write pointers are taken only after both resizes, since growing a vector may move its
    // storage.
    float* xyz = points_.xyz.data() + v;
    unsigned char* rgba = points_.rgba.data() + c;
    for (std::size_t i = 0; i < n; ++i, xyz += 3, rgba += 4) {
        const kavoro::DVect& p = positions[i];
        const QRgb rgb = colors[i];
        xyz[0] = float(p.x());
        xyz[1] = float(p.y());
        xyz[2] = float(p.z());
        rgba[0] = (unsigned char)qRed(rgb);
        rgba[1] = (unsigned char)qGreen(rgb);
        rgba[2] = (unsigned char)qBlue(rgb);
        rgba[3] = (unsigned char)qAlpha(rgb);
        extent_.expandToInclude(p);
    }
    pickPoints_.insert(pickPoints_.end(), positions.begin(), positions.begin() + std::ptrdiff_t(n));
}

// The pick point is not added to the extent; only vertices widen that. The index returned is the k
// that drawPicking adds to its first index.
int DisplayItem::addPickPoint(const kavoro::DVect& p) {
    pickPoints_.push_back(p);
    return int(pickPoints_.size()) - 1;
}

// The sizes are totals, not additions, so this helps most right after clear. One line is 2
// vertices, hence 6 floats and 8 bytes; a quad is 4, hence 12 and 16. Counts must not be negative,
// as the cast to size_t would make them huge.
void DisplayItem::reserve(int lines, int triangles, int quads) {
    lines_.xyz.reserve(size_t(lines) * 6);
    lines_.rgba.reserve(size_t(lines) * 8);
    triangles_.xyz.reserve(size_t(triangles) * 9);
    triangles_.rgba.reserve(size_t(triangles) * 12);
    quads_.xyz.reserve(size_t(quads) * 12);
    quads_.rgba.reserve(size_t(quads) * 16);
}

// Line width and point size are settings, not content, and survive this.
void DisplayItem::clear() {
    for (Batch* b : {&lines_, &triangles_, &quads_, &points_}) {
        b->xyz.clear();
        b->rgba.clear();
    }
    pickPoints_.clear();
    extent_.reset();
}

// Pick points are not counted. Two lines and one quad are 4 / 2 + 4 / 4 = 3 primitives.
qint64 DisplayItem::primitiveCount() const {
    return qint64(points_.vertexCount()) + qint64(lines_.vertexCount() / 2) + qint64(triangles_.vertexCount() / 3) + qint64(quads_.vertexCount() / 4);
}

void DisplayItem::draw(RenderTarget& target, int faceAlpha) const {
    const auto drawBatch = [&target](RenderTarget::Object kind, const Batch& b) {
        if (b.vertexCount() > 0) target.drawArray(kind, b.xyz.data(), b.rgba.data(), b.vertexCount());
    };
    const int previous = target.alpha();
    target.setAlpha(faceAlpha);
    drawBatch(RenderTarget::Quads, quads_);
    drawBatch(RenderTarget::Triangles, triangles_);
    // Restored before the lines and points, which would otherwise be drawn with the face opacity.
    target.setAlpha(previous);
    if (lines_.vertexCount() > 0 && lineWidth_ > 0.0) {
        target.setLineWidth(lineWidth_);
        drawBatch(RenderTarget::Lines, lines_);
        target.setLineWidth(1.0);
    } else {
        drawBatch(RenderTarget::Lines, lines_);
    }
    if (points_.vertexCount() > 0) {
        target.setPointSize(pointSize_);
        drawBatch(RenderTarget::Points, points_);
    }
}

// Runs the same order as draw but with the body colour in place of the stored colours, then adds
// the pick points last.
void DisplayItem::drawPicking(RenderTarget& target, unsigned first, unsigned body, int faceAlpha) const {
    // The primitives in one colour: null colour arrays draw in the current colour.
    target.setColor(RenderTarget::pickColor(body));
    const auto drawBatch = [&target](RenderTarget::Object kind, const Batch& b) {
        if (b.vertexCount() > 0) target.drawArray(kind, b.xyz.data(), nullptr, b.vertexCount());
    };
    // The faces are drawn opaque, but lie where the picture has them: translucent ones behind
    // an opaque face on the same surface.
    const int previous = target.alpha();
    target.setAlpha(faceAlpha);
    drawBatch(RenderTarget::Quads, quads_);
    drawBatch(RenderTarget::Triangles, triangles_);
    target.setAlpha(previous);
    drawBatch(RenderTarget::Lines, lines_);
    if (points_.vertexCount() > 0) {
        target.setPointSize(pointSize_);
        drawBatch(RenderTarget::Points, points_);
    }
    if (pickPoints_.empty()) return;
    std::vector<float> xyz;
    std::vector<unsigned char> rgba;
    xyz.reserve(pickPoints_.size() * 3);
    rgba.reserve(pickPoints_.size() * 4);
    for (std::size_t k = 0; k < pickPoints_.size(); ++k) {
        const kavoro::DVect& p = pickPoints_[k];
        xyz.insert(xyz.end(), {float(p.x()), float(p.y()), float(p.z())});
        // The colour carries the index: with first at 10, the third pick point (k = 2) gets the
        // colour of index 12.
        const QColor c = RenderTarget::pickColor(first + unsigned(k));
        rgba.insert(rgba.end(), {(unsigned char)c.red(), (unsigned char)c.green(), (unsigned char)c.blue(), 255});
    }
    target.setPointSize(kPickPointSize);
    target.drawArray(RenderTarget::Points, xyz.data(), rgba.data(), int(pickPoints_.size()));
}

} // namespace didodave
