#pragma once
// The sub-lattice of a running model: a finer lattice kept beside the main one in the zones of
// its grid.  It is a Lattice (whose node queries answer from the grid), owns the grid, holds the
// sub-lattice settings taken from the model description and the joint-property records that
// the main lattice and the sub-lattice share, and saves and restores its block of the
// model-state file.
//
// The running model owns at most one; it exists even while the sub-lattice is off (inactive,
// no zones).  Everything runs on the thread that drives the model.

#include "lattice/lattice.h"
#include "ostrel005_64/cube.h"
#include "sublattice/isublattice.h"

#include <QMap>
#include <QPair>

#include <functional>
#include <memory>
#include <vector>

namespace voduzavavedur {

class Archive;
class FJointList;
class Global;
class GridSB;
class JointProp;
class ModelData;
class NodeSB;
class SpringSB;
class ZoneSB;
struct ZoneActivation;

// Mass scaling factor of the sub-lattice nodes, shared by the whole solver library: the
// sub-lattice time-step update sets it, the sub-lattice motion uses it, the model-state file
// keeps it.
extern double sbMassScale;

class SBLattice final : public Lattice, public ISubLattice {
public:
    // An inactive sub-lattice of resolution 1 m with an empty grid, reporting to output (not
    // owned, may be null), whose zones give their new springs first forces with updateSpring
    // in kInitialMode.
    explicit SBLattice(kavoro::IKernelOutput* output);
    // Reports "Destructing Sub-Lattice", then deletes the grid with its zones, faces, nodes and
    // springs; the lattice part deletes the joint-property records.
    ~SBLattice() override;

    // ---- ILattice: the node queries answer from the grid ----
    int getNodeCount() const override;
    // The grid node at index as its interface; null for a removed node.  Not range checked.
    INode* getNode(int index) const override;
    NodeArray& getNodes() override;
    const NodeArray& getNodes() const override;
    // Whether a crack of the sub-lattice is connected to the fluid network: false for a spring
    // that is not a sub-lattice spring, else SpringSB::touchesFluid.
    bool isFluidSpring(const ISpring& spring) const;

    // ---- ISubLattice ----
    const IGrid* grid() const override;
    int gridNodeCount() const override;
    // The sub-lattice springs made so far: the grid's next spring id minus 1.
    int gridSpringCount() const override;
    const NodeArray* gridNodes() const override;

    // ---- Settings ----
    // Takes the sub-lattice settings of model: the resolution (cm, or ft with field units, to
    // m), the active switch and the DXF-seam switch.
    void takeSettings(const ModelData& model);
    double resolution() const { return resolution_; }
    bool active() const { return active_; }
    bool addDxfSeamsWithNeighborInfo() const { return addDxfSeamsWithNeighborInfo_; }
    // The level number: the mechanical sub-steps the sub-lattice has run since its zones were
    // last cleared.  The intact-spring kernel holds sub-lattice facets below their toughness
    // while it is at most 50 (the zones switched on settle under the main lattice's
    // displacement field) and lets them break at their toughness after that.  It is not kept
    // in the model-state file: a restored sub-lattice settles again.
    int levelNumber() const { return levelNumber_; }
    // Counts one mechanical sub-step of the active zones.
    void countMechanicalStep() { ++levelNumber_; }
    GridSB& gridSB() { return *grid_; }
    const GridSB& gridSB() const { return *grid_; }
    // Edge of one zone (m): the longest side of the main lattice's node-brick box (z only
    // when it is longer than both x and y) scaled from the brick's 0.2 m spacing to the
    // sub-lattice resolution.
    double zoneEdge(const Lattice& mainLattice) const;

    // ---- Grid ----
    // Builds the grid for model over global's lattice: zones of zoneEdge over the sub-lattice
    // extent, nodes from replicas of the lattice's node brick at this sub-lattice's resolution
    // (each with the material of the description's rock and the resolution factor against
    // global's), the connectivity graph and the node cell space.  Every zone starts off.  A
    // failure leaves the grid empty and throws kavoro::Exception "Sub-lattice grid error
    // creating Nodes And Connectivity Graph: " with the reason (a rock missing from the
    // material table among them).
    void buildGrid(const ModelData& model, Global& global);

