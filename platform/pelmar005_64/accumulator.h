#pragma once
// A summing cell whose sum does not depend on the order of its terms.
//
// The sum is kept as a signed 128-bit fixed-point integer: each term is rounded once to the
// accumulator's quantum (a power of two) and then added exactly, so a sum made by several
// threads in any order, or by several processes and combined, is bit-for-bit the sum made by
// one thread.  The quantum is 2^-64 by default (range about +-9.2e18, resolution 5.4e-20);
// in the integer mode of the configuration an accumulator is seeded with the limit of its
// quantity, and its quantum becomes the smallest power of two that still holds +-limit.

#include <QtGlobal>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#if defined(__x86_64__)
#include <emmintrin.h>
#endif

namespace kavoro {

class Accumulator {
    __extension__ typedef __int128 Fixed;
    __extension__ typedef unsigned __int128 UFixed;

public:
    // Process-wide settings of the accumulators, filled from the model description.
    struct Config {
        // 0 normal, 1 deterministic, 2 integer: the last seeds every new accumulator with the
        // limit of its quantity.  (The console's accumulation letters n, d and i.)
        enum AccumulationMode : int { Normal = 0, Deterministic = 1, Integer = 2 };
        // The limits in the order the model description gives them.
        enum Limit : int {
            AveragePipeLength = 0,
            UnbalancedFlowRate,
            MaximumFlowRate,
            FlowRate,
            ProppantConcIncrement,
            NodalForces,
            Moment,
            LimitCount
        };

        AccumulationMode mode = Normal;
        double limits[LimitCount] = {1000.0, 1000.0, 1000.0, 1000.0, 1000.0, 1e20, 1e20};

        bool operator==(const Config& o) const;
        bool operator!=(const Config& o) const { return !(*this == o); }
    };

    // The process-wide configuration; the model driver overwrites it on every initialisation.
    static Config config_;

    Accumulator() = default;

    // Sets the sum to 0 and the quantum to the default.
    void reset();
    // Gives the accumulator the quantum for values up to +-limit (limit > 0); the sum becomes 0.
    // The quantum is 2^-(126 - ceil(log2 limit)), which leaves a factor of two of headroom,
    // bounded to 2^-1022 .. 2^896.  A limit that is not a positive finite number resets.
    void seed(double limit);
    // Seeds from the process-wide configuration when it is in integer mode, else resets.
    void seedFromConfig(Config::Limit which);

    // Adds value (rounded to the quantum, ties to even).  Terms and sums beyond the range
    // saturate at the extreme of their sign; NaN counts as the positive extreme.
    [[gnu::always_inline]] void accumulate(double value) {
#if defined(__x86_64__)
        // toFixed's cases, told by the scaled value itself: a multiply, a mask and a compare
        // instead of taking the exponent apart.  Below 2^63 units the processor's conversion
        // rounds; from there to 2^127 units the scaled value is an integer, its mantissa moved
        // up.  Terms beyond the range, infinities and NaN (which fails both compares) take the
        // whole conversion out of line.
        const double scaled = value * scaleOf(shift_);
        const double magnitude = std::fabs(scaled);
        if (magnitude < 0x1p63) [[likely]] {
            addUnits(_mm_cvtsd_si64(_mm_set_sd(scaled)));
            return;
        }
        if (magnitude < 0x1p127) [[likely]] {
            addWholeUnits(scaled);
            return;
        }
        accumulateOther(value);
#else
        addSaturating(toFixed(value, shift_));
#endif
    }
    // Adds the exact sum of another accumulator with the same quantum.  One with another
    // quantum is added through its double value, so that sum is rounded.
    void accumulate(const Accumulator& other);
    // The sum as a double (correctly rounded).
    double toDouble() const {
        // A sum within 64 bits, the usual case: the conversion rounds it to nearest with ties to
        // even, and scaling by the quantum is exact, since every quantum a seed can choose
        // keeps a sum of at least one unit a normal double.
        if (hi_ == static_cast<std::int64_t>(lo_) >> 63)
            return static_cast<double>(static_cast<std::int64_t>(lo_)) *
                   std::bit_cast<double>(static_cast<std::uint64_t>(1023 - shift_) << 52);
        return wideToDouble();
    }
    // Sets the sum to value (rounded to the quantum).  Inline, as accumulate() is: the ghost
    // copies of a decomposed run set six sums of every ghost node from its owner's doubles
    // each step.
    [[gnu::always_inline]] void fromDouble(double value) { setFixed(toFixed(value, shift_)); }

