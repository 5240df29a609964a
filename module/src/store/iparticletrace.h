#pragma once
// The faces of the particle traces and of their list that code outside the store sees: a
// trace's identity, label, current state, bounds and place in the store, and the list's
// registered types, traces, storing interval and the read-back of stored records.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"
#include "pelmar005_64/thing.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace kavoro {

class IParticleTrace {
public:
    static constexpr TType typeId = 1283545997;

    virtual const IThing* getIThing() const = 0;
    virtual quint64 getID() const = 0;
    virtual QString getName() const = 0;
    // The user's label, or the name when there is none.
    virtual QString getLabel() const = 0;
    // The particle's present position and velocity.
    virtual Vector3<double> getPosition() = 0;
    virtual Vector3<double> getVelocity() = 0;
    virtual bool isValid() const = 0;
    // Where the first record holding this trace begins.
    virtual qint64 getStartPosition() const = 0;
    // This trace's entry in every record written since it was added.
    virtual qint64 getStorageIndex() const = 0;
    // The box around every stored position.
    virtual Cube<double> getTraceExtent() const = 0;
    virtual double getMaxVelocity() const = 0;
    // The next trace of the list; null after the last.
    virtual const IParticleTrace* getNext() const = 0;
    virtual QStringList getHelp() const = 0;

protected:
    virtual ~IParticleTrace() = default;
};

class IParticleTraceList {
public:
    // Null: the traces are reached through getFirst, getNext and lookupWithID.
    virtual IContainer* getIContainer() = 0;
    virtual unsigned getNumberRegistered() const = 0;
    virtual const IParticleTrace* getRegistered(unsigned index) const = 0;
    virtual const IParticleTrace* getFirst() const = 0;
    virtual const IParticleTrace* lookupWithID(quint64 id) const = 0;
    virtual unsigned getNStep() const = 0;
    // Reads the record at offset into the outputs given (each may be null); answers where the
    // next record begins, or 0 when there is no record to read there.
    virtual qint64 getData(qint64 offset, QVector<Vector3<double>>* positions, QVector<Vector3<double>>* velocities,
                           QVector<bool>* valid, int* step) const = 0;
    virtual unsigned getNotice() const = 0;
    virtual unsigned getParticleTraceGeneralType() const = 0;

protected:
    virtual ~IParticleTraceList() = default;
};

} // namespace kavoro
