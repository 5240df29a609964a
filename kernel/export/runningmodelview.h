#pragma once
// What the result exports read of a running model, gathered once per export: the model, its
// lattice, its history records, its fracture fluid network and the few lattice answers that
// the element interfaces do not carry.  The kernel fills it from the solver facade; tests
// fill it with a model made by hand.

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <functional>

namespace voduzavavedur {

class IFBoreholeContainer;
class IFJoint;
class IFJointContainer;
class IGlobal;
class IGrid;
class IHistoryContainer;
class ILattice;
class ISpring;
class LatticeInterface;

struct RunningModelView {
    const IGlobal* global = nullptr;              // null: no running model
    ILattice* lattice = nullptr;                  // null: no lattice
    const IHistoryContainer* histories = nullptr; // null: no history records
    const IFJointContainer* fluid = nullptr;      // null: no fracture fluid network
    IGrid* exportGrid = nullptr;                  // the model's export grid of zones, or null
    bool subLatticeActive = false;                // the model's sub-lattice runs
    const IGrid* subLatticeGrid = nullptr;        // the sub-lattice grid of zones, or null
    ILattice* subLattice = nullptr;               // the running sub-lattice (its grid's nodes), or null
    double subLatticeResolution = 0.0;            // m: the length a sub-lattice spring stands for
    // The export grid whose zones hold the sub-lattice's springs, made on first use (it may
    // throw kavoro::Exception); empty without a running sub-lattice.
    std::function<IGrid*()> subLatticeExportGrid;
    const IFBoreholeContainer* wellbore = nullptr; // null: no wellbore flow
    double proppantDensity = 0.0;                 // kg/m3
    bool mpiActive = false;                       // the run is distributed over MPI processes
    int rank = 0;                                 // this process's rank in a distributed run
    // The rank whose box holds a position (m); only in a distributed run.
    std::function<int(const kavoro::DVect&)> rankOfPoint;
    // The identifier of a fluid joint (by its local id) that is the same on every process.
    std::function<std::int64_t(std::int64_t)> fjointGlobalId;
    // A key of a fluid joint that orders the joints as one process lists them, the same on
    // every process (FluidJoint::creationOrder); only in a distributed run.
    std::function<std::int64_t(const IFJoint&)> fjointListingOrder;
    // The identifier of a sub-lattice node (by its grid index on this process) that is the same
    // on every process: its place in the whole grid; -1 for a node without one.
    std::function<std::int64_t(std::int64_t)> sbNodeGlobalId;
    // The index of a lattice node (by its local index) in the whole model, the same on every
    // process; only in a distributed run.
    std::function<std::int64_t(std::int64_t)> nodeGlobalId;
    // The index of a lattice spring (by its local index) in the whole model, the same on every
    // process; only in a distributed run.
    std::function<std::int64_t(std::int64_t)> springGlobalId;
    // Length a spring stands for (m): the lattice resolution at its ends.
    std::function<double(const ISpring&)> springResolution;
    // True for a spring whose fluid joint belongs to a perforation cluster (a connected crack).
    std::function<bool(const ISpring&)> isFluidSpring;
    // Identifier of a position (m) that is the same on every process; -1 outside the model box.
    std::function<std::int64_t(const kavoro::DVect&)> positionId;

    // The running model of the facade (every member empty or null without one).
    static RunningModelView of(const LatticeInterface& facade);
};

} // namespace voduzavavedur
