/*
 * Stands in for a real joint behind IFJoint, backed by plain public fields. A test fills the
 * fields or calls the setters, and the code under test reads them back through the getters, which
 * convert to imperial units on request. Quantities without a field read as zero or null, and their
 * setters drop the value.
 */
#pragma once
// A fluid joint made by hand for tests of what reads joints through IFJoint (histories,
// exports): every value is what the test sets, the setters store theirs, and the getters with
// an imperial argument multiply by the factors the real joints use, so that the oil-field
// path is seen too.

#include "fluid/ifjoint.h"

#include <cstdint>
#include <vector>

namespace fjointfake {

struct FakeFJoint final : voduzavavedur::IFJoint {
    // Imperial units per SI unit, so getters multiply: an aperture of 0.001 m reads as about
    // 0.03937 in, and a pressure of 1e6 Pa as about 145.04 psi.
    static constexpr double kFeet = 3.280839895013123;
    static constexpr double kInches = 39.37007874015748;
    static constexpr double kPsi = 1.450377438972831e-4;

    kavoro::DVect position;                   // m
    double pressure = 0.0, aperture = 0.0;    // Pa, m
    double volume = 0.0, concentration = 0.0;
    bool active = true;
    int state = 0;
    // Not owned: the struct never deletes it, so the test keeps the spring alive while the joint
    // is in use.
    voduzavavedur::ISpring* spring = nullptr;
    // Only the pointer is held, so a label other than a literal must outlive the joint.
    const char* type = "MC";
    std::int64_t id = 0;

    const kavoro::IThing* getIThing() const override { return nullptr; }
    kavoro::IThing* getIThing() override { return nullptr; }
    kavoro::DVect getPosition(bool imperial) const override { return imperial ? position * kFeet : position; }
    double getPressure(bool imperial) const override { return imperial ? pressure * kPsi : pressure; }
    // Ignores the unit flag, so a test sees the same number in both systems.
    double getVolume(bool) const override { return volume; }
    double getBulkFactor() const override { return 1.0; }
    double getAverageLength() const override { return 0.0; }
    double getUnitRate() const override { return 0.0; }
    voduzavavedur::ISpring* getSpring() const override { return spring; }
    double getFlowRate(bool) const override { return 0.0; }
    int getState() const override { return state; }
    const double& getSaturation() const override { return zero_; }
    // Returns a reference to the field itself, so a caller that keeps it sees later changes.
    const double& getProppantConcentration() const override { return concentration; }
    const double& getSecondaryValue() const override { return zero_; }
    double getInjectionRate(bool) const override { return 0.0; }
    std::int64_t getId() const override { return id; }
    double getAperture(bool imperial) const override { return imperial ? aperture * kInches : aperture; }
    double getConductivity(bool, const double&) const override { return 0.0; }
    double getTemperature(bool) const override { return 0.0; }
    double getProppantStress() const override { return 0.0; }
    void setProppantConcentration(const double& value) override { concentration = value; }
    void setSecondaryValue(const double&) override {}
    // Discarded: getSaturation still returns zero afterwards.
    void setSaturation(const double&) override {}
    void setPressure(const double& value) override { pressure = value; }
    // Shares one field with setPressure, so whichever is called last decides what getPressure
    // returns.
    void setInitialPressure(const double& value) override { pressure = value; }
    void setState(int value) override { state = value; }
    void setInjectionRate(const double&) override {}
    void setFlowRate(const double&) override {}
    // Takes metres and stores them unconverted; passing back a value read with the imperial flag
    // would scale it twice.
    void setAperture(const double& value) override { aperture = value; }
    void setVolume(const double& value) override { volume = value; }
    voduzavavedur::ICluster* getCluster() const override { return nullptr; }
    const char* getTypeLabel() const override { return type; }
    // Applies no cap: this equals getAperture(false).
    double getCappedAperture() const override { return aperture; }
    voduzavavedur::IFJoint* getUpstreamFJoint() const override { return nullptr; }
    bool isActive() const override { return active; }
    const double& getLeakoffStartTime() const override { return zero_; }
    double getLeakoffVolume(bool) const override { return 0.0; }
    void setAuxValue(double) override {}
    double getAuxValue() const override { return 0.0; }
    const double& getFluidFraction() const override { return zero_; }
    void setFluidFraction(const double&) override {}
    std::vector<int> getConnectedIds() const override { return {}; }

private:
    // Backs the getters that return a const reference and have no field of their own; returning a
    // literal there would leave the reference dangling. Nothing writes to it, so they all read 0.
    double zero_ = 0.0;
};

} // namespace fjointfake
