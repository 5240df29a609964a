/*
 * Cuts the lattice springs with joint triangles. The add functions read the corners of a joint set
 * or CAD layer, create a joint record per triangle through the shared pass, and hand both to
 * insertJointTriangle, which finds nearby springs, tests their segments and gives the record to
 * those that meet the triangle. Fractures are first split into a fan by insertJointPolygon. The
 * pass owns the state that carries over between triangles (candidate list, node marks, search
 * structure), so triangles go in one at a time, and their order matters because a later joint may
 * replace an earlier one on the same spring.
 */
#include "lattice-build/triangulatedjoints.h"

#include "facade/latticeinterface.h"
#include "geometry/cadlayer.h"
#include "geometry/dxfdata.h"
#include "geometry/surfaceset.h"
#include "geometry/util.h"
#include "lattice-build/jointpass.h"
#include "lattice-build/jointproperties.h"
#include "lattice/inputconversion.h"
#include "lattice/jointprop.h"
#include "lattice/lattice.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/ikerneloutput.h"

#include <algorithm>
#include <cmath>

#include <mpi.h>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Segments more nearly parallel to a triangle than this (|det| of the segment-triangle test,
// for a unit direction) are taken as lying in its plane and never cross it.
constexpr double kParallelLimit = 1e-6;
// Below this azimuth (rad) the world frame is not turned.
using geometry::kNoRotation;

// A triangle without area has a zero cross product; it is returned unchanged, so the joint normal
// becomes (0, 0, 0) instead of NaN from a division by zero.
DVect unitOrZero(const DVect& v) {
    const double m = v.mag();
    return m != 0.0 ? v / m : v;
}

// With componentMax this gives the axis-aligned box of a triangle, which bounds the spring search.
DVect componentMin(const DVect& a, const DVect& b, const DVect& c) {
    return DVect(std::min({a.x(), b.x(), c.x()}), std::min({a.y(), b.y(), c.y()}), std::min({a.z(), b.z(), c.z()}));
}

DVect componentMax(const DVect& a, const DVect& b, const DVect& c) {
    return DVect(std::max({a.x(), b.x(), c.x()}), std::max({a.y(), b.y(), c.y()}), std::max({a.z(), b.z(), c.z()}));
}

// The facets of a CAD layer, found in the model's DXF data by name; 0 without DXF data.
int layerFacets(const ModelData& model, const QString& name, SurfaceSet& facets) {
    // The 0 returned here counts as "no facets", so addDXFJointSets rejects a joint layer of a
    // model that has no DXF data.
    if (model.dxfData == nullptr) return 0;
    return DXFData::layerExtent(facets, name, *model.dxfData);
}

} // namespace

// Splits a polygon into count - 2 triangles that share corner 2, so the fan covers exactly the
// polygon when that is convex. The first two triangles are pushed separately and the loop closes
// the rest around the same corner.
std::vector<std::array<int, 3>> TriangleJointInserter::fanTriangles(int count) {
    std::vector<std::array<int, 3>> out;
    if (count < 3) return out;
    out.push_back({0, 1, 2});
    if (count > 4) out.push_back({2, 3, 4});
    else if (count == 4) out.push_back({2, 3, 0});
    // Five corners run this once and add (4, 0, 2), since (2 + 3) % 5 = 0; six corners add (4, 5,
    // 2) and (5, 0, 2). For three or four corners the loop does not run.
    for (int k = 2; k <= count - 3; ++k) out.push_back({k + 2, (k + 3) % count, 2});
    return out;
}

// Expects a point already scaled to metres, because the reference point is scaled to metres before
// it is subtracted. The turn comes before the shift: in the other order the reference point would
// be turned as well and the result would differ.
DVect TriangleJointInserter::worldToModel(const DVect& metres) const {
    DVect p = metres;
    const double azimuth = pass_.model.azimuth * units::kRadiansPerDegree;
    if (azimuth > kNoRotation) Util::rotateZ(std::sin(azimuth), std::cos(azimuth), p, false);
    return p - units::Length.read(pass_.model.referencePoint, pass_.fieldUnits);
}

// The output is sent percentage points gained, not the absolute percentage, so lastPercent must
// live in the caller across the whole loop. With 5 of 200 elements done the share is 2.5, floored
// to 2; if 1 was sent before, 1 more is sent. Several elements within the same percent only renew
// the title.
void TriangleJointInserter::reportElement(const QString& title, int done, int totalElements, int& lastPercent) const {
    pass_.progress(kavoro::IKernelOutput::ProgressBegin, title);
    const int p = static_cast<int>(std::floor(double(done) / double(totalElements) * 100.0));
    if (p > lastPercent) {
        pass_.progress(p - lastPercent, QString());
        lastPercent = p;
    }
}

