#pragma once
// What the lattice item tests share: the process's one kernel with the small cube dataset
// built and run one short step (optionally with a spring-model plug-in of the tests' own that
// every spring runs) or with the intact-cluster dataset (whose cluster springs are
// unbreakable), items created as the registry creates them and regenerated as a page would,
// and stand-ins of springs and lattices for the per-spring rules.

#include "kernel/kernel.h"
#include "lattice/flatjoint.h"
#include "lattice/iflatjoint.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "lattice/ispringmodel.h"
#include "modeldata/modeldata.h"

#include "plendor005_64/plotitem.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// Texts in test failures are printed as text (the GUI test helpers say so where they are in).
#if __has_include("guitesting.h")
#include "guitesting.h"
#else
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
#endif

namespace latticetest {

// A spring model whose per-spring data is its creation number n: variable 1 is n, variable 2
// is n / 3, any other 0.
class CountingModel final : public voduzavavedur::ISpringModel {
public:
    static constexpr const wchar_t* kName = L"Counting";
    const wchar_t* getName() const override { return kName; }
    void* createSpringData() override;
    void releaseSpringData(void* data) override;
    int getDataSize() const override { return int(sizeof(double)); }
    int evaluateSpring(voduzavavedur::SpringMechRecord&, voduzavavedur::Global&) override { return 0; }
    const char* getVariableNames() const override { return "number,,third"; }
    double getVariableValue(const void* data, int variable) const override;
    void setParameter(int, const kavoro::Variant&) override {}
    void archive(std::iostream&, bool) override {}

private:
    double next_ = 0.0;
};

// The running model: the small cube built and run (again when the variant differs from the
// running one): with every spring running the tests' plug-in, or with its in-situ stresses
// turned to tension.  Leaves oil-field units off.
voduzavavedur::Kernel& kernel();
voduzavavedur::ModelData& runModel(bool withPlugin = false, bool tension = false);
// The running model of the intact-cluster dataset (a 1.2 m block with a borehole and one cased
// cluster crossed by a flaw, "preserve inner cluster spring intact" on) built and run a short
// while: the springs of the cluster's fluid joints are unbreakable.  Leaves oil-field units off.
voduzavavedur::ModelData& runIntactClusterModel();
// Resets the running model (items then find none).
void resetModel();
const voduzavavedur::ILattice& lattice();

// A new item of that registered type, regenerated.
std::unique_ptr<didodave::PlotItem> createItem(const char* typeName);
// The item's plot-file block.
QByteArray saved(const didodave::PlotItem& item);

// A spring of fixed answers.
struct FakeSpring : voduzavavedur::ISpring {
    std::uint64_t id = 0;
    std::int64_t end1 = 0, end2 = 1;
    kavoro::DVect force, previous, jointNormal;
    bool joint = false, broken = false, fluidNode = false;
    std::uint32_t flags = 0;
    double strength1 = 0.0, strength2 = 0.0;
    const voduzavavedur::IFlatJoint* flat = nullptr;
    voduzavavedur::ISpringModel* model = nullptr;

    std::uint64_t getId() const override { return id; }
    std::int64_t getEnd1() const override { return end1; }
    std::int64_t getEnd2() const override { return end2; }
    std::string getJointName() const override { return {}; }
    const AE* getEvent() const override { return nullptr; }
    kavoro::DVect getForce(bool imperial) const override { return imperial ? force * 0.2248089 : force; }
    kavoro::DVect getPreviousForce(bool imperial) const override { return imperial ? previous * 0.2248089 : previous; }
    bool isJoint() const override { return joint; }
    bool isBroken() const override { return broken; }
    bool isFluidNode() const override { return fluidNode; }
    kavoro::DVect getJointNormal() const override { return jointNormal; }
    std::uint32_t getFlags() const override { return flags; }
    bool isUnbreakable() const override { return (flags & 0x100) != 0; }
    void computeStrength(double* a, double* b) const override {
        *a = strength1;
        *b = strength2;
    }
    const voduzavavedur::IFlatJoint* getFlatJoint() const override { return flat; }
    voduzavavedur::ISpringModel* getSpringModel() const override { return model; }
};

// A flat joint of given contacts.  A reader is handed each contact's force and state by value,
// through the readers' own accessors.
struct FakeFlatJoint : voduzavavedur::IFlatJoint {
    std::vector<voduzavavedur::FJcontact> contacts;
    int getContactCount() const override { return int(contacts.size()); }
    voduzavavedur::IFJcontact getContact(int i) const override {
        const voduzavavedur::FJcontact& c = contacts[std::size_t(i)];
        return voduzavavedur::IFJcontact(c.force, c.broken);
    }
};

// A lattice of node positions only (metres; feet with imperial).
struct FakeLattice : voduzavavedur::ILattice {
    std::vector<kavoro::DVect> positions;

    voduzavavedur::ISpring* getSpring(int) const override { return nullptr; }
    int getSpringCount() const override { return 0; }
    int getCounter() const override { return 0; }
    const std::vector<voduzavavedur::ICluster*>& getClusters() const override { return clusters_; }
    int getNodeCount() const override { return int(positions.size()); }
    kavoro::DVect getNodePosition(int index, bool imperial) const override {
        const kavoro::DVect p = positions[std::size_t(index)];
        return imperial ? p * 3.280839895013123 : p;
    }
    bool isSpringInsideCluster(int, int) const override { return false; }
    bool isSpringCrossingCluster(int, int) const override { return false; }
    bool isSpringOnClusterBoundary(int, int) const override { return false; }
    voduzavavedur::INode* getNode(int) const override { return nullptr; }
    bool forcesNotStored() const override { return false; }
    kavoro::DVect nodePosition(std::int64_t index) const override { return positions[std::size_t(index)]; }
    void applyBoreholeInitCondition(int, const double&, const double&) override {}
    QString mapImportedApertures(const std::vector<voduzavavedur::ImportedFJoint>&, const int&, const double&) override {
        return {};
    }
    QString mapImportedProppantConcentrations(const std::vector<voduzavavedur::ImportedFJoint>&, const int&,
                                              const double&) override {
        return {};
    }
    void relinkBoreholeRecords() override {}
    voduzavavedur::ISpring* restoredSpring(std::uint64_t) const override { return nullptr; }
    int getBrokenSpringEventCount() const override { return 0; }
    const IAE* getBrokenSpringEvent(int) const override { return nullptr; }
    int getJointSlipEventCount() const override { return 0; }
    const IAE* getJointSlipEvent(int) const override { return nullptr; }
    void setForcesLocked(bool) override {}
    int getChangeCount() const override { return 0; }
    void incrementChangeCount() override {}

private:
    std::vector<voduzavavedur::ICluster*> clusters_;
};

} // namespace latticetest
