// Registration and exchange of ghost fluid joints.
#include "mpi/fjointcommghost.h"

#include "fluid/fjoint.h"
#include "fluid/fluidlists.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/timer.h"
#include "wellbore/icluster.h"

#include <mpi.h>

#include <array>
#include <climits>

namespace didodave {

using voduzavavedur::FJoint;
using voduzavavedur::FJointList;
using voduzavavedur::ICluster;

namespace {

// The six accumulators of a joint, in record order.
std::array<kavoro::Accumulator*, 6> accumulatorsOf(FJoint& j) {
    return {&j.flowRate, &j.conductanceSum, &j.proppantChange, &j.averageLength, &j.weightedConductance,
            &j.reservedAccumulator};
}

} // namespace

FJointCommGhost::FJointCommGhost(voduzavavedur::IMPIDomain* domain) : domain_(domain) {
    if (domain == nullptr) {
        lastError_ = QStringLiteral("FJointCommGhost constructor : domain pointer is NULL");
        return;
    }
    if (!domain->isValid()) {
        lastError_ = QStringLiteral("FJointCommGhost constructor : mpi domain is not valid");
        return;
    }
    rank_ = domain->getRank();
    size_ = domain->getSize();
    sendCounts_.assign(static_cast<std::size_t>(size_), 0);
    receiveCounts_.assign(static_cast<std::size_t>(size_), 0);
}

void FJointCommGhost::clear() {
    sendMap_.clear();
    receiveMap_.clear();
    sendTracker_.clear();
    receiveTracker_.clear();
}

bool FJointCommGhost::checkRegistration(const char* operation, int rank, qint64 localId, qint64& global) {
    if (domain_ == nullptr || !domain_->isValid()) return false;
    global = domain_->getFJointGlobalID(localId);
    if (global < 0) {
        lastError_ = QStringLiteral("FJointCommGhost::%1 :FJoint local id%2 has no global id")
                         .arg(QLatin1String(operation))
                         .arg(localId);
        return false;
    }
    if (rank < 0 || rank == rank_ || rank >= size_) {
        lastError_ = QStringLiteral("FJointCommGhost::%1 : wrong rank supplied rank =%2.")
                         .arg(QLatin1String(operation))
                         .arg(rank);
        return false;
    }
    return true;
}

void FJointCommGhost::addToBoundarySendMap(int rank, qint64 localId) {
    qint64 global = -1;
    if (!checkRegistration("addToBoundarySendMap", rank, localId, global)) return;
    if (sendMap_.emplace(Key(rank, global), localId).second) sendTracker_[localId].insert(Key(rank, global));
}

void FJointCommGhost::addToBoundaryReceiveMap(int rank, qint64 localId) {
    qint64 global = -1;
    if (!checkRegistration("addToBoundaryReceiveMap", rank, localId, global)) return;
    if (receiveMap_.emplace(Key(rank, global), localId).second) receiveTracker_[localId].insert(Key(rank, global));
}

void FJointCommGhost::removeFromBoundaryMaps(qint64 localId) {
    // Both record kinds are built from the maps, so both buffers lose the joint's records at
    // the next update.
    if (auto it = sendTracker_.find(localId); it != sendTracker_.end()) {
        for (const Key& key : it->second) sendMap_.erase(key);
        sendTracker_.erase(it);
    }
    if (auto it = receiveTracker_.find(localId); it != receiveTracker_.end()) {
        for (const Key& key : it->second) receiveMap_.erase(key);
        receiveTracker_.erase(it);
    }
}

void FJointCommGhost::updateMultiMaps(const FJointList& joints) {
    auto build = [&](const std::map<Key, qint64>& map, WorkList& list, std::vector<int>& counts) {
        list.clear();
        std::fill(counts.begin(), counts.end(), 0);
        qint32 slot = 0;
        for (const auto& [key, local] : map) {
            if (local < 0 || local >= joints.size() || joints[local] == nullptr)
                throw kavoro::Exception(QStringLiteral("FJointCommGhost: registered fluid joint %1 is not in the list"),
                                        local);
            list.push_back(RankPointerCounter{key.first, slot++, joints[local]});
            ++counts[static_cast<std::size_t>(key.first)];
        }
        list.firstChangeHook();
    };
    build(sendMap_, sendList_, sendCounts_);
    build(receiveMap_, receiveList_, receiveCounts_);
    jointSend_.assign(sendList_.size(), FJointRecord{});
    pressureSend_.assign(sendList_.size(), FJointPressureRecord{});
    jointReceive_.assign(receiveList_.size(), FJointRecord{});
    pressureReceive_.assign(receiveList_.size(), FJointPressureRecord{});
}

void FJointCommGhost::exchange(const char* sendBytes, char* receiveBytes, std::size_t recordSize, int tag) {
    const QString context = QStringLiteral("exchanging the ghost fluid joints (tag %1)").arg(tag);
    std::vector<int> announced(static_cast<std::size_t>(size_), 0);
    checkMpi(MPI_Alltoall(sendCounts_.data(), 1, MPI_INT, announced.data(), 1, MPI_INT, MPI_COMM_WORLD), "MPI_Alltoall",
             context);
    QString mismatch;
    for (int r = 0; r < size_ && mismatch.isEmpty(); ++r)
        if (announced[static_cast<std::size_t>(r)] != receiveCounts_[static_cast<std::size_t>(r)])
            mismatch = QStringLiteral("rank %1 sends %2 fluid joints, rank %3 expects %4")
                           .arg(r)
                           .arg(announced[static_cast<std::size_t>(r)])
                           .arg(rank_)
                           .arg(receiveCounts_[static_cast<std::size_t>(r)]);
    if (!everyRankSucceeded(mismatch.isEmpty(), context))
        throw kavoro::Exception(mismatch.isEmpty() ? QStringLiteral("The fluid-joint maps disagree on another rank")
                                                   : QStringLiteral("The fluid-joint maps disagree: %1").arg(mismatch));

    kavoro::Timer::start(QStringLiteral("FJoint MPI comm time"));
    std::vector<MPI_Request> requests;
    std::size_t offset = 0;
    for (int r = 0; r < size_; ++r) {
        const int c = sendCounts_[static_cast<std::size_t>(r)];
        if (c == 0) continue;
        requests.emplace_back();
        checkMpi(MPI_Isend(sendBytes + offset * recordSize, static_cast<int>(c * recordSize), MPI_CHAR, r, tag,
                           MPI_COMM_WORLD, &requests.back()),
                 "MPI_Isend", context);
        offset += static_cast<std::size_t>(c);
    }
    offset = 0;
    for (int r = 0; r < size_; ++r) {
        const int c = receiveCounts_[static_cast<std::size_t>(r)];
        if (c == 0) continue;
        MPI_Status status;
        const int code = MPI_Recv(receiveBytes + offset * recordSize, static_cast<int>(c * recordSize), MPI_CHAR, r,
                                  tag, MPI_COMM_WORLD, &status);
        if (code != MPI_SUCCESS) {
            kavoro::Timer::stop(QStringLiteral("FJoint MPI comm time"));
            throw code;  // the facade reports it and ends the job
        }
        offset += static_cast<std::size_t>(c);
    }
    if (!requests.empty())
        checkMpi(MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE), "MPI_Waitall",
                 context);
    kavoro::Timer::stop(QStringLiteral("FJoint MPI comm time"));
}

