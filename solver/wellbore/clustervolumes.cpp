/*
 * Sums flow and volume over the joints of a fluid network, in parallel and across the processes of
 * a decomposed model, and offers two small helpers for finding a pipe and filling the joint grid.
 * Both summations follow the same path: each participant adds into its own record, the records are
 * folded together, the processes exchange the result, and only then is it turned into doubles. The
 * flow totals go back to the caller with their imbalance, while the cluster sums are added to the
 * Clust objects of the lattice. ClusterVolumeSums keeps its tables and exchange buffer between
 * updates, and its records follow the order of the lattice's owned clusters.
 */
#include "wellbore/clustervolumes.h"
#include "mpi/mpicheck.h"

#include "facade/latticeinterface.h"
#include "fluid/fluidjoint.h"
#include "lattice/lattice.h"
#include "pelmar005_64/threadpool.h"
#include "pelmar005_64/timer.h"
#include "wellbore/clust.h"

#include <mpi.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace voduzavavedur {

namespace {

// Pressures at or above this (Pa) mark joints held by a boundary condition; their volume is
// not fluid the network took up.
constexpr double kTotalsPressureCeiling = 2e7;
// Per-thread records kept in place before the totals fall back to the heap.
constexpr std::size_t kInPlaceRecords = 32;

bool mpiOn() { return LatticeInterface::me_ != nullptr && LatticeInterface::me_->mpiOn(); }

// One slot more than the pool has services, so the count is at least 1 and participants - 1 is a
// valid slot even when there is no pool.
std::size_t participantCount() {
    const kavoro::ThreadPool* pool = kavoro::ThreadPool::global_;
    return (pool != nullptr ? pool->services().size() : 0) + 1;
}

// The flow totals are exact sums, seeded for volumes (m3) and rates (m3/s) up to this, so that
// they do not depend on how the threads or the processes share the joints.
constexpr double kTotalsLimit = 1e6;

// The constructor does the seeding, so the per-participant records and the final sum all start
// with the same limit wherever they are stored.
struct TotalsRecord {
    kavoro::Accumulator volume;
    kavoro::Accumulator inflow;
    kavoro::Accumulator outflow;
    TotalsRecord() {
        for (kavoro::Accumulator* a : {&volume, &inflow, &outflow}) a->seed(kTotalsLimit);
    }
};

void addFlowTotals(FJoint* const* joints, qsizetype first, qsizetype end, bool skipGhosts, TotalsRecord& r) {
    for (qsizetype i = first; i < end; ++i) {
        const FJoint& j = *joints[i];
        // In a decomposed run ghosts are left out because the processes' sums are added together
        // later, and a joint seen by two processes would count twice.
        if ((skipGhosts && j.ghost) || !j.isActive()) continue;
        // Both pressure bounds are exclusive, so a joint at exactly 2e7 adds no volume. The flow
        // rate below is taken whatever the pressure or pipe count.
        if (j.pipeCount > 1 && j.pressure > 0.0 && j.pressure < kTotalsPressureCeiling) r.volume.accumulate(j.volume);
        if (!j.state) {
            const double q = j.flowRate.toDouble();
            // The sums keep their signs: outflow ends at zero or above, inflow at zero or below.
            // flowImbalance relies on this.
            if (q > 0.0)
                r.outflow.accumulate(q);
            else
                r.inflow.accumulate(q);
        }
    }
}

void sumClusterVolumesChunk(FJoint* const* joints, qsizetype first, qsizetype end, bool skipGhosts,
                            double threshold, bool innerJointsOnly, ClusterVolumeSums::Record* table,
                            std::size_t tableSize) {
    for (qsizetype i = first; i < end; ++i) {
        FJoint& j = *joints[i];
        if ((skipGhosts && j.ghost) || j.cluster == nullptr || !j.isActive()) continue;
        auto* cluster = static_cast<Clust*>(j.cluster);
        // With innerJointsOnly set, a joint that has no upstream counts only if it is in its
        // cluster's path-one set; a joint with an upstream counts either way.
        if (innerJointsOnly && j.upstream == nullptr && !cluster->pathOneFJoints().contains(&j)) continue;
        // A negative lattice index turns into a huge unsigned value, so the one bound check below
        // rejects it along with indices past the table.
        const auto index = static_cast<std::size_t>(cluster->latticeIndex());
        if (index >= tableSize) continue;
        ClusterVolumeSums::Record& r = table[index];
        // The proppant volume takes the whole volume of a joint open wider than the threshold, the
        // amount only the concentration's share: a volume of 0.002 at concentration 0.3 adds 0.002
        // and 0.0006. Narrower joints still count in the two sums below.
        if (j.aperture > threshold) {
            r.proppantVolume.accumulate(j.volume);
            r.proppantAmount.accumulate(j.proppantConcentration * j.volume);
        }
        r.volume.accumulate(j.volume);
        r.volumeIncrement.accumulate(j.volume - j.previousVolume);
    }
}

void zeroClusterSums(Lattice& lattice) {
    lattice.resetClusterVolumes(0.0);
    lattice.setClusterVolumeIncrements(0.0);
}

} // namespace

