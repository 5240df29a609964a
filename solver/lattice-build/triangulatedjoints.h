#pragma once
// Joints that reach the lattice as triangles: the triangles of DXF joint sets and DXF joint
// layers, the fan triangles of the fractures of rectangular and FRACMAN sets, and the
// triangles of DFN sets.  Every triangle gets a joint record of its own and marks the springs
// whose segment between the two end nodes meets the closed triangle.
//
// Cost per triangle: the springs filed within reach of the triangle's plane inside its box,
// plus the nodes of the previous triangle for the marks; nothing here visits every spring or
// every node.

#include "ostrel005_64/vect.h"

#include <QString>

#include <array>
#include <string>
#include <vector>

namespace voduzavavedur {

struct FracturePolygon;
struct JointPass;
class JointProp;
class JointSet;
class JointSetDFN;
class JointSetDXF;
class JointSetFracman;
class JointSetRect;

class TriangleJointInserter {
public:
    // Inserts into the lattice, springs and nodes of pass, which must outlive the inserter.
    explicit TriangleJointInserter(JointPass& pass) : pass_(pass) {}

    // Gives joint (aperture m, stiffnesses Pa/m, the two options) to every spring that meets
    // the triangle (a, b, c) with edges e1 = b - a and e2 = c - a, end nodes and edges and
    // corners included; a spring already crossing another joint whose plane is at least the
    // angle tolerance away keeps it and is taken out of the mechanics (SKIP_MECH), otherwise
    // the new joint replaces the old.  Sets joint's node ratio unless noNodeRatio (then 1.0);
    // a triangle near no spring changes nothing.
    void insertJointTriangle(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c,
                             const kavoro::DVect& e1, const kavoro::DVect& e2, JointProp* joint, const double& aperture,
                             const double& normalStiffness, const double& shearStiffness, bool impermeable,
                             bool excludeFromSubLattice, bool noNodeRatio);
    // The triangles of a DXF set, numbered 0, 1, ... with type text "DXF", each with an
    // aperture drawn from the set; vertices are world coordinates when the set says so.
    void addTriangleJointSet(const JointSetDXF& set, int totalElements, int setIndex, bool reporting,
                             bool noNodeRatio);
    // The fractures of a rectangular ("Rectangulat Joint Set") or FRACMAN ("Fracman") set,
    // every triangle numbered by its fracture's index.
    void addRectJointSet(const JointSetRect& set, int totalElements, int setIndex, bool reporting, bool noNodeRatio);
    void addFracmanJointSet(const JointSetFracman& set, int totalElements, int setIndex, bool reporting,
                            bool noNodeRatio);
    // The triangles of a DFN set ("XML"), each from the set's reference point to its two
    // points, always mapped from world coordinates, numbered 0, 1, ...
    void addDFNJointSet(const JointSetDFN& set, int totalElements, int setIndex, bool reporting, bool noNodeRatio);
    // The fan triangles of one fracture with its own aperture and stiffnesses, which also go
    // into every triangle's joint record; fewer than three corners insert nothing.
    void insertJointPolygon(const FracturePolygon& fracture, const JointSet& set, const std::string& typeText,
                            int fractureIndex, int setIndex, bool noNodeRatio);
    // The facets of every CAD layer of type "Joint" (when the model uses CAD layers), numbered
    // consecutively over all layers with set index 0 and type text "DXF".  Throws
    // kavoro::Exception "Joint <name> does not have facets!" before inserting anything when a
    // joint layer has none.  Reports progress only with reportingRequested and an MPI domain.
    void addDXFJointSets(bool reportingRequested, bool noNodeRatio);

    // The fan triangles of a polygon of count corners, as corner indices in insertion order:
    // (0, 1, 2), then (2, 3, 4) or for four corners (2, 3, 0), then (k+2, k+3, 2) for
    // k = 2 .. count - 3, where index count stands for 0.  Each keeps the polygon's turning sense.
    static std::vector<std::array<int, 3>> fanTriangles(int count);

private:
    // World coordinates (scaled to metres) into the frame of the node positions: rotated by the
    // model azimuth, less the model reference point.
    kavoro::DVect worldToModel(const kavoro::DVect& metres) const;
    // Progress of an element of a set: the retitled report and the percentage points gained.
    void reportElement(const QString& title, int done, int totalElements, int& lastPercent) const;

    JointPass& pass_;
};

} // namespace voduzavavedur