    // The quantum as a power-of-two exponent: one unit of the sum is 2^-shift.
    int shift() const { return shift_; }
    // The raw fixed-point sum, for exchanging exact partial sums between processes.
    std::int64_t rawHigh() const { return hi_; }
    std::uint64_t rawLow() const { return lo_; }
    void setRaw(std::int64_t high, std::uint64_t low) { hi_ = high; lo_ = low; }

    bool operator==(const Accumulator& o) const { return hi_ == o.hi_ && lo_ == o.lo_ && shift_ == o.shift_; }

    // A run of terms for one accumulator, summed in registers: the run starts from the
    // accumulator's sum, rounds each term exactly as accumulate() rounds it and adds it with
    // the same overflow test, and hands the sum back once.  A loop that adds many terms to one
    // accumulator keeps the sum out of memory this way.  The accumulator must not change while
    // the run is open.
    class Run {
    public:
        explicit Run(const Accumulator& target)
            : sum_(target.fixed()),
              scale_(std::bit_cast<double>(static_cast<std::uint64_t>(1023 + target.shift_) << 52)),
              shift_(target.shift_) {}
        [[gnu::always_inline]] void add(double value) {
            any_ = true;
#if defined(__x86_64__)
            // toFixed's usual case, |value| * 2^shift < 2^63: scaling is exact and the
            // conversion rounds to nearest, ties to even.
            const double scaled = value * scale_;
            if (std::fabs(scaled) < 0x1p63) [[likely]] {
                const Fixed units = _mm_cvtsd_si64(_mm_set_sd(scaled));
                overflow_ |= __builtin_add_overflow(sum_, units, &sum_);
                return;
            }
#endif
            overflow_ |= __builtin_add_overflow(sum_, otherUnits(value, shift_), &sum_);
        }
        // Stores the run's sum in target, the accumulator it was opened on: the same bits as
        // accumulate() of every term in turn, since no addition of the run overflowed and so
        // none of those would have saturated.  False, leaving target as it was, when one did
        // overflow (or target has another quantum): the caller then adds the terms one by one,
        // saturating as they come.
        bool addTo(Accumulator& target) const {
            if (overflow_ || target.shift_ != shift_) return false;
            target.setFixed(sum_);
            return true;
        }
        // True before the first term.
        bool empty() const { return !any_; }

    private:
        // Any other term, rounded by toFixed itself; out of line, and without the run's
        // address, so that the run stays in registers.
        [[gnu::noinline]] static Fixed otherUnits(double value, int shift);

        Fixed sum_;
        double scale_;
        int shift_;
        bool overflow_ = false;
        bool any_ = false;
    };

private:
    static constexpr int kDefaultShift = 64;
    // The quanta a seed may choose.  At the finest, one unit (2^-1022) is still a normal double;
    // at the coarsest, the largest sum (2^127 units) is 2^1023 and still finite.  Within these
    // bounds toDouble scales by an exact power of two.
    static constexpr int kMinShift = -896;
    static constexpr int kMaxShift = 1022;
    // toFixed counts on infinities and NaNs (biased exponent 2047) leaving the range.
    static_assert(2047 - 1075 + kMinShift > 74);

    // value * 2^shift rounded to the nearest integer, ties to even, so the rounding of a term
    // does not depend on what it is added to.  Magnitudes beyond the 128-bit range, and
    // infinities, saturate to the extreme of their sign; NaN saturates to the positive extreme.
    [[gnu::always_inline]] static inline Fixed toFixed(double value, int shift);
    // toDouble of a sum beyond 64 bits.
    [[gnu::always_inline]] inline double wideToDouble() const;
    // The extreme of the sign of the double with the given bits; NaN gives the positive one.
    [[gnu::const]] static Fixed saturated(std::uint64_t bits);
    // Adds v to the sum, saturating instead of wrapping when the sum leaves the range.
    [[gnu::always_inline]] inline void addSaturating(Fixed v);
    // addSaturating of a term within 64 bits, on the two words of the sum: the sum's low word
    // takes the term with a carry into the high word, which takes the term's sign.  Only an
    // overflow of the high word saturates.
    [[gnu::always_inline]] inline void addUnits(std::int64_t units) {
        addWords(static_cast<std::uint64_t>(units), static_cast<std::uint64_t>(units >> 63));
    }
    // addSaturating of the term scaled, an integer of 2^63 up to 2^127 in magnitude (toFixed's
    // value for a term whose scaled value it is: a mantissa moved up by 11 to 74 bits).
    [[gnu::always_inline]] inline void addWholeUnits(double scaled);
    // addSaturating of the term with the words low and high.
    [[gnu::always_inline]] inline void addWords(std::uint64_t low, std::uint64_t high);
    // accumulate() of a term beyond the range, infinite or NaN; out of line, so that the
    // other cases stay short where accumulate() is inlined.
    [[gnu::noinline]] void accumulateOther(double value);
    // 2^shift as a double; exact for every quantum a seed can choose.
    static double scaleOf(int shift) { return std::bit_cast<double>(static_cast<std::uint64_t>(1023 + shift) << 52); }
    Fixed fixed() const { return static_cast<Fixed>((static_cast<UFixed>(static_cast<std::uint64_t>(hi_)) << 64) | lo_); }
    void setFixed(Fixed v) {
        lo_ = static_cast<std::uint64_t>(v);
        hi_ = static_cast<std::int64_t>(v >> 64);
    }