void FJointCommGhost::communicate() {
    if (domain_ == nullptr || !domain_->isValid() || size_ < 2) return;
    FJointRecord* send = jointSend_.data();
    FJointRecord* receive = jointReceive_.data();
    if (!sendList_.empty())
        sendList_.runParallel([&](WorkList::Position first, WorkList::Position end) {
            for (WorkList::Position i = first; i < end; ++i) {
                const RankPointerCounter& e = sendList_[static_cast<std::size_t>(i)];
                FJointRecord record{};
                const auto acc = accumulatorsOf(*e.pointer);
                for (int k = 0; k < 6; ++k) record.accumulators[k] = acc[static_cast<std::size_t>(k)]->toDouble();
                record.pipeCount = e.pointer->pipeCount;
                send[e.counter] = record;
            }
        });
    exchange(reinterpret_cast<const char*>(send), reinterpret_cast<char*>(receive), sizeof(FJointRecord), kJointTag);
    if (!receiveList_.empty())
        receiveList_.runParallel([&](WorkList::Position first, WorkList::Position end) {
            for (WorkList::Position i = first; i < end; ++i) {
                const RankPointerCounter& e = receiveList_[static_cast<std::size_t>(i)];
                const FJointRecord& record = receive[e.counter];
                const auto acc = accumulatorsOf(*e.pointer);
                for (int k = 0; k < 6; ++k) acc[static_cast<std::size_t>(k)]->fromDouble(record.accumulators[k]);
                e.pointer->pipeCount = record.pipeCount;
            }
        });
}

void FJointCommGhost::communicatePressure(const FJointList& joints, const std::vector<ICluster*>& clusters) {
    if (domain_ == nullptr || !domain_->isValid() || size_ < 2) return;
    FJointPressureRecord* send = pressureSend_.data();
    FJointPressureRecord* receive = pressureReceive_.data();
    const voduzavavedur::IMPIDomain* domain = domain_;
    if (!sendList_.empty())
        sendList_.runParallel([&](WorkList::Position first, WorkList::Position end) {
            for (WorkList::Position i = first; i < end; ++i) {
                const RankPointerCounter& e = sendList_[static_cast<std::size_t>(i)];
                const FJoint& j = *e.pointer;
                FJointPressureRecord record{};
                record.pressure = j.pressure;
                record.aperture = j.aperture;
                record.proppantConcentration = j.proppantConcentration;
                record.clusterId = j.cluster != nullptr ? j.cluster->getId() : -1;
                record.upstreamGlobalId = j.upstream != nullptr ? domain->getFJointGlobalID(j.upstream->getId()) : -1;
                send[e.counter] = record;
            }
        });
    exchange(reinterpret_cast<const char*>(send), reinterpret_cast<char*>(receive), sizeof(FJointPressureRecord),
             kPressureTag);
    // Cluster changes and upstream links are made on this thread: setCluster may touch the
    // cluster's area, and the list is short.
    for (const RankPointerCounter& e : receiveList_) {
        const FJointPressureRecord& record = receive[e.counter];
        FJoint& ghost = *e.pointer;
        ghost.pressure = record.pressure;
        ghost.aperture = record.aperture;
        if (ghost.spring != nullptr) ghost.spring->setPorePressure(record.pressure);
        ghost.proppantConcentration = record.proppantConcentration;
        ICluster* cluster = record.clusterId - 1 < 0 ? nullptr : clusters.at(static_cast<std::size_t>(record.clusterId - 1));
        ghost.setCluster(cluster);
        // Every joint of the list can be upstream, the first one included.
        FJoint* upstream = nullptr;
        if (record.upstreamGlobalId >= 0) {
            const qint64 local = domain->getFJointLocalID(record.upstreamGlobalId);
            if (local >= 0 && local < joints.size()) upstream = joints[local];
        }
        ghost.upstream = upstream;
    }
}

} // namespace didodave
