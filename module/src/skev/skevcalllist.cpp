/*
 * Runs Skev functions when the model reaches a cycle point, when a container signal fires, when a
 * contact model reports an occurrence, or when a general event is raised by name. The list keeps
 * one registry per kind and maps a single event index onto the last three by offset. Contact-model
 * occurrences are only queued when they are reported; a cycle entry placed after
 * force-displacement runs them and empties the queues. Saving writes function names instead of
 * symbols, so restoring has two stages: archive() reads the names, and reinstateSkevCalls() binds
 * them once the interpreter reports its remap. Events have to be registered before that binding,
 * since it looks them up by name or position.
 */
#include "skev/skevcalllist.h"

#include "cycling/cyclelist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/textstream.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace kavoro3d {

namespace {

// Arguments from to count - 1 of function take the interpreter's current argument values at
// the same positions; a position the interpreter has no value for takes a null value.
void bindCurrentArguments(ISkev* skev, const ISkevSymbol* function, int from, int count) {
    // The null value is made at the first gap and reused for later ones, so a call without gaps
    // creates nothing. With from 1, count 4 and interpreter values at positions 1 and 3 only,
    // position 2 takes the null value.
    ISkevParam* empty = nullptr;
    for (int j = from; j < count; ++j) {
        const ISkevParam* value = skev->argument(j);
        if (!value) {
            if (!empty) empty = skev->createParam(0, 0);
            value = empty;
        }
        function->setArgument(j, *value);
    }
    if (empty) empty->destroy();
}

} // namespace

// The argument count is read once here, and param_ exists exactly when that count is above zero.
// execute() relies on this and tests only param_.
SkevCallEvent::SkevCallEvent(int index, ISkevSymbol* symbol)
    : symbol_(symbol), param_(nullptr), index_(index), argumentCount_(symbol->argumentCount()),
      skev_(SkevProxy::instance()) {
    if (argumentCount_ > 0) param_ = skev_->createParam(0, 0);
}

SkevCallEvent::~SkevCallEvent() {
    if (param_) param_->destroy();
}

// Argument 0 is the reported object; the later ones come from the interpreter's current arguments
// at their own positions, so the interpreter's argument 0 is never passed on here.
void SkevCallEvent::execute(const kavoro::IThing* thing, const kavoro::IContainer*) {
    if (param_) {
        param_->setPoint(const_cast<kavoro::IThing*>(thing));
        symbol_->setArgument(0, *param_);
        bindCurrentArguments(skev_, symbol_, 1, argumentCount_);
    }
    symbol_->execute();
}

} // namespace kavoro3d

