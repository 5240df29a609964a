// Depletion grid and pore-pressure files of a reservoir simulator read into zones.
#include "kernel/depletionfiles.h"
#include "ostrel005_64/inputlimits.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace depletionfiles_test {

using kavoro::DVect;
using namespace voduzavavedur;

// Blocks of edge 1 with corner (i - 1, j - 1, -k) .. (i, j, 1 - k), in the given order; the
// last one's edges lastEdge long and its x moved by lastShift.
QString gridText(const std::vector<std::array<int, 3>>& blocks, double lastEdge = 1.0, double lastShift = 0.0) {
    QString text;
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        const auto [i, j, k] = blocks[b];
        const bool last = b + 1 == blocks.size();
        const double e = last ? lastEdge : 1.0;
        const double x0 = i - 1 + (last ? lastShift : 0.0), y0 = j - 1, z0 = -k;
        text += QString("C GRID BLOCK: I = %1 , J = %2 , K = %3\n").arg(i).arg(j).arg(k);
        text += QString("%1 %2 %3 %4 %2 %3\n").arg(x0).arg(y0).arg(z0 + e).arg(x0 + e);
        text += QString("%1 %2 %3 %4 %2 %3\n").arg(x0 + e).arg(y0 + e).arg(z0 + e).arg(x0);
        text += QString("%1 %2 %3 %4 %2 %3\n").arg(x0).arg(y0).arg(z0).arg(x0 + e);
        text += QString("%1 %2 %3 %4 %2 %3\n").arg(x0 + e).arg(y0 + e).arg(z0).arg(x0);
    }
    return text;
}

std::vector<std::array<int, 3>> allBlocks(int nx, int ny, int nz) {
    std::vector<std::array<int, 3>> blocks;
    for (int k = 1; k <= nz; ++k)
        for (int j = 1; j <= ny; ++j)
            for (int i = 1; i <= nx; ++i) blocks.push_back({i, j, k});
    return blocks;
}

class DepletionFiles : public ::testing::Test {
protected:
    // Writes text to a file and opens it for reading.
    QFile& file(const QString& text) {
        files.emplace_back(std::make_unique<QFile>(dir.filePath(QString("f%1").arg(files.size()))));
        QFile& f = *files.back();
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
        f.close();
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f;
    }
    QTemporaryDir dir;
    std::vector<std::unique_ptr<QFile>> files;
};

TEST_F(DepletionFiles, GridWithoutHeaderTakesItsDimensionsFromTheLastBlock) {
    DepletionGrid grid;
    QString text;
    ASSERT_TRUE(readDepletionGridFile(file(gridText(allBlocks(2, 3, 4))), text, DVect(), false, grid, {}))
        << text.toStdString();
    EXPECT_EQ(grid.nx, 2);
    EXPECT_EQ(grid.ny, 3);
    EXPECT_EQ(grid.nz, 4);
    EXPECT_EQ(grid.zones.size(), 24);
    EXPECT_DOUBLE_EQ(grid.dx, 1.0);
    EXPECT_EQ(grid.extent.lower(), DVect(0, 0, -4));
    EXPECT_EQ(grid.extent.upper(), DVect(2, 3, 0));
    EXPECT_TRUE(text.startsWith("\tFinished parsing grid file"));

    // The same blocks in another order: the last block is not the corner one.
    auto shuffled = allBlocks(2, 3, 4);
    std::swap(shuffled.front(), shuffled.back());
    DepletionGrid other;
    EXPECT_FALSE(readDepletionGridFile(file(gridText(shuffled)), text, DVect(), false, other, {}));
    EXPECT_TRUE(text.contains("does not match the grid dimensions that the labels of the last block, on line 116, "
                              "give (the file has no 'ROOT' header): NX=1 NY=1 NZ=1"))
        << text.toStdString();
}

