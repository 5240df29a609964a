#pragma once
// The library's random numbers as other parts and hosts see them.

namespace kavoro {

class IRandom {
public:
    // A standard normal deviate.
    virtual double gauss() = 0;
    // A uniform deviate on [0, 1).
    virtual double uniform() = 0;
    // Restarts the sequence; 0 stands for the default seed.
    virtual void setSeed(int seed) = 0;

protected:
    ~IRandom() = default;
};

} // namespace kavoro