// Works in three steps: collect the springs near the plane, test each segment against the triangle
// and assign the joint, then derive the node ratio from the crossings and the marked end nodes.
// The record must be new for this triangle, since a spring that already carries it is passed over.
void TriangleJointInserter::insertJointTriangle(const DVect& a, const DVect& b, const DVect& c, const DVect& e1,
                                                const DVect& e2, JointProp* joint, const double& aperture,
                                                const double& normalStiffness, const double& shearStiffness,
                                                bool impermeable, bool excludeFromSubLattice, bool noNodeRatio) {
    std::vector<SpringData*>& candidates = pass_.candidates;
    // The cross product serves only as the direction of the plane here and is not normalised; the
    // two component extremes limit the search to the box of the triangle.
    pass_.search.collectNearPlane(a, e1.cross(e2), componentMin(a, b, c), componentMax(a, b, c), candidates);
    // A process that sets up its own part of a decomposed model places every triangle, also one
    // that meets none of its springs, and takes the node ratio of the whole model.
    const IMPIDomain* domain = noNodeRatio ? nullptr : LatticeInterface::ownBoxSetUpDomain();
    // With a domain the function must go on even without candidates, because the reduction below
    // is collective and the other processes would wait in it.
    if (candidates.empty() && domain == nullptr) return;

    NodeArray& nodes = pass_.nodes;
    // Starts a new set of marks, so that the count further down covers the end nodes of this
    // triangle alone.
    pass_.marks.startJoint(nodes);
    int crossings = 0;
    double ownCrossings = 0.0;
    for (SpringData* spring : candidates) {
        // Keeps a spring that is listed twice among the candidates from being counted twice.
        if (spring->joint() == joint) continue;
        Node* n1 = nodes[spring->end1()];
        Node* n2 = nodes[spring->end2()];
        const DVect& p1 = n1->position();
        DVect d = n2->position() - p1;
        const double length = d.mag();
        // Coinciding end nodes have no direction, and the division below would yield NaN; the
        // negated comparison also drops a length that is itself NaN.
        if (!(length > 0.0)) continue;
        d /= length;
        // Segment against the closed triangle: barycentric u, w and the distance t along d.
        const DVect q = d.cross(e2);
        // The size of det is twice the triangle's area times the cosine between spring and normal,
        // so a triangle without area gives 0 and crosses nothing. Example: a at the origin, e1 =
        // (1, 0, 0), e2 = (0, 1, 0) and a spring from (0.25, 0.25, -1) to (0.25, 0.25, 1) give det
        // = -1, u = w = 0.25 and t = 1, within the length of 2, hence a hit.
        const double det = e1.dot(q);
        if (det > -kParallelLimit && det < kParallelLimit) continue;
        const double inv = 1.0 / det;
        const DVect s = p1 - a;
        const double u = s.dot(q) * inv;
        if (u < 0.0 || u > 1.0) continue;
        const DVect r = s.cross(e1);
        const double w = d.dot(r) * inv;
        if (w < 0.0 || u + w > 1.0) continue;
        const double t = e2.dot(r) * inv;
        // d has unit length, so t is in metres and is compared with the spring's length rather
        // than with 1; both end nodes count as part of the segment.
        if (t < 0.0 || t > length) continue;

        if (const JointProp* old = spring->joint()) {
            // The absolute value makes opposite normals count as the same plane: (0, 0, 1) and (0,
            // 0, -1) give an angle of 0, and the new joint replaces the old. The cap at 1.0 keeps
            // rounding from pushing acos out of its range into NaN.
            const double cosine = std::min(1.0, std::fabs(old->normal.dot(joint->normal)));
            if (std::acos(cosine) >= pass_.angleTolerance) {
                // The spring keeps its earlier joint, and the continue leaves it out of both the
                // crossings and the marks, so it has no effect on this joint's node ratio.
                spring->addFlags(springflags::kSkipMech);
                continue;
            }
        }
        spring->setJoint(joint, aperture, normalStiffness, shearStiffness, false, 0.0, impermeable,
                         excludeFromSubLattice);
        pass_.marks.mark(*n1);
        pass_.marks.mark(*n2);
        ++crossings;
        if (domain != nullptr) ownCrossings += JointPass::countedHere(*domain, p1);
    }
    double marked = double(pass_.marks.count());
    double crossed = double(crossings);
    if (domain != nullptr) {
        // Sums for the whole model: marked nodes, crossings, and a 1 from each process that had
        // candidates. Nodes and crossings go through countedHere by position, a crossing by that
        // of its first end node.
        double mine[3] = {0.0, ownCrossings, candidates.empty() ? 0.0 : 1.0};
        for (const Node* node : pass_.marks.marked()) mine[0] += JointPass::countedHere(*domain, node->position());
        double whole[3] = {0.0, 0.0, 0.0};
        // Every process of the communicator must reach this call once per triangle and in the same
        // triangle order; leaving the loop early on one of them would mismatch the sums or block
        // the rest.
        didodave::checkMpi(MPI_Allreduce(mine, whole, 3, MPI_DOUBLE, MPI_SUM, MPI_COMM_WORLD), "MPI_Allreduce",
                           QStringLiteral("counting the springs a joint triangle cuts"));
        // A triangle that meets no spring of the whole model leaves the joint as it was.
        if (whole[2] == 0.0) return;
        marked = whole[0];
        crossed = whole[1];
    }
    // The ratio sets the marked nodes against two ends per crossing: 10 crossings with 12 marked
    // nodes give 12 / 20 = 0.6, times the pass's factor. Springs nearby but none crossed leave
    // 1.0, which also avoids dividing by zero.
    double ratio = 1.0;
    if (!noNodeRatio && crossed > 0.0) ratio = marked / (2.0 * crossed) * pass_.nodeRatioFactor;
    joint->nodeRatio = ratio;
}

