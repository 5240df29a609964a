/*
 * Turns numbers into padded text and back, matches abbreviated keywords, and reads lines and words
 * from a stream. The integer tests share one parser that yields a sign and a 64-bit magnitude, and
 * each target type then applies its own range. The test for reals checks the grammar by hand
 * before the library converts the digits. Both readers bypass the decoding of QDataStream and take
 * bytes straight from its device, so successive calls carry on from wherever the last one left the
 * device.
 */
#include "strings.h"

#include <QIODevice>
#include <QStringList>

#include <charconv>
#include <cmath>
#include <limits>

namespace kavoro {

namespace {

QString pad(const QString& text, int width, QChar fill) {
    if (width > 0) return text.rightJustified(width, fill);
    if (width < 0) return text.leftJustified(-width, fill);
    return text;
}

// Parses an optional sign and decimal digits into a magnitude; false on anything else
// or when the magnitude passes 2^64 - 1.
bool parseInteger(const QString& text, bool allowSign, bool* negative, quint64* magnitude) {
    const QString t = text.trimmed();
    qsizetype i = 0;
    *negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        if (!allowSign) return false;
        *negative = t[i] == QLatin1Char('-');
        ++i;
    }
    // Blank text and a lone sign both end up here with no digit to read.
    if (i == t.size()) return false;
    quint64 m = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        // Compares with the ASCII digits only, so decimal digits of other scripts are refused.
        if (c < u'0' || c > u'9') return false;
        const quint64 digit = c - u'0';
        // Tests before multiplying, since m * 10 + digit would wrap silently. With m =
        // 1844674407370955161 a digit 5 still fits (it gives 2^64 - 1), while a digit 6 lowers the
        // quotient by one and is refused.
        if (m > (std::numeric_limits<quint64>::max() - digit) / 10) return false;
        m = m * 10 + digit;
    }
    *magnitude = m;
    return true;
}

template <typename T>
bool isSignedInteger(const QString& text, T* out) {
    bool negative = false;
    quint64 m = 0;
    if (!parseInteger(text, true, &negative, &m)) return false;
    // The most negative value has a magnitude one beyond the largest positive one.
    const quint64 limit = static_cast<quint64>(std::numeric_limits<T>::max()) + (negative ? 1 : 0);
    // For a 32-bit int, "-2147483648" passes with limit 2147483648, while "2147483648" fails
    // against 2147483647.
    if (m > limit) return false;
    // The negation is done in unsigned arithmetic, where it wraps: 5 becomes 2^64 - 5, which
    // converts to -5. Negating after the cast would overflow for the most negative value.
    if (out) *out = negative ? static_cast<T>(0 - m) : static_cast<T>(m);
    return true;
}

template <typename T>
bool isUnsignedInteger(const QString& text, T* out) {
    bool negative = false;
    quint64 m = 0;
    if (!parseInteger(text, false, &negative, &m)) return false;
    if (m > std::numeric_limits<T>::max()) return false;
    if (out) *out = static_cast<T>(m);
    return true;
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// A caret-free keyword with the length of its shortest abbreviation.
struct Abbreviation {
    QString full;
    // Fewest characters a token needs to select the keyword.
    qsizetype minimum;
};

Abbreviation abbreviationOf(const QString& keyword) {
    const qsizetype caret = keyword.indexOf(QLatin1Char('^'));
    if (caret >= 0) {
        QString full = keyword;
        full.remove(QLatin1Char('^'));
        // The caret's index equals the number of characters before it: "maj^or" gives "major" with
        // a minimum of 3.
        return {full, caret};
    }
    bool upper = false, lower = false;
    for (const QChar c : keyword) {
        upper = upper || c.isUpper();
        lower = lower || c.isLower();
    }
    if (upper && lower) {
        qsizetype n = 0;
        while (n < keyword.size() && keyword[n].isUpper()) ++n;
        // A keyword that starts in lower case ("dipDir") has no marked abbreviation.
        if (n > 0) return {keyword, n};
    }
    // A keyword in a single case carries no mark, so its full length is the minimum.
    return {keyword, keyword.size()};
}

// Null when the stream has no device or one not open for reading; both readers then return an
// empty text.
QIODevice* readableDevice(QDataStream& stream) {
    QIODevice* device = stream.device();
    return device && device->isReadable() ? device : nullptr;
}

bool isWordSeparator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == ','; }

} // namespace