namespace didodave {

using kavoro::Exception;
using kavoro::ISkev;
using kavoro::ISkevParam;

SkevCallList* SkevCallList::global_ = nullptr;

// The slot is registered by its name as text, so renaming skevCall means changing the string as
// well. The cycle list must exist before an entry is built.
CycleEntrySkev::CycleEntrySkev(ISkevSymbol* symbol, const double& point, const QString& name, QObject* parent)
    : CycleEntry(parent), symbol_(symbol), name_(name), skev_(kavoro3d::SkevProxy::instance()) {
    CycleList::instance()->addCall(this, "skevCall", point, false);
}

CycleEntrySkev::~CycleEntrySkev() = default;

// Binding starts at position 0, since a cycle point reports no object that would take the first
// argument.
void CycleEntrySkev::skevCall(const CycleData*) {
    kavoro3d::bindCurrentArguments(skev_, symbol_, 0, symbol_->argumentCount());
    symbol_->execute();
}

// findCMEntry() looks for this entry under the same name and point, so the two places have to
// change together; otherwise the entry would not be found and addSkevCallEvent() would create
// another.
CMCycleEntrySkev::CMCycleEntrySkev(QObject* parent) : CycleEntry(parent) {
    CycleList::instance()->addCall(this, "cmSkevCall", CycleList::forceDisplacement_ + 1.0, false);
}

void CMCycleEntrySkev::start() {
    if (SkevCallList* list = SkevCallList::instance()) list->deleteCMSkevCallArguments();
}

void CMCycleEntrySkev::cmSkevCall(const CycleData*) {
    if (SkevCallList* list = SkevCallList::instance()) list->executeCMSkevCalls();
}

namespace {

// The cycle point a point text stands for: 0.0 for a text that is no number.  NaN is taken
// as 0.0 too, since it has no place in the point order.
double numericPoint(const QString& text) {
    // Entries are both filed and looked up through this conversion, so one text gives the same
    // point each time: "10.5" gives 10.5 and "abc" gives 0.0.
    const double point = text.toDouble();
    return std::isnan(point) ? 0.0 : point;
}

// Gives null when there is no cycle list. Callers may delete the result unchecked, because
// deleting null does nothing.
CycleEntry* findEntry(const QString& name, double point, bool atPoint) {
    CycleList* cycles = CycleList::instance();
    if (!cycles) return nullptr;
    return const_cast<CycleEntry*>(cycles->find(name, point, atPoint, Qt::CaseSensitive));
}

// The cycle entry that runs the contact-model occurrences, when there is one.
CycleEntry* findCMEntry() {
    return findEntry(QStringLiteral("CMCycleEntrySkev"), CycleList::forceDisplacement_ + 1.0, false);
}

// Releases the spin lock when the locked section ends, exceptions included.
struct SpinLockRelease {
    // The release order pairs with the acquire in setCMSkevCallArguments(), so the next thread to
    // take the lock sees the finished append.
    std::atomic<int>& word;
    ~SpinLockRelease() { word.exchange(0, std::memory_order_release); }
};

} // namespace

SkevCallList::SkevCallList(QObject* parent)
    : QObject(parent), skev_(kavoro3d::SkevProxy::instance()) {
    // The check comes before global_ is set, so a failed construction leaves instance() as it was.
    // After that, the list built last is the instance.
    if (!skev_) throw Exception(QStringLiteral("SKEV is not available."));
    global_ = this;
    QObject* interpreter = skev_->getQObject();
    connect(interpreter, SIGNAL(remapOccurred()), this, SLOT(reinstateSkevCalls()));
    connect(interpreter, SIGNAL(addSkevCall(const QString&, ISkevSymbol*)), this,
            SLOT(addSkevCallCycle(const QString&, ISkevSymbol*)));
}

SkevCallList::~SkevCallList() {
    // A list that a newer one has replaced as the instance must not clear the newer one's pointer.
    if (global_ == this) global_ = nullptr;
}

void SkevCallList::addSkevCallCycle(const QString& point, ISkevSymbol* symbol) {
    const double at = numericPoint(point);
    const QString name = symbol->getName();
    // The pointer is not kept: the entry files itself with the cycle list and is found again by
    // name and point. Adding the same function twice at one point gives two entries and two pairs.
    new CycleEntrySkev(symbol, at, name, nullptr);
    cycleCalls_.append(qMakePair(point, name));
}

void SkevCallList::removeSkevCallCycle(const QString& point, ISkevSymbol* symbol) {
    const QString name = symbol->getName();
    delete findEntry(name, numericPoint(point), true);
    for (int i = 0; i < cycleCalls_.size(); ++i) {
        if (cycleCalls_[i].first == point && cycleCalls_[i].second == name) {
            cycleCalls_.remove(i);
            // Stopping at the first match keeps the count right for a function added twice at one
            // point: each removal takes out one entry and one pair.
            return;
        }
    }
}

void SkevCallList::registerSkevCallEvent(ContainerSignal* signal1, const QString& name1, ContainerSignal* signal2,
                                         const QString& name2) {
    // A new name goes to the end, so container events keep their index, while the indices of
    // contact-model and general events move up by one. Registering "a", "b" and then "a" again
    // leaves "a" at 0 with two signals.
    for (const auto& [signal, name] : {qMakePair(signal1, name1), qMakePair(signal2, name2)}) {
        if (!signal || name.isEmpty()) continue;
        int index = eventNames_.indexOf(name);
        if (index < 0) {
            index = int(eventNames_.size());
            eventSignals_.append(QVector<ContainerSignal*>());
            eventNames_.append(name);
        }
        eventSignals_[index].append(signal);
    }
}

// Several models may share one event name, and each adds its own pair. The map is sorted by name,
// so a new event can shift the index of those after it; an index obtained earlier has to be looked
// up again.
void SkevCallList::registerCMSkevCallEvent(const QString& model, const QString& event, int position) {
    cmEvents_[event].append(qMakePair(model, position));
}

void SkevCallList::registerGESkevCallEvent(const QString& name) {
    if (generalEvents_.contains(name))
        throw Exception(QStringLiteral("General SkevCall Event with name %1 already registered"), name);
    // The empty list makes the event count in the index range before any function is attached.
    generalEvents_.insert(name, {});
}

// The order here must match the offsets used in addSkevCallEvent() and removeSkevCallEvent().
// Event names must not contain a comma, because reinstateSkevCalls() splits this text to find an
// index.
QString SkevCallList::getRegEvents() const {
    QStringList names = eventNames_;
    names += cmEvents_.keys();
    names += generalEvents_.keys();
    return names.join(QLatin1Char(','));
}

void SkevCallList::attachSignalToExecute(int index, SkevCallEvent* callback) {
    using Binding = kavoro::AutoSlot2<SkevCallEvent, &SkevCallEvent::execute, ContainerSignal>;
    // Each signal gets a binding of its own to the one callback, so an event with two signals runs
    // the function whenever either fires. The index must be below the size of eventSignals_; the
    // callers check that.
    for (ContainerSignal* signal : std::as_const(eventSignals_[index]))
        kavoro::connectNamed(*signal, static_cast<kavoro::ISlot2<const kavoro::IThing*, const kavoro::IContainer*>*>(
                                          new Binding(callback)));
}

// The value goes to the registered models and to the models of existing contacts, so both report
// to the same queue, or to none when it is -1.
void SkevCallList::tellContactModels(const QVector<QPair<QString, int>>& pairs, int value) {
    if (!cmTarget_) return;
    for (const auto& pair : pairs) cmTarget_->setModelEventVal(pair.first, pair.second, value);
    cmTarget_->setContactEventVals(pairs, value);
}

// The three kinds share one index range. With 3 container, 2 contact-model and 1 general event,
// index 4 is the contact-model event at position 1, index 5 is the first general event, and 6 is
// refused.
void SkevCallList::addSkevCallEvent(int index, ISkevSymbol* symbol) {
    const int nc = int(eventNames_.size());
    const int nm = int(cmEvents_.size());
    const int ng = int(generalEvents_.size());
    if (index < 0 || index >= nc + nm + ng) throw Exception(QStringLiteral("There is no SKEV call event %1."), index);
    if (index < nc) {
        auto* callback = new SkevCallEvent(index, symbol);
        // eventCalls_ grows only as far as the highest index used, so it can be shorter than
        // eventNames_; code that indexes it has to check its size first.
        if (eventCalls_.size() <= index) eventCalls_.resize(index + 1);
        eventCalls_[index].append(qMakePair(callback, symbol->getName()));
        attachSignalToExecute(index, callback);
        return;
    }
    if (index < nc + nm) {
        const auto event = std::next(cmEvents_.cbegin(), index - nc);
        const QString& name = event.key();
        // The first function of an event allots a new queue at the end of cmArguments_, and later
        // functions share it. Queues of events that lost their functions stay as empty slots,
        // which keeps the other queue indices valid.
        if (!cmEventCalls_.contains(name)) {
            cmQueues_[name] = int(cmArguments_.size());
            cmArguments_.append(QVector<CMValues>());
        }
        cmEventCalls_[name].append(symbol);
        tellContactModels(event.value(), cmQueues_.value(name));
        // One entry serves the queues of all contact-model events, so it is created only when none
        // is there.
        if (!findCMEntry()) new CMCycleEntrySkev(nullptr);
        return;
    }
    auto event = std::next(generalEvents_.begin(), index - nc - nm);
    event.value().append(symbol);
}

void SkevCallList::removeSkevCallEvent(int index, ISkevSymbol* symbol) {
    const int nc = int(eventNames_.size());
    const int nm = int(cmEvents_.size());
    const int ng = int(generalEvents_.size());
    if (index < 0 || index >= nc + nm + ng) throw Exception(QStringLiteral("There is no SKEV call event %1."), index);
    if (index < nc) {
        if (eventCalls_.size() <= index) return;
        auto& calls = eventCalls_[index];
        for (int i = 0; i < calls.size(); ++i) {
            // The callback is null for a pair that was restored but not yet bound, so it is tested
            // before its symbol is read.
            if (calls[i].first && calls[i].first->symbol() == symbol) {
                delete calls[i].first;
                calls.remove(i);
                return;
            }
        }
        return;
    }
    if (index < nc + nm) {
        // This empties the queues of all contact-model events, not just the one losing a function.
        deleteCMSkevCallArguments();
        const auto event = std::next(cmEvents_.cbegin(), index - nc);
        const QString& name = event.key();
        auto calls = cmEventCalls_.find(name);
        if (calls != cmEventCalls_.end()) {
            const qsizetype at = calls.value().indexOf(symbol);
            if (at >= 0) calls.value().remove(at);
            // Only the last function to leave silences the models and gives up the queue number;
            // attaching one later allots a new number. The reference name belongs to cmEvents_, so
            // it stays valid after the erase.
            if (calls.value().isEmpty()) {
                tellContactModels(event.value(), -1);
                cmEventCalls_.erase(calls);
                cmQueues_.remove(name);
            }
        }
        // With no contact-model function left, nothing needs the queues run, and the entry leaves
        // the cycle.
        if (cmEventCalls_.isEmpty()) delete findCMEntry();
        return;
    }
    auto event = std::next(generalEvents_.begin(), index - nc - nm);
    // All attachments of the function go at once here, whereas the other two kinds lose one per
    // call.
    event.value().removeAll(symbol);
}

void SkevCallList::setCMSkevCallArguments(const CMValues& values, int queue) {
    // A failed exchange overwrites expected with the value it found, so the loop sets it back to
    // 0; otherwise the next attempt would succeed against a lock held by another thread.
    int expected = 0;
    while (!lock_.compare_exchange_weak(expected, 1, std::memory_order_acquire)) expected = 0;
    SpinLockRelease release{lock_};
    // A queue of -1, which a model holds while no function listens, is dropped here. The lock
    // covers appends only: executeCMSkevCalls() and deleteCMSkevCallArguments() do not take it, so
    // they must run while no model is reporting.
    if (queue >= 0 && queue < cmArguments_.size()) cmArguments_[queue].append(values);
}

void SkevCallList::executeCMSkevCalls() {
    for (auto entry = cmEventCalls_.cbegin(); entry != cmEventCalls_.cend(); ++entry) {
        const int queue = cmQueues_.value(entry.key(), -1);
        if (queue < 0 || queue >= cmArguments_.size()) continue;
        // These copies share their data with the members until either side changes, so the two
        // inner loops keep their elements even if a called function alters the attached functions
        // or the queue.
        const QVector<ISkevSymbol*> functions = entry.value();
        const QVector<CMValues> occurrences = cmArguments_[queue];
        for (const CMValues& values : occurrences) {
            const int n = int(values.size());
            // The interpreter's arrays have at least one element: an occurrence without values
            // hands its functions a null value in place of an empty array.
            kavoro::IThing* array = n > 0 ? skev_->createArray({n}) : nullptr;
            ISkevParam* holder = skev_->createParam(0, 0);
            // Frees the holder before the array it points to, also when the check below or a
            // called function throws.
            struct Release {
                ISkev* skev;
                kavoro::IThing* array;
                ISkevParam* holder;
                ~Release() {
                    holder->destroy();
                    if (array) skev->releaseArray(array);
                }
            } release{skev_, array, holder};
            if (array) {
                auto* elements =
                    static_cast<kavoro::ISkevArray*>(array->convertToType(kavoro::ISkevArray::typeId));
                if (!elements) throw Exception(QStringLiteral("SKEV could not make an array of %1 values."), n);
                // Element 0 is set only from an object pointer that is not null; otherwise it
                // stays as createArray() left it. The remaining values are copied from position 1
                // on.
                if (values[0].metaType() == QMetaType::fromType<const kavoro::IThing*>()) {
                    if (const kavoro::IThing* thing = values[0].value<const kavoro::IThing*>())
                        elements->element({0})->setPoint(const_cast<kavoro::IThing*>(thing));
                }
                for (int i = 1; i < n; ++i) elements->element({i})->setQVariant(values[i]);
                holder->setPoint(array);
            }
            for (ISkevSymbol* function : functions) {
                // The whole occurrence travels as one array in argument 0. For an occurrence of an
                // object, 5 and 2.5, a function of two arguments gets the array of 3 first and the
                // interpreter's current argument 1 second.
                const int count = function->argumentCount();
                if (count > 0) function->setArgument(0, *holder);
                kavoro3d::bindCurrentArguments(skev_, function, 1, count);
                function->execute();
            }
        }
        // Only the contents go; the queue keeps its place, because the models still hold its
        // index.
        cmArguments_[queue].clear();
    }
}

void SkevCallList::deleteCMSkevCallArguments() {
    // The queues themselves remain, so indices already handed to the models still fit.
    for (auto& queue : cmArguments_) queue.clear();
}

void SkevCallList::executeGeneralEvent(const QString& name, const GEValues& values) {
    const auto event = generalEvents_.constFind(name);
    // An unknown name and an event without functions are both passed over silently, before any
    // interpreter value is created.
    if (event == generalEvents_.constEnd() || event.value().isEmpty()) return;
    // The copy lets the loop finish over the same functions even if one of them attaches or
    // detaches others.
    const QList<ISkevSymbol*> functions = event.value();
    const unsigned n = unsigned(values.size());
    kavoro::ISkevExtra* holders = skev_->createExtra(n, "general event");
    struct Release {
        kavoro::ISkevExtra* holders;
        ~Release() { holders->destroy(); }
    } release{holders};
    for (unsigned i = 0; i < n; ++i) holders->get(i)->setQVariant(values[i]);
    for (ISkevSymbol* function : functions) {
        const int count = function->argumentCount();
        // Values fill the arguments from the front, surplus values are ignored, and missing ones
        // become null instead of the interpreter's current arguments. With two values, a function
        // of three arguments gets both and a null, and a function of one gets just the first.
        const int given = std::min(count, int(n));
        for (int j = 0; j < given; ++j) function->setArgument(j, *holders->get(unsigned(j)));
        if (count > given) {
            ISkevParam* empty = skev_->createParam(0, 0);
            for (int j = given; j < count; ++j) function->setArgument(j, *empty);
            empty->destroy();
        }
        function->execute();
    }
}

void SkevCallList::reset() {
    // The pairs are the only record of which cycle entries belong to the list, so the entries are
    // deleted before the pairs are cleared.
    for (const auto& call : std::as_const(cycleCalls_)) delete findEntry(call.second, numericPoint(call.first), true);
    cycleCalls_.clear();
    for (auto& calls : eventCalls_)
        for (auto& call : calls) delete call.first;
    eventCalls_.clear();
    // Queue numbering starts again from 0 after this. The models are therefore set to -1 below,
    // since an old number could later name another event's queue.
    cmArguments_.clear();
    cmEventCalls_.clear();
    cmQueues_.clear();
    for (auto event = cmEvents_.cbegin(); event != cmEvents_.cend(); ++event)
        if (cmTarget_)
            for (const auto& pair : event.value()) cmTarget_->setModelEventVal(pair.first, pair.second, -1);
    delete findCMEntry();
    // Clearing the lists instead of the map keeps the events registered and their indices
    // unchanged.
    for (auto& functions : generalEvents_) functions.clear();
}

ISkevSymbol* SkevCallList::restoredSymbol(const QString& name) const {
    // Functions are saved by their plain symbol name, while the interpreter's look-up takes the
    // name with a leading "@".
    ISkevSymbol* symbol = skev_->findSymbol(QLatin1Char('@') + name);
    // A variable of the name is no function to call back either.
    if (!symbol || !symbol->isFunction()) throw Exception(QStringLiteral("A skev symbol has not been restored."));
    return symbol;
}

namespace {

// Reads a count written by the archive and checks that the items it announces can be there.
int archivedCount(kavoro::IArchive& archive, int count) {
    if (archive.isRestore()) {
        // Negative counts are refused before the cast to unsigned, where -1 would turn into an
        // enormous count.
        if (count < 0) throw Exception(QStringLiteral("Invalid count %1 of SKEV callbacks."), count);
        kavoro::checkCount(archive, quint64(count), 4);
    }
    return count;
}

// Writes or reads a table as its size, then for each event its name, the number of functions and
// their names; both branches must keep this order. The saved table is needed only when saving and
// may be null otherwise.
void archivePending(kavoro::IArchive& archive, std::unique_ptr<QMap<QString, QVector<QString>>>& pending,
                    QMap<QString, QVector<QString>>* saved) {
    qint32 n = saved ? qint32(saved->size()) : 0;
    archive & n;
    archivedCount(archive, n);
    if (archive.isSave()) {
        for (auto it = saved->begin(); it != saved->end(); ++it) {
            QString name = it.key();
            qint32 m = qint32(it.value().size());
            archive & name & m;
            for (QString function : it.value()) archive & function;
        }
        return;
    }
    if (!archive.isRestore()) return;
    if (n == 0) return;
    // The table is filled locally and handed over at the end, so a read that throws part way
    // leaves pending as it was.
    auto table = std::make_unique<QMap<QString, QVector<QString>>>();
    for (qint32 i = 0; i < n; ++i) {
        QString name;
        qint32 m = 0;
        archive & name & m;
        archivedCount(archive, m);
        QVector<QString>& functions = (*table)[name];
        for (qint32 j = 0; j < m; ++j) {
            QString function;
            archive & function;
            functions.append(function);
        }
    }
    pending = std::move(table);
}

template <typename Map>
QMap<QString, QVector<QString>> functionNames(const Map& map) {
    QMap<QString, QVector<QString>> names;
    // Events without functions are kept with an empty list. Every registered general event is
    // therefore saved, and has to be registered again before the restored callbacks are bound.
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        QVector<QString>& list = names[it.key()];
        for (const ISkevSymbol* symbol : it.value()) list.append(symbol->getName());
    }
    return names;
}

} // namespace

