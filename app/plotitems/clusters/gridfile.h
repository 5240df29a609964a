#pragma once
// Grid-block text files: hexahedral blocks, each a header line
//   "C GRID BLOCK: I = <i> , J = <j> , K = <k>"
// (any line of exactly 12 tokens whose second and third tokens are "GRID" and "BLOCK:"), then
// four lines of two corners each (six numbers): corners 7 and 5, 4 and 6, 3 and 1, 0 and 2.
// Tokens are separated by blanks, tabs, commas and semicolons; a token that is not a number
// reads as 0; lines outside blocks are skipped.  Corner n of an axis-aligned box takes the high
// x when bit 1 of n is set, the high y with bit 0 and the high z with bit 2.
//
// This file needs only QtCore, so the fuzz target of the reader compiles it on its own.

#include <QFile>
#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <vector>

namespace plotitems::clusters {

struct GridBlock {
    qint32 i = 0, j = 0, k = 0;
    std::array<std::array<double, 3>, 8> corners{};

    bool operator==(const GridBlock& o) const { return i == o.i && j == o.j && k == o.k && corners == o.corners; }
};

// The six faces of a block as corner quadruples: low x, high x, high y, low y, low z, high z.
extern const int kGridFaces[6][4];

// How the file's coordinates relate to the display units.
enum GridConversionMode { NoConversion = 0, OilFieldToSI = 1, SIToOilField = 2 };
// The factor of a mode (1 for a value outside the three).
double gridConversionFactor(int mode);

// The tokens of one line: trimmed, split at blanks, tabs, line-end characters, commas and
// semicolons, empty parts dropped.
QStringList gridLineTokens(const QString& line);

struct GridReadResult {
    bool ok = false;        // at least one block was read and nothing failed
    bool canceled = false;  // the progress callback asked to stop (no message then)
    QString message;        // why it failed, naming the file and, where it applies, the line
    qint64 lines = 0;       // lines read
};

// Counts the lines from where the device stands to its end.  tick is called with the count
// every 10000 lines (0 included).
qint64 countGridLines(QIODevice& device, const std::function<void(qint64)>& tick = {});

// Reads every block of the device from where it stands into blocks (emptied first).  name is
// the file's name as the messages show it.  progress is called with the lines read every 5000
// lines and stops the reading when it answers false.
GridReadResult readGridBlocks(QIODevice& device, const QString& name, std::vector<GridBlock>& blocks,
                              const std::function<bool(qint64)>& progress = {});

// Checks that the file exists, opens for reading and holds at least 4 bytes; empty when it
// does, else the message (naming the file as name).  file is left open on success.
QString openGridFile(QFile& file, const QString& name);

// Writes blocks as readGridBlocks reads them (corners in fixed notation, three decimals).
bool writeGridBlocks(QIODevice& device, const std::vector<GridBlock>& blocks);

} // namespace plotitems::clusters