    // ---- Shared joint records ----
    // The record of (jointNumber, jointId), made with the initial values of a new record and
    // appended to the joint-property list when there is none yet; index receives its position
    // in that list.
    JointProp* findOrCreateJointProp(int jointNumber, int jointId, int* index);
    // The record of the joint (jointNumber, jointId) given the values of a new joint record
    // (Lattice::fillJointProp): the joint insertion of a zone switched on makes its records
    // here, one per joint, which every zone's springs share.
    JointProp* sharedJointProp(const kavoro::DVect& normal, double frictionAngle, double cohesion,
                               double tensileStrength, int jointNumber, const JointSetStat& set,
                               const std::string& jointSetName, std::uint32_t jointId, bool imperial);

    // ---- Zone switching from the running model (sbzones.cpp) ----
    // What a zone switched on now takes from global: this sub-lattice's resolution and shared
    // joint records, the main lattice with its node cell space, nodes and resolution, the
    // in-situ stress of the description the lattice keeps with the material table, and the
    // initial spring update set below.  Without a main lattice only the resolution and the
    // update are filled.
    ZoneActivation activationContext(const Global& global);
    // The initial-mode spring update that every zone switched on runs for its new springs
    // (see ZoneActivation::initialSpringUpdate); updateSpring in kInitialMode unless replaced.
    void setInitialSpringUpdate(std::function<void(SpringSB&, NodeSB&, NodeSB&)> update);
    // Replaces the joint records by copies of mainJoints, in order, each at its position in
    // the new list; the lookup keeps the last of records with the same (joint number, joint
    // id).  Springs of the zones move to the copy of their joint, or lose their joint when
    // mainJoints has none like it.  Then every zone is relinked to global's lattice (its nodes'
    // links and its springs' lattice-spring lists, ZoneSB::relink) and every broken
    // sub-lattice spring breaks the main-lattice springs it stands in for.
    void adoptJointProps(const std::vector<JointProp*>& mainJoints, const Global& global);
    // Gives every process of a decomposed model the same joint-property list: the records of
    // all processes, ordered by (joint number, joint id), each process keeping its own record
    // objects (so its springs keep theirs) and copying the ones it lacks from mainJoints, the
    // main lattice's records, which every process holds whole.  A process makes records only
    // for the joints its own springs cross, so without this the file's list (rank 0's) would
    // not be the one the other processes' springs are numbered in.  Collective; throws
    // kavoro::Exception on every process when a record is missing from some process's
    // mainJoints.
    void agreeJointPropsAcrossRanks(const std::vector<JointProp*>& mainJoints);
    // Every zone off and without springs; zones, faces and nodes stay.  The level number
    // starts again from 0.
    void clearZones();
    // Every zone off (mode 0) or on (any other mode), in index order, with context; returns
    // the springs the switching made.  In a distributed run the communicator's sub-lattice
    // work lists are then rebuilt (the springs registered themselves as they were made).
    int setAllZonesActive(int mode, const ZoneActivation& context);
    // Switches the zones that meet box on or off with context; false when box meets none.
    // In a distributed run the communicator's sub-lattice work lists are then rebuilt.
    // When this is the current model's sub-lattice, its time step is then brought together
    // with the model's (updateSubLatticeTimestep).
    bool activateZonesInBox(const kavoro::Cube<double>& box, bool active, const ZoneActivation& context);