void SkevCallList::archive(kavoro::IArchive& archive) {
    archive.version(0, "SkevCallList");
    // The remap pass carries no data for the list; the binding to new symbols happens in
    // reinstateSkevCalls().
    if (archive.isRemap()) return;
    const bool save = archive.isSave();

    qint32 n = qint32(cycleCalls_.size());
    archive & n;
    archivedCount(archive, n);
    for (qint32 i = 0; i < n; ++i) {
        QPair<QString, QString> call = save ? cycleCalls_[i] : QPair<QString, QString>();
        archive & call.first & call.second;
        // Restored pairs are appended to those present, so a restore that should replace the
        // callbacks needs a reset() first.
        if (!save) cycleCalls_.append(call);
    }

    n = qint32(eventCalls_.size());
    archive & n;
    archivedCount(archive, n);
    if (!save) {
        // Shrinking would lose the pointers to the callbacks beyond n, so these are deleted first.
        // With 3 events present and n of 1, the callbacks of events 1 and 2 go, while those of
        // event 0 stay and gain the restored names.
        for (qint32 i = n; i < eventCalls_.size(); ++i)
            for (auto& call : eventCalls_[i]) delete call.first;
        eventCalls_.resize(n);
    }
    for (qint32 i = 0; i < n; ++i) {
        qint32 m = save ? qint32(eventCalls_[i].size()) : 0;
        archive & m;
        archivedCount(archive, m);
        // Container callbacks are stored by event position, without the event's name, so the
        // restoring program must register its container events in the same order as the saving
        // one. The null pointer marks a name still to be bound.
        for (qint32 j = 0; j < m; ++j) {
            QString name = save ? eventCalls_[i][j].second : QString();
            archive & name;
            if (!save) eventCalls_[i].append(qMakePair(static_cast<SkevCallEvent*>(nullptr), name));
        }
    }

    if (save) {
        // These two kinds are stored under their event names, because their indices shift whenever
        // an event is registered before them.
        auto cm = functionNames(cmEventCalls_);
        auto ge = functionNames(generalEvents_);
        archivePending(archive, pendingCMCalls_, &cm);
        archivePending(archive, pendingGECalls_, &ge);
    } else {
        archivePending(archive, pendingCMCalls_, nullptr);
        archivePending(archive, pendingGECalls_, nullptr);
    }
}