double computeFlowTotals(FluidJoint& network, FlowTotals& totals) {
    const std::size_t participants = participantCount();
    std::array<TotalsRecord, kInPlaceRecords> inPlace{};
    std::unique_ptr<TotalsRecord[]> onHeap;
    TotalsRecord* records = inPlace.data();
    if (participants > kInPlaceRecords) {
        onHeap = std::make_unique<TotalsRecord[]>(participants);
        records = onHeap.get();
    }
    FJointList& list = network.fjoints();
    const bool skipGhosts = list.domain() != nullptr;
    // Only the loop depends on having joints. A process with an empty list must still reach the
    // exchange below, which all processes enter together.
    if (!list.isEmpty()) {
        list.runParallel([joints = list.constData(), skipGhosts, records, participants](
                             qsizetype first, qsizetype end, int index, int) {
            const auto slot = std::min(static_cast<std::size_t>(index), participants - 1);
            addFlowTotals(joints, first, end, skipGhosts, records[slot]);
        });
    }
    TotalsRecord sum;
    for (std::size_t i = 0; i < participants; ++i) {
        sum.inflow.accumulate(records[i].inflow);
        sum.outflow.accumulate(records[i].outflow);
        sum.volume.accumulate(records[i].volume);
    }
    // Every process of a decomposition adds its own joints' sums to the others'.
    if (skipGhosts) {
        kavoro::Accumulator exchanged[3] = {sum.inflow, sum.outflow, sum.volume};
        didodave::sumExactly(exchanged, 3, QStringLiteral("summing the flow totals"));
        sum.inflow = exchanged[0];
        sum.outflow = exchanged[1];
        sum.volume = exchanged[2];
    }
    totals = FlowTotals{sum.inflow.toDouble(), sum.outflow.toDouble(), sum.volume.toDouble()};
    return flowImbalance(totals.inflow, totals.outflow);
}

// Relative mismatch of a non-positive inflow and a non-negative outflow: -2.0 and 1.9 give 0.1 /
// 2.0 = 0.05. If just one of them is zero the result is 1, and if both are zero it is 0, which
// also avoids dividing by zero.
double flowImbalance(double inflow, double outflow) {
    if (inflow * outflow != 0.0) return std::fabs(inflow + outflow) / std::max(std::fabs(inflow), outflow);
    return inflow != outflow ? 1.0 : 0.0;
}

// Ranks pipes by the mean squared distance from the point to their two ends, not by the distance
// to the line between them. A point at the middle of a pipe of length 10 scores 25 for it, so a
// pipe of length 2 centred 4 to the side, scoring 17, wins. Ties keep the earlier pipe, and null
// means no pipe qualified.
Pipe* findNearestPipe(const FluidJoint& network, const kavoro::DVect& point) {
    double best = std::numeric_limits<double>::max();
    Pipe* nearest = nullptr;
    const PipeList& pipes = network.pipes();
    for (qsizetype i = 0; i < pipes.size(); ++i) {
        Pipe* pipe = pipes[i];
        // A pipe that lost an end has no place to be measured from.
        if (pipes.isGhost(i) || pipe->joint1 == nullptr || pipe->joint2 == nullptr) continue;
        const double value =
            ((pipe->joint1->position - point).mag2() + (pipe->joint2->position - point).mag2()) / 2.0;
        if (value < best) {
            best = value;
            nearest = pipe;
        }
    }
    return nearest;
}

void fillFJointGrid(FluidJoint& network) {
    FJointGrid& grid = network.grid();
    if (!grid.hasCells()) return;
    const FJointList& joints = network.fjoints();
    for (qsizetype i = 0; i < joints.size(); ++i) grid.insert(joints[i]);
}

void ClusterVolumeSums::prepareTables(const Lattice& lattice, std::size_t participants) {
    const auto& clusters = lattice.ownedClusters();
    // Tables are rebuilt only when the participant count changes; otherwise just the sums are
    // reset. Reuse therefore relies on the cluster list being the one the tables were built from,
    // since the records hold plain cluster pointers.
    if (tables_.size() != participants) {
        tables_.assign(participants, {});
        for (std::vector<Record>& table : tables_) {
            table.reserve(clusters.size());
            for (const auto& cluster : clusters) {
                Record r;
                r.cluster = cluster.get();
                table.push_back(r);
            }
        }
        return;
    }
    for (std::vector<Record>& table : tables_)
        for (Record& r : table) {
            r.proppantVolume.reset();
            r.proppantAmount.reset();
            r.volume.reset();
            r.volumeIncrement.reset();
        }
}

