// The grid-block file format of the grid item: what a file yields, the messages of each kind
// of damage (naming the line where one is at fault), and a file read and written back.
#include "clusters/gridfile.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace gridfile_test {

using plotitems::clusters::GridBlock;
using plotitems::clusters::gridConversionFactor;
using plotitems::clusters::gridLineTokens;
using plotitems::clusters::GridReadResult;
using plotitems::clusters::NoConversion;
using plotitems::clusters::OilFieldToSI;
using plotitems::clusters::openGridFile;
using plotitems::clusters::SIToOilField;
using plotitems::clusters::writeGridBlocks;

// The text is copied to a local because QBuffer wants a pointer to a non-const array; both live
// only for this call, so results must come back through `blocks` and the return value. The name
// g.grd is the one the expected messages quote. `readGridBlocks` has no using line above: it is
// found through the namespace of GridBlock, the vector's element type.
GridReadResult readText(const QByteArray& text, std::vector<GridBlock>& blocks) {
    QByteArray bytes = text;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    return readGridBlocks(buffer, QStringLiteral("g.grd"), blocks);
}

// A box block as the kernel's export describes one: corners from the low and high corner.
GridBlock box(int i, int j, int k, const std::array<double, 3>& lo, const std::array<double, 3>& hi) {
    GridBlock b;
    b.i = i;
    b.j = j;
    b.k = k;
    // The bits of n choose the corner: 2 picks x, 1 picks y, 4 picks z. For n = 5 (4 + 1) that
    // gives low x, high y, high z.
    for (int n = 0; n < 8; ++n) b.corners[n] = {(n & 2) ? hi[0] : lo[0], (n & 1) ? hi[1] : lo[1], (n & 4) ? hi[2] : lo[2]};
    return b;
}

// Splits into 12 tokens and ends its own line, so tests can join it directly to corner lines.
const QByteArray kHeader = "C GRID BLOCK: I = 3 , J = 4 , K = 5\n";
const QByteArray kCorners = "1 2 3 4 5 6\n";

TEST(GridFile, TokensSplitAtBlanksCommasAndSemicolons) {
    EXPECT_EQ(gridLineTokens(QStringLiteral("  1, 2;3  ")), (QStringList{"1", "2", "3"}));
    // Adjacent separators of mixed kinds count as one break, so no empty tokens appear between
    // them.
    EXPECT_EQ(gridLineTokens(QStringLiteral("1,,;\t 2")), (QStringList{"1", "2"}));
    EXPECT_TRUE(gridLineTokens(QStringLiteral(" \t ")).isEmpty());
    // Each "=" stands alone as a token and the colon stays on "BLOCK:", which makes three leading
    // words plus three for each index.
    EXPECT_EQ(gridLineTokens(QStringLiteral("C GRID BLOCK: I = 1 , J = 2 , K = 3")).size(), 12);
}

TEST(GridFile, CornerLinesFillTheCornersOfTheirTable) {
    // Line 1 holds corners 7 and 5, line 2 corners 4 and 6, line 3 corners 3 and 1, line 4
    // corners 0 and 2: corner n is (n, 10 n, 100 n).
    const QByteArray text = kHeader + "7 70 700 5 50 500\n4 40 400 6 60 600\n3 30 300 1 10 100\n0 0 0 2 20 200\nend\n";
    std::vector<GridBlock> blocks;
    const GridReadResult r = readText(text, blocks);
    // An ASSERT, since the lines below index `blocks[0]` and must not run on an empty vector.
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    ASSERT_EQ(blocks.size(), 1u);
    EXPECT_EQ(blocks[0].i, 3);
    EXPECT_EQ(blocks[0].j, 4);
    EXPECT_EQ(blocks[0].k, 5);
    for (int n = 0; n < 8; ++n) {
        // The axes differ by a factor of ten, so a swapped axis or a misplaced corner shows in the
        // failing value.
        EXPECT_EQ(blocks[0].corners[n][0], n);
        EXPECT_EQ(blocks[0].corners[n][1], 10.0 * n);
        EXPECT_EQ(blocks[0].corners[n][2], 100.0 * n);
    }
}

TEST(GridFile, LinesThatAreNoHeaderAreSkippedAndBadNumbersReadZero) {
    // A lower-case header, one of 11 tokens and one of 13 are no headers; non-numbers read 0.
    const QByteArray text = "c grid block: I = 1 , J = 1 , K = 1\n"
                            "C GRID BLOCK: I = 1 , J = 1\n"
                            "C GRID BLOCK: I = 1 , J = 1 , K = 1 , X\n"
                            "C GRID BLOCK: I = x , J = 2 , K = 3\n"
                            "a, b; c d e f\n" + kCorners + kCorners + kCorners + "\n";
    std::vector<GridBlock> blocks;
    const GridReadResult r = readText(text, blocks);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // One block proves that the first three lines started none.
    ASSERT_EQ(blocks.size(), 1u);
    // The "x" reads 0 without spoiling the indices after it.
    EXPECT_EQ(blocks[0].i, 0);
    EXPECT_EQ(blocks[0].j, 2);
    // "a, b; c d e f" still has six tokens, so it passes as the first corner line and fills
    // corners 7 and 5 with zeros.
    EXPECT_EQ(blocks[0].corners[7], (std::array<double, 3>{0, 0, 0}));
    EXPECT_EQ(blocks[0].corners[4], (std::array<double, 3>{1, 2, 3}));
}

