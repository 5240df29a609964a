/*
 * Keeps one facade per test process and supplies the fake model that the facade's factory hands
 * out. The facade is built on the first call, and its settings are copied at that moment. A
 * FakeDriver points the factory hooks at FakeModel, whose static members carry switches into the
 * fake and facts about deleted models back out, so they are shared by all tests in the process.
 */
#include "facadetesting.h"

#include "facade/archive.h"
#include "facade/microseismicevent.h"
#include "facade/modelfactory.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <memory>

namespace facadetest {

using voduzavavedur::Archive;
using voduzavavedur::LatticeInterface;
using voduzavavedur::ModelFactory;

namespace {

std::unique_ptr<LatticeInterface>& facadeSlot() {
    static std::unique_ptr<LatticeInterface> slot;
    return slot;
}

Defaults& defaultsSlot() {
    static Defaults defaults{};
    return defaults;
}

// Deletes the facade while the application object still exists.
class FacadeEnvironment : public ::testing::Environment {
public:
    void TearDown() override { facadeSlot().reset(); }
};

// GoogleTest takes ownership of the environment. Registering it during static initialisation puts
// it in place before the tests run.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new FacadeEnvironment);

} // namespace

LatticeInterface& facade() {
    auto& slot = facadeSlot();
    if (!slot) {
        slot = std::make_unique<LatticeInterface>();
        LatticeInterface& f = *slot;
        // Taken before a caller gets the facade, so no test can have altered these values yet. The
        // initialisers are positional and must follow the field order of Defaults.
        defaultsSlot() = Defaults{f.noThreads(),
                                  f.histSamplingInterval(),
                                  f.majorVersion(),
                                  f.majorRestoredVersion(),
                                  f.minorVersion(),
                                  f.minorRestoredVersion(),
                                  f.epsilon(),
                                  f.domainSimple(),
                                  f.microseismicEvents()->isEmpty(),
                                  f.microseismicEventReferenceTime()->isNull(),
                                  f.modelDxfData() != nullptr};
    }
    return *slot;
}

const Defaults& defaultsAtConstruction() {
    // Forces construction; without it a first caller would read the zeroed struct.
    facade();
    return defaultsSlot();
}

voduzavavedur::IGlobal* FakeModel::current = nullptr;
int FakeModel::live = 0;
const char* FakeModel::nextInitError = nullptr;
bool FakeModel::nextInitThrows = false;
std::function<void()> FakeModel::onTransfer;
bool FakeModel::lastDeletedWasCurrent = false;
bool FakeModel::lastDeletedHadReleasedSubLattice = false;

FakeModel::FakeModel(kavoro::IKernelOutput* out) : output(out) {
    // Throwing here leaves the slot and the live count untouched, since the destructor does not
    // run for a half-built object.
    if (current) throw kavoro::Exception("Global is a singleton class, cannot be instanciated more than once!");
    current = this;
    ++live;
}

FakeModel::~FakeModel() {
    // Has to be read before the slot is cleared below, or it would be false for any model.
    lastDeletedWasCurrent = current == this;
    lastDeletedHadReleasedSubLattice = subLatticeReleased;
    // As the driver's model does: the slot is cleared whoever holds it.
    current = nullptr;
    --live;
}

unsigned int FakeModel::archive(voduzavavedur::ModelData*, Archive& ar) {
    ++archiveCalls;
    const unsigned int major = facade().archiveMajorVersion(ar);
    // Saving and restoring share this one sequence, so a value added or moved here shifts
    // everything after it in the stream.
    bool resultsFile = ar.resultsFile();
    Archive::archiveBool(ar, resultsFile);
    if (!ar.storing()) {
        restoredResultsFile = resultsFile;
        ar.setResultsFile(resultsFile);
    }
    Archive::archiveDouble(ar, time);
    facade().archiveMinorVersion(ar);
    // Goes through a fixed 64-bit value because the width of unsigned long differs between
    // platforms.
    std::uint64_t stepCount = steps;
    Archive::archiveUInt64(ar, stepCount);
    steps = static_cast<unsigned long>(stepCount);
    return major;
}

FakeDriver::FakeDriver() {
    ModelFactory::createModel = [](kavoro::IKernelOutput* output) -> voduzavavedur::IGlobal* {
        return new FakeModel(output);
    };
    ModelFactory::setCurrentModel = [](voduzavavedur::IGlobal* model) { FakeModel::current = model; };
}

// Leaves the current slot, the live count and the facts about the last deletion alone, so they can
// still be checked afterwards.
FakeDriver::~FakeDriver() {
    ModelFactory::createModel = nullptr;
    ModelFactory::setCurrentModel = nullptr;
    FakeModel::nextInitError = nullptr;
    FakeModel::nextInitThrows = false;
    FakeModel::onTransfer = nullptr;
}

} // namespace facadetest
