/*
 * Turns a model description into the polygons and texts of the sketch, written into a
 * SketchShapes. A step asks entry() for the legend label of its group, which creates the label if
 * needed and notes it as used, and draws when that label is switched on. Seams, resolution domains
 * and depletion domains are first reduced to a SlabShape, so that one set of plane, box, prism and
 * cylinder routines serves them. Problems are collected as warnings, which the caller reads, with
 * the used names, after the steps have run.
 */
#include "sketchbuilder.h"

#include "facade/history.h"
#include "geometry/util.h"
#include "modeldata/modeldata.h"
#include "modeldata/perftunnel.h"
#include "plendor005_64/attlist.h"

#include "ostrel005_64/cube.h"
#include "ostrel005_64/orientation.h"

#include <QColor>
#include <QVector>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace plotitems {

using kavoro::DVect;
using kavoro::Orientation3;
using voduzavavedur::ModelData;
using voduzavavedur::Util;

namespace {

constexpr double kRadian = std::numbers::pi / 180.0;
// Azimuths at or below this are taken as none.
constexpr double kNoAzimuth = 1e-14;
constexpr int kDiskSides = 16;
constexpr int kTubeSides = 20;
constexpr int kClusterTubeSides = 24;
// Sides per full turn. A sector takes its share through arcSteps(), so the step stays 360 / 24 =
// 15 degrees whatever the arc.
constexpr int kCylinderSides = 24;

// The largest of the model's length, height and width: the radius of joints drawn with none.
double largestDimension(const ModelData& m) { return std::max({m.length, m.height, m.width}); }

// Number of sides of an arc of arc degrees out of sides per turn, rounded up to whole sides.
int arcSteps(int sides, double arc) {
    // The negated test also catches NaN, which gives 0 steps like a zero or negative arc.
    if (!(arc > 0.0)) return 0;
    // With 24 sides, 90 degrees gives 6 steps, and 100 degrees gives 6.67 and so 7: a drawn sector
    // can reach almost one side beyond its arc. The 1e-9 keeps a product that rounding left a hair
    // above a whole number from gaining a step.
    return int(std::ceil(sides * arc / 360.0 - 1e-9));
}

// The leading decimal integer of a text (blanks, an optional sign, digits); 0 when it does not
// begin with a number.
long long leadingInteger(const QString& text) {
    // "3 upper" gives 3, "-2" gives -2 and "upper 3" gives 0. Digits are taken only while n is
    // below 1000000000, so the value has at most ten digits and cannot overflow; later digits are
    // ignored.
    const QString t = text.trimmed();
    int i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) negative = t[i++] == QLatin1Char('-');
    long long n = 0;
    for (; i < t.size() && t[i].isDigit() && n < 1000000000LL; ++i) n = n * 10 + t[i].digitValue();
    return negative ? -n : n;
}

} // namespace

SketchBuilder::SketchBuilder(const ModelData& model, didodave::AttList& legend, SketchShapes& shapes)
    : model_(model), legend_(legend), shapes_(shapes) {
    // The azimuth and the reference point are read once here, so a builder serves one state of the
    // description. PlotItemSketchModel makes a new one for each pass of its build.
    azimuth_ = model.azimuth * kRadian;
    azimuthSin_ = std::sin(azimuth_);
    azimuthCos_ = std::cos(azimuth_);
    reference_ = model.referencePoint;
}

// PlotItemSketchModel::build calls these same steps itself, because it reads the polygon count
// right after addModelBox() to know which polygons are the rock's. A step added here has to be
// added there too, and the model box has to stay first.
void SketchBuilder::build() {
    addModelBox();
    addOrigin();
    addJointSets();
    addSeams();
    addResolutionDomains();
    addSubLatticeRegion();
    addDepletionDomains();
    addHistoryLocations();
    addBoreholes();
    addClusters();
}

// The name is noted even if the entry turns out to be hidden. PlotItemSketchModel::build drops
// legend entries that are not in the used set, so a step that tested visibility first would make a
// hidden group lose its entry, and with it the user's choice to hide it. The lookup may add to the
// legend, so the index is only good until the list is rebuilt.
int SketchBuilder::entry(const QString& name) {
    used_.insert(name);
    return legend_.findOrCreateLabel(name);
}

// A negative index counts as hidden and never reaches the legend.
bool SketchBuilder::visible(int entry) const { return entry >= 0 && legend_.getBool(entry); }

void SketchBuilder::rotate(DVect& v) const { Util::rotateZ(azimuthSin_, azimuthCos_, v, false); }

// The turn comes before the shift: the reference point is subtracted in the turned axes. Swapping
// the two would turn the reference point as well and move every converted point whenever there is
// an azimuth.
DVect SketchBuilder::toModel(DVect v) const {
    if (azimuth_ > kNoAzimuth) rotate(v);
    return v - reference_;
}

// The corners must follow the outline in order. A polygon of more than four is later drawn as a
// fan about its first corner, which fills it correctly only if it is flat and convex or can be
// seen whole from that corner.
void SketchBuilder::emitPolygon(int entry, std::initializer_list<DVect> corners) {
    for (const DVect& c : corners) shapes_.addVertex(c);
    shapes_.close(entry);
}

// ---- model box, origin, sub-lattice region, histories ----

