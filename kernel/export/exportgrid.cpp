// Construction, writing and reading of the export grid.

#include "export/exportgrid.h"

#include "driver/coordinates.h"
#include "export/exportfile.h"
#include "geometry/util.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/orientation.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace voduzavavedur {

namespace {

constexpr double kRadiansPerDegree = 3.14159265358979323846 / 180.0;
// Blocks of a generated grid: each takes about 300 bytes of text, so this is a file of about a
// gigabyte, more than a reservoir simulator's grid needs.
constexpr double kMaxExportGridBlocks = double(1 << 22);

// Model to world (or back) for a point in the description's length unit.
kavoro::DVect transformed(kavoro::DVect p, const ModelData& model, bool toWorld) {
    // The conversion runs in metres, so an oil-field description is scaled to metres first and
    // scaled back after. A point at 10 ft goes in as 3.048 m and comes out in feet again. Without
    // the switch the factor is 1.
    const double toMetres = model.useFieldUnits ? units::kMetresPerFoot : 1.0;
    p = p * toMetres;
    if (toWorld)
        modelToWorld(p, model, true);
    else
        worldToModel(p, model, true);
    return p / toMetres;
}

// The elevation replaces the z of through, which lends just its x and y. With a normal along z,
// LayerSurface::elevationAt then gives this elevation at any x and y, whether the normal points up
// or down.
LayerSurface horizontalPlane(double elevation, const kavoro::DVect& normal, const kavoro::DVect& through) {
    LayerSurface s;
    s.isPlane = true;
    s.normal = normal;
    s.point = kavoro::DVect(through.x(), through.y(), elevation);
    return s;
}

// One line of two corners, as readExportGridCentroids expects it: six numbers parted by blanks.
// Three decimals are kept, so 12.34567 is written as 12.346 and finer detail is lost when the file
// is read back.
QString corners(const kavoro::DVect& a, const kavoro::DVect& b) {
    const auto f = [](double v) { return QString::number(v, 'f', 3); };
    return QStringList{f(a.x()), f(a.y()), f(a.z()), f(b.x()), f(b.y()), f(b.z())}.join(QStringLiteral("   "));
}

// Six significant digits, for messages only: 1234567 shows as 1.23457e+06.
QString boxNumber(double value) { return QString::number(value, 'g', 6); }

// Empty when the box spans a finite, positive length along x and y and a depth between its top
// (at most the surface) and its floor (at least the model's base), and when the edge divides it
// into at most kMaxExportGridBlocks blocks; otherwise what is wrong.
QString checkExportGridBox(const kavoro::DCube& extent, double ztop, double floor, double edge) {
    // Infinite and NaN bounds must go first, because the differences and the block count below
    // mean nothing with them.
    const double corners[] = {extent.x1(), extent.x2(), extent.y1(), extent.y2(), extent.z1(), extent.z2()};
    for (double c : corners)
        if (!std::isfinite(c))
            return QStringLiteral("The grid's box (%1 to %2, %3 to %4, %5 to %6) is not finite: give it an extent.")
                .arg(boxNumber(extent.x1()), boxNumber(extent.x2()), boxNumber(extent.y1()), boxNumber(extent.y2()),
                     boxNumber(extent.z1()), boxNumber(extent.z2()));
    // The depth test uses ztop and floor rather than the box's own z range, so a box lying wholly
    // above the surface or wholly below the base counts as empty too.
    if (!(extent.x2() > extent.x1()) || !(extent.y2() > extent.y1()) || !(ztop > floor))
        return QStringLiteral("The grid's box (%1 to %2, %3 to %4, %5 to %6) is empty below the surface and above the "
                              "model's base: each upper bound must exceed its lower bound.")
            .arg(boxNumber(extent.x1()), boxNumber(extent.x2()), boxNumber(extent.y1()), boxNumber(extent.y2()),
                 boxNumber(extent.z1()), boxNumber(extent.z2()));
    // The product is formed in double, so a tiny edge gives a huge number instead of an integer
    // overflow. A box of 95 by 50 by 20 with an edge of 10 counts 10 * 5 * 2 = 100 blocks.
    const double blocks = std::ceil((extent.x2() - extent.x1()) / edge) * std::ceil((extent.y2() - extent.y1()) / edge) *
                          std::ceil((ztop - floor) / edge);
    // Written as a negated comparison so that a NaN count is refused as well as one that is too
    // large.
    if (!(blocks <= kMaxExportGridBlocks))
        return QStringLiteral("The grid edge of %1 divides the grid's box into about %2 grid blocks; at most %3 are "
                              "possible. Make the grid edge larger.")
            .arg(boxNumber(edge), boxNumber(blocks), boxNumber(kMaxExportGridBlocks));
    return {};
}

// The vertical span a grid over the box zones: from the top of the box (at most the surface)
// down to its floor, not below the model's base.
double gridTop(const kavoro::DCube& extent) { return std::min(extent.z2(), 0.0); }
// A box reaching down to -500 in a model of height 300 has its floor at -300; one that stops at
// -200 keeps -200.
double gridFloor(const ModelData& model, const kavoro::DCube& extent) { return std::max(extent.z1(), -model.height); }

// An extent item as the dataset gives it ("x,y,z"), or nothing when it is not there.
QString givenCorner(const kavoro::DVect& corner) {
    // A coordinate at plus or minus the largest double marks an extent that was not given. One
    // such coordinate is enough to treat the whole corner as absent.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(corner[k]) == std::numeric_limits<double>::max()) return {};
    return QStringList{boxNumber(corner.x()), boxNumber(corner.y()), boxNumber(corner.z())}.join(QLatin1Char(','));
}

const char kLowerExtentItem[] = "\"output microcracks grid file lower extent\"";
const char kUpperExtentItem[] = "\"output microcracks grid file upper extent\"";

} // namespace

