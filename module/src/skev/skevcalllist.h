#pragma once
// The registry of the Skev functions the model calls back while it runs: at numbered points
// of every cycle, when a registered container signal fires, when a contact model reports one
// of its events, and when code of the program raises a general event by name.
//
// Every registered event has one event index: the container events in the order of their
// registration, then the contact-model events in name order, then the general events in name
// order.  getRegEvents() names them in that order, so the position of a name in its
// comma-separated answer is the event's index.

#include "cycling/cycleentry.h"

#include "ostrel005_64/farray.h"
#include "pelmar005_64/signal2.h"
#include "pelmar005_64/thing.h"
#include "skev/iskev.h"

#include <QList>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <memory>

namespace kavoro {
class IArchive;
class TextStream;
}

Q_DECLARE_METATYPE(const kavoro::IThing*)

namespace kavoro3d {

using kavoro::ISkev;
using kavoro::ISkevParam;
using kavoro::ISkevSymbol;

// One Skev function attached to one container event.  It is bound to the event's signals;
// deleting it detaches it from every one of them.
class SkevCallEvent : public kavoro::Slot {
public:
    SkevCallEvent(int index, ISkevSymbol* symbol);
    ~SkevCallEvent() override;
    SkevCallEvent(const SkevCallEvent&) = delete;
    SkevCallEvent& operator=(const SkevCallEvent&) = delete;

    // Calls the function with the reported object as its first argument (the container is
    // not passed on).
    void execute(const kavoro::IThing* thing, const kavoro::IContainer* container);
    ISkevSymbol* symbol() const { return symbol_; }
    int index() const { return index_; }

private:
    ISkevSymbol* symbol_;     // not owned
    ISkevParam* param_;       // owned; null when the function takes no argument
    int index_;
    int argumentCount_;
    ISkev* skev_;             // not owned
};

// What the contact models of the contact class "mechanical" offer the call list: the value a
// model keeps for one of its events is the queue index it passes with each occurrence, or -1
// while no function listens.  The contacts code installs one through
// SkevCallList::setContactModelEvents; without one no model is told anything.
class ISkevCMEventTarget {
public:
    // The model registered under model (exact name) in the class's model list.
    virtual void setModelEventVal(const QString& model, int event, int value) = 0;
    // For every contact of the class, in container order: the first pair whose model name is
    // that of the contact's model gives that model the value for the pair's event.
    virtual void setContactEventVals(const QVector<QPair<QString, int>>& pairs, int value) = 0;

protected:
    virtual ~ISkevCMEventTarget() = default;
};

} // namespace kavoro3d

namespace didodave {

using kavoro3d::CycleData;
using kavoro3d::ISkevSymbol;
using kavoro3d::SkevCallEvent;

// A Skev function called back at one point of every cycle.  It registers itself with the
// cycle list when built; deleting it takes its call out again.
class CycleEntrySkev : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    CycleEntrySkev(ISkevSymbol* symbol, const double& point, const QString& name, QObject* parent);
    ~CycleEntrySkev() override;
    QString getName() const override { return name_; }

public slots:
    // Runs the function; its arguments take the interpreter's current argument values.
    void skevCall(const CycleData* data);

private:
    ISkevSymbol* symbol_;       // not owned
    QString name_;
    kavoro::ISkev* skev_;       // not owned
};

// Runs the queued contact-model occurrences right after the force-displacement point; at
// most one exists, found by its name.
class CMCycleEntrySkev : public kavoro3d::CycleEntry {
    Q_OBJECT
public:
    explicit CMCycleEntrySkev(QObject* parent = nullptr);
    QString getName() const override { return QStringLiteral("CMCycleEntrySkev"); }
    // Drops the occurrences queued before cycling starts.
    void start() override;

public slots:
    void cmSkevCall(const CycleData* data);
};

class SkevCallList : public QObject, public kavoro::Slot {
    Q_OBJECT
public:
    using ContainerSignal = kavoro::Signal2<const kavoro::IThing*, const kavoro::IContainer*>;
    using CMValues = kavoro::FArray<QVariant, 3>;
    using GEValues = kavoro::FArray<QVariant, 1>;

    // The interpreter must exist: the list connects to its remapOccurred() and addSkevCall().
    explicit SkevCallList(QObject* parent = nullptr);
    // Deletes neither the cycle entries nor the callback objects.
    ~SkevCallList() override;
    SkevCallList(const SkevCallList&) = delete;
    SkevCallList& operator=(const SkevCallList&) = delete;
    static SkevCallList* instance() { return global_; }
    const QObject* getQObject() const { return this; }

