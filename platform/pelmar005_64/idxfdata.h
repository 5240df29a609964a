#pragma once
// The two interfaces between a reader of DXF drawings and what it reads into: the reader
// (IDXFReader) hands every entity it supports, reduced to points, lines, faces, polylines and
// meshes, to a receiver (IDXFData) in file order.  The receiver decides what they become.

#include "ostrel005_64/vect.h"

#include <QString>
#include <QtGlobal>

namespace kavoro {

class IDXFData;

class IDXFReader {
public:
    // Reads the file into data; true when the end-of-file marker was met.
    virtual bool importFile(const QString& fileName, IDXFData* data) = 0;
    // Deletes the reader.
    virtual void destroy() = 0;

protected:
    ~IDXFReader() = default;
};

class IDXFData {
public:
    // The layer of the entities that follow, upper-cased.
    virtual void setLayer(const QString& name) = 0;
    // The current polyline closes onto its first vertex.
    virtual void setClosed() = 0;
    virtual void addPoint(const Vector3<double>& p) = 0;
    virtual void addLine(const Vector3<double>& p1, const Vector3<double>& p2) = 0;
    // Angles in degrees, counter-clockwise from the x axis.
    virtual void addArc(const Vector3<double>& centre, double radius, double startAngle, double endAngle) = 0;
    virtual void beginPolyline() = 0;
    virtual void addVertex(const Vector3<double>& p) = 0;
    // Ends the sequence begun by beginPolyline, beginPolyface, beginMesh or beginLWPolyline.
    virtual void endPolyline() = 0;
    virtual void addQuad(const Vector3<double>& p1, const Vector3<double>& p2, const Vector3<double>& p3,
                         const Vector3<double>& p4) = 0;
    virtual void addTriangle(const Vector3<double>& p1, const Vector3<double>& p2, const Vector3<double>& p3) = 0;
    virtual void beginPolyface() = 0;
    // 1-based vertex numbers of the current sequence; i4 is 0 for a triangle.
    virtual void addIndexedFace(int i1, int i2, int i3, int i4) = 0;
    virtual void beginMesh() = 0;
    virtual void setMeshClosedN() = 0;
    virtual void setMeshClosedM() = 0;
    virtual void setMeshN(int n) = 0;
    virtual void setMeshM(int m) = 0;
    virtual void beginLWPolyline() = 0;
    virtual void setElevation(const double& z) = 0;
    virtual void addVertex2D(const double& x, const double& y) = 0;
    virtual void endLWPolyline() = 0;
    // A reading problem at a line of the file (0: the file itself).
    virtual void reportError(int line, const QString& message) = 0;
    // Where the reader stands in the file; a size of 0 means the size given before.  True
    // stops the reader.
    virtual bool progress(qint64 position, qint64 size) = 0;

protected:
    ~IDXFData() = default;
};

} // namespace kavoro
