#pragma once
// The library's reproducible random numbers: uniform deviates from the three-component
// Wichmann-Hill generator in exact 32-bit integer arithmetic, and normal deviates from the
// polar form of the Box-Muller transform.  One instance, made by the host; copies carry on
// the same sequence on their own.

#include "core/irandom.h"

#include <QtGlobal>

namespace kavoro3d {

class Random : public kavoro::IRandom {
public:
    static constexpr qint32 default_seed = 10000;

    // Becomes the library's generator, at the start of the default sequence.
    Random();
    // A copy of the whole state, spare deviate included; the copy is not the library's generator.
    Random(const Random& other) = default;
    Random& operator=(const Random& other) = default;
    virtual ~Random();

    static Random& instance() { return *global_; }
    static bool exists() { return global_ != nullptr; }

    // Normal deviates come in pairs: every second call returns the one kept from the call before.
    double gauss() override;
    double uniform() override;
    // Only the second component's start value depends on the seed; 0 gives the default seed.
    // A waiting normal deviate is dropped.
    void setSeed(qint32 seed) override;

private:
    static Random* global_;

    bool spareAvailable_ = false;
    double spare_ = 0.0;
    qint32 state1_ = 1;
    qint32 state3_ = 3000;
    qint32 state2_ = default_seed;
};

} // namespace kavoro3d
