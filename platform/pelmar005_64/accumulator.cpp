#include "accumulator.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace kavoro {

Accumulator::Config Accumulator::config_;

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
    if (!(limit > 0.0) || !std::isfinite(limit)) return;
    // limit = f * 2^e with f in [0.5, 1): ceil(log2(limit)) is e, or e - 1 when f is exactly 0.5.
    int e = 0;
    const double f = std::frexp(limit, &e);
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

double Accumulator::wideToDouble() const {
    const Fixed v = fixed();
    if (v == 0) return 0.0;
    const bool negative = v < 0;
    // Unsigned negation also gives the magnitude 2^127 of the most negative sum.
    const UFixed magnitude = negative ? UFixed(0) - static_cast<UFixed>(v) : static_cast<UFixed>(v);
    const std::uint64_t high = static_cast<std::uint64_t>(magnitude >> 64);
    const int bits = high != 0 ? 128 - std::countl_zero(high) : 64 - std::countl_zero(static_cast<std::uint64_t>(magnitude));

    // Keep the top 53 bits, rounding the rest to nearest with ties to even.
    std::uint64_t kept;
    int scale = 0;
    if (bits <= 53) {
        kept = static_cast<std::uint64_t>(magnitude);
    } else {
        scale = bits - 53;
        kept = static_cast<std::uint64_t>(magnitude >> scale);
        const UFixed rest = magnitude & ((UFixed(1) << scale) - 1);
        const UFixed half = UFixed(1) << (scale - 1);
        if (rest > half || (rest == half && (kept & 1) != 0)) ++kept; // 2^53 is still exact
    }
    // kept * 2^e is exact whenever it is a normal number; the product by the power of two,
    // built from its bits, is then the same as ldexp and much cheaper.
    const int e = scale - shift_;
    const double d = (e >= -1022 && e <= 1023 - 54)
                         ? static_cast<double>(kept) * std::bit_cast<double>(std::uint64_t(e + 1023) << 52)
                         : std::ldexp(static_cast<double>(kept), e);
    return negative ? -d : d;
}

Accumulator::Fixed Accumulator::saturated(std::uint64_t bits) {
    constexpr UFixed kMax = ~UFixed(0) >> 1;
    const bool nan = (bits & 0x7FFFFFFFFFFFFFFFull) > 0x7FF0000000000000ull;
    const bool negative = (bits >> 63) != 0 && !nan;
    return static_cast<Fixed>(negative ? kMax + 1 : kMax);
}

Accumulator::Fixed Accumulator::Run::otherUnits(double value, int shift) { return toFixed(value, shift); }

void Accumulator::fromDouble(double value) {
    // Zero (of either sign) is zero units at any quantum.
    if (value == 0.0) {
        lo_ = 0;
        hi_ = 0;
        return;
    }
    setFixed(toFixed(value, shift_));
}

} // namespace kavoro
