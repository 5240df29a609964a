/*
 * Reads a fracture text file in one forward pass: the announced count, then the property names,
 * then the fracture records. LineSource cuts each line into tokens and keeps the line number, and
 * readFile searches for the section keywords and checks every record against them. The lines
 * cannot be read again, so the sections must come in this order. Fractures and values gather in
 * local lists and reach the members only when the whole read has succeeded; a failure goes through
 * one lambda that empties the results and gives the reason as text.
 */
#include "dfnfile.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/poll.h"

#include <QFile>

#include <cmath>

namespace dfn {

namespace {

// Longer lines are refused rather than buffered: no fracture file line comes near it, and a
// damaged file without line ends must not be read into memory whole.
constexpr qint64 kMaxLineLength = 64 * 1024;

// The lines of the file as token lists: a token is a run of characters other than white
// space, commas and semicolons.
class LineSource {
public:
    explicit LineSource(QFile& file) : file_(file) {}

    // The next line; false at the end of the file or when the line is too long (then
    // tooLong() is true).
    bool next() {
        if (file_.atEnd()) return false;
        // Asks for one byte more than the limit, so that a line of exactly kMaxLineLength
        // characters still arrives together with its line end.
        const QByteArray bytes = file_.readLine(kMaxLineLength + 1);
        if (bytes.isEmpty() && file_.atEnd()) return false;
        // Counted before the length check, so that the message about an overlong line names that
        // line.
        ++number_;
        // A line cut short by the limit ends without its line end while more of the file is left.
        if (!bytes.endsWith('\n') && !file_.atEnd()) {
            // The caller sees the same false as at the end of the file; only this flag tells the
            // two apart.
            tooLong_ = true;
            return false;
        }
        // Latin-1 turns each byte into one character, so no byte sequence can fail to decode.
        text_ = QString::fromLatin1(bytes);
        tokens_.clear();
        QString token;
        for (const QChar c : std::as_const(text_)) {
            if (c.isSpace() || c == QLatin1Char(',') || c == QLatin1Char(';')) {
                // The exchange hands the token over and leaves an empty one to go on with. The
                // test for an empty token makes a run of separators count as one: "1, 2" gives two
                // tokens.
                if (!token.isEmpty()) tokens_.append(std::exchange(token, QString()));
            } else {
                token.append(c);
            }
        }
        // Needed for a last line without a line end, where no separator follows the final token.
        if (!token.isEmpty()) tokens_.append(token);
        return true;
    }

    const QStringList& tokens() const { return tokens_; }
    const QString& text() const { return text_; }
    int number() const { return number_; }
    bool tooLong() const { return tooLong_; }

