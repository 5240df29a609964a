#pragma once
// The one contact module of the process: it owns the contact class registry and offers the
// container of all contacts and the contact model list of a class by name; the detection
// base of contact detection objects; and the base of cycle entries that act on contacts.

#include "contact/allcontactcontainer.h"
#include "contact/cmat.h"
#include "contactmodel/icontactmodellist.h"
#include "cycling/cycleentry.h"

#include <QObject>
#include <QStringList>

namespace didodave {
class ContactData;
}

namespace kavoro3d {

using didodave::ContactData;
class IContainerContact;

class IContactModule {
public:
    // Throw Exception "Contact class with name %1 not registered" for an unknown name.
    virtual const IAllContactContainer* getAllContactContainer(const QString& name) const = 0;
    virtual IAllContactContainer* getAllContactContainer(const QString& name) = 0;
    virtual const IContactModelList* getContactModelList(const QString& name) const = 0;
    virtual IContactModelList* getContactModelList(const QString& name) = 0;

protected:
    virtual ~IContactModule() = default;
};

} // namespace kavoro3d

namespace didodave {

using kavoro3d::CycleData;
using kavoro3d::CycleEntry;
using kavoro3d::IAllContactContainer;
using kavoro3d::IContactModelList;
using kavoro3d::IContactModule;
using kavoro3d::IContainerContact;

class ContactModule : public QObject, public IContactModule {
    Q_OBJECT
public:
    // Creates the registry as its child.
    explicit ContactModule(QObject* parent = nullptr);
    ~ContactModule() override;

    static ContactModule* instance() { return global_; }

    const IAllContactContainer* getAllContactContainer(const QString& name) const override;
    IAllContactContainer* getAllContactContainer(const QString& name) override;
    const IContactModelList* getContactModelList(const QString& name) const override;
    IContactModelList* getContactModelList(const QString& name) override;

    // Registers a module's typed container of contacts with its class; the class index.
    unsigned registerContacts(IContainerContact* container, bool setDefault);

private:
    int checkedIndex(const QString& name) const;
    static ContactModule* global_;
};

// The base of the objects that detect the contacts of a class.
class ContactDetectBase : public QObject {
    Q_OBJECT
public:
    explicit ContactDetectBase(QObject* parent = nullptr);
    ~ContactDetectBase() override;

    // Records the model name (without regard to case) once.
    void addContactModelIAmInterestedIn(const QString& name);
    bool amIInterestedIn(const QString& name) const;
    double minDistance() const { return minDistance_; }

signals:
    void minDistanceChanged(double d);
    void typeAdded(const QString& type, const QString& cmname);
    void typeRemoved(const QString& type);
    void modifyDefaultModelRequestAccepted(const QString& s, CMAT::CMATEntry* e);

public slots:
    // Stores a changed distance and announces it; false when it is unchanged.
    virtual bool setMinDistance(const double& d);
    virtual void processModifyDefaultModelRequest(const QString&, CMAT::CMATEntry*) {}

private:
    double minDistance_ = 0.0;
    QStringList models_; // lower case, each once, in the order added
};

// The base of cycle entries that act on contacts through enforce.
class ContainerContactDomainBase : public CycleEntry {
    Q_OBJECT
public:
    explicit ContainerContactDomainBase(QObject* parent = nullptr) : CycleEntry(parent) {}
    ~ContainerContactDomainBase() override;

public slots:
    virtual void enforce(const CycleData*) {}
};

} // namespace didodave

namespace kavoro3d {
using didodave::ContactDetectBase;
using didodave::ContactModule;
using didodave::ContainerContactDomainBase;
}
