#include "facade/distribution.h"

#include "ostrel005_64/random.h"

#include <algorithm>

namespace voduzavavedur {

Distribution::Distribution(double value, double standardDeviation, const char* name)
    : value_(value), stdDev_(standardDeviation), distribution_(QString::fromLatin1(name)) {}

Distribution::Distribution(double value, double standardDeviation, const QString& name)
    : value_(value), stdDev_(standardDeviation), distribution_(name) {}

// The copy reads the value through val() like every other reader of a distribution, so a
// later change of how the value is obtained reaches copies as well.
Distribution::Distribution(const Distribution& other)
    : value_(other.val()), stdDev_(other.stdDev()), distribution_(other.distribution()) {}

const Distribution& Distribution::operator=(const Distribution& other) {
    if (this != &other) {
        value_ = other.val();
        stdDev_ = other.stdDev();
        distribution_ = other.distribution();
    }
    return *this;
}

void Distribution::reset() {
    value_ = 0.0;
    stdDev_ = 0.0;
    distribution_ = QString();
}

bool Distribution::operator==(const Distribution& other) const {
    return value_ == other.value_ && stdDev_ == other.stdDev_ && distribution_ == other.distribution_;
}

namespace {

// sqrt(3): a uniform draw on [mean - sqrt(3) s, mean + sqrt(3) s] has standard deviation s.
constexpr double kSqrt3 = 1.7320508075688772;

// One draw around mean with deviation s by the named distribution.  No random number is taken
// when there is no spread (s not above 0, NaN included) or the name is none of the three, so a
// fixed property never shifts the sequence that the other properties draw from.
double drawAround(double mean, double s, const QString& name) {
    if (!(s > 0.0)) return mean;
    if (name.compare(QLatin1String("Uniform"), Qt::CaseInsensitive) == 0)
        return mean + (kavoro::Random::Uniform() - 0.5) * 2.0 * s * kSqrt3;
    if (name.compare(QLatin1String("Gauss"), Qt::CaseInsensitive) == 0) return mean + kavoro::Random::Gauss() * s;
    if (name.compare(QLatin1String("Log-Normal"), Qt::CaseInsensitive) == 0) return kavoro::Random::LogNormal(mean, s);
    return mean;
}

} // namespace

double Distribution::ranValue() const { return drawAround(val(), stdDev_, distribution_); }

double Distribution::ranValue(double (*fn)(const double&)) const {
    return drawAround(fn ? fn(val()) : val(), stdDev_, distribution_);
}

double Distribution::ranValueIn(double (*unit)(const double&)) const {
    if (unit == nullptr) return ranValue();
    return drawAround(unit(val()), unit(stdDev_), distribution_);
}

// The callers sample strictly positive material properties (moduli, strengths, toughness) and
// pass m = 0.1: a Gauss or uniform draw with a large deviation could otherwise give a zero or
// negative modulus.  The draw is therefore held at or above m times a positive mean.  A mean of
// zero or below gives no meaningful fraction to bound by, so such draws are returned as drawn.
double Distribution::ranValueMin(const double& m) const {
    if (!(stdDev_ > 0.0)) return val();
    const double drawn = ranValue();
    if (val() > 0.0) return std::max(drawn, m * val());
    return drawn;
}

void Distribution::setSeed(int seed) { kavoro::Random::Seed(seed); }

int Distribution::Seed() { return kavoro::Random::GetInfo(); }

} // namespace voduzavavedur