    // The line holds a token equal to word, whatever its case.
    bool has(const char* word) const {
        for (const QString& t : tokens_)
            if (t.compare(QLatin1String(word), Qt::CaseInsensitive) == 0) return true;
        return false;
    }
    // Neither the order of the two words nor what stands between them matters.
    bool hasBoth(const char* first, const char* second) const { return has(first) && has(second); }

private:
    QFile& file_;
    QString text_;
    QStringList tokens_;
    int number_ = 0;
    bool tooLong_ = false;
};

// The name a property line gives: the text between its first two double quotes, or the whole
// line trimmed when it holds no quoted text.
QString propertyName(const QString& line) {
    // Works on the raw line and not on the tokens, so a name keeps its blanks and commas: a line
    // ending in "Zone, upper" in quotes gives Zone, upper. With only one quote in the line, the
    // whole trimmed line is the name.
    const qsizetype open = line.indexOf(QLatin1Char('"'));
    if (open >= 0) {
        const qsizetype close = line.indexOf(QLatin1Char('"'), open + 1);
        if (close > open) return line.mid(open + 1, close - open - 1).trimmed();
    }
    return line.trimmed();
}

// Only a token that is a number as a whole becomes a double: "2.5" does, "2.5m" stays text.
QVariant propertyValue(const QString& token) {
    bool ok = false;
    const double value = token.toDouble(&ok);
    return ok ? QVariant(value) : QVariant(token);
}

} // namespace

DFNFile::DFNFile(QFile* file) : file_(file) {
    if (file_ == nullptr) throw kavoro::Exception(QStringLiteral("A fracture file reader needs a file."));
}

DFNFile::~DFNFile() = default;

void DFNFile::clearResults() {
    propertyNames_.clear();
    fractures_.clear();
    propertyValues_.clear();
    announced_ = 0;
}

DFNFileFracman::DFNFileFracman(QFile* file) : DFNFile(file) {}

DFNFileFracman::~DFNFileFracman() = default;

QString DFNFileFracman::readFile(unsigned int* counter, unsigned int maxFractures, kavoro::Poll* poll,
                                 const kavoro::DVect& shift, const QString& fileName, const double& limit,
                                 bool withValues, bool allowShort, int setNumber) {
    // Drops what an earlier call found, so a second read never mixes with the first.
    clearResults();
    LineSource lines(*file_);
    // Every failure leaves through here. Since next() answers false for an overlong line as well
    // as at the end of the file, the caller's text may give the wrong reason; the flag is checked
    // and replaces it. The clearing also takes back announced_, which is set long before the read
    // is complete.
    const auto fail = [&](const QString& text) {
        clearResults();
        if (lines.tooLong())
            return QStringLiteral("Line %1 of file %2 is longer than %3 characters.")
                .arg(lines.number())
                .arg(fileName)
                .arg(kMaxLineLength);
        return text;
    };
    const auto atLine = [&](const QString& what) {
        // The file name and the text go in with one arg call, so a percent marker inside the file
        // name is not filled in by the text.
        return QStringLiteral("Error in line %1 of file %2: %3").arg(lines.number()).arg(fileName, what);
    };

    if (!file_->isOpen() || !file_->isReadable())
        return fail(QStringLiteral("The file %1 is not open for reading.").arg(fileName));

    // Header: the announced number of fractures.
    bool found = false;
    while (!found && lines.next()) found = lines.has("no_fractures");
    if (!found) return fail(QStringLiteral("There is no no_fractures specifier in the header of the file %1.").arg(fileName));
    {
        // The reference stays good only until the next call of next(), which refills the list.
        const QStringList& t = lines.tokens();
        // The number is the token after "=", or after the keyword where there is no "=".
        // "No_Fractures = 12" gives at 1 and takes token 2; "No_Fractures 12" gives at 0 and takes
        // token 1.
        qsizetype at = t.indexOf(QStringLiteral("="));
        if (at < 0) {
            for (qsizetype k = 0; k < t.size(); ++k)
                if (t[k].compare(QLatin1String("no_fractures"), Qt::CaseInsensitive) == 0) at = k;
        }
        if (at + 1 >= t.size()) return fail(atLine(QStringLiteral("the number of fractures is missing.")));
        bool ok = false;
        // toUInt refuses a sign of minus and decimals, so "-3" and "2.5" end in the error below.
        announced_ = t[at + 1].toUInt(&ok);
        if (!ok) return fail(atLine(QStringLiteral("'%1' is not a number of fractures.").arg(t[at + 1])));
    }
    const unsigned int announced = announced_;

    // Property names, one per line of the section; blank lines carry none.
    found = false;
    while (!found && lines.next()) found = lines.hasBoth("begin", "properties");
    if (!found) return fail(QStringLiteral("There is no BEGIN PROPERTIES specifier in the file %1.").arg(fileName));
    QStringList names;
    found = false;
    while (!found && lines.next()) {
        // Tested before the line is taken as a name, or the closing line would become one more
        // property and every value count would be off by one.
        if (lines.hasBoth("end", "properties"))
            found = true;
        else if (!lines.tokens().isEmpty())
            names.append(propertyName(lines.text()));
    }
    if (!found) return fail(QStringLiteral("There is no END PROPERTIES specifier in the file %1.").arg(fileName));

    found = false;
    while (!found && lines.next()) found = lines.hasBoth("begin", "fracture");
    if (!found) return fail(QStringLiteral("There is no BEGIN FRACTURE specifier in the file %1.").arg(fileName));

    std::vector<Fracture> fractures;
    std::vector<std::vector<QVariant>> values;
    const auto readNumber = [&](const QString& token, double& value) {
        bool ok = false;
        value = token.toDouble(&ok);
        return ok;
    };
    for (unsigned int read = 0; read < announced; ++read) {
        // Counts the fractures kept, not those read: with a set number given, fractures of other
        // sets do not use up the maximum. The announced number bounds all of them.
        if (maxFractures != 0 && fractures.size() >= maxFractures) break;
        if (poll != nullptr && !poll->poll())
            return fail(QStringLiteral("Reading of the file %1 was interrupted.").arg(fileName));
        const bool more = lines.next();
        // The end line has two tokens. Asking for fewer than three keeps a fracture whose property
        // value is the word "end" from closing the section.
        if (!more || (lines.tokens().size() < 3 && lines.has("end"))) {
            // A short section may be accepted, but an overlong line is an error even then.
            if (allowShort && !lines.tooLong()) break;
            return fail(QStringLiteral("Reached the end of the fracture records prior to the target number of "
                                       "fractures in file %1.")
                            .arg(fileName));
        }
        // A copy, because reading the vertices refills the token list while the id and the
        // property values of this line are still needed.
        const QStringList head = lines.tokens();
        // A blank line between fractures ends up here too; unlike in the property section it is
        // not skipped.
        if (head.size() < 3)
            return fail(atLine(QStringLiteral("a fracture line needs an id, a vertex count and a set number.")));
        bool ok = false;
        const int vertexCount = head[1].toInt(&ok);
        if (!ok || vertexCount < 3)
            return fail(atLine(QStringLiteral("'%1' is not the vertex count of a polygon (3 or more).").arg(head[1])));
        const int set = head[2].toInt(&ok);
        if (!ok) return fail(atLine(QStringLiteral("'%1' is not a set number.").arg(head[2])));
        // Three tokens come before the values, so with two properties the line must have five.
        // Without values the rest of the line is not looked at.
        if (withValues && head.size() - 3 != names.size())
            return fail(atLine(QStringLiteral("the fracture has %1 property values, %2 expected.")
                                   .arg(head.size() - 3)
                                   .arg(names.size())));

        Fracture fracture;
        fracture.set = set;
        for (int v = 0; v < vertexCount; ++v) {
            if (!lines.next())
                return fail(QStringLiteral("Reached the end of file %1 inside fracture %2.").arg(fileName, head[0]));
            const QStringList& t = lines.tokens();
            // The first token is the vertex's index, which is not checked; the coordinates are
            // tokens 1 to 3.
            if (t.size() != 4) return fail(atLine(QStringLiteral("the vertex position does not have 3 values.")));
            double c[3];
            for (int k = 0; k < 3; ++k) {
                if (!readNumber(t[k + 1], c[k])) return fail(atLine(QStringLiteral("'%1' is not a number.").arg(t[k + 1])));
            }
            // The shift comes before the check: with a limit of 100, a coordinate of 90 shifted by
            // 20 is refused as 110.
            const kavoro::DVect p = kavoro::DVect(c[0], c[1], c[2]) + shift;
            for (int k = 0; k < 3; ++k) {
                // The test for finite values is needed beside the limit, because a comparison with
                // NaN is false and would let it pass. A magnitude equal to the limit is accepted.
                if (!std::isfinite(p[k]) || std::abs(p[k]) > limit)
                    return fail(atLine(QStringLiteral("the coordinate %1 lies beyond %2.").arg(p[k], 0, 'g', 6).arg(limit, 0, 'g', 6)));
            }
            fracture.vertices.push_back(p);
        }
        // The line after the vertices (the fracture's normal) closes the fracture.
        if (!lines.next())
            return fail(QStringLiteral("Reached the end of file %1 inside fracture %2.").arg(fileName, head[0]));
        // Advanced for fractures of other sets as well, and not set to 0 here, so it may end above
        // the number of fractures kept.
        if (counter != nullptr) ++*counter;

        // Stands after the closing line has been read, so that the next turn starts on a fracture
        // line and not among the vertices of the one passed over.
        if (setNumber != 0 && set != setNumber) continue;
        std::vector<QVariant> row;
        if (withValues) {
            row.reserve(static_cast<std::size_t>(names.size()));
            for (qsizetype k = 3; k < head.size(); ++k) row.push_back(propertyValue(head[k]));
        }
        fractures.push_back(std::move(fracture));
        // The row is added even when it is empty, which keeps both lists at the same length and
        // index.
        values.push_back(std::move(row));
    }

    // Nothing below can fail on file content any more, so the members receive a complete result.
    propertyNames_ = names;
    fractures_ = std::move(fractures);
    propertyValues_ = std::move(values);
    announced_ = announced;
    return {};
}

} // namespace dfn
