#pragma once
// Two doubles in one register, for the kernels that treat a vector's x and y alike.  Every
// operation works lane by lane, and each lane of an addition, product or comparison is the
// scalar operation of its component with the same rounding, so a kernel that takes x and y as
// a pair and z alone gives the bits of three scalar computations.

#include <cstdint>
#include <cstring>

namespace voduzavavedur::pair {

typedef double Pair __attribute__((vector_size(16)));
// A pair's lanes as bits; a comparison of pairs gives all ones in a lane where it holds.
typedef std::int64_t Mask __attribute__((vector_size(16)));

// The two doubles at p (any alignment).
[[gnu::always_inline]] inline Pair load(const double* p) {
    Pair v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The double at p and zero.
[[gnu::always_inline]] inline Pair loadOne(const double* p) { return Pair{*p, 0.0}; }
[[gnu::always_inline]] inline void store(double* p, Pair v) { std::memcpy(p, &v, sizeof v); }

[[gnu::always_inline]] inline Mask bits(Pair v) { return reinterpret_cast<Mask>(v); }
[[gnu::always_inline]] inline Pair fromBits(Mask m) { return reinterpret_cast<Pair>(m); }
// The lanes of a where the mask is set, of b elsewhere.
[[gnu::always_inline]] inline Pair select(Mask m, Pair a, Pair b) { return fromBits((bits(a) & m) | (bits(b) & ~m)); }
// |v| lane by lane.
[[gnu::always_inline]] inline Pair abs(Pair v) {
    return fromBits(bits(v) & Mask{0x7fffffffffffffff, 0x7fffffffffffffff});
}
// Both lanes v.
[[gnu::always_inline]] inline Pair both(double v) { return Pair{v, v}; }

} // namespace voduzavavedur::pair
