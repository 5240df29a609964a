#pragma once
// A small tagged value passed to plug-in parameter setters and between GUI and kernel.

#include "vect.h"

#include <QString>
#include <QVariant>

#include <string>
#include <variant>

namespace kavoro {

using IVect2 = Vector2<int>;

class Variant {
public:
    enum class Type { Null, Bool, Int, Long, ULong, Double, String, DVect2, DVect3, IVect2, IVect3 };

    // A null value.
    Variant() = default;
    Variant(bool v) : v_(v) {}
    Variant(int v) : v_(v) {}
    Variant(unsigned v) : v_(static_cast<quint64>(v)) {}
    Variant(long v) : v_(static_cast<qint64>(v)) {}
    Variant(unsigned long v) : v_(static_cast<quint64>(v)) {}
    Variant(long long v) : v_(static_cast<qint64>(v)) {}
    Variant(unsigned long long v) : v_(static_cast<quint64>(v)) {}
    Variant(double v) : v_(v) {}
    Variant(const QString& v) : v_(v) {}
    // Text; without this a string literal would become a bool.
    Variant(const char* v) : v_(QString::fromUtf8(v)) {}
    Variant(const DVect2& v) : v_(v) {}
    Variant(const DVect& v) : v_(v) {}
    Variant(const IVect2& v) : v_(v) {}
    Variant(const IVect& v) : v_(v) {}

    // The kind of value held.
    Type type() const { return static_cast<Type>(v_.index()); }
    bool isNull() const { return type() == Type::Null; }
    // True for Int, Long, ULong and Double.
    bool isNumber() const;

    // Conversions.  Numbers convert between each other (a double to an integer rounds to
    // the nearest, halves away from zero) when the value fits; a bool is 0 or 1; a text
    // converts when it is a number (or, for toBool, one of true/false/yes/no/on/off); a
    // 2-vector widens to a 3-vector with z = 0; vectors of ints and doubles convert when
    // every component fits.  Anything else gives the type's zero and sets *ok to false.
    bool toBool(bool* ok = nullptr) const;
    int toInt(bool* ok = nullptr) const;
    qint64 toLong(bool* ok = nullptr) const;
    quint64 toULong(bool* ok = nullptr) const;
    double toDouble(bool* ok = nullptr) const;
    DVect2 toDVect2(bool* ok = nullptr) const;
    DVect toDVect(bool* ok = nullptr) const;
    DVect toDVect3(bool* ok = nullptr) const { return toDVect(ok); }
    IVect2 toIVect2(bool* ok = nullptr) const;
    IVect toIVect3(bool* ok = nullptr) const;
    // The value as text: empty for null, "true"/"false", decimal integers, the shortest
    // text that reads back to the same double, vectors as "(x,y)" or "(x,y,z)".  A text
    // in that form converts back to a vector.
    QString toQString() const;
    std::wstring toWString() const { return toQString().toStdWString(); }

    // The same value as a QVariant (vectors as QVariant of the vector types); null gives
    // an invalid QVariant.
    QVariant toQVariant() const;

    // Equal when both are null, when they hold the same type and value, or when both
    // are numbers of the same value (int 3 equals double 3.0).
    bool operator==(const Variant& o) const;

private:
    std::variant<std::monostate, bool, int, qint64, quint64, double, QString, DVect2, DVect, IVect2, IVect> v_;
};

// The Variant holding the value of a QVariant of a type it knows (bool, the integer
// types, double, float, QString, the vector types); anything else gives null.
Variant toVariant(const QVariant& value);

} // namespace kavoro
