/*
 * Splits a command line into tokens once, in the constructor, then hands them out through one
 * cursor, position_, which a reader moves on only when it accepts the token. The "is" readers do
 * the work and answer a code; readers such as toInt wrap one of them and pass its code to
 * checkError, which turns it into an exception. A refused read leaves the cursor on the refused
 * token, so a handler can try another reader there and an error can name the token. isKeyword and
 * the numeric readers also store the keyword list or the refused range for the message.
 */
#include "parse.h"

#include "ostrel005_64/exception.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace didodave {

Parse::Parse(const QString& line, bool interactive) : line_(line), tokens_(tokenize(line)), interactive_(interactive) {}

// A quote opens only at the start of a token: "a b"c is one token, while x"a b" splits at the
// blank. A quote that is not closed runs to the end of the line.
QStringList Parse::tokenize(const QString& line) {
    QStringList tokens;
    QString current;
    int quote = 0;
    for (const QChar c : line) {
        if (quote != 0) {
            current += c;
            // Only the kind of quote that opened the part closes it, so the apostrophe in "it's
            // on" is plain text.
            if (isStringCharEnd(c) == quote) quote = 0;
            continue;
        }
        if (c.isSpace()) {
            if (!current.isEmpty()) tokens << current;
            current.clear();
            continue;
        }
        if (current.isEmpty() && isStringCharStart(c) != 0) quote = isStringCharStart(c);
        current += c;
    }
    if (!current.isEmpty()) tokens << current;
    return tokens;
}

int Parse::isStringCharStart(QChar c) {
    if (c == QLatin1Char('"')) return 1;
    if (c == QLatin1Char('\'')) return 2;
    return 0;
}

int Parse::isStringCharEnd(QChar c) { return isStringCharStart(c); }

QString Parse::unquote(const QString& text) {
    // A lone quote character is both front and back of its text; the length check keeps it from
    // passing as a pair.
    if (text.size() >= 2) {
        const int open = isStringCharStart(text.front());
        if (open != 0 && isStringCharEnd(text.back()) == open) return text.mid(1, text.size() - 2);
    }
    return text;
}

bool Parse::isHelp() const {
    const QString t = getToken();
    return t == QLatin1String("?") || t.compare(QLatin1String("help"), Qt::CaseInsensitive) == 0;
}

// ---- keywords ----

QList<Parse::KeywordWord> Parse::keywordWords(const QString& list) {
    QList<KeywordWord> words;
    unsigned entry = 0;
    for (const QString& part : list.split(QLatin1Char(','))) {
        // Empty entries count too, so the numbers follow the commas: in "a,,b" the word b is entry
        // 3.
        ++entry;
        for (const QString& w : part.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            KeywordWord k;
            k.entry = entry;
            const int caret = int(w.indexOf(QLatin1Char('^')));
            k.word = QString(w).remove(QLatin1Char('^')).toLower();
            // The mark's position is the number of letters before it: "pl^ot" gives 2. A leading
            // mark gives 0 and counts as no mark.
            k.minimum = caret > 0 ? caret : -1;
            if (!k.word.isEmpty()) words << k;
        }
    }
    // A word without a mark may be shortened to the fewest letters no word of another entry shares.
    for (KeywordWord& k : words) {
        if (k.minimum > 0) continue;
        int shortest = 1;
        for (const KeywordWord& other : words) {
            // Synonyms lead to the same entry number, so a form they share is not ambiguous.
            if (other.entry == k.entry) continue;
            int common = 0;
            while (common < k.word.size() && common < other.word.size() && k.word[common] == other.word[common])
                ++common;
            shortest = std::max(shortest, common + 1);
        }
        // For "plot,print" one letter is shared, so both need 2. For "plot,plotter" the shared 4
        // would ask 5 letters of "plot"; the cap keeps it at 4.
        k.minimum = std::min(shortest, int(k.word.size()));
    }
    return words;
}

