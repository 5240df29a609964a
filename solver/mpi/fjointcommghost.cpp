// Registration and exchange of ghost fluid joints.
#include "mpi/fjointcommghost.h"

#include "driver/global.h"
#include "fluid/fjoint.h"
#include "fluid/fluidlists.h"
#include "lattice/lattice.h"
#include "lattice/latticecontainers.h"
#include "lattice/node.h"
#include "lattice/spring.h"
#include "mpi/impidomain.h"
#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"
#include "pelmar005_64/timer.h"
#include "wellbore/icluster.h"

#include <QStringList>

#include <mpi.h>

#include <algorithm>
#include <array>
#include <climits>
#include <limits>
#include <map>
#include <stdexcept>

namespace didodave {

using voduzavavedur::FJoint;
using voduzavavedur::FJointList;
using voduzavavedur::Global;
using voduzavavedur::ICluster;
using voduzavavedur::NodeArray;
using voduzavavedur::Pipe;
using voduzavavedur::RankList;
using voduzavavedur::SpringML;

namespace {

// The six accumulators of a joint, in record order.
std::array<kavoro::Accumulator*, 6> accumulatorsOf(FJoint& j) {
    return {&j.flowRate, &j.conductanceSum, &j.proppantChange, &j.averageLength, &j.weightedConductance,
            &j.reservedAccumulator};
}

// The timer of a whole fluid-joint exchange, packing and unpacking included.
const QString kCommTimer = QStringLiteral("FJoint comm time");

} // namespace

ICluster* FJointCommGhost::clusterOfId(const std::vector<ICluster*>& clusters, qint32 id) {
    if (id - 1 < 0) return nullptr;
    const auto index = static_cast<std::size_t>(id - 1);
    if (index >= clusters.size()) throw std::out_of_range("invalid vector<T> subscript");
    return clusters[index];
}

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
    sentIds_.resize(static_cast<std::size_t>(size_));
    senderIds_.resize(static_cast<std::size_t>(size_));
}

void FJointCommGhost::clear() {
    registrationsChanged_ = true;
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
    if (sendMap_.emplace(Key(rank, global), localId).second) {
        sendTracker_[localId].insert(Key(rank, global));
        registrationsChanged_ = true;
    }
}

void FJointCommGhost::addToBoundaryReceiveMap(int rank, qint64 localId) {
    qint64 global = -1;
    if (!checkRegistration("addToBoundaryReceiveMap", rank, localId, global)) return;
    if (receiveMap_.emplace(Key(rank, global), localId).second) {
        receiveTracker_[localId].insert(Key(rank, global));
        registrationsChanged_ = true;
    }
}

QString FJointCommGhost::boundaryMapsListing(int rank) const {
    QStringList lines{QStringLiteral("Boudary Maps for Rank:%1").arg(rank),
                      QStringLiteral("SizeReceiveBuf=%1").arg(receiveBufferSize()),
                      QStringLiteral("SizeOfSendBuf=%1").arg(sendBufferSize()),
                      QStringLiteral("receiveMap_.size=%1").arg(receiveMap_.size()),
                      QStringLiteral("sendMap.size=%1").arg(sendMap_.size()),
                      QStringLiteral("receiveTrackr.size=%1").arg(receiveTracker_.size()),
                      QStringLiteral("sendTrackr.size=%1").arg(sendTracker_.size())};
    // A neighbour's buffer holds one record per registration of that neighbour.
    const auto perRank = [&lines](const std::map<Key, qint64>& map) {
        std::map<int, int> counts;
        for (const auto& entry : map) ++counts[entry.first.first];
        for (const auto& [neighbour, count] : counts)
            lines << QStringLiteral("Rank=%1 count=%2").arg(neighbour).arg(count);
    };
    lines << QStringLiteral("****Send buffer****");
    perRank(sendMap_);
    lines << QStringLiteral("****Receive buffer****");
    perRank(receiveMap_);
    return lines.join(QLatin1Char('\n'));
}

