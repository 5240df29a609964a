#pragma once
// Text helpers: numbers to padded text and back, keyword abbreviations, and reading
// lines and words from a byte stream.

#include <QChar>
#include <QDataStream>
#include <QString>

namespace kavoro {

// Padding: a positive width pads on the left (right-aligned), a negative width pads on
// the right (left-aligned), as QString::arg does; a text never gets truncated.  With the
// fill '0' a number's padding goes after its sign ("-0042").

// Decimal text of the value padded to width with fill.
QString toQString(int value, int width = 0, QChar fill = QLatin1Char(' '));
QString toQString(unsigned value, int width = 0, QChar fill = QLatin1Char(' '));
QString toQString(long value, int width = 0, QChar fill = QLatin1Char(' '));
QString toQString(unsigned long value, int width = 0, QChar fill = QLatin1Char(' '));
QString toQString(long long value, int width = 0, QChar fill = QLatin1Char(' '));
QString toQString(unsigned long long value, int width = 0, QChar fill = QLatin1Char(' '));
// The first of the comma-separated choices for true, the second for false, padded.
QString toQString(bool b, const QString& choices = QStringLiteral("on,off"), int width = 0,
                  QChar fill = QLatin1Char(' '));
// The value in QString::number's format ('g', 'e' or 'f') and precision, padded.
QString toQString(double value, int width = 0, char format = 'g', int precision = 6,
                  QChar fill = QLatin1Char(' '));
// The text padded to width.
QString toQString(const QString& text, int width = 0, QChar fill = QLatin1Char(' '));
// UTF-8 text padded to width (without it a literal would pick the bool form).
QString toQString(const char* text, int width = 0, QChar fill = QLatin1Char(' '));

// The text cut to at most width characters (the whole text for a negative width).
QString clip(const QString& text, int width);

// Number tests: true when the whole text, blanks around it allowed, is a decimal number
// of the type and within its range; the value then goes to *out when out is not null.
// Otherwise false and *out is untouched.  Integers are an optional sign (none for the
// unsigned types) and digits.  A real is an optional sign, digits with an optional
// decimal point (at least one digit before or after it), and an optional exponent
// e/E with an optional sign and digits; "nan", "inf" and hexadecimal forms are refused,
// a magnitude beyond the largest double is refused, one below the smallest becomes zero.
bool isInt(const QString& text, int* out = nullptr);
bool isLong(const QString& text, qint64* out = nullptr);
bool isUInt(const QString& text, unsigned* out = nullptr);
bool isULong(const QString& text, quint64* out = nullptr);
bool isDouble(const QString& text, double* out = nullptr);

// True when token selects keyword.  The keyword may mark the end of its shortest
// abbreviation with a caret ("maj^or": maj, majo and major match); otherwise, when it
// mixes cases, its leading upper-case letters are the shortest abbreviation ("GEOmetry":
// geo, geom, ..., geometry).  A keyword with neither mark must be given whole.  Letters
// compare under cs; an empty token matches nothing.
bool match(const QString& keyword, const QString& token, Qt::CaseSensitivity cs = Qt::CaseInsensitive);

// Reads one line of Latin-1 bytes from the stream's device, without its "\n" and a "\r"
// before it.  With maxLength > 0 at most that many characters are taken, and the rest of
// a longer line stays for the next call.  At the end of the stream the text is empty.
QString readLine(QDataStream& stream, int maxLength = 0);
// Skips blanks, tabs, line ends and commas, then reads the next word of Latin-1 bytes up
// to the next such separator (at most maxLength characters when maxLength > 0).  Commas
// separate like blanks so that comma-separated tables read as blank-separated ones.
// Empty at the end of the stream.
QString readWord(QDataStream& stream, int maxLength = 0);

} // namespace kavoro