// Only the token is lowered here; word must already be in lower case, as keywordWords delivers it.
bool Parse::keywordMatches(const QString& token, const QString& word, int minimum) {
    const QString t = token.toLower();
    if (t == word) return true;
    return t.size() >= minimum && t.size() <= word.size() && word.startsWith(t);
}

int Parse::isKeyword(const QString& list, unsigned* index) {
    // Stored before any check, so that a refused word or a request for help can list these
    // keywords.
    lastList_ = list;
    if (!isToken()) return 1;
    const QString token = getToken();
    const QList<KeywordWord> words = keywordWords(list);
    // A whole word wins over an abbreviation of another.
    for (const KeywordWord& k : words)
        if (token.toLower() == k.word) {
            if (index != nullptr) *index = k.entry;
            increment();
            return 0;
        }
    // With "pl^otter,pl" the token "pl" was taken above as entry 2. Among abbreviations the first
    // match in list order wins, which matters where marked words overlap.
    for (const KeywordWord& k : words)
        if (keywordMatches(token, k.word, k.minimum)) {
            if (index != nullptr) *index = k.entry;
            increment();
            return 0;
        }
    return 2;
}

unsigned Parse::toKeyword(const QString& list) {
    unsigned index = 0;
    checkError(isKeyword(list, &index));
    return index;
}

// ---- optional readers ----

int Parse::isBool(bool* value) {
    if (!isToken()) return 1;
    const QString t = getToken().toLower();
    static const QStringList yes{QStringLiteral("true"), QStringLiteral("yes"), QStringLiteral("on")};
    static const QStringList no{QStringLiteral("false"), QStringLiteral("no"), QStringLiteral("off")};
    if (yes.contains(t)) *value = true;
    else if (no.contains(t)) *value = false;
    else return 2;
    increment();
    return 0;
}

int Parse::isInt(int* value, int minimum, int maximum) {
    if (!isToken()) return 1;
    bool ok = false;
    // Read in 64 bits so that 3000000000 is reported as out of range (3) and not as a bad number
    // (2).
    const qlonglong v = getToken().toLongLong(&ok);
    if (!ok) return 2;
    if (v < minimum || v > maximum) {
        range_ = QStringLiteral("Allowed range is %1 to %2.").arg(minimum).arg(maximum);
        return 3;
    }
    *value = int(v);
    increment();
    return 0;
}

int Parse::isUInt(unsigned* value, unsigned minimum, unsigned maximum) {
    if (!isToken()) return 1;
    bool ok = false;
    const QString t = getToken();
    // Any sign is a bad parameter, so "-1" answers 2 and not the range error 3.
    if (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) return 2;
    const qulonglong v = t.toULongLong(&ok);
    if (!ok) return 2;
    if (v < minimum || v > maximum) {
        range_ = QStringLiteral("Allowed range is %1 to %2.").arg(minimum).arg(maximum);
        return 3;
    }
    *value = unsigned(v);
    increment();
    return 0;
}

int Parse::isDouble(double* value, double minimum, double maximum) {
    if (!isToken()) return 1;
    bool ok = false;
    const double v = getToken().toDouble(&ok);
    // A NaN would slip through the range check below, since both comparisons are false for it.
    if (!ok || !std::isfinite(v)) return 2;
    if (v < minimum || v > maximum) {
        range_ = QStringLiteral("Allowed range is %1 to %2.").arg(minimum, 0, 'g', 6).arg(maximum, 0, 'g', 6);
        return 3;
    }
    *value = v;
    increment();
    return 0;
}

int Parse::isString(QString* value) {
    if (!isToken()) return 1;
    *value = unquote(getToken());
    increment();
    return 0;
}

// ---- required readers ----

bool Parse::toBool() {
    bool value = true;
    // A token that is no boolean word also means true and stays in place for the next reader.
    if (isBool(&value) != 0) return true;
    return value;
}

