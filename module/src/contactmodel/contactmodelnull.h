#pragma once
// The contact models named "Null": a mechanical contact that carries no force (never
// active, computes nothing) and a thermal contact that conducts no heat.

#include "tamblin005_64/contactmodel.h"

namespace kavoro3d {

class ContactModelMechanicalNull : public cmodels3d::ContactModelMechanical {
public:
    QString getName() const override { return QStringLiteral("Null"); }
    unsigned getMinorVersion() const override { return 0; }
    QString getProperties() const override { return QString(); }
    QVariant getProperty(unsigned, const IContact*) const override { return QVariant(); }
    bool isPropertyGlobal(unsigned) const override { return true; }
    bool setProperty(unsigned, const QVariant&, IContact*) override { return false; }
    void restoreProperty(unsigned, const QVariant&, int) override {}
    cmodels3d::ContactModel* clone() const override { return new ContactModelMechanicalNull(); }
    bool isActive(const cmodels3d::ContactModelMechanicalState&) const override { return false; }
    bool updateInheritedProperty(const QString&, const IContactMechanical*) override { return false; }
    bool prepare(cmodels3d::ContactModelMechanicalState&, double, bool) override { return false; }
    bool computeForces(cmodels3d::ContactModelMechanicalState&, double, bool) override { return false; }
    cmodels3d::ContactModelMechanical* cloneMechanical() const override { return new ContactModelMechanicalNull(); }
};

class ContactModelThermalNull : public cmodels3d::ContactModelThermal {
public:
    QString getName() const override { return QStringLiteral("Null"); }
    unsigned getMinorVersion() const override { return 0; }
    QString getProperties() const override { return QString(); }
    QVariant getProperty(unsigned, const IContact*) const override { return QVariant(); }
    bool isPropertyGlobal(unsigned) const override { return true; }
    bool setProperty(unsigned, const QVariant&, IContact*) override { return false; }
    void restoreProperty(unsigned, const QVariant&, int) override {}
    cmodels3d::ContactModel* clone() const override { return new ContactModelThermalNull(); }
    bool updateInheritedProperty(const QString&, const IContactThermal*) override { return false; }
    bool prepare(cmodels3d::ContactModelThermalState& state, double) override { return isActive(state); }
    // Active while the contact is: a thermal contact without a contact is not.
    bool isActive(const cmodels3d::ContactModelThermalState& state) const override { return state.contact != nullptr; }
    bool computeHeatFlux(cmodels3d::ContactModelThermalState& state, double) override {
        state.power = 0.0;
        return isActive(state);
    }
    double getThermalResistance() const override { return 0.0; }
    cmodels3d::ContactModelThermal* cloneThermal() const override { return new ContactModelThermalNull(); }
};

} // namespace kavoro3d
