#pragma once
// Depletion given by a reservoir simulator: a grid file of regular blocks (the block format of
// the export grid, with an optional "ROOT" header line giving NX, NY, NZ) and a pore-pressure
// file with one value per block in the grid file's order, read into a list of zones (the
// block's box in metres and its pressure).  Each reader leaves its result text in text and passes every final text, and
// its progress, to status.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QPair>
#include <QString>
#include <QVector>

#include <functional>

class QFile;

namespace voduzavavedur {

using DepletionZoneList = QVector<QPair<kavoro::DCube, double>>;
using StatusCallback = std::function<void(const QString&, int)>;

// The labels I, J, K of a block and the line of the file that gives them.
struct DepletionBlock {
    int i = 0, j = 0, k = 0;
    qint64 line = 0;
};

// The grid as read: dimensions, the first block's edges, the union of the blocks and the zones
// with their blocks' labels, both in file order.
struct DepletionGrid {
    int nx = 0, ny = 0, nz = 0;
    // The line of the "ROOT" header that gives nx, ny, nz; 0 when the file has none and they
    // are the last block's labels.
    qint64 headerLine = 0;
    double dx = 0.0, dy = 0.0, dz = 0.0;
    kavoro::DCube extent;
    DepletionZoneList zones;
    QVector<DepletionBlock> blocks;
};

// Looks for the header line before the first block.  True with nx, ny, nz set and the file
// after the header; false at the first block line (the file back at its start, text
// unchanged), at the end of the file, on a cancel or at a header whose dimensions are not
// whole numbers (with text set, quoting the header's word).
bool readDepletionGridHeader(QFile& file, QString& text, int* nx, int* ny, int* nz, const bool* canceled,
                             const StatusCallback& status);

// Reads the blocks from the file's start; corners in feet when feet is set; translation (in
// the same unit) is subtracted.  True when the grid is regular and holds nx * ny * nz blocks,
// every dimension positive, that tile its extent, each labelled once and by its place: I
// counting the blocks along x, J along y and K along z, each from the side where the block
// labelled 1, 1, 1 lies, each where its place puts it.  A corner value that is not a finite
// number, a label that is not a whole number, outside the dimensions, given twice or of
// another place, and a block off its place fail with its line; the texts quote the labels
// and dimensions as the file writes them.
bool readDepletionGridFile(QFile& file, QString& text, const kavoro::DVect& translation, bool feet, DepletionGrid& grid,
                           const StatusCallback& status);

// The zones of a grid that readDepletionGridFile accepted in the order the zone mapping
// takes them, whatever order the file lists them in: by their labels, I running fastest,
// then J, then K.
DepletionZoneList depletionZonesInGridOrder(const DepletionGrid& grid);

// Gives the pressures, times factor, to the zones in file order.  False for a file without
// data and for a value that is not a finite number (the text names its line); a count that
// does not match the zones is a warning text with true.
bool readDepletionPressureFile(QFile& file, QString& text, const double& factor, DepletionZoneList& zones,
                               const StatusCallback& status);

} // namespace voduzavavedur