void SketchBuilder::addModelBox() {
    // The entry is asked for before the model type is tested, so "Rock" is in the legend even when
    // no box is drawn. In that case the plot item counts zero rock faces.
    const int rock = entry(QStringLiteral("Rock"));
    if (!visible(rock) || model_.modelType != ModelData::CubeModel) return;
    addBox(shapes_, rock, DVect(0.0, 0.0, 0.0), DVect(model_.length, model_.width, model_.height));
}

void SketchBuilder::addOrigin() {
    const int origin = entry(QStringLiteral("Origin"));
    if (!visible(origin)) return;
    // A fiftieth of the length: a model 10 long gets a marker of 0.2, and its text is set off by
    // min(0.5, 0.3) = 0.3.
    const double k = std::abs(model_.length) / 50.0;
    addBox(shapes_, origin, DVect(0.0, 0.0, 0.0), DVect(k, k, k));
    // Just beyond the marker's corner: on a model of a few metres half a metre would set the
    // text far from the marker it names.
    const double f = k <= 2.0 ? std::min(0.5, 1.5 * k) : 2.0;
    // The sign of the reference point's x decides on which side of the marker the text stands.
    const DVect at(reference_.x() <= 0.0 ? f : -f, 0.0, f);
    // The text takes the rock's colour.
    shapes_.addText(at, QStringLiteral("0,0,0"), entry(QStringLiteral("Rock")));
}

void SketchBuilder::addSubLatticeRegion() {
    // Leaves before entry(), so an inactive region is not noted as used; its label survives
    // because the plot item keeps its first entries in any case. An active region with an empty
    // extent takes the whole model: length 10, width 4 and height 6 give x from -10 to 0, y from
    // -2 to 2 and z from -6 to 0.
    if (!model_.subgridActive) return;
    const int grid = entry(QStringLiteral("Sub-lattice grid"));
    if (!visible(grid)) return;
    kavoro::DCube box = model_.subgridExtent;
    if (box.isEmpty())
        box = kavoro::DCube(-model_.length, 0.0, -model_.width / 2.0, model_.width / 2.0, -model_.height, 0.0);
    // The extent's two corners may come in either order; sorting them gives each face below a
    // definite low and high side.
    const double x0 = std::min(box.x1(), box.x2()), x1 = std::max(box.x1(), box.x2());
    const double y0 = std::min(box.y1(), box.y2()), y1 = std::max(box.y1(), box.y2());
    const double z0 = std::min(box.z1(), box.z2()), z1 = std::max(box.z1(), box.z2());
    emitPolygon(grid, {{x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}});
    emitPolygon(grid, {{x0, y0, z0}, {x0, y0, z1}, {x0, y1, z1}, {x0, y1, z0}});
    emitPolygon(grid, {{x0, y0, z0}, {x1, y0, z0}, {x1, y0, z1}, {x0, y0, z1}});
    emitPolygon(grid, {{x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1}, {x0, y1, z1}});
    emitPolygon(grid, {{x0, y1, z1}, {x0, y1, z0}, {x1, y1, z0}, {x1, y1, z1}});
    emitPolygon(grid, {{x1, y1, z1}, {x1, y1, z0}, {x1, y0, z0}, {x1, y0, z1}});
}

// Types that return the same text share one legend entry and are shown or hidden together.
// PlotItemSketchModel::attributeChanged looks entries up by this text as well, so both must go
// through this method or the history setting would switch other entries than those drawn.
QString SketchBuilder::historyTitle(int type) {
    switch (type) {
    case 1: return QStringLiteral("X-vel. history");
    case 2: return QStringLiteral("Y-vel. history");
    case 3: return QStringLiteral("Z-vel. history");
    case 4: return QStringLiteral("X-disp. history");
    case 5: return QStringLiteral("Y-disp. history");
    case 6: return QStringLiteral("Z-disp. history");
    case 7: return QStringLiteral("Fluid pressure history");
    case 8: return QStringLiteral("Fluid flow rate history");
    case 9: return QStringLiteral("Outflow history");
    case 10: return QStringLiteral("Inflow history");
    case 11: return QStringLiteral("Calibration force history");
    case 12: return QStringLiteral("Cracks history");
    case 13: return QStringLiteral("Cluster pressure history");
    case 16: return QStringLiteral("Matrix pore pressure history");
    case 17: return QStringLiteral("Temperature history");
    case 19: return QStringLiteral("Sheared volume history");
    case 20: return QStringLiteral("Stimulated Area Tension history");
    case 21: return QStringLiteral("Stimulated Area Shear history");
    case 22: return QStringLiteral("Stimulated Area Total history");
    case 23: return QStringLiteral("Fracture area history");
    case 25: return QStringLiteral("Fluid time step history");
    case 26: return QStringLiteral("Cluster flow rate history");
    case 27: return QStringLiteral("Total X-disp. hist.");
    case 28: return QStringLiteral("Total Y-disp. hist.");
    case 29: return QStringLiteral("Total Z-disp. hist.");
    case 30: return QStringLiteral("Total volume history");
    case 31: return QStringLiteral("Cluster volume history");
    case 32: return QStringLiteral("Stage unbalanced volume history");
    case 33: return QStringLiteral("Stage relative unbalanced volume history");
    case 34: return QStringLiteral("Cluster average velocity history");
    case 35: return QStringLiteral("Cluster total Carter leak-off");
    case 36: return QStringLiteral("Stage total Carter leak-off");
    case 37: return QStringLiteral("Fluid sub-step count history");
    case 38: return QStringLiteral("Fluid cycle time history");
    case 39: return QStringLiteral("Mechanical cycle time history");
    case 40: return QStringLiteral("Average fluid viscosity history");
    // The pressure drop of a cluster shares the cluster pressure's entry.
    case 41: return QStringLiteral("Cluster pressure history");
    case 42: return QStringLiteral("Aperture history");
    case 43: return QStringLiteral("Cluster volume change history");
    case 44: return QStringLiteral("Stage volume change history");
    case 47: return QStringLiteral("Cluster placed proppant");
    case 48: return QStringLiteral("Stage injected volume");
    case 49: return QStringLiteral("Stage injected proppant");
    case 50: return QStringLiteral("Stage placed proppant");
    case 51: return QStringLiteral("Stage volume");
    default: return QString();
    }
}

