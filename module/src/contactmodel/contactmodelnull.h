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
    unsigned getMinorVersion() const override { return 1; }
    QString getProperties() const override { return QString(); }
    QVariant getProperty(unsigned, const IContact*) const override { return QVariant(); }
    bool isPropertyGlobal(unsigned) const override { return true; }
    bool setProperty(unsigned, const QVariant&, IContact*) override { return false; }
    void restoreProperty(unsigned, const QVariant&, int) override {}
    cmodels3d::ContactModel* clone() const override { return new ContactModelThermalNull(); }
    bool updateInheritedProperty(const QString&, const IContactThermal*) override { return false; }
    bool prepare(cmodels3d::ContactModelThermalState& state, double) override { return isActive(state); }
    // The contact's active flag; no heat flows and the state is not written.
    bool isActive(const cmodels3d::ContactModelThermalState& state) const override {
        return state.contact && state.contact->getActive();
    }
    bool computeHeatFlux(cmodels3d::ContactModelThermalState& state, double) override { return isActive(state); }
    double getThermalResistance() const override { return 0.0; }
    cmodels3d::ContactModelThermal* cloneThermal() const override { return new ContactModelThermalNull(); }
};

// The thermal model "ThermalPipe": heat flows between the two pieces through a resistance per
// unit length; the pipe keeps the mean temperature of its ends and a thermal expansion
// coefficient that mechanical models may read.
class ContactModelThermalPipe : public cmodels3d::ContactModelThermal {
public:
    QString getName() const override { return QStringLiteral("ThermalPipe"); }
    unsigned getMinorVersion() const override { return 0; }
    QString getProperties() const override { return QStringLiteral("thres,thexp,temperature"); }
    QVariant getProperty(unsigned i, const IContact* contact = nullptr) const override;
    bool isPropertyGlobal(unsigned) const override { return true; }
    // Throws Exception for a negative resistance or expansion coefficient.
    bool setProperty(unsigned i, const QVariant& value, IContact* contact = nullptr) override;
    void restoreProperty(unsigned i, const QVariant& value, int archiveVersion) override;
    bool isInheritable(unsigned i) const override { return i == 1; }
    bool isInheriting(unsigned i) const override { return i < 32 && (inheritanceField_ & (1u << i)) != 0; }
    void setInheriting(unsigned i, bool inheriting) override;
    cmodels3d::ContactModel* clone() const override { return new ContactModelThermalPipe(); }
    bool updateInheritedProperty(const QString& name, const IContactThermal* contact) override;
    bool prepare(cmodels3d::ContactModelThermalState& state, double timestep) override;
    bool isActive(const cmodels3d::ContactModelThermalState& state) const override {
        return state.contact && state.contact->getActive();
    }
    // Power (T1 - T2) / (thres length); throws Exception for a zero resistance.
    bool computeHeatFlux(cmodels3d::ContactModelThermalState& state, double timestep) override;
    double getThermalResistance() const override { return thres_; }
    cmodels3d::ContactModelThermal* cloneThermal() const override { return new ContactModelThermalPipe(); }

private:
    bool inheritResistance(const IContactThermal* contact);

    quint32 inheritanceField_ = 2; // bit 1: thres follows the pieces
    double thres_ = 0.0;
    double thexp_ = 0.0;
    double temperature_ = 0.0;
};

} // namespace kavoro3d