// The edge is tested first because the block count divides by it; the negated test refuses NaN as
// well as zero and negative values.
QString exportGridProblem(const ModelData& model, const kavoro::DCube& extent, double edge) {
    if (!(edge > 0.0)) return QStringLiteral("Invalid grid edge %1: it must be greater than 0.").arg(edge);
    return checkExportGridBox(extent, gridTop(extent), gridFloor(model, extent), edge);
}

// Two kinds of input count as "no box given": a default-constructed cube and one with all six
// bounds at zero. For a length of 100, a width of 40 and a height of 50 the result is then x -100
// to 0, y -20 to 20, z -50 to 0.
kavoro::DCube generatedGridBox(const ModelData& model, const kavoro::DCube& given) {
    const kavoro::DCube none;
    const bool template0 = given == kavoro::DCube(0.0, 0.0, 0.0, 0.0, 0.0, 0.0);
    if (given != none && !template0) return given;
    return kavoro::DCube(-model.length, 0.0, -model.width / 2.0, model.width / 2.0, -model.height, 0.0);
}

QString generatedGridProblem(const ModelData& model, const kavoro::DCube& given, double edge) {
    const QString lower = givenCorner(given.lower()), upper = givenCorner(given.upper());
    const QLatin1String lowerItem(kLowerExtentItem), upperItem(kUpperExtentItem);
    // Exactly one missing extent is caught here, where the message can name the missing item. Left
    // to the later check, it would be reported merely as a box that is not finite.
    if (lower.isEmpty() != upper.isEmpty())
        return QStringLiteral("The microcrack grid to generate has %1 %2 but no %3: give both extents, or neither "
                              "for a grid over the model's box.")
            .arg(lower.isEmpty() ? upperItem : lowerItem, lower.isEmpty() ? upper : lower,
                 lower.isEmpty() ? lowerItem : upperItem);
    const kavoro::DCube box = generatedGridBox(model, given);
    const QString problem = exportGridProblem(model, box, edge);
    if (problem.isEmpty()) return {};
    // generatedGridBox returns the given box unchanged when it uses it, so equality tells whether
    // to quote the dataset's items or to speak of the model's box.
    const QString from = box == given ? QStringLiteral("%1 %2, %3 %4").arg(lowerItem, lower, upperItem, upper)
                                      : QStringLiteral("the model's box");
    return QStringLiteral("The microcrack grid cannot be generated from %1 and \"output microcracks grid file edge\" "
                          "%2: %3")
        .arg(from, boxNumber(edge), problem);
}