// The types marked by a sphere at their point; all others get a box in addHistoryLocations().
bool SketchBuilder::isPointHistory(int type) {
    static constexpr int kPointTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 13, 16, 17, 26, 27, 28, 29, 31, 34, 41, 42, 43, 47};
    return std::find(std::begin(kPointTypes), std::end(kPointTypes), type) != std::end(kPointTypes);
}

// The types whose clusterIndex is used to place the marker. Types 23 and 35 are in this list but
// not among the point types, so they are drawn as boxes near their cluster.
bool SketchBuilder::isClusterHistory(int type) {
    static constexpr int kClusterTypes[] = {13, 23, 26, 31, 34, 35, 41, 43, 47};
    return std::find(std::begin(kClusterTypes), std::end(kClusterTypes), type) != std::end(kClusterTypes);
}

void SketchBuilder::addHistoryLocations() {
    // Sphere radius: a fifth of the smallest cluster radius.
    double smallest = -1.0;
    // The -1 means that no cluster has been met yet, so the first radius is taken whatever its
    // size. Hidden clusters count too: the size of the spheres does not change when the user
    // switches entries.
    for (const auto& borehole : model_.boreholes)
        for (const auto& segment : borehole.segments)
            for (const auto& cluster : segment.clusters)
                if (smallest < 0.0 || cluster.radius < smallest) smallest = cluster.radius;
    // Marker size: a twentieth of the smallest model dimension.
    const double t = std::min(model_.width, model_.height);
    // A length of zero would make the markers vanish, so the smaller of width and height is used
    // instead. A model of 40 by 20 by 10 gives u = 10 and s = 0.5.
    double u = std::min(t, model_.length);
    if (u == 0.0) u = t;
    const double s = std::abs(u / 20.0);
    // Without clusters (or with a zero radius) the spheres take a tenth of the marker size.
    double rho = smallest > 0.0 ? 0.2 * smallest : 0.0;
    // Continuing with s = 0.5, a model without clusters gets spheres of radius 0.05, while a
    // smallest cluster radius of 1.5 gives 0.3.
    if (rho == 0.0) rho = 0.1 * s;

    for (const auto& history : model_.histories) {
        const int type = int(history.type);
        const int title = entry(historyTitle(type));
        if (!visible(title)) continue;
        // A cluster's history samples no point of its own (its reference point is left at the
        // origin): it is marked at its cluster.
        DVect atCluster;
        // The lookup runs only for cluster types and fills atCluster only when it succeeds. A key
        // that names no existing cluster falls back to the history's own reference point.
        const bool onCluster = isClusterHistory(type) && findClusterCentre(history.clusterIndex, atCluster);
        const DVect& point = onCluster ? atCluster : history.referencePoint;
        DVect q;
        // Moves each coordinate by half a marker, up when it is below 0.001 and down otherwise.
        // With s = 0.5 the point (0, 3, -2) becomes (0.25, 2.75, -1.75).
        for (std::size_t i = 0; i < 3; ++i) q[i] = point[i] < 0.001 ? point[i] + s / 2.0 : point[i] - s / 2.0;
        DVect base;
        // History shapes carry no entry of their own: the title's entry only shows or hides them.
        if (isPointHistory(type)) {
            // A cluster's centre already comes in model coordinates from clusterCentre(), so
            // subtracting the reference point again would shift it twice.
            base = onCluster ? point : point - reference_;
            addSphereFaces(shapes_, base, rho, -1);
        } else {
            base = q;
            addBox(shapes_, -1, q, DVect(s, s, s));
        }
        // The text stands 1.1 marker sizes off in y and z, which keeps it clear of the marker. Its
        // entry of -1 selects the fixed colour of the history markers.
        shapes_.addText(DVect(base.x(), base.y() + 1.1 * s, base.z() + 1.1 * s), history.name, -1);
    }
}

// ---- joint sets ----

