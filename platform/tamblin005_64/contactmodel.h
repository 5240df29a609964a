#pragma once
// The bases of every contact model and the records a model is handed at every call.
//
// ContactModel gives the behaviour models share: name lookups in the comma-separated lists,
// the Skev callback id of each event, and the raising of events into the process-wide event
// sink.  ContactModelMechanical and ContactModelThermal add the base forms of their tables;
// a mechanical model's timestep limit follows from its effective stiffnesses.

#include "tamblin005_64/icontactmodel.h"

#include <QMetaType>
#include <QVariantList>

#include <initializer_list>
#include <vector>

namespace kavoro {

// A model object carried in a variant (the first argument of every contact-model event).
template <typename T>
struct TPtr {
    T* pointer = nullptr;
    bool operator==(const TPtr& other) const { return pointer == other.pointer; }
};

} // namespace kavoro

Q_DECLARE_METATYPE(kavoro::TPtr<kavoro::IThing>)

namespace cmodels3d {

using kavoro3d::DAVect3;
using kavoro3d::DVect2;
using kavoro3d::DVect3;

// What a mechanical model reads and writes in one call; vectors in the contact's local
// axes, x along the normal.
struct ContactModelMechanicalState {
    kavoro3d::IContactMechanical* contact = nullptr;
    DVect3 force;            // written by the model (N)
    DAVect3 moment;          // written by the model (N m)
    double overlap = 0.0;    // positive while the pieces overlap (m)
    DVect3 relativeTranslationalIncrement; // of this step (m)
    DAVect3 relativeRotationalIncrement;   // of this step (rad)
    double end1[4] = {0.0, 0.0, 0.0, 0.0}; // [1] is the curvature (1/m)
    double end2[4] = {0.0, 0.0, 0.0, 0.0};
    double inertialMass = 0.0; // the pair's effective mass (kg)
};

// What a thermal model reads and writes in one call.
struct ContactModelThermalState {
    kavoro3d::IContactThermal* contact = nullptr;
    double power = 0.0;       // heat flow from end 1 to end 2 (W), written by the model
    double length = 0.0;      // pipe length (m)
    double temperature1 = 0.0;
    double temperature2 = 0.0;
    double temperatureIncrement = 0.0; // accumulated by the model
};

class ContactModel : public kavoro3d::IContactModel {
public:
    // Receives a raised event: the callback id and its arguments (the contact first).  The
    // sink guards itself, since models of different contacts raise events from several
    // threads at once.
    using EventSink = void (*)(int callbackId, const QVariantList& arguments);

    ContactModel();
    ~ContactModel() override;
    ContactModel(const ContactModel&) = delete;
    ContactModel& operator=(const ContactModel&) = delete;

    // The major version of the contact-model interface; part of plug-in file names.
    static unsigned getMajorVersion();
    // The plug-in type word and folder of contact models.
    static const char* getPluginPrefix() { return "cmodel"; }
    static const char* getPluginDirectory() { return "cmodels"; }
    // Where raised events go; null (the start) drops them.
    static void setEventSink(EventSink sink);
    static EventSink eventSink();

    const ContactModel* getContactModel() const override { return this; }
    ContactModel* getContactModel() override { return this; }

    // The numeric type code of the model's class: by default a hash of its name (the same in
    // every process), so that models of one name share their energy bookkeeping.
    virtual unsigned getType() const;

