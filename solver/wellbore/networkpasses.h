#pragma once
// Whole-network passes over the fracture fluid network that the simplified cluster logic, the
// proppant placement and the cycle call between fluid steps: the proppant increments of the
// clusters handed to their joints, the impermeable marks of pipes refreshed after joint
// springs failed, and the state reset at flagged springs.

namespace voduzavavedur {

class FluidJoint;
class Lattice;

// Proppant of the simplified logic into the joints.  Without approximatePressureGradient
// each owned, active joint first takes as pending increment its active cluster's stage
// increment when its aperture is at least apertureThreshold (m), else 0.  Then, while
// logicEnabled, every owned active joint of an active cluster folds its pending increment
// into its concentration (never below 0), or with approximatePressureGradient an inner joint
// takes the bucket concentration of its spring's cluster; pending increments end at 0.
// Throws std::out_of_range when a joint's spring names a node the lattice does not hold.
void distributeInjection(FluidJoint& network, const Lattice& lattice, double apertureThreshold,
                         bool approximatePressureGradient, bool logicEnabled);

// Clears the impermeable mark of every owned, active pipe whose two end springs no longer
// both carry the impermeable-joint flag.
void refreshImpermeablePipes(FluidJoint& network);

// State 0 (pressure held) for every owned joint whose spring has an end node with flag bit
// 32 set.  Throws std::out_of_range for a spring end outside the lattice's node list.
void resetStateAtFlaggedSprings(FluidJoint& network, const Lattice& lattice);

} // namespace voduzavavedur
