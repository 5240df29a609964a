#pragma once
// The contact model "SmoothJoint": a planar joint between the two pieces of a contact, a disc
// whose plane is given by a dip and a dip direction, whatever the direction from one piece to
// the other.  Normal and shear forces act on the joint plane.  An intact joint carries a bond
// with a tensile strength and a Mohr-Coulomb shear strength; without a bond the joint carries
// compression only, slides with Coulomb friction, dilates while sliding and tracks its gap as
// it opens and closes.  It takes its settings over from a parallel-bond model it replaces.

#include "tamblin005_64/contactmodel.h"

#include <memory>

namespace kavoro3d {

class ContactModelSmoothJoint : public cmodels3d::ContactModelMechanical {
public:
    ContactModelSmoothJoint();
    ~ContactModelSmoothJoint() override;

    QString getName() const override { return QStringLiteral("SmoothJoint"); }
    unsigned getMinorVersion() const override { return 4; }
    QString getProperties() const override;
    QVariant getProperty(unsigned i, const IContact* contact = nullptr) const override;
    bool isPropertyGlobal(unsigned) const override { return true; }
    bool setProperty(unsigned i, const QVariant& value, IContact* contact = nullptr) override;
    bool getPropertyReadOnly(unsigned i) const override { return i >= 14 && i <= 20; }
    bool isInheritable(unsigned i) const override { return i >= 1 && i <= 3; }
    bool isInheriting(unsigned i) const override { return i < 32 && (inheritanceField_ & (1u << i)) != 0; }
    void setInheriting(unsigned i, bool inheriting) override;
    QString getEnergies() const override { return QStringLiteral("estrain,wslip"); }
    double getEnergy(unsigned i) const override;
    bool isEnergyAccumulated(unsigned i) const override { return i == 2; }
    void setEnergy(unsigned i, double value) override;
    void activateEnergy() override;
    bool isEnergyActive() const override { return energies_ != nullptr; }
    QString getEvents() const override { return QStringLiteral("bond_change,slide_change"); }
    void restoreProperty(unsigned i, const QVariant& value, int archiveVersion) override;
    // Takes stiffnesses, friction and bond strengths from a parallel-bond model it replaces.
    void inheritFrom(const IContactModel* other, const IContact* contact) override;
    cmodels3d::ContactModel* clone() const override { return new ContactModelSmoothJoint(); }
    bool isOKToDelete() const override { return !isBonded() && sj_large_; }
    double getDefaultDetectionDistance() const override { return 0.0; }

    bool isSliding() const override { return sliding_; }
    bool isBonded() const override { return sj_bmode_ == 3; }
    bool hasNormal() const override { return true; }
    DVect3 getNormal() const override { return sj_unorm_; }
    bool isActive(const cmodels3d::ContactModelMechanicalState& state) const override {
        return !sj_large_ || state.overlap >= 0.0 || isBonded();
    }
    bool updateInheritedProperty(const QString& name, const IContactMechanical* contact) override;
    bool prepare(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    bool computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    DVect2 getEffectiveTranslationalStiffness() const override { return DVect2(effectiveKn_, effectiveKs_); }
    DAVect3 getEffectiveRotationalStiffness() const override { return DAVect3(); }
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new ContactModelSmoothJoint(); }

    // The bond's shear strength (Pa) at the joint's present normal force.
    double bondShearStrength() const;

private:
    struct Energies {
        double strain = 0.0;
        double slip = 0.0;
    };

    // Radius, area, unit normal and flipped flag from the state's ends and the contact normal.
    void updateGeometry(const cmodels3d::ContactModelMechanicalState& state);
    bool inheritProperty(unsigned i, const IContactMechanical* contact);
    void updateEffectiveStiffness() {
        effectiveKn_ = sj_kn_ * sj_a_;
        effectiveKs_ = sj_ks_ * sj_a_;
    }
    // Zero forces, gap and accumulated displacements (a large-strain joint that came apart).
    void clearJoint(cmodels3d::ContactModelMechanicalState& state);

    quint32 inheritanceField_ = 14; // bits 1, 2, 3: sj_kn, sj_ks, sj_fric follow the pieces
    double sj_kn_ = 0.0;            // normal stiffness per unit area (Pa/m)
    double sj_ks_ = 0.0;            // shear stiffness per unit area (Pa/m)
    double sj_fric_ = 0.0;
    double sj_da_ = 0.0;            // dilation angle (rad)
    qint32 sj_bmode_ = 0;           // 0 none, 1 broken in tension, 2 broken in shear, 3 bonded
    double sj_bns_ = 0.0;           // bond tensile strength (Pa)
    double sj_bcoh_ = 0.0;          // bond cohesion (Pa)
    double sj_bfa_ = 0.0;           // bond friction angle (rad)
    double dip_ = 0.0;              // dip of the joint plane (rad)
    double sj_rmul_ = 1.0;
    bool sj_large_ = false;
    DVect3 sj_unorm_;               // unit normal of the joint plane, global axes
    double sj_a_ = 0.0;             // joint area (m2)
    double sj_rad_ = 0.0;           // joint radius (m)
    double sj_gap_ = 0.0;           // positive while open (m)
    double sj_un_ = 0.0;            // accumulated normal displacement, positive in closing (m)
    DVect3 sj_us_;                  // accumulated shear displacement, global axes (m)
    double sj_fn_ = 0.0;            // normal force, compression positive (N)
    DVect3 sj_fs_;                  // shear force on the plane, global axes (N)
    bool flipped_ = false;          // the joint normal points against the contact normal
    bool sliding_ = false;
    double effectiveKn_ = 0.0;
    double effectiveKs_ = 0.0;
    bool geometryStale_ = true;
    double dd_ = 0.0;               // dip direction of the joint plane (rad)
    std::unique_ptr<Energies> energies_;
};

} // namespace kavoro3d