    // 1-based position of name in the property list, 0 when absent.
    unsigned getPropertyIndex(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    // The callback id of the event at the 0-based position; negative means none attached.
    void setEventVal(unsigned position, int id);
    int getEventVal(unsigned position) const;

    unsigned isProperty(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const override;
    unsigned isMethod(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const override;
    unsigned isEnergy(const QString& name, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const override;
    bool getPropertyReadOnly(unsigned) const override { return false; }
    QString getMethods() const override { return QString(); }
    QString getMethodArguments(unsigned) const override { return QString(); }
    QVector<QVariant> getMethod(unsigned, const kavoro3d::IContact*) const override { return {}; }
    bool setMethod(unsigned, const QVector<QVariant>&, kavoro3d::IContact*) override { return false; }
    QString getEnergies() const override { return QString(); }
    double getEnergy(unsigned) const override { return 0.0; }
    bool isEnergyAccumulated(unsigned) const override { return false; }
    void setEnergy(unsigned, double) override {}
    void activateEnergy() override {}
    bool isEnergyActive() const override { return false; }
    void restoreEnergy(unsigned i, double value, int) override;
    QString getEvents() const override { return QString(); }
    QString getInfoText() const override { return QString(); }
    qint64 getArchiveWord() const override { return 0; }
    void setArchiveWord(qint64) override {}
    int getArchiveVersion() const override { return 116; }
    void copyFrom(const kavoro3d::IContactModel*) override {}
    double getDefaultDetectionDistance() const override { return 0.0; }
    // Nothing: a model that takes settings from another model overrides it.
    void inheritFrom(const kavoro3d::IContactModel*, const kavoro3d::IContact*) override {}
    bool isOKToDelete() const override { return true; }
    bool isInheritable(unsigned) const override { return false; }
    bool isInheriting(unsigned) const override { return false; }
    void setInheriting(unsigned, bool) override {}

protected:
    // Raises the event at position: nothing when no callback is attached to it; otherwise
    // the contact as a thing pointer followed by values goes to the event sink.
    void raiseEvent(unsigned position, const kavoro::IThing* contact, std::initializer_list<int> values) const;

private:
    std::vector<int> eventIds_; // callback id per event position; absent positions are -1
};

class ContactModelMechanical : public kavoro3d::IContactModelMechanical, public ContactModel {
public:
    ContactModelMechanical();
    ~ContactModelMechanical() override;

    const ContactModel* getContactModel() const override { return this; }
    ContactModel* getContactModel() override { return this; }
    bool isSliding() const override { return false; }
    bool isBonded() const override { return false; }
    bool hasNormal() const override { return false; }
    DVect3 getNormal() const override { return DVect3(); }
    void takeOverState(kavoro3d::IContactModelMechanical*, const kavoro::Axes3D&, const kavoro::Axes3D&) override {}
    double getDefaultDetectionDistance() const override { return 0.0; }
    bool thermalCoupling(ContactModelMechanicalState*, ContactModelThermalState*, kavoro3d::IContactThermal*,
                         double) override {
        return false;
    }
    // (0, sqrt(m / k)) with m the state's inertial mass and k the larger effective
    // translational stiffness: the natural period of the contact divided by 2 pi, the
    // customary critical-timestep estimate of explicit integration (half the
    // central-difference stability limit 2 sqrt(m / k)).  Without stiffness or mass the
    // upper limit is the largest double.
    DVect2 getTimestepLimits(const ContactModelMechanicalState& state, double timestep) const override;
    DVect2 getEffectiveTranslationalStiffness() const override { return DVect2(); }
    DAVect3 getEffectiveRotationalStiffness() const override { return DAVect3(); }
};

class ContactModelThermal : public kavoro3d::IContactModelThermal, public ContactModel {
public:
    ContactModelThermal();
    ~ContactModelThermal() override;

    const ContactModel* getContactModel() const override { return this; }
    ContactModel* getContactModel() override { return this; }
    double getActivityDistance() const override { return 0.0; }
    double getDefaultDetectionDistance() const override { return 0.0; }
    // (0, the largest double): the thermal base sets no limit of its own.
    DVect2 getTimestepLimits(const ContactModelThermalState& state, double timestep) const override;
    void takeOverState(kavoro3d::IContactModelThermal*) override {}
};

// The position (from 1) of name in the comma-separated list, 0 when absent.
unsigned indexInList(const QString& list, const QString& name, Qt::CaseSensitivity cs);

} // namespace cmodels3d
