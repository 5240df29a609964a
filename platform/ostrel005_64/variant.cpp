/*
 * Converts a tagged value between booleans, integers, doubles, text and small vectors, and
 * compares such values exactly. Scalar conversions without a direct answer go through a Number:
 * numberOf picks the form that suits the held value, then integerFrom range-checks it or realFrom
 * makes it a double. Conversions to integer vectors go through toDVect2 or toDVect and then narrow
 * each component. setOk reports success and replaces a failed result by the zero of its type.
 * toQVariant and toVariant carry the values into and out of QVariant.
 */
#include "variant.h"

#include "strings.h"

#include <QLocale>
#include <QStringList>

#include <cmath>
#include <limits>
#include <utility>

namespace kavoro {

namespace {

// A number in the widest form that holds it exactly.
struct Number {
    // kind names the one field to read among s, u and d; None means there is no number at all.
    enum Kind { None, Signed, Unsigned, Real } kind = None;
    qint64 s = 0;
    quint64 u = 0;
    double d = 0.0;
};

// The integer readings come before the double one because a double keeps only 53 bits. The text
// 18446744073709551615 (2^64 - 1) read as a double would become 2^64, which integerFrom then
// refuses for quint64.
Number numberFromText(const QString& text) {
    Number n;
    if (isLong(text, &n.s)) n.kind = Number::Signed;
    else if (isULong(text, &n.u)) n.kind = Number::Unsigned;
    else if (isDouble(text, &n.d)) n.kind = Number::Real;
    return n;
}

// On false, *out is left as it was. Integers must fit T as they are; reals are rounded first.
template <typename T>
bool integerFrom(const Number& n, T* out) {
    switch (n.kind) {
    case Number::Signed:
        // std::in_range compares by mathematical value, so -1 is refused for quint64 instead of
        // wrapping to 2^64 - 1.
        if (!std::in_range<T>(n.s)) return false;
        *out = static_cast<T>(n.s);
        return true;
    case Number::Unsigned:
        if (!std::in_range<T>(n.u)) return false;
        *out = static_cast<T>(n.u);
        return true;
    case Number::Real: {
        if (!std::isfinite(n.d)) return false;
        // Rounding comes before the range test, so the limits apply to the rounded value: for int,
        // 2147483647.4 gives 2147483647, while 2147483647.5 becomes 2147483648 and is refused.
        const double r = std::round(n.d);
        // [lo, hi) is exactly the range of T: 2^digits is a power of two, so exact.
        const double hi = std::ldexp(1.0, std::numeric_limits<T>::digits);
        const double lo = std::numeric_limits<T>::is_signed ? -hi : 0.0;
        // Must stay ahead of the cast, which is undefined for a double outside the range of T.
        if (!(r >= lo && r < hi)) return false;
        *out = static_cast<T>(r);
        return true;
    }
    case Number::None:
        break;
    }
    return false;
}

double realFrom(const Number& n) {
    switch (n.kind) {
    case Number::Signed: return static_cast<double>(n.s);
    case Number::Unsigned: return static_cast<double>(n.u);
    default: return n.d;
    }
}

// The components of a text "(a,b)" or "(a,b,c)" (blanks allowed around each part).
QStringList vectorParts(const QString& text) {
    const QString t = text.trimmed();
    if (t.size() < 2 || !t.startsWith(QLatin1Char('(')) || !t.endsWith(QLatin1Char(')'))) return {};
    const QStringList parts = t.mid(1, t.size() - 2).split(QLatin1Char(','));
    // An empty list stands for any malformed text; callers compare the count with the size they
    // need. Whether the parts are numbers is left to isDouble.
    if (parts.size() != 2 && parts.size() != 3) return {};
    return parts;
}

// QString::number writes in the C locale, so the decimal sign is a point and cannot be mistaken
// for the comma between vector components.
QString realText(double d) { return QString::number(d, 'g', QLocale::FloatingPointShortest); }

// ok may be null. The caller computes value before the call even when good is false; it is then
// discarded for T().
template <typename T>
T setOk(bool* ok, bool good, T value) {
    if (ok) *ok = good;
    return good ? value : T();
}

// True when the double holds exactly the integer value.
template <typename I>
bool realEqualsInteger(double d, I value) {
    // The double is converted to I, not the integer to double: 9007199254740993 would round to
    // 9007199254740992.0 and wrongly count as equal to it. The comparison with std::round keeps
    // 2.5 from matching 3.
    Number n;
    n.kind = Number::Real;
    n.d = d;
    I i{};
    return d == std::round(d) && integerFrom(n, &i) && i == value;
}

} // namespace

bool Variant::isNumber() const {
    // Bool is left out, so operator== does not equate true with 1, although toInt converts true to
    // 1.
    const Type t = type();
    return t == Type::Int || t == Type::Long || t == Type::ULong || t == Type::Double;
}

// A scalar value as a Number; vectors and null give None.
static Number numberOf(const Variant& v) {
    Number n;
    switch (v.type()) {
    case Variant::Type::Bool: n.kind = Number::Signed; n.s = v.toBool() ? 1 : 0; break;
    case Variant::Type::Int:
    case Variant::Type::Long: n.kind = Number::Signed; n.s = v.toLong(); break;
    case Variant::Type::ULong: n.kind = Number::Unsigned; n.u = v.toULong(); break;
    case Variant::Type::Double: n.kind = Number::Real; n.d = v.toDouble(); break;
    case Variant::Type::String: n = numberFromText(v.toQString()); break;
    default: break;
    }
    return n;
}

bool Variant::toBool(bool* ok) const {
    switch (type()) {
    case Type::Bool: return setOk(ok, true, std::get<bool>(v_));
    case Type::Int: return setOk(ok, true, std::get<int>(v_) != 0);
    case Type::Long: return setOk(ok, true, std::get<qint64>(v_) != 0);
    case Type::ULong: return setOk(ok, true, std::get<quint64>(v_) != 0);
    case Type::Double: return setOk(ok, true, std::get<double>(v_) != 0.0);
    case Type::String: {
        const QString t = std::get<QString>(v_).trimmed().toLower();
        if (t == u"true" || t == u"yes" || t == u"on") return setOk(ok, true, true);
        if (t == u"false" || t == u"no" || t == u"off") return setOk(ok, true, false);
        // A numeric text is tested unrounded: "0.4" is true here, while toInt rounds it to 0.
        const Number n = numberFromText(t);
        return setOk(ok, n.kind != Number::None, realFrom(n) != 0.0);
    }
    default: return setOk(ok, false, false);
    }
}

int Variant::toInt(bool* ok) const {
    if (type() == Type::Int) return setOk(ok, true, std::get<int>(v_));
    int out = 0;
    // A Double 2.5 gives 3; a Long 3000000000 exceeds int, so the result is 0 and *ok is false.
    const bool good = integerFrom(numberOf(*this), &out);
    return setOk(ok, good, out);
}

qint64 Variant::toLong(bool* ok) const {
    // Int and Long must both return before numberOf is reached, because numberOf reads them
    // through this method.
    if (type() == Type::Int) return setOk<qint64>(ok, true, std::get<int>(v_));
    if (type() == Type::Long) return setOk(ok, true, std::get<qint64>(v_));
    qint64 out = 0;
    const bool good = integerFrom(numberOf(*this), &out);
    return setOk(ok, good, out);
}

quint64 Variant::toULong(bool* ok) const {
    if (type() == Type::ULong) return setOk(ok, true, std::get<quint64>(v_));
    quint64 out = 0;
    const bool good = integerFrom(numberOf(*this), &out);
    return setOk(ok, good, out);
}

double Variant::toDouble(bool* ok) const {
    if (type() == Type::Double) return setOk(ok, true, std::get<double>(v_));
    const Number n = numberOf(*this);
    // Success means only that a number was found: a Long of 2^53 + 1 comes back as 2^53 with *ok
    // true.
    return setOk(ok, n.kind != Number::None, realFrom(n));
}

DVect2 Variant::toDVect2(bool* ok) const {
    switch (type()) {
    case Type::DVect2: return setOk(ok, true, std::get<DVect2>(v_));
    case Type::IVect2: {
        const IVect2& i = std::get<IVect2>(v_);
        return setOk(ok, true, DVect2(i.x(), i.y()));
    }
    case Type::String: {
        const QStringList parts = vectorParts(std::get<QString>(v_));
        double c[2];
        bool good = parts.size() == 2 && isDouble(parts[0], &c[0]) && isDouble(parts[1], &c[1]);
        return setOk(ok, good, DVect2(c[0], c[1]));
    }
    // A 3-vector ends here as well: it is not narrowed, since that would drop z silently.
    default: return setOk(ok, false, DVect2());
    }
}

DVect Variant::toDVect(bool* ok) const {
    switch (type()) {
    case Type::DVect3: return setOk(ok, true, std::get<DVect>(v_));
    case Type::IVect3: {
        const IVect& i = std::get<IVect>(v_);
        return setOk(ok, true, DVect(i.x(), i.y(), i.z()));
    }
    case Type::String: {
        const QStringList parts = vectorParts(std::get<QString>(v_));
        if (parts.size() != 3) break; // perhaps a 2-vector, read below
        double c[3];
        const bool good = isDouble(parts[0], &c[0]) && isDouble(parts[1], &c[1]) && isDouble(parts[2], &c[2]);
        return setOk(ok, good, DVect(c[0], c[1], c[2]));
    }
    case Type::DVect2:
    case Type::IVect2: break;
    default: return setOk(ok, false, DVect());
    }
    // Reached by 2-vectors and by texts without exactly three parts. toDVect2 parses the text
    // afresh, so "(1,2)" becomes (1,2,0) and a malformed text fails there.
    bool good = false;
    const DVect2 v2 = toDVect2(&good);
    return setOk(ok, good, DVect(v2.x(), v2.y(), 0.0));
}

IVect2 Variant::toIVect2(bool* ok) const {
    if (type() == Type::IVect2) return setOk(ok, true, std::get<IVect2>(v_));
    if (type() != Type::DVect2 && type() != Type::String) return setOk(ok, false, IVect2());
    bool good = false;
    // A text is read as doubles, which hold every 32-bit int exactly, so "(1.5,2)" is accepted and
    // rounds to (2,2).
    const DVect2 d = toDVect2(&good);
    IVect2 out;
    // Stops at the first component that does not fit; setOk then discards the partly filled
    // vector.
    for (int k = 0; k < 2 && good; ++k) {
        Number n;
        n.kind = Number::Real;
        n.d = d[k];
        good = integerFrom(n, &out[k]);
    }
    return setOk(ok, good, out);
}

IVect Variant::toIVect3(bool* ok) const {
    switch (type()) {
    case Type::IVect3: return setOk(ok, true, std::get<IVect>(v_));
    case Type::IVect2: {
        const IVect2& i = std::get<IVect2>(v_);
        return setOk(ok, true, IVect(i.x(), i.y(), 0));
    }
    case Type::DVect2:
    case Type::DVect3:
    case Type::String: {
        bool good = false;
        // A 2-vector arrives here already widened, so its z of 0 passes through the loop like any
        // other component.
        const DVect d = toDVect(&good);
        IVect out;
        for (int k = 0; k < 3 && good; ++k) {
            Number n;
            n.kind = Number::Real;
            n.d = d[k];
            good = integerFrom(n, &out[k]);
        }
        return setOk(ok, good, out);
    }
    default: return setOk(ok, false, IVect());
    }
}

QString Variant::toQString() const {
    switch (type()) {
    case Type::Null: return QString();
    case Type::Bool: return std::get<bool>(v_) ? QStringLiteral("true") : QStringLiteral("false");
    case Type::Int: return QString::number(std::get<int>(v_));
    case Type::Long: return QString::number(std::get<qint64>(v_));
    case Type::ULong: return QString::number(std::get<quint64>(v_));
    // A whole double loses its mark: 3.0 is written "3", the same text as the Int 3.
    case Type::Double: return realText(std::get<double>(v_));
    case Type::String: return std::get<QString>(v_);
    case Type::DVect2: {
        const DVect2& v = std::get<DVect2>(v_);
        return QStringLiteral("(%1,%2)").arg(realText(v.x()), realText(v.y()));
    }
    case Type::DVect3: {
        const DVect& v = std::get<DVect>(v_);
        return QStringLiteral("(%1,%2,%3)").arg(realText(v.x()), realText(v.y()), realText(v.z()));
    }
    case Type::IVect2: {
        const IVect2& v = std::get<IVect2>(v_);
        return QStringLiteral("(%1,%2)").arg(v.x()).arg(v.y());
    }
    case Type::IVect3: {
        const IVect& v = std::get<IVect>(v_);
        return QStringLiteral("(%1,%2,%3)").arg(v.x()).arg(v.y()).arg(v.z());
    }
    }
    return QString();
}

QVariant Variant::toQVariant() const {
    return std::visit(
        [](const auto& value) -> QVariant {
            using T = std::decay_t<decltype(value)>;
            // Without this branch a null would become a valid QVariant wrapping a std::monostate.
            if constexpr (std::is_same_v<T, std::monostate>) return QVariant();
            else return QVariant::fromValue(value);
        },
        v_);
}

bool Variant::operator==(const Variant& o) const {
    // The held alternatives match, so std::variant compares the payloads: vectors by component,
    // and a Double holding NaN is unequal even to itself.
    if (type() == o.type()) return v_ == o.v_;
    if (!isNumber() || !o.isNumber()) return false;
    const Number a = numberOf(*this);
    const Number b = numberOf(o);
    auto integerEquals = [](const Number& x, const Number& y) {
        // With mixed signedness a plain == would convert -1 to 2^64 - 1 and call the two equal;
        // std::cmp_equal compares the true values.
        if (x.kind == Number::Signed) return y.kind == Number::Signed ? x.s == y.s : std::cmp_equal(x.s, y.u);
        return y.kind == Number::Signed ? std::cmp_equal(x.u, y.s) : x.u == y.u;
    };
    if (a.kind != Number::Real && b.kind != Number::Real) return integerEquals(a, b);
    // At least one side is Real from here on. r takes it, so the result does not depend on the
    // order of the operands.
    const Number& r = a.kind == Number::Real ? a : b;
    const Number& other = a.kind == Number::Real ? b : a;
    switch (other.kind) {
    case Number::Real: return r.d == other.d;
    case Number::Signed: return realEqualsInteger(r.d, other.s);
    case Number::Unsigned: return realEqualsInteger(r.d, other.u);
    default: return false;
    }
}

Variant toVariant(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool: return Variant(value.toBool());
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar: return Variant(value.toInt());
    // Unsigned types, even the narrow ones, become ULong, because Variant has no smaller unsigned
    // kind. The value still compares equal to an Int of the same value.
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar: return Variant(value.toUInt());
    case QMetaType::Long:
    case QMetaType::LongLong: return Variant(value.toLongLong());
    case QMetaType::ULong:
    case QMetaType::ULongLong: return Variant(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return Variant(value.toDouble());
    case QMetaType::QString: return Variant(value.toString());
    default: break;
    }
    // The vector types have no built-in type id that could serve as a case label, so they are
    // matched by their QMetaType.
    const QMetaType t = value.metaType();
    if (t == QMetaType::fromType<DVect>()) return Variant(value.value<DVect>());
    if (t == QMetaType::fromType<DVect2>()) return Variant(value.value<DVect2>());
    if (t == QMetaType::fromType<IVect>()) return Variant(value.value<IVect>());
    if (t == QMetaType::fromType<IVect2>()) return Variant(value.value<IVect2>());
    return Variant();
}

} // namespace kavoro