    // ---- Step: zone requests and activation (sbstep.cpp) ----
    // The request pass of a mechanical sub-step over the running model's fluid network and
    // lattice; nothing while the sub-lattice is off or the model has no fluid network.  In a
    // distributed run the requests are then shared (shareZoneRequests), so that every process
    // switches the same zones on; every process takes part, also one without requests.
    void requestZones();
    // The request pass over joints, whose springs end at nodes of latticeNodes: every joint
    // that the list does not report as a ghost copy and whose cluster is active requests the
    // zones meeting the cube of half-width 1.5 |p1 - p2| around the midpoint of its spring's
    // end nodes p1, p2; each request adds one to the zone's strained-spring count (an active
    // zone is counted too).  Joints without a spring, with an end outside latticeNodes, or
    // whose spring its joint set keeps out of the sub-lattice are skipped.  Runs on the pool's workers; returns the number of distinct inactive zones
    // requested, whose indices, ascending, go to requested when given.  The requests are not
    // shared between processes.
    int requestZones(FJointList& joints, const NodeArray& latticeNodes, std::vector<int>* requested = nullptr);
    // Gathers the zone indices every process requested (its own in requested) and adds one
    // request to each distinct zone among them, so that a zone requested anywhere is switched
    // on everywhere.  Indices outside the grid are passed over.  Collective (world
    // communicator); a failed MPI call ends the job with a report.
    void shareZoneRequests(const std::vector<int>& requested);
    // The activation pass with the running model's lattice links and the facade's event
    // check; true when some zone is active afterwards (on some process of a distributed run,
    // so that all of them run the rest of the sub-step together).  When a zone was switched
    // on (on any process of a distributed run, which all learn it together) the time step is
    // brought together with the model's; in a distributed run the communicator's sub-lattice
    // lists are rebuilt first and the sub-lattice ghosts exchanged last.  Collective in a
    // distributed run.
    bool activateRequestedZones();
    // The activation pass: in index order, every inactive zone with at least one request is
    // switched on (ZoneSB::setActive with context), after which checkEvents is called; every
    // zone's strained-spring and total-spring counts are zeroed as the loop passes it.
    // checkEvents is also called after every 100 zones.  A false answer ends the loop after
    // the current zone; the zones not reached keep their requests.  When a zone was switched
    // on, the interface marks are recomputed.  Returns whether some zone the loop reached is
    // active.  A failure of a switch-on passes to the caller; that zone stays off.
    bool activateRequestedZones(const ZoneActivation& context, const std::function<bool()>& checkEvents);
    // Recomputes the interface mark of every node of every active zone: set when the node is
    // listed on the zone's own side of a boundary face (one active side) of the zone, else
    // cleared.  Nodes of inactive zones keep their marks.
    void markInterfaceNodes();
    // Runs f once per zone on the workers of the global thread pool, one zone handed out at a
    // time; a failure inside f is rethrown here after every worker stopped.
    void runZoneLoop(const std::function<void(ZoneSB&)>& f);