void SketchBuilder::addJointSets() {
    using namespace voduzavavedur;
    const double largest = largestDimension(model_);
    auto drawnRadius = [largest](double r) { return r == 0.0 ? largest : r; };
    // The class of the set decides both its legend entry and how its points are placed, so each
    // kind converts its coordinates in its own branch. A set of a class not tested here draws
    // nothing.
    for (const JointSet* set : model_.jointSets) {
        if (const auto* stat = dynamic_cast<const JointSetStat*>(set)) {
            const int joints = entry(QStringLiteral("Joints"));
            if (!visible(joints)) continue;
            double alpha = stat->dipDirection.val() * kRadian;
            const int n = stat->number;
            if (n != 0) {
                DVect centre = stat->referencePoint;
                // The dip direction and the centre have to change together: the azimuth comes off
                // the angle and turns the point, so that the joints keep their direction relative
                // to the model.
                if (stat->usesGlobalCoordinate) {
                    if (azimuth_ > kNoAzimuth) {
                        alpha -= azimuth_;
                        rotate(centre);
                    }
                    centre -= reference_;
                }
                const double delta = stat->dipAngle.val() * kRadian;
                const DVect normal = Orientation3::getNormFromDipDD(delta, alpha);
                // The row is centred on the set's point: the first joint lies floor(n/2) spacings behind.
                DVect p = centre - normal * (std::floor(n * 0.5) * stat->spacing.ranValue());
                // Sets that list single joints are drawn from that list below, and the regular row
                // is left out. In the row, n = 5 starts two spacings behind the centre and puts
                // the third joint on it; n = 4 gives offsets of -2, -1, 0 and 1 spacings. A
                // negative n draws nothing.
                if (stat->singleJoints.empty()) {
                    for (int i = 0; i < n; ++i) {
                        if (stat->jointShape == JointSetStat::Circular) {
                            addDisk(shapes_, joints, p, normal, drawnRadius(stat->radius.ranValue()), kDiskSides);
                        } else if (stat->jointShape == JointSetStat::Rectangular) {
                            const std::vector<DVect> corners =
                                Util::calculateRectangleVertices(stat->length, stat->width, p, delta, alpha);
                            for (const DVect& c : corners) shapes_.addVertex(c);
                            shapes_.close(joints);
                        }
                        // The spacing is asked for again at each step instead of being kept from
                        // the start of the row. The step is taken for every joint, also for one
                        // whose shape is neither circular nor rectangular and so adds no polygon.
                        p += normal * stat->spacing.ranValue();
                    }
                }
            }
            for (const JointSetStat& single : stat->singleJoints) {
                const DVect position = toModel(single.referencePoint);
                const double dj = single.dipAngle.val() * kRadian;
                const double aj = single.dipDirection.val() * kRadian;
                addDisk(shapes_, joints, position, Orientation3::getNormFromDipDD(dj, aj),
                        drawnRadius(single.radius.ranValue()), kDiskSides);
            }
        } else if (const auto* fracman = dynamic_cast<const JointSetFracman*>(set)) {
            const int dfn = entry(QStringLiteral("Fracman DFN"));
            if (!visible(dfn)) continue;
            for (const FracturePolygon& f : fracman->fractures) {
                // The vertices are collected one by one and close() ends the polygon, so nothing
                // else may add vertices in between.
                for (const DVect& v : f.vertices) shapes_.addVertex(toModel(v));
                shapes_.close(dfn);
            }
        } else if (const auto* network = dynamic_cast<const JointSetDFN*>(set)) {
            const int dfn = entry(QStringLiteral("DFN"));
            if (!visible(dfn)) continue;
            // Every triangle has the network's reference point as its first corner and stores only
            // the other two.
            const DVect c = toModel(network->referencePoint);
            for (const DfnTriangle& t : network->triangles) emitPolygon(dfn, {c, toModel(t.point1), toModel(t.point2)});
        } else if (const auto* dxf = dynamic_cast<const JointSetDXF*>(set)) {
            const int layer = entry(QStringLiteral("DXF DFN"));
            if (!visible(layer)) continue;
            auto place = [this, dxf](DVect v) {
                if (dxf->usesGlobalCoordinate) {
                    v -= reference_;
                    rotate(v);
                }
                return v;
            };
            for (const StlFacet& f : dxf->faces.facets) emitPolygon(layer, {place(f.v1), place(f.v2), place(f.v3)});
        } else if (const auto* rect = dynamic_cast<const JointSetRect*>(set)) {
            const int rectangles = entry(QStringLiteral("Rectangular DFN"));
            if (!visible(rectangles)) continue;
            for (const FracturePolygon& f : rect->fractures) {
                // These vertices are used as they stand, without the turn and shift given to the
                // Fracman polygons.
                for (const DVect& v : f.vertices) shapes_.addVertex(v);
                shapes_.close(rectangles);
            }
        }
    }
}

// ---- seams and domains ----

void SketchBuilder::globalAdjust(const SlabShape& seam, DVect& centre, double& dipDirection) const {
    // Both results are written whatever the flag says. The dip direction comes back in radians,
    // while seam.dip stays in degrees and is converted by the callers.
    centre = seam.centre;
    dipDirection = seam.dipDirection * kRadian;
    if (seam.global) {
        centre -= reference_;
        dipDirection -= azimuth_;
    }
}

// Draws only the two faces of the layer, half a thickness to either side of the middle plane, with
// no walls between them. A thickness of 2 puts them 1 away on each side along the normal.
void SketchBuilder::addPlaneSeam(const SlabShape& seam, int entry) {
    DVect centre;
    double alpha = 0.0;
    globalAdjust(seam, centre, alpha);
    const DVect n = Orientation3::getNormFromDipDD(seam.dip * kRadian, alpha);
    const double h = seam.thickness / 2.0;
    const kavoro::DCube box(-model_.length, 0.0, -model_.width / 2.0, model_.width / 2.0, -model_.height, 0.0);
    for (const DVect& point : {centre + n * h, centre - n * h}) {
        QVector<DVect> face;
        Util::findIntersectCubePoints(point, n, box, face);
        // A face that misses the model box has no points. Closing it anyway would add an empty
        // polygon, and the plot item gives each polygon a pick point from its centroid.
        if (face.isEmpty()) continue;
        for (const DVect& v : face) shapes_.addVertex(v);
        shapes_.close(entry);
    }
}

