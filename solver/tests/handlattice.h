/*
 * Keeps nodes and springs that a test places itself and answers the lattice and zone-quantity
 * interfaces from plain fields, with no mechanics behind them. A test adds nodes first, joins them
 * by index, then writes to the returned spring or node. The getters read those fields at the
 * moment of the call, so a value changed between two samples shows at once. The zone quantities
 * come from the same spring objects, reached by a downcast from the interface type.
 */
#pragma once
// A lattice made by hand for the zone-grid and history tests: real nodes at chosen positions,
// light springs whose reported values the test sets, and the per-spring zone quantities that
// the lattice operations would otherwise compute.

#include "driver/izone.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "lattice/node.h"
#include "ostrel005_64/symtensor.h"

#include <memory>
#include <vector>

namespace handlattice {

// Only the id and the two ends are fixed at construction. Everything else is a public field that a
// test may rewrite at any time.
class TestSpring final : public voduzavavedur::ISpring {
public:
    TestSpring(std::uint64_t id, std::int64_t end1, std::int64_t end2) : id_(id), end1_(end1), end2_(end2) {}

    std::uint64_t getId() const override { return id_; }
    std::int64_t getEnd1() const override { return end1_; }
    std::int64_t getEnd2() const override { return end2_; }
    std::string getJointName() const override { return {}; }
    const AE* getEvent() const override { return nullptr; }
    bool isBroken() const override { return broken; }
    bool isInitialCrackPropagation() const override { return propagating; }
    bool isFluidNode() const override { return fluid; }
    // The field stays in Pa and only the returned value is converted: 6894757 Pa reads as 1000
    // with imperial set. The flow rate and temperature getters below ignore their flag and return
    // the field as it stands.
    double getPorePressure(bool imperial) const override { return imperial ? porePressure / 6894.757 : porePressure; }
    double getMatrixFlowRate(bool) const override { return matrixFlow; }
    double getTemperature(bool) const override { return temperature; }
    voduzavavedur::ICluster* getConnectivityPath() const override { return path; }
    voduzavavedur::IFJoint* getFJoint() const override { return fjoint; }
    // Adds to the caller's tensor instead of overwriting it, so contributions of several springs
    // pile up and the caller must start from a known tensor.
    bool addPermeabilityContribution(voduzavavedur::ILattice*, kavoro::SymTensor* tensor, const double*,
                                     bool) const override {
        *tensor += permeability;
        return true;
    }

    bool broken = false;
    bool propagating = false;
    bool fluid = false;
    double porePressure = 0.0;     // Pa
    double matrixFlow = 0.0;       // m3/s
    double temperature = 0.0;      // C
    double crackVolume = 0.0;      // m3
    double scaledCrackVolume = 0.0;
    double saturation = 0.0;
    double stressShare = 0.0;      // xx share of the spring when both ends count
    kavoro::SymTensor permeability;
    // Both pointers are borrowed. The test keeps the objects alive for as long as the spring may
    // be asked for them.
    voduzavavedur::ICluster* path = nullptr;
    voduzavavedur::IFJoint* fjoint = nullptr;

private:
    std::uint64_t id_;
    std::int64_t end1_, end2_;
};

// Nodes and springs are held through unique_ptr, so references handed out earlier stay valid when
// the vectors grow.
class HandLattice final : public voduzavavedur::ILattice, public voduzavavedur::ILatticeZoneQuantities {
public:
    // Adds a node at p (m); returns its index.
    int addNode(const kavoro::DVect& p) {
        nodes_.push_back(std::make_unique<voduzavavedur::Node>());
        nodes_.back()->writablePosition() = p;
        return static_cast<int>(nodes_.size()) - 1;
    }
    // Adds a spring between two node indices; the lattice keeps it.
    TestSpring& addSpring(int a, int b) {
        // The id is the index plus one: the first spring has index 0 and id 1. The node indices
        // are stored unchecked.
        springs_.push_back(std::make_unique<TestSpring>(springs_.size() + 1, a, b));
        return *springs_.back();
    }
    voduzavavedur::Node& node(int i) { return *nodes_[static_cast<std::size_t>(i)]; }

