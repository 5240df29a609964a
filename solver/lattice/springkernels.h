#pragma once
// The work record of one spring visit in the force-displacement phase, and the per-thread list
// of springs found broken there.  A spring that breaks is not broken inside the kernel: it is
// recorded with a copy of its record, so that breakage, which changes the node neighbourhoods
// other threads read, runs after all chunks are done.

#include "lattice/spring.h"
#include "ostrel005_64/farray.h"
#include "ostrel005_64/vect.h"

namespace voduzavavedur {

class INode;
class Node;

// The inputs (filled from the end nodes and material tables) and outputs (written by a kernel,
// read by Lattice::applySpringForces) of one spring visit.  Reused for every spring of a chunk.
struct SpringMechRecord {
    SpringML* spring = nullptr;           // borrowed: the spring list owns it
    qsizetype position = -1;              // of spring in the lattice's spring list; -1 unknown
    int threadIndex = 0;                  // selects the thread's broken list and cluster row
    double area = 0.0;                    // m2, cross-section of the spring
    double normalStiffness = 0.0;         // N/m, kn
    double latticeStiffness = 0.0;        // N/m, kn by the lattice formula
    kavoro::DVect relativeVelocity;       // m/s, node 1 minus node 2
    bool thermalStrainOn = false;
    bool fluidCoupled = false;
    bool simplifiedFluidLogic = false;
    double thermalExpansion = 0.0;        // 1/degC
    double length = 0.0;                  // m
    kavoro::DVect normal;                 // unit, from node 2 towards node 1
    kavoro::DVect shearForce;             // N
    double normalForce = 0.0;             // N, tension positive
    double previousNormalForce = 0.0;     // N
    double tensileStrengthForce = 0.0;    // N
    double toughnessForce = 0.0;          // N
    double shearModulus = 0.0;            // Pa
    kavoro::DVect forceOnNode1;           // N, flat-joint springs
    kavoro::DVect forceOnNode2;           // N, flat-joint springs
    kavoro::DVect momentOnNode1;          // N m, flat-joint springs
    kavoro::DVect momentOnNode2;          // N m, flat-joint springs
    double strengthRatio = 0.0;           // UCS over tensile strength
    kavoro::DVect leverArm;               // m
    kavoro::DVect contactArm1;            // m, node 1 minus the contact point
    kavoro::DVect contactArm2;            // m, contact point minus node 2
    double effectiveNormalForce = 0.0;    // N, normal force plus the pore-pressure force
    double halfStiffnessFactor = 0.0;
    double areaScale = 0.0;               // m2
    // The running model's settings the intact kernel reads, taken once per pass by
    // Lattice::springRecordBase; a record made without it reads them from the model per visit.
    bool modelSettingsTaken = false;
    double pressureAreaFactor = 0.0;      // share of a facet that carries the crack's pressure
    int looseNodeCriterion = 0;           // intact springs a node keeps at least
    INode* node1 = nullptr;               // borrowed; set only for springs with a user model
    INode* node2 = nullptr;               // borrowed; set only for springs with a user model
    // A visit of a sub-lattice spring sets these and leaves spring null: the kernels then
    // update subLatticeSpring and take its end nodes from here (nodes of the sub-lattice grid,
    // not of the lattice that runs the kernel).
    SpringData* subLatticeSpring = nullptr;  // borrowed: its zone owns it
    Node* subLatticeNode1 = nullptr;         // borrowed: the sub-lattice grid owns it
    Node* subLatticeNode2 = nullptr;

    // The spring the kernels update.
    SpringData& target() const { return subLatticeSpring != nullptr ? *subLatticeSpring : *spring; }
};

// The settings of the running model (Global::instance) that the intact kernel reads, or their
// defaults while no model is current: the share of a Voronoi facet that carries the pore
// pressure of the crack behind it, and the intact springs a node keeps at least.
double runningPressureAreaFactor();
int runningLooseNodeCriterion();

// A spring found broken, with its record as it stood when the breakage was detected.
struct BrokenSpringEntry {
    SpringML* spring = nullptr;  // borrowed: the spring list owns it
    SpringMechRecord record;
};

// One thread's springs found broken during one step; most chunks stay within the inline room.
class BrokenSpringList : public kavoro::FArray<BrokenSpringEntry, 32> {
public:
    using kavoro::FArray<BrokenSpringEntry, 32>::FArray;
};

} // namespace voduzavavedur