// Each facet gets a record before it is known whether a spring meets it, so records and their
// numbers do not depend on the lattice around the triangle.
void TriangleJointInserter::addTriangleJointSet(const JointSetDXF& set, int totalElements, int setIndex,
                                                bool reporting, bool noNodeRatio) {
    const bool fu = pass_.fieldUnits;
    // Handed to the aperture draw as its unit conversion; null means the values are taken as they
    // are.
    double (*toMetres)(const double&) = fu ? inchesToMetres : nullptr;
    const int n = set.faces.count();
    if (n == 0) return;
    const JointSetStat carrier = JointPass::stiffnessCarrier(set);
    int k = 0;
    int last = 0;
    for (int i = 0; i < n; ++i) {
        JointPass::checkGuiEvents();  // keeps the GUI alive; this kind does not stop on cancel
        if (reporting)
            reportElement(QStringLiteral("Processing joint set %1, triangle %2...").arg(setIndex + 1).arg(i + 1), k,
                          totalElements, last);
        const StlFacet& facet = set.faces.facets[i];
        DVect a = units::Length.read(facet.v1, fu);
        DVect b = units::Length.read(facet.v2, fu);
        DVect c = units::Length.read(facet.v3, fu);
        // The corners are in metres by now, as worldToModel requires. The edges are formed only
        // afterwards, so the normal lies in the same frame as the node positions.
        if (set.usesGlobalCoordinate) {
            a = worldToModel(a);
            b = worldToModel(b);
            c = worldToModel(c);
        }
        const DVect e1 = b - a;
        const DVect e2 = c - a;
        double friction = 0.0, tensile = 0.0, cohesion = 0.0;
        set.strengthProperties(&friction, &tensile, &cohesion, fu);
        const int jointNumber = k++;
        JointProp* joint = pass_.makeJointRecord(unitOrZero(e1.cross(e2)), friction, cohesion, tensile,
                                                 setIndex, carrier, "DXF",
                                                 static_cast<std::uint32_t>(jointNumber));
        pass_.tagJointSet(*joint, setIndex);
        // Drawn for each triangle, also for one that will meet no spring, so the sequence of draws
        // does not shift with the lattice.
        const double aperture = set.getAperture().ranValueIn(toMetres);
        const double kn = jointStiffnessToSI(set.normalStiffness, fu);
        const double ks = jointStiffnessToSI(set.shearStiffness, fu);
        insertJointTriangle(a, b, c, e1, e2, joint, aperture, kn, ks, set.impermeable,
                            set.excludeFromSubLatticeCreation, noNodeRatio);
    }
}

// Progress counts fractures here, not the triangles they are split into, so totalElements has to
// be in fractures too.
void TriangleJointInserter::addRectJointSet(const JointSetRect& set, int totalElements, int setIndex, bool reporting,
                                            bool noNodeRatio) {
    int last = 0;
    for (int j = 0; j < set.fractures.size(); ++j) {
        JointPass::checkGuiEvents();
        if (reporting)
            reportElement(QStringLiteral("Processing joint set %1, fracture %2...").arg(setIndex + 1).arg(j + 1), j,
                          totalElements, last);
        insertJointPolygon(set.fractures[j], set, "Rectangulat Joint Set", j, setIndex, noNodeRatio);
    }
}

