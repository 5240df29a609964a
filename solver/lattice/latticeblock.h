#pragma once
// The parts of the lattice block of the model-state file that other subsystems own and hand
// in when the model driver saves or restores the lattice (Lattice::archive).

#include <functional>

namespace voduzavavedur {

class Archive;

struct LatticeBlockHooks {
    // Saves or restores the model driver's simplified-logic block, which stands between the
    // acoustic-emission events and the latency list.  Required.
    std::function<void(Archive&)> simplifiedLogic;
};

} // namespace voduzavavedur
