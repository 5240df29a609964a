/*
 * Turns drawing entities, delivered one call at a time, into nodes, edges and polygons of a
 * geometry set and puts each into the current groups. Points, lines and faces are made at once,
 * while polylines and meshes gather vertices between a begin and an end call and are built at the
 * end. Polyfaces gather vertices too, but each indexed face is built as it arrives. The sequences
 * share one vertex list and mode, so only one can be open at a time. With merging on, existing
 * nodes and edges are looked up before new ones are created.
 */
#include "geometry/dxfdatageomset.h"

#include "geometry/geomset.h"
#include "parse/terminal.h"

#include "ostrel005_64/exception.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <numbers>

namespace kavoro3d {

namespace {

using kavoro::DVect;

// Points closer than this fraction of the coordinates' size are taken as one: ten units of
// single-precision rounding, the precision drawings are commonly written in.
constexpr double dxfMergeFactor = 10.0 * 1.1920928955078125e-7;

double dxfLargestComponent(const DVect& p) { return std::max({std::abs(p.x()), std::abs(p.y()), std::abs(p.z())}); }

// The set's spatial search squares and cubes the extent of its elements: positions beyond
// this would overflow it.  No drawing of a real model comes near.
constexpr double dxfLargestCoordinate = 1e100;

// Raises an error for a position the set cannot hold, before anything is made of it.
void dxfCheckPosition(const DVect& p) {
    if (!(dxfLargestComponent(p) <= dxfLargestCoordinate))
        throw kavoro::Exception(QStringLiteral("DXF position (%1,%2,%3) is too far out for a geometric set."), p.x(),
                                p.y(), p.z());
}

} // namespace

// The progress display is built from the dereferenced terminal, so terminal must not be null.
DXFDataGeomSet::DXFDataGeomSet(GeomSet* set, Terminal* terminal, bool merge)
    : set(set), terminal(terminal), progressDisplay(*terminal, QStringLiteral("Processing DXF File")), merge(merge) {}

DXFDataGeomSet::~DXFDataGeomSet() = default;

// The name stays in force until the next call, as beginning a sequence does not reset it. Groups
// are assigned when objects are made, so for a polyline or mesh the layer set at the end call
// counts.
void DXFDataGeomSet::setLayer(const QString& name) { layer = name; }

// Must follow the begin call, which resets the flag. Only endPolyline reads it, for the two
// polyline modes; meshes have their own flags.
void DXFDataGeomSet::setClosed() { closed = true; }

// Scales with the largest side of the node container's extent, not with the coordinates as addLine
// does. A largest side of 1000 gives about 0.0012.
double DXFDataGeomSet::containerTolerance() const {
    const DVect side = set->nodeContainer().getExtent().size();
    return std::max({side.x(), side.y(), side.z()}) * dxfMergeFactor;
}

// Without merging no search is made and tolerance has no effect, so each call creates a node.
UDNode* DXFDataGeomSet::findOrCreateNode(const DVect& p, double tolerance) {
    UDNode* node = merge ? set->findClosestNode(p, tolerance) : nullptr;
    return node ? node : set->createNode(p, 0);
}

UDEdge* DXFDataGeomSet::findOrCreateEdge(UDNode* a, UDNode* b) {
    UDEdge* edge = merge ? set->findEdge(a, b) : nullptr;
    return edge ? edge : set->createEdge(a, b, 0);
}

// Also runs on objects that merging found again, so a node shared by entities of two layers is
// added to both groups. Empty names are skipped.
void DXFDataGeomSet::addGroups(ThingData* object) {
    if (!layer.isEmpty()) object->addGroup(layer, 0);
    if (!groupName.isEmpty()) object->addGroup(groupName, groupSlot);
}

void DXFDataGeomSet::addPoint(const DVect& p) {
    dxfCheckPosition(p);
    addGroups(findOrCreateNode(p, merge ? containerTolerance() : 0.0));
}

// Both ends are checked before the first node is made, so a rejected line leaves nothing behind in
// the set. The tolerance follows the larger end: a largest coordinate of 500000 gives about 0.6.
void DXFDataGeomSet::addLine(const DVect& p1, const DVect& p2) {
    dxfCheckPosition(p1);
    dxfCheckPosition(p2);
    const double tolerance = merge ? std::max(dxfLargestComponent(p1), dxfLargestComponent(p2)) * dxfMergeFactor : 0.0;
    UDNode* a = findOrCreateNode(p1, tolerance);
    UDNode* b = findOrCreateNode(p2, tolerance);
    UDEdge* e = findOrCreateEdge(a, b);
    addGroups(a);
    addGroups(b);
    addGroups(e);
}

// The corners must be in outline order, and n may not exceed 4, the size of the local arrays.
void DXFDataGeomSet::addFace(const DVect* corners, int n) {
    for (int i = 0; i < n; ++i) dxfCheckPosition(corners[i]);
    double tolerance = 0.0;
    if (merge)
        for (int i = 0; i < n; ++i) tolerance = std::max(tolerance, dxfLargestComponent(corners[i]) * dxfMergeFactor);
    // Every lookup before any creation: two coincident corners of a face at a new place stay
    // two nodes.
    UDNode* faceNodes[4] = {nullptr, nullptr, nullptr, nullptr};
    if (merge)
        for (int i = 0; i < n; ++i) faceNodes[i] = set->findClosestNode(corners[i], tolerance);
    for (int i = 0; i < n; ++i)
        if (!faceNodes[i]) faceNodes[i] = set->createNode(corners[i], 0);
    UDEdge* faceEdges[4] = {nullptr, nullptr, nullptr, nullptr};
    // The modulo closes the outline: with n = 4 the last edge joins corner 3 to corner 0.
    if (merge)
        for (int i = 0; i < n; ++i) faceEdges[i] = set->findEdge(faceNodes[i], faceNodes[(i + 1) % n]);
    for (int i = 0; i < n; ++i)
        if (!faceEdges[i]) faceEdges[i] = set->createEdge(faceNodes[i], faceNodes[(i + 1) % n], 0);
    UDPoly* poly = set->createPoly(0);
    for (int i = 0; i < n; ++i) poly->addEdge(faceEdges[i], true);
    for (int i = 0; i < n; ++i) addGroups(faceNodes[i]);
    for (int i = 0; i < n; ++i) addGroups(faceEdges[i]);
    addGroups(poly);
}

void DXFDataGeomSet::addQuad(const DVect& p1, const DVect& p2, const DVect& p3, const DVect& p4) {
    const DVect corners[4] = {p1, p2, p3, p4};
    addFace(corners, 4);
}

void DXFDataGeomSet::addTriangle(const DVect& p1, const DVect& p2, const DVect& p3) {
    const DVect corners[3] = {p1, p2, p3};
    addFace(corners, 3);
}

// Angles are in degrees and run counterclockwise in the plane z = centre.z(). From 350 to 10 the
// end becomes 370, a sweep of 20; equal angles give a full circle.
void DXFDataGeomSet::addArc(const DVect& centre, double radius, double startAngle, double endAngle) {
    if (startAngle >= endAngle) endAngle += 360.0;
    // More than one turn would only draw the circle again; a damaged sweep of many turns
    // must not turn into millions of segments.
    const double sweep = std::min(endAngle - startAngle, 360.0);
    // Goes through the shared polyline state, so an arc added while another sequence is open would
    // discard that sequence's vertices.
    beginPolyline();
    if (sweep > 0.0) {
        // About 64 segments per turn and at least one: a sweep of 20 gives int(3.55) + 1 = 4, a
        // full circle 65.
        const int n = int(64.0 * sweep / 360.0) + 1;
        const double step = (std::numbers::pi * sweep / 180.0) / n;
        const double start = startAngle * std::numbers::pi / 180.0;
        vertices.reserve(std::size_t(n) + 1);
        // n segments need n + 1 vertices, hence the inclusive bound.
        for (int i = 0; i <= n; ++i) {
            const double a = i * step + start;
            addVertex(DVect(centre.x() + radius * std::cos(a), centre.y() + radius * std::sin(a), centre.z()));
        }
    }
    endPolyline();
}

// The three go together: nodes and edges are keyed by positions in vertices and would point at the
// wrong ones if they outlived it.
void DXFDataGeomSet::clearSequence() {
    vertices.clear();
    nodes.clear();
    edges.clear();
}

void DXFDataGeomSet::beginSequence(int newMode) {
    mode = newMode;
    clearSequence();
    closed = false;
}

void DXFDataGeomSet::beginPolyline() { beginSequence(Polyline); }

// Checking here raises the error before endPolyline or a face has made anything from this
// position. The order of calls fixes the vertex numbers that faces and meshes use.
void DXFDataGeomSet::addVertex(const DVect& p) {
    dxfCheckPosition(p);
    vertices.push_back(p);
}

// A polyface needs no building here, since addIndexedFace has already made its faces; its lists
// are just cleared.
void DXFDataGeomSet::endPolyline() {
    if ((mode == Polyline || mode == LWPolyline) && !vertices.empty()) {
        double tolerance = 0.0;
        if (merge)
            for (const DVect& v : vertices) tolerance = std::max(tolerance, dxfLargestComponent(v));
        // One tolerance serves the whole polyline, taken from its largest coordinate.
        tolerance *= dxfMergeFactor;
        UDNode* first = findOrCreateNode(vertices.front(), tolerance);
        addGroups(first);
        UDNode* previous = first;
        for (std::size_t i = 1; i < vertices.size(); ++i) {
            UDNode* node = findOrCreateNode(vertices[i], tolerance);
            addGroups(node);
            UDEdge* e = findOrCreateEdge(previous, node);
            addGroups(e);
            previous = node;
        }
        // After the loop previous is the node of the last vertex, so this edge closes the ring.
        if (closed) addGroups(findOrCreateEdge(previous, first));
    } else if (mode == Mesh) {
        buildMesh();
    }
    clearSequence();
}

void DXFDataGeomSet::beginPolyface() { beginSequence(Polyface); }

// Takes a zero-based index and makes the node on first use, so vertices that no face names leave
// no node. Returns null for an index outside the list.
UDNode* DXFDataGeomSet::nodeAt(int k) {
    if (k < 0 || std::size_t(k) >= vertices.size()) return nullptr;
    // Vertices may still arrive between faces; growing the list keeps the nodes already made.
    if (nodes.size() < vertices.size()) nodes.resize(vertices.size(), nullptr);
    if (!nodes[std::size_t(k)]) {
        UDNode* node = findOrCreateNode(vertices[std::size_t(k)], merge ? containerTolerance() : 0.0);
        nodes[std::size_t(k)] = node;
        addGroups(node);
    }
    return nodes[std::size_t(k)];
}

// Remembers edges by vertex index, so neighbouring faces share an edge even without merging. Null
// means that one of the indices has no vertex.
UDEdge* DXFDataGeomSet::edgeBetween(int a, int b) {
    const auto found = edges.find({a, b});
    if (found != edges.end() && found->second) return found->second;
    UDNode* na = nodeAt(a);
    UDNode* nb = nodeAt(b);
    if (!na || !nb) return nullptr;
    UDEdge* e = findOrCreateEdge(na, nb);
    // Stored both ways round because neighbours often run along a shared side in opposite
    // directions: faces 0 1 2 and 2 1 3 ask for (1, 2) and (2, 1).
    edges[{a, b}] = e;
    edges[{b, a}] = e;
    addGroups(e);
    return e;
}

// One missing edge drops the whole polygon, but edges already made stay in the set.
void DXFDataGeomSet::addPolygon(UDEdge* const* edgeList, int n) {
    for (int i = 0; i < n; ++i)
        if (!edgeList[i]) return;
    UDPoly* poly = set->createPoly(0);
    for (int i = 0; i < n; ++i) poly->addEdge(edgeList[i], true);
    addGroups(poly);
}

// Vertex numbers count from 1 and their sign is ignored; a zero i4 marks a triangle. So (1, -2, 3,
// 0) becomes indices 0, 1, 2 and -1, a face of three edges.
void DXFDataGeomSet::addIndexedFace(int i1, int i2, int i3, int i4) {
    const int n = int(vertices.size());
    // Magnitudes in 64 bits: the most negative int has none in 32.
    const auto vertexNumber = [](int i) { return int(std::min<qint64>(std::abs(qint64(i)), INT_MAX)) - 1; };
    const int p = vertexNumber(i1), q = vertexNumber(i2), r = vertexNumber(i3), t = vertexNumber(i4);
    // Tested before any edge is requested, so a face naming an absent vertex makes no nodes or
    // edges.
    if (p < 0 || p >= n || q < 0 || q >= n || r < 0 || r >= n || t >= n) return;
    if (t < 0) {
        UDEdge* const list[3] = {edgeBetween(p, q), edgeBetween(q, r), edgeBetween(r, p)};
        addPolygon(list, 3);
    } else {
        UDEdge* const list[4] = {edgeBetween(p, q), edgeBetween(q, r), edgeBetween(r, t), edgeBetween(t, p)};
        addPolygon(list, 4);
    }
}

// Counts and closing flags start afresh, so their setters must be called after this. If either
// count stays 0, buildMesh makes nothing.
void DXFDataGeomSet::beginMesh() {
    beginSequence(Mesh);
    meshM = meshN = 0;
    meshClosedM = meshClosedN = false;
}

void DXFDataGeomSet::setMeshClosedN() { meshClosedN = true; }

void DXFDataGeomSet::setMeshClosedM() { meshClosedM = true; }

// INT_MIN has no positive counterpart in an int, so it is mapped to INT_MAX instead of going
// through std::abs.
void DXFDataGeomSet::setMeshN(int n) { meshN = n == INT_MIN ? INT_MAX : std::abs(n); }

void DXFDataGeomSet::setMeshM(int m) { meshM = m == INT_MIN ? INT_MAX : std::abs(m); }

// Vertices lie row by row, N to a row, and each cell becomes a four-edged polygon. A 3 x 4 mesh
// has 2 x 3 = 6 cells when open and 3 x 3 = 9 when closed along M.
void DXFDataGeomSet::buildMesh() {
    const qint64 m = meshM, n = meshN, count = qint64(vertices.size());
    if (m == 0 || n == 0) return;
    // The cells of a mesh whose vertex list is shorter than M x N that name a missing vertex
    // are left out; nothing is made from a position never delivered.
    const qint64 rows = m - (meshClosedM ? 0 : 1), columns = n - (meshClosedN ? 0 : 1);
    // Computed in 64 bits, because the product of two large int counts would overflow 32.
    const auto number = [n](qint64 row, qint64 column) { return row * n + column; };
    for (qint64 row = 0; row < rows; ++row) {
        // Rows beyond the vertex list hold no cell.
        if (row * n >= count) break;
        // and columns beyond it neither, however large the counts read.
        const qint64 lastColumn = std::min(columns, count - row * n);
        for (qint64 column = 0; column < lastColumn; ++column) {
            // The modulo takes effect only in a closed direction, where the last row or column
            // joins the first; an open direction stops one short.
            const qint64 nextRow = (row + 1) % m, nextColumn = (column + 1) % n;
            const qint64 corners[4] = {number(row, column), number(nextRow, column), number(nextRow, nextColumn),
                                       number(row, nextColumn)};
            if (std::any_of(std::begin(corners), std::end(corners), [count](qint64 k) { return k >= count; }))
                continue;
            UDEdge* const list[4] = {edgeBetween(int(corners[0]), int(corners[1])),
                                     edgeBetween(int(corners[1]), int(corners[2])),
                                     edgeBetween(int(corners[2]), int(corners[3])),
                                     edgeBetween(int(corners[3]), int(corners[0]))};
            addPolygon(list, 4);
        }
    }
}

void DXFDataGeomSet::beginLWPolyline() { beginSequence(LWPolyline); }

// Applies to vertices added afterwards and is kept across sequences, so it must be set before the
// first addVertex2D that needs it.
void DXFDataGeomSet::setElevation(const double& z) { elevation = z; }

void DXFDataGeomSet::addVertex2D(const double& x, const double& y) {
    const DVect p(x, y, elevation);
    dxfCheckPosition(p);
    vertices.push_back(p);
}

void DXFDataGeomSet::endLWPolyline() { endPolyline(); }

// The warning carries the terminal's own line and source; the line passed in appears only in the
// message text.
void DXFDataGeomSet::reportError(int line, const QString& message) {
    terminal->warning(4, terminal->getLine(), terminal->getSource(), QStringLiteral("%1 in line %2."), message, line);
}

// A fileSize of 0 keeps the last known size, and with none known the share is 0. Position 250 of
// 1000 shows 25.
bool DXFDataGeomSet::progress(qint64 position, qint64 fileSize) {
    if (fileSize != 0) size = fileSize;
    const float share = size == 0 ? 0.0f : float(quint64(position)) * 100.0f / float(quint64(size));
    // The display clamps to 100; the bound only keeps the conversion defined.
    const int percent = int(std::min(share, 1000.0f));
    progressDisplay.update(percent);
    return false;
}

} // namespace kavoro3d
