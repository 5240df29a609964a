#pragma once
// The faces of the histories and of their list that code outside the store sees: a history's
// identity, label, statistics and place in the store, and the list's registered types, its
// histories, its sampling interval and the read-back of stored records.

#include "ostrel005_64/vect.h"
#include "pelmar005_64/thing.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kavoro {

class IHistory {
public:
    static constexpr TType typeId = 1283545995;

    virtual IThing* getIThing() = 0;
    virtual const IThing* getIThing() const = 0;
    virtual quint64 getID() const = 0;
    virtual QString getName() const = 0;
    // The user's label, or the name when there is none.
    virtual QString getLabel() const = 0;
    virtual bool hasPosition() const = 0;
    virtual Vector3<double> getPosition() const = 0;
    // The smallest and largest value sampled.
    virtual Vector2<double> getValueRange() const = 0;
    virtual bool isValid() const = 0;
    virtual bool isActive() const = 0;
    // Where the first record holding a sample of this history begins.
    virtual qint64 getStartPosition() const = 0;
    // This history's entry in every record written since it was added.
    virtual int getStorageIndex() const = 0;
    // The next history of the list; null after the last.
    virtual const IHistory* getNext() const = 0;
    virtual QStringList getHelp() const = 0;
    virtual bool getRezoneEnabled() const = 0;
    virtual void linkToNewLocation(const Vector3<double>& position) = 0;

protected:
    virtual ~IHistory() = default;
};

class IHistoryList {
public:
    virtual IContainer* getIContainer() = 0;
    virtual int getNumberRegistered() const = 0;
    virtual const IHistory* getRegistered(unsigned i) const = 0;
    virtual const IHistory* getFirst() const = 0;
    virtual const IHistory* lookupWithID(quint64 id) const = 0;
    virtual unsigned getNStep() const = 0;
    // Reads the record that begins at position into the outputs given (each may be null);
    // answers where the next record begins, or 0 when there is no record to read there.
    virtual qint64 getData(qint64 position, QVector<double>* values, QVector<bool>* valid,
                           quint64* step) const = 0;
    virtual unsigned getNotice() const = 0;
    virtual unsigned getHistoryGeneralType() const = 0;

protected:
    virtual ~IHistoryList() = default;
};

} // namespace kavoro