    bool calibration = false;
    int cracks = 0;

    // ---- ILattice ----
    voduzavavedur::ISpring* getSpring(int index) const override { return springs_[static_cast<std::size_t>(index)].get(); }
    int getSpringCount() const override { return static_cast<int>(springs_.size()); }
    int getCounter() const override { return cracks; }
    const std::vector<voduzavavedur::ICluster*>& getClusters() const override { return clusters_; }
    int getNodeCount() const override { return static_cast<int>(nodes_.size()); }
    kavoro::DVect getNodePosition(int index, bool imperial) const override {
        return nodes_[static_cast<std::size_t>(index)]->getPosition(imperial);
    }
    bool isSpringInsideCluster(int, int) const override { return false; }
    bool isSpringCrossingCluster(int, int) const override { return false; }
    bool isSpringOnClusterBoundary(int, int) const override { return false; }
    voduzavavedur::INode* getNode(int index) const override { return nodes_[static_cast<std::size_t>(index)].get(); }
    bool forcesNotStored() const override { return false; }
    kavoro::DVect nodePosition(std::int64_t index) const override { return getNodePosition(static_cast<int>(index), false); }
    void applyBoreholeInitCondition(int, const double&, const double&) override {}
    QString mapImportedApertures(const std::vector<voduzavavedur::ImportedFJoint>&, const int&, const double&) override {
        return {};
    }
    QString mapImportedProppantConcentrations(const std::vector<voduzavavedur::ImportedFJoint>&, const int&,
                                              const double&) override {
        return {};
    }
    void relinkBoreholeRecords() override {}
    // Searches by id, not by index, and gives null for an unknown id.
    voduzavavedur::ISpring* restoredSpring(std::uint64_t id) const override {
        for (const auto& s : springs_)
            if (s->getId() == id) return s.get();
        return nullptr;
    }
    int getBrokenSpringEventCount() const override { return 0; }
    const IAE* getBrokenSpringEvent(int) const override { return nullptr; }
    int getJointSlipEventCount() const override { return 0; }
    const IAE* getJointSlipEvent(int) const override { return nullptr; }
    void setForcesLocked(bool) override {}
    // Stays at 1 even after nodes or springs are added, so a caller that compares counts sees no
    // change.
    int getChangeCount() const override { return 1; }
    void incrementChangeCount() override {}

    // ---- ILatticeZoneQuantities ----
    double getCrackVolume(const voduzavavedur::ISpring& s) const override { return test(s).crackVolume; }
    double getScaledCrackVolume(const voduzavavedur::ISpring& s) const override { return test(s).scaledCrackVolume; }
    double getFluidSaturation(const voduzavavedur::ISpring& s) const override { return test(s).saturation; }
    // Half the share and half the weight for each end that lies in the zone.
    void addSpringStressShare(const voduzavavedur::ISpring& s, int ends, double* stress, double& weightSum,
                              bool) const override {
        // With a stressShare of 8, ends == 0 adds 8 with weight 1, while any other value adds 4
        // with weight 0.5. Two half calls therefore sum to one whole call. Only stress[0] is
        // touched.
        const double f = ends == 0 ? 1.0 : 0.5;
        stress[0] += f * test(s).stressShare;
        weightSum += f;
    }
    bool inCalibrationMode() const override { return calibration; }

private:
    // The cast is unchecked, so every spring passed to the zone quantities must be a TestSpring.
    static const TestSpring& test(const voduzavavedur::ISpring& s) { return static_cast<const TestSpring&>(s); }

    std::vector<std::unique_ptr<voduzavavedur::Node>> nodes_;
    std::vector<std::unique_ptr<TestSpring>> springs_;
    std::vector<voduzavavedur::ICluster*> clusters_;
};

} // namespace handlattice