int Parse::toInt(int minimum, int maximum) {
    int value = 0;
    checkError(isInt(&value, minimum, maximum));
    return value;
}

double Parse::toDouble(double minimum, double maximum) {
    double value = 0.0;
    checkError(isDouble(&value, minimum, maximum));
    return value;
}

QString Parse::toString() {
    // isString accepts any token, so the help words must be caught first; checkError throws the
    // help text for them. A quoted "help" keeps its quotes in the token and is read as ordinary
    // text.
    if (isHelp()) checkError(2);
    QString value;
    checkError(isString(&value));
    return value;
}

QString Parse::toFilename(const QString& defaultExtension) {
    QString name = toString();
    // Only the part after the last dot of the file name counts: with "dat", "a.b/run" becomes
    // "a.b/run.dat", but "run.1" stays as it is.
    if (!defaultExtension.isEmpty() && QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + defaultExtension;
    return name;
}

kavoro::DVect Parse::toDVect3() {
    // One token "(x,y,z)" or "x,y,z".
    static const QRegularExpression packed(
        QStringLiteral("^(?:\\(([^,()]+),([^,()]+),([^,()]+)\\)|([^,()]+),([^,()]+),([^,()]+))$"));
    const QRegularExpressionMatch m = packed.match(getToken());
    if (m.hasMatch()) {
        double v[3];
        // Groups 1 to 3 hold the numbers of the form with parentheses, 4 to 6 those of the bare
        // form.
        const int first = m.hasCaptured(1) ? 1 : 4;
        for (int i = 0; i < 3; ++i) {
            bool ok = false;
            v[i] = m.captured(first + i).trimmed().toDouble(&ok);
            // The match proves that a token is there, so this always throws; the token is consumed
            // only after all three numbers are good.
            if (!ok || !std::isfinite(v[i])) checkError(2);
        }
        increment();
        return kavoro::DVect(v[0], v[1], v[2]);
    }
    // Each number moves the cursor, so an error in the second or third names that very token.
    const double x = toDouble();
    const double y = toDouble();
    const double z = toDouble();
    return kavoro::DVect(x, y, z);
}

// ---- errors ----

QString Parse::context() const {
    QStringList words = help_;
    if (words.isEmpty() && !tokens_.isEmpty()) words << tokens_.front();
    return QStringLiteral("Command: ") + words.join(QLatin1Char(' '));
}

QString Parse::helpText() const {
    QString text = context();
    if (!lastList_.isEmpty()) {
        QStringList entries;
        for (const QString& entry : lastList_.split(QLatin1Char(',')))
            entries << entry.simplified().remove(QLatin1Char('^'));
        text += QStringLiteral("\nKeywords: ") + entries.join(QStringLiteral(", "));
    }
    return text;
}

void Parse::checkError(int code) const {
    if (code == 0) return;
    // Help goes before every error, so even a "?" left over at the end of a complete command, code
    // 4 from checkEnd, shows the help text.
    if (isHelp()) throw HelpRequest(helpText());
    // The command word is token 0, so the index is already the parameter's number: in "plot 5 x"
    // the x is parameter 2.
    const int number = position_;
    if (code == 1 || (code == 2 && !isToken()))
        throw kavoro::Exception(QStringLiteral("Missing expected parameter number %1.\n%2"), number, context());
    if (code == 2)
        throw kavoro::Exception(QStringLiteral("Bad conversion of parameter number %1 (%2).\n%3"), number, getToken(),
                                helpText());
    if (code == 3)
        throw kavoro::Exception(QStringLiteral("Parameter %1 (%2) falls outside of allowed range.\n%3"), number,
                                getToken(), range_);
    throw kavoro::Exception(QStringLiteral("Unused extra parameter %1 (%2) found on command line."), number, getToken());
}

void Parse::checkEnd() const {
    if (isToken()) checkError(4);
}

} // namespace didodave
