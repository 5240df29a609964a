#pragma once
// The property rows of a parametric study: rock materials, fluids and in-situ stresses whose
// values each realisation draws from a Distribution (mean, standard deviation, distribution
// name), and DFN sets with fixed values and flags that say which of them replace the values of
// the fracture file.  Plain values; each owns its members.  Getters are named after the field,
// setters "set" + field; a Distribution (or the stress gradient) can also be changed in place
// through the non-const getter.

#include "facade/distribution.h"
#include "ostrel005_64/vect.h"

#include <QString>

namespace voduzavavedur {

class ParamMaterial {
public:
    // Inactive, no name, every Distribution (0, 0, no name).
    ParamMaterial();
    // Inactive, with the given name and Distributions.
    ParamMaterial(const QString& name, const Distribution& youngs, const Distribution& ucs,
                  const Distribution& tensStrength, const Distribution& fracToughness);
    ParamMaterial(const ParamMaterial& other);
    ParamMaterial& operator=(const ParamMaterial& other);
    ~ParamMaterial();
    // Back to the default-constructed state.
    void reset();

    // The material takes part in the study.
    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }
    // Rock material name.
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    // Young's modulus, UCS, tensile strength and fracture toughness.
    const Distribution& youngs() const { return youngs_; }
    Distribution& youngs() { return youngs_; }
    void setYoungs(const Distribution& d) { youngs_ = d; }
    const Distribution& ucs() const { return ucs_; }
    Distribution& ucs() { return ucs_; }
    void setUcs(const Distribution& d) { ucs_ = d; }
    const Distribution& tensStrength() const { return tensStrength_; }
    Distribution& tensStrength() { return tensStrength_; }
    void setTensStrength(const Distribution& d) { tensStrength_ = d; }
    const Distribution& fracToughness() const { return fracToughness_; }
    Distribution& fracToughness() { return fracToughness_; }
    void setFracToughness(const Distribution& d) { fracToughness_ = d; }

private:
    bool active_ = false;
    QString name_;
    Distribution youngs_;
    Distribution ucs_;
    Distribution tensStrength_;
    Distribution fracToughness_;
};

class ParamFluid {
public:
    // Inactive, no name, every Distribution (0, 0, no name).
    ParamFluid();
    // Inactive, with the given name and Distributions.
    ParamFluid(const QString& name, const Distribution& flowBehaviorIndex, const Distribution& viscosity,
               const Distribution& flowConsistencyIndex);
    ParamFluid(const ParamFluid& other);
    ParamFluid& operator=(const ParamFluid& other);
    ~ParamFluid();
    // Back to the default-constructed state.
    void reset();

    // The fluid takes part in the study.
    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }
    // Fluid name.
    const QString& name() const { return name_; }
    void setName(const QString& name) { name_ = name; }
    // Flow behaviour index, viscosity and flow consistency index.
    const Distribution& flowBehaviorIndex() const { return flowBehaviorIndex_; }
    Distribution& flowBehaviorIndex() { return flowBehaviorIndex_; }
    void setFlowBehaviorIndex(const Distribution& d) { flowBehaviorIndex_ = d; }
    const Distribution& viscosity() const { return viscosity_; }
    Distribution& viscosity() { return viscosity_; }
    void setViscosity(const Distribution& d) { viscosity_ = d; }
    const Distribution& flowConsistencyIndex() const { return flowConsistencyIndex_; }
    Distribution& flowConsistencyIndex() { return flowConsistencyIndex_; }
    void setFlowConsistencyIndex(const Distribution& d) { flowConsistencyIndex_ = d; }

private:
    bool active_ = false;
    QString name_;
    Distribution flowBehaviorIndex_;
    Distribution viscosity_;
    Distribution flowConsistencyIndex_;
};

// The in-situ stress of one layer (the main rock or a seam).
class ParamStress {
public:
    // A principal stress by its position: sigma1, sigma2, sigma3.
    enum ComponentType : int { Sigma1 = 0, Sigma2 = 1, Sigma3 = 2 };

    // The state that reset() gives: inactive, empty texts, every Distribution (0, 0, no name),
    // zero gradient, orientation from sigma1, roll on sigma2.
    ParamStress();
    // A row built from a layer's principal stresses, each given as (magnitude, dip direction,
    // dip angle): inactive, distribution name "Gauss", each sigma the component's magnitude with
    // no deviation and no name, the given gradient, orientation and roll as by default.
    ParamStress(const QString& layerName, const kavoro::DVect& sigma1, const kavoro::DVect& sigma2,
                const kavoro::DVect& sigma3, const kavoro::DVect& gradient);
    ParamStress(const ParamStress& other);
    ParamStress& operator=(const ParamStress& other);
    ~ParamStress();
    // Back to the default-constructed state.
    void reset();

