#pragma once
// The stop criteria of a solve: cycles, age and four force-balance measures, read from
// commands by keyword and reported by keyword or position.

#include <QMap>
#include <QString>
#include <QVariant>

namespace kavoro {
class IArchive;
class IParse;
}

namespace kavoro3d {

// One named limit value with the default that reset() puts back.
class SolveLimit {
public:
    static const unsigned version_ = 0;
    const QString& name() const { return name_; }
    void name(const QString& n) { name_ = n; }
    QVariant value() const { return value_; }
    void value(const QVariant& v) { value_ = v; }
    QVariant defaultValue() const { return defaultValue_; }
    void defaultValue(const QVariant& v) { defaultValue_ = v; }
    void reset() { value_ = defaultValue_; }
    void archive(kavoro::IArchive& archive);

private:
    QString name_;
    QVariant value_;
    QVariant defaultValue_;
};

class ISolveLimitMap {
public:
    virtual QString getKeywords() const = 0;
    // Reads the value of keyword, or with an empty keyword a run of keyword and value pairs.
    virtual void setLimit(const kavoro::IParse& parse, const QString& keyword) = 0;
    // The value of keyword; invalid for a text that is no keyword.
    virtual QVariant getLimit(const QString& keyword) const = 0;

protected:
    ~ISolveLimitMap() = default;
};

class SolveLimitMap : public ISolveLimitMap {
public:
    static const unsigned version_ = 0;
    // The bounds of the typed limits: a cycle count from 1 (0 is no limit), the others from 0.
    static constexpr quint64 cycleMax_ = 2147483647u;
    static constexpr double measureMax_ = 1.7976931348623157e308;
    SolveLimitMap();
    // Copies the six values; the copy's registry starts empty.
    SolveLimitMap(const SolveLimitMap& other);
    SolveLimitMap& operator=(const SolveLimitMap& other);
    virtual ~SolveLimitMap();

    const quint64& cycle() const { return cycle_; }
    void cycle(const quint64& v) { cycle_ = v; }
    const double& age() const { return age_; }
    void age(const double& v) { age_ = v; }
    const double& unbalanced() const { return unbalanced_; }
    void unbalanced(const double& v) { unbalanced_ = v; }
    const double& averageRatio() const { return averageRatio_; }
    void averageRatio(const double& v) { averageRatio_ = v; }
    const double& maximumRatio() const { return maximumRatio_; }
    void maximumRatio(const double& v) { maximumRatio_ = v; }
    const double& localRatio() const { return localRatio_; }
    void localRatio(const double& v) { localRatio_ = v; }

    QString getKeywords() const override;
    void setLimit(const kavoro::IParse& parse, const QString& keyword) override;
    // Reads the value of the limit at position index (1 to 6); nothing for another index.
    void setLimit(unsigned index, const kavoro::IParse& parse);
    QVariant getLimit(const QString& keyword) const override;
    QVariant getLimit(unsigned index) const;
    // The first of the six values that falls outside the bounds of the typed limits, as its
    // keyword and value ("age (nan)"); empty when all are inside (0 counts: no limit).
    QString outsideBounds() const;
    // Takes ownership of limit unless one of its name is registered already.
    void addLimit(SolveLimit* limit);

private:
    struct Registry {
        QMap<unsigned, SolveLimit*> limits;
        QMap<QString, unsigned> indexOfName;
        unsigned nextIndex = 1;
    };
    static unsigned positionOf(const QString& keyword);

    Registry* registry_;
    quint64 cycle_ = 0;
    double age_ = 0.0;
    double unbalanced_ = 0.0;
    double averageRatio_ = 0.0;
    double maximumRatio_ = 0.0;
    double localRatio_ = 0.0;
};

} // namespace kavoro3d