void FJointCommGhost::removeFromBoundaryMaps(qint64 localId) {
    // Both record kinds are built from the maps, so both buffers lose the joint's records at
    // the next update.
    registrationsChanged_ = true;
    if (auto it = sendTracker_.find(localId); it != sendTracker_.end()) {
        for (const Key& key : it->second) sendMap_.erase(key);
        sendTracker_.erase(it);
    }
    if (auto it = receiveTracker_.find(localId); it != receiveTracker_.end()) {
        for (const Key& key : it->second) receiveMap_.erase(key);
        receiveTracker_.erase(it);
    }
}

void FJointCommGhost::checkBoundaryFJoint(FJoint* joint) {
    if (joint == nullptr || domain_ == nullptr || !domain_->isValid()) return;
    // A joint classified anew (a new one, say) may change what the neighbours' lists match.
    registrationsChanged_ = true;
    const qint64 id = joint->id;
    const bool own = domain_->isIn(joint, nullptr, nullptr) != 0;
    joint->ghost = !own;
    joint->remote = !own;
    const Global* global = Global::instance;
    const voduzavavedur::Lattice* lattice = global != nullptr ? global->lattice() : nullptr;
    if (lattice == nullptr) {
        lastError_ = QStringLiteral("FJointCommGhost::checkBoundaryFJoint :error:  the running model has no lattice!");
        return;
    }

    if (const SpringML* spring = joint->spring) {
        RankList ranks;
        const int code = domain_->isIn(static_cast<const voduzavavedur::Spring*>(spring), &ranks, nullptr);
        const NodeArray& nodes = lattice->getNodes();
        const auto position = [&nodes](std::int64_t index) -> const kavoro::DVect& {
            if (index < 0 || index >= nodes.size() || nodes[index] == nullptr)
                throw std::out_of_range("invalid vector<T> subscript");
            return nodes[index]->position();
        };
        const kavoro::DVect& p1 = position(spring->end1());
        const kavoro::DVect& p2 = position(spring->end2());
        const int r1 = domain_->getRankOfPoint(p1);
        const int r2 = domain_->getRankOfPoint(p2);
        const int rm = domain_->getRankOfPoint(kavoro::DVect(0.5 * (p1.x() + p2.x()), 0.5 * (p1.y() + p2.y()),
                                                             0.5 * (p1.z() + p2.z())));
        if (code == 2 && (r1 == rank_ || r2 == rank_ || rm == rank_)) {
            // The joint of a spring across a face: the processes of both ends compute the spring
            // and need the joint; the one whose box holds the joint sends it.
            if (own && r1 != rank_ && r2 != rank_) {
                addToBoundarySendMap(r1, id);
                addToBoundarySendMap(r2, id);
            }
            if (rm == r1 || rm == r2) {
                const int other = r1 != rank_ ? r1 : r2;
                if (own) {
                    addToBoundarySendMap(other, id);
                } else {
                    addToBoundaryReceiveMap(other, id);
                    joint->remote = false;
                }
            } else if (rm != rank_) {
                addToBoundaryReceiveMap(rm, id);
                joint->remote = false;
            }
        }
    }

    if (global->subLatticeActive()) {
        // The sub-lattice reads the joints within its margin of a neighbour's box.
        const double w = global->getSubLatticeGhostWidth();
        const kavoro::DVect& p = joint->position;
        if (own) {
            RankList neighbours;
            domain_->getNeighborRanks(neighbours);
            for (int n : neighbours) {
                const kavoro::Cube<double> b = domain_->getRankBox(n);
                if (p.x() >= b.x1() - w && p.x() <= b.x2() + w && p.y() >= b.y1() - w && p.y() <= b.y2() + w &&
                    p.z() >= b.z1() - w && p.z() <= b.z2() + w)
                    addToBoundarySendMap(n, id);
            }
        } else if (domain_->isIn(joint, nullptr, &w) != 0) {
            addToBoundaryReceiveMap(domain_->getRankOfPoint(p), id);
            joint->remote = false;
        }
    }
}