// Differs from the rectangular set only in the fracture list and the type text; the geometry goes
// through the same insertJointPolygon.
void TriangleJointInserter::addFracmanJointSet(const JointSetFracman& set, int totalElements, int setIndex,
                                               bool reporting, bool noNodeRatio) {
    int last = 0;
    for (int j = 0; j < set.fractures.size(); ++j) {
        JointPass::checkGuiEvents();
        if (reporting)
            reportElement(QStringLiteral("Processing joint set %1, fracture %2...").arg(setIndex + 1).arg(j + 1), j,
                          totalElements, last);
        insertJointPolygon(set.fractures[j], set, "Fracman", j, setIndex, noNodeRatio);
    }
}

// Each fan triangle gets its own record with its own normal, so a fracture whose corners are not
// quite in one plane is followed piece by piece. All these records carry the same fracture index,
// which is therefore not unique among them.
void TriangleJointInserter::insertJointPolygon(const FracturePolygon& fracture, const JointSet& set,
                                               const std::string& typeText, int fractureIndex, int setIndex,
                                               bool noNodeRatio) {
    const bool fu = pass_.fieldUnits;
    const double aperture = jointApertureToSI(fracture.aperture, fu);
    const double kn = jointStiffnessToSI(fracture.normalStiffness, fu);
    const double ks = jointStiffnessToSI(fracture.shearStiffness, fu);
    const int m = static_cast<int>(fracture.vertices.size());
    // Returns before any record is made, so a degenerate fracture leaves no trace in the joint
    // list.
    if (m < 3) return;
    const JointSetStat carrier = JointPass::stiffnessCarrier(set);
    for (const std::array<int, 3>& corners : fanTriangles(m)) {
        DVect v[3];
        for (int i = 0; i < 3; ++i) {
            v[i] = units::Length.read(fracture.vertices[corners[static_cast<std::size_t>(i)]], fu);
            if (set.usesGlobalCoordinate) v[i] = worldToModel(v[i]);
        }
        const DVect e1 = v[1] - v[0];
        const DVect e2 = v[2] - v[0];
        double friction = 0.0, tensile = 0.0, cohesion = 0.0;
        set.strengthProperties(&friction, &tensile, &cohesion, fu);
        JointProp* joint = pass_.makeJointRecord(unitOrZero(e1.cross(e2)), friction, cohesion, tensile,
                                                 setIndex, carrier, typeText,
                                                 static_cast<std::uint32_t>(fractureIndex));
        pass_.tagJointSet(*joint, setIndex);
        // A fracture carries its own stiffnesses; its joints take them over the set's.
        joint->normalStiffness = kn;
        joint->shearStiffness = ks;
        // The springs receive the same converted stiffnesses that were just written into the
        // record, which keeps the two in agreement.
        insertJointTriangle(v[0], v[1], v[2], e1, e2, joint, aperture, kn, ks, set.impermeable,
                            set.excludeFromSubLatticeCreation, noNodeRatio);
    }
}

// All triangles of the set share the reference point as first corner, so e1 and e2 both start
// there. Unlike the other sets, usesGlobalCoordinate is not consulted.
void TriangleJointInserter::addDFNJointSet(const JointSetDFN& set, int totalElements, int setIndex, bool reporting,
                                           bool noNodeRatio) {
    const bool fu = pass_.fieldUnits;
    double (*toMetres)(const double&) = fu ? inchesToMetres : nullptr;
    const int n = static_cast<int>(set.triangles.size());
    if (n == 0) return;
    const JointSetStat carrier = JointPass::stiffnessCarrier(set);
    int k = 0;
    int last = 0;
    for (int i = 0; i < n; ++i) {
        JointPass::checkGuiEvents();
        if (reporting)
            reportElement(QStringLiteral("Processing joint set %1, triangle %2...").arg(setIndex + 1).arg(i + 1), k,
                          totalElements, last);
        const DfnTriangle& triangle = set.triangles[static_cast<std::size_t>(i)];
        const DVect a = worldToModel(units::Length.read(set.referencePoint, fu));
        const DVect b = worldToModel(units::Length.read(triangle.point1, fu));
        const DVect c = worldToModel(units::Length.read(triangle.point2, fu));
        const DVect e1 = b - a;
        const DVect e2 = c - a;
        double friction = 0.0, tensile = 0.0, cohesion = 0.0;
        set.strengthProperties(&friction, &tensile, &cohesion, fu);
        const int jointNumber = k++;
        JointProp* joint = pass_.makeJointRecord(unitOrZero(e1.cross(e2)), friction, cohesion, tensile,
                                                 setIndex, carrier, "XML",
                                                 static_cast<std::uint32_t>(jointNumber));
        pass_.tagJointSet(*joint, setIndex);
        const double aperture = set.getAperture().ranValueIn(toMetres);
        const double kn = jointStiffnessToSI(set.normalStiffness, fu);
        const double ks = jointStiffnessToSI(set.shearStiffness, fu);
        insertJointTriangle(a, b, c, e1, e2, joint, aperture, kn, ks, set.impermeable,
                            set.excludeFromSubLatticeCreation, noNodeRatio);
    }
}

