#pragma once
// Four vectors side by side in AVX registers (quad::Quad), for kernels that step four elements
// at a time with the scalar operations of kavoro::DVect, lane by lane and in the same order of
// terms, so that each lane gives the bits of the scalar computation.  Built for AVX and inlined
// always: only code built for AVX may call them.

#include "lattice/doublequad.h"
#include "ostrel005_64/vect.h"

#include <immintrin.h>

#include <cstddef>
#include <utility>

namespace voduzavavedur::quad {

// Calls f(0), ..., f(3), each lane spelt out.
template <class F>
[[gnu::always_inline, gnu::target("avx")]] inline void forLanes(F&& f) {
    [&]<std::size_t... k>(std::index_sequence<k...>) __attribute__((always_inline, target("avx"))) { (f(k), ...); }
    (std::make_index_sequence<4>());
}
// True when f(k) holds for every lane k, tested in lane order.
template <class F>
[[gnu::always_inline, gnu::target("avx")]] inline bool allLanes(F&& f) {
    return [&]<std::size_t... k>(std::index_sequence<k...>) __attribute__((always_inline, target("avx"))) {
        return (f(k) && ...);
    }(std::make_index_sequence<4>());
}

// Three components of four vectors, one vector per lane, with the operations of kavoro::DVect
// in its order of terms.
struct QuadVect {
    Quad x, y, z;

    // The vectors a, b, c and d: x and y of two vectors at a time, z one by one.
    [[gnu::always_inline, gnu::target("avx")]] static QuadVect of(const kavoro::DVect& a, const kavoro::DVect& b,
                                                                  const kavoro::DVect& c, const kavoro::DVect& d) {
        QuadVect q;
        quad::twoAt(&a.x(), &b.x(), &c.x(), &d.x(), q.x, q.y);
        q.z = quad::at(a.z(), b.z(), c.z(), d.z());
        return q;
    }
    // The vector field() of each of items[0] to items[3].
    template <class T>
    [[gnu::always_inline, gnu::target("avx")]] static QuadVect ofEach(const T* const* items,
                                                                      const kavoro::DVect& (T::*field)() const) {
        return of((items[0]->*field)(), (items[1]->*field)(), (items[2]->*field)(), (items[3]->*field)());
    }
    // The vector member field of each of items[0] to items[3].
    template <class T>
    [[gnu::always_inline, gnu::target("avx")]] static QuadVect ofEach(const T* const* items,
                                                                      const kavoro::DVect T::*field) {
        return of(items[0]->*field, items[1]->*field, items[2]->*field, items[3]->*field);
    }
    [[gnu::always_inline, gnu::target("avx")]] QuadVect operator+(const QuadVect& o) const {
        return {x + o.x, y + o.y, z + o.z};
    }
    [[gnu::always_inline, gnu::target("avx")]] QuadVect operator-(const QuadVect& o) const {
        return {x - o.x, y - o.y, z - o.z};
    }
    [[gnu::always_inline, gnu::target("avx")]] QuadVect operator*(Quad s) const { return {x * s, y * s, z * s}; }
    [[gnu::always_inline, gnu::target("avx")]] QuadVect operator/(Quad s) const { return {x / s, y / s, z / s}; }
    [[gnu::always_inline, gnu::target("avx")]] Quad dot(const QuadVect& o) const {
        return x * o.x + y * o.y + z * o.z;
    }
    [[gnu::always_inline, gnu::target("avx")]] QuadVect cross(const QuadVect& o) const {
        return {y * o.z - z * o.y, z * o.x - x * o.z, x * o.y - y * o.x};
    }
    // sqrt(x x + y y + z z), as mag() sums it.
    [[gnu::always_inline, gnu::target("avx")]] Quad mag() const { return quad::sqrt(x * x + y * y + z * z); }
    [[gnu::always_inline, gnu::target("avx")]] kavoro::DVect lane(std::size_t k) const { return {x[k], y[k], z[k]}; }
    // Writes lane 0 to a, lane 1 to b, lane 2 to c and lane 3 to d, component by component: x
    // and y of each as one pair, z alone.
    [[gnu::always_inline, gnu::target("avx")]] void storeTo(kavoro::DVect& a, kavoro::DVect& b, kavoro::DVect& c,
                                                            kavoro::DVect& d) const {
        const __m256d xyEven = _mm256_unpacklo_pd(x, y); // x0 y0 x2 y2
        const __m256d xyOdd = _mm256_unpackhi_pd(x, y);  // x1 y1 x3 y3
        const __m128d zLow = _mm256_castpd256_pd128(z);
        const __m128d zHigh = _mm256_extractf128_pd(z, 1);
        _mm_storeu_pd(&a.x(), _mm256_castpd256_pd128(xyEven));
        _mm_storel_pd(&a.z(), zLow);
        _mm_storeu_pd(&b.x(), _mm256_castpd256_pd128(xyOdd));
        _mm_storeh_pd(&b.z(), zLow);
        _mm_storeu_pd(&c.x(), _mm256_extractf128_pd(xyEven, 1));
        _mm_storel_pd(&c.z(), zHigh);
        _mm_storeu_pd(&d.x(), _mm256_extractf128_pd(xyOdd, 1));
        _mm_storeh_pd(&d.z(), zHigh);
    }
};

[[gnu::always_inline, gnu::target("avx")]] inline QuadVect pick(Quad mask, const QuadVect& a, const QuadVect& b) {
    return {quad::pick(mask, a.x, b.x), quad::pick(mask, a.y, b.y), quad::pick(mask, a.z, b.z)};
}

} // namespace voduzavavedur::quad