void FJointCommGhost::checkBoundaryPipe(Pipe* pipe) {
    if (pipe == nullptr || domain_ == nullptr || !domain_->isValid()) return;
    registrationsChanged_ = true;
    RankList ranks;
    const int code = domain_->isIn(pipe, &ranks, nullptr);
    // Only pipes with an end in this box are computed here; a pipe between two ghosts would
    // count its flow on a second process.
    pipe->takeMembership(code, *domain_);
    if (code != 2) return;
    if (ranks.size() != 1)
        throw kavoro::Exception(
            QStringLiteral("this is rank %1 :Error:339: boundary pipe (local id %2) - has number of neighbor ranks != 1")
                .arg(rank_)
                .arg(static_cast<qint64>(pipe->id)));
    const int d = ranks[0];
    FJoint* j1 = pipe->joint1;
    FJoint* j2 = pipe->joint2;
    if (domain_->isIn(j1, nullptr, nullptr) != 0) {
        addToBoundarySendMap(d, j1->id);
        addToBoundaryReceiveMap(d, j2->id);
    } else {
        addToBoundarySendMap(d, j2->id);
        addToBoundaryReceiveMap(d, j1->id);
    }
    // Both ends are computed here: the own one as always, the other from its owner's flows.
    j1->remote = false;
    j2->remote = false;
}

void FJointCommGhost::buildWorkList(const std::map<Key, qint64>& map, WorkList& list, std::vector<int>& counts,
                                    const FJointList& joints) {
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
}

void FJointCommGhost::updateSendMultiMap(const FJointList& joints) {
    buildWorkList(sendMap_, sendList_, sendCounts_, joints);
    jointSend_.assign(sendList_.size(), FJointRecord{});
    pressureSend_.assign(sendList_.size(), FJointPressureRecord{});
}

bool FJointCommGhost::shareSentIds(bool mine) {
    if (domain_ == nullptr || !domain_->isValid() || size_ < 2) return mine;
    const QString context = QStringLiteral("agreeing on the ghost fluid joints");
    const auto n = static_cast<std::size_t>(size_);
    // Only lists that changed travel: a neighbour is told the new length plus one, or 0; -1
    // tells every process that this one could not build its list, and nothing travels.  The
    // map runs by rank, then global id, so each list is compared in place with the last one
    // sent, and nothing is built for a list that stays.
    std::vector<int>& announce = announce_;
    std::vector<int>& incoming = incoming_;
    announce.assign(n, mine ? 0 : -1);
    incoming.assign(n, 0);
    auto entry = sendMap_.begin();
    for (std::size_t r = 0; r < n && mine; ++r) {
        const std::vector<qint64>& last = sentIds_[r];
        const auto first = entry;
        std::size_t k = 0;
        bool same = !resendAll_;
        for (; entry != sendMap_.end() && entry->first.first == static_cast<int>(r); ++entry, ++k)
            same = same && k < last.size() && last[k] == entry->first.second;
        if (same && k == last.size()) continue;
        announce[r] = static_cast<int>(k) + 1;
        sentIds_[r].clear();
        for (auto e = first; e != entry; ++e) sentIds_[r].push_back(e->first.second);
    }
    checkMpi(MPI_Alltoall(announce.data(), 1, MPI_INT, incoming.data(), 1, MPI_INT, MPI_COMM_WORLD), "MPI_Alltoall",
             context);
    if (!mine || std::find(incoming.begin(), incoming.end(), -1) != incoming.end()) {
        // The lists taken above did not travel: the next agreement sends every one.
        if (mine) resendAll_ = true;
        return false;
    }
    resendAll_ = false;
    std::vector<MPI_Request>& requests = requests_;
    requests.clear();
    for (std::size_t r = 0; r < n; ++r) {
        if (incoming[r] == 0) continue;
        senderIds_[r].assign(static_cast<std::size_t>(incoming[r] - 1), -1);
        requests.emplace_back();
        checkMpi(MPI_Irecv(senderIds_[r].data(), incoming[r] - 1, MPI_LONG_LONG_INT, static_cast<int>(r), kIdsTag,
                           MPI_COMM_WORLD, &requests.back()),
                 "MPI_Irecv", context);
    }
    for (std::size_t r = 0; r < n; ++r) {
        if (announce[r] == 0) continue;
        requests.emplace_back();
        checkMpi(MPI_Isend(sentIds_[r].data(), announce[r] - 1, MPI_LONG_LONG_INT, static_cast<int>(r), kIdsTag,
                           MPI_COMM_WORLD, &requests.back()),
                 "MPI_Isend", context);
    }
    if (!requests.empty())
        checkMpi(MPI_Waitall(static_cast<int>(requests.size()), requests.data(), MPI_STATUSES_IGNORE), "MPI_Waitall",
                 context);
    return true;
}

