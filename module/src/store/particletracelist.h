#pragma once
// The one list of particle traces.  It owns the registered trace types (one prototype each)
// and the traces, creates traces from commands and archives, prints their tables, and keeps
// the stored positions and velocities in its trace store: a temporary file of records, one
// per storing step, each with an entry per trace in list order.
//
// The list stores nothing by itself: the host calls storeAll at the steps it chooses
// (getNStep tells it the interval), and reads records back through getData.

#include "container/flexcontainer.h"
#include "io/iodeviceerror.h"
#include "store/iparticletrace.h"
#include "store/particletrace.h"

#include <QDataStream>
#include <QList>
#include <QTemporaryFile>

namespace kavoro {
class TextStream;
extern template class FlexContainer<kavoro3d::ParticleTrace>;
}

namespace kavoro3d {

class ParticleTraceList : public kavoro::FlexContainer<ParticleTrace>, public kavoro::IParticleTraceList {
public:
    // Becomes the instance and reserves the notice "particletracelist"; the store file is
    // made by the first record.
    ParticleTraceList();
    ~ParticleTraceList() override;
    static ParticleTraceList& instance() { return *global_; }
    static bool exists() { return global_ != nullptr; }

    // Takes ownership of the prototype of one trace type.
    void registerParticleTrace(ParticleTrace* prototype);
    kavoro::IContainer* getIContainer() override { return nullptr; }
    unsigned getNumberRegistered() const override { return unsigned(registered_.size()); }
    // Null for an index beyond the registered types.
    const kavoro::IParticleTrace* getRegistered(unsigned index) const override;
    // A new trace of the registered type, in no list; throws "Particle Trace type %1 not
    // found." for a type no prototype has.
    ParticleTrace* createFromType(const unsigned& type) const override;
    // A new trace from the command at the parser's position (not yet in the list), or null.
    ParticleTrace* parse(Parse& parse, quint64 value) const;
    // Takes ownership and appends the trace; its entry in the records written from now on is
    // its place in the list.
    void addParticleTrace(ParticleTrace* trace);
    const kavoro::IParticleTrace* getFirst() const override { return first(); }
    const kavoro::IParticleTrace* lookupWithID(quint64 id) const override;
    void setNStep(unsigned n) { nstep_ = n; }
    unsigned getNStep() const override { return nstep_; }
    unsigned getNotice() const override { return notice_; }
    unsigned getParticleTraceGeneralType() const override { return kavoro::Thing::typeId; }

    // The tables of present positions and velocities, of stored ranges, and of labels.
    void print(kavoro::TextStream& stream) const;
    void printRange(kavoro::TextStream& stream) const;
    void printLabel(kavoro::TextStream& stream) const;

    // Deletes every trace and empties the store; the registered types and interval stay.
    void clear() override;
    // The record "ParticleTraceList": the traces, the interval, the number of records and the
    // records themselves.
    void archive(kavoro::IArchive& archive) override;

    // --- the store ---
    // Samples every valid trace and appends one record; nothing with no trace.
    void storeAll(int step);
    qint64 getData(qint64 offset, QVector<kavoro::Vector3<double>>* positions,
                   QVector<kavoro::Vector3<double>>* velocities, QVector<bool>* valid, int* step) const override;
    // Empties the store; the traces keep their bounds.
    void purge();
    quint32 records() const { return records_; }
    qint64 endPosition() const { return endPosition_; }

private:
    void closeStore();
    void openStore();
    static bool restoring();

    static ParticleTraceList* global_;

    QList<ParticleTrace*> registered_; // owned, in registration order
    qint64 endPosition_ = 0;
    quint32 records_ = 0;
    quint32 nstep_ = 10;
    quint32 notice_ = 0;
    // getData reads through the file storeAll writes: it moves the file position.
    mutable IODeviceError<QTemporaryFile> file_;
    mutable QDataStream stream_;
};

} // namespace kavoro3d
