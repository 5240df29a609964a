// Readers of the depletion grid and pore-pressure files.

#include "kernel/depletionfiles.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/inputlimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace voduzavavedur {

namespace {


// How far (m) a block's edge may differ from the first block's in a regular grid.
constexpr double kEdgeTolerance = 1e-4;

const char* const kDimensionNames[3] = {"NX", "NY", "NZ"};
const char* const kLabelNames[3] = {"I", "J", "K"};

// What the header reader found: the header (dimensions set), no header (the file back at
// its start), the end of the file or a cancel (text set), or a header that is refused (text
// set), which fails the grid too.
enum class HeaderFound { Header, None, Failed, Refused };

// The dimensions NX, NY, NZ as the file gives them: the header's words, or without a header
// the last block's labels, with the line they stand on.
struct DimensionWords {
    QString words[3];
    qint64 line = 0;
};

// A line longer than kavoro::kMaxInputLineLength: no line of these files is near that long,
// and reading one whole could take as much memory as the file.
struct LineTooLong {
    qint64 line;
};

// Reads one line into its tokens; at the end of the file the list is empty and the line is
// not counted.  The line is read in pieces, so that a line beyond the bound is refused once
// that much of it was read (LineTooLong).
QStringList readTokens(QFile& file, qint64& counter) {
    static const QRegularExpression separators(QStringLiteral("(\\s+)|(,)|(;)"));
    if (file.atEnd()) return {};
    ++counter;
    QByteArray line;
    char piece[4096];
    for (;;) {
        const qint64 n = file.readLine(piece, sizeof piece);
        if (n <= 0) break;
        line.append(piece, n);
        if (line.endsWith('\n')) break;
        if (line.size() > kavoro::kMaxInputLineLength) throw LineTooLong{counter};
    }
    if (line.size() - (line.endsWith('\n') ? 1 : 0) > kavoro::kMaxInputLineLength) throw LineTooLong{counter};
    return QString::fromUtf8(line).trimmed().split(separators, Qt::SkipEmptyParts);
}

// The refusal of a line beyond the bound.
bool lineTooLong(QString& text, const QFile& file, const LineTooLong& line, const StatusCallback& status) {
    text = QStringLiteral("\tError reading file %1, line %2. The line is longer than %3 bytes.")
               .arg(file.fileName(), QString::number(line.line), QString::number(kavoro::kMaxInputLineLength));
    if (status) status(text, 100);
    return false;
}

bool isBlockLine(const QStringList& t) {
    return t.size() == 12 && t[1] == QLatin1String("GRID") && t[2] == QLatin1String("BLOCK:");
}

void progress(qint64 counter, const StatusCallback& status) {
    if (counter % 10000 != 0) return;
    if (status) status(QString(), static_cast<int>(counter));
    QCoreApplication::processEvents();
}

bool finalText(QString& text, const QString& value, bool result, const StatusCallback& status) {
    text = value;
    if (status) status(text, 100);
    return result;
}

// Whether blocks is nx * ny * nz, every dimension positive.  Three dimensions up to the
// largest int make a product beyond any 64-bit integer, so it is never formed: the blocks are
// divided by the first two instead, whose product fits.
bool holdsBlocks(qint64 blocks, int nx, int ny, int nz) {
    if (nx <= 0 || ny <= 0 || nz <= 0) return false;
    const qint64 layer = static_cast<qint64>(nx) * ny;
    return blocks % layer == 0 && blocks / layer == nz;
}

// A value of a data line: a number, finite, as it stands in the file.
bool finiteNumber(const QString& token, double* value) {
    bool ok = false;
    *value = token.toDouble(&ok);
    return ok && std::isfinite(*value);
}

// The grid position of a block of those labels: I running fastest, then J, then K.
qint64 gridPosition(const DepletionBlock& b, int nx, int ny) {
    return (b.i - 1) + (qint64(b.j - 1) + qint64(b.k - 1) * ny) * nx;
}

bool labelsInside(const DepletionBlock& b, int nx, int ny, int nz) {
    return b.i >= 1 && b.i <= nx && b.j >= 1 && b.j <= ny && b.k >= 1 && b.k <= nz;
}

// Why the blocks of a grid of nx * ny * nz regular blocks cannot be mapped by their labels;
// empty when they can.  The zone mapping finds a point's block by counting blocks along x, y
// and z from the side of the block labelled 1, 1, 1: a block whose labels say another place,
// or blocks that leave gaps in their extent or reach beyond it, would take another block's
// pressure without a word.
QString blockPlaceRefusal(const DepletionGrid& grid, const DimensionWords& dimensions, const QString& fileName) {
    const int n[3] = {grid.nx, grid.ny, grid.nz};
    const double size[3] = {grid.dx, grid.dy, grid.dz};
    const auto g = [](double v) { return QString::number(v, 'g', 6); };
    // Labels inside the dimensions, each block once.
    QVector<qint64> firstLine(grid.blocks.size(), 0);
    for (const DepletionBlock& b : grid.blocks) {
        if (!labelsInside(b, grid.nx, grid.ny, grid.nz))
            return QStringLiteral("\tError on file %1, line %2. Zone ijk coordinates i=%3 j=%4 k=%5 lie outside the "
                                  "grid dimensions NX= %6 NY= %7 NZ= %8 (%9 line %10).")
                .arg(fileName, QString::number(b.line), QString::number(b.i), QString::number(b.j),
                     QString::number(b.k), dimensions.words[0], dimensions.words[1], dimensions.words[2],
                     grid.headerLine != 0 ? QStringLiteral("the header,") : QStringLiteral("the last block's labels,"),
                     QString::number(dimensions.line));
        qint64& first = firstLine[gridPosition(b, grid.nx, grid.ny)];
        if (first != 0)
            return QStringLiteral("\tError on file %1, line %2. Zone ijk= %3,%4,%5 is given a second time; line %6 "
                                  "gives it first.")
                .arg(fileName, QString::number(b.line), QString::number(b.i), QString::number(b.j),
                     QString::number(b.k), QString::number(first));
        first = b.line;
    }
    // The extent must hold the blocks the dimensions give along each axis, no more, no fewer.
    const kavoro::DVect span = grid.extent.size();
    // An axis along which the blocks have no thickness maps no point; it is not counted.
    for (int a = 0; a < 3; ++a)
        if (size[a] > 0.0 && !(std::fabs(span[a] - n[a] * size[a]) <= 0.5 * size[a]))
            return QStringLiteral("\tError reading file %1. The blocks do not tile the grid extent: it measures %2 x "
                                  "%3 x %4 blocks of %5 x %6 x %7, but the grid dimensions are NX=%8 NY=%9 NZ=%10.")
                .arg(fileName, g(span.x() / size[0]), g(span.y() / size[1]), g(span.z() / size[2]), g(size[0]),
                     g(size[1]), g(size[2]), dimensions.words[0], dimensions.words[1], dimensions.words[2]);
    // Each axis runs from the block labelled 1, 1, 1 towards the one labelled NX, NY, NZ.
    const qint64 last = qint64(grid.blocks.size()) - 1;
    kavoro::DVect first, final;
    for (qsizetype z = 0; z < grid.blocks.size(); ++z) {
        const qint64 at = gridPosition(grid.blocks[z], grid.nx, grid.ny);
        if (at == 0) first = grid.zones[z].first.lower();
        if (at == last) final = grid.zones[z].first.lower();
    }
    const kavoro::DVect low = grid.extent.lower(), high = grid.extent.upper();
    for (qsizetype z = 0; z < grid.blocks.size(); ++z) {
        const DepletionBlock& b = grid.blocks[z];
        const kavoro::DVect centre = grid.zones[z].first.centre();
        int place[3];
        for (int a = 0; a < 3; ++a) {
            if (!(size[a] > 0.0)) {
                place[a] = a == 0 ? b.i : a == 1 ? b.j : b.k;
                continue;
            }
            const bool increasing = !(final[a] < first[a]);
            const double travelled = increasing ? centre[a] - low[a] : high[a] - centre[a];
            place[a] = int(std::clamp(std::floor(travelled / size[a]), 0.0, double(n[a] - 1))) + 1;
        }
        if (place[0] != b.i || place[1] != b.j || place[2] != b.k)
            return QStringLiteral("\tError on file %1, line %2. Zone ijk= %3,%4,%5 lies in the place of zone ijk= "
                                  "%6,%7,%8: the blocks must be labelled by their place, I along x, J along y and K "
                                  "along z.")
                .arg(fileName, QString::number(b.line), QString::number(b.i), QString::number(b.j),
                     QString::number(b.k), QString::number(place[0]), QString::number(place[1]),
                     QString::number(place[2]));
        // Its place found, the block must fill it: one shifted by less than half a block, or
        // two that overlap, would give the points between them the pressure of another.
        // The faces of the places divide the extent evenly; a face may lie off its place by
        // twice the edges' tolerance, since the extent's ends carry the file's rounding too.
        const kavoro::DCube& box = grid.zones[z].first;
        static const char* const axes[3] = {"x", "y", "z"};
        for (int a = 0; a < 3; ++a) {
            if (!(size[a] > 0.0)) continue;
            const bool increasing = !(final[a] < first[a]);
            const double pitch = span[a] / n[a];
            const double from = increasing ? low[a] + (place[a] - 1) * pitch : high[a] - place[a] * pitch;
            const double to = from + pitch;
            if (!(std::fabs(box.lower()[a] - from) <= 2.0 * kEdgeTolerance) ||
                !(std::fabs(box.upper()[a] - to) <= 2.0 * kEdgeTolerance))
                return QStringLiteral("\tError on file %1, line %2. Zone ijk= %3,%4,%5 does not tile the grid "
                                      "extent: along %6 it spans %7 to %8, but its place in the grid spans %9 to "
                                      "%10.")
                    .arg(fileName, QString::number(b.line), QString::number(b.i), QString::number(b.j),
                         QString::number(b.k), QLatin1String(axes[a]), g(box.lower()[a]), g(box.upper()[a]),
                         g(from), g(to));
        }
    }
    return {};
}

// As readDepletionGridHeader; linesRead, when given, takes the lines up to the header's, and
// dimensions, when given, the header's words.
HeaderFound readDepletionGridHeaderLines(QFile& file, QString& text, int* nx, int* ny, int* nz, const bool* canceled,
                                         const StatusCallback& status, qint64* linesRead = nullptr,
                                         DimensionWords* dimensions = nullptr) {
    file.seek(0);
    *nx = *ny = *nz = 0;
    qint64 counter = 0;
    for (;;) {
        progress(counter, status);
        if (canceled && *canceled) {
            text = QStringLiteral("THE PROCESS WAS CANCELED BY USER!");
            if (status) status(text, 0);
            return HeaderFound::Failed;
        }
        if (file.atEnd()) {
            finalText(text,
                      QStringLiteral("\tReached end of file %1. Unable to find patterns 'ROOT', 'GRID' and "
                                     "'BLOCK' on file. This file is not in the proper format\n\t%2 lines read")
                          .arg(file.fileName(), QString::number(counter)),
                      false, status);
            return HeaderFound::Failed;
        }
        const QStringList t = readTokens(file, counter);
        if (isBlockLine(t)) {
            file.seek(0);
            return HeaderFound::None;
        }
        if (t.size() == 5 && t[1] == QLatin1String("ROOT")) {
            int* const targets[3] = {nx, ny, nz};
            for (int d = 0; d < 3; ++d) {
                bool whole = false;
                *targets[d] = t[2 + d].toInt(&whole);
                // Read as 0, a word that is no whole number would be refused later under a
                // dimension the file does not give.
                if (!whole) {
                    *nx = *ny = *nz = 0;
                    finalText(text,
                              QStringLiteral("\tError reading file %1, line %2. The grid dimension %3 '%4' of the "
                                             "'ROOT' header is not a whole number from -2147483648 to 2147483647.")
                                  .arg(file.fileName(), QString::number(counter), QLatin1String(kDimensionNames[d]),
                                       t[2 + d]),
                              false, status);
                    return HeaderFound::Refused;
                }
            }
            if (linesRead != nullptr) *linesRead = counter;
            if (dimensions != nullptr) *dimensions = DimensionWords{{t[2], t[3], t[4]}, counter};
            return HeaderFound::Header;
        }
    }
}

} // namespace

