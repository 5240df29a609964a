#pragma once
// The geometry of one DXF file as named layers of triangles, quadrilaterals and polylines.
// The solver facade owns one; the model description only points at it and asks it to clear
// itself.  Other subsystems read the public members directly.

#include "ostrel005_64/vect.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kavoro {
class IKernelOutput;
}

namespace voduzavavedur {

class DXFReader;
struct SurfaceSet;

// A triangle of a layer; the centroid is (p1 + p2 + p3) / 3, summed in corner order.
struct DXFTriangle {
    kavoro::DVect p1, p2, p3;
    kavoro::DVect centroid;

    DXFTriangle() = default;
    // The triangle of the three corners, kept in the order given, with its centroid.
    DXFTriangle(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c);
};

// A quadrilateral of a layer; the centroid is 0.25 (p1 + p2 + p3 + p4).
struct DXFQuad {
    kavoro::DVect p1, p2, p3, p4;
    kavoro::DVect centroid;

    DXFQuad() = default;
    // The quadrilateral of the four corners, kept in the order given, with its centroid.
    DXFQuad(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c, const kavoro::DVect& d);
};

// The mapping that the extent computation applies to points: components reordered by
// axisOrder (1 keeps x, y, z), then offset added, then scaled componentwise.
struct DXFTransform {
    int axisOrder = 1;
    kavoro::DVect offset{0.0, 0.0, 0.0};
    kavoro::DVect scale{1.0, 1.0, 1.0};

    // The point reordered (2 xzy, 3 yxz, 4 yzx, 5 zxy, 6 zyx, any other value xyz), shifted
    // by offset and scaled componentwise.
    kavoro::DVect apply(const kavoro::DVect& p) const;
};

// One named layer, created on the heap and owned by its DXFData.
struct DXFLayer {
    QString name;
    bool enabled = true;                          // a disabled layer is left out of the extent
    QVector<DXFQuad> quads;
    QVector<DXFTriangle> triangles;
    QVector<QVector<kavoro::DVect>> lines;        // a closed polyline repeats its first point

    // Appends the triangle with its centroid.
    void addTriangle(const kavoro::DVect& p1, const kavoro::DVect& p2, const kavoro::DVect& p3);
    // Appends the quadrilateral with its centroid.
    void addQuad(const kavoro::DVect& p1, const kavoro::DVect& p2, const kavoro::DVect& p3,
                 const kavoro::DVect& p4);
    // Appends an empty line.
    void beginLine();
    // Appends the point to the last line; nothing when there is no line.
    void addPoint(const kavoro::DVect& p);
    // Repeats the first point of the last line at its end; nothing without a non-empty last line.
    void closeLine();
    // Removes the last line, if any.
    void removeLastLine();
    // True when the layer holds no quad, no triangle and no line.
    bool isEmpty() const;
    // Grows min and max by every corner and line point mapped through the transform
    // (centroids take no part); true when the layer had at least one such point.
    bool extent(const DXFTransform& transform, kavoro::DVect& min, kavoro::DVect& max) const;
};

class DXFData {
public:
    // No layers, identity transform, zero counts, false flags, null pointers.
    DXFData() = default;
    DXFData(const DXFData&) = delete;
    DXFData& operator=(const DXFData&) = delete;
    // Deletes every layer as clear() does.
    virtual ~DXFData();

    // Reads fileName through the reader into fresh layers and recomputes the extent.  Progress
    // goes to output (when set) as one report: begin with the file's path, percentages, end.
    // Messages of the reader are kept in errors and warnings and handed to output.  True
    // when the reader read the whole file; whatever was read before a failure stays.
    virtual bool read(kavoro::IKernelOutput* output, DXFReader* reader);
    // Sets extentMin and extentMax to the box of the enabled layers mapped through transform
    // (largest double to its negative when nothing is there); true when some point was found.
    virtual bool computeExtent();
    // Deletes every layer (the default layer once, whether listed or not); afterwards layers is
    // empty and defaultLayer and currentLayer are null.  The object stays usable.
    virtual void clear();
    // Makes sure the "<NoLayer>" default layer exists, then selects the named layer.
    virtual void setLayer(const QString& name);
    // Makes the layer of that name current, creating and listing it when new.
    virtual void selectLayer(const QString& name);

    // ---- the sink that the DXF reader drives, entity by entity ----