void SketchBuilder::addRectangularVolume(const SlabShape& seam, int entry) {
    DVect centre;
    double alpha = 0.0;
    globalAdjust(seam, centre, alpha);
    // A length of zero means half the model's length here, whereas addTriangularVolume() draws
    // nothing for it.
    const double length = seam.length == 0.0 ? model_.length / 2.0 : seam.length;
    std::vector<DVect> c;
    Util::calculateCubeVertices(length, seam.width, seam.thickness, centre, seam.dip * kRadian, alpha, c);
    // The faces below index eight corners, so a shorter list must not reach them.
    if (c.size() < 8) return;
    // Corners 0 to 3 go round one face and 4 to 7 round the opposite one, with corner i joined to
    // corner i + 4. Each row walks round its face, so no quad crosses itself.
    static constexpr int kFaces[6][4] = {{0, 1, 2, 3}, {0, 4, 7, 3}, {0, 1, 5, 4},
                                         {4, 5, 6, 7}, {7, 3, 2, 6}, {6, 2, 1, 5}};
    for (const auto& face : kFaces) emitPolygon(entry, {c[face[0]], c[face[1]], c[face[2]], c[face[3]]});
}

void SketchBuilder::addTriangularVolume(const SlabShape& seam, int entry) {
    if (seam.length == 0.0) return;
    DVect centre;
    double alpha = 0.0;
    globalAdjust(seam, centre, alpha);
    DVect p1 = seam.point1, p2 = seam.point2;
    // The two points get the same shift as the centre; otherwise the triangle would change shape
    // when the data are global.
    if (seam.global) {
        p1 -= reference_;
        p2 -= reference_;
    }
    std::vector<DVect> c;
    Util::calculateTriangulePrismVertices(seam.length, centre, p1, p2, seam.dip * kRadian, alpha, c);
    if (c.size() < 6) return;
    // Corners 0 to 2 are one end and 3 to 5 the other, with corner i joined to corner i + 3. The
    // two ends are triangles and the three sides quads.
    emitPolygon(entry, {c[0], c[1], c[2]});
    emitPolygon(entry, {c[0], c[2], c[5], c[3]});
    emitPolygon(entry, {c[1], c[2], c[5], c[4]});
    emitPolygon(entry, {c[0], c[1], c[4], c[3]});
    emitPolygon(entry, {c[3], c[4], c[5]});
}

// Draws the curved side between the ends p and q, one quad for each step of the arc, and returns
// the last edge, its point at q first. With no steps it returns two origins, which are not points
// of the shape, so the caller has to test arcSteps() before using them.
std::pair<DVect, DVect> SketchBuilder::addCylinderMantle(int entry, const DVect& p, const DVect& q, double diameter,
                                                         int sides, double dip, double dipDirection, double arc) {
    const int steps = arcSteps(sides, arc);
    if (steps == 0) return {DVect(0.0, 0.0, 0.0), DVect(0.0, 0.0, 0.0)};
    const double r = diameter / 2.0;
    const DVect d = (q - p).unit();
    const DVect n = Orientation3::getNormFromDipDD(dip, dipDirection);
    // w and n span the cross-section and d is the axis. The circle is true only if the axis lies
    // in the plane of the given dip and dip direction, because then n is at right angles to d and
    // w has unit length.
    const DVect w = n.cross(d);
    auto o = [&](int i) {
        // The angle follows from the sides of a full turn and not from the arc. For 90 degrees of
        // 24 sides, i runs to 6 and the last edge lies at 6 * 15 = 90 degrees.
        const double theta = 2.0 * std::numbers::pi * i / sides;
        return (w * std::cos(theta) + n * std::sin(theta)) * r;
    };
    for (int i = 1; i <= steps; ++i) emitPolygon(entry, {p + o(i), p + o(i - 1), q + o(i - 1), q + o(i)});
    return {q + o(steps), p + o(steps)};
}

// Uses the same cross-section axes and steps as addCylinderMantle(), so that the rim points
// coincide with the mantle's edges.
void SketchBuilder::addCylinderCap(int entry, const DVect& m, const DVect& axis, double radius, int sides, double dip,
                                   double dipDirection, double arc) {
    const int steps = arcSteps(sides, arc);
    if (steps == 0) return;
    const DVect d = axis.unit();
    const DVect n = Orientation3::getNormFromDipDD(dip, dipDirection);
    const DVect w = n.cross(d);
    const bool sector = arc != 360.0;
    // A sector starts at its centre, so the fan drawn later spreads from there and also fills arcs
    // of more than 180 degrees correctly. A full disk leaves the centre out and is convex; its
    // last rim point falls on its first.
    if (sector) shapes_.addVertex(m);
    for (int i = 0; i <= steps; ++i) {
        const double theta = 2.0 * std::numbers::pi * i / sides;
        shapes_.addVertex(m + w * (radius * std::cos(theta)) + n * (radius * std::sin(theta)));
    }
    if (sector) shapes_.addVertex(m);
    shapes_.close(entry);
}