    // The cycle-point callbacks as (point text, function name), in the order of addition.
    virtual QVector<QPair<QString, QString>>& getSkevCalls() { return cycleCalls_; }
    // Takes the first cycle-point callback of symbol at point out (its entry is found by the
    // numeric point, its pair by the text).
    void removeSkevCallCycle(const QString& point, ISkevSymbol* symbol);

    // Registers up to two container events; a null signal or an empty name is skipped.  A
    // name registered before gains the signal.
    void registerSkevCallEvent(ContainerSignal* signal1, const QString& name1, ContainerSignal* signal2,
                               const QString& name2);
    void registerCMSkevCallEvent(const QString& model, const QString& event, int position);
    // Raises "General SkevCall Event with name %1 already registered" for a known name.
    void registerGESkevCallEvent(const QString& name);
    // Every registered event name, comma-separated, in event-index order.
    QString getRegEvents() const;

    // Attaches or detaches a function at an event index (an index outside the registered
    // events is refused with "There is no SKEV call event %1.").
    void addSkevCallEvent(int index, ISkevSymbol* symbol);
    void removeSkevCallEvent(int index, ISkevSymbol* symbol);

    // Contact-model occurrences: queued by the models (from several threads at once) during
    // force-displacement, run in one go afterwards.
    void setCMSkevCallArguments(const CMValues& values, int queue);
    void executeCMSkevCalls();
    void deleteCMSkevCallArguments();
    void setContactModelEvents(kavoro3d::ISkevCMEventTarget* target) { cmTarget_ = target; }

    // Drops every callback; every event stays registered.
    void reset();
    // Forgets restored contact-model and general-event callbacks not bound yet, so that a
    // restore that failed to bind them leaves nothing for the next one.
    void clearPending() {
        pendingCMCalls_.reset();
        pendingGECalls_.reset();
    }
    // Saves or restores the callbacks by name; restored ones are bound on remapOccurred().
    virtual void archive(kavoro::IArchive& archive);
    // The listing of every callback under the title "SKEV Symbols".
    void printSkevCall(kavoro::TextStream& stream) const;

public slots:
    // Binds restored callbacks to the interpreter's symbols.
    void reinstateSkevCalls();
    void addSkevCallCycle(const QString& point, ISkevSymbol* symbol);
    // Runs the functions attached to the general event name with the values.
    void executeGeneralEvent(const QString& name, const GEValues& values);

private:
    using Pending = QMap<QString, QVector<QString>>;
    void attachSignalToExecute(int index, SkevCallEvent* callback);
    // The symbol of a restored function; raises "A skev symbol has not been restored." when none.
    ISkevSymbol* restoredSymbol(const QString& name) const;
    void tellContactModels(const QVector<QPair<QString, int>>& pairs, int value);

    static SkevCallList* global_;
    QVector<QPair<QString, QString>> cycleCalls_;
    // Per container-event index: the attached callbacks (owned; null while restored and not
    // yet bound) with their function names.
    QVector<QVector<QPair<SkevCallEvent*, QString>>> eventCalls_;
    kavoro::ISkev* skev_;       // not owned
    QVector<QVector<ContainerSignal*>> eventSignals_;   // signals not owned
    QStringList eventNames_;
    // Contact-model event name -> (model name, position of the event in the model's events).
    QMap<QString, QVector<QPair<QString, int>>> cmEvents_;
    // Contact-model event name -> attached functions, and the queue its occurrences go to.
    // The queue index given to the models stays with its event while functions are attached,
    // whatever other names come and go.
    QMap<QString, QVector<ISkevSymbol*>> cmEventCalls_;
    QMap<QString, int> cmQueues_;
    QVector<QVector<CMValues>> cmArguments_;
    std::unique_ptr<Pending> pendingCMCalls_;
    QMap<QString, QList<ISkevSymbol*>> generalEvents_;
    std::unique_ptr<Pending> pendingGECalls_;
    std::atomic<int> lock_{0};
    kavoro3d::ISkevCMEventTarget* cmTarget_ = nullptr;  // not owned
};

} // namespace didodave

namespace kavoro3d {
using didodave::CMCycleEntrySkev;
using didodave::CycleEntrySkev;
using didodave::SkevCallList;
}
