#pragma once
// The bases of range elements that select an object by a number attached to it: a real value
// inside an interval (given by bounds or as a value with a tolerance) and an identifier inside
// an interval.  A concrete kind supplies its keyword, clone, type id, name and object test.

#include "pelmar005_64/irangeelementkinds.h"
#include "range/rangeelement.h"

namespace didodave {

class RangeElementReal : public RangeElement, public kavoro3d::IRangeElementReal {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IRangeElementReal)
public:
    static const unsigned type_;
    using RangeElement::isIn;
    RangeElementReal(const kavoro::IProgram* program, QObject* parent);
    ~RangeElementReal() override;

    const void* convertToType(const unsigned& id) const override;
    void print(QTextStream& out) const override;
    RangeElement* parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const override;
    QStringList getCommandSwitches() const override;

    kavoro3d::IRangeElementExtension* getExtension() override { return this; }
    void copy(const kavoro3d::IRangeElement* other) override;
    void archive(kavoro::IArchive& archive) override;

    kavoro3d::IRangeElement* getIRangeElement() override { return this; }
    double getLow() const override { return low_; }
    double getHigh() const override { return high_; }
    bool wasTolerance() const override { return tolerance_; }
    void setRange(const double& a, const double& b) override;
    void setTolerance(const double& value, const double& tolerance) override;

signals:
    void valueChanged(const kavoro::Vector2<double>& range) override;
    void toleranceChanged(bool wasTol) override;

protected:
    // The keyword that opens the kind's phrase.
    virtual QString getKeyword() const = 0;
    // Both bounds belong to the range; a NaN counts as inside.
    bool isIn(const double& v) const { return !(v < low_) && !(v > high_); }
    // Reads the value part of the phrase (after the keyword) into this element.
    void parseRest(const kavoro::IParse& parser, kavoro::IParse::IMark* mark);

private:
    // Stores the new bounds and announces them when they differ from the old.
    void storeBounds(double low, double high);

    double low_ = 0.0;
    double high_ = 0.0;
    bool tolerance_ = true;
};

class RangeElementUIntPtr : public RangeElement, public kavoro3d::IRangeElementUIntPtr {
    Q_OBJECT
    Q_INTERFACES(kavoro3d::IRangeElementUIntPtr)
public:
    static const unsigned type_;
    using RangeElement::isIn;
    RangeElementUIntPtr(const kavoro::IProgram* program, QObject* parent);
    ~RangeElementUIntPtr() override;

    const void* convertToType(const unsigned& id) const override;
    void print(QTextStream& out) const override;
    RangeElement* parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const override;
    QStringList getCommandSwitches() const override;

    Category getCategory() const override { return CategorySelection; }
    kavoro3d::IRangeElementExtension* getExtension() override { return this; }
    void copy(const kavoro3d::IRangeElement* other) override;
    void archive(kavoro::IArchive& archive) override;

    kavoro3d::IRangeElement* getIRangeElement() override { return this; }
    quint64 getFirst() const override { return first_; }
    quint64 getSecond() const override { return second_; }
    void setRange(const quint64& a, const quint64& b) override;

signals:
    void firstChanged(const quintptr& first) override;
    void secondChanged(const quintptr& second) override;

protected:
    virtual QString getKeyword() const = 0;
    bool isInUPtr(const quint64& v) const { return first_ <= v && v <= second_; }
    // A negative int widens with its sign, so -1 tests the largest identifier.
    bool isIn(const int& v) const { return isInUPtr(static_cast<quint64>(static_cast<qint64>(v))); }
    bool isIn(const uint& v) const { return isInUPtr(static_cast<quint64>(v)); }
    bool isIn(const qint64& v) const { return isInUPtr(static_cast<quint64>(v)); }
    bool isIn(const quint64& v) const { return isInUPtr(v); }

private:
    quint64 first_ = 1;
    quint64 second_ = 1;
};

} // namespace didodave

namespace kavoro3d {
using didodave::RangeElementReal;
using didodave::RangeElementUIntPtr;
} // namespace kavoro3d