// The bounding box is computed once here and elevationAt relies on it. Changing a corner
// afterwards would leave lower and upper stale.
SurfaceTriangle::SurfaceTriangle(const kavoro::DVect& a_, const kavoro::DVect& b_, const kavoro::DVect& c_)
    : a(a_), b(b_), c(c_) {
    lower = kavoro::DVect(std::min({a.x(), b.x(), c.x()}), std::min({a.y(), b.y(), c.y()}),
                          std::min({a.z(), b.z(), c.z()}));
    upper = kavoro::DVect(std::max({a.x(), b.x(), c.x()}), std::max({a.y(), b.y(), c.y()}),
                          std::max({a.z(), b.z(), c.z()}));
}

bool SurfaceTriangle::elevationAt(kavoro::DVect& p) const {
    // Cheap rejection by the plan bounding box before the weights are worked out; surfaces with
    // many triangles are searched one triangle at a time for every grid column.
    if (p.x() < lower.x() || p.x() > upper.x() || p.y() < lower.y() || p.y() > upper.y()) return false;
    // Twice the signed plan area. It is zero for a triangle that is vertical or has no plan area,
    // which has no single elevation above a point.
    const double d = (b.x() - a.x()) * (c.y() - a.y()) - (b.y() - a.y()) * (c.x() - a.x());
    if (d == 0.0) return false;
    // The weights are plan areas of the sub-triangles at p over the whole. Dividing by the signed
    // d makes them positive inside for either winding. With a (0,0,0), b (10,0,0), c (0,10,10) and
    // p at (2,3), d is 100, wC 0.3, wA 0.5 and wB 0.2, so z becomes 3.
    const double wC = ((a.x() - p.x()) * (b.y() - p.y()) - (a.y() - p.y()) * (b.x() - p.x())) / d;
    const double wA = ((b.x() - p.x()) * (c.y() - p.y()) - (b.y() - p.y()) * (c.x() - p.x())) / d;
    const double wB = 1.0 - wA - wC;
    // A weight of exactly zero passes, so a point on an edge or corner belongs to the triangle.
    if (wA < 0.0 || wB < 0.0 || wC < 0.0) return false;
    p.z() = wC * c.z() + wA * a.z() + wB * b.z();
    return true;
}

bool LayerSurface::elevationAt(kavoro::DVect& p) const {
    if (isPlane) {
        // Solves normal . (p - point) = 0 for z, so normal.z must not be zero; the normal's length
        // and sign do not matter. With normal (0.6, 0, 0.8) through (0, 0, -10), x = 4 gives (-8 -
        // 2.4) / 0.8 = -13.
        p.z() =
            (normal.z() * point.z() - (p.x() - point.x()) * normal.x() - (p.y() - point.y()) * normal.y()) / normal.z();
        return true;
    }
    // The first triangle that covers the point decides, so where triangles overlap in plan their
    // order matters. When none does, p keeps its z, which ExportGridBuilder::build uses.
    for (const SurfaceTriangle& t : triangles)
        if (t.elevationAt(p)) return true;
    return false;
}