// For a cylinder the slab's fields have other meanings: thickness is the diameter and width is the
// arc in degrees. The centre is one end of the axis, not its middle.
void SketchBuilder::addCylinderVolume(const SlabShape& seam, int entry) {
    DVect centre;
    double alpha = 0.0;
    globalAdjust(seam, centre, alpha);
    const double delta = seam.dip * kRadian;
    const double diameter = seam.thickness, length = seam.length, arc = seam.width;
    // Axis: from the centre down the dip.
    DVect a, b;
    Util::getDipDDVect(length, delta, alpha, centre, 0.0, a, b);
    // The mantle runs from b to a, so its first returned point lies at a and the second at b. The
    // second cut face below relies on this order.
    const auto [lastEnd, lastStart] = addCylinderMantle(entry, b, a, diameter, kCylinderSides, delta, alpha, arc);
    const DVect u = (b - a).unit();
    const DVect s = u * length;
    // A sector shows its two cut faces; a cylinder of no arc shows nothing at all.
    if (arc != 360.0 && arcSteps(kCylinderSides, arc) > 0) {
        // This horizontal direction has to agree with w in the mantle, where the arc's angle is 0.
        // If it did not, the first cut face would miss the mantle's edge.
        const DVect q = centre + DVect(std::cos(alpha), -std::sin(alpha), 0.0) * (diameter / 2.0);
        emitPolygon(entry, {centre, centre + s, q + s, q});
        emitPolygon(entry, {centre, lastEnd, lastStart, centre + s});
    }
    // The mantle's axis is a - b, which is -u. Passing u instead would reverse w and mirror the
    // caps against the mantle.
    addCylinderCap(entry, centre, -u, diameter / 2.0, kCylinderSides, delta, alpha, arc);
    addCylinderCap(entry, centre + s, -u, diameter / 2.0, kCylinderSides, delta, alpha, arc);
}

void SketchBuilder::addClosedVolume(const SlabShape& seam, int entry) {
    // Any code other than 0 and 1 is drawn as a triangular prism, so a further shape needs a case
    // of its own before the last branch.
    if (seam.shape == 0)
        addRectangularVolume(seam, entry);
    else if (seam.shape == 1)
        addCylinderVolume(seam, entry);
    else
        addTriangularVolume(seam, entry);
}

void SketchBuilder::addSeams() {
    using voduzavavedur::Seam;
    for (const Seam* seam : model_.seams) {
        const int type = seam->getSeamType();
        QString name;
        switch (type) {
        case Seam::InfinitePlane: name = QStringLiteral("Seams"); break;
        case Seam::ClosedVolume: name = QStringLiteral("Closed Volume seams"); break;
        case Seam::Excavation: name = QStringLiteral("Excavation"); break;
        case Seam::DxfSurface: name = QStringLiteral("DXF seams"); break;
        default: break;
        }
        const int e = entry(name);
        if (!visible(e)) continue;
        if (type == Seam::DxfSurface) {
            const auto* dxf = dynamic_cast<const voduzavavedur::SeamDXF*>(seam);
            if (dxf == nullptr) continue;
            const bool global = seam->getUsesGlobalCoordinate();
            auto place = [this, global](DVect v) {
                if (global) {
                    v -= reference_;
                    if (azimuth_ > kNoAzimuth) rotate(v);
                }
                return v;
            };
            for (const auto& f : dxf->surface.facets) emitPolygon(e, {place(f.v1), place(f.v2), place(f.v3)});
            continue;
        }
        if (type != Seam::InfinitePlane && type != Seam::ClosedVolume) continue;
        // From here on a seam is treated just like a resolution domain: the slab carries all that
        // the plane and volume routines read.
        SlabShape slab;
        slab.centre = seam->getOrigin();
        slab.dip = seam->getDip();
        slab.dipDirection = seam->getDipDirection();
        slab.thickness = seam->getThickness();
        slab.length = seam->getLength();
        slab.width = seam->getWidth();
        seam->getShape(slab.shape);
        slab.point1 = seam->getPoint1();
        slab.point2 = seam->getPoint2();
        slab.global = seam->getUsesGlobalCoordinate();
        if (type == Seam::InfinitePlane)
            addPlaneSeam(slab, e);
        else
            addClosedVolume(slab, e);
    }
}

// Domains with the same name share an entry, and those without a name share one for each kind.
// PlotItemSketchModel::attributeChanged builds its names here too, so that the display setting
// reaches the entries that are drawn.
QString SketchBuilder::resolutionEntryName(const voduzavavedur::ResolutionSpecification& domain) {
    if (!domain.name.isEmpty()) return QStringLiteral("Resolution - ") + domain.name;
    return domain.seamType != voduzavavedur::ResolutionSpecification::InfinitePlane
               ? QStringLiteral("Closed Vol. Resolution Domain")
               : QStringLiteral("Infinite Resolution Domain");
}

void SketchBuilder::addResolutionDomains() {
    for (const auto& domain : model_.resolutionSpecifications) {
        const int e = entry(resolutionEntryName(domain));
        if (!visible(e)) continue;
        SlabShape slab;
        slab.centre = DVect(domain.originEast, domain.originNorth, domain.originUp);
        slab.dip = domain.dip;
        slab.dipDirection = domain.dipDirection;
        slab.thickness = domain.thickness;
        slab.length = domain.length;
        slab.width = domain.width;
        slab.shape = domain.shape;
        slab.point1 = DVect(domain.point1X, domain.point1Y, domain.point1Z);
        slab.point2 = DVect(domain.point2X, domain.point2Y, domain.point2Z);
        slab.global = domain.usesGlobalCoordinate;
        if (domain.seamType == voduzavavedur::ResolutionSpecification::InfinitePlane)
            addPlaneSeam(slab, e);
        else
            addClosedVolume(slab, e);
    }
}