void ClusterVolumeSums::update(FluidJoint& network, Lattice& lattice, double apertureThreshold, bool innerJointsOnly) {
    zeroClusterSums(lattice);
    const std::size_t participants = participantCount();
    prepareTables(lattice, participants);
    FJointList& list = network.fjoints();
    const bool mpi = mpiOverride_ ? *mpiOverride_ : mpiOn();
    if (!list.isEmpty()) {
        std::vector<Record>* tables = tables_.data();
        list.runParallel([joints = list.constData(), mpi, apertureThreshold, innerJointsOnly, tables,
                          participants](qsizetype first, qsizetype end, int index, int) {
            std::vector<Record>& table = tables[std::min(static_cast<std::size_t>(index), participants - 1)];
            sumClusterVolumesChunk(joints, first, end, mpi, apertureThreshold, innerJointsOnly, table.data(),
                                   table.size());
        });
    }
    const auto& clusters = lattice.ownedClusters();
    // Without clusters a single process is done, but a decomposed one goes on, because the
    // exchange is collective.
    if (clusters.empty() || tables_.empty()) {
        if (!mpi) return;
    } else {
        // The tables are folded into the first before the totals are read, so no thread's
        // share is rounded on its own.
        std::vector<Record>& total = tables_.front();
        for (std::size_t t = 1; t < tables_.size(); ++t)
            for (std::size_t i = 0; i < total.size(); ++i) {
                const Record& r = tables_[t][i];
                total[i].proppantVolume.accumulate(r.proppantVolume);
                total[i].proppantAmount.accumulate(r.proppantAmount);
                total[i].volume.accumulate(r.volume);
                total[i].volumeIncrement.accumulate(r.volumeIncrement);
            }
        if (!mpi) {
            for (const Record& r : total) {
                r.cluster->proppantVolume += r.proppantVolume.toDouble();
                r.cluster->proppantAmount += r.proppantAmount.toDouble();
                r.cluster->volume += r.volume.toDouble();
                r.cluster->volumeIncrement += r.volumeIncrement.toDouble();
            }
            return;
        }
    }

    kavoro::Timer::start(QStringLiteral("FJoint comm time"));
    kavoro::Timer::start(QStringLiteral("Cluster volume comm time"));
    // Every process holds the same clusters; each adds its exact sums to the others', so the
    // totals are those of one process holding every joint, whatever the processes' shares.
    if (exchanged_.empty()) exchanged_.resize(4 * std::max<std::size_t>(clusters.size(), 1));
    // The buffer is sized at the first exchange, four accumulators per cluster and at least four
    // in all, and is sent whole, so its size has to agree between processes.
    const std::size_t used = std::min(exchanged_.size() / 4, clusters.size());
    for (kavoro::Accumulator& a : exchanged_) a.reset();
    if (!tables_.empty())
        for (std::size_t i = 0; i < used && i < tables_.front().size(); ++i) {
            const Record& r = tables_.front()[i];
            // Cluster i occupies slots 4i to 4i + 3, so cluster 2 uses 8 to 11. The loop after the
            // exchange reads them back in this same order.
            exchanged_[4 * i] = r.volume;
            exchanged_[4 * i + 1] = r.volumeIncrement;
            exchanged_[4 * i + 2] = r.proppantVolume;
            exchanged_[4 * i + 3] = r.proppantAmount;
        }
    didodave::sumExactly(exchanged_.data(), static_cast<int>(exchanged_.size()),
                         QStringLiteral("exchanging the cluster volumes"));
    zeroClusterSums(lattice);
    // Rounding to double happens after the exchange, so each process rounds the same exact sums
    // and its clusters end with the same values.
    for (std::size_t i = 0; i < used; ++i) {
        Clust& c = *clusters[i];
        c.volume += exchanged_[4 * i].toDouble();
        c.volumeIncrement += exchanged_[4 * i + 1].toDouble();
        c.proppantVolume += exchanged_[4 * i + 2].toDouble();
        c.proppantAmount += exchanged_[4 * i + 3].toDouble();
    }
    kavoro::Timer::stop(QStringLiteral("Cluster volume comm time"));
    kavoro::Timer::stop(QStringLiteral("FJoint comm time"));
}

} // namespace voduzavavedur