// Works in two passes. The column at the box's plan centre fixes how many blocks each layer gets;
// then every column of points spreads that same number between its own surface elevations. The
// block count per layer is thus constant across the grid while the thickness varies.
QString ExportGridBuilder::build(const std::vector<LayerSurface>& surfaces, const kavoro::DVect& lower,
                                 const kavoro::DVect& upper, const double& edge) {
    zonesPerLayer.clear();
    const kavoro::DVect centre = (lower + upper) * 0.5;
    // Holds pointers into surfaces, paired with the elevation at the centre. A surface that does
    // not cover the centre is dropped for the whole grid, even if it covers other columns.
    std::vector<std::pair<double, const LayerSurface*>> retained;
    for (const LayerSurface& s : surfaces) {
        // A fresh copy for each surface, since elevationAt overwrites z.
        kavoro::DVect p = centre;
        if (s.elevationAt(p)) retained.emplace_back(p.z(), &s);
    }
    // Highest first, whatever order the caller used; surfaces at equal elevations keep their given
    // order.
    std::stable_sort(retained.begin(), retained.end(), [](const auto& a, const auto& b) { return a.first > b.first; });

    // Elevations are compared by absolute value: the zoning works at or below the surface.
    double top = upper.z();
    // Starts at the second surface: the first one is taken as the top of the grid, whose elevation
    // comes from upper.z. Layer n therefore ends at retained[n + 1].
    for (std::size_t s = 1; s < retained.size(); ++s) {
        const double e = retained[s].first;
        // Rounds the thickness to the nearest number of edges, with at least one block. With an
        // edge of 10, a layer from 0 to -25 gets int(2.5 + 0.5) = 3 blocks, and one 4 thick gets
        // int(0.9) = 0, raised to 1.
        const int blocks = static_cast<int>(std::max(0.0, std::fabs(e) - std::fabs(top)) / edge + 0.5);
        zonesPerLayer.push_back(std::max(blocks, 1));
        top = e;
    }
    // What remains between the lowest surface and the bottom of the box becomes one more layer.
    // With fewer than two retained surfaces this is the only layer.
    if (std::fabs(lower.z()) - std::fabs(top) > 0.0) {
        const int blocks = static_cast<int>((std::fabs(lower.z()) - std::fabs(top)) / edge + 0.5);
        zonesPerLayer.push_back(std::max(blocks, 1));
    }
    // nx, ny and nz count points, one more than the blocks along that axis. Layers of 3 and 4
    // blocks give nz = 8.
    nz = 1;
    for (int n : zonesPerLayer) nz += n;
    nx = static_cast<int>((upper.x() - lower.x()) / edge + 1.0);
    ny = static_cast<int>((upper.y() - lower.y()) / edge + 1.0);
    // The spacing is stretched so that the last point falls on the far bound. A length of 105 with
    // an edge of 10 gives 11 points spaced 10.5 apart.
    const double sx = nx > 1 ? (upper.x() - lower.x()) / (nx - 1) : upper.x() - lower.x();
    const double sy = ny > 1 ? (upper.y() - lower.y()) / (ny - 1) : upper.y() - lower.y();
    points.assign(static_cast<std::size_t>(pointCount()), kavoro::DVect());

    // Elevations of one column from top to bottom, overwritten for each i and j.
    std::vector<double> column(static_cast<std::size_t>(nz));
    for (int j = 0; j < ny; ++j)
        for (int i = 0; i < nx; ++i) {
            // x grows with i, but y falls with j: the first row lies at the upper y bound.
            const double x = lower.x() + i * sx, y = upper.y() - j * sy;
            // Must outlive the layer loop, because its z carries the last elevation found to a
            // surface that misses this column. The layer between them then has no thickness, and
            // the block count stays the same.
            kavoro::DVect probe(x, y, 0.0);
            double layerTop = upper.z();
            int k = 0;
            column[0] = layerTop;
            for (std::size_t layer = 0; layer < zonesPerLayer.size(); ++layer) {
                double bottom = lower.z();
                // The last layer has no surface beneath it when it was added for the rest of the
                // box, and so ends at lower.z.
                if (layer + 1 < retained.size()) {
                    // A surface that does not cover the column repeats the previous elevation.
                    retained[layer + 1].second->elevationAt(probe);
                    bottom = probe.z();
                }
                // Spreads the layer's blocks evenly: from 0 to -30 in 3 blocks gives -10, -20 and
                // -30. The index k runs on through the layers and ends at nz - 1, as nz is one
                // more than the sum of the zones.
                const int n = zonesPerLayer[layer];
                for (int b = 1; b <= n; ++b)
                    column[static_cast<std::size_t>(++k)] = layerTop + (bottom - layerTop) * b / n;
                // The bottom of this layer is the top of the next, so neighbouring layers share
                // their points and leave no gap.
                layerTop = bottom;
            }
            for (int kk = 0; kk < nz; ++kk) point(i, j, kk) = kavoro::DVect(x, y, column[static_cast<std::size_t>(kk)]);
        }
    return QString();
}

