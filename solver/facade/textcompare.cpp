#include "textcompare.h"

#include "iodeviceerror.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/inputlimits.h"

#include <QByteArray>
#include <QStringList>

#include <cmath>

namespace voduzavavedur {

namespace {

// What every failure text names: the two files and the line reached.
struct Place {
    const QString& file;
    const QString& reference;
    int line;
};

// A line as 8-bit text, without its line feed.
QString lineText(QByteArray bytes) {
    if (bytes.endsWith('\n')) bytes.chop(1);
    return QString::fromLatin1(bytes);
}

// The file names are joined in after the placeholders are filled, so that a name holding
// "%1" is reported as it is.
[[noreturn]] void failComparing(const Place& at, const QString& detail) {
    throw kavoro::Exception(QStringLiteral("Error comparing files ") + at.file + QStringLiteral(" and ") +
                            at.reference + QStringLiteral(": ") + detail);
}

// The next line of device (the file name), of at most kavoro::kMaxInputLineLength bytes before
// its line feed: a longer one is refused once a piece beyond the bound is read.  The line is
// read in pieces, since QIODevice::readLine(maxSize) reserves the whole bound for every line.
QByteArray nextLine(QIODevice& device, const Place& at, const QString& name) {
    QByteArray bytes;
    char piece[4096];
    while (!bytes.endsWith('\n') && bytes.size() <= kavoro::kMaxInputLineLength) {
        // readLine keeps one place of the piece for a terminating zero.
        const qint64 got = device.readLine(piece, sizeof piece);
        if (got <= 0) break;
        // In text mode a line end "\r\n" reads as "\n", also when a piece ends between the two.
        if (got == 1 && piece[0] == '\n' && bytes.endsWith('\r') && device.isTextModeEnabled()) {
            bytes.back() = '\n';
            break;
        }
        bytes.append(piece, static_cast<qsizetype>(got));
    }
    if (bytes.size() - (bytes.endsWith('\n') ? 1 : 0) > kavoro::kMaxInputLineLength)
        failComparing(at, kavoro::build(QStringLiteral("line %1 of %2 is longer than %3 bytes."), at.line, name,
                                        kavoro::kMaxInputLineLength));
    // What follows a zero byte would otherwise go unread: no listing the program writes holds
    // one, so the line differs from any that does.
    if (bytes.contains('\0'))
        failComparing(at, kavoro::build(QStringLiteral("line %1 of %2 holds a zero byte, which no listing of the "
                                                       "program holds."),
                                        at.line, name));
    return bytes;
}

[[noreturn]] void failAtColumn(const Place& at, const QString& a, const QString& r, qsizetype i) {
    const QString character = i < a.size() ? QString(a.at(i)) : QStringLiteral(" ");
    const QString head = kavoro::build(QStringLiteral("Failed comparison of file %1 to %2 in line %3 column %4 (%5)."),
                                       at.file, at.reference, at.line, static_cast<qlonglong>(i), character);
    throw kavoro::Exception(QStringLiteral("%1\n    \"%2\"\n    \"%3\""), head, a, r);
}

// Applies one brace code of the reference to the tested line a at position i.  Returns false
// when the code ends the comparison of the line.
bool applyCode(const Place& at, const QString& code, const QString& a, const QString& r, qsizetype& i) {
    const QChar first = code.at(0);
    if (code == QLatin1String("*")) {
        const qsizetype blank = a.indexOf(QLatin1Char(' '), i + 1);
        i = blank >= 0 ? blank : a.size();
        return true;
    }
    if (first == QLatin1Char('*')) {
        const QChar until = code.at(1);
        const qsizetype found = a.indexOf(until, i + 1);
        if (found < 0)
            failComparing(at, kavoro::build(QStringLiteral("End of line before matching '%1' found in line "
                                                           "%2\n    \"%3\"\n    \"%4\""),
                                            QString(until), at.line, a, r));
        i = found;
        return true;
    }
    if (first == QLatin1Char('L')) return false;
    if (first.isDigit()) {
        bool ok = false;
        const int n = code.toInt(&ok);
        if (!ok)
            throw kavoro::Exception(QStringLiteral("Error processing {} code in line %1 of file %2.\n    \"%3\""),
                                    at.line, at.reference, r);
        if (n < 1)
            throw kavoro::Exception(QStringLiteral("Illegal integer in {} code in line %1 of file %2.\n    \"%3\""),
                                    at.line, at.reference, r);
        if (i + n > a.size())
            failComparing(at, kavoro::build(QStringLiteral("End of line before %1 characters in line %2\n    "
                                                           "\"%3\"\n    \"%4\"."),
                                            n, at.line, a, r));
        i += n;
        return true;
    }
    ++i;
    return true;
}

// Line 1: character by character, the reference's brace codes skipping what may differ.
void compareHeader(const Place& at, const QString& a, const QString& r) {
    qsizetype i = 0;
    qsizetype j = -1;
    while (i < a.size()) {
        ++j;
        if (j >= r.size()) failAtColumn(at, a, r, i);
        if (r.at(j) != QLatin1Char('{')) {
            if (a.at(i) != r.at(j)) failAtColumn(at, a, r, i);
            ++i;
            continue;
        }
        const qsizetype close = r.indexOf(QLatin1Char('}'), j + 1);
        if (close < 0)
            throw kavoro::Exception(QStringLiteral("Error processing {} code in line %1 column %2 of file %3.\n   "
                                                   "\"%4\""),
                                    at.line, static_cast<qlonglong>(r.size()), at.reference, r);
        QString code = r.mid(j + 1, close - j - 1);
        if (code.isEmpty()) code = QStringLiteral("*");
        j = close;
        if (!applyCode(at, code, a, r, i)) return;
    }
    // The tested header is used up: what the reference still holds must be nothing, or a code
    // that takes the rest of the line, which may be empty.  A tested header that is a part of
    // the reference's is no match.
    const QStringView rest = QStringView(r).mid(j + 1);
    if (!rest.isEmpty() && !(rest.startsWith(QLatin1String("{L")) && rest.contains(QLatin1Char('}'))))
        failAtColumn(at, a, r, i);
}

// An empty field reads as 0; anything else must parse completely to count as a number.
bool readNumber(const QString& field, double& value) {
    const QString text = field.trimmed();
    if (text.isEmpty()) {
        value = 0.0;
        return true;
    }
    bool ok = false;
    value = text.toDouble(&ok);
    return ok;
}

// Numbers agree within the tolerance; NaN and infinities agree only with their like, since a
// difference with them compares false against any tolerance.
bool numbersAgree(double x, double y, double tolerance) {
    if (std::isfinite(x) && std::isfinite(y)) return !(tolerance < std::fabs(x - y));
    return (std::isnan(x) && std::isnan(y)) || x == y;
}

// Later lines: comma-separated fields, numbers within the tolerance, texts equal.
void compareCsv(const Place& at, const QString& a, const QString& r, double tolerance) {
    const QStringList tested = a.split(QLatin1Char(','), Qt::KeepEmptyParts);
    const QStringList expected = r.split(QLatin1Char(','), Qt::KeepEmptyParts);
    if (tested.size() != expected.size())
        throw kavoro::Exception(QStringLiteral("Error processing {} code in line %1. CSV files %2 and %3 do not have "
                                               "the same number of columns\n"),
                                at.line, at.file, at.reference);
    for (qsizetype k = 0; k < tested.size(); ++k) {
        double x = 0.0;
        double y = 0.0;
        const bool numeric = readNumber(tested.at(k), x) && readNumber(expected.at(k), y);
        if (!numeric) {
            // A text field never reads as a number here: "abc" and "xyz" must not both pass as 0.
            if (tested.at(k) != expected.at(k))
                failComparing(at, kavoro::build(QStringLiteral("Texts for column '%1' differ in line %2\n  Value 1 "
                                                               "'%3'\n  Value 2 '%4'\n"),
                                                static_cast<qlonglong>(k + 1), at.line, tested.at(k), expected.at(k)));
            continue;
        }
        if (!numbersAgree(x, y, tolerance))
            failComparing(at, kavoro::build(QStringLiteral("Values for column '%1' found in line %2\n  Value 1 '%3'  "
                                                           "Error '%4'\n  Value 2 '%5'  Tol   '%6'\n"),
                                            static_cast<qlonglong>(k + 1), at.line, tested.at(k).trimmed(),
                                            QString::number(std::fabs(x - y), 'g', 10),
                                            expected.at(k).trimmed(), QString::number(tolerance, 'g', 10)));
    }
}

} // namespace

void compareTextFiles(const QString& file, const QString& reference, double tolerance) {
    // With a NaN tolerance no difference would ever count.
    if (std::isnan(tolerance))
        throw kavoro::Exception(QStringLiteral("The tolerance for comparing %1 with %2 is not a number."), file,
                                reference);
    IODeviceError tested(file);
    tested.open(QIODevice::ReadOnly | QIODevice::Text);
    IODeviceError expected(reference);
    expected.open(QIODevice::ReadOnly | QIODevice::Text);
    // The files are read line by line, but a file without line ends would be one line held
    // whole: neither is read beyond the bound of the program's inputs.
    for (const IODeviceError* f : {&tested, &expected})
        if (f->size() > kavoro::kMaxInputFileBytes)
            throw kavoro::Exception(QStringLiteral("Unable to compare %1 with %2: %3 holds %4 bytes, more than a "
                                                   "compared file may (at most %5 bytes)."),
                                    file, reference, f->fileName(), f->size(), kavoro::kMaxInputFileBytes);
    // A reference of no lines would let every file pass.
    if (expected.atEnd())
        throw kavoro::Exception(QStringLiteral("Unable to compare %1 with %2: the reference holds no lines."), file,
                                reference);

    int line = 1;
    while (!expected.atEnd()) {
        const Place at{file, reference, line};
        const QString r = lineText(nextLine(expected, at, reference));
        if (tested.atEnd())
            throw kavoro::Exception(QStringLiteral("Premature end of file %1 when comparing to %2."), file, reference);
        const QString a = lineText(nextLine(tested, at, file));
        if (line == 1)
            compareHeader(at, a, r);
        else
            compareCsv(at, a, r, tolerance);
        ++line;
    }
    // Both files hold the same lines: a tested file that goes on has lines the reference does
    // not check.
    if (!tested.atEnd())
        failComparing(Place{file, reference, line},
                      kavoro::build(QStringLiteral("%1 holds more lines than the %2 of the reference."), file,
                                    line - 1));
}

} // namespace voduzavavedur