// The test is exact: only the layer name "None" gives the plain label. Domains on the same layer
// share an entry.
QString SketchBuilder::depletionEntryName(const voduzavavedur::DepletionSpecification& domain) {
    if (domain.layerName == QLatin1String("None")) return QStringLiteral("Depletion Domain");
    return QStringLiteral("Depletion Domain-") + domain.layerName;
}

void SketchBuilder::addDepletionDomains() {
    int k = 0;
    for (const auto& domain : model_.depletionSpecifications) {
        // Counted before the visibility test, so the index in the warning is the domain's place in
        // the description, starting at 1, even when earlier domains are hidden.
        ++k;
        const int e = entry(depletionEntryName(domain));
        if (!visible(e)) continue;
        SlabShape slab;
        if (domain.layerName == QLatin1String("None")) {
            // Vertical, as high as the domain, centred on its point.
            slab.dip = 90.0;
            slab.dipDirection = 0.0;
            // The cylinder runs down from its centre, which is why that point is raised by half
            // the height. A height of 20 at -100 puts the top at -90 and the bottom at -110.
            slab.centre = DVect(domain.originEast, domain.originNorth, domain.originUp + domain.height / 2.0);
            slab.length = domain.height;
        } else {
            const long long n = leadingInteger(domain.layerName);
            // Layers are numbered from 1, and a name that does not begin with a number reads as 0,
            // so this test catches it as well. The message is only collected here; the plot item
            // shows it after its build.
            if (n < 1 || n > (long long)model_.seams.size()) {
                warnings_.append({QStringLiteral("Depletion"),
                                  QStringLiteral("Invalid layer specification '%1' for depletion index '%2'")
                                      .arg(domain.layerName)
                                      .arg(k)});
                return;
            }
            // Across the seam, as long as the seam is thick.
            const voduzavavedur::Seam& seam = *model_.seams[std::size_t(n - 1)];
            slab.dipDirection = seam.getDipDirection();
            // The cylinder's axis follows the slab's dip, so adding 90 degrees turns it from along
            // the layer to across it: a seam dipping 10 degrees gives 100.
            slab.dip = seam.getDip() + 90.0;
            slab.length = seam.getThickness();
            slab.centre = DVect(domain.originEast, domain.originNorth,
                                seam.getOrigin().z() + seam.getThickness() / 2.0);
        }
        slab.shape = 1;
        slab.width = 360.0;
        slab.global = domain.usesGlobalCoordinate;
        // The slab keeps a diameter, hence the factor of two. Each domain is drawn as two
        // cylinders on one axis, one for each radius, both under the same entry.
        slab.thickness = 2.0 * domain.radius1;
        addCylinderVolume(slab, e);
        slab.thickness = 2.0 * domain.radius2;
        addCylinderVolume(slab, e);
    }
}

// ---- boreholes and clusters ----

void SketchBuilder::addPerforationTunnels(const voduzavavedur::Segment& segment, bool global) {
    // Visibility is not tested here: addBoreholes() calls this only after testing the segment's
    // own entry.
    const int tunnelsEntry = entry(QStringLiteral("Perforation Tunnel"));
    // The tunnels come in the segment's own unit, as everything else of the sketch.
    const QVector<voduzavavedur::PerfTunnelGeo> tunnels =
        voduzavavedur::PerfTunnelDesign::calculatePerforatedTunnels(&segment, false);
    for (const auto& tunnel : tunnels) {
        DVect start = tunnel.start(), end = tunnel.end();
        if (global) {
            start = toModel(start);
            end = toModel(end);
        }
        // An inclined tunnel keeps one radius over its length, while the others run from the
        // tunnel radius to the tip radius.
        const bool inclined = tunnel.type() == voduzavavedur::PerfTunnelGeo::VorstalInclined;
        const double r1 = inclined ? segment.vorstalInclinedTunnelRadius : segment.tunnelRadius;
        const double r2 = inclined ? segment.vorstalInclinedTunnelRadius : segment.tunnelTipRadius;
        addTube(shapes_, tunnelsEntry, start, end, r1, r2, kTubeSides);
    }
}

void SketchBuilder::addBoreholes() {
    // Without boreholes the three labels are not asked for, so the plot item drops them from the
    // legend. With at least one borehole all three are noted, whatever types its segments have.
    if (model_.boreholes.empty()) return;
    const int byType[3] = {entry(QStringLiteral("Boreholes")), entry(QStringLiteral("Open-hole Completion")),
                           entry(QStringLiteral("Perforation Tunnel"))};
    for (const auto& borehole : model_.boreholes) {
        const bool global = borehole.usesGlobalCoordinate;
        for (const auto& segment : borehole.segments) {
            // A segment of an unknown type goes under the list's first entry.
            const int e = segment.type >= 0 && segment.type <= 2 ? byType[segment.type] : 0;
            if (!visible(e)) continue;
            if (segment.type == voduzavavedur::Segment::PerforationTunnels) addPerforationTunnels(segment, global);
            double r1 = borehole.radius, r2 = borehole.radius;
            if (segment.type == voduzavavedur::Segment::OpenHole) {
                r1 = segment.openHoleTopRadius;
                r2 = segment.openHoleBottomRadius;
            }
            // Borehole radii are given in inches under oil-field units; the sketch is in feet.
            if (model_.useFieldUnits) {
                // The division covers the open-hole radii as well as the borehole's own: 6 inches
                // become 0.5 feet.
                r1 /= 12.0;
                r2 /= 12.0;
            }
            DVect start = segment.start(), end = segment.end();
            if (global) {
                start = toModel(start);
                end = toModel(end);
            }
            addTube(shapes_, e, start, end, r1, r2, kTubeSides);
        }
    }
}

