#pragma once
// A history: one named scalar quantity of the model, sampled while the model cycles.  The
// samples themselves go to the history list's store; a history keeps its statistics (step
// range, value range, last value) and where its samples lie in the store.  Concrete types
// come from the code that loads the library; they supply the value, the name, a factory and
// the parsing of their command.

#include "store/ihistory.h"

#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"

#include <QObject>

#include <limits>

namespace kavoro {
class IArchive;
}

namespace kavoro3d {

class Parse;

class History : public QObject, public kavoro::ThingID, public kavoro::Link<History>, public kavoro::IHistory {
    Q_OBJECT
public:
    static constexpr kavoro::TType type_ = 1283545994;

    explicit History(quint64 id = 0);
    ~History() override;

    // --- what a concrete type supplies ---
    // A new, default history of the same type with the given id, in no list.
    virtual History* create(quint64 id) const = 0;
    // The quantity's value now.
    virtual double getCurrentValue() = 0;
    // A new history of this type configured from the command at the parser's position, or
    // null when the command names another type.
    virtual History* parseHistory(Parse& parse, quint64 id) const = 0;
    virtual QString getHistoryName() const = 0;

    // --- IThing ---
    kavoro::IThing* getIThing() override { return static_cast<kavoro::ThingID*>(this); }
    const kavoro::IThing* getIThing() const override { return static_cast<const kavoro::ThingID*>(this); }
    QString getTypeName() const override { return QStringLiteral("History"); }
    virtual kavoro::TType getGeneralType() const { return type_; }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const History*>(this)->convertToType(type));
    }
    quint64 getID() const override { return ThingID::getID(); }
    QString getName() const override { return getHistoryName(); }
    // The record "History": id, storage index, step and value ranges, start position, active
    // flag and label.  A concrete type may append its own state.
    void archive(kavoro::IArchive& archive) override;
    // A history keeps no container of its own.
    void setContainer(kavoro::IContainer*) {}

    // --- IHistory ---
    QString getLabel() const override { return label_.isEmpty() ? getName() : label_; }
    bool hasPosition() const override { return false; }
    kavoro::Vector3<double> getPosition() const override { return kavoro::Vector3<double>(0.0, 0.0, 0.0); }
    kavoro::Vector2<double> getValueRange() const override { return kavoro::Vector2<double>(minValue_, maxValue_); }
    bool isValid() const override { return true; }
    bool isActive() const override { return active_; }
    qint64 getStartPosition() const override { return startPosition_; }
    int getStorageIndex() const override { return storageIndex_; }
    const kavoro::IHistory* getNext() const override;
    QStringList getHelp() const override { return QStringList(); }
    bool getRezoneEnabled() const override { return false; }
    void linkToNewLocation(const kavoro::Vector3<double>&) override {}

    kavoro::Vector2<quint64> getStepRange() const { return kavoro::Vector2<quint64>(minStep_, maxStep_); }
    const double& getLastValue() const { return lastValue_; }
    // Takes one sample at step for the record being written at position: widens the step and
    // value ranges, lowers the start position and answers the value.
    double getValue(quint64 step, qint64 position);
    // Forgets the step range, value range and start position; index, label, active flag and
    // last value stay.
    void reset() override;
    void initialize(int storageIndex, qint64 startPosition) {
        storageIndex_ = storageIndex;
        startPosition_ = startPosition;
    }
    void activate() { active_ = true; }
    void deactivate() { active_ = false; }
    void setLabel(const QString& label) { label_ = label; }

    static constexpr quint64 noMinStep = 4294967295ULL;

private:
    int storageIndex_ = 0;
    quint64 minStep_ = noMinStep;
    quint64 maxStep_ = 0;
    double minValue_ = std::numeric_limits<double>::max();
    double maxValue_ = -std::numeric_limits<double>::max();
    qint64 startPosition_ = std::numeric_limits<qint64>::max();
    bool active_ = true;
    QString label_;
    double lastValue_ = 0.0;
};

} // namespace kavoro3d