// Needs a prior successful build, since it reads the points and sizes left there. A cancel or a
// failure can leave part of the blocks in the device, and the caller has to discard them.
QString ExportGridBuilder::write(QIODevice* device, const std::function<void(bool*, int)>& progress) const {
    if (points.empty()) return QStringLiteral("Grid point array not initialized");
    if (zonesPerLayer.empty())
        return QStringLiteral("Array of number of zones, vertically, in each layer was not initialized");
    QTextStream out(device);
    int blocks = 0;
    // There is one block less than points along each axis, hence the + 1 in the loop bounds.
    for (int k = 0; k + 1 < nz; ++k)
        for (int j = 0; j + 1 < ny; ++j) {
            bool canceled = false;
            if (progress) progress(&canceled, blocks);
            if (canceled) return QStringLiteral("Canceled by user");
            for (int i = 0; i + 1 < nx; ++i) {
                // Indices are written from 1. The top face comes first, then the bottom face, each
                // walked around its outline: (i, j), (i+1, j), (i+1, j+1), (i, j+1).
                out << QStringLiteral("C GRID BLOCK: I = %1 , J = %2 , K = %3").arg(i + 1).arg(j + 1).arg(k + 1) << "\n"
                    << corners(point(i, j, k), point(i + 1, j, k)) << "\n"
                    << corners(point(i + 1, j + 1, k), point(i, j + 1, k)) << "\n"
                    << corners(point(i, j, k + 1), point(i + 1, j, k + 1)) << "\n"
                    << corners(point(i + 1, j + 1, k + 1), point(i, j + 1, k + 1)) << "\n";
                ++blocks;
            }
        }
    // The stream buffers its text, so a full disk may show up only on this flush; the status is
    // meaningful after it.
    out.flush();
    if (out.status() != QTextStream::Ok) return QStringLiteral("Failed to write the grid file");
    return QString();
}