void FJointCommGhost::updatReceiveMultiMap(const FJointList& joints) {
    receiveList_.clear();
    std::fill(receiveCounts_.begin(), receiveCounts_.end(), 0);
    alignmentError_.clear();
    qint32 slot = 0;
    for (int r = 0; r < size_; ++r) {
        const Key first(r, std::numeric_limits<qint64>::min());
        const auto registered = [&] {
            qint64 count = 0;
            for (auto it = receiveMap_.lower_bound(first); it != receiveMap_.end() && it->first.first == r; ++it) ++count;
            return count;
        }();
        // The records arrive in the order of the sender's list.  A joint this process does not
        // hold takes its slot and is dropped: a crack the neighbour's own springs opened near
        // the face is not made on this side.
        const std::vector<qint64>& sent = senderIds_[static_cast<std::size_t>(r)];
        qint64 held = 0, matched = 0;
        for (qint64 g : sent) {
            const qint32 k = slot++;
            if (auto it = receiveMap_.find(Key(r, g)); it != receiveMap_.end()) {
                const qint64 local = it->second;
                if (local < 0 || local >= joints.size() || joints[local] == nullptr) {
                    // Reported by the next exchange, on every process.
                    if (alignmentError_.isEmpty())
                        alignmentError_ =
                            QStringLiteral("registered fluid joint %1 is not in the list of rank %2").arg(local).arg(rank_);
                    continue;
                }
                receiveList_.push_back(RankPointerCounter{r, k, joints[local]});
                ++matched;
                ++held;
            } else if (domain_->getFJointLocalID(g) >= 0) {
                ++held;
            }
        }
        receiveCounts_[static_cast<std::size_t>(r)] = static_cast<int>(sent.size());
        if (alignmentError_.isEmpty() && (held != matched || matched != registered))
            alignmentError_ = QStringLiteral("rank %1 sends %2 fluid joints, rank %3 expects %4")
                                  .arg(r)
                                  .arg(held)
                                  .arg(rank_)
                                  .arg(registered);
    }
    receiveList_.firstChangeHook();
    jointReceive_.assign(static_cast<std::size_t>(slot), FJointRecord{});
    pressureReceive_.assign(static_cast<std::size_t>(slot), FJointPressureRecord{});
}

