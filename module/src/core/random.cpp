#include "core/random.h"

#include <cmath>

namespace kavoro3d {

Random* Random::global_ = nullptr;

Random::Random() { global_ = this; }

Random::~Random() {
    if (global_ == this)
        global_ = nullptr;
}

double Random::uniform() {
    // Each component is x <- a x mod m, computed by Schrage's decomposition m = a q + r so that
    // no product leaves 32 bits: (171, 30269) with q 177, r 2; (172, 30307) with q 176, r 35;
    // (170, 30323) with q 178, r 63.  C++ division truncates toward zero.
    state1_ = 171 * (state1_ % 177) - 2 * (state1_ / 177);
    if (state1_ < 0)
        state1_ += 30269;
    state2_ = 172 * (state2_ % 176) - 35 * (state2_ / 176);
    if (state2_ < 0)
        state2_ += 30307;
    state3_ = 170 * (state3_ % 178) - 63 * (state3_ / 178);
    if (state3_ < 0)
        state3_ += 30323;
    const double u = state1_ / 30269.0 + state2_ / 30307.0 + state3_ / 30323.0;
    return u - static_cast<double>(static_cast<qint32>(std::floor(u)));
}

double Random::gauss() {
    if (spareAvailable_) {
        spareAvailable_ = false;
        return spare_;
    }
    double a = 0.0;
    double b = 0.0;
    double s = 0.0;
    do {
        a = 2.0 * uniform() - 1.0;
        b = 2.0 * uniform() - 1.0;
        s = a * a + b * b;
    } while (s >= 1.0 || s == 0.0);
    const double f = std::sqrt(-2.0 * std::log(s) / s);
    spare_ = a * f;
    spareAvailable_ = true;
    return b * f;
}

void Random::setSeed(qint32 seed) {
    state2_ = seed == 0 ? default_seed : seed;
    state1_ = 1;
    state3_ = 3000;
    spareAvailable_ = false;
}

} // namespace kavoro3d