// Runs over the layers twice: the first pass checks and counts facets, the second builds a
// temporary JointSetDXF per layer, so that strength and stiffness take the same route as for a
// real DXF set, and inserts its facets.
void TriangleJointInserter::addDXFJointSets(bool reportingRequested, bool noNodeRatio) {
    ModelData& model = pass_.model;
    if (!model.useCadLayers) return;
    const bool fu = pass_.fieldUnits;
    double (*toMetres)(const double&) = fu ? inchesToMetres : nullptr;
    LatticeInterface* facade = LatticeInterface::me_;
    const bool reporting = reportingRequested && facade != nullptr && facade->mpiOn();
    if (reporting) pass_.progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("Adding joints sets"));

    // Every joint layer must have facets before any of them is inserted.
    int total = 0;
    for (const CADLayer* layer : model.cadLayers) {
        if (layer->type != CADLayer::LayerJoint) continue;
        SurfaceSet facets;
        const int f = layerFacets(model, layer->name, facets);
        // Thrown from the counting pass, while the lattice is still untouched by this function; a
        // check in the second pass would leave earlier layers half of the way in.
        if (f == 0) throw kavoro::Exception(QStringLiteral("Joint %1 does not have facets!").arg(layer->name));
        total += f;
    }

    // Runs on across layers: with layers of 3 and 2 facets the numbers are 0 to 2 and 3 to 4.
    // Since all these records have set index 0, restarting per layer would repeat numbers.
    std::uint32_t jointNumber = 0;
    int last = 0;
    for (int i = 0; i < model.cadLayers.size(); ++i) {
        const CADLayer* layer = model.cadLayers[i];
        if (layer->type != CADLayer::LayerJoint) continue;
        SurfaceSet facets;
        const int f = layerFacets(model, layer->name, facets);
        JointPass::checkGuiEvents();
        if (reporting) {
            // The title names no layer; only the first layer of the list sends it.
            if (i == 0) pass_.progress(kavoro::IKernelOutput::ProgressBegin, QStringLiteral("processing DXF joint set %i"));
            const int p = static_cast<int>(std::floor(double(f) / double(total) * 100.0));
            if (p > last) {
                pass_.progress(p, QString());
                last = p;
            }
        }
        JointSetDXF set;
        // Characters outside Latin-1 do not survive this conversion.
        set.description = layer->jointCondition.toLatin1().toStdString();
        set.aperture = Distribution(layer->aperture, 0.0, "Gauss");
        set.tensileStrength = layer->tensileStrength;
        set.cohesion = layer->cohesion;
        set.friction = layer->frictionAngle;
        set.normalStiffness = layer->normalStiffness;
        set.shearStiffness = layer->shearStiffness;
        set.impermeable = layer->impermeable;
        set.excludeFromSubLatticeCreation = layer->excludeFromSubLatticeCreation;
        double friction = 0.0, tensile = 0.0, cohesion = 0.0;
        // Evaluated once per layer, so all its facets share one set of strengths, while the
        // aperture is drawn per facet.
        set.strengthProperties(&friction, &tensile, &cohesion, fu);
        const JointSetStat carrier = JointPass::stiffnessCarrier(set);
        for (const StlFacet& facet : facets.facets) {
            const DVect e1 = facet.v2 - facet.v1;
            const DVect e2 = facet.v3 - facet.v1;
            JointProp* joint = pass_.makeJointRecord(unitOrZero(e1.cross(e2)), friction, cohesion, tensile, 0,
                                                     carrier, "DXF", jointNumber);
            const double aperture = set.aperture.ranValueIn(toMetres);
            // The stiffnesses are read back from the record that makeJointRecord filled, rather
            // than converted again from the layer.
            insertJointTriangle(facet.v1, facet.v2, facet.v3, e1, e2, joint, aperture, joint->normalStiffness,
                                joint->shearStiffness, layer->impermeable, layer->excludeFromSubLatticeCreation,
                                noNodeRatio);
            ++jointNumber;
        }
    }
    if (reporting) pass_.progress(kavoro::IKernelOutput::ProgressEnd, QString());
}

} // namespace voduzavavedur