    // The layer's stress takes part in the study.
    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }
    // Layer name ("Main Rock" for the main rock).
    const QString& layerName() const { return layerName_; }
    void setLayerName(const QString& name) { layerName_ = name; }
    // A distribution name kept with the row; the draws use each Distribution's own name.
    const QString& distribution() const { return distribution_; }
    void setDistribution(const QString& name) { distribution_ = name; }
    // The three principal stresses.
    const Distribution& sigma1() const { return sigma1_; }
    Distribution& sigma1() { return sigma1_; }
    void setSigma1(const Distribution& d) { sigma1_ = d; }
    const Distribution& sigma2() const { return sigma2_; }
    Distribution& sigma2() { return sigma2_; }
    void setSigma2(const Distribution& d) { sigma2_ = d; }
    const Distribution& sigma3() const { return sigma3_; }
    Distribution& sigma3() { return sigma3_; }
    void setSigma3(const Distribution& d) { sigma3_ = d; }
    // Stress gradient, one component per principal stress.
    const kavoro::DVect& gradient() const { return gradient_; }
    kavoro::DVect& gradient() { return gradient_; }
    void setGradient(const kavoro::DVect& g) { gradient_ = g; }
    // The principal stress whose direction the drawn dip and dip direction give.
    const ComponentType& orientationType() const { return orientationType_; }
    void setOrientationType(int type) { orientationType_ = static_cast<ComponentType>(type); }
    const Distribution& orientationDip() const { return orientationDip_; }
    Distribution& orientationDip() { return orientationDip_; }
    void setOrientationDip(const Distribution& d) { orientationDip_ = d; }
    const Distribution& orientationDipDir() const { return orientationDipDir_; }
    Distribution& orientationDipDir() { return orientationDipDir_; }
    void setOrientationDipDir(const Distribution& d) { orientationDipDir_ = d; }
    // The principal stress that takes the second axis of the drawn orientation, and its roll.
    const ComponentType& rollType() const { return rollType_; }
    void setRollType(int type) { rollType_ = static_cast<ComponentType>(type); }
    const Distribution& roll() const { return roll_; }
    Distribution& roll() { return roll_; }
    void setRoll(const Distribution& d) { roll_ = d; }

private:
    bool active_ = false;
    QString layerName_;
    QString distribution_;
    Distribution sigma1_;
    Distribution sigma2_;
    Distribution sigma3_;
    kavoro::DVect gradient_;
    ComponentType orientationType_ = Sigma1;
    Distribution orientationDip_;
    Distribution orientationDipDir_;
    ComponentType rollType_ = Sigma2;
    Distribution roll_;
};

// One DFN fracture file of a study with the values that replace or complete the file's own.
// aperture() and rotation() are virtual so that a derived row can supply them; rows are held
// by value in the study's list and never deleted through a base pointer, so the destructor is
// not virtual.
class ParamDfn {
public:
    // Inactive, empty texts, every number 0, every flag false.
    ParamDfn();
    // The same with the given fracture file.
    explicit ParamDfn(const QString& filename);
    ParamDfn(const ParamDfn& other);
    ParamDfn& operator=(const ParamDfn& other);
    ~ParamDfn();

    // The set takes part in the study.
    bool active() const { return active_; }
    void setActive(bool on) { active_ = on; }
    // Fracture file, label and free description of the set.
    const QString& filename() const { return filename_; }
    void setFilename(const QString& name) { filename_ = name; }
    const QString& label() const { return label_; }
    void setLabel(const QString& label) { label_ = label; }
    const QString& description() const { return description_; }
    void setDescription(const QString& text) { description_ = text; }
    // Aperture, used in place of the file's per-fracture value when overrideApert is set.
    virtual const double& aperture() const { return aperture_; }
    void setAperture(const double& value) { aperture_ = value; }
    const double& tensileStrength() const { return tensileStrength_; }
    void setTensileStrength(const double& value) { tensileStrength_ = value; }
    const double& cohesion() const { return cohesion_; }
    void setCohesion(const double& value) { cohesion_ = value; }
    const double& friction() const { return friction_; }
    void setFriction(const double& value) { friction_ = value; }
    // Stiffnesses, used in place of the file's values when overrideKn / overrideKs are set.
    const double& normalStiffness() const { return normalStiffness_; }
    void setNormalStiffness(const double& value) { normalStiffness_ = value; }
    const double& shearStiffness() const { return shearStiffness_; }
    void setShearStiffness(const double& value) { shearStiffness_ = value; }
    const double& dilationAngle() const { return dilationAngle_; }
    void setDilationAngle(const double& value) { dilationAngle_ = value; }
    const double& zeroDilationSlip() const { return zeroDilationSlip_; }
    void setZeroDilationSlip(const double& value) { zeroDilationSlip_ = value; }
    // The fractures are impermeable; they are left out when the sub-lattice is built.
    bool impermeable() const { return impermeable_; }
    void setImpermeable(bool on) { impermeable_ = on; }
    bool excludeFromSubLatticeCreation() const { return excludeFromSubLatticeCreation_; }
    void setExcludeFromSubLatticeCreation(bool on) { excludeFromSubLatticeCreation_ = on; }
    // Placement of the set's fractures: a translation and a rotation about the vertical axis.
    const kavoro::DVect& translation() const { return translation_; }
    void setTranslation(const kavoro::DVect& t) { translation_ = t; }
    virtual const double& rotation() const { return rotation_; }
    void setRotation(const double& value) { rotation_ = value; }
    bool overrideKn() const { return overrideKn_; }
    void setOverrideKn(bool on) { overrideKn_ = on; }
    bool overrideKs() const { return overrideKs_; }
    void setOverrideKs(bool on) { overrideKs_ = on; }
    bool overrideApert() const { return overrideApert_; }
    void setOverrideApert(bool on) { overrideApert_ = on; }

private:
    bool active_ = false;
    QString filename_;
    QString label_;
    QString description_;
    double aperture_ = 0.0;
    double tensileStrength_ = 0.0;
    double cohesion_ = 0.0;
    double friction_ = 0.0;
    double normalStiffness_ = 0.0;
    double shearStiffness_ = 0.0;
    double dilationAngle_ = 0.0;
    double zeroDilationSlip_ = 0.0;
    bool impermeable_ = false;
    bool excludeFromSubLatticeCreation_ = false;
    kavoro::DVect translation_;
    double rotation_ = 0.0;
    bool overrideKn_ = false;
    bool overrideKs_ = false;
    bool overrideApert_ = false;
};

} // namespace voduzavavedur
