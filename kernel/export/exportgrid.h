#pragma once
// The export grid: a structured grid of hexahedral blocks over a box of the model whose
// vertical zoning follows the model's layers, written as a text file of blocks ("C GRID
// BLOCK: I = .. , J = .. , K = .." and four lines of two corners each) for a reservoir
// simulator, and read back into block centres.
//
// Lengths are in the description's length unit (feet with the oil-field switch).

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <functional>
#include <memory>
#include <vector>

class QIODevice;

namespace voduzavavedur {

class ModelData;

struct SurfaceTriangle {
    SurfaceTriangle(const kavoro::DVect& a, const kavoro::DVect& b, const kavoro::DVect& c);
    // Sets p.z to the triangle's elevation above (p.x, p.y) and returns true, or returns false
    // with p unchanged when (p.x, p.y) lies outside the triangle's plan.
    bool elevationAt(kavoro::DVect& p) const;
    kavoro::DVect a, b, c;
    kavoro::DVect lower, upper; // bounding box of the three corners
};

// A surface that separates two layers: a plane, or a set of triangles.
struct LayerSurface {
    bool elevationAt(kavoro::DVect& p) const;
    std::vector<SurfaceTriangle> triangles;
    kavoro::DVect normal{0.0, 0.0, 1.0};
    kavoro::DVect point;
    bool isPlane = false;
};

// A block centre and its block indices (I, J, K).
using GridCentroid = QPair<kavoro::DVect, kavoro::Vector3<int>>;

class ExportGridBuilder {
public:
    // Zones the box between the surfaces (highest first) and fills the grid points; empty text.
    QString build(const std::vector<LayerSurface>& surfaces, const kavoro::DVect& lower, const kavoro::DVect& upper,
                  const double& edge);
    // Writes the blocks; progress(canceled, blocks written) runs before every row of blocks and
    // may set canceled.  Empty on success, else the reason ("Canceled by user" on a cancel).
    QString write(QIODevice* device, const std::function<void(bool*, int)>& progress) const;

    int pointIndex(int i, int j, int k) const { return i + nx * (j + ny * k); }
    int pointCount() const { return nx * ny * nz; }
    kavoro::DVect& point(int i, int j, int k) { return points[static_cast<std::size_t>(pointIndex(i, j, k))]; }
    const kavoro::DVect& point(int i, int j, int k) const {
        return points[static_cast<std::size_t>(pointIndex(i, j, k))];
    }

    std::vector<kavoro::DVect> points;
    int nx = 0, ny = 0, nz = 0;
    std::vector<int> zonesPerLayer;
};

// Empty when a grid can be built over extent (x lower .. z upper) with blocks of the edge:
// the edge positive, the box finite, with an upper bound above each lower bound, reaching
// below the surface and above the model's base, and not cut into more blocks than a file can
// hold; otherwise what is wrong.
QString exportGridProblem(const ModelData& model, const kavoro::DCube& extent, double edge);

// The box of the microcrack grid that a run's post-processing generates: the one its output
// items give ("output microcracks grid file lower extent" and "... upper extent"), or the
// model's box (x from -L to 0, y from -W/2 to W/2, z from -H to 0) when they give none: when
// neither item is there (given is then the empty box) or both are the template's 0,0,0.
kavoro::DCube generatedGridBox(const ModelData& model, const kavoro::DCube& given);
// Empty when the post-processing can generate its microcrack grid from the extent items as
// given and the edge; otherwise why not, quoting the items as the dataset gives them.
QString generatedGridProblem(const ModelData& model, const kavoro::DCube& given, double edge);

// Builds the grid over extent (x lower .. z upper) and writes it to fileName.  The box is
// snapped to whole edges in place (x upper up, y lower down).  With useGlobalCoordinates the
// points are written in world coordinates, through the system's model-to-world transform.
// With divideBySeam the planar seams near the top and bottom divide the layers.  Returns the
// status text; ok tells whether the file was written completely (a cancel or a failure
// leaves no file).  progress(canceled, value) is the writer's progress and cancel callback.
QString createExportGridFile(const ModelData& model, const QString& fileName, bool useGlobalCoordinates,
                             kavoro::DCube& extent, const double& edge, bool divideBySeam, const bool* canceled,
                             const std::function<void(const QString&, int)>& status, bool* ok);

// Number of lines of an open text device, counted from where it stands to its end.  Events
// are processed before every 10,000th line (the first included); a set cancel flag then ends
// the count with the lines counted so far.
quint64 countLines(QIODevice& device, const bool* canceled);

// Appends the centre and (I, J, K) of every block of the grid file open in device (named
// fileName in messages), read from its start; lineCount, the file's number of lines, sets the
// progress step.  multiplier scales the centres; with useGlobalCoordinates the centres are
// taken back from world to model coordinates.  True when the file was read to its end and
// held at least one block; otherwise message holds the reason.  A vertex line whose six
// values are not all finite numbers is refused like one that has not six values.
bool readExportGridCentroids(const ModelData& model, bool useGlobalCoordinates, QIODevice& device,
                             const QString& fileName, quint64 lineCount, const double& multiplier,
                             QVector<GridCentroid>& centroids, const bool* canceled,
                             const std::function<void(const QString&, int)>& status, QString& message);

} // namespace voduzavavedur
