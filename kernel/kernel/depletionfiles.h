#pragma once
// Depletion given by a reservoir simulator: a grid file of regular blocks (the block format of
// the export grid, with an optional "ROOT" header line giving NX, NY, NZ) and a pore-pressure
// file with one value per block, read into a list of zones (the block's box in metres and its
// pressure).  Each reader leaves its result text in text and passes every final text, and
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

// The grid as read: dimensions, the first block's edges, the union of the blocks and the zones.
struct DepletionGrid {
    int nx = 0, ny = 0, nz = 0;
    double dx = 0.0, dy = 0.0, dz = 0.0;
    kavoro::DCube extent;
    DepletionZoneList zones;
};

// Looks for the header line before the first block.  True with nx, ny, nz set and the file
// after the header; false at the first block line (the file back at its start, text
// unchanged), at the end of the file or on a cancel (with text set).
bool readDepletionGridHeader(QFile& file, QString& text, int* nx, int* ny, int* nz, const bool* canceled,
                             const StatusCallback& status);

// Reads the blocks from the file's start; corners in feet when feet is set; translation (in
// the same unit) is subtracted.  True when the grid is regular and holds nx * ny * nz blocks,
// every dimension positive; a corner value that is not a finite number fails with its line.
bool readDepletionGridFile(QFile& file, QString& text, const kavoro::DVect& translation, bool feet, DepletionGrid& grid,
                           const StatusCallback& status);

// Gives the pressures, times factor, to the zones in file order.  False for a file without
// data and for a value that is not a finite number (the text names its line); a count that
// does not match the zones is a warning text with true.
bool readDepletionPressureFile(QFile& file, QString& text, const double& factor, DepletionZoneList& zones,
                               const StatusCallback& status);

} // namespace voduzavavedur
