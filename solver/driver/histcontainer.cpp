/*
 * Builds one row of values per sampled step in the flat array records_, and saves and restores
 * those rows with the histories behind them. Histories are added first; the first sample that
 * completes sets started_, after which add refuses more, because recordSize_ is both the history
 * count and the row width. Under MPI, sample packs its local values, and gather and mergeGathered
 * combine them into the final row on rank 0, while the other ranks keep their local values. Those
 * gathers and the reference translation before a save are collective, so every rank must reach
 * them together with the same list of histories.
 */
#include "driver/histcontainer.h"
#include "mpi/mpicheck.h"

#include "driver/historysetup.h"
#include "facade/archive.h"
#include "lattice/ilattice.h"
#include "modeldata/modeldata.h"
#include "mpi/impidomain.h"
#include "ostrel005_64/exception.h"

#include <mpi.h>

#include <algorithm>
#include <cstring>

namespace voduzavavedur {

HistContainer::~HistContainer() = default;

// Rows lie end to end: with recordSize_ 4, row 2 occupies elements 8 to 11. A wrong size or an
// index out of range leaves values untouched and reports nothing, so callers should size the
// buffer from the record size first.
void HistContainer::getRecord(qint32 index, double* values, qint32 size) const {
    if (values == nullptr || size != recordSize_ || index < 0 || index >= recordCount_) return;
    const auto first = records_.begin() + static_cast<std::ptrdiff_t>(index) * recordSize_;
    std::copy(first, first + recordSize_, values);
}

// Returns false for a null history or once sampling has started, since a new column would shift
// every stored row. summed_, histories_ and recordSize_ must grow together: mergeGathered looks up
// summed_ by column number.
bool HistContainer::add(std::unique_ptr<Hist_base> history) {
    if (started_ || !history) return false;
    summed_.push_back(history->isSummedOverRanks());
    histories_.push_back(std::move(history));
    ++recordSize_;
    return true;
}

// Fills the per-stage totals from the model, using the given history only as a gate. False means
// it was inactive or had no cluster, and sample then tries the next history that needs volumes.
// The totals are added to, so a second successful call on the same stageSums_ would double them.
bool HistContainer::computeStageSums(Hist_base& history) {
    const auto* clusterHistory = dynamic_cast<const ClusterHist*>(&history);
    if (!history.isActive() || clusterHistory == nullptr || clusterHistory->cluster() == nullptr) return false;
    if (IHistoryFluidNetwork* network = model_->fluidNetwork())
        network->updateClusterVolumes(model_->screenOutDiameter());
    for (StageSums& sums : stageSums_)
        for (const IHistoryCluster* cluster : sums.stage->clusters()) {
            if (cluster == nullptr) continue;
            sums.proppantVolume += cluster->placedProppantVolume();
            sums.volume += cluster->fluidVolume();
        }
    return true;
}

// With an interval of 10 this accepts steps 1, 10, 20 and so on. The lower bound of 1 keeps a zero
// or negative interval from reaching the modulo.
bool HistContainer::samples(std::uint32_t step) const {
    const int interval = std::max(1, model_->samplingInterval());
    return step == 1 || step % static_cast<std::uint32_t>(interval) == 0;
}

void HistContainer::sample(std::uint32_t step) {
    if (!samples(step)) return;

    model_->updateClusterPressures();
    const IMPIDomain* domain = model_->mpiDomain();
    const bool mpi = domain != nullptr && domain->isInitialized();
    if (mpi) model_->sumTalliesOverProcesses();
    const int n = recordSize_;

    stageSums_.clear();
    for (const IHistoryStage* stage : model_->stages())
        if (stage != nullptr) stageSums_.push_back({stage, 0.0, 0.0});
    // The context holds the address of stageSums_, not a copy, so totals filled in later by
    // computeStageSums are visible to the histories evaluated after it.
    const SampleContext context{&stageSums_};

    // start marks the end of the rows already stored, so a failed gather can cut the array back to
    // it. The record pointer stays valid only while records_ is not resized.
    const std::size_t start = records_.size();
    records_.resize(start + static_cast<std::size_t>(n));
    double* record = records_.data() + start;
    // Each process sends 9 bytes per history: n activity flags, then n doubles. For n = 3 that is
    // 27 bytes, with flags at 0 to 2 and doubles at offsets 3, 11 and 19. Those offsets need not
    // be aligned for a double, hence the memcpy on both sides.
    if (mpi && sendBuffer_.empty()) {
        sendBuffer_.assign(static_cast<std::size_t>(9) * n, 0);
        receiveBuffer_.assign(static_cast<std::size_t>(9) * n * static_cast<std::size_t>(std::max(1, domain->size())), 0);
    }
    bool prepared = false, stageSumsDone = false;
    for (int p = 0; p < n; ++p) {
        Hist_base& h = *histories_[static_cast<std::size_t>(p)];
        // Preparation is offered to the histories in turn until one reports that it is done, then
        // skipped for the rest of this sample.
        if (!prepared) prepared = h.prepareSample();
        if (!stageSumsDone && h.needsClusterVolumes()) stageSumsDone = computeStageSums(h);
        record[p] = h.value(context);
        if (mpi) {
            sendBuffer_[static_cast<std::size_t>(p)] = h.isActive() ? 1 : 0;
            std::memcpy(sendBuffer_.data() + n + 8 * static_cast<std::size_t>(p), &record[p], sizeof(double));
        }
    }
    if (mpi) {
        try {
            gather(record);
        } catch (...) {
            records_.resize(start);  // the failed sample is not kept
            throw;
        }
    }
    ++recordCount_;
    started_ = true;
}

// Sends the packed buffer to rank 0, which overwrites record with the merged row. The barrier is
// also collective, so a rank that skips this call would leave the others waiting.
void HistContainer::gather(double* record) {
    const int n = recordSize_;
    int rank = 0, processes = 1;
    MPI_Comm_rank(MPI_COMM_WORLD, &rank);
    MPI_Comm_size(MPI_COMM_WORLD, &processes);
    if (receiveBuffer_.size() < static_cast<std::size_t>(9) * n * processes)
        receiveBuffer_.assign(static_cast<std::size_t>(9) * n * processes, 0);
    const int code = MPI_Gather(sendBuffer_.data(), 9 * n, MPI_CHAR, receiveBuffer_.data(), 9 * n, MPI_CHAR, 0,
                                MPI_COMM_WORLD);
    if (code != MPI_SUCCESS) throw kavoro::Exception(QStringLiteral("History MPI_Gather failed. Error: %1"), code);
    if (rank == 0) mergeGathered(receiveBuffer_.data(), processes, n, summed_, record);
    didodave::barrier(QStringLiteral("gathering a history record"));
}

// Combines the ranks' buffers column by column, skipping ranks whose flag is 0. If two active
// ranks hold 3.0 and 4.0, a summed column gets 7.0 and any other column gets 4.0, the value of the
// highest active rank. A column active nowhere stays 0.0.
void HistContainer::mergeGathered(const unsigned char* buffers, int processes, int n, const std::vector<bool>& summed,
                                  double* record) {
    std::fill(record, record + n, 0.0);
    const std::size_t stride = static_cast<std::size_t>(9) * n;
    for (int r = 0; r < processes; ++r) {
        const unsigned char* buffer = buffers + stride * static_cast<std::size_t>(r);
        for (int j = 0; j < n; ++j) {
            if (buffer[j] == 0) continue;
            double x;
            std::memcpy(&x, buffer + n + 8 * static_cast<std::size_t>(j), sizeof(double));
            if (j == 0) {
                if (r == 0) record[0] = x;  // every process has the same time
            } else if (static_cast<std::size_t>(j) < summed.size() && summed[static_cast<std::size_t>(j)]) {
                record[j] += x;
            } else {
                record[j] = x;
            }
        }
    }
}

// A pass in which no history accumulates clears accumulate_, and later calls return at once while
// it stays clear.
void HistContainer::accumulateAll() {
    if (!accumulate_) return;
    int accumulating = 0;
    for (const auto& h : histories_)
        if (h->accumulate()) ++accumulating;
    accumulate_ = accumulating > 0;
}

void HistContainer::resolveAll() {
    for (const auto& h : histories_) h->resolve();
}

// The container holds the model by plain pointer and sampling and archiving dereference it
// unchecked, so it must be valid before either runs.
void HistContainer::rebindAll(IHistoryModel* model) {
    model_ = model;
    for (const auto& h : histories_) h->rebind(model);
}

void HistContainer::translateReferencesForSave(const IMPIDomain& domain) {
    // Each process names the element it follows by its global id when it computes that
    // element (a node it owns, a spring it owns or shares, any pipe it holds), -1 otherwise;
    // the largest over the processes reaches rank 0, which names it by its place in the file.
    const QString context = QStringLiteral("gathering the history references to save");
    const std::size_t n = histories_.size();
    // Second half: whether the process follows the element (one process follows each).
    std::vector<long long> mine(2 * n, -1), largest(2 * n, -1);
    for (std::size_t k = 0; k < n; ++k) {
        const Hist_base& h = *histories_[k];
        // The flag is set before the test on local, so a followed history without a local element
        // still reports its activity.
        mine[n + k] = h.elementKind() != Hist_base::ElementKind::None && h.isActive() ? 1 : 0;
        const std::int64_t local = h.localElement();
        if (local < 0) continue;
        switch (h.elementKind()) {
        case Hist_base::ElementKind::Node:
            // Nodes numbered at or above the own count keep -1 here, leaving the id to the process
            // that owns them.
            if (local < domain.getOwnNodeCount()) mine[k] = domain.getNodeGlobalID(local);
            break;
        case Hist_base::ElementKind::Spring:
            if (local < domain.getLocalSpringCount()) mine[k] = domain.getSpringGlobalID(local);
            break;
        case Hist_base::ElementKind::Pipe: mine[k] = domain.getPipeGlobalID(local); break;
        case Hist_base::ElementKind::None: break;
        }
    }
    // Since unknown ids are -1, the maximum picks the real one: -1 and 57 give 57. With n = 2,
    // slots 0 and 1 carry ids and slots 2 and 3 carry activity flags.
    if (n > 0)
        didodave::checkMpi(MPI_Reduce(mine.data(), largest.data(), static_cast<int>(2 * n), MPI_LONG_LONG_INT, MPI_MAX,
                                      0, MPI_COMM_WORLD),
                           "MPI_Reduce", context);
    // MPI_Reduce delivers its result to rank 0 alone; elsewhere largest still holds -1.
    if (domain.getRank() != 0) return;
    const ILattice* lattice = model_->lattice();
    for (std::size_t k = 0; k < n; ++k) {
        Hist_base& h = *histories_[k];
        const long long gid = largest[k];
        if (h.elementKind() != Hist_base::ElementKind::None) h.setSavedActive(largest[n + k] > 0);
        switch (h.elementKind()) {
        case Hist_base::ElementKind::Node:
            h.setSavedReference(gid >= 0 && lattice != nullptr ? lattice->savedNodeIndex(gid) : -1);
            break;
        case Hist_base::ElementKind::Spring:
            h.setSavedReference(gid >= 0 && lattice != nullptr ? lattice->savedSpringIndex(gid) : -1);
            break;
        // Pipes keep their global ids, made from their ends' positions, which every layout
        // gives them alike.
        case Hist_base::ElementKind::Pipe: h.setSavedReference(gid); break;
        case Hist_base::ElementKind::None: break;
        }
    }
}

// Handles both directions with one field order: version, counts, started flag, histories, then
// rows. Changing the order on one side makes the other misread everything after it.
void HistContainer::archive(Archive& ar, const ModelData* data, int minorVersion) {
    const IMPIDomain* domain = model_->mpiDomain();
    // This must come before the histories are written, because it sets the saved references and
    // activity on rank 0.
    if (ar.storing() && domain != nullptr && domain->isInitialized()) translateReferencesForSave(*domain);
    std::int32_t version = 1;
    // Loaded counts go into locals, so the negative and zero-column checks below can throw while
    // the existing histories and rows are still in place.
    std::int32_t n = recordSize_;
    std::int32_t m = recordCount_;
    Archive::archiveInt(ar, version);
    Archive::archiveInt(ar, n);
    Archive::archiveInt(ar, m);
    Archive::archiveBool(ar, started_);

    if (ar.storing()) {
        for (const auto& h : histories_) {
            std::int32_t type = h->type();
            Archive::archiveInt(ar, type);
            h->archive(ar, minorVersion);
        }
        for (std::int32_t r = 0; r < m; ++r)
            Archive::archiveBytes(ar, records_.data() + static_cast<std::size_t>(r) * n, n * 8);
        return;
    }

    if (n < 0 || m < 0) throw kavoro::Exception(QStringLiteral("Invalid history block: negative counts"));
    // The time column is always there, so records without columns only come from damage; they
    // would hold no bytes and pass any size check.
    if (n == 0 && m > 0)
        throw kavoro::Exception("Invalid history block: %1 records without columns; the file is damaged.", m);
    ar.requireAvailable(static_cast<std::uint64_t>(n), 5, "history entries");
    histories_.clear();
    summed_.clear();
    records_.clear();
    // recordCount_ stays 0 until every row has been read, so after a throw midway getRecord finds
    // no rows to return.
    recordSize_ = recordCount_ = 0;
    // The requests that have a column, in order: column k + 1 follows request columns[k].
    std::vector<int> columns;
    if (data != nullptr)
        for (std::size_t i = 0; i < data->histories.size(); ++i)
            if (requestAddsHistory(data->histories[i].type)) columns.push_back(static_cast<int>(i));
    for (std::int32_t k = 0; k < n; ++k) {
        std::int32_t type = -1;
        Archive::archiveInt(ar, type);
        std::unique_ptr<Hist_base> h = createHistoryOfType(type, model_);
        if (!h) throw kavoro::Exception(QStringLiteral("Invalid History type"));
        if (auto* spring = dynamic_cast<SpringHist*>(h.get())) {
            // Requests without a column shift the numbering. If requests 0 and 2 add histories but
            // 1 does not, columns is {0, 2}, and column 2 maps to request 2. Past the end of
            // columns it falls back to k - 1, which is -1 for column 0, and the location then
            // keeps its default.
            const int request = k >= 1 && static_cast<std::size_t>(k - 1) < columns.size() ? columns[k - 1] : k - 1;
            kavoro::DVect location;
            if (data != nullptr && request >= 0 && static_cast<std::size_t>(request) < data->histories.size())
                location = historyLocationInMetres(data->histories[static_cast<std::size_t>(request)],
                                                   data->useFieldUnits);
            spring->setRequest(request, location);
        }
        h->archive(ar, minorVersion);
        summed_.push_back(h->isSummedOverRanks());
        histories_.push_back(std::move(h));
        ++recordSize_;
    }
    // Widening to 64 bits before multiplying keeps the row size from overflowing, and the check
    // precedes the resize that allocates for m rows.
    ar.requireAvailable(static_cast<std::uint64_t>(m), static_cast<std::uint64_t>(n) * 8u, "history records");
    records_.resize(static_cast<std::size_t>(m) * n);
    for (std::int32_t r = 0; r < m; ++r) Archive::archiveBytes(ar, records_.data() + static_cast<std::size_t>(r) * n, n * 8);
    recordCount_ = m;
}

} // namespace voduzavavedur
