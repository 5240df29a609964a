#pragma once
// What the facade and model-state tests share: the process's one solver facade, and a fake
// running model with its lattice that implements the interfaces the facade drives, installed
// through the facade's model factory for as long as a FakeDriver lives.

#include "driver/iglobal.h"
#include "nolatticechanges.h"
#include "ostrel005_64/exception.h"
#include "facade/latticeinterface.h"
#include "lattice/ilattice.h"
#include "sublattice/isublattice.h"

#include <QString>

#include <functional>
#include <vector>

namespace kavoro {
class IKernelOutput;
}

namespace facadetest {

// The facade of the test program, created on first use and deleted when the tests end.
voduzavavedur::LatticeInterface& facade();

// Settings of the facade right after its construction.
struct Defaults {
    int noThreads;
    int histSamplingInterval;
    int majorVersion, majorRestoredVersion, minorVersion, minorRestoredVersion;
    double epsilon;
    kavoro::Vector3<int> domain;
    bool eventsEmpty;
    bool referenceTimeNull;
    bool hasModelDxfData;
};
const Defaults& defaultsAtConstruction();

class FakeLattice final : public voduzavavedur::ILattice {
public:
    int springs = 0;
    int nodes = 0;
    bool noForces = false;
    int relinks = 0;
    QString mappingText;
    int apertureMappings = 0;
    int proppantMappings = 0;

    int getSpringCount() const override { return springs; }
    voduzavavedur::ISpring* getSpring(int) const override { return nullptr; }
    int getCounter() const override { return 0; }
    const std::vector<voduzavavedur::ICluster*>& getClusters() const override { return clusters; }
    kavoro::DVect getNodePosition(int, bool) const override { return {}; }
    bool isSpringInsideCluster(int, int) const override { return false; }
    bool isSpringCrossingCluster(int, int) const override { return false; }
    bool isSpringOnClusterBoundary(int, int) const override { return false; }
    voduzavavedur::INode* getNode(int) const override { return nullptr; }
    void setForcesLocked(bool) override {}
    int getChangeCount() const override { return 1; }
    void incrementChangeCount() override {}
    std::vector<voduzavavedur::ICluster*> clusters;
    int getNodeCount() const override { return nodes; }
    bool forcesNotStored() const override { return noForces; }
    kavoro::DVect nodePosition(std::int64_t) const override { return {}; }
    void applyBoreholeInitCondition(int, const double&, const double&) override {}
    QString mapImportedApertures(const std::vector<voduzavavedur::ImportedFJoint>&, const int&,
                                 const double&) override {
        ++apertureMappings;
        return mappingText;
    }
    QString mapImportedProppantConcentrations(const std::vector<voduzavavedur::ImportedFJoint>&, const int&,
                                              const double&) override {
        ++proppantMappings;
        return mappingText;
    }
    void relinkBoreholeRecords() override { ++relinks; }
    voduzavavedur::ISpring* restoredSpring(std::uint64_t) const override { return nullptr; }
    int getBrokenSpringEventCount() const override { return 0; }
    const IAE* getBrokenSpringEvent(int) const override { return nullptr; }
    int getJointSlipEventCount() const override { return 0; }
    const IAE* getJointSlipEvent(int) const override { return nullptr; }
};

class FakeSubLattice final : public voduzavavedur::ISubLattice {
public:
    voduzavavedur::IGrid* gridObject = nullptr;
    int nodes = 0;
    int springs = 0;
    const voduzavavedur::IGrid* grid() const override { return gridObject; }
    int gridNodeCount() const override { return nodes; }
    int gridSpringCount() const override { return springs; }
};

// A running model that records what the facade asks of it.  Like the driver's model it
// registers itself as the current model, refuses a second one and clears the slot when it
// is deleted.  Its archive block writes the versions through the facade as the driver does,
// then its simulated time, the lattice's minor version and its step count.
class FakeModel final : public modeltest::NoLatticeChanges {
public:
    static voduzavavedur::IGlobal* current;  // the process-wide current-model slot
    static int live;                          // fake models alive
    static const char* nextInitError;         // what the next init returns
    static bool nextInitThrows;               // the next init throws instead of returning
    // Called by createClosetNeighborList; may throw to simulate a failing transfer.
    static std::function<void()> onTransfer;
    // Facts about the last fake model deleted.
    static bool lastDeletedWasCurrent;
    static bool lastDeletedHadReleasedSubLattice;

