/*
 * Reads, counts and writes text files of hexahedral grid blocks. Reading goes line by line: each
 * line is cut into tokens, a header match starts a block, and the next four lines fill its
 * corners. Reader and writer share one corner table, so written blocks read back into the same
 * corners, rounded to three decimals. openGridFile leaves a file open at its start, ready for the
 * reader. Counting and reading both move the device forward, so a caller that counts first has to
 * go back before it reads.
 */
#include "gridfile.h"

#include <QFileInfo>
#include <QTextStream>

#include <cmath>

namespace plotitems::clusters {

// Neighbours in a quadruple differ in one bit, so the four corners run round the face without
// crossing. All six turn the same way: in right-handed axes the right-hand rule points into the
// block.
const int kGridFaces[6][4] = {{0, 1, 5, 4}, {2, 6, 7, 3}, {1, 3, 7, 5}, {0, 4, 6, 2}, {0, 2, 3, 1}, {4, 5, 7, 6}};

namespace {

// The corners each of the four corner lines holds, in order.
const int kLineCorners[4][2] = {{7, 5}, {4, 6}, {3, 1}, {0, 2}};

// One line of the device without its line end; empty at the end.
QString nextLine(QIODevice& device) {
    QByteArray line = device.readLine();
    // Removing the line feed first and then the carriage return handles both kinds of line end; a
    // last line without either stays whole.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromLatin1(line);
}

// Raises counter with the read, so error messages can name the line just read, counted from 1
// where the device stood.
QStringList readGridLine(QIODevice& device, qint64& counter) {
    ++counter;
    return gridLineTokens(nextLine(device));
}

bool isHeader(const QStringList& tokens) {
    // "C GRID BLOCK: I = 4 , J = 5 , K = 6" gives 12 tokens, as the commas vanish; the indices
    // then stand at 5, 8 and 11.
    return tokens.size() == 12 && tokens.at(1) == QLatin1String("GRID") && tokens.at(2) == QLatin1String("BLOCK:");
}

// A number token; one that does not parse as a finite number reads as 0.
double number(const QString& token) {
    bool ok = false;
    const double v = token.toDouble(&ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

} // namespace

double gridConversionFactor(int mode) {
    switch (mode) {
    case OilFieldToSI: return 0.3048;
    // The reciprocal of 0.3048, so the two modes undo each other up to rounding.
    case SIToOilField: return 3.280839895013123;
    default: return 1.0;
    }
}

QStringList gridLineTokens(const QString& line) {
    QStringList tokens;
    const QString text = line.trimmed();
    qsizetype start = -1;
    // Runs one step past the text and sees a blank there, which closes a token that reaches the
    // end. "1, 2" gives "1" and "2": the blank after the comma finds no open token and adds none.
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const ushort c = i < text.size() ? text.at(i).unicode() : ushort(' ');
        const bool separator = c == ' ' || (c >= '\t' && c <= '\r') || c == ',' || c == ';';
        if (separator) {
            if (start >= 0) tokens << text.mid(start, i - start);
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return tokens;
}

qint64 countGridLines(QIODevice& device, const std::function<void(qint64)>& tick) {
    qint64 count = 0;
    while (!device.atEnd()) {
        if (tick && count % 10000 == 0) tick(count);
        device.readLine();
        ++count;
    }
    return count;
}

GridReadResult readGridBlocks(QIODevice& device, const QString& name, std::vector<GridBlock>& blocks,
                              const std::function<bool(qint64)>& progress) {
    GridReadResult result;
    blocks.clear();
    qint64 counter = 0;
    qint64 reported = 0;
    QStringList tokens = readGridLine(device, counter);
    for (;;) {
        // Compares a difference, not a multiple of 5000, because a pass that reads a block moves
        // counter by five lines and could step over the multiple.
        if (counter - reported >= 5000) {
            reported = counter;
            if (progress && !progress(counter)) {
                result.canceled = true;
                result.lines = counter;
                return result;
            }
        }
        // The line read last at the end of the device is not examined.
        if (device.atEnd()) break;
        if (isHeader(tokens)) {
            GridBlock block;
            block.i = tokens.at(5).toInt();
            block.j = tokens.at(8).toInt();
            block.k = tokens.at(11).toInt();
            for (const auto& corners : kLineCorners) {
                const QStringList values = readGridLine(device, counter);
                // A file that ends inside a block also stops here, since a read past the end gives
                // no tokens.
                if (values.size() != 6) {
                    result.message =
                        QStringLiteral("Error reading file %1, line %2. Expecting 6 values to populate 2 vertices.")
                            .arg(name)
                            .arg(counter);
                    result.lines = counter;
                    return result;
                }
                // Values 0 to 2 are x, y, z of the line's first corner, 3 to 5 those of its
                // second: on the first line, value 4 is the y of corner 5.
                for (int c = 0; c < 2; ++c)
                    for (int a = 0; a < 3; ++a) block.corners[corners[c]][a] = number(values.at(3 * c + a));
            }
            // Only complete blocks are added; after a failure or a cancel, blocks still holds
            // those finished before it.
            blocks.push_back(block);
        }
        tokens = readGridLine(device, counter);
    }
    result.lines = counter;
    if (blocks.empty()) {
        result.message = QStringLiteral("Reached end of file. Unable to find pattern 'GRID BLOCK on file %1.\n%2 lines read")
                             .arg(name)
                             .arg(counter);
        return result;
    }
    result.ok = true;
    return result;
}

QString openGridFile(QFile& file, const QString& name) {
    if (!QFileInfo::exists(file.fileName())) return QStringLiteral("Unable to read 'export grid file %1'. File does not exist.").arg(name);
    // Only a regular file: a FIFO or a device would hold the open or the reads for ever.
    if (!QFileInfo(file.fileName()).isFile() || !file.open(QIODevice::ReadOnly))
        return QStringLiteral("Unable to open file %1.").arg(name);
    // Peeking does not move the read position, so the reader still gets the first line whole.
    if (file.peek(4).size() != 4) {
        file.close();
        return QStringLiteral("Unable to read from file %1.").arg(name);
    }
    return QString();
}

bool writeGridBlocks(QIODevice& device, const std::vector<GridBlock>& blocks) {
    QTextStream out(&device);
    const auto f = [](double v) { return QString::number(v, 'f', 3); };
    for (const GridBlock& b : blocks) {
        out << QStringLiteral("C GRID BLOCK: I = %1 , J = %2 , K = %3").arg(b.i).arg(b.j).arg(b.k) << "\n";
        for (const auto& corners : kLineCorners) {
            const auto& p = b.corners[corners[0]];
            const auto& q = b.corners[corners[1]];
            out << QStringList{f(p[0]), f(p[1]), f(p[2]), f(q[0]), f(q[1]), f(q[2])}.join(QStringLiteral("   ")) << "\n";
        }
    }
    // The stream buffers its text, so the status is asked only after the flush, when a failed
    // write to the device can show.
    out.flush();
    return out.status() == QTextStream::Ok;
}

} // namespace plotitems::clusters
