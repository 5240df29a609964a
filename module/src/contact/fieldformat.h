#pragma once
// One cell of a text table: a value with the field width, digits and real-number notation it
// is written with.  Writing it leaves the stream's own settings as they were, apart from the
// alignment and pad character, which stay the stream's.

#include "ostrel005_64/vect.h"

#include <QString>
#include <QTextStream>

namespace kavoro3d {

class FieldFormat {
public:
    // Notation codes: the stream's Smart, Fixed and Scientific forms, or keep the stream's.
    enum Notation { Smart = 0, Fixed = 1, Scientific = 2, Keep = 100 };

    // letter: 'e'/'E' scientific, 'f'/'F' fixed, 'g'/'G' smart, anything else keeps the
    // stream's notation; a precision of 0 or less keeps the stream's digits.
    FieldFormat(const QString& value, int width, char letter = 0, int precision = -1);
    FieldFormat(const char* value, int width, char letter = 0, int precision = -1);
    FieldFormat(quint32 value, int width, char letter = 0, int precision = -1);
    FieldFormat(quint64 value, int width, char letter = 0, int precision = -1);
    FieldFormat(int value, int width, char letter = 0, int precision = -1);
    FieldFormat(double value, int width, char letter = 0, int precision = -1);
    FieldFormat(const kavoro::Vector2<double>& value, int width, char letter = 0, int precision = -1);
    FieldFormat(const kavoro::Vector3<double>& value, int width, char letter = 0, int precision = -1);

    // The same cell in scientific notation with the given digits.
    FieldFormat& scientific(int precision) {
        notation_ = Scientific;
        precision_ = precision;
        return *this;
    }

    static int notationOf(char letter);

    friend QTextStream& operator<<(QTextStream& stream, const FieldFormat& cell);

private:
    enum class Kind { Text, Unsigned, Signed, Real, Vector2, Vector3 };
    void writeValue(QTextStream& stream) const;

    Kind kind_;
    QString text_;
    quint64 unsigned_ = 0;
    qint64 signed_ = 0;
    double real_[3] = {0.0, 0.0, 0.0};
    int width_;
    int precision_;
    int notation_;
};

} // namespace kavoro3d
