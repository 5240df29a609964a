#pragma once
// What the joint-spring visits of a chunk keep between springs: the memo of the set-up values
// of the last plain visit, and the closed joints gathered to have their kernels computed four
// at a time in the lanes of AVX registers.

#include "lattice/intactspringarrays.h"
#include "lattice/jointprop.h"
#include "lattice/latticecontainers.h"
#include "ostrel005_64/vect.h"

#include <cstdint>
#include <vector>

namespace voduzavavedur {

class Node;
class SpringForceGather;
class SpringML;
struct MaterialRecord;

// The series stiffnesses of rock spring and joint that the last plain visit of a chunk
// computed, with the values they follow from, bit for bit.  Neighbouring springs of one joint,
// one material and one node spacing have the same, and a spring whose values match takes the
// stiffnesses from here instead of dividing for them again: the divisions are the longest
// chain of the kernel.  The stiffnesses are a function of these values alone, so a spring
// takes from here the bits it would compute, whatever was written between visits.
//
// Likewise the set-up values that follow from the end nodes' materials and resolution factors
// alone (while the chunk runs, the material tables and the step's factors stay as they are).
struct JointStiffnessMemo {
    // The end nodes' material indices and the bits of their resolution factors, as the values
    // below were worked out from them.
    std::int32_t material1 = 0;
    std::int32_t material2 = 0;
    std::uint64_t resolution1 = 0;
    std::uint64_t resolution2 = 0;
    bool nodesValid = false;       // false: nothing worked out yet
    bool bothAnisotropic = false;  // both end materials are anisotropic
    double rockStiffness = 0.0;    // N/m, the lattice form of the rock spring's stiffness
    double area = 0.0;             // m2, its cross-section

    // The bits of the rock spring's stiffness kn, the joint area and the spring's joint normal
    // and shear stiffnesses, as the stiffnesses below were computed from them.
    std::uint64_t normalStiffness = 0;
    std::uint64_t jointArea = 0;
    std::uint64_t jointNormalStiffness = 0;
    std::uint64_t jointShearStiffness = 0;
    bool valid = false;  // false: nothing computed yet
    double normalEffective = 0.0;  // N/m, rock spring and joint in series
    double shearEffective = 0.0;   // N/m

    // Every set-up value of the kernel, for the spring's joint block, face area, rock stiffness
    // and cross-section (bits) as they were worked out from.  A joint block's values change
    // only where the kernel writes them (a shared block never: its springs get one of their
    // own first), and a block is let go of only there, so blockValid is cleared at each of
    // those writes: while it holds, a spring with the same block holds the same values.  The
    // neighbouring springs of one joint set share one block until their joint opens or slips.
    const void* block = nullptr;
    std::uint64_t blockStiffness = 0;
    std::uint64_t blockArea = 0;
    std::uint64_t faceArea = 0;
    bool blockValid = false;  // false: nothing worked out, or a joint block written since
    double areaOfJoint = 0.0;       // m2
    double pressureArea = 0.0;      // m2
    double openingLimit = 0.0;      // N
    double cohesionLimit = 0.0;     // N
};

// What a joint spring's kernel works out before its forces: the joint's area, the area its pore
// pressure acts on, the series stiffnesses of rock spring and joint and the opening and
// cohesive shear limits.
struct JointValues {
    double jointArea;      // m2
    double pressureArea;   // m2
    double kj = 0.0;       // N/m3, the joint's softened normal stiffness (0 when the memo gave the rest)
    double knEff;          // N/m
    double ksEff;          // N/m
    double openingLimit;   // N
    double cohesionLimit;  // N
};

// Plain joint springs whose visits were checked (plainJointChecks) and whose joints are
// closed, gathered to have the rest of their visits computed four at a time: lane k of each
// array belongs to spring k.  What the lanes compute is the plain visit's span and the kernel's
// way for a closed joint that stays closed and within its shear limit, the arithmetic of
// plainJointSpan and jointSpringKernel term for term and in their order (each lane's
// operations round as the scalar ones), so a lane gives the visit's bits.
struct alignas(32) JointLanes {
    static constexpr int kSize = 4;