TEST(GridFile, EachDamageGivesItsMessage) {
    const struct {
        const char* what;
        QByteArray text;
        QString message;
    } cases[] = {
        {"seven values on the second corner line", "x\n" + kHeader + kCorners + "1 2 3 4 5 6 7\n" + kCorners,
         "Error reading file g.grd, line 4. Expecting 6 values to populate 2 vertices."},
        {"two headers in a row", kHeader + kHeader + kCorners + kCorners + kCorners,
         "Error reading file g.grd, line 2. Expecting 6 values to populate 2 vertices."},
        {"corner lines cut off by the end", kHeader + kCorners + kCorners,
         "Error reading file g.grd, line 4. Expecting 6 values to populate 2 vertices."},
        {"no header at all", "a\nb\nc\n", "Reached end of file. Unable to find pattern 'GRID BLOCK on file g.grd.\n3 lines read"},
        {"a header on the last line", "a\n" + kHeader, "Reached end of file. Unable to find pattern 'GRID BLOCK on file g.grd.\n2 lines read"},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and `what` tells
    // which one failed.
    for (const auto& c : cases) {
        std::vector<GridBlock> blocks;
        const GridReadResult r = readText(c.text, blocks);
        EXPECT_FALSE(r.ok) << c.what;
        EXPECT_EQ(r.message, c.message) << c.what;
    }
}

TEST(GridFile, FilesThatCannotBeReadAreNamed) {
    QTemporaryDir dir;
    const QString shortFile = dir.filePath(QStringLiteral("short.grd"));
    QFile writer(shortFile);
    ASSERT_TRUE(writer.open(QIODevice::WriteOnly));
    writer.write("abc");
    // Closing flushes the three bytes to disk before the file is opened again below.
    writer.close();
    QFile missing(dir.filePath(QStringLiteral("none.grd")));
    EXPECT_EQ(openGridFile(missing, QStringLiteral("none.grd")),
              QStringLiteral("Unable to read 'export grid file none.grd'. File does not exist."));
    QFile threeBytes(shortFile);
    EXPECT_EQ(openGridFile(threeBytes, QStringLiteral("short.grd")), QStringLiteral("Unable to read from file short.grd."));
    // A directory exists, so it gets past the "does not exist" answer, but QFile cannot open it.
    QFile folder(dir.path());
    EXPECT_EQ(openGridFile(folder, QStringLiteral("dir")), QStringLiteral("Unable to open file dir."));
}

TEST(GridFile, BlocksWrittenReadBackTheSame) {
    // The values include negatives and 0.001, which has no exact binary form, so the written
    // digits must be enough to restore the same double.
    const std::vector<GridBlock> blocks{box(1, 1, 1, {0, 0, 0}, {10.5, 20.25, 5}), box(2, 1, 1, {10.5, 0, 0}, {21, 20.25, 5}),
                                        box(1, 1, 2, {-3.125, -1, 5}, {0.001, 2, 7.75})};
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeGridBlocks(out, blocks));
    out.close();
    EXPECT_TRUE(bytes.startsWith("C GRID BLOCK: I = 1 , J = 1 , K = 1\n"));
    std::vector<GridBlock> reread;
    // The reader leaves the file's last line unexamined; a block's last line is read with it.
    const GridReadResult r = readText(bytes, reread);
    ASSERT_TRUE(r.ok) << r.message.toStdString();
    // Three blocks of a header and four corner lines take 15 lines; the count is one above that.
    EXPECT_EQ(r.lines, 16);
    EXPECT_EQ(reread, blocks);
    // Written again, the bytes are the same.
    QByteArray again;
    QBuffer out2(&again);
    out2.open(QIODevice::WriteOnly);
    ASSERT_TRUE(writeGridBlocks(out2, reread));
    EXPECT_EQ(again, bytes);
}

// The two factors are metres per foot and its reciprocal, compared exactly. The argument 7 gives
// 1.0 as NoConversion does, leaving lengths unscaled.
TEST(GridFile, ConversionFactors) {
    EXPECT_EQ(gridConversionFactor(NoConversion), 1.0);
    EXPECT_EQ(gridConversionFactor(OilFieldToSI), 0.3048);
    EXPECT_EQ(gridConversionFactor(SIToOilField), 3.280839895013123);
    EXPECT_EQ(gridConversionFactor(7), 1.0);
}

}  // namespace gridfile_test
