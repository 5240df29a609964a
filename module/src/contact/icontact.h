#pragma once
// The interface of every contact between two pieces, as the contact models, the commands
// and the generic code reach it.  The views of a concrete contact class (mechanical,
// thermal) are found through convertToType of its IThing with the view's type id.

#include "pelmar005_64/thing.h"
#include "tamblin005_64/icontactmodel.h"

#include <QString>
#include <QVariant>

namespace kavoro3d {

class Piece;

class IContact {
public:
    static constexpr kavoro::TType typeId = 1283545989;

    // The contact as a model object.
    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    // The container that holds the contact, or null.
    virtual kavoro::IContainer* getContainer() const = 0;
    // A text the concrete class gives (empty in the base).
    virtual QString getText() const = 0;
    // The contact takes part in the law this cycle.
    virtual bool getActive() const = 0;
    // The pieces at end 1 and end 2 (null in the base).
    virtual const Piece* getEnd1() const = 0;
    virtual Piece* getEnd1() = 0;
    virtual const Piece* getEnd2() const = 0;
    virtual Piece* getEnd2() = 0;
    // The contact's local axes (e1 the normal), position and unit normal.
    virtual kavoro::Axes3D getLocalAxes() const = 0;
    virtual DVect3 getPosition() const = 0;
    virtual DVect3 getNormal() const = 0;
    virtual bool getInhibit() const = 0;
    virtual bool getAlwaysActive() const = 0;
    virtual bool getNeverDelete() const = 0;
    // The contact model the contact carries (null in the base).
    virtual const IContactModel* getModel() const = 0;
    virtual IContactModel* getModel() = 0;
    // Gives the contact a model made from the given one; the previous model, or null.
    virtual IContactModel* setModel(const IContactModel* model, bool flag) = 0;
    virtual bool isMechanical() const = 0;
    virtual bool isThermal() const = 0;
    // The object that carries the contact's group slots and extra values.
    virtual const kavoro::IThing* getDataOwner() const = 0;
    virtual kavoro::IThing* getDataOwner() = 0;
    virtual void setInhibit(bool inhibit) = 0;
    virtual void setAlwaysActive(bool alwaysActive) = 0;
    virtual void setNeverDelete(bool neverDelete) = 0;
    virtual quint32 getFID() const = 0;
    virtual void setActive(bool active) = 0;
    virtual void setFID(quint32 fid) = 0;
    virtual void setOffSet(const DVect3& offset) = 0;
    virtual DVect3 getOffSet() const = 0;
    // Whether the contacts' container must follow the piece property of that name.
    virtual bool amInterestedIn(const QString& name) const = 0;
    // Called when the contact is released from inhibition.
    virtual void clean() = 0;
    virtual QVariant getProperty(const QString& name, Qt::CaseSensitivity cs) const = 0;
    virtual bool setProperty(const QVariant& value, const QString& name, Qt::CaseSensitivity cs) = 0;
    virtual unsigned getPropertyIndex(const QString& name, Qt::CaseSensitivity cs) const = 0;
    virtual QString getPropertyName(unsigned index) const = 0;
    // Tags the contacts' "property" notice.
    virtual void tagPropertyNotice() = 0;

    bool isActive() const { return getActive(); }
    // The mechanical view of the contact, or null when it has none.
    const IContactMechanical* mechanical() const {
        return static_cast<const IContactMechanical*>(getIThing()->convertToType(IContactMechanical::typeId));
    }

protected:
    virtual ~IContact() = default;
};

} // namespace kavoro3d
