/*
 * Draws arrays of coloured vertices through the begin, setColor, setVertex and end calls, cutting
 * them first against a region of half-spaces when one is set. Data enters at drawArray, which
 * hands separate points, lines, triangles and quads to drawClipped while the region is non-empty
 * and sends everything else straight through. The setters and the push and pop pair keep the
 * shared state here and then call hooks to report it. The rest are small helpers for pick colours,
 * text placement and point tests.
 */
#include "rendertarget.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "ostrel005_64/exception.h"

namespace didodave {

RenderTarget::~RenderTarget() = default;

// The index is stored plus one, so black stays free and pickIndexOf turns it into -1. Index 256
// becomes code 257, colour (0, 1, 1). Only 24 bits fit: from index 16777215 on, the codes wrap and
// are no longer unique.
QColor RenderTarget::pickColor(unsigned index) {
    const unsigned code = index + 1;
    return QColor(int((code >> 16) & 0xff), int((code >> 8) & 0xff), int(code & 0xff), 255);
}

long long RenderTarget::pickIndexOf(unsigned char red, unsigned char green, unsigned char blue) {
    return ((long long)red << 16 | (long long)green << 8 | (long long)blue) - 1;
}

// Clamping comes before the comparison, so 300 on a target already at 255 calls no hook.
void RenderTarget::setAlpha(int alpha) {
    alpha = std::clamp(alpha, 0, 255);
    if (alpha == alpha_) return;
    alpha_ = alpha;
    onAlphaChanged();
}

void RenderTarget::setClipRegion(const std::vector<ClipHalfSpace>& region) {
    clip_ = region;
    onClipRegionChanged();
}

void RenderTarget::drawClipped(Object kind, const float* xyz, const unsigned char* rgba, int count) {
    const int per = verticesPerPrimitive(kind);
    if (per < 1) return;  // joined kinds are drawn unclipped by the caller
    if (per == 1) {
        // A point is kept whole when it lies in every half-space, else dropped.
        begin(Points);
        // The flag is needed because 0 is itself a valid colour, transparent black, which must
        // still be set when it comes first.
        QRgb last = 0;
        bool haveColor = false;
        for (int i = 0; i < count; ++i) {
            const float* p = xyz + 3 * i;
            const DVect position(p[0], p[1], p[2]);
            bool inside = true;
            for (const ClipHalfSpace& h : clip_)
                if (h.normal.mag2() > 0.0 && h.normal.dot(position) + h.offset < 0.0) {
                    inside = false;
                    break;
                }
            if (!inside) continue;
            if (rgba != nullptr) {
                const unsigned char* c = rgba + 4 * i;
                const QRgb rgb = qRgba(c[0], c[1], c[2], c[3]);
                if (!haveColor || rgb != last) {
                    setColor(QColor::fromRgba(rgb));
                    last = rgb;
                    haveColor = true;
                }
            }
            setVertex(position);
        }
        end();
        return;
    }
    // Vertices left over after the last full primitive are ignored: 7 vertices drawn as triangles
    // give 2.
    for (int first = 0; first + per <= count; first += per) {
        // The primitive as a face (or an edge), cut down half-space by half-space; a
        // half-space n . p + d >= 0 is the front of the plane through -d n with normal n.
        CPFace face;
        for (int i = 0; i < per; ++i) {
            const float* p = xyz + 3 * (first + i);
            CPVertex v;
            v.position = DVect(p[0], p[1], p[2]);
            face.vertices.push_back(v);
        }
        bool kept = true;
        for (const ClipHalfSpace& h : clip_) {
            const double m2 = h.normal.mag2();
            if (m2 == 0.0) continue;
            // Solves n . p + d = 0 along the normal. Normal (0, 0, 2) with offset -6 has m2 = 4
            // and gives the point (0, 0, 3). A zero normal was skipped above, as it would divide
            // by zero.
            const DVect planePoint = h.normal * (-h.offset / m2);
            if (per == 2) {
                CPEdge edge{face.vertices[0], face.vertices[1], false}, part;
                kept = CPPlane::isEdgeOnPlaneFrontside(planePoint, h.normal, edge, &part);
                if (kept) face.vertices = {part.start, part.end};
            } else {
                CPFace part;
                kept = CPPlane::isFaceOnPlaneFrontside(planePoint, h.normal, face, &part);
                // The next half-space cuts what this one left, so the vertex count may by now
                // differ from per.
                if (kept) face.vertices = part.vertices;
            }
            if (!kept) break;
        }
        if (!kept) continue;
        // A clipped primitive takes the colour of its first vertex throughout, whereas the
        // unclipped path sets colours vertex by vertex.
        if (rgba != nullptr) {
            const unsigned char* c = rgba + 4 * first;
            setColor(QColor::fromRgba(qRgba(c[0], c[1], c[2], c[3])));
        }
        if (per == 2) {
            begin(Lines);
            setVertex(face.vertices[0].position);
            setVertex(face.vertices[1].position);
            end();
        } else {
            // The clipped polygon is convex: a fan of triangles covers it.
            begin(Triangles);
            // Five vertices give three triangles, all sharing vertex 0.
            for (std::size_t i = 1; i + 1 < face.vertices.size(); ++i) {
                setVertex(face.vertices[0].position);
                setVertex(face.vertices[i].position);
                setVertex(face.vertices[i + 1].position);
            }
            end();
        }
    }
}

void RenderTarget::drawArray(Object kind, const float* xyz, const unsigned char* rgba, int count) {
    if (count <= 0 || xyz == nullptr) return;
    if (!clip_.empty() && verticesPerPrimitive(kind) >= 1) {
        drawClipped(kind, xyz, rgba, count);
        return;
    }
    begin(kind);
    QRgb last = 0;
    bool haveColor = false;
    for (int i = 0; i < count; ++i) {
        if (rgba != nullptr) {
            const unsigned char* c = rgba + 4 * i;
            const QRgb rgb = qRgba(c[0], c[1], c[2], c[3]);
            if (!haveColor || rgb != last) {
                setColor(QColor::fromRgba(rgb));
                last = rgb;
                haveColor = true;
            }
        }
        const float* p = xyz + 3 * i;
        setVertex(kavoro::DVect(p[0], p[1], p[2]));
    }
    end();
}

void RenderTarget::pushAll() {
    ++pushDepth_;
    onPushAll();
}

// The depth drops only after the hook, so onPopAll sees the same depth as the matching onPushAll.
void RenderTarget::popAll() {
    if (pushDepth_ <= 0) throw kavoro::Exception(QStringLiteral("Render target state popped more often than pushed."));
    onPopAll();
    --pushDepth_;
}

// Moves the box away from the anchor until its border touches position. With the anchor at (0, 0),
// position (3, 4) and size 12 by 8, the reach is min(10, 5) = 5 and the centre (6, 8).
QPointF RenderTarget::textBoxCentre(const QPointF& position, const QPointF& anchor, const QSizeF& size) {
    const QPointF d = position - anchor;
    const double length = std::hypot(d.x(), d.y());
    if (!(length > 0.0)) return position;
    const QPointF u = d / length;
    // Along u from the centre the box's border lies at the nearer of its two sides.
    double reach = std::numeric_limits<double>::max();
    // A direction almost parallel to a side never meets it, so that side is left out; a unit
    // vector always has one component large enough to set reach.
    if (std::abs(u.x()) > 1e-12) reach = std::min(reach, size.width() / 2.0 / std::abs(u.x()));
    if (std::abs(u.y()) > 1e-12) reach = std::min(reach, size.height() / 2.0 / std::abs(u.y()));
    return position + u * reach;
}

// Points exactly on a border count as inside, and an empty region contains everything.
bool RenderTarget::insideClipRegion(const DVect& p) const {
    for (const ClipHalfSpace& h : clip_)
        if (h.normal.mag2() > 0.0 && h.normal.dot(p) + h.offset < 0.0) return false;
    return true;
}

// The 0 for other kinds is what makes drawArray send them unclipped.
int verticesPerPrimitive(RenderTarget::Object kind) {
    switch (kind) {
    case RenderTarget::Points: return 1;
    case RenderTarget::Lines: return 2;
    case RenderTarget::Triangles: return 3;
    case RenderTarget::Quads: return 4;
    default: return 0;
    }
}

} // namespace didodave