    // The polyline entity being read is closed.
    virtual void setClosed();
    // A new line of two points in the current layer.
    virtual void addLine(const kavoro::DVect& start, const kavoro::DVect& end);
    // Starts a polyline entity: no vertices, not closed, neither face nor mesh mode.
    virtual void beginPolyline();
    // One vertex of a polyline entity: buffered in face or mesh mode, else added to the
    // entity's line, which the first vertex opens.
    virtual void addVertex(const kavoro::DVect& p);
    // Ends a polyline entity: builds the mesh faces in mesh mode, closes a closed line.
    virtual void endPolyline();
    // A quadrilateral in the current layer.
    virtual void addQuad(const kavoro::DVect& p1, const kavoro::DVect& p2, const kavoro::DVect& p3,
                         const kavoro::DVect& p4);
    // A triangle in the current layer.
    virtual void addTriangle(const kavoro::DVect& p1, const kavoro::DVect& p2, const kavoro::DVect& p3);
    // Vertices are buffered and faces arrive by vertex index (polyface mesh, extruded polyline).
    virtual void setFaceMode();
    // A triangle (i4 < 1) or quadrilateral of buffered vertices by 1-based indices; the sign
    // of i1..i3 is ignored; a face with an index out of range is ignored.
    virtual void addFace(int i1, int i2, int i3, int i4);
    // Vertices are buffered for a polygon mesh; sizes and closures start at 0.
    virtual void beginMesh();
    // Each mesh row closes on itself.
    virtual void setMeshClosedN();
    // The last mesh row joins the first.
    virtual void setMeshClosedM();
    // Vertices per mesh row.
    virtual void setMeshN(int n);
    // Number of mesh rows.
    virtual void setMeshM(int m);
    // Starts a lightweight polyline: a new empty line in the current layer at elevation 0.
    virtual void beginLWPolyline();
    // z of the points of the current lightweight polyline.
    virtual void setElevation(const double& z);
    // Appends (x, y, elevation) to the last line of the current layer.
    virtual void addLWVertex(const double& x, const double& y);
    // Closes the lightweight polyline's line when it is closed and holds a point.
    virtual void endLWPolyline();
    // A problem that stops the reading; the message, which names the line, is kept in errors.
    virtual void reportError(int line, const QString& message);
    // Something the reader passed over while reading on; kept in warnings.
    virtual void reportWarning(int line, const QString& message);
    // The reader's position (current) and, when total > 0, the size it is measured against;
    // reports the percentage to output when it changed.  Never asks the reader to stop.
    virtual bool reportProgress(int current, int total);

    // Appends one facet per triangle of the named layer (found without regard to case) to the
    // set and grows the set's box to hold them: a quadrilateral gives (p1, p2, p3) and, unless
    // its fourth corner repeats the third, (p3, p4, p1); a polyline of more than four points
    // gives a fan around the mean of its corners (a closing repeat of the first point counted
    // once), one facet per side.  Returns the set's facet count, or 0 (set
    // untouched) when the name is empty or matches no layer.
    static int layerExtent(SurfaceSet& set, const QString& layerName, const DXFData& data);
    // The first layer whose name equals name without regard to case, or null.
    const DXFLayer* findLayer(const QString& name) const;

    // State of the polyline entity being read.
    double elevation = 0.0;                       // z of the current lightweight polyline
    int vertexCount = 0;
    bool closed = false;
    bool faceMode = false;                        // polyface mesh: faces by vertex index
    bool meshMode = false;                        // polygon mesh
    QVector<kavoro::DVect> vertices;              // vertex buffer of the current entity
    int meshN = 0;                                // vertices per mesh row
    int meshM = 0;                                // mesh rows
    int meshClosedN = 0;                          // 1: each row closes on itself
    int meshClosedM = 0;                          // 1: the last row joins the first

    DXFLayer* defaultLayer = nullptr;             // "<NoLayer>", owned; listed in layers once read
    DXFLayer* currentLayer = nullptr;             // null, defaultLayer or an element of layers
    kavoro::IKernelOutput* output = nullptr;      // progress sink of a read; not owned
    QString fileName;                             // the file a read reads
    DXFTransform transform;
    QVector<DXFLayer*> layers;                    // owned, distinct names, in order of first naming
    kavoro::DVect extentMin;                      // meaningful after the extent is computed
    kavoro::DVect extentMax;

    QStringList errors;                           // problems of the last read, each naming its line
    QStringList warnings;                         // what the last read passed over

private:
    // The layer that receives elements: the current one, else the default layer (made and
    // listed when missing, so that elements added outside a read are never lost).
    DXFLayer* targetLayer();
    // Faces of the buffered polygon mesh.
    void addMeshFaces();

    int progressTotal_ = 0;                       // size the reader's positions are measured in
    int progressPercent_ = -1;                    // last percentage handed to output
};

} // namespace voduzavavedur