TEST_F(DepletionFiles, GridRefusals) {
    struct Case {
        const char* name;
        QString text;
        const char* message;
    };
    const Case cases[] = {
        {"block beyond the header", "C ROOT 2 2 2\n" + gridText({{1, 1, 3}}),
         "Zone ijk coordinates are greater than grid dimensions\n:\tGrid dimensions NX= 2 NY= 2  NZ= 2\n\tZone ijk "
         "coordinates i=1 j=1  k=3\n"},
        // Labels and dimensions as the file writes them, not as 0 where they are no int.
        {"a label that is no whole number", gridText({{1, 1, 1}}).replace("I = 1 ", "I = 1.0 "),
         "line 1. The zone label I = '1.0' is not a whole number."},
        {"a dimension beyond an int", "C ROOT 2 2147483648 2\n" + gridText(allBlocks(2, 2, 2)),
         "line 1. The grid dimension NY '2147483648' of the 'ROOT' header is not a whole number"},
        // Blocks of the right size that leave a gap, or overlap, where their places meet.
        {"a block moved off its place", gridText({{1, 1, 1}, {2, 1, 1}}, 1.0, 0.4),
         "line 1. Zone ijk= 1,1,1 does not tile the grid extent: along x it spans 0 to 1, but its place in the grid "
         "spans 0 to 1.2."},
        {"a block over its neighbour", gridText({{1, 1, 1}, {2, 1, 1}}, 1.0, -0.5),
         "line 1. Zone ijk= 1,1,1 does not tile the grid extent: along x it spans 0 to 1, but its place in the grid "
         "spans 0 to 0.75."},
        {"irregular block", gridText({{1, 1, 1}, {2, 1, 1}}, 1.0 + 2e-4), "Grid must be regular."},
        {"five numbers", "C GRID BLOCK: I = 1 , J = 1 , K = 1\n0 0 0 1 0\n", "line 2. Expecting 6 values"},
        {"no block", "nothing here\n", "Unable to find pattern 'GRID BLOCK'"},
        // The product of the largest counts is beyond any 64-bit integer, and one that wraps
        // to the blocks read (8 plus a multiple of 2^64) is no count of them either.
        {"largest counts", "C ROOT 2147483647 2147483647 2147483647\n" + gridText(allBlocks(2, 2, 2)),
         "The number of zones read (8) does not match the number of zones read on the file header: NX=2147483647"},
        {"counts that wrap", "C ROOT 989540 769546 48448661\n" + gridText(allBlocks(2, 2, 2)),
         "does not match the number of zones read on the file header: NX=989540 NY=769546 NZ=48448661"},
        // (-1) * (-1) * 8 is the 8 blocks read, each with indices inside those counts.
        {"negative counts", "C ROOT -1 -1 8\n" + gridText(std::vector<std::array<int, 3>>(8, {-1, -1, 1})),
         "The number of zones read (8) does not match the number of zones read on the file header: NX=-1"},
        {"a word for a corner", "C GRID BLOCK: I = 1 , J = 1 , K = 1\n0 0 0 1 0 0\n0 one 0 1 1 0\n",
         "line 3. The corner value 'one' is not a finite number."},
        {"a NaN corner", "C GRID BLOCK: I = 1 , J = 1 , K = 1\n0 0 0 nan 0 0\n", "The corner value 'nan'"},
    };
    for (const Case& c : cases) {
        DepletionGrid grid;
        QString text;
        EXPECT_FALSE(readDepletionGridFile(file(c.text), text, DVect(), false, grid, {})) << c.name;
        EXPECT_TRUE(text.contains(c.message)) << c.name << ": " << text.toStdString();
    }
    DepletionGrid nearlyRegular;
    QString text;
    EXPECT_TRUE(readDepletionGridFile(file(gridText({{1, 1, 1}, {2, 1, 1}}, 1.0 + 0.5e-4)), text, DVect(), false,
                                      nearlyRegular, {}))
        << text.toStdString();
}

TEST_F(DepletionFiles, FeetAndTranslationGiveMetres) {
    const QString text =
        "C GRID BLOCK: I = 1 , J = 1 , K = 1\n10 0 0 20 0 0\n20 10 0 10 10 0\n10 0 -10 20 0 -10\n"
        "20 10 -10 10 10 -10\n";
    DepletionGrid grid;
    QString result;
    ASSERT_TRUE(readDepletionGridFile(file(text), result, DVect(10, 0, 0), true, grid, {}));
    EXPECT_NEAR(grid.zones[0].first.x1(), 0.0, 1e-12);
    EXPECT_NEAR(grid.zones[0].first.x2(), 3.048, 1e-12);
    EXPECT_NEAR(grid.zones[0].first.z1(), -3.048, 1e-12);
}

