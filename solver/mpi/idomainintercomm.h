#pragma once
// The ghost exchange between the processes of a decomposed model, as the solver facade runs it.
//
// Every exchange does nothing when the domain has fewer than 2 processes.  A failed receive
// throws the MPI error code as an int (the world communicator returns errors instead of
// aborting); the facade turns it into a diagnostic line and an abort of the whole job.

#include <cstdint>
#include <vector>

namespace voduzavavedur {

// A change of a node's cluster link in a pass of link updates: the node (its position in the
// node array), the global id of the spring whose visit made it, and the node's path index and
// cluster id (-1: none) after it.
struct LinkChange {
    std::int64_t node;
    std::int64_t position;
    std::int32_t pathIndex;
    std::int32_t clusterId;
};

class FJoint;
class Pipe;
class SpringSB;

class IDomainInterComm {
public:
    // The facade owns its communicator and deletes it through this destructor, always before
    // the domain it refers to.
    virtual ~IDomainInterComm() = default;

    // Exchanges the forces of the ghost nodes (message tag 3335).
    virtual void communicateNodeForces() = 0;
    // The node force exchange in two halves, so that the nodes no ghost record reaches can
    // move while the records travel: startNodeForces sends the owners' states and leaves the
    // receives in flight, finishNodeForces waits for them and writes the ghosts.  The nodes
    // before firstReceivedNode() (a position in the running lattice's node array) are never
    // written by finishNodeForces.  A communicator that does not split the exchange does all
    // of it in startNodeForces.  Collective.
    virtual void startNodeForces() { communicateNodeForces(); }
    virtual void finishNodeForces() {}
    virtual long long firstReceivedNode() const { return 0; }
    // Exchanges the fluid joints near the box faces (tag 3435).
    virtual void communicateFJ() = 0;
    // Exchanges the pressures of those fluid joints (tag 3439).
    virtual void communicateFJPressure() = 0;
    // Exchanges the ghost part of the sub-lattice (tag 1435).
    virtual void communicateSB() = 0;
    // Writes the fluid-joint send and receive maps to the debug output.
    virtual void dumpFJMaps() const = 0;

    // Rebuilds which nodes and fluid joints travel between which processes from the running
    // model; the model driver calls it when a cycle starts.  Collective.  A communicator
    // without maps has nothing to rebuild.
    virtual void boundary() {}
    // Classifies a fluid joint created during a run (after it received its global id) and
    // registers it for the exchanges it takes part in.  A communicator without fluid maps
    // registers nothing.
    virtual void addFJoint(FJoint* joint) { (void)joint; }
    // The same for a pipe created during a run (after it received its global id).
    virtual void addPipe(Pipe* pipe) { (void)pipe; }
    // Makes the registrations since the last call take part in the next fluid exchanges.
    virtual void updateFJMultiMaps() {}
    // Whether updateFJMultiMaps could change this process's fluid lists (a registration since
    // the last update, or a fluid network of another length); a communicator that cannot tell
    // says true.
    virtual bool fluidMapsChanged() const { return true; }
    // Copies the temperature and pressure sample sums of the diffusion sub-steps from the
    // owners of the ghost nodes to the ghosts (tag 3337).  Collective.  A communicator without
    // node maps has nothing to copy.
    virtual void communicateNodeSamples() {}
    // Classifies a sub-lattice spring made during a run (its end nodes with their global ids)
    // and registers its end nodes for the sub-lattice exchange when it crosses a box face.  A
    // communicator without sub-lattice maps registers nothing.
    virtual void addSpringSB(SpringSB* spring) { (void)spring; }
    // Withdraws both end nodes of a sub-lattice spring that leaves from the sub-lattice
    // exchange, as far as no other spring across a box face needs them.  Null does nothing.
    virtual void removeSpringSB(SpringSB* spring) { (void)spring; }
    // Makes the sub-lattice registrations since the last call take part in the next
    // sub-lattice exchange.
    virtual void updateSBMultiMaps() {}
    // The changes of the own nodes in own (sorted by node, then position) that a neighbour
    // holds as ghosts go to that neighbour; ghosts receives the changes of this process's
    // ghosts (node: their positions here), sorted by node, then position.  Returns the number
    // of changes all processes sent, 0 when none did.  Collective.  A communicator without
    // node maps sends and receives none.
    virtual std::int64_t exchangeLinkChanges(const std::vector<LinkChange>& own, std::vector<LinkChange>& ghosts) {
        (void)own;
        ghosts.clear();
        return 0;
    }
};

} // namespace voduzavavedur
