#pragma once
// Whole-network sums and searches over the fracture fluid network that the wellbore, the
// simplified cluster logic and the histories use between fluid steps: the network's flow
// totals, the four volume sums of every perforation cluster, and the nearest pipe or joint to
// a point.  Sums are gathered per worker thread without locks and combined in thread order,
// so they do not depend on how the chunks were handed out.

#include "ostrel005_64/vect.h"
#include "pelmar005_64/accumulator.h"

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace voduzavavedur {

class Clust;
class FJoint;
class FluidJoint;
class Lattice;
class Pipe;

// The network's totals of the last computeFlowTotals: inflows are negative or zero.
struct FlowTotals {
    double inflow = 0.0;  // m3/s
    double outflow = 0.0; // m3/s
    double volume = 0.0;  // m3
};

// Sums over the owned, active joints of network: the volume of joints with more than one pipe
// whose pressure lies strictly between 0 and 20 MPa, and the flow rates of joints whose state
// holds the pressure (positive ones into outflow, the rest into inflow).  The sums are exact
// and, over a decomposed network, those of every process's joints (collective then).  Stores
// them in totals and returns their flowImbalance.
double computeFlowTotals(FluidJoint& network, FlowTotals& totals);

// The relative imbalance of an inflow I (negative or zero) and an outflow O: |I + O| /
// max(|I|, O), near 0 for a balanced network; 1 when exactly one of I, O is zero, 0 when both
// are.
double flowImbalance(double inflow, double outflow);

// The pipe (not a ghost, with both ends) whose mean squared end distance to point is
// smallest, the earlier one on a tie; null when none qualifies.
Pipe* findNearestPipe(const FluidJoint& network, const kavoro::DVect& point);
// Files every joint of the network (ghosts included) in its cell of the network's grid;
// a joint filed already stays filed once.  Nothing happens while the grid has no cells.
void fillFJointGrid(FluidJoint& network);

// The per-cluster volume sums: volume, proppant volume, proppant amount and volume increment
// of every cluster of a lattice, over all fluid joints of all processes.  Keeps its per-thread
// tables and exchange buffers from call to call; the lattice's cluster list must not change
// while one is in use.
class ClusterVolumeSums {
public:
    // Rewrites the four sums of every cluster of lattice from network's owned, active joints
    // that carry a cluster; only joints with an aperture above apertureThreshold (m) count in
    // the proppant sums.  With innerJointsOnly (simplified logic with the approximate pressure
    // gradient), a joint without an upstream joint counts only when it is one of its
    // cluster's inner joints.  With MPI on, one collective call makes the sums global.
    void update(FluidJoint& network, Lattice& lattice, double apertureThreshold, bool innerJointsOnly);

    // One table's record: a cluster and the four sums in table order.  Fixed-point sums: which
    // thread takes which chunk varies from run to run, and the totals must not.
    struct Record {
        Clust* cluster = nullptr; // borrowed from the lattice
        kavoro::Accumulator proppantVolume;
        kavoro::Accumulator proppantAmount;
        kavoro::Accumulator volume;
        kavoro::Accumulator volumeIncrement;
    };
    // Whether update exchanges the sums over the MPI processes: by default what the facade
    // says (LatticeInterface::mpiOn); a decomposition without a facade sets it.
    void setMpiOn(std::optional<bool> on) { mpiOverride_ = on; }
    // The number of per-thread tables currently kept (0 before the first update).
    std::size_t tableCount() const { return tables_.size(); }

private:
    void prepareTables(const Lattice& lattice, std::size_t participants);

    std::vector<std::vector<Record>> tables_; // one per pool participant, lattice order
    // The four exact sums of every cluster, in table order, exchanged over the processes;
    // made at the first exchange.
    std::vector<kavoro::Accumulator> exchanged_;
    std::optional<bool> mpiOverride_;
};

} // namespace voduzavavedur
