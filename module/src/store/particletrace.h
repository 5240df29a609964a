#pragma once
// A particle trace: one particle followed through the run.  Each stored record takes the
// particle's position and velocity; the trace keeps the step range, the box of the stored
// positions, the largest stored speed, and where its entries lie in the trace store.
// Concrete types come from the code that supplies the particles.

#include "store/iparticletrace.h"

#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"

#include <QObject>

#include <utility>

namespace kavoro {
class IArchive;
}

namespace kavoro3d {

class Parse;

class ParticleTrace : public QObject,
                      public kavoro::ThingID,
                      public kavoro::Link<ParticleTrace>,
                      public kavoro::IParticleTrace {
    Q_OBJECT
public:
    static constexpr kavoro::TType type_ = 1283545996;

    explicit ParticleTrace(quint64 id = 0);
    ~ParticleTrace() override;

    // --- what a concrete type supplies ---
    // A new trace of the same type with the given id, in no list.
    virtual ParticleTrace* create(quint64 id) const = 0;
    // A new trace configured from the command at the parser's position, or null when the
    // command is for another type.
    virtual ParticleTrace* parseTrace(Parse& parse, quint64 value) const = 0;
    virtual QString getTraceName() const = 0;

    // --- IThing ---
    kavoro::IThing* getIThing() override { return static_cast<kavoro::ThingID*>(this); }
    const kavoro::IThing* getIThing() const override { return static_cast<const kavoro::ThingID*>(this); }
    QString getTypeName() const override { return QStringLiteral("ParticleTrace"); }
    virtual kavoro::TType getGeneralType() const { return type_; }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const ParticleTrace*>(this)->convertToType(type));
    }
    quint64 getID() const override { return ThingID::getID(); }
    QString getName() const override { return getTraceName(); }
    // The record "ParticleTrace": id, storage index, step range, box, largest speed, start
    // position and label.  A concrete type may append its own state.
    void archive(kavoro::IArchive& archive) override;
    // A trace keeps no container of its own.
    void setContainer(kavoro::IContainer*) {}

    // --- IParticleTrace ---
    QString getLabel() const override { return label_.isEmpty() ? getName() : label_; }
    bool isValid() const override { return true; }
    qint64 getStartPosition() const override { return qint64(startPosition_); }
    qint64 getStorageIndex() const override { return storageIndex_; }
    kavoro::Cube<double> getTraceExtent() const override { return traceExtent_; }
    double getMaxVelocity() const override { return maxVelocity_; }
    const kavoro::IParticleTrace* getNext() const override;
    QStringList getHelp() const override { return QStringList(); }

    // Forgets the step range, box, largest speed and start position; index and label stay.
    void reset() override;
    void initialize(qint64 index, quint64 position) {
        storageIndex_ = index;
        startPosition_ = position;
    }
    // Samples the particle for the record written at offset, widening the bounds; answers
    // its position and velocity.
    std::pair<kavoro::Vector3<double>, kavoro::Vector3<double>> getValue(quint32 step, qint64 offset);
    kavoro::Vector2<quint32> getStepRange() const { return kavoro::Vector2<quint32>(minStep_, maxStep_); }
    void setLabel(const QString& label) { label_ = label; }

    static constexpr quint32 noMinStep = 4294967295u;

private:
    qint64 storageIndex_ = 0;
    quint32 minStep_ = noMinStep;
    quint32 maxStep_ = 0;
    quint64 startPosition_ = ~quint64(0);
    kavoro::Cube<double> traceExtent_;
    double maxVelocity_ = 0.0;
    QString label_;
};

} // namespace kavoro3d
