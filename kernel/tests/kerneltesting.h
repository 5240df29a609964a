#pragma once
// What the kernel tests share: the process's one kernel (it owns the process's one solver
// facade), fixture paths, and a scripted running model that the facade builds in place of
// the solver's while a ScriptedDriver lives, so that a test can make the model answer or
// throw what it needs.

#include "kernel/kernel.h"

#include "driver/iglobal.h"
#include "tests/nolatticechanges.h"
#include "modeldata/modeldata.h"
#include "recordingoutput.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kerneltest {

// The kernel of the test program, created on first use and deleted when the tests end.
voduzavavedur::Kernel& kernel();
// Deletes the kernel of kernel(), for a program that runs no tests (the test programs delete
// it when their tests end).
void releaseKernel();

// Path of a file under kernel/tests/data.
QString fixture(const char* name);

// The lines of a text file, without the empty text after its last line end; none when the
// file cannot be read.
QStringList linesOf(const QString& path);

// The bytes of a file; none when the file cannot be read.
QByteArray fileBytes(const QString& path);

// Writes bytes as the whole of the file; false when that fails.
bool writeFileBytes(const QString& path, const QByteArray& bytes);

// A dataset of kernel/tests/data loaded through the kernel into model, the kernel reporting to
// out (its log off) while the object lives; the running model is reset when it goes.  loaded
// says whether the file read without errors (a failure is reported).
struct LoadedDataset {
    explicit LoadedDataset(const char* name);
    ~LoadedDataset();
    LoadedDataset(const LoadedDataset&) = delete;
    LoadedDataset& operator=(const LoadedDataset&) = delete;

    voduzavavedur::Kernel& k = kernel();
    kavoro::RecordingOutput out;
    voduzavavedur::ModelData model;
    bool loaded = false;
};

// The small cube dataset loaded and run one short step through the kernel, whose output is
// recorded (and cleared after the run); the model is reset when the test ends.
class SmallCubeRun : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Applies a lattice reset in model units, with dir as the folder of its files.
    bool reset(const voduzavavedur::ResetLattice& changes);

    voduzavavedur::Kernel& k = kernel();
    kavoro::RecordingOutput out;
    voduzavavedur::ModelData model;
    QTemporaryDir dir;
};

// A running model whose init and cycle do what the test scripted.  It has no lattice; each
// cycle call adds its time and one step, and its state block holds the time and the steps.
class ScriptedModel final : public modeltest::NoLatticeChanges {
public:
    static const char* initResult;                  // what init returns
    static std::function<void()> onCycle;           // run by cycle (may throw)
    static std::function<void()> onArchive;         // run by archive after its first value (may throw)
    static int cycles;                              // cycle calls since the driver was installed
    static int live;                                // scripted models alive

    ScriptedModel();
    ~ScriptedModel() override;

    double simulationTime() const override { return time_; }
    unsigned long stepCount() const override { return steps_; }
    bool allowGuiAcess() const override { return true; }
    void setAllowGuiAcess(bool) override {}
    double getResolution() const override { return 1.0; }
    voduzavavedur::ILattice* L() const override { return nullptr; }
    voduzavavedur::ISubLattice* getSubLattice() const override { return nullptr; }
    void releaseSubLattice() override {}
    bool subLatticeActive() const override { return false; }
    bool hasFluidNetwork() const override { return false; }
    double fluidTimeStep() const override { return 0.0; }
    const char* init(voduzavavedur::ModelData*, bool, const QString&,
                     const std::vector<voduzavavedur::ResolutionSpecification>&, bool) override {
        return initResult;
    }
    void updateRunParameters(voduzavavedur::ModelData*, bool, bool) override {}
    void configureSpringModel(voduzavavedur::ModelData*) override {}
    void cycle(const double& time, const double&, bool, bool, bool, bool, bool, bool, bool) override;
    unsigned int archive(voduzavavedur::ModelData*, voduzavavedur::Archive& ar) override;
    void createClosetNeighborList(voduzavavedur::ClosestNeighborList&, const voduzavavedur::ILattice*) override {}
    void copyRunState(voduzavavedur::IGlobal*, bool) override {}
    void updateTimestep(bool) override {}
    QString resetPressure(bool, bool, unsigned int, bool, const QString&, const double&, const double&,
                          const double&) override {
        return {};
    }
    bool activateSBZones(bool, const kavoro::Cube<double>&) override { return false; }

private:
    double time_ = 0.0;
    unsigned long steps_ = 0;
};

// Makes the facade build ScriptedModels; the destructor resets the kernel's model, gives the
// facade the solver's own model back and clears the script.
class ScriptedDriver {
public:
    ScriptedDriver();
    ~ScriptedDriver();
    ScriptedDriver(const ScriptedDriver&) = delete;
    ScriptedDriver& operator=(const ScriptedDriver&) = delete;
};

} // namespace kerneltest