// Checks the box, opens the file, snaps the box, collects the separating surfaces, then has
// ExportGridBuilder build and write. ok is cleared at entry and set only once the file is
// committed, so each early return reports failure.
QString createExportGridFile(const ModelData& model, const QString& fileName, bool useGlobalCoordinates,
                             kavoro::DCube& extent, const double& edge, bool divideBySeam, const bool* canceled,
                             const std::function<void(const QString&, int)>& status, bool* ok) {
    if (ok) *ok = false;
    const auto say = [&](const QString& text, int value) {
        if (status) status(text, value);
    };
    // The box and the edge are checked before the file is touched: a box without extent (its
    // corners at infinity), one turned inside out or an edge that makes billions of blocks
    // would loop without end or fill the disk.
    const QString boxError = exportGridProblem(model, extent, edge);
    if (!boxError.isEmpty()) {
        say(boxError, 100);
        return boxError;
    }
    // Vertical zoning, in the model frame: from the top of the box (at most the surface) down
    // to whole edges below, not below the model's base.
    const double ztop = gridTop(extent);
    const double floor = gridFloor(model, extent);
    ExportFile file(fileName);
    QString result;
    if (!file.open(result)) {
        say(result, 100);
        return result;
    }
    qDebug() << "Extent before: width=" << extent.x2() - extent.x1() << " height=" << extent.y2() - extent.y1()
             << " depth=" << extent.z2() - extent.z1();
    // Rounds the depth up to whole edges: from 0 to a floor of -95 with an edge of 10 makes 10
    // steps and zbot = -100.
    const int steps = static_cast<int>(std::ceil((ztop - floor) / edge));
    const double zbot = ztop - steps * edge;
    // Changes the caller's box. With an edge of 10, x from 0 to 95 becomes 0 to 100 and y from 5
    // to 100 becomes 0 to 100; x1 and y2 stay fixed, and so do the z bounds.
    extent.x2() = extent.x1() + std::ceil((extent.x2() - extent.x1()) / edge) * edge;
    extent.y1() = extent.y2() - std::ceil((extent.y2() - extent.y1()) / edge) * edge;
    // Taken after the snap, so that the builder sees whole edges in plan.
    const kavoro::DVect lower = extent.lower(), upper = extent.upper();
    const kavoro::DVect through = (lower + upper) * 0.5;

    std::vector<LayerSurface> surfaces;
    if (!divideBySeam) {
        // Without seams there is a horizontal plane at every edge from zbot upwards, so the
        // builder gets layers one edge thick. They are listed lowest first, which its sort
        // reverses.
        const kavoro::DVect up = kavoro::Orientation3::getNormFromDipDD(0.0, 0.0);
        double z = zbot;
        do {
            surfaces.push_back(horizontalPlane(z, up, through));
            z += edge;
        } while (z <= ztop);
    } else {
        result = QStringLiteral("Creating grid file, please wait...");
        say(result, 0);
        // The planar seams from the highest down, then the DXF seams in the model's order; each
        // in the frame the lattice builds it in: a seam in global coordinates is moved by the
        // reference point, and the faces of a DXF seam are then also turned by the azimuth.
        std::vector<const Seam*> planar, surfacesOfDxf;
        // Seams of other types add no surface to the grid.
        for (const Seam* seam : model.seams) {
            if (seam->getSeamType() == Seam::InfinitePlane) planar.push_back(seam);
            if (seam->getSeamType() == Seam::DxfSurface) surfacesOfDxf.push_back(seam);
        }
        std::stable_sort(planar.begin(), planar.end(),
                         [](const Seam* a, const Seam* b) { return a->getOrigin().z() > b->getOrigin().z(); });
        // A lid at the top of the box. The builder treats the highest surface as the grid's top,
        // so without the lid a seam face would take that role and no layer would end at it.
        surfaces.push_back(horizontalPlane(upper.z(), kavoro::DVect(0.0, 0.0, -1.0), upper));
        for (const Seam* seam : planar) {
            const double h = seam->getThickness() / 2.0;
            double dipDirection = seam->getDipDirection() * kRadiansPerDegree;
            kavoro::DVect centre = seam->getOrigin();
            // Brings a global seam into the model frame: a dip direction of 120 degrees with an
            // azimuth of 30 becomes 90.
            if (seam->getUsesGlobalCoordinate()) {
                dipDirection -= model.azimuth * kRadiansPerDegree;
                centre -= model.referencePoint;
            }
            const kavoro::DVect n =
                kavoro::Orientation3::getNormFromDipDD(seam->getDip() * kRadiansPerDegree, dipDirection);
            // Elevations of the seam's two faces, half a thickness from its centre along the
            // normal. For a centre at -50, a thickness of 4 and n.z = 1 they are -48 and -52.
            const double zt = centre.z() + n.z() * h, zb = centre.z() - n.z() * h;
            // The upper face counts only when it lies below the top by less than three quarters of
            // an edge. With the top at 0 and an edge of 10, a face at -6 is added and one at -8 is
            // not.
            if (zt < ztop && std::fabs(zt - ztop) < 0.75 * edge) {
                LayerSurface s;
                s.isPlane = true;
                s.normal = n;
                s.point = centre + n * h;
                surfaces.push_back(s);
            }
            // The same rule for the lower face, measured upwards from zbot.
            if (zb > zbot && std::fabs(zb - zbot) < 0.75 * edge) {
                LayerSurface s;
                s.isPlane = true;
                s.normal = n;
                s.point = centre - n * h;
                surfaces.push_back(s);
            }
        }
        const double azimuth = model.azimuth * kRadiansPerDegree;
        for (const Seam* seam : surfacesOfDxf) {
            const auto* dxf = dynamic_cast<const SeamDXF*>(seam);
            // A seam without facets has no elevation to offer and is passed over.
            if (dxf == nullptr || dxf->surface.facets.isEmpty()) continue;
            const bool global = seam->getUsesGlobalCoordinate();
            LayerSurface s;
            for (const StlFacet& facet : dxf->surface.facets) {
                kavoro::DVect v[3] = {facet.v1, facet.v2, facet.v3};
                if (global)
                    for (kavoro::DVect& p : v) {
                        p -= model.referencePoint;
                        if (azimuth > 1e-14) Util::rotateZ(std::sin(azimuth), std::cos(azimuth), p, false);
                    }
                // A triangle with two corners in one place has no face.
                if (v[0] == v[1] || v[1] == v[2] || v[0] == v[2]) continue;
                s.triangles.emplace_back(v[0], v[1], v[2]);
            }
            // A surface left without triangles does no harm: elevationAt returns false for it and
            // the builder drops it. The same happens to one that does not reach the plan centre of
            // the box.
            surfaces.push_back(std::move(s));
        }
        // back() relies on the lid pushed first, which keeps the list from being empty.
        const double last = surfaces.back().point.z();
        if (last > zbot && std::fabs(last - zbot) < 0.75 * edge)
            surfaces.push_back(horizontalPlane(lower.z(), kavoro::DVect(0.0, 0.0, -1.0), lower));
    }

    // Lets pending user events run, so that a cancel made meanwhile is seen by the test that
    // follows.
    QCoreApplication::processEvents();
    if (canceled && *canceled) {
        result = QStringLiteral("THE PROCESS WAS CANCELED!");
        say(result, 100);
        return result;
    }
    ExportGridBuilder grid;
    result = grid.build(surfaces, lower, upper, edge);
    if (result.isEmpty()) {
        result =
            QStringLiteral("Creating grid with %L1 grid points. Started creating grid file").arg(grid.pointCount());
        say(result, 0);
        // The points are moved to world coordinates only after the build, whose elevation
        // comparisons belong to the model frame.
        if (useGlobalCoordinates)
            for (kavoro::DVect& p : grid.points) p = transformed(p, model, true);
        QIODevice* device = file.stream().device();
        // The value passed on here is the number of blocks written so far, not a percentage, and
        // the text is empty.
        result = grid.write(device, [&](bool* cancel, int value) {
            QCoreApplication::processEvents();
            *cancel = canceled && *canceled;
            say(QString(), value);
        });
        if (result.isEmpty()) {
            QString reason;
            if (file.commit(reason)) {
                if (ok) *ok = true;
            } else
                result = reason;
        }
    }
    result += QStringLiteral("\nFinished creating grid file");
    say(result, 100);
    return result;
}