void FJointCommGhost::updateMultiMaps(const FJointList& joints) {
    // Until this update has been agreed, no exchange runs over its lists.
    mapsAgreed_ = false;
    registrationsChanged_ = false;
    updatedJointCount_ = joints.size();
    QString failure;
    try {
        updateSendMultiMap(joints);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    const bool everyone = shareSentIds(failure.isEmpty());
    if (!failure.isEmpty()) throw kavoro::Exception(failure);
    if (!everyone) throw kavoro::Exception(QStringLiteral("The fluid-joint maps failed on another rank"));
    updatReceiveMultiMap(joints);
    // Each receive count is the length of the list its sender announced above, and each send
    // count that of the list this process announced: the counts of every pair agree by
    // construction.  What a process found amiss in its receive side is agreed here, once per
    // update, so that the exchanges over these lists need no collective of their own.
    mapsAgreed_ = size_ < 2 || everyRankSucceeded(alignmentError_.isEmpty(),
                                                  QStringLiteral("agreeing on the ghost fluid joints"));
}

bool FJointCommGhost::needsUpdate(const FJointList& joints) const {
    return registrationsChanged_ || joints.size() != updatedJointCount_;
}

namespace {

// The context of an exchange's diagnostics, formatted once per tag rather than at every call.
QString exchangeContext(int tag) {
    static const QString joints =
        QStringLiteral("exchanging the ghost fluid joints (tag %1)").arg(FJointCommGhost::kJointTag);
    static const QString pressures =
        QStringLiteral("exchanging the ghost fluid joints (tag %1)").arg(FJointCommGhost::kPressureTag);
    if (tag == FJointCommGhost::kJointTag) return joints;
    if (tag == FJointCommGhost::kPressureTag) return pressures;
    return QStringLiteral("exchanging the ghost fluid joints (tag %1)").arg(tag);
}

} // namespace

void FJointCommGhost::exchange(const char* sendBytes, char* receiveBytes, std::size_t recordSize, int tag) {
    const QString context = exchangeContext(tag);
    // The lists were agreed on every process when they were updated (updateMultiMaps): lists
    // that disagree end the exchange on every process before any record travels.
    if (!mapsAgreed_)
        throw kavoro::Exception(alignmentError_.isEmpty()
                                    ? QStringLiteral("The fluid-joint maps disagree on another rank")
                                    : QStringLiteral("The fluid-joint maps disagree: %1").arg(alignmentError_));

    kavoro::Timer::start(QStringLiteral("FJoint MPI comm time"));
    std::vector<MPI_Request>& requests = requests_;
    requests.clear();
    requests.reserve(static_cast<std::size_t>(size_));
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
    kavoro::TimerScope whole(kCommTimer);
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
                record.temperatureFront = e.pointer->temperatureFront ? 1 : 0;
                record.injectedFraction = e.pointer->secondaryValue;
                record.springTemperature = e.pointer->spring != nullptr ? e.pointer->spring->temperature() : 0.0;
                record.injectionRate = e.pointer->injectionRate;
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
                FJoint& ghost = *e.pointer;
                ghost.pipeCount = record.pipeCount;
                ghost.secondaryValue = record.injectedFraction;
                ghost.injectionRate = record.injectionRate;
                // The front only ever advances: once set, the owner holds the spring's
                // temperature, and so does this side.
                if (record.temperatureFront != 0) {
                    ghost.temperatureFront = true;
                    if (ghost.spring != nullptr) ghost.spring->setTemperature(record.springTemperature);
                }
            }
        });
}

void FJointCommGhost::communicatePressure(const FJointList& joints, const std::vector<ICluster*>& clusters) {
    if (domain_ == nullptr || !domain_->isValid() || size_ < 2) return;
    kavoro::TimerScope whole(kCommTimer);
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
                record.onPath = j.cluster != nullptr && j.pathCluster == j.cluster ? 1 : 0;
                record.upstreamGlobalId = j.upstream != nullptr ? domain->getFJointGlobalID(j.upstream->getId()) : -1;
                record.injectionRate = j.injectionRate;
                record.owedVolume = j.owedVolume;
                record.saturation = j.saturation;
                record.springPorePressure = j.spring != nullptr ? j.spring->porePressure() : j.pressure;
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
        if (ghost.spring != nullptr) ghost.spring->setPorePressure(record.springPorePressure);
        ghost.proppantConcentration = record.proppantConcentration;
        ghost.injectionRate = record.injectionRate;
        ghost.owedVolume = record.owedVolume;
        ghost.saturation = record.saturation;
        ICluster* cluster = clusterOfId(clusters, record.clusterId);
        ghost.setCluster(cluster);
        // The network's own path marks are refreshed from the clusters' path sets, which hold
        // own joints only; a ghost keeps the mark its owner sent until the next exchange.
        ghost.pathCluster = record.onPath != 0 ? cluster : nullptr;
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
