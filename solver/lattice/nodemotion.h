#pragma once
// The node motion kernel of the explicit mechanical scheme: every node turns the force summed
// on it by the springs into a new velocity (local non-viscous damping), optionally moves and
// stays inside the model box, advances its displacement records and leaves its accumulators
// holding the next step's applied loads and gravity.  Lattice::motion runs it over the node
// array in parallel chunks; everything it reads besides the nodes comes in one settings
// record filled once per motion step, so the per-node loop reads no model object.

#include "driver/latticematerialparameters.h"
#include "ostrel005_64/vect.h"
#include "pelmar005_64/accumulator.h"

#include <array>
#include <cstdint>
#include <vector>

namespace voduzavavedur {

class Node;

// The lattice's calibration source record: the nodes of a loading plane, whose summed
// vertical reaction the motion step stores as its load.  Created zeroed on first use.
struct SourcePlane {
    std::int32_t axis = 0;                 // 0, 1, 2: x, y, z
    kavoro::DVect point;                   // m, a point of the plane
    kavoro::DVect normal;                  // the plane normal
    double value1 = 0.0;                   // platen velocity given at set-up (m/s)
    double value2 = 0.0;                   // s, period of the velocity pulse; 0: constant velocity
    std::vector<std::int32_t> nodeIndices; // indices into the lattice's node array
    std::int32_t nodeCount = 0;            // length of nodeIndices
    double load = 0.0;                     // N, half the summed |Fz| of the fixed-z nodes
    // N, the summed |Fz| of the fixed-z nodes this process owns, exactly (of every node
    // without a decomposition); the whole model's load is half its sum over the processes.
    kavoro::Accumulator reaction;
};

// Run switches of the motion step that the driver sets per run or cycle.
struct MotionControls {
    bool positionUpdate = false;           // move nodes and confine them to the model box
    double platenSwitch = 0.0;             // non-zero applies the platen loads
    std::array<double, 4> platenLoads{};   // N: x first and second platen, y first and second
};

// Everything the kernel reads besides the nodes, gathered once per motion step.
struct NodeMotionSettings {
    double dt = 0.0;                       // s, the lattice's mechanical time step
    double massScale = 1.0;                // S, (fluid step / intrinsic step)^2 or 1
    double gravity = 0.0;                  // m/s2, magnitude along -z
    double resolution = 0.0;               // m
    double restitution = 0.25;             // wall bounce factor
    int looseNodeCriterion = 0;            // minimum intact springs a node keeps to rotate
    bool rotationalDof = false;
    bool positionUpdate = false;
    double platenSwitch = 0.0;
    std::array<double, 4> platenLoads{};   // N
    kavoro::DVect boxMin, boxMax;          // m, the model box
    std::int32_t sourceNodeCount = 0;      // non-zero: platen loads may apply, gravity is off
    const LatticeMaterialParameters::Row* materials = nullptr; // borrowed; indexed by material
    // Non-zero: a node whose restart mark (Node::restartMark) is this value holds the weight
    // that this motion would restart it with (RestartRecord); 0 reads every node's accumulators.
    std::uint8_t restartGeneration = 0;
};

// What the weights that the motion restarts the force accumulators with are made of, as of
// the last motion: the gravity it applied, the node masses of the material table and the
// count of material and resolution-factor writes.  While none of them changes, a node the
// motion marked holds the weight this motion would give it; each change starts a new
// generation of marks, so that older ones no longer count.
class RestartRecord {
public:
    // The generation for a motion under gravity (m/s2, 0 with a loading plane) with materials,
    // counting a new one when any input changed.  When the numbers run out, the marks of
    // nodes are cleared and they start again.
    std::uint8_t generationFor(double gravity, const LatticeMaterialParameters& materials, Node* const* nodes,
                               std::int64_t nodeCount);

private:
    std::uint64_t gravityBits_ = 0;
    std::uint64_t keyWrites_ = 0;
    std::vector<double> nodeMasses_;   // kg, by material
    std::uint8_t generation_ = 0;      // 0 before the first motion
};

// The fraction of the unbalanced force that local damping removes when it accelerates a node.
inline constexpr double kLocalDamping = 0.7;

// True when moveNodeChunk works a node's x, y and z in one register of four lanes (AVX), as
// this processor allows; else x and y as a pair and z alone.  The motion is the same bit for
// bit.  Process-wide; the setting is for tests and measurements, and on a processor without
// AVX it stays off.
bool motionInQuads();
void setMotionInQuads(bool on);

// True when a force-displacement step offered the motion may run it in its spring loop (see
// loopmotion.h); the nodes move the same bit for bit either way.  Process-wide, on by default;
// the setting is for tests and measurements.
bool motionInSpringLoop();
void setMotionInSpringLoop(bool on);

// Moves nodes[first, end) once (null entries are skipped) and adds to reaction |Fz| of every
// visited node whose z velocity is fixed.  Each node is touched only by this call.
void moveNodeChunk(Node* const* nodes, std::int64_t first, std::int64_t end, const NodeMotionSettings& s,
                   kavoro::Accumulator& reaction);

} // namespace voduzavavedur