    std::uint64_t lo_ = 0;
    std::int64_t hi_ = 0;
    int shift_ = kDefaultShift;
};

inline Accumulator::Fixed Accumulator::toFixed(double value, int shift) {
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    const int exponent = static_cast<int>((bits >> 52) & 0x7FF);
    // |value| * 2^shift = m * 2^k, m the 53-bit mantissa below
    const int k = exponent + (exponent == 0) - 1075 + shift;
#if defined(__x86_64__)
    if (k <= 10) [[likely]] {
        // |value| * 2^shift < 2^63, the usual case: scaling by the power of two is exact (a
        // product too small to be a normal double is below half a unit and rounds to 0 either
        // way), and the processor's conversion to a 64-bit integer rounds to nearest with ties
        // to even, the rounding mode this program never changes.
        const double scaled = value * std::bit_cast<double>(static_cast<std::uint64_t>(1023 + shift) << 52);
        return static_cast<Fixed>(_mm_cvtsd_si64(_mm_set_sd(scaled)));
    }
#endif
    // A subnormal has no hidden bit and the scale of the smallest normal.
    const std::uint64_t mantissa = (bits & ((std::uint64_t(1) << 52) - 1)) | (std::uint64_t(exponent != 0) << 52);
    // Up to k = 74 the product stays below 2^127.  Infinities and NaNs have k > 74 for every
    // quantum a seed can choose, so they take this path too.
    if (k > 74 && (k >= 127 || (mantissa >> (127 - k)) != 0)) [[unlikely]]
        return saturated(bits);

    // Terms of mixed magnitudes fall on both sides of the quantum in random order, so both
    // cases go through the same branch-free code: for k < 0 the low bits are dropped with
    // rounding, for k >= 0 the mantissa moves up.  `below` masks the sign of k; the empty asm
    // hides from the optimiser that it comes from k, since it would otherwise turn the
    // selections back into a branch on the sign of k, which mispredicts on such terms.
    int below = k >> 31;
    asm("" : "+r"(below));
    const int lift = k & ~below;
    // The mantissa is doubled so that even k >= 0 drops one bit (a zero) and one rounding
    // formula serves all: x >> d rounded to nearest, ties to even, is
    // (x + 2^(d-1) - 1 + bit d of x) >> d.  Since mantissa < 2^53, every drop of 54 bits or more
    // leaves less than half a quantum, so the drop is capped to keep the shifts defined.
    const int drop = std::min(-k & below, 62) + 1;
    const std::uint64_t twice = mantissa << 1;
    const std::uint64_t units =
        (twice + ((std::uint64_t(1) << (drop - 1)) - 1) + ((twice >> drop) & 1)) >> drop;
    // units * 2^lift as one 64 x 64 -> 128-bit product: units <= 2^53, and when lift > 0 it is
    // the mantissa itself (< 2^53), so it takes up to 11 of the lift and 2^(lift - 11) fits.
    const int pre = std::min(lift, 11);
    const UFixed magnitude = static_cast<UFixed>(units << pre) * (std::uint64_t(1) << (lift - pre));
    // Two's complement negation without a branch: (x ^ m) - m with m all ones when negative.
    // Done on the two words, which the compiler keeps in registers.
    const std::uint64_t sign = static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) >> 63);
    std::uint64_t lo;
    const std::uint64_t borrow = __builtin_sub_overflow(static_cast<std::uint64_t>(magnitude) ^ sign, sign, &lo);
    const std::uint64_t hi = ((static_cast<std::uint64_t>(magnitude >> 64) ^ sign) - sign) - borrow;
    return static_cast<Fixed>((static_cast<UFixed>(hi) << 64) | lo);
}

