#pragma once
// The ghost exchange of fluid joints between the processes of a decomposed model.
//
// A process registers, per neighbour rank, which of its own fluid joints the neighbour holds
// as ghosts (send side) and which of its joints are ghosts of the neighbour's (receive side),
// by local id.  The send lists are ordered by global id; when one changes, its ids travel
// once, and the neighbour lays out its receive buffer by them, so record k that a process
// sends is placed on the right ghost, and one the neighbour does not hold (a crack opened on
// the sender's own side of the face, within the sub-lattice margin) is dropped.  Every pair's
// record counts come from the same announced list on both sides, and what a process finds
// amiss in its receive side is agreed by all processes at the update, so a neighbour relation
// known to one side only ends the next exchange on every process with a message instead of
// leaving a receive waiting, and an exchange itself runs no collective; fluid-joint records and
// pressure records are always built from the same registrations, so their buffers grow and
// shrink together.
//
// Which joints travel follows from their carrying springs and their pipes
// (checkBoundaryFJoint, checkBoundaryPipe): a joint is sent by the process whose box holds its
// position to every process that computes its spring or a pipe to it.  Both sides classify
// from the same positions, so both register the same joints for each other wherever both
// hold them.

#include "lattice/multicontainer.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

#include <mpi.h>

namespace voduzavavedur {
class FJoint;
class FJointList;
class ICluster;
class IMPIDomain;
class Pipe;
}

namespace didodave {

// A fluid joint's flow state as it travels: 80 bytes, host byte order.
struct FJointRecord {
    double accumulators[6];  // the joint's six accumulated quantities
    qint32 pipeCount;
    // The thermal loops of a thermal run: the owner's share of injected fluid, which the pipes
    // across the box face carry upstream from the ghost, and whether the injected fluid's
    // front has reached the joint, in which case its spring is held at springTemperature
    // (C) and heat conduction leaves it alone on this side as well.
    qint32 temperatureFront;  // 0 or 1
    double injectedFraction;
    double springTemperature;
    // m3/s: the rate the wellbore handed the owner in the last sub-step.  The ghost's pressure
    // pass, which runs before the next pressure exchange, must add the same fluid as the
    // owner's; this exchange follows every flow pass, so the next sub-step has it.
    double injectionRate;
};
static_assert(sizeof(FJointRecord) == 80, "a fluid-joint record is 80 bytes on the wire");

// A fluid joint's pressure state as it travels: 72 bytes, host byte order.
struct FJointPressureRecord {
    double pressure;               // Pa
    double aperture;               // m
    double proppantConcentration;
    qint32 clusterId;              // id of the joint's cluster, -1 without one
    // 1 when the joint is one of its cluster's inner (path) joints, else 0.  The cluster passes
    // treat a pipe by whether its ends are inner joints, and a pipe across a box face is
    // computed on both sides: the ghost must be inner exactly where its owner is.
    qint32 onPath;
    qint64 upstreamGlobalId;       // global id of the upstream joint, -1 without one
    // m3/s: a ghost needs its owner's rate, as the set-up of a flow pass widens the aperture
    // of a joint pumped into, and both sides compute the pipes across the box face.
    double injectionRate;
    // What the ghost's own pressure passes read besides the values above and the flow record:
    // the volume its new crack still owes (m3) and its filled fraction.  A ghost that no
    // neighbour kept up to date keeps the values it was made with; once a new crack's pipe
    // makes it a ghost its owner sends, it takes the owner's here, or its sub-steps would
    // fill it from a debt or a saturation the owner no longer has.
    double owedVolume;
    double saturation;
    // Pa: the pore pressure of the owner's copy of the joint's spring.  A spring across a box
    // face is stepped on both sides from the pore pressure it last took from its joint, which
    // lags behind the joint's pressure once the pressure passes change it.
    double springPorePressure;
};
static_assert(sizeof(FJointPressureRecord) == 72, "a pressure record is 72 bytes on the wire");

class FJointCommGhost {
public:
    static constexpr int kJointTag = 3435;
    static constexpr int kPressureTag = 3439;

    // One slot of a work list: the neighbour, the record's place in the flat buffer, the joint.
    struct RankPointerCounter {
        qint32 rank = -1;
        qint32 counter = 0;
        voduzavavedur::FJoint* pointer = nullptr;
    };

    // Over domain (not owned).  A null or invalid domain leaves a text in lastError.
    explicit FJointCommGhost(voduzavavedur::IMPIDomain* domain);

    const QString& lastError() const { return lastError_; }

    // Empties every registration (the work lists stay until the next update).
    void clear();
    // Registers own joint localId for rank, once however often it is called.  A joint without a
    // global id or a rank that is negative, this process's or beyond the process count leaves
    // a text in lastError and changes nothing.
    void addToBoundarySendMap(int rank, qint64 localId);
    // Registers ghost joint localId as received from rank; the same checks.
    void addToBoundaryReceiveMap(int rank, qint64 localId);
    // Withdraws joint localId from both sides.
    void removeFromBoundaryMaps(qint64 localId);

    // Classifies joint (its local id is its id) by its position and its carrying spring in the
    // running model's lattice, and registers it on the side it takes part in: an own joint at
    // a spring across a box face is sent to the processes of the spring's ends (and of its
    // midpoint), a ghost there is received from the process that owns it.  A joint this process
    // does not own becomes a ghost and is marked remote unless it is received.  With an active
    // sub-lattice, own joints within the sub-lattice margin of a neighbour's box are sent to it
    // too.  Null does nothing.
    void checkBoundaryFJoint(voduzavavedur::FJoint* joint);
    // Classifies pipe: across a box face (one end in this box), its inside end is sent to the
    // process of the other end and the other end received from it, and both ends are computed
    // here; a pipe with no end in this box is not computed here (marked ghost).  A pipe across
    // a face whose classification names other than one neighbour throws kavoro::Exception.
    // Null does nothing.
    void checkBoundaryPipe(voduzavavedur::Pipe* pipe);

