/*
 * Keeps one kernel in a function-local slot, built on first use and deleted by a global test
 * environment once the tests have run. The dataset helpers point that shared kernel at their own
 * recorder, load a model, and on leaving reset the model and detach the recorder. The scripted
 * driver swaps the facade's factory functions, so that models created through them follow a script
 * held in static members.
 */
#include "kerneltesting.h"

#include "driver/global.h"
#include "facade/archive.h"
#include "facade/latticeinterface.h"
#include "facade/modelfactory.h"
#include "ostrel005_64/exception.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/resetlattice.h"

#include <QFile>

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

namespace kerneltest {

namespace {

// A static local is constructed at the first call, so the slot works whatever the order in which
// source files are initialised.
std::unique_ptr<voduzavavedur::Kernel>& kernelSlot() {
    static std::unique_ptr<voduzavavedur::Kernel> slot;
    return slot;
}

// Deletes the kernel while the application object still exists.
class KernelEnvironment : public ::testing::Environment {
public:
    void TearDown() override { kernelSlot().reset(); }
};

// Initialising this variable registers the environment before main runs the tests; googletest
// takes ownership of the object.
[[maybe_unused]] ::testing::Environment* const environment =
    ::testing::AddGlobalTestEnvironment(new KernelEnvironment);

} // namespace

voduzavavedur::Kernel& kernel() {
    auto& slot = kernelSlot();
    if (!slot) slot = std::make_unique<voduzavavedur::Kernel>();
    return *slot;
}

// References obtained from kernel() dangle after this, and a later call to kernel() builds a new
// one.
void releaseKernel() { kernelSlot().reset(); }

QString fixture(const char* name) { return QStringLiteral(FRAXO_KERNEL_TEST_DATA "/") + QLatin1String(name); }

QStringList linesOf(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    // "a\nb\n" splits into "a", "b" and an empty text, which is dropped. Only one is removed, so a
    // blank last line survives.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QByteArray fileBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeFileBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

LoadedDataset::LoadedDataset(const char* name) {
    k.setOutput(&out);
    k.logActive(false);
    voduzavavedur::BatchSimulation batch;
    const auto report = k.loadXmlFile(fixture(name), &model, batch, nullptr, false);
    EXPECT_FALSE(report.failed()) << name << ": " << report.errors.join("\n").toStdString();
    loaded = !report.failed();
}

// The kernel outlives this object, so it must let go of out before the members are destroyed.
LoadedDataset::~LoadedDataset() {
    k.resetModel();
    k.setOutput(nullptr);
}

void SmallCubeRun::SetUp() {
    k.setOutput(&out);
    k.logActive(false);
    voduzavavedur::BatchSimulation batch;
    const auto report = k.loadXmlFile(fixture("smallcube.xml"), &model, batch, nullptr, false);
    ASSERT_FALSE(report.failed()) << report.errors.join("\n").toStdString();
    // An empty string from run means success. ASSERT stops the set-up here, and googletest then
    // skips the test body but still calls TearDown.
    ASSERT_EQ(k.run(&model, false, 1e-5, true, false, false, false, false, false, {}), "");
    out.clear();
}

void SmallCubeRun::TearDown() {
    k.resetModel();
    k.setOutput(nullptr);
}

bool SmallCubeRun::reset(const voduzavavedur::ResetLattice& changes) {
    voduzavavedur::BatchSimulation batch;
    voduzavavedur::ParametricStudyData study(&batch);
    return k.resetLattice(false, changes, dir.path(), batch, study);
}

const char* ScriptedModel::initResult = nullptr;
std::function<void()> ScriptedModel::onCycle;
std::function<void()> ScriptedModel::onArchive;
int ScriptedModel::cycles = 0;
int ScriptedModel::live = 0;

ScriptedModel::ScriptedModel() { ++live; }
ScriptedModel::~ScriptedModel() { --live; }

void ScriptedModel::cycle(const double& time, const double&, bool, bool, bool, bool, bool, bool, bool) {
    ++cycles;
    // The hook runs after the call is counted but before time and steps advance, so a throwing
    // script leaves the model's state as it was.
    if (onCycle) onCycle();
    time_ += time;
    ++steps_;
}

unsigned int ScriptedModel::archive(voduzavavedur::ModelData*, voduzavavedur::Archive& ar) {
    voduzavavedur::Archive::archiveDouble(ar, time_);
    if (onArchive) onArchive();
    // The archive takes a 64-bit integer by reference, while unsigned long may be narrower;
    // copying back lets the same code serve for loading.
    std::uint64_t steps = steps_;
    voduzavavedur::Archive::archiveUInt64(ar, steps);
    steps_ = static_cast<unsigned long>(steps);
    return 4;
}

ScriptedDriver::ScriptedDriver() {
    // Any model built by the previous factory goes before the factory is replaced.
    kernel().resetModel();
    voduzavavedur::ModelFactory::createModel = [](kavoro::IKernelOutput*) -> voduzavavedur::IGlobal* {
        return new ScriptedModel;
    };
    voduzavavedur::ModelFactory::setCurrentModel = [](voduzavavedur::IGlobal*) {};
    ScriptedModel::cycles = 0;
}

ScriptedDriver::~ScriptedDriver() {
    // The scripted model is dropped first, then the solver's factory returns, then the hooks are
    // cleared. The cycle count stays readable until the next driver zeroes it.
    kernel().resetModel();
    voduzavavedur::Global::registerWithFacade();
    ScriptedModel::initResult = nullptr;
    ScriptedModel::onCycle = nullptr;
    ScriptedModel::onArchive = nullptr;
}

} // namespace kerneltest
