/*
 * Builds, copies and resets the rows that hold a study's varied properties. Copies are memberwise.
 * The material and fluid rows reset by assigning a newly constructed row, so the header's
 * initialisers are the one source of their defaults. The stress row works the other way round: its
 * default constructor calls reset, which therefore has to set every field itself.
 */
#include "studies/studyparameters.h"

namespace voduzavavedur {

ParamMaterial::ParamMaterial() = default;

ParamMaterial::ParamMaterial(const QString& name, const Distribution& youngs, const Distribution& ucs,
                             const Distribution& tensStrength, const Distribution& fracToughness)
    : name_(name), youngs_(youngs), ucs_(ucs), tensStrength_(tensStrength), fracToughness_(fracToughness) {}

ParamMaterial::ParamMaterial(const ParamMaterial& other) = default;
ParamMaterial& ParamMaterial::operator=(const ParamMaterial& other) = default;
ParamMaterial::~ParamMaterial() = default;

// Replaces the whole row, name and active flag included; a member added later is covered as long
// as it has a default.
void ParamMaterial::reset() { *this = ParamMaterial(); }

ParamFluid::ParamFluid() = default;

ParamFluid::ParamFluid(const QString& name, const Distribution& flowBehaviorIndex, const Distribution& viscosity,
                       const Distribution& flowConsistencyIndex)
    : name_(name),
      flowBehaviorIndex_(flowBehaviorIndex),
      viscosity_(viscosity),
      flowConsistencyIndex_(flowConsistencyIndex) {}

ParamFluid::ParamFluid(const ParamFluid& other) = default;
ParamFluid& ParamFluid::operator=(const ParamFluid& other) = default;
ParamFluid::~ParamFluid() = default;

void ParamFluid::reset() { *this = ParamFluid(); }

// Because construction relies on reset here, reset must not be written as an assignment from
// ParamStress(), as in the other rows: the two would call each other without end.
ParamStress::ParamStress() { reset(); }

// Only the magnitude of each component is varied; its direction is drawn through the
// orientation and roll distributions instead.
ParamStress::ParamStress(const QString& layerName, const kavoro::DVect& sigma1, const kavoro::DVect& sigma2,
                         const kavoro::DVect& sigma3, const kavoro::DVect& gradient)
    : layerName_(layerName),
      distribution_(QStringLiteral("Gauss")),
      sigma1_(sigma1.x(), 0.0, QString()),
      sigma2_(sigma2.x(), 0.0, QString()),
      sigma3_(sigma3.x(), 0.0, QString()),
      gradient_(gradient) {}

ParamStress::ParamStress(const ParamStress& other) = default;
ParamStress& ParamStress::operator=(const ParamStress& other) = default;
ParamStress::~ParamStress() = default;

// A field added to the class needs a line here too, or a reused row would keep its old value.
void ParamStress::reset() {
    active_ = false;
    layerName_.clear();
    sigma1_.reset();
    sigma2_.reset();
    sigma3_.reset();
    gradient_ = kavoro::DVect();
    orientationType_ = Sigma1;
    orientationDip_.reset();
    orientationDipDir_.reset();
    rollType_ = Sigma2;
    roll_.reset();
    // The row's name follows sigma1's, which the reset has just emptied.
    distribution_ = sigma1_.distribution();
}

ParamDfn::ParamDfn() = default;
ParamDfn::ParamDfn(const QString& filename) : filename_(filename) {}
ParamDfn::ParamDfn(const ParamDfn& other) = default;
ParamDfn& ParamDfn::operator=(const ParamDfn& other) = default;
ParamDfn::~ParamDfn() = default;

} // namespace voduzavavedur
