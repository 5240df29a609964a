#pragma once
// The interfaces of contact models and of the contacts that carry them.
//
// A contact model answers two tables: the general one (IContactModel: name, properties,
// methods, energies, events, archive hooks) and the table of its kind
// (IContactModelMechanical or IContactModelThermal: activity, the law, timestep queries).
// Properties, methods and energies are addressed by their 1-based position in the model's
// comma-separated lists; 0 means none.  The contact classes that carry models implement
// IContactMechanical or IContactThermal, through which a model reaches its contact.

#include "ostrel005_64/axes.h"
#include "ostrel005_64/vect.h"

#include <QString>
#include <QVariant>
#include <QVector>
#include <QtGlobal>

namespace kavoro {
class IThing;
}

namespace cmodels3d {
class ContactModel;
class ContactModelMechanical;
class ContactModelThermal;
struct ContactModelMechanicalState;
struct ContactModelThermalState;
} // namespace cmodels3d

namespace kavoro3d {

using DVect2 = kavoro::Vector2<double>;
using DVect3 = kavoro::Vector3<double>;
using DAVect3 = kavoro::Vector3<double>;

class IContact;

// The mechanical view of a contact, as a contact model sees it.
class IContactMechanical {
public:
    static constexpr quint32 typeId = 1283546025;

    // The contact as a model object (the first argument of every model event).
    virtual const kavoro::IThing* getContactThing() const = 0;
    // The property of that name of the piece at end 1 or end 2; an invalid value when the
    // piece has none.
    virtual QVariant getEndProperty(int end, const QString& name) const = 0;
    // The curvature (inverse radius, 1/m) of the piece at end 1 or end 2.
    virtual double getEndCurvature(int end) const = 0;
    // The overlap of the two pieces (m; positive while they overlap).
    virtual double getOverlap() const = 0;
    // The contact force and moment in global axes.
    virtual DVect3 getForce() const = 0;
    virtual DAVect3 getMoment() const = 0;

protected:
    virtual ~IContactMechanical() = default;
};

// The thermal view of a contact.
class IContactThermal {
public:
    static constexpr quint32 typeId = 1331902559;

