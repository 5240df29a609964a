#include "attribute.h"

#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include <cmath>
#include <limits>

namespace didodave {

Attribute::Attribute(Kind kind, const QString& name, const QVariant& value, QObject* parent)
    : QObject(parent), kind_(kind), name_(name), minimum_(-std::numeric_limits<double>::max()),
      maximum_(std::numeric_limits<double>::max()) {
    value_ = normalized(value);
}

Attribute::~Attribute() = default;

void Attribute::setLabel(const QString& text) {
    if (text == label()) return;
    label_ = text;
    emit labelChanged(label());
}

void Attribute::setEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    emit enabledChanged(on);
}

void Attribute::setShown(bool on) {
    if (on == shown_) return;
    shown_ = on;
    emit shownChanged(on);
}

void Attribute::setRange(double minimum, double maximum) {
    minimum_ = minimum;
    maximum_ = maximum;
}

void Attribute::setEditRange(double minimum, double maximum) {
    editRanged_ = true;
    editMinimum_ = minimum;
    editMaximum_ = maximum;
}

void Attribute::setChoices(const QStringList& choices) { choices_ = choices; }

QVariant Attribute::normalized(const QVariant& v) const {
    switch (kind_) {
    case Bool: return QVariant(v.toBool());
    case Int:
    case Choice: return QVariant(v.toInt());
    case Double: return QVariant(v.toDouble());
    case Text: return QVariant(v.toString());
    case Color: return QVariant::fromValue(v.value<QColor>());
    case Vector: return QVariant::fromValue(v.value<kavoro::DVect>());
    }
    return v;
}

bool Attribute::accepts(const QVariant& v) const {
    auto inRange = [this](double x) { return std::isfinite(x) && x >= minimum_ && x <= maximum_; };
    switch (kind_) {
    case Bool: return v.canConvert<bool>();
    case Int: {
        bool ok = false;
        const int i = v.toInt(&ok);
        return ok && inRange(double(i));
    }
    case Double: {
        bool ok = false;
        const double x = v.toDouble(&ok);
        return ok && inRange(x);
    }
    case Text: return v.canConvert<QString>();
    case Choice: {
        bool ok = false;
        const int i = v.toInt(&ok);
        return ok && i >= 0 && i < choices_.size();
    }
    case Color: return v.canConvert<QColor>() && v.value<QColor>().isValid();
    case Vector: {
        if (!v.canConvert<kavoro::DVect>()) return false;
        const kavoro::DVect d = v.value<kavoro::DVect>();
        return inRange(d.x()) && inRange(d.y()) && inRange(d.z());
    }
    }
    return false;
}

bool Attribute::setValue(const QVariant& v) {
    if (!accepts(v)) return false;
    const QVariant n = normalized(v);
    const bool same = kind_ == Vector ? n.value<kavoro::DVect>() == value_.value<kavoro::DVect>()
                      : kind_ == Color ? n.value<QColor>() == value_.value<QColor>()
                                       : n == value_;
    if (same) return true;
    value_ = n;
    emit valueChanged(value_);
    return true;
}

void Attribute::writeValue(QDataStream& stream) const {
    switch (kind_) {
    case Bool: stream << value_.toBool(); break;
    case Int:
    case Choice: stream << qint32(value_.toInt()); break;
    case Double: stream << value_.toDouble(); break;
    case Text: stream << value_.toString(); break;
    case Color: stream << quint32(value_.value<QColor>().rgba()); break;
    case Vector: {
        const kavoro::DVect d = value_.value<kavoro::DVect>();
        stream << d.x() << d.y() << d.z();
        break;
    }
    }
}

QVariant Attribute::readValue(QDataStream& stream, Kind kind, const QString& what) {
    QVariant v;
    switch (kind) {
    case Bool: {
        bool b = false;
        stream >> b;
        v = b;
        break;
    }
    case Int:
    case Choice: {
        qint32 i = 0;
        stream >> i;
        v = int(i);
        break;
    }
    case Double: {
        double x = 0.0;
        stream >> x;
        v = x;
        break;
    }
    case Text: v = readCheckedString(stream, what); break;
    case Color: {
        quint32 rgba = 0;
        stream >> rgba;
        v = QVariant::fromValue(QColor::fromRgba(rgba));
        break;
    }
    case Vector: {
        double x = 0.0, y = 0.0, z = 0.0;
        stream >> x >> y >> z;
        v = QVariant::fromValue(kavoro::DVect(x, y, z));
        break;
    }
    default: throw kavoro::Exception(QStringLiteral("%1: unknown attribute type %2."), what, int(kind));
    }
    checkStream(stream, what);
    return v;
}

} // namespace didodave
