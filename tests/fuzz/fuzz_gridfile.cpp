// Fuzz target of the grid-block file reader of the grid plot item: one input is read as a
// grid file.  Whatever the input, a read either succeeds with at least one block and no
// message, or fails with a message and keeps nothing it promised; tokens never hold a
// separator; and the blocks read, written back and read again give the same blocks (corners
// to the three decimals the writer keeps).
#include "clusters/gridfile.h"

#include "fuzzsupport.h"

#include <QBuffer>

#include <cmath>
#include <cstddef>
#include <cstdint>

using plotitems::clusters::GridBlock;
using plotitems::clusters::GridReadResult;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

namespace {

bool near(double a, double b) { return std::abs(a - b) <= 5.0001e-4 + 1e-12 * std::abs(a); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    std::vector<GridBlock> blocks;
    const GridReadResult result = plotitems::clusters::readGridBlocks(buffer, QStringLiteral("fuzz.grd"), blocks);
    if (result.ok != result.message.isEmpty()) fraxofuzz::fail("a read's result and message disagree");
    if (result.ok && blocks.empty()) fraxofuzz::fail("a successful read without blocks");
    if (result.lines < qint64(blocks.size()) * 5) fraxofuzz::fail("fewer lines read than the blocks need");
    if (!result.ok && !result.message.contains(QStringLiteral("fuzz.grd"))) fraxofuzz::fail("a message without the file");

    for (const QString& token : plotitems::clusters::gridLineTokens(QString::fromLatin1(bytes.left(4096))))
        if (token.isEmpty() || token.contains(QLatin1Char(',')) || token.contains(QLatin1Char(';')) ||
            token.contains(QLatin1Char(' ')) || token.contains(QLatin1Char('\t')))
            fraxofuzz::fail("a token holds a separator");

    if (!result.ok) return 0;
    for (const GridBlock& b : blocks)
        for (const auto& c : b.corners)
            for (double v : c)
                if (!std::isfinite(v)) fraxofuzz::fail("a corner that is not a finite number");
    QByteArray written;
    QBuffer out(&written);
    out.open(QIODevice::WriteOnly);
    if (!plotitems::clusters::writeGridBlocks(out, blocks)) fraxofuzz::fail("the blocks cannot be written");
    out.close();
    // A trailing line keeps the last block's last corner line from being the file's last line.
    written.append("end\n");
    QBuffer again(&written);
    again.open(QIODevice::ReadOnly);
    std::vector<GridBlock> reread;
    const GridReadResult second = plotitems::clusters::readGridBlocks(again, QStringLiteral("again"), reread);
    if (!second.ok || reread.size() != blocks.size()) fraxofuzz::fail("written blocks do not read back");
    for (std::size_t n = 0; n < blocks.size(); ++n) {
        if (reread[n].i != blocks[n].i || reread[n].j != blocks[n].j || reread[n].k != blocks[n].k)
            fraxofuzz::fail("a block's indices changed on the way back");
        for (int c = 0; c < 8; ++c)
            for (int a = 0; a < 3; ++a)
                if (!near(blocks[n].corners[c][a], reread[n].corners[c][a])) fraxofuzz::fail("a corner changed on the way back");
    }
    return 0;
}
