#pragma once
// A lattice spring as the acoustic-emission events see their members.

#include <cstdint>
#include <string>

class AE;

namespace voduzavavedur {

class ISpring {
public:
    // The spring's identifier from the lattice's spring counter; events store its low 32 bits.
    virtual std::uint64_t getId() const = 0;
    // Index of the first end node in the lattice's node table.
    virtual std::int64_t getEnd1() const = 0;
    // Index of the second end node in the lattice's node table.
    virtual std::int64_t getEnd2() const = 0;
    // Name of the joint set the spring crosses, as 8-bit text; empty when it crosses none.
    virtual std::string getJointName() const = 0;
    // The acoustic-emission event the spring currently belongs to, or null.
    virtual const AE* getEvent() const = 0;

protected:
    // Springs belong to their lattice and are never deleted through this interface.
    ~ISpring() = default;
};

} // namespace voduzavavedur