// The three numbers start at 1: borehole 2, segment 1, cluster 3 gives the key "2-1-3", whose
// display name then follows "Stage-". The result is both the legend label and the key into
// clusterColors, so changing its form would lose the stored colours.
QString SketchBuilder::clusterEntryName(const ModelData& model, int borehole, int segment, int cluster) {
    const QString key = QStringLiteral("%1-%2-%3").arg(borehole).arg(segment).arg(cluster);
    return QStringLiteral("%1-%2").arg(QStringLiteral("Stage"), model.clusterDisplayName(key, 1));
}

// The borehole's flag decides for its clusters as it does for its segment ends. Converting one
// without the other would move the clusters off the borehole.
DVect SketchBuilder::clusterCentre(const voduzavavedur::ZvBorehole& borehole,
                                   const voduzavavedur::Cluster& cluster) const {
    DVect centre(cluster.originEast, cluster.originNorth, cluster.originUp);
    if (borehole.usesGlobalCoordinate) {
        rotate(centre);
        centre -= reference_;
    }
    return centre;
}

// The key has the form that clusterEntryName() builds. "2-1-3" leads to boreholes[1], segments[0]
// and clusters[2]. On a wrong number of parts, a part that is no number, or a number out of range,
// it returns false and leaves centre as it was.
bool SketchBuilder::findClusterCentre(const QString& key, DVect& centre) const {
    const QStringList parts = key.split(QLatin1Char('-'));
    if (parts.size() != 3) return false;
    int numbers[3] = {};
    for (int i = 0; i < 3; ++i) {
        bool ok = false;
        numbers[i] = parts[i].trimmed().toInt(&ok);
        // Rejecting numbers below 1 keeps the subtraction of 1 and the unsigned comparisons below
        // from wrapping round.
        if (!ok || numbers[i] < 1) return false;
    }
    if (std::size_t(numbers[0]) > model_.boreholes.size()) return false;
    const voduzavavedur::ZvBorehole& borehole = model_.boreholes[std::size_t(numbers[0] - 1)];
    if (std::size_t(numbers[1]) > borehole.segments.size()) return false;
    const voduzavavedur::Segment& segment = borehole.segments[std::size_t(numbers[1] - 1)];
    if (std::size_t(numbers[2]) > segment.clusters.size()) return false;
    centre = clusterCentre(borehole, segment.clusters[std::size_t(numbers[2] - 1)]);
    return true;
}

void SketchBuilder::addClusters() {
    int i = 0;
    for (const auto& borehole : model_.boreholes) {
        // The three counters advance before any test can skip an item, so a cluster keeps its
        // number, and with it its name and colour, when others are hidden.
        ++i;
        const bool global = borehole.usesGlobalCoordinate;
        int s = 0;
        for (const auto& segment : borehole.segments) {
            ++s;
            int c = 0;
            for (const auto& cluster : segment.clusters) {
                ++c;
                const QString name = clusterEntryName(model_, i, s, c);
                // Notes the name as entry() does, but apart from it, because a new label here is
                // created with a colour. Without this line the plot item would take the cluster's
                // entry for a leftover and remove it.
                used_.insert(name);
                // A cluster seen for the first time takes the colour the program keeps for it.
                int e = legend_.find(name);
                if (e < 0) {
                    // Stays invalid when no colour is stored. An entry already in the legend never
                    // gets here, so a colour the user chose is not overwritten.
                    QColor color;
                    const auto stored = model_.clusterColors.constFind(name);
                    if (stored != model_.clusterColors.constEnd())
                        color = QColor(stored->red, stored->green, stored->blue, stored->alpha);
                    e = legend_.findOrCreateLabel(name, color);
                }
                if (!visible(e)) continue;
                const DVect centre = clusterCentre(borehole, cluster);
                if (cluster.shape == voduzavavedur::Cluster::Spherical) {
                    addSphereFaces(shapes_, centre, cluster.radius, e);
                } else if (cluster.shape == voduzavavedur::Cluster::Cylindrical) {
                    DVect start = segment.start(), end = segment.end();
                    if (global) {
                        start = toModel(start);
                        end = toModel(end);
                    }
                    // The cylinder lies along the segment with the cluster in its middle: a length
                    // of 4 reaches 2 to each side. The segment's ends serve only for the
                    // direction.
                    const DVect d = (end - start).unit();
                    const double h = cluster.cylinderLength / 2.0;
                    addTube(shapes_, e, centre + d * h, centre - d * h, cluster.radius, cluster.radius,
                            kClusterTubeSides);
                } else {
                    // A cluster of another shape code is not drawn, and the message, under the
                    // cluster's name, says why; the rest of the sketch still is.
                    warnings_.append({name, QStringLiteral("Invalid cluster shape")});
                }
            }
        }
    }
}

} // namespace plotitems