    // Rebuilds the send and receive work lists and buffers from the registrations (ascending
    // rank, then global id); joints is the list the local ids index.  Must run after
    // registrations change and before the next exchange.  Collective: every process sends each
    // neighbour the global ids of its send list when that list changed, and lays out its
    // receive buffer by the lists it was sent.  A sent joint this process does not hold takes
    // a slot and is dropped; a registered one that is not sent, or a sent one that is held
    // but not registered, ends the next exchange on every process (agreed here, through one
    // reduction).  A local id outside joints on the send side throws kavoro::Exception on every
    // process.
    void updateMultiMaps(const voduzavavedur::FJointList& joints);
    // Whether an update could change the lists: a registration was made, withdrawn or cleared,
    // a joint or pipe was classified, or joints is not as long as at the last update.  Where
    // none of that happened on any process, updateMultiMaps would rebuild the same lists.
    bool needsUpdate(const voduzavavedur::FJointList& joints) const;

    // Records registered on each side.
    qint64 sendBufferSize() const { return static_cast<qint64>(sendMap_.size()); }
    qint64 receiveBufferSize() const { return static_cast<qint64>(receiveMap_.size()); }
    // The listing of the registrations that a failed exchange prints, one line each: the rank
    // given, the record totals, the map and tracker sizes, then the records per neighbour
    // (ascending rank) under "****Send buffer****" and "****Receive buffer****".
    QString boundaryMapsListing(int rank) const;
    const std::vector<RankPointerCounter>& sendList() const { return sendList_; }
    const std::vector<RankPointerCounter>& receiveList() const { return receiveList_; }

    // The flow-state exchange: every ghost takes its owner's accumulators (reset to exactly the
    // owner's values) and pipe count.  Both exchanges add their whole time, packing and
    // unpacking included, to the timer "FJoint comm time", and their message time alone to
    // "FJoint MPI comm time".  Collective (point to point with the neighbours only).  A failed
    // receive throws its MPI error code as an int; lists whose last update found them amiss on
    // some process throw kavoro::Exception on every process.
    void communicate();
    // The pressure exchange: pressure, aperture (and the carrying spring's pore pressure),
    // proppant concentration, cluster (1-based place in clusters, none for 0 or less) and
    // upstream joint (looked up by global id in joints, the same list the work lists were
    // built from; joint 0 included).  Collective; failures as communicate.
    void communicatePressure(const voduzavavedur::FJointList& joints, const std::vector<voduzavavedur::ICluster*>& clusters);

    // The cluster that a travelling 1-based cluster id names in clusters, null for 0 or less.
    // Throws std::out_of_range ("invalid vector<T> subscript") for an id past the list.
    static voduzavavedur::ICluster* clusterOfId(const std::vector<voduzavavedur::ICluster*>& clusters, qint32 id);

private:
    using Key = std::pair<int, qint64>;  // (rank, global id)
    using WorkList = voduzavavedur::MultiContainer<RankPointerCounter, std::vector<RankPointerCounter>>;

    static constexpr int kIdsTag = 3441;

    bool checkRegistration(const char* operation, int rank, qint64 localId, qint64& global);
    void updateSendMultiMap(const voduzavavedur::FJointList& joints);
    // Sends every neighbour whose list changed the global ids of its send list and takes the
    // lists sent here.  mine false tells every process that this one failed; the result is
    // false on every process when any failed, and then nothing travels.
    bool shareSentIds(bool mine);
    // The receive list in the order of the lists the neighbours sent.
    void updatReceiveMultiMap(const voduzavavedur::FJointList& joints);
    // One work list in map order with its per-rank counts.
    void buildWorkList(const std::map<Key, qint64>& map, WorkList& list, std::vector<int>& counts,
                       const voduzavavedur::FJointList& joints);
    // Sends and receives count x bytes per rank as the last agreed update counted them; the
    // caller packs before and unpacks after.
    void exchange(const char* sendBytes, char* receiveBytes, std::size_t recordSize, int tag);

    voduzavavedur::IMPIDomain* domain_ = nullptr;
    QString lastError_;
    int rank_ = -1;
    int size_ = 0;
    std::map<Key, qint64> sendMap_;
    std::map<Key, qint64> receiveMap_;
    std::unordered_map<qint64, std::set<Key>> sendTracker_;
    std::unordered_map<qint64, std::set<Key>> receiveTracker_;
    WorkList sendList_;
    WorkList receiveList_;
    std::vector<int> sendCounts_;     // per rank, as of the last update
    std::vector<int> receiveCounts_;  // per rank, as of the last update
    // Per rank: the global ids this process last sent it, and those it last sent here.
    std::vector<std::vector<qint64>> sentIds_;
    std::vector<std::vector<qint64>> senderIds_;
    // What the last update found amiss in the receive side; reported by the next exchange.
    QString alignmentError_;
    // Whether every process found its lists sound at the last update (true before the first).
    bool mapsAgreed_ = true;
    // What needsUpdate reads: a registration changed since the last update, and the joint
    // count that update saw.
    bool registrationsChanged_ = true;
    qint64 updatedJointCount_ = -1;
    std::vector<FJointRecord> jointSend_, jointReceive_;
    std::vector<FJointPressureRecord> pressureSend_, pressureReceive_;
    // Scratch of the id lists' agreement, kept so that an update allocates nothing.
    std::vector<int> announce_, incoming_;  // of the id lists' agreement
    bool resendAll_ = false;                // an agreement failed after the lists were taken
    std::vector<MPI_Request> requests_;
};

} // namespace didodave