    // ---- Mechanics of a sub-step (sbmechanics.cpp) ----
    // The zone passes below run on the workers of the global thread pool and skip inactive
    // zones.  A node's reference position is its position less its total displacement, which
    // the motion pass moves together with the position.  The forms without a model argument
    // work on the current model (Global::instance) and do nothing without one or its lattice.
    //
    // Relative motion of a spring update: the step's velocities (velocity mode), or the
    // stretch of the spring from its ends' reference positions (initial mode, any other value:
    // the first forces of a spring made by a zone switch-on).
    static constexpr int kVelocityMode = 0;
    static constexpr int kInitialMode = 1;
    // Gives every interface node of an active zone (listed on its side of a boundary face)
    // the velocity 0.2 (a - u) / dt that closes a fifth of the gap in one step between its
    // total displacement u and the link-weighted mean a of the total displacements of its
    // main-lattice nodes in latticeNodes (weight 1 / distance, at most 10000); 0 when dt is
    // not above 0.  Throws std::out_of_range ("invalid vector<T> subscript") for a link past
    // latticeNodes.
    void interpolateInterfaceVelocities(const NodeArray& latticeNodes, double dt);
    void interpolateInterfaceVelocities();
    // Updates the force of every spring of every active zone, in the zone's order, with
    // updateSpring in velocity mode; a spring with an interface end node is unbreakable for
    // the pass (the mark is cleared otherwise).  Springs another process owns, inactive ones
    // and those with an end node out of the mechanics are skipped.
    void forceDisplacement(Global& global);
    void forceDisplacement();
    // A spring of this process that broke in the force pass and counted itself near its
    // mapped lattice springs (SpringSB::countBrokenNearParents).  Safe from several threads.
    void noteCountedBreak(const SpringSB& spring, double spacing);
    // In a distributed run, after the force pass: a lattice spring at a box face is computed on
    // both sides, but the sub-lattice springs near it may break on one side only, where they
    // are computed.  Every process tells every other the breaks it noted, as (end-node global
    // ids, lattice spring global id); each one counts those it did not note itself on the
    // lattice springs it holds, once per break, so that both sides of a face spring hold the
    // same count and decide its breakage alike.  Collective; the notes are cleared.
    void shareCountedBreaks(Global& global);
    // Updates spring between a and b with the main lattice's kernels, time step and kernel
    // settings of global and adds its force (and, with rotations, moments) to the nodes'
    // sums under their locks.  Nothing for an inactive spring or an end node out of the
    // mechanics.
    void updateSpring(Global& global, SpringSB& spring, NodeSB& a, NodeSB& b, int mode);
    void updateSpring(SpringSB& spring, NodeSB& a, NodeSB& b, int mode);
    // Moves every node of every active zone with local damping 0.7 under its summed force
    // (mass scaled by the step's inertia scale and sbMassScale), or with the velocity the
    // interface pass gave it, and leaves the next step's gravity in its force sums.  Ghost
    // nodes of a distributed run and nodes out of the mechanics or held stay.
    void motion(Global& global);
    void motion();
    // The critical time step (s) of the active zones' springs and nodes, without mass
    // scaling; 1e20 when no node has stiffness.  The minimum over all processes in a
    // distributed run (collective then).
    double computeTimestep(const Global& global);
    double computeTimestep();

    // ---- Model-state file ----
    // Saves or restores the block: resolution, mass scale, active flag and joint-property list;
    // for an active sub-lattice then the grid (zones built for model and the zone edge of
    // global's lattice), the interface marks and the DXF-seam switch.  A restore then rebuilds
    // the grid's node cell space, the zone nodes' links to global's lattice and the face-side
    // node lists (GridSB::restorePasses).  A failed restore throws kavoro::Exception.
    void archive(ModelData* model, Archive& ar, Global& global);

private:
    // Refills the lookup of shared joint records from the joint-property list.
    void rebuildJointPropMap();

    std::unique_ptr<GridSB> grid_;  // owned
    double resolution_ = 1.0;       // m
    bool active_ = false;
    bool addDxfSeamsWithNeighborInfo_ = true;
    int levelNumber_ = 0;
    // (joint number, joint id) -> record of the joint-property list (borrowed from it).
    QMap<QPair<int, int>, JointProp*> jointPropMap_;
    kavoro::IKernelOutput* output_;  // not owned; may be null
    std::function<void(SpringSB&, NodeSB&, NodeSB&)> initialSpringUpdate_;
    // The breaks noted in the current force pass, under their lock.
    struct CountedBreak {
        const SpringSB* spring;
        double spacing;
    };
    std::vector<CountedBreak> countedBreaks_;
    int countedBreaksLock_ = 0;
};

// The running model's sub-lattice time-step update: the sub-lattice's critical step
// (SBLattice::computeTimestep; 0 while the model has no active sub-lattice) brought together
// with the model's step by applySubLatticeTimestep.  Returns the sub-lattice step t (s).
double updateSubLatticeTimestep(Global& global, bool useVoronoi);
// t = subLatticeStep, times 1.08 unless useVoronoi.  A t below global's critical (mechanical)
// step, or any t while global has none, becomes global's step, its lattice's step and the
// critical step, with sbMassScale 1; a longer t leaves the steps and sets sbMassScale to
// (critical step / t)^2, which makes the sub-lattice nodes light enough for the model's step.
// A t not above 0 changes nothing.  Returns t.
double applySubLatticeTimestep(Global& global, double subLatticeStep, bool useVoronoi);

} // namespace voduzavavedur
