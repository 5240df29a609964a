/*
 * Gives the study records their copying, resetting and file naming. A ParametricStudyData holds
 * set-up and output by value and its run record through a pointer, and passes copies and resets on
 * to all three. The run record stores no directory or base name: it reads and writes both in the
 * bound BatchSimulation, so a change made there shows in the next file name built.
 */
#include "studies/parametricstudy.h"

#include <cassert>

namespace voduzavavedur {

// ---- ParametricStudySetup ----

ParametricStudySetup::ParametricStudySetup() = default;
ParametricStudySetup::ParametricStudySetup(const ParametricStudySetup& other) = default;
ParametricStudySetup& ParametricStudySetup::operator=(const ParametricStudySetup& other) = default;
ParametricStudySetup::~ParametricStudySetup() = default;

QString ParametricStudySetup::mainRockLabel() const { return QStringLiteral("Main Rock"); }

// Clears table by table, so a table added to the class needs a line here too, while the defaulted
// copies pick it up by themselves.
void ParametricStudySetup::reset() {
    materials_.clear();
    fluids_.clear();
    stress_.clear();
    dfn_.clear();
    param0StageDesigns_.clear();
    param0SimSequences_.clear();
}

void ParametricStudySetup::resetStress() { stress_.clear(); }

// ---- ParametricStudyRun ----

ParametricStudyRun::ParametricStudyRun(BatchSimulation* batch) : batch_(batch) { assert(batch_ != nullptr); }

// The pointer is copied, not the batch: setting the directory or base name through a copy changes
// it for the source as well.
ParametricStudyRun::ParametricStudyRun(const ParametricStudyRun& other) = default;
ParametricStudyRun& ParametricStudyRun::operator=(const ParametricStudyRun& other) = default;
ParametricStudyRun::~ParametricStudyRun() = default;

void ParametricStudyRun::reset() {
    // Saved by value first, because the assignment below overwrites the queue with the empty one
    // of a fresh record.
    const QString keptQueue = clusterQueue_;
    *this = ParametricStudyRun(batch_);
    clusterQueue_ = keptQueue;
}

// Directory "/runs", base "frac", symbol "_" and number 7 give "/runs/frac_7.xml"; the number is
// not zero-padded, which matches the task id in the numbered job script.
QString ParametricStudyRun::getFileName(int number) const {
    // One multi-argument fill, so that a "%" in a directory or name is not filled again.
    return QStringLiteral("%1/%2%3%4.xml")
        .arg(workingDir(), baseFileName(), fileConnectSymbol_, QString::number(number));
}

QString ParametricStudyRun::getBaseFileName() const { return baseFileName() + fileConnectSymbol_; }

QString ParametricStudyRun::workingDir() const { return batch_->savedFilesDirectory; }
void ParametricStudyRun::setWorkingDir(const QString& dir) { batch_->savedFilesDirectory = dir; }
QString ParametricStudyRun::baseFileName() const { return batch_->savedFilesBaseName; }
void ParametricStudyRun::setBaseFileName(const QString& name) { batch_->savedFilesBaseName = name; }

// The study dialog polls the cluster at this period: more often than every 15 s would load
// the queue manager, less often than every 5 minutes leaves the user waiting.
void ParametricStudyRun::setStatusRefreshInterval(const int& seconds) {
    // Clamps at both ends: 10 becomes 15, 120 stays, 400 becomes 300.
    statusRefreshInterval_ = seconds > 300 ? 300 : (seconds <= 15 ? 15 : seconds);
}

// ---- ParametricStudyOutput ----

ParametricStudyOutput::ParametricStudyOutput() = default;
ParametricStudyOutput::ParametricStudyOutput(const ParametricStudyOutput& other) = default;
ParametricStudyOutput& ParametricStudyOutput::operator=(const ParametricStudyOutput& other) = default;
ParametricStudyOutput::~ParametricStudyOutput() = default;

void ParametricStudyOutput::reset() { postProcess_.reset(); }

// ---- ParametricStudyData ----

ParametricStudyData::ParametricStudyData(BatchSimulation* batch)
    : run_(std::make_unique<ParametricStudyRun>(batch)) {}

ParametricStudyData::ParametricStudyData(const ParametricStudyData& other)
    : setup_(other.setup_), run_(std::make_unique<ParametricStudyRun>(*other.run_)), output_(other.output_) {}

ParametricStudyData& ParametricStudyData::operator=(const ParametricStudyData& other) {
    if (this != &other) {
        // The run settings are assigned into the existing record, so references obtained from
        // ppRun() stay valid, though they now act on the source's batch.
        setup_ = other.setup_;
        *run_ = *other.run_;
        output_ = other.output_;
    }
    return *this;
}

ParametricStudyData::~ParametricStudyData() = default;

void ParametricStudyData::reset() {
    setup_.reset();
    run_->reset();
    output_.reset();
}

} // namespace voduzavavedur