    double normalX[kSize], normalY[kSize], normalZ[kSize];  // the joint's normal, as its record has it
    double friction[kSize];       // the joint's friction coefficient
    double knEff[kSize];          // N/m
    double ksEff[kSize];          // N/m
    double pressureArea[kSize];   // m2
    double openingLimit[kSize];   // N
    double cohesionLimit[kSize];  // N
    // What the lanes leave: the force on end 2 (N) and its moment about the lever arm.
    double forceX[kSize], forceY[kSize], forceZ[kSize];
    double momentX[kSize], momentY[kSize], momentZ[kSize];
    // The end nodes, or in a chunk that reads the copy of the node states
    // (JointLaneChunk::states), their entries of it.
    using NodeState = IntactSpringArrays::RotatingNodeState;
    const Node* nodes1[kSize];
    const Node* nodes2[kSize];
    const NodeState* states1[kSize];
    const NodeState* states2[kSize];
    SpringML* springs[kSize];
    qsizetype positions[kSize];
    int count = 0;

    [[gnu::always_inline]] void add(SpringML* spring, qsizetype position, const Node* node1, const Node* node2,
                                    const JointProp& joint, const JointValues& values) {
        const int k = count++;
        normalX[k] = joint.normal.x();
        normalY[k] = joint.normal.y();
        normalZ[k] = joint.normal.z();
        friction[k] = joint.frictionAngle;
        knEff[k] = values.knEff;
        ksEff[k] = values.ksEff;
        pressureArea[k] = values.pressureArea;
        openingLimit[k] = values.openingLimit;
        cohesionLimit[k] = values.cohesionLimit;
        nodes1[k] = node1;
        nodes2[k] = node2;
        springs[k] = spring;
        positions[k] = position;
    }
    // add for a chunk that reads the copy of the node states: the ends' entries of it.
    [[gnu::always_inline]] void addFromStates(SpringML* spring, qsizetype position, const NodeState* state1,
                                              const NodeState* state2, const JointProp& joint,
                                              const JointValues& values) {
        states1[count] = state1;
        states2[count] = state2;
        add(spring, position, nullptr, nullptr, joint, values);
    }
    // Fills the lanes past count with copies of lane 0, whose results are not used.
    void padFromFirst() {
        for (int k = count; k < kSize; ++k) {
            for (double* a : {normalX, normalY, normalZ, friction, knEff, ksEff, pressureArea, openingLimit,
                              cohesionLimit})
                a[k] = a[0];
            nodes1[k] = nodes1[0];
            nodes2[k] = nodes2[0];
            states1[k] = states1[0];
            states2[k] = states2[0];
            springs[k] = springs[0];
            positions[k] = positions[0];
        }
    }
};

// The joint springs of one chunk of a spring loop that go the plain way (see
// Lattice::plainJointVisit): the memo of their set-up values, the closed joints waiting for
// their lanes, and what the visits of those that leave the lanes need.
struct JointLaneChunk {
    JointLanes lanes;
    JointStiffnessMemo memo;
    SpringForceGather* gather = nullptr;
    const std::vector<MaterialRecord>* materials = nullptr;
    const double* constants = nullptr;
    double resolution = 0.0;
    double dt = 0.0;            // s, the step's time step
    bool moments = false;       // the gather's slots take moments
    bool flatJoints = false;    // some flat joint exists (FlatJoint::anyExists)
    bool on = false;            // the step's joint springs may go the plain way, in lanes
    bool inOrder = false;       // the step sums directly: the lanes finish before other stores
    // The copy of the node states the lanes read their ends from (the one the intact springs
    // read, IntactSpringArrays::rotatingNodeStates), current for the step's spring loop; null:
    // the lanes read the nodes.
    const JointLanes::NodeState* states = nullptr;
};

} // namespace voduzavavedur
