#pragma once
// What the study tests share: the shared generator's series worked out independently of the
// code under test, from the definitions alone: std::mt19937_64 (whose output the C++ standard
// fixes) seeded with the sign-extended seed, uniforms from its top 53 bits, normal variates by
// Marsaglia's polar method (each accepted pair serves two draws), and the three distributions
// of a varied property with their lower bound at a tenth of a positive mean.

#include "facade/distribution.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>

namespace studytest {

class ReferenceSeries {
public:
    explicit ReferenceSeries(int seed) : engine_(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed))) {}

    double uniform() { return static_cast<double>(engine_() >> 11) / 9007199254740992.0; }

    double normal() {
        if (haveSpare_) {
            haveSpare_ = false;
            return spare_;
        }
        double u, v, s;
        do {
            u = 2.0 * uniform() - 1.0;
            v = 2.0 * uniform() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        spare_ = v * f;
        haveSpare_ = true;
        return u * f;
    }

    // The value of the distribution before the lower bound: a uniform of standard deviation
    // s spans mean +- s sqrt(3); a log-normal of mean m and deviation s is exp(mu + sigma z)
    // with sigma^2 = ln(1 + s^2/m^2) and mu = ln m - sigma^2 / 2.  No spread, no draw.
    double unbounded(const voduzavavedur::Distribution& d) {
        const double m = d.val();
        const double s = d.stdDev();
        if (!(s > 0.0)) return m;
        const QString& name = d.distribution();
        if (name.compare(QLatin1String("Uniform"), Qt::CaseInsensitive) == 0)
            return m + (uniform() - 0.5) * 2.0 * s * std::sqrt(3.0);
        if (name.compare(QLatin1String("Gauss"), Qt::CaseInsensitive) == 0) return m + normal() * s;
        if (name.compare(QLatin1String("Log-Normal"), Qt::CaseInsensitive) == 0) {
            const double sigma2 = std::log(1.0 + (s / m) * (s / m));
            return std::exp(std::log(m) - 0.5 * sigma2 + std::sqrt(sigma2) * normal());
        }
        return m;
    }

    // One draw of a realisation: held at or above a tenth of a positive mean.
    double draw(const voduzavavedur::Distribution& d) {
        const double x = unbounded(d);
        return d.stdDev() > 0.0 && d.val() > 0.0 ? std::max(x, 0.1 * d.val()) : x;
    }

private:
    std::mt19937_64 engine_;
    bool haveSpare_ = false;
    double spare_ = 0.0;
};

} // namespace studytest
