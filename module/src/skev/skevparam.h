#pragma once
// Skev values as the library's objects hold them: SkevParam wraps one value of the
// interpreter, SkevExtra is the array of extra Skev values a model object carries.

#include "skev/iskev.h"

#include "ostrel005_64/variant.h"
#include "ostrel005_64/vect.h"

#include <QString>
#include <QVariant>

#include <string>

class QTextStream;

namespace kavoro {
class IArchive;
class IThing;
}

namespace kavoro3d {

using kavoro::ISkevExtra;
using kavoro::ISkevParam;

// One Skev value.  An empty wrapper makes its value through the interpreter on first use
// (conversion, assignment or restore) and then owns it; a wrapper of a given value never
// releases it.  Conversion rules and their errors are the interpreter's.
class SkevParam {
public:
    static constexpr unsigned version_ = 0;

    SkevParam() = default;
    explicit SkevParam(ISkevParam* value) : value_(value) {}
    ~SkevParam();
    SkevParam(const SkevParam&) = delete;
    SkevParam& operator=(const SkevParam&) = delete;

    ISkevParam* get() { return value_; }
    const ISkevParam* get() const { return value_; }
    ISkevParam* toISkevParam() { return fill(); }
    const ISkevParam* toISkevParam() const { return fill(); }

    bool isNumber() const { return value_ && value_->isNumber(); }
    bool isInt() const { return value_ && value_->isInt(); }
    bool isReal() const { return value_ && value_->isReal(); }
    bool isString() const { return value_ && value_->isString(); }
    bool isPoint() const { return value_ && value_->isPoint(); }
    bool isVect2() const { return value_ && value_->isVect2(); }
    bool isVect3() const { return value_ && value_->isVect3(); }
    bool isBool() const { return value_ && value_->isBool(); }
    bool isIndex(const unsigned& type) const { return value_ && value_->isIndex(type); }

    qint64 toInt() const { return fill()->toInt(); }
    qint64 toInt(qint64 min, qint64 max) const { return fill()->toInt(min, max); }
    int toInt32() const { return int(fill()->toInt(INT_MIN, INT_MAX)); }
    int toInt32(int min, int max) const { return int(fill()->toInt(min, max)); }
    double toDouble() const { return fill()->toDouble(); }
    double toDouble(const double& min, const double& max) const { return fill()->toDouble(min, max); }
    bool toBool() const { return fill()->toBool(); }
    kavoro::IThing* toPoint() const { return fill()->toPoint(); }
    std::u16string toString() const { return fill()->toString(); }
    QString toQString() const { return fill()->toQString(); }
    kavoro::Vector2<double> toDVect2() const { return fill()->toDVect2(); }
    kavoro::Vector3<double> toDVect3() const { return fill()->toDVect3(); }
    quint64 toIndex(const unsigned& type) const { return fill()->toIndex(type); }
    unsigned toIndexType() const { return fill()->toIndexType(); }
    QVariant toQVariant() const { return fill()->toQVariant(); }
    // The value as the base library's variant: vectors as vectors, other kinds as their
    // QVariant gives them.
    kavoro::Variant toVariant() const;
    quint64& getExtra() { return fill()->getExtra(); }

    // "Null" for an empty wrapper.
    QString getName() const { return value_ ? value_->getName() : QStringLiteral("Null"); }
    void print(QTextStream& stream, bool quoted) const {
        if (value_) value_->print(stream, quoted);
    }

    SkevParam& operator=(int v) { return set([&](ISkevParam* p) { p->setInt(v); }); }
    SkevParam& operator=(qint64 v) { return set([&](ISkevParam* p) { p->setInt(v); }); }
    SkevParam& operator=(double v) { return set([&](ISkevParam* p) { p->setDouble(v); }); }
    SkevParam& operator=(const std::u16string& v) {
        return set([&](ISkevParam* p) { p->setString(QString::fromStdU16String(v)); });
    }
    SkevParam& operator=(const QString& v) { return set([&](ISkevParam* p) { p->setString(v); }); }
    SkevParam& operator=(kavoro::IThing* v) { return set([&](ISkevParam* p) { p->setPoint(v); }); }
    SkevParam& operator=(const kavoro::Vector2<double>& v) { return set([&](ISkevParam* p) { p->setDVect2(v); }); }
    SkevParam& operator=(const kavoro::Vector3<double>& v) { return set([&](ISkevParam* p) { p->setDVect3(v); }); }
    void makeIndex(quint64 id, unsigned type) { fill()->makeIndex(id, type); }
    void makeQVariant(const QVariant& v) { fill()->setQVariant(v); }
    // Takes the variant's content; a null variant makes the value null, vectors of integers
    // become vectors of reals, and an unsigned number beyond the 64-bit integers a real.
    void makeVariant(const kavoro::Variant& v);
    void setExtra(quint64 word) { fill()->setExtra(word); }

    // The "SkevParam" block: whether there is a value, then the value.
    void archive(kavoro::IArchive& archive);

private:
    // The value, made (and owned) first when the wrapper is empty.
    ISkevParam* fill() const;
    template <class F>
    SkevParam& set(F&& setter) {
        setter(fill());
        return *this;
    }

    mutable ISkevParam* value_ = nullptr;
    mutable bool owned_ = false;
};

// Up to 128 extra Skev values of a model object, made on demand through the interpreter.
class SkevExtra {
public:
    static constexpr unsigned limit_ = 128;

    SkevExtra() = default;
    SkevExtra(const SkevExtra& other);
    SkevExtra& operator=(const SkevExtra& other);
    ~SkevExtra();

    unsigned size() const { return extra_ ? extra_->size() : 0; }
    // Raises "Index (%1) greater than limit of %2." above 128 and "SKEV is not available."
    // when an array must be made without an interpreter.
    void resize(unsigned count);
    ISkevParam* get(unsigned index) { return extra_->get(index); }
    const ISkevParam* get(unsigned index) const { return extra_->get(index); }
    ISkevParam* value(unsigned index) { return index < size() ? get(index) : nullptr; }
    const ISkevParam* value(unsigned index) const { return index < size() ? get(index) : nullptr; }
    // The value at index, growing the array to hold it; raises for an index of 128 or more.
    ISkevParam* getOrCreate(unsigned index);
    ISkevExtra* getISkevExtra() { return extra_; }
    const ISkevExtra* getISkevExtra() const { return extra_; }

    void archive(kavoro::IArchive& archive);

private:
    void release();

    ISkevExtra* extra_ = nullptr; // owned
};

} // namespace kavoro3d
