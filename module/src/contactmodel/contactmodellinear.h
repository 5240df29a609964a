/*
 * Answers the base class's virtual functions for a model with springs and a dashpot but no bond. A
 * property or method is addressed by its place, from 1, in the list its getter returns, so a
 * change to the order of such a list must be made in the functions that take a number too. The
 * class adds no data of its own: forces, stiffnesses and the dashpot are the base's.
 */
#pragma once
// The contact model "Linear": a linear normal spring and a linear shear spring with Coulomb
// sliding, an optional viscous dashpot in four modes, three energies, the event
// "slide_change" and the method "deformability".

#include "contactmodel/linearshared.h"

#include "tamblin005_64/contactmodel.h"

namespace kavoro3d {

class ContactModelLinear : public LinearFamilyModel {
public:
    ContactModelLinear();
    ~ContactModelLinear() override;

    QString getName() const override { return QStringLiteral("Linear"); }
    unsigned getMinorVersion() const override { return 1; }
    QString getProperties() const override;
    QVariant getProperty(unsigned i, const IContact* contact = nullptr) const override;
    bool isPropertyGlobal(unsigned i) const override;
    bool setProperty(unsigned i, const QVariant& value, IContact* contact = nullptr) override;
    QString getMethods() const override { return QStringLiteral("deformability"); }
    QString getMethodArguments(unsigned i) const override;
    QVector<QVariant> getMethod(unsigned i, const IContact* contact = nullptr) const override;
    bool setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact = nullptr) override;
    QString getEvents() const override { return QStringLiteral("slide_change"); }
    void copyFrom(const IContactModel* other) override;
    void restoreProperty(unsigned i, const QVariant& value, int archiveVersion) override;
    // Gives a new model with its initial values, not a copy of this one; copyFrom is what brings
    // parameters over.
    cmodels3d::ContactModel* clone() const override { return new ContactModelLinear(); }

    bool isBonded() const override { return false; }
    void takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                       const kavoro::Axes3D& newAxes) override;
    bool prepare(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    bool computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) override;
    DVect2 getEffectiveTranslationalStiffness() const override { return DVect2(effectiveKn_, effectiveKs_); }
    // The model passes on no moment, computeForces clears it, so it has no stiffness against
    // rotation either.
    DAVect3 getEffectiveRotationalStiffness() const override { return DAVect3(); }
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new ContactModelLinear(); }
};

} // namespace kavoro3d