bool readDepletionGridHeader(QFile& file, QString& text, int* nx, int* ny, int* nz, const bool* canceled,
                             const StatusCallback& status) {
    try {
        return readDepletionGridHeaderLines(file, text, nx, ny, nz, canceled, status) == HeaderFound::Header;
    } catch (const LineTooLong& line) {
        return lineTooLong(text, file, line, status);
    }
}

namespace {

bool readDepletionGridFileLines(QFile& file, QString& text, const kavoro::DVect& translation, bool feet,
                                DepletionGrid& grid, const StatusCallback& status) {
    const kavoro::DVect shift = feet ? translation * units::kMetresPerFoot : translation;
    const bool neverCanceled = false;
    // Lines are counted from the file's first, the header's included.
    qint64 counter = 0;
    DimensionWords dimensions;
    const HeaderFound found = readDepletionGridHeaderLines(file, text, &grid.nx, &grid.ny, &grid.nz, &neverCanceled,
                                                           {}, &counter, &dimensions);
    if (found == HeaderFound::Refused) return finalText(text, text, false, status);
    const bool header = found == HeaderFound::Header;
    grid.headerLine = header ? dimensions.line : 0;
    qint64 blocks = 0;
    while (!file.atEnd()) {
        progress(counter, status);
        const QStringList t = readTokens(file, counter);
        if (!isBlockLine(t)) continue;
        const qint64 blockLine = counter;
        const QString labels[3] = {t[5], t[8], t[11]};
        int ijk[3] = {0, 0, 0};
        for (int d = 0; d < 3; ++d) {
            bool whole = false;
            ijk[d] = labels[d].toInt(&whole);
            // Read as 0, a label such as "1.0" would be refused as lying outside the grid.
            if (!whole)
                return finalText(text,
                                 QStringLiteral("\tError on file %1, line %2. The zone label %3 = '%4' is not a whole "
                                                "number.")
                                     .arg(file.fileName(), QString::number(blockLine), QLatin1String(kLabelNames[d]),
                                          labels[d]),
                                 false, status);
        }
        const int i = ijk[0], j = ijk[1], k = ijk[2];
        if (header) {
            if (i > grid.nx || j > grid.ny || k > grid.nz)
                return finalText(text,
                                 QStringLiteral("\tError on file %1. Zone ijk coordinates are greater than grid "
                                                "dimensions\n:\tGrid dimensions NX= %2 NY= %3  NZ= %4\n\tZone ijk "
                                                "coordinates i=%5 j=%6  k=%7\n\t%8 lines read")
                                     .arg(file.fileName(), dimensions.words[0], dimensions.words[1],
                                          dimensions.words[2], labels[0], labels[1], labels[2],
                                          QString::number(counter)),
                                 false, status);
        } else {
            grid.nx = i;
            grid.ny = j;
            grid.nz = k;
            dimensions = DimensionWords{{labels[0], labels[1], labels[2]}, blockLine};
        }
        kavoro::DCube box;
        for (int line = 0; line < 4; ++line) {
            const QStringList v = readTokens(file, counter);
            if (v.size() != 6)
                return finalText(text,
                                 QStringLiteral("\tError reading file %1, line %2. Expecting 6 values to populate 2 "
                                                "vertices.")
                                     .arg(file.fileName(), QString::number(counter)),
                                 false, status);
            // A word that is no number would be a corner at 0, and a NaN one would pass the
            // regularity check below: either is refused with its line.
            double values[6];
            for (int n = 0; n < 6; ++n)
                if (!finiteNumber(v[n], &values[n]))
                    return finalText(text,
                                     QStringLiteral("\tError reading file %1, line %2. The corner value '%3' is not a "
                                                    "finite number.")
                                         .arg(file.fileName(), QString::number(counter), v[n]),
                                     false, status);
            for (int c = 0; c < 2; ++c) {
                kavoro::DVect corner(values[3 * c], values[3 * c + 1], values[3 * c + 2]);
                if (feet) corner = corner * units::kMetresPerFoot;
                corner -= shift;
                box.expandToInclude(corner);
            }
        }
        grid.extent.expandToInclude(box.lower());
        grid.extent.expandToInclude(box.upper());
        const kavoro::DVect edges = box.size();
        if (blocks == 0) {
            grid.dx = edges.x();
            grid.dy = edges.y();
            grid.dz = edges.z();
        } else if (!(std::fabs(edges.x() - grid.dx) <= kEdgeTolerance) ||
                   !(std::fabs(edges.y() - grid.dy) <= kEdgeTolerance) ||
                   !(std::fabs(edges.z() - grid.dz) <= kEdgeTolerance)) {
            const auto g = [](double v) { return QString::number(v, 'g', 6); };
            return finalText(text,
                             QStringLiteral("\tError reading file %1, line %2. Grid must be regular.\n\tEdges for Zone "
                                            "ijk= %3,%4,%5 are %6,%7,%8.\n\tExpecting %9,%10,%11")
                                 .arg(file.fileName(), QString::number(counter), QString::number(i),
                                      QString::number(j), QString::number(k), g(edges.x()), g(edges.y()), g(edges.z()),
                                      g(grid.dx), g(grid.dy), g(grid.dz)),
                             false, status);
        }
        grid.zones.append(qMakePair(box, 0.0));
        grid.blocks.append(DepletionBlock{i, j, k, blockLine});
        ++blocks;
    }
    if (blocks == 0)
        return finalText(text,
                         QStringLiteral("\tReached end of file. Unable to find pattern 'GRID BLOCK' on file %1.\n\t%2 "
                                        "lines read")
                             .arg(file.fileName(), QString::number(counter)),
                         false, status);
    if (holdsBlocks(blocks, grid.nx, grid.ny, grid.nz)) {
        if (QString misplaced = blockPlaceRefusal(grid, dimensions, file.fileName()); !misplaced.isEmpty())
            return finalText(text, misplaced, false, status);
        const auto f = [](double v) { return QString::number(v, 'f', 3); };
        return finalText(text,
                         QStringLiteral("\tFinished parsing grid file %1. Read %2 lines. Created %3 zones\n\tGrid "
                                        "extent from %4,%5,%6 to %7,%8,%9")
                             .arg(file.fileName(), QLocale().toString(counter), QLocale().toString(blocks),
                                  f(grid.extent.x1()), f(grid.extent.y1()), f(grid.extent.z1()), f(grid.extent.x2()),
                                  f(grid.extent.y2()), f(grid.extent.z2())),
                         true, status);
    }
    if (header)
        return finalText(text,
                         QStringLiteral("\tError reading file %1. Finished reading %2 lines. The number of zones read "
                                        "(%3) does not match the number of zones read on the file header: NX=%4 NY=%5 "
                                        "NZ=%6 ")
                             .arg(file.fileName(), QLocale().toString(counter), QLocale().toString(blocks),
                                  dimensions.words[0], dimensions.words[1], dimensions.words[2]),
                         false, status);
    // Without a header the dimensions are the last block's labels.
    return finalText(text,
                     QStringLiteral("\tError reading file %1. Finished reading %2 lines. The number of zones read "
                                    "(%3) does not match the grid dimensions that the labels of the last block, on "
                                    "line %4, give (the file has no 'ROOT' header): NX=%5 NY=%6 NZ=%7 ")
                         .arg(file.fileName(), QLocale().toString(counter), QLocale().toString(blocks),
                              QString::number(dimensions.line), dimensions.words[0], dimensions.words[1],
                              dimensions.words[2]),
                     false, status);
}

} // namespace

