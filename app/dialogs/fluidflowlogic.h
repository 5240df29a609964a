#pragma once
// The state that the "activate fluid flow logic" switch of a lattice reset turns over: the
// running model's full fluid-flow logic, which is on while no model runs.

#include "kernel/kernel.h"

inline bool fluidFlowLogicActive() {
    const voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    return kernel == nullptr || kernel->isFluidFlowLogicActive();
}
