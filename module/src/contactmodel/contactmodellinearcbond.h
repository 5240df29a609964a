#pragma once
// The contact model "LinearCBond": the linear model with a contact bond of no size that holds
// the contact together in tension and shear until its tensile or shear strength is exceeded.
// Bonds are placed and removed by "cb_install" and "cb_break" on contacts whose gap lies in a
// range; "cb_strength" sets the strengths from stresses.

#include "contactmodel/linearshared.h"

#include "tamblin005_64/contactmodel.h"

#include <memory>

namespace kavoro3d {

class ContactModelLinearCBond : public cmodels3d::ContactModelMechanical {
public:
    ContactModelLinearCBond();
    ~ContactModelLinearCBond() override;

    QString getName() const override { return QStringLiteral("LinearCBond"); }
    unsigned getMinorVersion() const override { return 2; }
    QString getProperties() const override;
    QVariant getProperty(unsigned i, const IContact* contact = nullptr) const override;
    bool isPropertyGlobal(unsigned i) const override { return i != 4 && i != 13; }
    bool setProperty(unsigned i, const QVariant& value, IContact* contact = nullptr) override;
    bool getPropertyReadOnly(unsigned i) const override { return i == 4 || i == 5 || i == 7 || i == 13; }
    bool isInheritable(unsigned i) const override { return i >= 1 && i <= 3; }
    bool isInheriting(unsigned i) const override { return i < 32 && (inheritanceField_ & (1u << i)) != 0; }
    void setInheriting(unsigned i, bool inheriting) override;
    QString getMethods() const override { return QStringLiteral("deformability,cb_install,cb_strength,cb_break"); }
    QString getMethodArguments(unsigned i) const override;
    QVector<QVariant> getMethod(unsigned i, const IContact* contact = nullptr) const override;
    bool setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact = nullptr) override;
    QString getEnergies() const override { return QStringLiteral("e_strain,e_slipwork,e_dampwork"); }
    double getEnergy(unsigned i) const override;
    bool isEnergyAccumulated(unsigned i) const override { return i == 2 || i == 3; }
    void setEnergy(unsigned i, double value) override;
    void activateEnergy() override;
    bool isEnergyActive() const override { return energies_ != nullptr; }
    QString getEvents() const override { return QStringLiteral("bond_change,slide_change"); }
    void copyFrom(const IContactModel* other) override;
    void restoreProperty(unsigned i, const QVariant& value, int archiveVersion) override;
    cmodels3d::ContactModel* clone() const override { return new ContactModelLinearCBond(); }
    bool isOKToDelete() const override { return !isBonded(); }
    double getDefaultDetectionDistance() const override { return 0.0; }

    bool isSliding() const override { return lin_S_; }
    bool isBonded() const override { return cb_bmode_ == 3; }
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
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new ContactModelLinearCBond(); }

private:
    linearfamily::Dashpot& dashpot();
    bool inheritProperty(unsigned i, const IContactMechanical* contact);
    // Whether the contact's gap lies in the range the argument gives (exactDouble: a single
    // number counts only when its type is exactly a double).
    static bool gapInRange(const QVariant& range, const IContact* contact, bool exactDouble, const char* method);

    quint32 inheritanceField_ = 14; // bits 1, 2, 3: kn, ks, fric follow the pieces
    double kn_ = 0.0;
    double ks_ = 0.0;
    double fric_ = 0.0;
    DVect3 lin_F_;
    bool lin_S_ = false;
    bool lin_inc_ = false;
    qint32 cb_bmode_ = 0; // 0 none, 1 broken in tension, 2 broken in shear, 3 bonded
    double cb_tenF_ = 0.0;
    double cb_shearF_ = 0.0;
    std::unique_ptr<linearfamily::Dashpot> dpProps_;
    std::unique_ptr<linearfamily::Energies> energies_;
    double effectiveKn_ = 0.0;
    double effectiveKs_ = 0.0;
};

} // namespace kavoro3d