// Numbers go through QString::arg, which puts zero padding after the sign.
QString toQString(int value, int width, QChar fill) { return QStringLiteral("%1").arg(value, width, 10, fill); }
QString toQString(unsigned value, int width, QChar fill) { return QStringLiteral("%1").arg(value, width, 10, fill); }
QString toQString(long value, int width, QChar fill) { return QStringLiteral("%1").arg(value, width, 10, fill); }
QString toQString(unsigned long value, int width, QChar fill) {
    return QStringLiteral("%1").arg(value, width, 10, fill);
}
QString toQString(long long value, int width, QChar fill) {
    return QStringLiteral("%1").arg(value, width, 10, fill);
}
QString toQString(unsigned long long value, int width, QChar fill) {
    return QStringLiteral("%1").arg(value, width, 10, fill);
}

QString toQString(bool b, const QString& choices, int width, QChar fill) {
    const QStringList parts = choices.split(QLatin1Char(','));
    // value() gives an empty string for a missing choice, so "on" alone yields just the padding
    // for false.
    const QString text = b ? parts.value(0) : parts.value(1);
    return pad(text, width, fill);
}

QString toQString(double value, int width, char format, int precision, QChar fill) {
    return QStringLiteral("%1").arg(value, width, format, precision, fill);
}

QString toQString(const QString& text, int width, QChar fill) { return pad(text, width, fill); }

QString toQString(const char* text, int width, QChar fill) { return pad(QString::fromUtf8(text), width, fill); }

QString clip(const QString& text, int width) { return width < 0 ? text : text.left(width); }

bool isInt(const QString& text, int* out) { return isSignedInteger(text, out); }
bool isLong(const QString& text, qint64* out) { return isSignedInteger(text, out); }
bool isUInt(const QString& text, unsigned* out) { return isUnsignedInteger(text, out); }
bool isULong(const QString& text, quint64* out) { return isUnsignedInteger(text, out); }

