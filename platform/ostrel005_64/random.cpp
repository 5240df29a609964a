#include "random.h"

#include <cmath>
#include <mutex>
#include <random>

namespace kavoro {

namespace {

struct SharedGenerator {
    std::mutex mutex;
    std::mt19937_64 engine{0};
    int seed = 0;
    bool haveSpare = false;
    double spare = 0.0;

    // The top 53 bits scaled by 2^-53: every value is a multiple of 2^-53 below 1.
    double uniformLocked() { return static_cast<double>(engine() >> 11) * 0x1.0p-53; }

    double gaussLocked() {
        if (haveSpare) {
            haveSpare = false;
            return spare;
        }
        double u, v, s;
        do {
            u = 2.0 * uniformLocked() - 1.0;
            v = 2.0 * uniformLocked() - 1.0;
            s = u * u + v * v;
        } while (s >= 1.0 || s == 0.0);
        const double f = std::sqrt(-2.0 * std::log(s) / s);
        spare = v * f;
        haveSpare = true;
        return u * f;
    }
};

// Built on first use, so that draws made while other libraries initialise find it ready.
SharedGenerator& shared() {
    static SharedGenerator g;
    return g;
}

// The finaliser of splitmix64: a bijection on 64-bit words with full avalanche.
quint64 mix64(quint64 z) {
    z += 0x9E3779B97F4A7C15ULL;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

} // namespace

double Random::Uniform() {
    SharedGenerator& g = shared();
    const std::lock_guard lock(g.mutex);
    return g.uniformLocked();
}

double Random::Gauss() {
    SharedGenerator& g = shared();
    const std::lock_guard lock(g.mutex);
    return g.gaussLocked();
}

double Random::LogNormal(double mean, double deviation) {
    if (mean <= 0.0) return 0.0;
    if (deviation == 0.0) return mean;
    // Parameters of the underlying normal: a log-normal of mean m and deviation s has
    // sigma^2 = ln(1 + s^2/m^2) and mu = ln m - sigma^2/2.
    const double ratio = deviation / mean;
    const double sigma2 = std::log1p(ratio * ratio);
    const double mu = std::log(mean) - 0.5 * sigma2;
    return std::exp(mu + std::sqrt(sigma2) * Gauss());
}

void Random::Seed(int seed) {
    SharedGenerator& g = shared();
    const std::lock_guard lock(g.mutex);
    // Sign-extended, so that negative seeds give their own sequences too.
    g.engine.seed(static_cast<std::uint64_t>(static_cast<std::int64_t>(seed)));
    g.seed = seed;
    g.haveSpare = false;
}

int Random::GetInfo() {
    SharedGenerator& g = shared();
    const std::lock_guard lock(g.mutex);
    return g.seed;
}

double Random::UniformAt(quint64 key, quint64 counter, quint64 seed) {
    // Each stage goes through a full-avalanche bijection, so neighbouring keys and
    // counters give unrelated words.
    const quint64 h = mix64(mix64(mix64(seed) ^ key) ^ counter);
    return static_cast<double>(h >> 11) * 0x1.0p-53;
}

} // namespace kavoro
