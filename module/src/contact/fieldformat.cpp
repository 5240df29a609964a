/*
 * Turns a value plus its layout into one table cell. The constructors store the value in the
 * member that suits its kind, and the stream operator applies the cell's width, digits and
 * notation, lets writeValue print the stored value, then puts the stream's settings back.
 */
#include "fieldformat.h"

#include "ostrel005_64/strings.h"

#include <algorithm>

namespace kavoro3d {

int FieldFormat::notationOf(char letter) {
    switch (letter) {
    case 'e':
    case 'E': return Scientific;
    case 'f':
    case 'F': return Fixed;
    case 'g':
    case 'G': return Smart;
    // Keep is larger than the three real notations, so the operator can test for "change it" with
    // a single less-than.
    default: return Keep;
    }
}

FieldFormat::FieldFormat(const QString& value, int width, char letter, int precision)
    : kind_(Kind::Text), text_(value), width_(width), precision_(precision), notation_(notationOf(letter)) {}
FieldFormat::FieldFormat(const char* value, int width, char letter, int precision)
    : FieldFormat(QString::fromUtf8(value), width, letter, precision) {}
FieldFormat::FieldFormat(quint32 value, int width, char letter, int precision)
    : kind_(Kind::Unsigned), unsigned_(value), width_(width), precision_(precision), notation_(notationOf(letter)) {}
FieldFormat::FieldFormat(quint64 value, int width, char letter, int precision)
    : kind_(Kind::Unsigned), unsigned_(value), width_(width), precision_(precision), notation_(notationOf(letter)) {}
FieldFormat::FieldFormat(int value, int width, char letter, int precision)
    : kind_(Kind::Signed), signed_(value), width_(width), precision_(precision), notation_(notationOf(letter)) {}
FieldFormat::FieldFormat(double value, int width, char letter, int precision)
    : kind_(Kind::Real), real_{value, 0.0, 0.0}, width_(width), precision_(precision), notation_(notationOf(letter)) {}
FieldFormat::FieldFormat(const kavoro::Vector2<double>& value, int width, char letter, int precision)
    : kind_(Kind::Vector2), real_{value.x(), value.y(), 0.0}, width_(width), precision_(precision),
      notation_(notationOf(letter)) {}
FieldFormat::FieldFormat(const kavoro::Vector3<double>& value, int width, char letter, int precision)
    : kind_(Kind::Vector3), real_{value.x(), value.y(), value.z()}, width_(width), precision_(precision),
      notation_(notationOf(letter)) {}

void FieldFormat::writeValue(QTextStream& stream) const {
    switch (kind_) {
    // A stream's field width only pads and never shortens, so text goes through clip first; a
    // number wider than its field is written in full and pushes the later columns along.
    case Kind::Text: stream << kavoro::clip(text_, width_); break;
    case Kind::Unsigned: stream << qulonglong(unsigned_); break;
    case Kind::Signed: stream << qlonglong(signed_); break;
    case Kind::Real: stream << real_[0]; break;
    case Kind::Vector2:
    case Kind::Vector3: {
        // The components share the width left by the brackets and commas.
        const int n = kind_ == Kind::Vector3 ? 3 : 2;
        // Width 40 with three components leaves 40 - 4 = 36, so 12 each. The division rounds down:
        // width 30 gives 26 / 3 = 8 and a cell of 28 characters. When nothing is left, as with
        // width 3, the components are written unpadded.
        const int k = std::max(width_ - (n + 1), 0) / n;
        // The field width applies to each item written, so without the 0 the lone bracket would be
        // padded to the whole cell's width.
        stream.setFieldWidth(0);
        stream << '(';
        for (int i = 0; i < n; ++i) {
            if (i > 0) {
                stream.setFieldWidth(0);
                stream << ',';
            }
            stream.setFieldWidth(k);
            stream << real_[i];
        }
        stream.setFieldWidth(0);
        stream << ')';
        break;
    }
    }
}

QTextStream& operator<<(QTextStream& stream, const FieldFormat& cell) {
    const int width = stream.fieldWidth();
    const int precision = stream.realNumberPrecision();
    const QTextStream::RealNumberNotation notation = stream.realNumberNotation();
    const bool text = cell.kind_ == FieldFormat::Kind::Text;
    // Text leaves digits and notation alone, and a precision of 0 counts as "keep", so a cell
    // cannot ask for zero digits.
    const bool setPrecision = !text && cell.precision_ > 0;
    const bool setNotation = !text && cell.notation_ < FieldFormat::Keep;
    stream.setFieldWidth(cell.width_);
    if (setPrecision) stream.setRealNumberPrecision(cell.precision_);
    if (setNotation) stream.setRealNumberNotation(QTextStream::RealNumberNotation(cell.notation_));
    cell.writeValue(stream);
    if (setNotation) stream.setRealNumberNotation(notation);
    if (setPrecision) stream.setRealNumberPrecision(precision);
    // Restored for every kind, since the vector branch leaves the width at 0 rather than at the
    // cell's value.
    stream.setFieldWidth(width);
    return stream;
}

} // namespace kavoro3d