bool isDouble(const QString& text, double* out) {
    const QString trimmed = text.trimmed();
    // Anything outside ASCII cannot be part of a number; Latin-1 turns it into '?'.
    const QByteArray t = trimmed.toLatin1();
    const char* p = t.constData();
    const char* const end = p + t.size();

    // Check the grammar first, so that from_chars only sees what we accept.
    const char* s = p;
    bool negative = false;
    if (s < end && (*s == '+' || *s == '-')) negative = *s++ == '-';
    // from_chars accepts no leading plus, so conversion starts after the sign and the sign is put
    // back at the end.
    const char* const numberStart = s;
    // These counts locate the leading significant digit if the conversion runs out of range:
    // "0012.5" has 2 significant integer digits, "0.0012" has 2 leading fraction zeros.
    qsizetype intDigits = 0, significantIntDigits = 0, fractionLeadingZeros = 0;
    bool significantSeen = false;
    while (s < end && isDigit(*s)) {
        ++intDigits;
        if (*s != '0' || significantSeen) {
            significantSeen = true;
            ++significantIntDigits;
        }
        ++s;
    }
    qsizetype fractionDigits = 0;
    if (s < end && *s == '.') {
        ++s;
        while (s < end && isDigit(*s)) {
            if (!significantSeen) {
                if (*s == '0') ++fractionLeadingZeros;
                else significantSeen = true;
            }
            ++fractionDigits;
            ++s;
        }
    }
    // Refuses "." and "e5", which have no digit in the mantissa.
    if (intDigits + fractionDigits == 0) return false;
    long long exponent = 0;
    if (s < end && (*s == 'e' || *s == 'E')) {
        ++s;
        bool negativeExponent = false;
        if (s < end && (*s == '+' || *s == '-')) negativeExponent = *s++ == '-';
        if (s == end || !isDigit(*s)) return false;
        while (s < end && isDigit(*s)) {
            // Stops growing once it reaches 10^9, so a very long exponent cannot overflow; the
            // digits are still consumed.
            if (exponent < 1000000000LL) exponent = exponent * 10 + (*s - '0');
            ++s;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (s != end) return false;

    double value = 0.0;
    const auto result = std::from_chars(numberStart, end, value, std::chars_format::general);
    if (result.ptr != end) return false;
    if (result.ec == std::errc::result_out_of_range) {
        // Decimal exponent of the leading significant digit: positive means the value
        // overflowed, otherwise it underflowed and is as good as zero.
        const long long lead = significantIntDigits > 0 ? exponent + significantIntDigits - 1
                                                        : exponent - fractionLeadingZeros - 1;
        // from_chars reports overflow and underflow with the same error code, so the sign of lead
        // tells them apart. "1e400" gives lead 400 and is refused; "0.001e-400" gives -400 - 2 - 1
        // = -403 and becomes zero.
        if (lead > 0) return false;
        value = 0.0;
    } else if (result.ec != std::errc()) {
        return false;
    }
    if (out) *out = negative ? -value : value;
    return true;
}

bool match(const QString& keyword, const QString& token, Qt::CaseSensitivity cs) {
    // Needed because a keyword starting with a caret has a minimum of 0, and every text starts
    // with the empty one.
    if (token.isEmpty()) return false;
    const Abbreviation a = abbreviationOf(keyword);
    // For "GEOmetry" the token length must lie in 3..8, so "ge" fails here, while "geox" passes
    // and fails the prefix test.
    if (token.size() < a.minimum || token.size() > a.full.size()) return false;
    return a.full.startsWith(token, cs);
}

QString readLine(QDataStream& stream, int maxLength) {
    QIODevice* device = readableDevice(stream);
    if (!device) return QString();
    // QIODevice::readLine(n) returns at most n - 1 bytes.
    QByteArray line = device->readLine(maxLength > 0 ? qint64(maxLength) + 1 : 0);
    if (maxLength > 0 && line.size() == maxLength && !line.endsWith('\n')) {
        // Cut at the limit: when the line ends right there, its end belongs to this call,
        // so that a line of exactly maxLength characters is still read as one line.
        char next[2];
        // Peeking leaves an ordinary character in place for the next call. With maxLength 3 and
        // "abc\r\ndef", the first call takes "abc" and skips both end bytes, so the next returns
        // "def" and not an empty line.
        const qint64 n = device->peek(next, 2);
        if (n >= 1 && next[0] == '\n') device->skip(1);
        else if (n == 2 && next[0] == '\r' && next[1] == '\n') device->skip(2);
    }
    // The "\n" has to go first, as only then is the "\r" of a "\r\n" pair the last byte.
    if (line.endsWith('\n')) line.chop(1);
    if (line.endsWith('\r')) line.chop(1);
    return QString::fromLatin1(line);
}

QString readWord(QDataStream& stream, int maxLength) {
    QIODevice* device = readableDevice(stream);
    if (!device) return QString();
    char c = 0;
    while (device->getChar(&c)) {
        if (!isWordSeparator(c)) break;
        // Cleared after each separator, so that a device ending among separators leaves 0, which
        // means no word was found.
        c = 0;
    }
    if (c == 0 || isWordSeparator(c)) return QString();
    QByteArray word(1, c);
    // The length is tested before getChar, because a byte fetched beyond the limit would be lost.
    // With maxLength 4, "abcdef" reads as "abcd" and then "ef".
    while ((maxLength <= 0 || word.size() < maxLength) && device->getChar(&c)) {
        // The separator that ends the word has been consumed, so a following readLine starts just
        // after it.
        if (isWordSeparator(c)) break;
        word.append(c);
    }
    return QString::fromLatin1(word);
}

} // namespace kavoro
