#pragma once
// Four doubles in one register (AVX), for the kernels that step four elements side by side.
// Every operation works lane by lane, and each lane of an addition, product, quotient, square
// root or comparison is the scalar operation with the same rounding, so a kernel that keeps the
// scalar order of its operations gives the bits of four scalar computations.  The helpers are
// built for AVX and inlined always: only code built for AVX may call them.

#include <immintrin.h>

namespace voduzavavedur::quad {

typedef double Quad __attribute__((vector_size(32)));

// All four lanes v.
[[gnu::always_inline, gnu::target("avx")]] inline Quad all(double v) { return Quad{v, v, v, v}; }

// The doubles at a, b, c and d, each loaded straight into its lane.
[[gnu::always_inline, gnu::target("avx")]] inline Quad at(const double& a, const double& b, const double& c,
                                                          const double& d) {
    const __m128d low = _mm_loadh_pd(_mm_load_sd(&a), &b);
    const __m128d high = _mm_loadh_pd(_mm_load_sd(&c), &d);
    return _mm256_insertf128_pd(_mm256_castpd128_pd256(low), high, 1);
}

// The two neighbouring doubles at a, b, c and d (a[0] a[1] and so on): the first of each in
// lanes of first, the second in lanes of second.
[[gnu::always_inline, gnu::target("avx")]] inline void twoAt(const double* a, const double* b, const double* c,
                                                             const double* d, Quad& first, Quad& second) {
    const __m256d ac = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(a)), _mm_loadu_pd(c), 1);
    const __m256d bd = _mm256_insertf128_pd(_mm256_castpd128_pd256(_mm_loadu_pd(b)), _mm_loadu_pd(d), 1);
    first = _mm256_unpacklo_pd(ac, bd);
    second = _mm256_unpackhi_pd(ac, bd);
}

// Lane by lane: mask's lanes (all ones or all zeros, as a comparison gives them) pick a, the
// others b.
[[gnu::always_inline, gnu::target("avx")]] inline Quad pick(Quad mask, Quad a, Quad b) {
    return _mm256_blendv_pd(b, a, mask);
}
// Lane by lane a > b, a != b (true where either is not a number, as the scalar test), a | b and
// a & b of masks.
[[gnu::always_inline, gnu::target("avx")]] inline Quad greater(Quad a, Quad b) {
    return _mm256_cmp_pd(a, b, _CMP_GT_OQ);
}
[[gnu::always_inline, gnu::target("avx")]] inline Quad notEqual(Quad a, Quad b) {
    return _mm256_cmp_pd(a, b, _CMP_NEQ_UQ);
}
[[gnu::always_inline, gnu::target("avx")]] inline Quad orMask(Quad a, Quad b) { return _mm256_or_pd(a, b); }
[[gnu::always_inline, gnu::target("avx")]] inline Quad andMask(Quad a, Quad b) { return _mm256_and_pd(a, b); }
// Bit k set where lane k of mask is set.
[[gnu::always_inline, gnu::target("avx")]] inline int lanes(Quad mask) { return _mm256_movemask_pd(mask); }
[[gnu::always_inline, gnu::target("avx")]] inline Quad sqrt(Quad v) { return _mm256_sqrt_pd(v); }

// The components x, y and z of four elements (lane k element k) as four vectors (x, y, z, +0),
// one an element: out[k] holds element k.
[[gnu::always_inline, gnu::target("avx")]] inline void byElement(Quad x, Quad y, Quad z, Quad out[4]) {
    const __m256d zero = _mm256_setzero_pd();
    const __m256d xyEven = _mm256_unpacklo_pd(x, y);    // x0 y0 x2 y2
    const __m256d xyOdd = _mm256_unpackhi_pd(x, y);     // x1 y1 x3 y3
    const __m256d zEven = _mm256_unpacklo_pd(z, zero);  // z0 0 z2 0
    const __m256d zOdd = _mm256_unpackhi_pd(z, zero);   // z1 0 z3 0
    out[0] = _mm256_permute2f128_pd(xyEven, zEven, 0x20);
    out[1] = _mm256_permute2f128_pd(xyOdd, zOdd, 0x20);
    out[2] = _mm256_permute2f128_pd(xyEven, zEven, 0x31);
    out[3] = _mm256_permute2f128_pd(xyOdd, zOdd, 0x31);
}

// Writes the x, y and z of four neighbouring elements (lane k element k) to the twelve doubles
// at p in element order: x0 y0 z0 x1, y1 z1 x2 y2, z2 x3 y3 z3.  With stream they are written
// past the cache in 16-byte pieces, which needs p on 16 bytes.
[[gnu::always_inline, gnu::target("avx")]] inline void putThree(double* p, bool stream, Quad x, Quad y, Quad z) {
    const __m256d xyEven = _mm256_unpacklo_pd(x, y);     // x0 y0 x2 y2
    const __m256d zxCross = _mm256_shuffle_pd(z, x, 0xa); // z0 x1 z2 x3
    const __m256d yzOdd = _mm256_unpackhi_pd(y, z);      // y1 z1 y3 z3
    const __m256d first = _mm256_permute2f128_pd(xyEven, zxCross, 0x20);
    const __m256d middle = _mm256_blend_pd(yzOdd, xyEven, 0xc);
    const __m256d last = _mm256_permute2f128_pd(zxCross, yzOdd, 0x31);
    if (stream) {
        _mm_stream_pd(p, _mm256_castpd256_pd128(first));
        _mm_stream_pd(p + 2, _mm256_extractf128_pd(first, 1));
        _mm_stream_pd(p + 4, _mm256_castpd256_pd128(middle));
        _mm_stream_pd(p + 6, _mm256_extractf128_pd(middle, 1));
        _mm_stream_pd(p + 8, _mm256_castpd256_pd128(last));
        _mm_stream_pd(p + 10, _mm256_extractf128_pd(last, 1));
    } else {
        _mm256_storeu_pd(p, first);
        _mm256_storeu_pd(p + 4, middle);
        _mm256_storeu_pd(p + 8, last);
    }
}

} // namespace voduzavavedur::quad
