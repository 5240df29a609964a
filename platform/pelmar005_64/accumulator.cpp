/*
 * Holds the shared configuration and the less frequent paths of the accumulator: choosing a
 * quantum, merging sums and saturating. A quantum is fixed at seeding, so later changes to config_
 * leave existing accumulators alone.
 */
#include "accumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kavoro {

Accumulator::Config Accumulator::config_;

// Limits count even when the mode does not use them.
bool Accumulator::Config::operator==(const Config& o) const {
    return mode == o.mode && std::equal(std::begin(limits), std::end(limits), std::begin(o.limits));
}

void Accumulator::reset() {
    lo_ = 0;
    hi_ = 0;
    shift_ = kDefaultShift;
}

void Accumulator::seed(double limit) {
    reset();
    // Written as a negation so that NaN is rejected too.
    if (!(limit > 0.0) || !std::isfinite(limit)) return;
    // limit = f * 2^e with f in [0.5, 1): ceil(log2(limit)) is e, or e - 1 when f is exactly 0.5.
    int e = 0;
    const double f = std::frexp(limit, &e);
    // A limit of 1000 is about 0.977 * 2^10, giving shift 116; 1024 is 0.5 * 2^11, so e - 1 gives
    // 116 as well.
    const int ceilLog2 = f == 0.5 ? e - 1 : e;
    // +-limit then uses at most 2^126 of the 2^127 units: a factor of two of headroom.
    shift_ = std::clamp(126 - ceilLog2, kMinShift, kMaxShift);
}

void Accumulator::seedFromConfig(Config::Limit which) {
    if (config_.mode == Config::Integer && which >= 0 && which < Config::LimitCount)
        seed(config_.limits[which]);
    else
        reset();
}

void Accumulator::accumulate(const Accumulator& other) {
    if (other.shift_ == shift_)
        addSaturating(other.fixed());
    else
        accumulate(other.toDouble());
}

void Accumulator::accumulateOther(double value) { addSaturating(toFixed(value, shift_)); }

Accumulator::Fixed Accumulator::saturated(std::uint64_t bits) {
    constexpr UFixed kMax = ~UFixed(0) >> 1;
    // Without the sign bit, NaN patterns lie above infinity's.
    const bool nan = (bits & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
    const bool negative = (bits >> 63) != 0 && !nan;
    return static_cast<Fixed>(negative ? kMax + 1 : kMax);
}

Accumulator::Fixed Accumulator::Run::otherUnits(double value, int shift) { return toFixed(value, shift); }

} // namespace kavoro