TEST_F(DepletionFiles, PressuresFillTheZonesInFileOrder) {
    struct Case {
        const char* name;
        const char* text;
        std::vector<double> pressures;
        const char* message;
    };
    const Case cases[] = {
        {"titles and several lines",
         "ARRAY pressures\nPRESSURE\n\nC\n1 2\n3,4;5\n",
         {10, 20, 30, 40, 50},
         "\tFinished parsing grid file"},
        {"one value short", "1 2 3 4\n", {10, 20, 30, 40, 0}, "does not match the number of pressure drop values"},
        {"values left over", "1 2 3 4 5 6\n7 8\n", {10, 20, 30, 40, 50}, "Discarding the remainder 1 lines"},
        {"values left over on the last line", "1 2\n3 4 5 6 7\n", {10, 20, 30, 40, 50},
         "\tATTENTION: Read 2 lines from file %1.\n\tNumber of zones read (5) on grid file.\n\tNumber of pressure drop "
         "values read on this file: 7.\n\tDiscarding the values beyond the number of zones."},
        {"values left over on a last line without its end", "1 2 3 4 5 6", {10, 20, 30, 40, 50},
         "Number of pressure drop values read on this file: 6.\n\tDiscarding the values beyond the number of zones."},
    };
    for (const Case& c : cases) {
        DepletionZoneList zones(5, qMakePair(kavoro::DCube(), 0.0));
        QString text;
        QFile& pressures = file(c.text);
        EXPECT_TRUE(readDepletionPressureFile(pressures, text, 10.0, zones, {})) << c.name;
        for (int z = 0; z < 5; ++z)
            EXPECT_DOUBLE_EQ(zones[z].second, c.pressures[static_cast<std::size_t>(z)]) << c.name;
        EXPECT_TRUE(text.contains(QString(c.message).replace("%1", pressures.fileName()))) << c.name << ": " << text.toStdString();
    }
    DepletionZoneList zones(1, qMakePair(kavoro::DCube(), 0.0));
    QString text;
    EXPECT_FALSE(readDepletionPressureFile(file("PRESSURE\n\n"), text, 1.0, zones, {}));
    EXPECT_TRUE(text.contains("Unable to find data on file"));
}

// A value that is no finite number fails the file, naming its line, where it would have been
// a pressure of 0 (no drop) or a NaN pressure on every spring of its zone.
TEST_F(DepletionFiles, PressuresThatAreNoFiniteNumbersAreRefused) {
    struct Case {
        const char* text;
        double factor;
        const char* message;
    };
    const Case cases[] = {
        {"nan nan\n", 1.0, "line 1. 'nan' is not a pressure"},
        {"PRESSURE\n1\nfive\n", 1.0, "line 3. 'five' is not a pressure"},
        {"1 inf\n", 1.0, "line 1. 'inf' is not a pressure"},
        {"1 2\n1e999\n", 1.0, "line 2. '1e999' is not a pressure"},
        {"1e300\n", 1e10, "line 1. '1e300' is not a pressure"},
        // Past the zones' count: discarded, but read, and refused too.
        {"1 2 x\n", 1.0, "line 1. 'x' is not a pressure"},
    };
    for (const Case& c : cases) {
        DepletionZoneList zones(2, qMakePair(kavoro::DCube(), 0.0));
        QString text;
        EXPECT_FALSE(readDepletionPressureFile(file(c.text), text, c.factor, zones, {})) << c.text;
        EXPECT_TRUE(text.contains(c.message)) << c.text << ": " << text.toStdString();
        EXPECT_TRUE(text.contains("each value must be a finite number.")) << text.toStdString();
    }
}

// A line beyond the input bound is refused with its number in either file, once that much of it
// was read; a line just inside the bound is read as any other.
TEST_F(DepletionFiles, LinesBeyondTheBoundAreRefused) {
    const QString longest(static_cast<qsizetype>(kavoro::kMaxInputLineLength) - 1, QLatin1Char(' '));
    const QString beyond(static_cast<qsizetype>(kavoro::kMaxInputLineLength) + 1, QLatin1Char(' '));
    const QString refusal =
        QString("line 2. The line is longer than %1 bytes.").arg(kavoro::kMaxInputLineLength);
    for (const QString& blank : {longest, beyond}) {
        const bool refused = blank.size() > kavoro::kMaxInputLineLength;
        DepletionGrid grid;
        QString text;
        EXPECT_EQ(readDepletionGridFile(file("C ROOT 2 2 2\n" + blank + "\n" + gridText(allBlocks(2, 2, 2))), text,
                                        DVect(), false, grid, {}),
                  !refused);
        EXPECT_EQ(text.contains(refusal), refused) << text.left(200).toStdString();
        DepletionZoneList zones(2, qMakePair(kavoro::DCube(), 0.0));
        EXPECT_EQ(readDepletionPressureFile(file("1\n" + blank + "2\n"), text, 1.0, zones, {}), !refused);
        EXPECT_EQ(text.contains(refusal), refused) << text.left(200).toStdString();
        if (!refused) {
            EXPECT_EQ(zones[1].second, 2.0);
        }
    }
}

}  // namespace depletionfiles_test
