#pragma once
// The contact model "Linear": a linear normal spring and a linear shear spring with Coulomb
// sliding, an optional viscous dashpot in four modes, three energies, the event
// "slide_change" and the method "deformability".

#include "contactmodel/linearshared.h"

#include "tamblin005_64/contactmodel.h"

#include <memory>

namespace kavoro3d {

class ContactModelLinear : public cmodels3d::ContactModelMechanical {
public:
    ContactModelLinear();
    ~ContactModelLinear() override;

    QString getName() const override { return QStringLiteral("Linear"); }
    unsigned getMinorVersion() const override { return 1; }
    QString getProperties() const override;
    QVariant getProperty(unsigned i, const IContact* contact = nullptr) const override;
    bool isPropertyGlobal(unsigned i) const override;
    bool setProperty(unsigned i, const QVariant& value, IContact* contact = nullptr) override;
    bool isInheritable(unsigned i) const override { return i >= 1 && i <= 3; }
    bool isInheriting(unsigned i) const override { return i < 32 && (inheritanceField_ & (1u << i)) != 0; }
    void setInheriting(unsigned i, bool inheriting) override;
    QString getMethods() const override { return QStringLiteral("deformability"); }
    QString getMethodArguments(unsigned i) const override;
    QVector<QVariant> getMethod(unsigned i, const IContact* contact = nullptr) const override;
    bool setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact = nullptr) override;
    QString getEnergies() const override { return QStringLiteral("e_strain,e_slipwork,e_dampwork"); }
    double getEnergy(unsigned i) const override;
    bool isEnergyAccumulated(unsigned i) const override { return i == 2 || i == 3; }
    void setEnergy(unsigned i, double value) override;
    void activateEnergy() override;
    bool isEnergyActive() const override { return energies_ != nullptr; }
    QString getEvents() const override { return QStringLiteral("slide_change"); }
    void copyFrom(const IContactModel* other) override;
    void restoreProperty(unsigned i, const QVariant& value, int archiveVersion) override;
    cmodels3d::ContactModel* clone() const override { return new ContactModelLinear(); }
    bool isOKToDelete() const override { return !isBonded(); }
    double getDefaultDetectionDistance() const override { return 0.0; }

    bool isSliding() const override { return lin_S_; }
    bool isBonded() const override { return false; }
    void takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                       const kavoro::Axes3D& newAxes) override;
    bool isActive(const cmodels3d::ContactModelMechanicalState& state) const override {
        return state.overlap >= 0.0 || isBonded();
    }
    bool updateInheritedProperty(const QString& name, const IContactMechanical* contact) override;
    bool prepare(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    bool computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    DVect2 getEffectiveTranslationalStiffness() const override { return DVect2(effectiveKn_, effectiveKs_); }
    DAVect3 getEffectiveRotationalStiffness() const override { return DAVect3(); }
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new ContactModelLinear(); }

private:
    using Dashpot = linearfamily::Dashpot;
    using Energies = linearfamily::Energies;

    Dashpot& dashpot();
    // Re-inherits property i (1 kn, 2 ks, 3 fric) from the pieces; true when it changed.
    bool inheritProperty(unsigned i, const IContactMechanical* contact);
    void updateEffectiveStiffness();

    quint32 inheritanceField_ = 14; // bits 1, 2, 3: kn, ks, fric follow the pieces
    double kn_ = 0.0;
    double ks_ = 0.0;
    double fric_ = 0.0;
    DVect3 lin_F_;         // (normal, compression positive; shear 1; shear 2), N
    bool lin_S_ = false;   // sliding
    bool lin_inc_ = false; // normal force updated incrementally
    std::unique_ptr<Dashpot> dpProps_;
    std::unique_ptr<Energies> energies_;
    double effectiveKn_ = 0.0;
    double effectiveKs_ = 0.0;
};

} // namespace kavoro3d