    virtual const kavoro::IThing* getContactThing() const = 0;
    virtual QVariant getEndProperty(int end, const QString& name) const = 0;
    // The contact's active flag.
    virtual bool getActive() const = 0;
    // The thermal model the contact carries, or null.
    virtual cmodels3d::ContactModelThermal* getThermalModel() const = 0;

protected:
    virtual ~IContactThermal() = default;
};

// The general table of every contact model.
class IContactModel {
public:
    virtual const cmodels3d::ContactModel* getContactModel() const = 0;
    virtual cmodels3d::ContactModel* getContactModel() = 0;
    // The model's name, unique without regard to case within a contact class.
    virtual QString getName() const = 0;
    virtual unsigned getMinorVersion() const = 0;
    // Comma-separated property names; position i (from 1) is property i.
    virtual QString getProperties() const = 0;
    virtual unsigned isProperty(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const = 0;
    // The value of property i; invalid for an index outside the list.
    virtual QVariant getProperty(unsigned i, const IContact* contact = nullptr) const = 0;
    // False for vectors held in the contact's local axes.
    virtual bool isPropertyGlobal(unsigned i) const = 0;
    // Checks and sets property i; throws kavoro::Exception on a bad value.  True when the
    // change needs prepare to run again before the next step.
    virtual bool setProperty(unsigned i, const QVariant& value, IContact* contact = nullptr) = 0;
    virtual bool getPropertyReadOnly(unsigned i) const = 0;
    // Whether property i may follow the pieces, and whether it does.
    virtual bool isInheritable(unsigned i) const = 0;
    virtual bool isInheriting(unsigned i) const = 0;
    virtual void setInheriting(unsigned i, bool inheriting) = 0;
    virtual QString getMethods() const = 0;
    virtual unsigned isMethod(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const = 0;
    virtual QString getMethodArguments(unsigned i) const = 0;
    virtual QVector<QVariant> getMethod(unsigned i, const IContact* contact = nullptr) const = 0;
    // Runs method i; throws kavoro::Exception on bad arguments; true as for setProperty.
    virtual bool setMethod(unsigned i, const QVector<QVariant>& arguments, IContact* contact = nullptr) = 0;
    virtual QString getEnergies() const = 0;
    virtual unsigned isEnergy(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const = 0;
    // 0.0 without an energy record or for an index outside the list.
    virtual double getEnergy(unsigned i) const = 0;
    // True for energies summed over steps, false for those recomputed each step.
    virtual bool isEnergyAccumulated(unsigned i) const = 0;
    // Ignored while there is no energy record.
    virtual void setEnergy(unsigned i, double value) = 0;
    // Creates the zeroed energy record when there is none.
    virtual void activateEnergy() = 0;
    virtual QString getInfoText() const = 0;
    // A word of the model's own that the model archive keeps with it.
    virtual qint64 getArchiveWord() const = 0;
    virtual void setArchiveWord(qint64 word) = 0;
    virtual int getArchiveVersion() const = 0;
    // Copies another model's settings (each model says which, and from which kinds).
    virtual void copyFrom(const IContactModel* other) = 0;
    virtual double getDefaultDetectionDistance() const = 0;
    // Sets any property without checks, as the model archive restores it.
    virtual void restoreProperty(unsigned i, const QVariant& value, int archiveVersion) = 0;
    // activateEnergy, then sets the value.
    virtual void restoreEnergy(unsigned i, double value, int archiveVersion) = 0;
    virtual bool isEnergyActive() const = 0;
    // Comma-separated event names; the first is position 0.
    virtual QString getEvents() const = 0;
    virtual void inheritFrom(const IContactModel* other, const IContact* contact) = 0;
    // A new default instance of the same class (not a copy).
    virtual cmodels3d::ContactModel* clone() const = 0;
    // False while the contact must not be deleted (an intact bond).
    virtual bool isOKToDelete() const = 0;

protected:
    virtual ~IContactModel() = default;
};

// The table of mechanical contact models.
class IContactModelMechanical {
public:
    virtual const cmodels3d::ContactModel* getContactModel() const = 0;
    virtual cmodels3d::ContactModel* getContactModel() = 0;
    virtual bool isSliding() const = 0;
    virtual bool isBonded() const = 0;
    virtual bool hasNormal() const = 0;
    virtual DVect3 getNormal() const = 0;
    // The contact's model is being replaced by this one: take over the old model's state.
    virtual void takeOverState(IContactModelMechanical* old, const kavoro::Axes3D& oldAxes,
                               const kavoro::Axes3D& newAxes) = 0;
    virtual double getDefaultDetectionDistance() const = 0;
    virtual bool isActive(const cmodels3d::ContactModelMechanicalState& state) const = 0;
    // A piece property changed: re-inherit it; true when a stiffness changed.
    virtual bool updateInheritedProperty(const QString& name, const IContactMechanical* contact) = 0;
    // Before cycling: energies, inheritance, effective stiffnesses; answers isActive.
    virtual bool prepare(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) = 0;
    // The force-displacement law: writes force and moment into the state; answers isActive.
    virtual bool computeForces(cmodels3d::ContactModelMechanicalState& state, double timestep, bool energies) = 0;
    virtual bool thermalCoupling(cmodels3d::ContactModelMechanicalState* mechanical,
                                 cmodels3d::ContactModelThermalState* thermal, IContactThermal* contact,
                                 double timestep) = 0;
    // The smallest and largest timestep the contact allows (s).
    virtual DVect2 getTimestepLimits(const cmodels3d::ContactModelMechanicalState& state, double timestep) const = 0;
    // (normal, shear) stiffness and the rotational ones the timestep estimate uses.
    virtual DVect2 getEffectiveTranslationalStiffness() const = 0;
    virtual DAVect3 getEffectiveRotationalStiffness() const = 0;
    virtual cmodels3d::ContactModelMechanical* cloneMechanical() const = 0;

protected:
    virtual ~IContactModelMechanical() = default;
};

// The table of thermal contact models.
class IContactModelThermal {
public:
    virtual const cmodels3d::ContactModel* getContactModel() const = 0;
    virtual cmodels3d::ContactModel* getContactModel() = 0;
    virtual double getActivityDistance() const = 0;
    virtual bool updateInheritedProperty(const QString& name, const IContactThermal* contact) = 0;
    virtual bool prepare(cmodels3d::ContactModelThermalState& state, double timestep) = 0;
    virtual bool isActive(const cmodels3d::ContactModelThermalState& state) const = 0;
    // The thermal law: writes the heat flow into the state; answers isActive.
    virtual bool computeHeatFlux(cmodels3d::ContactModelThermalState& state, double timestep) = 0;
    virtual DVect2 getTimestepLimits(const cmodels3d::ContactModelThermalState& state, double timestep) const = 0;
    virtual double getThermalResistance() const = 0;
    virtual cmodels3d::ContactModelThermal* cloneThermal() const = 0;
    virtual void takeOverState(IContactModelThermal* old) = 0;

protected:
    virtual ~IContactModelThermal() = default;
};

} // namespace kavoro3d
