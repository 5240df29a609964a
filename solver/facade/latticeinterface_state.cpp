// The top level of the model-state file: the model-present byte, the running model's block
// and the imported microseismic events.  The kernel writes and checks the dataset's digest
// before it and hands the stream over positioned right after it.
#include "facade/latticeinterface.h"

#include "driver/iglobal.h"
#include "facade/archive.h"
#include "facade/microseismicevent.h"
#include "facade/modelfactory.h"
#include "lattice/ilattice.h"
#include "ostrel005_64/exception.h"

#include <algorithm>
#include <istream>
#include <string>

namespace voduzavavedur {

namespace {

// Files of a later, incompatible format carry a major version above this.
constexpr int kMaxMajorVersion = 50;
// Smallest record of an imported event: position, an empty date-time text, amplitude, stage.
constexpr std::uint64_t kMinEventRecordBytes = 24 + 9 + 8 + 4;
// One record of the stage block of older files: a double and two 32-bit integers.
constexpr std::uint64_t kStageRecordBytes = 16;

// A new running model reporting to output; throws when the driver cannot make one.
IGlobal* createRestoredModel(kavoro::IKernelOutput* output) {
    if (!ModelFactory::createModel)
        throw kavoro::Exception("Unable to restore model state: no model driver is available to hold the model");
    IGlobal* model = ModelFactory::createModel(output);
    if (!model) throw kavoro::Exception("Unable to allocate memory to run model");
    return model;
}

// Refuses a stored count that cannot be right before anything is allocated for it.
void checkCount(const Archive& ar, std::int32_t count, std::uint64_t recordBytes, const char* what) {
    if (count < 0) throw kavoro::Exception("Unable to restore model state: negative count of %1", QString::fromLatin1(what));
    ar.requireAvailable(static_cast<std::uint64_t>(count), recordBytes, what);
}

} // namespace

unsigned int LatticeInterface::archive(bool writeEnabled, ModelData* data, std::iostream& stream, bool storing,
                                       bool resultsFile) {
    Archive ar(stream, storing, writeEnabled, resultsFile);
    bool modelPresent = global_ != nullptr;
    Archive::archiveBool(ar, modelPresent);
    if (!global_ && writeEnabled) {
        if (!modelPresent) {
            archiveImportedMicroseimicEvents(ar);
            archiveStages(ar);
        }
        if (storing || !modelPresent) return static_cast<unsigned int>(majorVersion_);
        // The model exists, attached, before its block is read, so that the block's code finds
        // it through the facade.
        global_ = createRestoredModel(output_);
    }
    // Nothing to archive: outside the callers' contract (only a save of a running model
    // switches writing off).
    if (!global_) return static_cast<unsigned int>(majorVersion_);
    const unsigned int result = global_->archive(data, ar);
    // The relaxation grid is derived from the restored model, not stored.
    if (!storing && data != nullptr) rebuildRelaxationGrid(global_, data);
    if (writeEnabled) {
        if (!storing) {
            if (ILattice* lattice = global_->L()) lattice->relinkBoreholeRecords();
        }
        archiveImportedMicroseimicEvents(ar);
        archiveStages(ar);
    }
    return result;
}

unsigned int LatticeInterface::load(bool writeEnabled, ModelData* data, std::iostream& stream) {
    Archive ar(stream, false, writeEnabled, false);
    bool modelPresent = false;
    Archive::archiveBool(ar, modelPresent);
    // Made before it is attached: when a model is already running the driver refuses the new
    // one and the facade keeps what it has.
    IGlobal* model = createRestoredModel(output_);
    global_ = model;
    return model->archive(data, ar);
}

unsigned int LatticeInterface::archiveMajorVersion(Archive& ar) {
    majorRestoredVersion_ = majorVersion_;
    Archive::archiveInt(ar, majorRestoredVersion_);
    if (majorRestoredVersion_ > kMaxMajorVersion)
        throw kavoro::Exception(
            "Unable to restore model state: you trying to laod an invalid version of the save (.sav) file");
    return static_cast<unsigned int>(majorRestoredVersion_);
}

void LatticeInterface::archiveMinorVersion(Archive& ar) {
    minorRestoredVersion_ = minorVersion_;
    Archive::archiveInt(ar, minorRestoredVersion_);
}

void LatticeInterface::archiveImportedMicroseimicEvents(Archive& ar) {
    Archive::archiveQDateTime(ar, microseismicEventReferenceTime_);
    if (!microseismicEvents_) return;
    std::int32_t count = static_cast<std::int32_t>(microseismicEvents_->size());
    Archive::archiveInt(ar, count);
    if (ar.storing()) {
        for (MicroseismicEvent& event : *microseismicEvents_) event.archive(ar);
        return;
    }
    checkCount(ar, count, kMinEventRecordBytes, "microseismic events");
    microseismicEvents_->clear();
    // The count was checked against the bytes left; the cap only guards streams that cannot
    // tell their size.
    microseismicEvents_->reserve(std::min<std::int32_t>(count, 1 << 16));
    for (std::int32_t i = 0; i < count; ++i) {
        MicroseismicEvent event;
        event.archive(ar);
        microseismicEvents_->append(event);
    }
}

void LatticeInterface::archiveStages(Archive& ar) {
    if (ar.storing()) return;
    // Files of this program end before the block; only older files carry it.
    std::iostream& stream = ar.stream();
    if (!stream.good() || stream.peek() == std::char_traits<char>::eof()) return;
    std::int32_t ignored = 0;
    Archive::archiveInt(ar, ignored);
    std::int32_t count = 0;
    Archive::archiveInt(ar, count);
    checkCount(ar, count, kStageRecordBytes, "stage records");
    for (std::int32_t i = 0; i < count; ++i) {
        double value = 0.0;
        std::int32_t first = 0;
        std::int32_t second = 0;
        Archive::archiveDouble(ar, value);
        Archive::archiveInt(ar, first);
        Archive::archiveInt(ar, second);
    }
}

} // namespace voduzavavedur
