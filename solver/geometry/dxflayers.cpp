// The operations of DXFData that fill its layers (driven by DXFReader) and read them back:
// layer selection, lines, polylines, polyface and polygon meshes, lightweight polylines, the
// extent, progress and messages, and the facets of a layer.

#include "geometry/dxfdata.h"
#include "geometry/dxfreader.h"
#include "geometry/surfaceset.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <QFileInfo>

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cstdlib>

namespace voduzavavedur {

using kavoro::DVect;
using kavoro::IKernelOutput;

namespace {

const QString kNoLayer = QStringLiteral("<NoLayer>");

DXFLayer* newLayer(const QString& name) {
    auto* layer = new DXFLayer;
    layer->name = name;
    return layer;
}

void grow(const DVect& q, DVect& min, DVect& max) {
    for (std::size_t k = 0; k < 3; ++k) {
        min[k] = std::min(min[k], q[k]);
        max[k] = std::max(max[k], q[k]);
    }
}

// Start indices of the mesh cells along one direction.  Cells from index `last` + 1 on have all
// four corners beyond the buffer, so they repeat its last vertex and yield nothing; only the
// closing cell, which wraps to index 0, can still yield a face.  Bounding the loops this way
// keeps a file that announces a huge mesh over a few vertices from looping for ever.
QVector<qint64> meshStarts(qint64 count, int closing, qint64 last) {
    QVector<qint64> starts;
    const qint64 end = std::min(count + closing - 2, last);
    for (qint64 i = 0; i <= end; ++i) starts.append(i);
    if (closing == 1 && count - 1 > end) starts.append(count - 1);
    return starts;
}

} // namespace

// ---------------------------------------------------------------- transform and layer

DVect DXFTransform::apply(const DVect& p) const {
    DVect r;
    switch (axisOrder) {
    case 2: r = DVect(p.x(), p.z(), p.y()); break;
    case 3: r = DVect(p.y(), p.x(), p.z()); break;
    case 4: r = DVect(p.y(), p.z(), p.x()); break;
    case 5: r = DVect(p.z(), p.x(), p.y()); break;
    case 6: r = DVect(p.z(), p.y(), p.x()); break;
    default: r = p; break;
    }
    r += offset;
    return DVect(r.x() * scale.x(), r.y() * scale.y(), r.z() * scale.z());
}

void DXFLayer::addTriangle(const DVect& p1, const DVect& p2, const DVect& p3) {
    triangles.append(DXFTriangle(p1, p2, p3));
}

void DXFLayer::addQuad(const DVect& p1, const DVect& p2, const DVect& p3, const DVect& p4) {
    quads.append(DXFQuad(p1, p2, p3, p4));
}

void DXFLayer::beginLine() { lines.append(QVector<DVect>()); }

void DXFLayer::addPoint(const DVect& p) {
    if (!lines.isEmpty()) lines.last().append(p);
}

void DXFLayer::closeLine() {
    if (lines.isEmpty() || lines.last().isEmpty()) return;
    QVector<DVect>& line = lines.last();
    const DVect first = line.first();
    line.append(first);
}

void DXFLayer::removeLastLine() {
    if (!lines.isEmpty()) lines.removeLast();
}

bool DXFLayer::isEmpty() const { return quads.isEmpty() && triangles.isEmpty() && lines.isEmpty(); }

bool DXFLayer::extent(const DXFTransform& transform, DVect& min, DVect& max) const {
    bool found = false;
    for (const DXFTriangle& t : triangles) {
        grow(transform.apply(t.p1), min, max);
        grow(transform.apply(t.p2), min, max);
        grow(transform.apply(t.p3), min, max);
        found = true;
    }
    for (const DXFQuad& q : quads) {
        grow(transform.apply(q.p1), min, max);
        grow(transform.apply(q.p2), min, max);
        grow(transform.apply(q.p3), min, max);
        grow(transform.apply(q.p4), min, max);
        found = true;
    }
    for (const QVector<DVect>& line : lines) {
        for (const DVect& p : line) {
            grow(transform.apply(p), min, max);
            found = true;
        }
    }
    return found;
}

// ---------------------------------------------------------------- reading

bool DXFData::read(IKernelOutput* out, DXFReader* reader) {
    output = out;
    vertices.clear();
    clear();
    errors.clear();
    warnings.clear();
    progressTotal_ = 0;
    progressPercent_ = -1;
    if (defaultLayer == nullptr) defaultLayer = newLayer(kNoLayer);
    currentLayer = defaultLayer;

    bool result = false;
    if (!fileName.isEmpty()) {
        const QString path = QFileInfo(fileName).absoluteFilePath();
        if (output != nullptr) output->progress(IKernelOutput::ProgressBegin, kavoro::build("Reading %1 ...", path));
        DXFReader ownReader;
        result = (reader != nullptr ? reader : &ownReader)->read(path, this);
        if (output != nullptr) {
            output->progress(IKernelOutput::ProgressEnd);
            for (const QString& w : warnings) output->warning(path + QStringLiteral(": ") + w);
            for (const QString& e : errors) output->error(path + QStringLiteral(": ") + e);
        }
    }

    // The default layer is listed only when something landed in it, after the named layers.
    if (!defaultLayer->isEmpty()) {
        if (!layers.contains(defaultLayer)) layers.append(defaultLayer);
    } else {
        layers.removeAll(defaultLayer);
        if (currentLayer == defaultLayer) currentLayer = nullptr;
        delete defaultLayer;
        defaultLayer = nullptr;
    }
    computeExtent();
    return result;
}

bool DXFData::computeExtent() {
    extentMin = DVect(DBL_MAX, DBL_MAX, DBL_MAX);
    extentMax = DVect(-DBL_MAX, -DBL_MAX, -DBL_MAX);
    bool found = false;
    for (const DXFLayer* layer : layers) {
        if (layer->enabled && layer->extent(transform, extentMin, extentMax)) found = true;
    }
    return found;
}

void DXFData::setLayer(const QString& name) {
    if (defaultLayer == nullptr) {
        defaultLayer = newLayer(kNoLayer);
        currentLayer = defaultLayer;
    }
    selectLayer(name);
}

void DXFData::selectLayer(const QString& name) {
    // Consecutive entities usually share a layer, so the current one is tried first.
    if (currentLayer != nullptr && currentLayer->name == name) return;
    for (DXFLayer* layer : layers) {
        if (layer->name == name) {
            currentLayer = layer;
            return;
        }
    }
    currentLayer = newLayer(name);
    layers.append(currentLayer);
}

DXFLayer* DXFData::targetLayer() {
    if (currentLayer != nullptr) return currentLayer;
    if (defaultLayer == nullptr) defaultLayer = newLayer(kNoLayer);
    if (!layers.contains(defaultLayer)) layers.append(defaultLayer);
    currentLayer = defaultLayer;
    return currentLayer;
}

void DXFData::setClosed() { closed = true; }

void DXFData::addLine(const DVect& start, const DVect& end) {
    DXFLayer* layer = targetLayer();
    layer->beginLine();
    layer->addPoint(start);
    layer->addPoint(end);
}

void DXFData::beginPolyline() {
    vertexCount = 0;
    closed = false;
    faceMode = false;
    meshMode = false;
    vertices.clear();
}

void DXFData::addVertex(const DVect& p) {
    if (faceMode || meshMode) {
        vertices.append(p);
        ++vertexCount;
        return;
    }
    DXFLayer* layer = targetLayer();
    if (vertexCount == 0) layer->beginLine();
    layer->addPoint(p);
    ++vertexCount;
}

void DXFData::endPolyline() {
    if (faceMode) vertices.clear();
    else if (meshMode) addMeshFaces();
    else if (closed && vertexCount > 0 && currentLayer != nullptr) currentLayer->closeLine();
}

void DXFData::addQuad(const DVect& p1, const DVect& p2, const DVect& p3, const DVect& p4) {
    targetLayer()->addQuad(p1, p2, p3, p4);
}

void DXFData::addTriangle(const DVect& p1, const DVect& p2, const DVect& p3) {
    targetLayer()->addTriangle(p1, p2, p3);
}

void DXFData::setFaceMode() { faceMode = true; }

void DXFData::addFace(int i1, int i2, int i3, int i4) {
    // Negative indices mark invisible edges in a polyface record; only their size counts.
    if (i1 == INT_MIN || i2 == INT_MIN || i3 == INT_MIN) return;
    const int a = std::abs(i1), b = std::abs(i2), c = std::abs(i3);
    const int available = std::min(vertexCount, static_cast<int>(std::min<qsizetype>(vertices.size(), INT_MAX)));
    if (a == 0 || b == 0 || c == 0) return;
    if (a > available || b > available || c > available || i4 > available) return;
    if (i4 < 1) targetLayer()->addTriangle(vertices[a - 1], vertices[b - 1], vertices[c - 1]);
    else targetLayer()->addQuad(vertices[a - 1], vertices[b - 1], vertices[c - 1], vertices[i4 - 1]);
}

void DXFData::beginMesh() {
    meshMode = true;
    meshN = meshM = meshClosedN = meshClosedM = 0;
}

void DXFData::setMeshClosedN() { meshClosedN = 1; }
void DXFData::setMeshClosedM() { meshClosedM = 1; }
void DXFData::setMeshN(int n) { meshN = n; }
void DXFData::setMeshM(int m) { meshM = m; }

// The buffer holds meshM rows of meshN vertices; cell (r, j) spans rows r and r + 1 and
// columns j and j + 1, wrapping to row or column 0 when the mesh is closed that way.  A cell
// with one collapsed edge is a triangle; with more it has no area and is dropped.
void DXFData::addMeshFaces() {
    const qint64 m = meshM, n = meshN;
    if (vertices.isEmpty() || m + meshClosedM <= 1 || n + meshClosedN <= 1) return;
    const qint64 last = vertices.size() - 1;
    auto at = [&](qint64 r, qint64 j) -> const DVect& { return vertices[std::min(r * n + j, last)]; };
    // A single-precision 0.001 widened to double, the collapse tolerance relative to the cell.
    const double relative = static_cast<double>(0.001f);
    DXFLayer* layer = targetLayer();
    const QVector<qint64> columns = meshStarts(n, meshClosedN, last);
    for (qint64 r : meshStarts(m, meshClosedM, last / n)) {
        const qint64 r1 = (r + 1) % m;
        for (qint64 j : columns) {
            const qint64 j1 = (j + 1) % n;
            const DVect& A = at(r, j);
            const DVect& B = at(r1, j);
            const DVect& C = at(r1, j1);
            const DVect& D = at(r, j1);
            const double ab = (B - A).mag(), bc = (C - B).mag(), cd = (D - C).mag(), da = (A - D).mag();
            const double t = std::max(std::max(ab, bc), std::max(cd, da)) * relative;
            const int longer = (ab > t) + (bc > t) + (cd > t) + (da > t);
            if (longer == 4) layer->addQuad(A, B, C, D);
            else if (longer == 3) {
                if (ab <= t) layer->addTriangle(A, C, D);
                else if (bc <= t) layer->addTriangle(A, B, D);
                else layer->addTriangle(A, B, C);
            }
        }
    }
}

void DXFData::beginLWPolyline() {
    targetLayer()->beginLine();
    elevation = 0.0;
    closed = false;
}

void DXFData::setElevation(const double& z) { elevation = z; }

void DXFData::addLWVertex(const double& x, const double& y) {
    if (currentLayer != nullptr) currentLayer->addPoint(DVect(x, y, elevation));
}

void DXFData::endLWPolyline() {
    if (closed && currentLayer != nullptr && !currentLayer->lines.isEmpty() && !currentLayer->lines.last().isEmpty())
        currentLayer->closeLine();
}

void DXFData::reportError(int, const QString& message) { errors.append(message); }

void DXFData::reportWarning(int, const QString& message) { warnings.append(message); }

bool DXFData::reportProgress(int current, int total) {
    if (total > 0) progressTotal_ = total;
    if (output == nullptr || progressTotal_ <= 0) return false;
    const int percent = static_cast<int>(std::clamp<qint64>(qint64(current) * 100 / progressTotal_, 0, 100));
    // The reader reports once per group between sections; only a changed percentage is news.
    if (percent != progressPercent_) {
        progressPercent_ = percent;
        output->progress(percent, QStringLiteral("Reading DXF data"));
    }
    return false;
}

// ---------------------------------------------------------------- facets of a layer

const DXFLayer* DXFData::findLayer(const QString& name) const {
    for (const DXFLayer* layer : layers)
        if (layer->name.compare(name, Qt::CaseInsensitive) == 0) return layer;
    return nullptr;
}

int DXFData::layerExtent(SurfaceSet& set, const QString& layerName, const DXFData& data) {
    if (layerName.isEmpty()) return 0;
    const DXFLayer* layer = data.findLayer(layerName);
    if (layer == nullptr) return 0;
    for (const DXFQuad& q : layer->quads) {
        set.addFace(q.p1, q.p2, q.p3);
        if (q.p4 != q.p3) set.addFace(q.p3, q.p4, q.p1);
    }
    for (const DXFTriangle& t : layer->triangles) set.addFace(t.p1, t.p2, t.p3);
    // A polyline becomes a fan around the mean of its vertices: one facet per vertex, from it to
    // the next, the last to the first.  A closed polyline repeats its first vertex, which then
    // counts twice in the mean and closes the fan with a facet of no area; that facet keeps the
    // numbering of the joints made from the facets.
    for (const QVector<DVect>& line : layer->lines) {
        const qsizetype n = line.size();
        if (n <= 4) continue;
        DVect centre;
        for (const DVect& vertex : line) centre += vertex;
        centre /= static_cast<double>(n);
        for (qsizetype k = 0; k < n; ++k) set.addFace(centre, line[k], line[(k + 1) % n]);
    }
    return set.count();
}

} // namespace voduzavavedur
