#pragma once
// Random numbers: one process-wide generator for serial draws, and a stateless keyed
// generator for draws made inside parallel loops.

#include <QtGlobal>

namespace kavoro {

// The shared generator is a 64-bit Mersenne Twister (std::mt19937_64, whose output the
// C++ standard fixes bit for bit) behind a mutex, so any thread may draw; the values are
// handed out in one global sequence, whichever thread asks.  Normal and log-normal
// variates are derived here rather than by std:: distributions, so a seed gives the same
// numbers with any standard library.  At start-up the generator is seeded with 0.
class Random {
public:
    Random() = delete;

    // A uniform variate in [0, 1) with 53 random bits.
    static double Uniform();
    // A standard normal variate (Marsaglia's polar method; each accepted pair serves two calls).
    static double Gauss();
    // A log-normal variate whose own mean and standard deviation are the arguments.
    // A deviation of 0 returns the mean; a mean of 0 or less returns 0.
    static double LogNormal(double mean, double deviation);
    // Restarts the sequence from the given seed (and drops a pending normal variate).
    static void Seed(int seed);
    // The seed last given to Seed, 0 when it was never called.
    static int GetInfo();

    // A uniform variate in [0, 1) that depends only on its three arguments: a draw inside a
    // parallel loop keyed by element id (key) and draw number (counter) gives the same
    // value whatever the thread count or order.
    static double UniformAt(quint64 key, quint64 counter, quint64 seed);
};

} // namespace kavoro
