/*
 * Gathers convex polygons vertex by vertex and draws them as arrays of triangles and outline
 * segments. Vertices added since the last markObject form the open polygon, which that call closes
 * with a normal, a colour index and an object number. Drawing and picking both go through collect,
 * which refills shared buffers with the polygons that shown lets pass, so what is hidden cannot be
 * picked either.
 */
#include "di2polygons.h"

#include "view.h"

namespace didodave {

namespace {

void appendVertex(std::vector<float>& xyz, std::vector<unsigned char>& rgba, const kavoro::DVect& p, const QColor& c,
                  int alpha) {
    xyz.push_back(float(p.x()));
    xyz.push_back(float(p.y()));
    xyz.push_back(float(p.z()));
    rgba.push_back((unsigned char)c.red());
    rgba.push_back((unsigned char)c.green());
    rgba.push_back((unsigned char)c.blue());
    // Multiplies the two opacities on the 0 to 255 scale, with 127 added to round to nearest: 200
    // and 128 give 25727 / 255 = 100, and an alpha of 255 leaves the colour's own opacity
    // unchanged.
    rgba.push_back((unsigned char)((c.alpha() * alpha + 127) / 255));
}

} // namespace

DI2Polygons::DI2Polygons() : colors_(QStringLiteral("Colors")) {}

void DI2Polygons::setPolygonAttribute(const AttPolygons& attribute) {
    AttPolygons a = attribute;
    a.setWireframeTransparency(attribute.wireframeTransparency);
    attribute_ = a;
}

void DI2Polygons::clear() {
    vertices_.clear();
    edges_.clear();
    polygons_.clear();
    openFirst_ = 0;
}

void DI2Polygons::addVertex(const kavoro::DVect& p, bool edge) {
    vertices_.push_back(p);
    edges_.push_back(edge);
}

void DI2Polygons::markObject(int colorIndex, int object) {
    const int first = openFirst_, count = int(vertices_.size()) - openFirst_;
    // Fewer than three vertices span no face, so they are taken out again and openFirst_ stays
    // valid for the next polygon.
    if (count < 3) {
        vertices_.resize(std::size_t(first));
        edges_.resize(std::size_t(first));
        return;
    }
    // Newell's normal: the right-hand normal of the winding, also for a slightly warped polygon.
    kavoro::DVect n(0.0, 0.0, 0.0);
    // For the unit square (0,0), (1,0), (1,1), (0,1) at z = 0 only the third edge contributes,
    // giving (0, 0, 2): the length is twice the area and is not normalised. leftHanded_ is applied
    // as the polygon is closed, so changing it later leaves stored normals alone.
    for (int k = 0; k < count; ++k) {
        const kavoro::DVect& a = vertices_[std::size_t(first + k)];
        const kavoro::DVect& b = vertices_[std::size_t(first + (k + 1) % count)];
        n += kavoro::DVect((a.y() - b.y()) * (a.z() + b.z()), (a.z() - b.z()) * (a.x() + b.x()),
                           (a.x() - b.x()) * (a.y() + b.y()));
    }
    polygons_.push_back(Polygon{first, count, colorIndex, object, leftHanded_ ? -n : n});
    openFirst_ = int(vertices_.size());
}

// The colour's switch hides a polygon whether or not culling is on. Without a view the viewer is
// taken to be in the +z direction.
bool DI2Polygons::shown(int i, const View* view) const {
    if (i < 0 || i >= int(polygons_.size())) return false;
    const Polygon& p = polygons_[std::size_t(i)];
    if (!colors_.getBool(p.colorIndex)) return false;
    if (!attribute_.cullBackFaces) return true;
    const kavoro::DVect& at = vertices_[std::size_t(p.first)];
    const kavoro::DVect toViewer = view != nullptr ? view->towardsViewer(at) : kavoro::DVect(0.0, 0.0, 1.0);
    return p.normal.dot(toViewer) < 0.0;
}

// Covers every stored vertex, including those of hidden polygons and of one still open.
kavoro::Cube<double> DI2Polygons::extent() const {
    kavoro::Cube<double> box;
    for (const kavoro::DVect& v : vertices_) box.expandToInclude(v);
    return box;
}

// The buffers hold the result only until the next call, so callers must draw from them before
// collecting again.
int DI2Polygons::collect(const View* view, bool outlines) const {
    triangleXyz_.clear();
    triangleRgba_.clear();
    lineXyz_.clear();
    lineRgba_.clear();
    int drawn = 0;
    for (int i = 0; i < int(polygons_.size()); ++i) {
        if (!shown(i, view)) continue;
        ++drawn;
        const Polygon& p = polygons_[std::size_t(i)];
        const QColor color = colors_.getColor(p.colorIndex);
        const kavoro::DVect* v = vertices_.data() + p.first;
        // A fan from the first vertex: the polygons are convex.
        for (int k = 1; k + 1 < p.count; ++k) {
            appendVertex(triangleXyz_, triangleRgba_, v[0], color, 255);
            appendVertex(triangleXyz_, triangleRgba_, v[k], color, 255);
            appendVertex(triangleXyz_, triangleRgba_, v[k + 1], color, 255);
        }
        if (!outlines) continue;
        // Flag k belongs to the edge from vertex k to the next one; the modulo makes the last edge
        // return to the first vertex.
        for (int k = 0; k < p.count; ++k) {
            if (!edges_[std::size_t(p.first + k)]) continue;
            appendVertex(lineXyz_, lineRgba_, v[k], color, attribute_.wireframeAlpha());
            appendVertex(lineXyz_, lineRgba_, v[(k + 1) % p.count], color, attribute_.wireframeAlpha());
        }
    }
    return drawn;
}

int DI2Polygons::render(RenderTarget& target, int alpha) const {
    const bool outlines = attribute_.wireframeAlpha() > 0;
    const int drawn = collect(target.getView(), outlines);
    const int triangles = int(triangleXyz_.size() / 3);
    if (triangles > 0) {
        const int previous = target.alpha();
        target.setAlpha(alpha);
        target.drawArray(RenderTarget::Triangles, triangleXyz_.data(), triangleRgba_.data(), triangles);
        // The opacity is put back before the outlines are drawn, so alpha fades the faces alone;
        // outline vertices carry the wireframe's opacity in their colours.
        target.setAlpha(previous);
    }
    if (!lineXyz_.empty()) {
        target.setLineWidth(1.0);
        target.drawArray(RenderTarget::Lines, lineXyz_.data(), lineRgba_.data(), int(lineXyz_.size() / 3));
    }
    return drawn;
}

void DI2Polygons::renderPicking(RenderTarget& target, unsigned index) const {
    collect(target.getView(), false);
    if (triangleXyz_.empty()) return;
    // With no colour array passed, the current colour applies to every triangle, so the whole item
    // answers with the one index.
    target.setColor(RenderTarget::pickColor(index));
    target.drawArray(RenderTarget::Triangles, triangleXyz_.data(), nullptr, int(triangleXyz_.size() / 3));
}

void DI2Polygons::save(QDataStream& stream) const {
    attribute_.save(stream);
    colors_.save(stream);
}

void DI2Polygons::restore(QDataStream& stream) {
    // Both parts are read into locals first, so an exception from either read leaves the attribute
    // and the colours as they were.
    AttPolygons attribute;
    attribute.restore(stream);
    AttList colors(colors_.name());
    colors.restore(stream);
    attribute_ = attribute;
    colors_.assign(colors);
}

} // namespace didodave