void SkevCallList::reinstateSkevCalls() {
    for (const auto& call : std::as_const(cycleCalls_)) {
        ISkevSymbol* symbol = restoredSymbol(call.second);
        new CycleEntrySkev(symbol, numericPoint(call.first), symbol->getName(), nullptr);
    }
    for (int i = 0; i < eventCalls_.size(); ++i) {
        for (auto& call : eventCalls_[i]) {
            // A pair bound already keeps its callback: a second one would run the function
            // twice and never be deleted.
            if (call.first) continue;
            ISkevSymbol* symbol = restoredSymbol(call.second);
            auto* callback = new SkevCallEvent(i, symbol);
            call.first = callback;
            // A restored position beyond the registered events still gets its callback, but there
            // is no signal to attach it to.
            if (i < eventSignals_.size()) attachSignalToExecute(i, callback);
        }
    }
    // Looks each event up by name in the current index order and attaches its functions through
    // addSkevCallEvent(), which also allots queues, tells the models and creates the cycle entry.
    const auto reinstate = [this](std::unique_ptr<Pending>& pending, const char* message) {
        if (!pending) return;
        // The names can be read once, since attaching functions changes no registration and so no
        // index.
        const QStringList registered = getRegEvents().split(QLatin1Char(','));
        for (auto it = pending->cbegin(); it != pending->cend(); ++it) {
            const int index = int(registered.indexOf(it.key()));
            if (index < 0) throw Exception(QString::fromLatin1(message));
            for (const QString& function : it.value()) addSkevCallEvent(index, restoredSymbol(function));
        }
        // Reached only when every function was bound, after which a later remap finds nothing to
        // bind again.
        pending.reset();
    };
    reinstate(pendingCMCalls_, "There is a problem reloading the contact model related skev calls!");
    reinstate(pendingGECalls_, "There is a problem reloading the General Events related skev calls!");
}

