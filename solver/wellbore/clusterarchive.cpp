// The lattice boreholes and the perforation clusters in the model-state file: the borehole
// block with its liner records, the cluster block and the cluster's fluid-joint lists.
//
// Springs are stored by their 64-bit ids and found again through the lattice's id table,
// which the lattice block rebuilds before it reads these blocks.  Fluid joints are restored
// after the lattice, so a cluster keeps their ids aside until resolveFJointIds runs.

#include "fluid/fjoint.h"
#include "fluid/fluidjoint.h"
#include "lattice/borehole.h"
#include "lattice/lattice.h"
#include "lattice/latticeblockmpi.h"
#include "lattice/latticecontainers.h"
#include "lattice/spring.h"
#include "mpi/mpicheck.h"
#include "mpi/mpidomainsimple.h"
#include "mpi/mpigatherdata.h"
#include "wellbore/archivecounts.h"
#include "wellbore/clust.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>
#include <cstring>
#include <exception>

namespace voduzavavedur {

using kavoro::DVect;

namespace {

// Smallest stored sizes, for refusing counts that the rest of the file cannot hold.
constexpr std::uint64_t kLinerRecordBytes = 1 + 8 + 4 + 4 + 4;
constexpr std::uint64_t kSpringIdBytes = 8;
constexpr std::uint64_t kFJointIdBytes = 8;
constexpr std::uint64_t kCyclicRowBytes = 16;

// The decomposition of a model that runs over several processes, or null in one process.
didodave::MPIDomainSimple* decomposition() {
    if (LatticeInterface::me_ == nullptr || !LatticeInterface::me_->mpiOn()) return nullptr;
    auto* domain = dynamic_cast<didodave::MPIDomainSimple*>(LatticeInterface::me_->MPIDomain());
    if (domain == nullptr)
        throw kavoro::Exception(QStringLiteral(
            "The clusters of a decomposed model can only be saved or restored over the rectangular decomposition."));
    return domain;
}

// A decomposed save of one id list, first step: every process sends the global ids of the
// elements it holds (each once, under its global id), and rank 0 receives, in ascending
// global-id order, the id its save map gives each (-1 when none); the other processes receive
// nothing.  Collective, also when packing failed on one process (failed): then every process
// throws before the gather.
std::vector<std::int64_t> gatherIds(const std::vector<qint64>& globalIds, bool failed,
                                    const QMap<std::int64_t, std::int64_t>& saveMap, const QString& what) {
    QByteArray bytes;
    QVector<didodave::GatherElement> table;
    for (qint64 id : globalIds) {
        QByteArray one;
        QDataStream out(&one, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_4_8);
        out << id;
        table.append(didodave::GatherElement{id, one.size(), nullptr});
        bytes.append(one);
    }
    if (!didodave::everyRankSucceeded(!failed, what))
        throw kavoro::Exception(QStringLiteral("Unable to save %1: an element has no global id").arg(what));
    didodave::MPIGatherData gather;
    QMap<qint64, didodave::GatherElement> gathered;
    gather.gatherToMap(bytes, table, gathered);
    std::vector<std::int64_t> ids;
    ids.reserve(static_cast<std::size_t>(gathered.size()));
    for (auto it = gathered.cbegin(); it != gathered.cend(); ++it) ids.push_back(saveMap.value(it.key(), -1));
    return ids;
}

// Second step, rank 0 only: the count (int32 or int64) and the ids.
template <typename Count>
void writeIds(Archive& ar, std::vector<std::int64_t>& ids) {
    Count count = static_cast<Count>(ids.size());
    if constexpr (sizeof(Count) == 4)
        Archive::archiveInt(ar, count);
    else
        Archive::archiveInt64(ar, count);
    for (std::int64_t& id : ids) Archive::archiveInt64(ar, id);
}

// Last step of a decomposed save: every process learns whether writing failed on any, so
// that none goes on to the next block's gathers alone.  Collective.
void finishTogether(std::exception_ptr failure, const QString& what) {
    const bool everyone = didodave::everyRankSucceeded(!failure, what);
    if (failure) std::rethrow_exception(failure);
    if (!everyone) throw kavoro::Exception(QStringLiteral("Unable to save %1: writing failed on rank 0").arg(what));
}

bool rankZero(const didodave::MPIDomainSimple& domain) { return domain.getRank() == 0; }

// The springs of a list this process computes, its own and those across its box faces (a
// spring across a face is sent by both sides and written once), gathered as gatherIds does.
template <typename List>
std::vector<std::int64_t> gatherSpringIds(const List& springs, const Lattice& lattice,
                                          const didodave::MPIDomainSimple& domain, const char* what) {
    std::vector<qint64> ids;
    bool failed = false;
    try {
        for (const auto* spring : springs) {
            const auto* s = static_cast<const SpringML*>(spring);
            const int membership = domain.isIn(*s, lattice.getNodes(), nullptr, nullptr);
            if (membership != 1 && membership != 2) continue;
            const qint64 id = domain.getSpringGlobalID(s->id());
            if (id < 0) failed = true;
            ids.push_back(id);
        }
    } catch (const std::exception&) {
        failed = true;
    }
    return gatherIds(ids, failed, const_cast<Lattice&>(lattice).springFileOrder(), QString::fromLatin1(what));
}

// Spring-id list: int32 count, then the ids as int64.  Restoring hands each spring the
// lattice knows to found, in stored order; unknown ids are skipped.  In a decomposed model
// the stored ids are those the lattice block wrote, which the decomposition translates to
// this process's springs; springs not on this process are skipped.
template <typename Found>
void restoreSpringIds(Archive& ar, const Lattice& lattice, const char* what, Found&& found) {
    const didodave::MPIDomainSimple* domain = decomposition();
    std::int32_t count = 0;
    Archive::archiveInt(ar, count);
    archivecounts::check(ar, count, kSpringIdBytes, what);
    for (std::int32_t i = 0; i < count; ++i) {
        std::int64_t id = 0;
        Archive::archiveInt64(ar, id);
        if (domain != nullptr) {
            // A spring's local id is its place in the shrunk lattice's list.
            const qint64 local = id >= 0 ? domain->getSpringLocalID(id) : -1;
            if (local >= 0 && local < lattice.getSprings().size())
                found(lattice.getSprings()[static_cast<SpringList::Position>(local)]);
            continue;
        }
        if (SpringML* spring = lattice.springById(static_cast<std::uint64_t>(id))) found(spring);
    }
}

// A plain spring list (liner records).
void archiveSpringIdList(Archive& ar, QVector<SpringML*>& springs, const Lattice& lattice, const char* what) {
    if (ar.storing()) {
        std::int32_t count = static_cast<std::int32_t>(springs.size());
        Archive::archiveInt(ar, count);
        for (SpringML* spring : springs) {
            std::int64_t id = spring->id();
            Archive::archiveInt64(ar, id);
        }
        return;
    }
    QVector<SpringML*> restored;
    restoreSpringIds(ar, lattice, what, [&](SpringML* spring) { restored.append(spring); });
    springs.swap(restored);
}

// Fluid-joint id list: int64 count, then the ids as int64.
void writeFJointIds(Archive& ar, const std::vector<std::int64_t>& ids) {
    std::int64_t count = static_cast<std::int64_t>(ids.size());
    Archive::archiveInt64(ar, count);
    for (std::int64_t id : ids) Archive::archiveInt64(ar, id);
}

std::vector<std::int64_t> readFJointIds(Archive& ar, const char* what) {
    std::int64_t count = 0;
    Archive::archiveInt64(ar, count);
    archivecounts::check(ar, count, kFJointIdBytes, what);
    std::vector<std::int64_t> ids(static_cast<std::size_t>(count));
    for (std::int64_t& id : ids) Archive::archiveInt64(ar, id);
    return ids;
}

template <typename Joints>
std::vector<std::int64_t> idsOf(const Joints& joints) {
    std::vector<std::int64_t> ids;
    ids.reserve(static_cast<std::size_t>(joints.size()));
    for (const IFJoint* joint : joints) ids.push_back(joint->getId());
    return ids;
}

} // namespace

// ---- Lattice -----------------------------------------------------------------------------------

void Lattice::resolveClusterFJointIds(const QHash<std::int64_t, FJoint*>& fjointsById) {
    for (const std::unique_ptr<Clust>& cluster : ownedClusters_) cluster->resolveFJointIds(fjointsById);
}

// ---- Borehole ----------------------------------------------------------------------------------

void Borehole::archive(Archive& ar, const Lattice& lattice) {
    const didodave::MPIDomainSimple* domain = ar.storing() ? decomposition() : nullptr;
    if (domain != nullptr) {
        // Every list is gathered before anything is written: a write that fails on rank 0
        // must not leave the other processes waiting in a gather.
        std::vector<std::vector<std::int64_t>> lists;
        for (const LinerRecord& record : linerRecords) {
            lists.push_back(gatherSpringIds(record.linerSprings, lattice, *domain, "the liner springs"));
            lists.push_back(gatherSpringIds(record.boundarySprings, lattice, *domain, "the liner boundary springs"));
        }
        std::exception_ptr failure;
        try {
            Archive::archiveDouble(ar, radius);
            Archive::archiveDouble(ar, pressure);
            Archive::archiveDouble(ar, injectionRate);
            Archive::archiveUInt(ar, id);
            Archive::archiveInt(ar, modelIndex);
            std::uint32_t count = static_cast<std::uint32_t>(linerRecords.size());
            Archive::archiveUInt(ar, count);
            std::size_t list = 0;
            for (LinerRecord& record : linerRecords) {
                std::int32_t reserved = 0;
                Archive::archiveBool(ar, record.installInterface);
                Archive::archiveDouble(ar, record.interfaceAperture);
                Archive::archiveInt(ar, reserved);
                for (int k = 0; k < 2; ++k, ++list)
                    if (rankZero(*domain)) writeIds<std::int32_t>(ar, lists[list]);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        finishTogether(failure, QStringLiteral("a borehole's liner records"));
        return;
    }
    Archive::archiveDouble(ar, radius);
    Archive::archiveDouble(ar, pressure);
    Archive::archiveDouble(ar, injectionRate);
    Archive::archiveUInt(ar, id);
    Archive::archiveInt(ar, modelIndex);
    std::uint32_t count = static_cast<std::uint32_t>(linerRecords.size());
    Archive::archiveUInt(ar, count);
    if (ar.storing()) {
        for (LinerRecord& record : linerRecords) {
            std::int32_t reserved = 0;
            Archive::archiveBool(ar, record.installInterface);
            Archive::archiveDouble(ar, record.interfaceAperture);
            Archive::archiveInt(ar, reserved);
            archiveSpringIdList(ar, record.linerSprings, lattice, "the liner spring count");
            archiveSpringIdList(ar, record.boundarySprings, lattice, "the liner boundary spring count");
        }
        return;
    }
    archivecounts::check(ar, count, kLinerRecordBytes, "the liner record count");
    linerRecords.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        LinerRecord record;
        std::int32_t reserved = 0;
        Archive::archiveBool(ar, record.installInterface);
        Archive::archiveDouble(ar, record.interfaceAperture);
        Archive::archiveInt(ar, reserved);
        archiveSpringIdList(ar, record.linerSprings, lattice, "the liner spring count");
        archiveSpringIdList(ar, record.boundarySprings, lattice, "the liner boundary spring count");
        linerRecords.append(record);
    }
}

// ---- SampleRing --------------------------------------------------------------------------------

void SampleRing::archive(Archive& ar) {
    std::int32_t next = next_;
    std::int32_t capacity = capacity_;
    if (ar.storing()) {
        Archive::archiveInt(ar, next);
        Archive::archiveInt(ar, capacity);
        for (std::int32_t i = 0; i < capacity_; ++i) Archive::archiveDouble(ar, samples_[static_cast<std::size_t>(i)]);
        return;
    }
    Archive::archiveInt(ar, next);
    Archive::archiveInt(ar, capacity);
    archivecounts::check(ar, capacity, 8, "the sample ring capacity");
    // A next beyond the stored capacity could only come from a damaged file; record() would
    // start again at 0, but a negative one would write before the samples.
    if (next < 0 || next > capacity) archivecounts::refuse("the sample ring position", next);
    std::fill_n(samples_.get(), kCapacity, 0.0);
    const std::int32_t kept = std::min(capacity, kCapacity);
    for (std::int32_t i = 0; i < capacity; ++i) {
        double sample = 0.0;
        Archive::archiveDouble(ar, sample);
        if (i < kept) samples_[static_cast<std::size_t>(i)] = sample;
    }
    next_ = std::min(next, kept);
    capacity_ = kept;
    // The file keeps no count of samples taken: a ring holding a sample beyond its write
    // position has wrapped, otherwise the samples taken are those before it.
    taken_ = next_;
    for (std::int32_t i = next_; i < capacity_; ++i)
        if (samples_[static_cast<std::size_t>(i)] != 0.0) {
            taken_ = capacity_;
            break;
        }
}

// ---- Clust -------------------------------------------------------------------------------------

void Clust::archive(Archive& ar, const Lattice& lattice) {
    const didodave::MPIDomainSimple* domain = ar.storing() ? decomposition() : nullptr;
    if (domain == nullptr) {
        archiveBlock(ar, lattice, nullptr);
        return;
    }
    // Both spring lists are gathered before anything is written: a write that fails on rank
    // 0 must not leave the other processes waiting in a gather.
    GatheredSprings gathered{gatherSpringIds(springsInside_, lattice, *domain, "the springs inside a cluster"),
                             gatherSpringIds(springsIntersecting_, lattice, *domain, "the springs crossing a cluster"),
                             rankZero(*domain)};
    std::exception_ptr failure;
    try {
        archiveBlock(ar, lattice, &gathered);
    } catch (...) {
        failure = std::current_exception();
    }
    finishTogether(failure, QStringLiteral("a cluster"));
}

void Clust::archiveBlock(Archive& ar, const Lattice& lattice, GatheredSprings* gathered) {
    const bool storing = ar.storing();
    const int version = archivecounts::fileMinorVersion();
    double reserved = 0.0;

    Archive::archiveVector3(ar, position_);
    Archive::archiveDouble(ar, radius_);
    Archive::archiveDouble(ar, reserved);
    Archive::archiveInt(ar, initializationType_);
    // A cluster without a borehole stores 0, which no borehole carries (ids count from 1).
    std::uint32_t boreholeId = borehole_ != nullptr ? borehole_->id : 0u;
    Archive::archiveUInt(ar, boreholeId);
    if (!storing) {
        borehole_ = nullptr;
        for (Borehole* candidate : lattice.boreholes())
            if (candidate->id == boreholeId) {
                borehole_ = candidate;
                break;
            }
        printableIndexCache_.clear();
    }
    Archive::archiveInt(ar, id_);
    Archive::archiveInt(ar, clusterIndex_);
    Archive::archiveInt(ar, segmentIndex_);
    Archive::archiveInt(ar, boreholeIndex_);
    Archive::archiveInt(ar, fluidJointCount_);
    Archive::archiveDouble(ar, perforationCoefficient_);
    Archive::archiveInt(ar, pipeCount_);
    const int kind = kind_;
    Archive::archiveInt(ar, kind_);
    // The fluid joints of the cluster's springs copy whether its kind excludes them from the flow.
    if (kind_ != kind) Spring::noteFluidStateWrite();
    Archive::archiveDouble(ar, averageAperture);
    Archive::archiveDouble(ar, maxAverageAperture);
    Archive::archiveDouble(ar, averageAperture0);
    Archive::archiveInt(ar, perforationCount_);
    Archive::archiveInt(ar, shape_);
    Archive::archiveVector3(ar, axisStart_);
    Archive::archiveVector3(ar, axisEnd_);
    Archive::archiveQString(ar, stageName_);
    Archive::archiveDouble(ar, pluggedVolume);
    Archive::archiveDouble(ar, averageGrowthRate_);
    if (gathered != nullptr) {
        // A decomposed save writes the whole model's leak-off; each process holds its share.
        const SummedTallies* whole = lattice.wholeTallies();
        const auto index = static_cast<std::size_t>(latticeIndex());
        double leakoff = whole != nullptr && index < whole->carterLeakOff.size() ? whole->carterLeakOff[index]
                                                                                 : totalCarterLeakoff;
        Archive::archiveDouble(ar, leakoff);
    } else {
        Archive::archiveDouble(ar, totalCarterLeakoff);
    }
    Archive::archiveDouble(ar, oldVolume);
    Archive::archiveInt(ar, ballsPlugged);
    Archive::archiveBool(ar, active_);
    Archive::archiveDouble(ar, area);
    Archive::archiveDouble(ar, oldArea);
    Archive::archiveDouble(ar, finesVolume);
    Archive::archiveBool(ar, finesDropped);
    Archive::archiveDouble(ar, volumeChange);
    Archive::archiveDouble(ar, bucketPropConc);
    Archive::archiveDouble(ar, volumeIncrement);
    growthRateRing_.archive(ar);
    auxiliaryRing_.archive(ar);

    if (gathered != nullptr) {
        if (gathered->rankZero) {
            writeIds<std::int32_t>(ar, gathered->inside);
            writeIds<std::int32_t>(ar, gathered->crossing);
        }
    } else if (storing) {
        for (QVector<ISpring*>* list : {&springsInside_, &springsIntersecting_}) {
            std::int32_t count = static_cast<std::int32_t>(list->size());
            Archive::archiveInt(ar, count);
            for (const ISpring* spring : *list) {
                std::int64_t id = static_cast<std::int64_t>(spring->getId());
                Archive::archiveInt64(ar, id);
            }
        }
    } else {
        // Each restored spring points back to this cluster, as the cluster marking left it.
        auto restoreList = [&](QVector<ISpring*>& list, const char* what) {
            QVector<ISpring*> restored;
            restoreSpringIds(ar, lattice, what, [&](SpringML* spring) {
                restored.append(spring);
                spring->setConnectivityPath(this);
            });
            list.swap(restored);
        };
        restoreList(springsInside_, "the count of springs inside a cluster");
        restoreList(springsIntersecting_, "the count of springs crossing a cluster");
    }
    Archive::archiveInt(ar, globalFJointCount_);

    if (version > 1) {
        Archive::archiveBool(ar, active_);
        Archive::archiveDouble(ar, pressure);
        // A decomposed save writes the whole model's pressure drop where each process holds a
        // share of it (the flow pass's sum over the boundary pipes).
        const SummedTallies* whole = gathered != nullptr ? lattice.wholeTallies() : nullptr;
        const auto index = static_cast<std::size_t>(latticeIndex());
        if (whole != nullptr && index < whole->pressureDrop.size() && whole->pressureDrop[index]) {
            double drop = *whole->pressureDrop[index];
            Archive::archiveDouble(ar, drop);
        } else {
            Archive::archiveDouble(ar, pressureDrop);
        }
    }
    if (version > 2) {
        Archive::archiveDouble(ar, proppantVolume);
        Archive::archiveDouble(ar, volume);
    }
    if (version > 8) {
        std::int32_t count = static_cast<std::int32_t>(cyclicTable_.size());
        Archive::archiveInt(ar, count);
        if (storing) {
            for (QPair<double, double>& row : cyclicTable_) {
                Archive::archiveDouble(ar, row.first);
                Archive::archiveDouble(ar, row.second);
            }
        } else {
            archivecounts::check(ar, count, kCyclicRowBytes, "the cyclic table row count");
            QVector<QPair<double, double>> table;
            table.reserve(count);
            for (std::int32_t i = 0; i < count; ++i) {
                QPair<double, double> row;
                Archive::archiveDouble(ar, row.first);
                Archive::archiveDouble(ar, row.second);
                table.append(row);
            }
            cyclicTable_.swap(table);
        }
    }
}

void Clust::gatherFluidJointsForSave(const FluidJoint* network) {
    const didodave::MPIDomainSimple* domain = decomposition();
    if (domain == nullptr) return;
    // Each process sends the joints it owns; rank 0 receives them by the ids the fluid
    // network's block gave them, which number the joints in the order one process made them,
    // and lists them in that order, as one process lists the joints it made.
    static const QMap<std::int64_t, std::int64_t> none;
    const QMap<std::int64_t, std::int64_t>& saved = network != nullptr ? network->fjointSaveMap() : none;
    auto gather = [&](const auto& joints, const char* what) {
        std::vector<qint64> ids;
        bool failed = fJointIdsPending_;
        for (const IFJoint* joint : joints) {
            if (domain->isIn(joint, nullptr, nullptr) != 1) continue;
            const qint64 id = domain->getFJointGlobalID(joint->getId());
            if (id < 0) failed = true;
            ids.push_back(id);
        }
        std::vector<std::int64_t> inFileOrder = gatherIds(ids, failed, saved, QString::fromLatin1(what));
        std::sort(inFileOrder.begin(), inFileOrder.end());
        return inFileOrder;
    };
    gatheredFJoints_[0] = gather(fJointsInside_, "the fluid joints inside a cluster");
    gatheredFJoints_[1] = gather(fJointsInOut_, "the fluid joints crossing a cluster");
    gatheredFJoints_[2] = gather(pathOneFJoints_, "a cluster's path fluid joints");
    fJointsGathered_ = true;
}

void Clust::archiveFluidJoints(Archive& ar, const FluidJoint* network) {
    if (ar.storing()) {
        if (const didodave::MPIDomainSimple* domain = decomposition()) {
            // Gathered here unless the caller gathered them before it began to write.
            const bool gatheredBefore = fJointsGathered_;
            if (!gatheredBefore) gatherFluidJointsForSave(network);
            fJointsGathered_ = false;
            std::exception_ptr failure;
            try {
                if (rankZero(*domain))
                    for (std::vector<std::int64_t>& ids : gatheredFJoints_) writeIds<std::int64_t>(ar, ids);
            } catch (...) {
                failure = std::current_exception();
            }
            for (std::vector<std::int64_t>& ids : gatheredFJoints_) ids = {};
            if (gatheredBefore) {
                if (failure) std::rethrow_exception(failure);
                return;
            }
            finishTogether(failure, QStringLiteral("a cluster's fluid joints"));
            return;
        }
        if (fJointIdsPending_) {
            // Saved again before the ids were resolved: write them back unchanged.
            writeFJointIds(ar, storedFJointsInside_);
            writeFJointIds(ar, storedFJointsInOut_);
            writeFJointIds(ar, storedPathOne_);
            return;
        }
        writeFJointIds(ar, idsOf(fJointsInside_));
        writeFJointIds(ar, idsOf(fJointsInOut_));
        // A set has no order of its own: ascending ids make equal models give equal files.
        std::vector<std::int64_t> path = idsOf(pathOneFJoints_);
        std::sort(path.begin(), path.end());
        writeFJointIds(ar, path);
        return;
    }
    std::vector<std::int64_t> inside = readFJointIds(ar, "the count of fluid joints inside a cluster");
    std::vector<std::int64_t> inOut = readFJointIds(ar, "the count of fluid joints crossing a cluster");
    std::vector<std::int64_t> path = readFJointIds(ar, "the count of a cluster's path fluid joints");
    storedFJointsInside_.swap(inside);
    storedFJointsInOut_.swap(inOut);
    storedPathOne_.swap(path);
    fJointsInside_.clear();
    fJointsInOut_.clear();
    pathOneFJoints_.clear();
    fJointIdsPending_ = true;
}

void Clust::resolveFJointIds(const QHash<std::int64_t, FJoint*>& byId) {
    if (!fJointIdsPending_) return;
    auto resolve = [&](const std::vector<std::int64_t>& ids, auto&& keep) {
        for (std::int64_t id : ids) {
            if (id < 0) continue;
            if (FJoint* joint = byId.value(id, nullptr)) keep(static_cast<IFJoint*>(joint));
        }
    };
    // In a decomposed model each process lists only the joints it owns, so that every joint
    // of a cluster is pumped into and counted by one process.
    const didodave::MPIDomainSimple* domain = decomposition();
    auto here = [domain](const IFJoint* joint) { return domain == nullptr || domain->isIn(joint, nullptr, nullptr) == 1; };
    fJointsInside_.clear();
    fJointsInOut_.clear();
    pathOneFJoints_.clear();
    resolve(storedFJointsInside_, [&](IFJoint* joint) {
        if (here(joint)) fJointsInside_.push_back(joint);
    });
    resolve(storedFJointsInOut_, [&](IFJoint* joint) {
        if (here(joint)) fJointsInOut_.push_back(joint);
    });
    resolve(storedPathOne_, [&](IFJoint* joint) {
        if (here(joint)) pathOneFJoints_.insert(joint);
    });
    storedFJointsInside_ = {};
    storedFJointsInOut_ = {};
    storedPathOne_ = {};
    fJointIdsPending_ = false;
}

} // namespace voduzavavedur
