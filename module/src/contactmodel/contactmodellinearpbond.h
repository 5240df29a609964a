#pragma once
// The contact model "LinearPBond": the linear model with a parallel bond added, a bond of
// finite cross-section acting beside the linear springs.  The bond carries a force and a
// moment, stiffens the contact, and breaks when its tensile or shear stress reaches its
// strength; a broken bond carries nothing until it is installed again.  Thermal expansion of
// the bond material, read from the contact's thermal model, changes the bond's normal force.

#include "contactmodel/linearshared.h"

#include "tamblin005_64/contactmodel.h"

#include <memory>

namespace kavoro3d {

class ContactModelLinearPBond : public LinearFamilyModel {
public:
    // The parallel bond: its settings, state and the stiffnesses derived from its cross-section.
    struct Bond {
        qint32 bmode = 0;   // 0 none, 1 broken in tension, 2 broken in shear, 3 bonded
        double rmul = 1.0;  // radius multiplier
        double kn = 0.0;    // normal stiffness (Pa/m)
        double ks = 0.0;    // shear stiffness (Pa/m)
        double mcf = 1.0;   // moment-contribution factor
        double ten = 0.0;   // tensile strength (Pa)
        double coh = 0.0;   // cohesion (Pa)
        double fa = 0.0;    // friction angle (degrees)
        DVect3 force;       // normal (compression positive), shear 1, shear 2 (N)
        DAVect3 moment;     // twist, bending 1, bending 2 (N m)
        double knA = 0.0;   // kn times the area (N/m)
        double ksA = 0.0;   // ks times the area (N/m)
        double ksJ = 0.0;   // twisting stiffness, ks times the polar moment (N m/rad)
        double knI1 = 0.0;  // bending stiffnesses, kn times the second moment (N m/rad)
        double knI2 = 0.0;
    };

    ContactModelLinearPBond();
    ~ContactModelLinearPBond() override;

    QString getName() const override { return QStringLiteral("LinearPBond"); }
    unsigned getMinorVersion() const override { return 3; }
    QString getProperties() const override;
    QVariant getProperty(unsigned i, const IContact* contact = nullptr) const override;
    bool isPropertyGlobal(unsigned i) const override { return i != 4 && i != 15 && i != 20; }
    bool setProperty(unsigned i, const QVariant& value, IContact* contact = nullptr) override;
    bool getPropertyReadOnly(unsigned i) const override { return i == 4 || i == 5 || i == 7 || i == 20; }
    QString getMethods() const override {
        return QStringLiteral("deformability,pb_deformability,pb_install,pb_break");
    }
    QString getMethodArguments(unsigned i) const override;
    QVector<QVariant> getMethod(unsigned i, const IContact* contact = nullptr) const override;
    bool setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact = nullptr) override;
    QString getEvents() const override { return QStringLiteral("bond_change,slide_change"); }
    void copyFrom(const IContactModel* other) override;
    void restoreProperty(unsigned i, const QVariant& value, int archiveVersion) override;
    cmodels3d::ContactModel* clone() const override { return new ContactModelLinearPBond(); }

    bool isBonded() const override { return pbProps_ && pbProps_->bmode == 3; }
    void takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                       const kavoro::Axes3D& newAxes) override;
    bool prepare(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    bool computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    // Thermal expansion of an intact bond: length times thexp times the temperature increment,
    // times the bond's normal stiffness, adds to the bond's compression.
    bool thermalCoupling(cmodels3d::ContactModelMechanicalState* mechanical,
                         cmodels3d::ContactModelThermalState* thermal, IContactThermal* contact,
                         double timestep) override;
    DVect2 getEffectiveTranslationalStiffness() const override;
    DAVect3 getEffectiveRotationalStiffness() const override;
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new ContactModelLinearPBond(); }

private:
    // The bond's cross-section for the state's end geometry.
    struct Section {
        double radius = 0.0;
        double area = 0.0;
        double inertia = 0.0; // second moment of area about a shear axis
        double polar = 0.0;   // twice inertia
    };
    static Section sectionOf(const Bond& bond, const cmodels3d::ContactModelMechanicalState& state);
    // The section for the state, with the derived stiffnesses stored in the bond record.
    Section updateBondStiffness(const cmodels3d::ContactModelMechanicalState& state);
    Bond& bond();
    // The contact's gap against the range the argument gives (exactDouble: a single number
    // counts only when its type is exactly a double); throws for any other argument.

    std::unique_ptr<Bond> pbProps_;
};

} // namespace kavoro3d
