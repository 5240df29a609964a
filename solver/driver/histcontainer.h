#pragma once
// The history container of a running model: it owns the model's histories in their fixed
// order (the time first, then one per request of the model description), takes one record of
// all their values at each sampling step, gathers the values of all MPI processes to process
// 0, keeps every record for the rest of the run and saves everything with the model state.
//
// Records are kept back to back in one growing block of doubles, so that sampling allocates
// only when the block grows and a record is found by its index.

#include "driver/histories.h"

#include <QtGlobal>

#include <cstdint>
#include <memory>
#include <vector>

namespace voduzavavedur {

class Archive;
class ModelData;

// The records as the kernel's exports and the GUI's charts read them.
class IHistoryContainer {
public:
    // Values per record: the time, then one per history request.
    virtual const qint32& getRecordSize() const = 0;
    // Number of records taken.
    virtual const qint32& getRecordCount() const = 0;
    // Copies record index into values when size is the record size and index is a record.
    virtual void getRecord(qint32 index, double* values, qint32 size) const = 0;

protected:
    ~IHistoryContainer() = default;
};

class HistContainer final : public IHistoryContainer {
public:
    // An empty container reading the model through model (borrowed).
    explicit HistContainer(IHistoryModel* model) : model_(model) {}
    ~HistContainer();
    HistContainer(const HistContainer&) = delete;
    HistContainer& operator=(const HistContainer&) = delete;

    // ---- IHistoryContainer ----
    const qint32& getRecordSize() const override { return recordSize_; }
    const qint32& getRecordCount() const override { return recordCount_; }
    void getRecord(qint32 index, double* values, qint32 size) const override;

    // Appends history; refused (the history is discarded) once the container has sampled.
    // Returns true when added.
    bool add(std::unique_ptr<Hist_base> history);
    // Takes a record at step 1 and at every multiple of the sampling interval; other steps
    // cost a division and nothing else.  Under an active MPI domain the values are gathered
    // to process 0 (collective: every process calls it with the same steps).
    void sample(std::uint32_t step);
    // True when sample(step) takes a record (and reads and writes the model); false when it
    // does nothing at all.
    bool samples(std::uint32_t step) const;
    // Lets every history add one fluid step's share, until a step finds none that does.
    void accumulateAll();
    // Resolves every history (after a restore).
    void resolveAll();
    // Moves every history over to another model.
    void rebindAll(IHistoryModel* model);
    // Writes or reads the history block of the model-state file.  Reading needs an empty
    // container; data (may be null) gives the requests the spring histories follow.  Throws
    // kavoro::Exception "Invalid History type" for a type number without a kind.
    void archive(Archive& ar, const ModelData* data, int minorVersion);

    // The histories in order; the container owns them.
    const std::vector<std::unique_ptr<Hist_base>>& histories() const { return histories_; }
    bool started() const { return started_; }
    IHistoryModel* model() const { return model_; }

    // Combines the gathered buffers of all processes into record (n values): for each
    // position whose flag is set in a process's buffer, that process's value is added (summed
    // positions) or replaces the value (others, so the highest rank wins); position 0 takes
    // process 0's value only.  Each buffer holds n flag bytes, then n doubles.
    static void mergeGathered(const unsigned char* buffers, int processes, int n, const std::vector<bool>& summed,
                              double* record);

private:
    // Sums the fluid and placed-proppant volumes of every stage's clusters.
    bool computeStageSums(Hist_base& history);
    void gather(double* record);
    // Before a save of a decomposed model: gives every history that follows an element the
    // reference rank 0 writes for it.  Collective.
    void translateReferencesForSave(const IMPIDomain& domain);

    IHistoryModel* model_;                             // borrowed
    std::vector<std::unique_ptr<Hist_base>> histories_;
    std::vector<double> records_;                      // recordCount_ x recordSize_ values
    qint32 recordSize_ = 0;
    qint32 recordCount_ = 0;
    bool started_ = false;
    bool accumulate_ = true;
    std::vector<StageSums> stageSums_;                 // rebuilt at every sample
    std::vector<unsigned char> sendBuffer_, receiveBuffer_;  // made at the first MPI sample
    std::vector<bool> summed_;                         // isSummedOverRanks by position
};

} // namespace voduzavavedur
