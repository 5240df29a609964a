#pragma once
// A property value that is either fixed or drawn at random: a mean, a standard deviation and
// the name of the distribution ("Uniform", "Gauss", "Log-Normal", matched without regard to
// case).  Joint sets, the parametric studies and the GUI hold it by value.

#include <QString>

namespace voduzavavedur {

class Distribution {
public:
    // Value 0, deviation 0, no distribution name (the null text).
    Distribution() = default;
    // The given value, deviation and distribution name.
    Distribution(double value, double standardDeviation, const char* name);
    Distribution(double value, double standardDeviation, const QString& name);
    Distribution(const Distribution& other);
    // Copies value, deviation and name; assigning an object to itself changes nothing.
    const Distribution& operator=(const Distribution& other);
    ~Distribution() = default;

    // The value (the mean, or the fixed value).
    const double& val() const { return value_; }
    void setValue(const double& value) { value_ = value; }
    // The standard deviation; not above 0 means the value is used without spread.
    const double& stdDev() const { return stdDev_; }
    void setStdDev(const double& deviation) { stdDev_ = deviation; }
    // The distribution name as stored.
    const QString& distribution() const { return distribution_; }
    void setDistribution(const char* name) { distribution_ = QString::fromLatin1(name); }
    void setDistribution(const QString& name) { distribution_ = name; }
    // Value 0, deviation 0 and the name emptied to the null text.
    void reset();

    // Equal when value, deviation and name (exactly) are equal.
    bool operator==(const Distribution& other) const;
    bool operator!=(const Distribution& other) const { return !(*this == other); }

    // The random draws and the process-wide seed are defined with the random-number code of
    // the solver facade, which draws from the base library's generator.
    // One draw around the value.
    double ranValue() const;
    // One draw around fn(value) (the value itself when fn is null).
    double ranValue(double (*fn)(const double&)) const;
    // One draw of the distribution given in another unit: value and deviation both taken
    // through the unit conversion (a scale such as feet to metres; none when null), so that a
    // distribution in oil-field units draws what its metric form draws.
    double ranValueIn(double (*unit)(const double&)) const;
    // One draw with a lower limit governed by m.
    double ranValueMin(const double& m) const;
    // Seeds the base library's generator.
    static void setSeed(int seed);
    // The seed the base library's generator reports.
    static int Seed();

private:
    double value_ = 0.0;
    double stdDev_ = 0.0;
    QString distribution_;
};

} // namespace voduzavavedur