void SkevCallList::printSkevCall(kavoro::TextStream& stream) const {
    // The minimum is the length of the "Name" heading, so the padding width - 4 below never
    // becomes negative. A longest name of 12 gives 8 extra spaces and dashes; the column is capped
    // at 40.
    int width = 4;
    const auto widen = [&width](const QString& name) { width = std::max(width, int(name.size())); };
    for (const auto& call : cycleCalls_) widen(call.second);
    for (const auto& calls : eventCalls_)
        for (const auto& call : calls) widen(call.second);
    for (const auto& functions : cmEventCalls_)
        for (const ISkevSymbol* symbol : functions) widen(symbol->getName());
    for (const auto& functions : generalEvents_)
        for (const ISkevSymbol* symbol : functions) widen(symbol->getName());
    width = std::min(width, 40);

    kavoro::TextStream::Pagination pagination(stream, QStringLiteral("SKEV Symbols"));
    {
        kavoro::TextStream::Header header(stream);
        stream << "            Name" << QString(width - 4, QLatin1Char(' ')) << " Position" << Qt::endl;
        stream << "            ----" << QString(width - 4, QLatin1Char('-')) << " --------------------" << Qt::endl;
    }
    const auto row = [&stream, width](const QString& name, const QString& position) {
        stream << "            ";
        stream.setFieldAlignment(QTextStream::AlignLeft);
        stream.setFieldWidth(width);
        stream << name;
        stream.setFieldAlignment(QTextStream::AlignRight);
        // The field width would otherwise also apply to the space and the position that follow.
        stream.setFieldWidth(0);
        stream << ' ' << position << Qt::endl;
    };
    for (const auto& call : cycleCalls_) row(call.second, call.first);
    // value() gives an empty text for a restored position that has no registered event, so such a
    // row is still printed, without a position.
    for (int i = 0; i < eventCalls_.size(); ++i)
        for (const auto& call : eventCalls_[i]) row(call.second, eventNames_.value(i));
    for (auto it = cmEventCalls_.cbegin(); it != cmEventCalls_.cend(); ++it)
        for (const ISkevSymbol* symbol : it.value()) row(symbol->getName(), it.key());
    for (auto it = generalEvents_.cbegin(); it != generalEvents_.cend(); ++it)
        for (const ISkevSymbol* symbol : it.value()) row(symbol->getName(), it.key());
}

} // namespace didodave