// Moves the device forward as it reads; readExportGridCentroids seeks back to the start by itself.
quint64 countLines(QIODevice& device, const bool* canceled) {
    QTextStream in(&device);
    quint64 count = 0;
    while (!in.atEnd()) {
        if (count % 10000 == 0) {
            QCoreApplication::processEvents();
            if (canceled && *canceled) return count;
        }
        in.readLine();
        ++count;
    }
    return count;
}

// Scans for block headers and takes four vertex lines after each. Blocks are appended as they are
// read, so after a cancel or a bad line those already found remain in centroids although the
// result is false.
bool readExportGridCentroids(const ModelData& model, bool useGlobalCoordinates, QIODevice& device,
                             const QString& fileName, quint64 lineCount, const double& multiplier,
                             QVector<GridCentroid>& centroids, const bool* canceled,
                             const std::function<void(const QString&, int)>& status, QString& message) {
    const auto say = [&](const QString& text, int value) {
        if (status) status(text, value);
    };
    if (!device.seek(0)) {
        message = QStringLiteral("\tUnable to read from file '%1'.").arg(fileName);
        say(message, 0);
        return false;
    }
    const quint64 step = lineCount >= 5000 ? 5000 : 1000;
    static const QRegularExpression separators(QStringLiteral("(\\s+)|(,)|(;)"));
    QTextStream in(&device);
    // Counts each line as it is read, so counter is the 1-based number of the latest line, which
    // the error message quotes.
    const auto nextLine = [&](quint64& counter) {
        ++counter;
        return in.readLine().trimmed().split(separators, Qt::SkipEmptyParts);
    };
    quint64 counter = 0;
    const int before = static_cast<int>(centroids.size());
    kavoro::DCube overall;
    while (!in.atEnd()) {
        if (counter % step == 0) {
            // The count is 64-bit but the callback takes an int, so it is capped instead of
            // wrapping to a negative number.
            say(QString(), static_cast<int>(std::min<quint64>(counter, std::numeric_limits<int>::max())));
            QCoreApplication::processEvents();
            if (canceled && *canceled) {
                message = QStringLiteral("THE PROCESS WAS CANCELED BY USER!");
                say(message, 0);
                return false;
            }
        }
        const QStringList parts = nextLine(counter);
        // Splitting drops the commas, so "C GRID BLOCK: I = 1 , J = 2 , K = 3" yields 12 words
        // with the indices at 5, 8 and 11. Lines of another form are skipped.
        if (parts.size() != 12 || parts[1] != QStringLiteral("GRID") || parts[2] != QStringLiteral("BLOCK:")) continue;
        const kavoro::Vector3<int> ijk(parts[5].toInt(), parts[8].toInt(), parts[11].toInt());
        kavoro::DCube box;
        for (int line = 0; line < 4; ++line) {
            // At the end of the file an empty list stands in for the line, so a block cut short is
            // reported as an error.
            const QStringList v = in.atEnd() ? QStringList() : nextLine(counter);
            // A value that is not a finite number would place the block anywhere (or nowhere):
            // the line is refused as one without its six values.
            double values[6] = {};
            bool numbers = v.size() == 6;
            for (int i = 0; numbers && i < 6; ++i) {
                values[i] = v[i].toDouble(&numbers);
                numbers = numbers && std::isfinite(values[i]);
            }
            if (!numbers) {
                // When the file ends before the expected line, nothing was read and counter still
                // names the line before it, hence the + 1.
                message = QStringLiteral("\tError reading file %1, line %2. Expecting 6 values to populate 2 vertices.")
                              .arg(fileName, QString::number(in.atEnd() && v.isEmpty() ? counter + 1 : counter));
                say(message, 100);
                return false;
            }
            for (int c = 0; c < 2; ++c) {
                const kavoro::DVect corner(values[3 * c], values[3 * c + 1], values[3 * c + 2]);
                box.expandToInclude(corner);
                overall.expandToInclude(corner);
            }
        }
        // The centre of the bounding box, not the mean of the eight corners. Top corners at -4,
        // -2, -2, -2 over a flat bottom at -10 give -6, where the mean would be -6.25.
        kavoro::DVect centre = box.centre() * multiplier;
        // Comes after the multiplier, because transformed expects the description's length unit.
        if (useGlobalCoordinates) centre = transformed(centre, model, false);
        centroids.append(GridCentroid(centre, ijk));
    }
    // Compared with the size at entry, since centroids may already hold blocks from before this
    // call.
    if (centroids.size() == before) {
        message =
            QStringLiteral("\tReached end of file. Unable to find pattern 'GRID BLOCK' on file %1.\n\t%2 lines read")
                .arg(fileName, QString::number(counter));
        say(message, 100);
        return false;
    }
    // The reported range is scaled but stays in the file's coordinates, even when the centres are
    // taken back to the model frame.
    const auto f = [&](double v) { return QString::number(v * multiplier, 'f', 3); };
    say(QStringLiteral("Finished parsing grid file %1. Read %2 lines. Created %3 zones\nFrom %4,%5,%6 to %7,%8,%9")
            .arg(fileName, QLocale().toString(counter), QString::number(centroids.size() - before), f(overall.x1()),
                 f(overall.y1()), f(overall.z1()), f(overall.x2()), f(overall.y2()), f(overall.z2())),
        100);
    return true;
}

} // namespace voduzavavedur
