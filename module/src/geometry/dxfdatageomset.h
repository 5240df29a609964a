#pragma once
// The receiver of a DXF drawing that turns it into the user geometry of one geometric set:
// points become nodes, lines and polylines chains of edges, faces and meshes polygons bounded
// by edges.  With merging, a point within a small tolerance of an existing node takes that
// node, and an existing edge between two nodes is used again.  Everything made or used joins
// the group of its layer (slot 0) and the extra group given by the creator.  The import's
// progress is shown on the terminal and the reader's problems become terminal warnings.  A
// position too far out for the set's spatial search (beyond 1e100) raises an error before
// anything is made of its entity; what came before stays.

#include "io/progress.h"

#include "pelmar005_64/idxfdata.h"

#include <QString>

#include <map>
#include <utility>
#include <vector>

namespace kavoro3d {

class GeomSet;
class Terminal;
class ThingData;
class UDEdge;
class UDNode;

class DXFDataGeomSet : public kavoro::IDXFData {
public:
    // Opens the progress display "Processing DXF File" on the terminal.
    DXFDataGeomSet(GeomSet* set, Terminal* terminal, bool merge);
    // Closes the progress display.
    ~DXFDataGeomSet();
    DXFDataGeomSet(const DXFDataGeomSet&) = delete;
    DXFDataGeomSet& operator=(const DXFDataGeomSet&) = delete;

    // The extra group of everything made, in a 0-based slot (all bits set: the first free
    // slot); set before the import.  Empty: none.
    QString groupName;
    unsigned groupSlot = 0;

    void setLayer(const QString& name) override;
    void setClosed() override;
    void addPoint(const kavoro::DVect& p) override;
    void addLine(const kavoro::DVect& p1, const kavoro::DVect& p2) override;
    // The arc as a polyline of 64 segments per full turn.
    void addArc(const kavoro::DVect& centre, double radius, double startAngle, double endAngle) override;
    void beginPolyline() override;
    void addVertex(const kavoro::DVect& p) override;
    void endPolyline() override;
    void addQuad(const kavoro::DVect& p1, const kavoro::DVect& p2, const kavoro::DVect& p3,
                 const kavoro::DVect& p4) override;
    void addTriangle(const kavoro::DVect& p1, const kavoro::DVect& p2, const kavoro::DVect& p3) override;
    void beginPolyface() override;
    // A face of the current polyface from its vertex numbers (signs ignored); a face that
    // names a vertex not delivered is dropped.
    void addIndexedFace(int i1, int i2, int i3, int i4) override;
    void beginMesh() override;
    void setMeshClosedN() override;
    void setMeshClosedM() override;
    void setMeshN(int n) override;
    void setMeshM(int m) override;
    void beginLWPolyline() override;
    void setElevation(const double& z) override;
    void addVertex2D(const double& x, const double& y) override;
    void endLWPolyline() override;
    // "%1 in line %2." as a terminal warning at the input line of the command.
    void reportError(int line, const QString& message) override;
    // Shows the percentage; never stops the reader.
    bool progress(qint64 position, qint64 size) override;

private:
    enum Mode { None = 0, Polyline = 1, Polyface = 2, Mesh = 3, LWPolyline = 4 };

    // Starts a new sequence of the mode.
    void beginSequence(int newMode);
    void clearSequence();
    // The node at p: an existing one nearer than tolerance when merging, else a new one.
    UDNode* findOrCreateNode(const kavoro::DVect& p, double tolerance);
    // An existing edge between a and b when merging, else a new one.
    UDEdge* findOrCreateEdge(UDNode* a, UDNode* b);
    // The layer's group in slot 0 and the extra group.
    void addGroups(ThingData* object);
    // The face of n corners as nodes, edges and a polygon; the corners are looked up first.
    void addFace(const kavoro::DVect* corners, int n);
    // The node of vertex number k, made once per sequence; null for a number outside the list.
    UDNode* nodeAt(int k);
    // The edge between vertex numbers a and b, made once per sequence; null when a vertex
    // is missing.
    UDEdge* edgeBetween(int a, int b);
    // A polygon of the edges in order; nothing when one of them is missing.
    void addPolygon(UDEdge* const* edgeList, int n);
    void buildMesh();
    // The merge tolerance of the node container's grid.
    double containerTolerance() const;

    GeomSet* set;
    Terminal* terminal;
    QString layer;
    int meshM = 0;
    int meshN = 0;
    bool meshClosedM = false;
    bool meshClosedN = false;
    std::vector<kavoro::DVect> vertices;
    bool closed = false;
    int mode = None;
    std::vector<UDNode*> nodes;
    std::map<std::pair<int, int>, UDEdge*> edges;
    double elevation = 0.0;
    qint64 size = 0;
    Progress progressDisplay;
    bool merge;
};

} // namespace kavoro3d
