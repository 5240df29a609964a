#include "range/rangeelementreal.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace didodave {

const unsigned RangeElementReal::type_ = 1283546013;
const unsigned RangeElementUIntPtr::type_ = 1283546015;

namespace {
constexpr double kDoubleMax = std::numeric_limits<double>::max();
constexpr quint64 kUPtrMax = std::numeric_limits<quint64>::max();
// The relative tolerance of a single value: 2^-23.
constexpr double kSingleTolerance = 1.1920928955078125e-07;

// NaN bounds count as changed.
bool differs(double a, double b) { return !(a == b); }
} // namespace

RangeElementReal::RangeElementReal(const kavoro::IProgram* program, QObject* parent) : RangeElement(program, parent) {
    connect(this, &RangeElementReal::valueChanged, this, &RangeElement::changed, Qt::DirectConnection);
    connect(this, &RangeElementReal::toleranceChanged, this, &RangeElement::changed, Qt::DirectConnection);
}

RangeElementReal::~RangeElementReal() = default;

const void* RangeElementReal::convertToType(const unsigned& id) const {
    if (id == type_) return this;
    if (id == kavoro3d::IRangeElementReal::type_) return static_cast<const kavoro3d::IRangeElementReal*>(this);
    if (id == kavoro3d::IRangeElement::type_) return static_cast<const kavoro3d::IRangeElement*>(this);
    return RangeElement::convertToType(id);
}

void RangeElementReal::storeBounds(double low, double high) {
    if (!differs(low, getLow()) && !differs(high, getHigh())) return;
    low_ = low;
    high_ = high;
    emit valueChanged(kavoro::Vector2<double>(getLow(), getHigh()));
}

void RangeElementReal::setRange(const double& a, const double& b) {
    storeBounds(std::min(a, b), std::max(a, b));
    if (wasTolerance()) {
        tolerance_ = false;
        emit toleranceChanged(false);
    }
}

void RangeElementReal::setTolerance(const double& value, const double& tolerance) {
    const double t = std::abs(tolerance);
    storeBounds(value - t, value + t);
    if (!wasTolerance()) {
        tolerance_ = true;
        emit toleranceChanged(true);
    }
}

RangeElement* RangeElementReal::parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const {
    if (parser.isKeyword(getKeyword(), nullptr, mark) != kavoro::IParse::Ok) return nullptr;
    std::unique_ptr<RangeElement> cloned(clone());
    auto* element = static_cast<RangeElementReal*>(cloned.get());
    element->parseRest(parser, mark);
    return cloned.release();
}

void RangeElementReal::parseRest(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) {
    const double v = parser.toDouble(mark, -kDoubleMax, kDoubleMax);
    if (parser.isKeyword(QStringLiteral("tolerance"), nullptr, mark) == kavoro::IParse::Ok) {
        const double t = parser.toDouble(mark, -kDoubleMax, kDoubleMax);
        setTolerance(v, t);
        return;
    }
    double w = 0.0;
    if (parser.isDouble(&w, mark, -kDoubleMax, kDoubleMax) == kavoro::IParse::Ok) {
        setRange(v, w);
        return;
    }
    setTolerance(v, v != 0.0 ? v * kSingleTolerance : kSingleTolerance);
}

void RangeElementReal::print(QTextStream& out) const {
    RangeElement::print(out);
    out.setRealNumberNotation(QTextStream::ScientificNotation);
    out.setRealNumberPrecision(7);
    out.setFieldWidth(0);
    if (wasTolerance())
        out << "at " << (low_ + high_) / 2 << " with a tolerance of " << (high_ - low_) / 2;
    else
        out << "between " << low_ << " and " << high_;
}

QStringList RangeElementReal::getCommandSwitches() const {
    QStringList words{getKeyword()};
    if (wasTolerance())
        words << QString::number((low_ + high_) / 2, 'g', 6) << QStringLiteral("tolerance")
              << QString::number((high_ - low_) / 2, 'g', 6);
    else
        words << QString::number(low_, 'g', 6) << QString::number(high_, 'g', 6);
    return words + RangeElement::getCommandSwitches();
}

void RangeElementReal::copy(const kavoro3d::IRangeElement* other) {
    RangeElement::copy(other);
    const auto* from = static_cast<const RangeElementReal*>(other);
    static_cast<kavoro3d::IRangeElementReal*>(this)->setRange(from->low_, from->high_);
    tolerance_ = from->tolerance_;
}

void RangeElementReal::archive(kavoro::IArchive& a) {
    RangeElement::archive(a);
    a.version(0, "RangeElementReal");
    a & low_;
    a & high_;
    a & tolerance_;
}

RangeElementUIntPtr::RangeElementUIntPtr(const kavoro::IProgram* program, QObject* parent)
    : RangeElement(program, parent) {
    connect(this, &RangeElementUIntPtr::firstChanged, this, &RangeElement::changed, Qt::DirectConnection);
    connect(this, &RangeElementUIntPtr::secondChanged, this, &RangeElement::changed, Qt::DirectConnection);
}

RangeElementUIntPtr::~RangeElementUIntPtr() = default;

const void* RangeElementUIntPtr::convertToType(const unsigned& id) const {
    if (id == type_) return this;
    if (id == kavoro3d::IRangeElementUIntPtr::type_) return static_cast<const kavoro3d::IRangeElementUIntPtr*>(this);
    if (id == kavoro3d::IRangeElement::type_) return static_cast<const kavoro3d::IRangeElement*>(this);
    return RangeElement::convertToType(id);
}

void RangeElementUIntPtr::setRange(const quint64& a, const quint64& b) {
    const quint64 first = std::min(a, b);
    const quint64 second = std::max(a, b);
    if (first != getFirst()) {
        first_ = first;
        emit firstChanged(getFirst());
    }
    if (second != getSecond()) {
        second_ = second;
        emit secondChanged(getSecond());
    }
}

RangeElement* RangeElementUIntPtr::parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const {
    if (parser.isKeyword(getKeyword(), nullptr, mark) != kavoro::IParse::Ok) return nullptr;
    const quint64 a = parser.toUPtr(mark, 1, kUPtrMax);
    quint64 b = a;
    if (parser.isUPtr(&b, mark, a, kUPtrMax) != kavoro::IParse::Ok) b = a;
    RangeElement* cloned = clone();
    auto* element = static_cast<RangeElementUIntPtr*>(cloned);
    element->first_ = a;
    element->second_ = b;
    return cloned;
}

void RangeElementUIntPtr::print(QTextStream& out) const {
    RangeElement::print(out);
    if (first_ == second_)
        out << first_;
    else
        out << "from " << first_ << " to " << second_;
}

QStringList RangeElementUIntPtr::getCommandSwitches() const {
    QStringList words{kavoro::build(QStringLiteral("%1 %2 %3 "), getKeyword(), QVariant::fromValue(first_),
                                    QVariant::fromValue(second_))};
    return words + RangeElement::getCommandSwitches();
}

void RangeElementUIntPtr::copy(const kavoro3d::IRangeElement* other) {
    RangeElement::copy(other);
    const auto* from = static_cast<const RangeElementUIntPtr*>(other);
    setRange(from->first_, from->second_);
}

void RangeElementUIntPtr::archive(kavoro::IArchive& a) {
    RangeElement::archive(a);
    a.version(0, "RangeElementUIntPtr");
    a & first_;
    a & second_;
}

} // namespace didodave