    explicit FakeModel(kavoro::IKernelOutput* output);
    ~FakeModel() override;

    kavoro::IKernelOutput* output = nullptr;
    double time = 0.0;
    unsigned long steps = 0;
    bool guiAccess = true;
    double resolution = 0.25;
    bool fluid = false;
    double fluidStep = 0.0;
    bool subActive = false;
    FakeLattice lattice;
    FakeSubLattice* subLattice = nullptr;  // not owned in the tests
    bool subLatticeReleased = false;

    int updateRunParametersCalls = 0;
    bool lastKeep = false;
    int configureCalls = 0;
    int cycleCalls = 0;
    double lastCycleTime = 0.0;
    int archiveCalls = 0;
    bool restoredResultsFile = false;
    voduzavavedur::IGlobal* copiedFrom = nullptr;
    bool copyMoved = false;
    int timestepUpdates = 0;

    double simulationTime() const override { return time; }
    unsigned long stepCount() const override { return steps; }
    bool allowGuiAcess() const override { return guiAccess; }
    void setAllowGuiAcess(bool allow) override { guiAccess = allow; }
    double getResolution() const override { return resolution; }
    voduzavavedur::ILattice* L() const override { return const_cast<FakeLattice*>(&lattice); }
    voduzavavedur::ISubLattice* getSubLattice() const override { return subLattice; }
    void releaseSubLattice() override {
        subLattice = nullptr;
        subLatticeReleased = true;
    }
    bool subLatticeActive() const override { return subActive; }
    bool hasFluidNetwork() const override { return fluid; }
    double fluidTimeStep() const override { return fluidStep; }
    const char* init(voduzavavedur::ModelData*, bool, const QString&,
                     const std::vector<voduzavavedur::ResolutionSpecification>&, bool) override {
        if (nextInitThrows) throw kavoro::Exception("A build step failed");
        return nextInitError;
    }
    void updateRunParameters(voduzavavedur::ModelData*, bool, bool keep) override {
        ++updateRunParametersCalls;
        lastKeep = keep;
    }
    void configureSpringModel(voduzavavedur::ModelData*) override { ++configureCalls; }
    void cycle(const double& t, const double&, bool, bool, bool, bool, bool, bool, bool) override {
        ++cycleCalls;
        lastCycleTime = t;
        time += t;
        ++steps;
    }
    unsigned int archive(voduzavavedur::ModelData* data, voduzavavedur::Archive& ar) override;
    void createClosetNeighborList(voduzavavedur::ClosestNeighborList&, const voduzavavedur::ILattice*) override {
        if (onTransfer) onTransfer();
    }
    void copyRunState(voduzavavedur::IGlobal* from, bool move) override {
        copiedFrom = from;
        copyMoved = move;
    }
    void updateTimestep(bool) override { ++timestepUpdates; }
    QString resetPressure(bool, bool, unsigned int, bool, const QString& name, const double&, const double&,
                          const double&) override {
        return "reset " + name;
    }
    bool activateSBZones(bool activate, const kavoro::Cube<double>&) override { return activate && subLattice; }
};

// Installs the fake model in the facade's model factory and the fake current-model slot;
// the destructor removes them again and resets the fake's switches.
class FakeDriver {
public:
    FakeDriver();
    ~FakeDriver();
    FakeDriver(const FakeDriver&) = delete;
    FakeDriver& operator=(const FakeDriver&) = delete;
};

} // namespace facadetest
