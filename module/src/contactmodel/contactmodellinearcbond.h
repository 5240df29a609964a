#pragma once
// The contact model "LinearCBond": the linear model with a contact bond of no size that holds
// the contact together in tension and shear until its tensile or shear strength is exceeded.
// Bonds are placed and removed by "cb_install" and "cb_break" on contacts whose gap lies in a
// range; "cb_strength" sets the strengths from stresses.

#include "contactmodel/linearshared.h"

#include "tamblin005_64/contactmodel.h"

namespace kavoro3d {

class ContactModelLinearCBond : public LinearFamilyModel {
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
    QString getMethods() const override { return QStringLiteral("deformability,cb_install,cb_strength,cb_break"); }
    QString getMethodArguments(unsigned i) const override;
    QVector<QVariant> getMethod(unsigned i, const IContact* contact = nullptr) const override;
    bool setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact = nullptr) override;
    QString getEvents() const override { return QStringLiteral("bond_change,slide_change"); }
    void copyFrom(const IContactModel* other) override;
    void restoreProperty(unsigned i, const QVariant& value, int archiveVersion) override;
    cmodels3d::ContactModel* clone() const override { return new ContactModelLinearCBond(); }

    bool isBonded() const override { return cb_bmode_ == 3; }
    void takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                       const kavoro::Axes3D& newAxes) override;
    bool prepare(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    bool computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    DVect2 getEffectiveTranslationalStiffness() const override { return DVect2(effectiveKn_, effectiveKs_); }
    DAVect3 getEffectiveRotationalStiffness() const override { return DAVect3(); }
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new ContactModelLinearCBond(); }

private:
    // Whether the contact's gap lies in the range the argument gives (exactDouble: a single
    // number counts only when its type is exactly a double).

    qint32 cb_bmode_ = 0; // 0 none, 1 broken in tension, 2 broken in shear, 3 bonded
    double cb_tenF_ = 0.0;
    double cb_shearF_ = 0.0;
};

} // namespace kavoro3d