inline double Accumulator::wideToDouble() const {
    // The sum v = hi * 2^64 + lo is at least 2^63 in magnitude here.  Its top word
    // q = floor(v / 2^d), with d the bits of hi beside its sign plus one, is a full signed word:
    // 2^62 <= |q| < 2^63 (for hi 0 or -1 that needs |v| >= 2^63, which is why the short sums
    // go the other way).  The bits below, when any is set, go into q's lowest bit: q or q + 1,
    // whichever is odd, lies between floor and ceiling of v / 2^d, and with 62 bits or more
    // that rounding to odd leaves the rounding of the 53 kept bits as it was, so the processor's
    // conversion of the word gives the correctly rounded double of the whole, in either sign
    // (no negation).  Scaling by the power of two is exact, since every quantum a seed can choose
    // keeps the product a normal finite double.
    const auto high = static_cast<std::uint64_t>(hi_);
    const std::uint64_t beside = high ^ static_cast<std::uint64_t>(hi_ >> 63);
    // 63 less the bits of hi beside its sign, 0 to 63; the low 1 keeps the count's operand
    // non-zero.
    const int lift = std::countl_zero((beside << 1) | 1);
    const std::uint64_t top = (high << lift) | ((lo_ >> 1) >> (63 - lift));
    const std::uint64_t sticky = (lo_ << lift) != 0 ? 1 : 0;
    return static_cast<double>(static_cast<std::int64_t>(top | sticky)) *
           std::bit_cast<double>(static_cast<std::uint64_t>(1023 + 64 - lift - shift_) << 52);
}

inline void Accumulator::addWholeUnits(double scaled) {
    // scaled = m * 2^lift with m the 53-bit mantissa and lift 11 to 74.  The mantissa, moved up
    // by 10 of the lift and given the sign, is a signed word x (|x| < 2^63); the 128-bit term is
    // x * 2^rest, rest = lift - 10 from 1 to 64: its high word x shifted right arithmetically,
    // its low word x shifted left, with no negation of two words and no test of the shift.
    const auto bits = std::bit_cast<std::uint64_t>(scaled);
    const int rest = static_cast<int>((bits >> 52) & 0x7FF) - 1085;
    const std::uint64_t moved = ((bits << 11) | (std::uint64_t(1) << 63)) >> 1;
    const std::uint64_t sign = static_cast<std::uint64_t>(static_cast<std::int64_t>(bits) >> 63);
    const auto x = static_cast<std::int64_t>((moved ^ sign) - sign);
    const auto high = static_cast<std::uint64_t>(x >> (64 - rest));
    const std::uint64_t low = (static_cast<std::uint64_t>(x) << (rest - 1)) << 1;
    addWords(low, high);
}

inline void Accumulator::addWords(std::uint64_t low, std::uint64_t high) {
#if defined(__x86_64__)
    // Added in place, add and add-with-carry; the processor's overflow flag is that of the
    // whole 128-bit sum.
    bool overflow;
    asm("addq %[low], %[lo]\n\tadcq %[high], %[hi]"
        : [lo] "+m"(lo_), [hi] "+m"(hi_), "=@cco"(overflow)
        : [low] "r"(low), [high] "r"(high));
    if (overflow) [[unlikely]] {
        // Both terms have the sign of the term when the sum overflows.
        const UFixed maxPositive = ~UFixed(0) >> 1;
        setFixed(static_cast<Fixed>(static_cast<std::int64_t>(high) < 0 ? maxPositive + 1 : maxPositive));
    }
#else
    addSaturating(static_cast<Fixed>((static_cast<UFixed>(high) << 64) | low));
#endif
}

inline void Accumulator::addSaturating(Fixed v) {
    Fixed sum;
    if (__builtin_add_overflow(fixed(), v, &sum)) {
        // Both terms have the same sign when the sum overflows.
        const UFixed maxPositive = ~UFixed(0) >> 1;
        sum = static_cast<Fixed>(v < 0 ? maxPositive + 1 : maxPositive);
    }
    setFixed(sum);
}

} // namespace kavoro