bool readDepletionGridFile(QFile& file, QString& text, const kavoro::DVect& translation, bool feet, DepletionGrid& grid,
                           const StatusCallback& status) {
    try {
        return readDepletionGridFileLines(file, text, translation, feet, grid, status);
    } catch (const LineTooLong& line) {
        return lineTooLong(text, file, line, status);
    }
}

namespace {

bool readDepletionPressureFileLines(QFile& file, QString& text, const double& factor, DepletionZoneList& zones,
                                    const StatusCallback& status) {
    qint64 counter = 0;
    qint64 index = 0;
    bool seen = false, tooMany = false;
    for (;;) {
        progress(counter, status);
        const bool atEnd = file.atEnd();
        const QStringList t = readTokens(file, counter);
        if (t.isEmpty()) {
            if (!atEnd) continue;
            if (seen) break;
            return finalText(text,
                             QStringLiteral("\tReached end of file. Unable to find data on file %1.\n\t%2 lines read")
                                 .arg(file.fileName(), QString::number(counter)),
                             false, status);
        }
        const QString& first = t[0];
        if (first.contains(QLatin1String("ARRAY"), Qt::CaseInsensitive) || first.startsWith(QLatin1Char('P')) ||
            first == QLatin1String("C"))
            continue;
        seen = true;
        for (const QString& token : t) {
            // A word that is no number would be a pressure of 0 (no drop), a NaN one a NaN
            // pore pressure and force on every spring of its zone.
            double value = 0.0;
            if (!finiteNumber(token, &value) || !std::isfinite(value * factor))
                return finalText(text,
                                 QStringLiteral("\tError reading file %1, line %2. '%3' is not a pressure: each value "
                                                "must be a finite number.")
                                     .arg(file.fileName(), QString::number(counter), token),
                                 false, status);
            if (index < zones.size())
                zones[static_cast<int>(index)].second = value * factor;
            else
                tooMany = true;
            ++index;
        }
        if (tooMany) {
            // Values beyond the zones on the file's last line are dropped as those on an
            // earlier one are: with the same warning.
            if (file.atEnd())
                return finalText(
                    text,
                    QStringLiteral("\tATTENTION: Read %1 lines from file %2.\n\tNumber of zones read (%3) on grid "
                                   "file.\n\tNumber of pressure drop values read on this file: %4.\n\tDiscarding "
                                   "the values beyond the number of zones.")
                        .arg(QLocale().toString(counter), file.fileName(), QLocale().toString(zones.size()),
                             QLocale().toString(index)),
                    true, status);
            const qint64 before = counter;
            qint64 remainder = 0;
            while (!file.atEnd()) readTokens(file, remainder);
            return finalText(
                text,
                QStringLiteral("\tATTENTION: Read %1 lines from file %2.\n\tNumber of zones read (%3) on "
                               "grid file.\n\tNumber of pressure drop values read on this file: "
                               "%4.\n\tDiscarding the remainder %5 lines of the file.")
                    .arg(QLocale().toString(before), file.fileName(), QLocale().toString(zones.size()),
                         QLocale().toString(index), QLocale().toString(remainder)),
                true, status);
        }
    }
    if (index < zones.size())
        return finalText(text,
                         QStringLiteral("\tATTENTION: Read %1 lines from file %2. The number of zones read (%3) on "
                                        "grid file does not match the number of pressure drop values read on this "
                                        "file: %4")
                             .arg(QLocale().toString(counter), file.fileName(), QLocale().toString(zones.size()),
                                  QLocale().toString(index)),
                         true, status);
    return finalText(text,
                     QStringLiteral("\tFinished parsing grid file %1. Read %2 lines. Read %3 values.\n")
                         .arg(file.fileName(), QLocale().toString(counter), QLocale().toString(index)),
                     true, status);
}

} // namespace

bool readDepletionPressureFile(QFile& file, QString& text, const double& factor, DepletionZoneList& zones,
                               const StatusCallback& status) {
    try {
        return readDepletionPressureFileLines(file, text, factor, zones, status);
    } catch (const LineTooLong& line) {
        return lineTooLong(text, file, line, status);
    }
}

DepletionZoneList depletionZonesInGridOrder(const DepletionGrid& grid) {
    DepletionZoneList ordered(grid.zones.size());
    for (qsizetype z = 0; z < grid.zones.size() && z < grid.blocks.size(); ++z)
        if (const qint64 at = gridPosition(grid.blocks[z], grid.nx, grid.ny); at >= 0 && at < ordered.size())
            ordered[at] = grid.zones[z];
    return ordered;
}

} // namespace voduzavavedur
