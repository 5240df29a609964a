/*
 * Keeps the entries of two list-based element kinds, one of numbers and one of names, each entry
 * with an on or off state. Both classes work alike: a sorted map holds every entry with its state,
 * and a set beside it holds the entries that are on. Parsing, adding and switching go through
 * addEntry and changeState, which update both containers before they emit a signal; the
 * constructors route these signals to changed. Copying and restoring replace both containers
 * together. Phrases and printed lines give the entries that are on, while the archive keeps the
 * others as well.
 */
#include "range/rangeelementlist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

#include <memory>

namespace didodave {

const unsigned RangeElementUIntPtrList::type_ = 1283546017;
const unsigned RangeElementNameList::type_ = 1283546019;

namespace {

// Reads the entry count of a list block and checks it against the bytes left.
qint32 readCount(kavoro::IArchive& a, quint64 bytesEach) {
    qint32 count = 0;
    kavoro::checkRestore(a);
    a.getDataStream() >> count;
    // Stream reads don't throw by themselves, so the archive is checked again before the count is
    // used.
    kavoro::checkRestore(a);
    // Must come before the cast below, which would turn a negative count into a huge one.
    if (count < 0) throw kavoro::Exception(QStringLiteral("Negative entry count %1 in a range element list."), count);
    // Refuses a count that the remaining bytes can't hold, before the caller starts its loop.
    kavoro::checkCount(a, static_cast<quint64>(count), bytesEach);
    return count;
}
} // namespace

RangeElementUIntPtrList::RangeElementUIntPtrList(const kavoro::IProgram* program, QObject* parent)
    : RangeElement(program, parent), entries_(new QMap<quint64, bool>), on_(new QSet<quint64>) {
    connect(this, &RangeElementUIntPtrList::entryAdded, this, &RangeElement::changed, Qt::DirectConnection);
    connect(this, &RangeElementUIntPtrList::entryStateChanged, this, &RangeElement::changed, Qt::DirectConnection);
    connect(this, &RangeElementUIntPtrList::allChanged, this, &RangeElement::changed, Qt::DirectConnection);
}

RangeElementUIntPtrList::~RangeElementUIntPtrList() {
    // Both containers are owned through plain pointers and are freed only here; copy therefore
    // assigns their contents, not the pointers.
    delete entries_;
    delete on_;
}

const void* RangeElementUIntPtrList::convertToType(const unsigned& id) const {
    if (id == type_) return this;
    // The element has more than one base, so each interface id needs its own cast to get the right
    // address before the type is lost.
    if (id == kavoro3d::IRangeElementUIntPtrList::type_) return static_cast<const kavoro3d::IRangeElementUIntPtrList*>(this);
    if (id == kavoro3d::IRangeElement::type_) return static_cast<const kavoro3d::IRangeElement*>(this);
    return RangeElement::convertToType(id);
}

qint64 RangeElementUIntPtrList::getNumberOfEntries(bool onOnly) const {
    // The set of entries that are on gives its size at once, without a walk through the map.
    return onOnly ? on_->size() : entries_->size();
}

QVector<quint64> RangeElementUIntPtrList::getAllEntries(bool onOnly) const {
    QVector<quint64> all;
    all.reserve(onOnly ? on_->size() : entries_->size());
    // Walks the map and not the set, so the numbers come out in ascending order whatever the order
    // they were added in.
    for (auto it = entries_->cbegin(); it != entries_->cend(); ++it)
        if (!onOnly || it.value()) all.append(it.key());
    return all;
}

bool RangeElementUIntPtrList::addEntry(const quint64& entry, bool state) {
    const auto it = entries_->constFind(entry);
    if (it == entries_->constEnd()) {
        entries_->insert(entry, state);
        // An entry that is off goes into the map alone; the set must hold exactly the keys whose
        // state is true.
        if (state) on_->insert(entry);
        // The count passed along is the total, with the entries that are off included.
        emit entryAdded(entry, state, getNumberOfEntries(false));
    } else if (it.value() != state) {
        // A known entry is only switched. Adding 5 as on when it is already on does nothing;
        // adding it as off emits entryStateChanged, not entryAdded.
        changeState(entry, state);
    }
    return false;
}

void RangeElementUIntPtrList::setEntryState(const quint64& entry, bool state) {
    const auto it = entries_->constFind(entry);
    // An unknown entry is ignored and not added, unlike in addEntry.
    if (it == entries_->constEnd() || it.value() == state) return;
    changeState(entry, state);
}

void RangeElementUIntPtrList::changeState(const quint64& entry, bool state) {
    // The callers have made sure that the entry exists with the other state, so this insert
    // overwrites its value and the total stays the same.
    entries_->insert(entry, state);
    if (state)
        on_->insert(entry);
    else
        on_->remove(entry);
    emit entryStateChanged(entry, state, getNumberOfEntries(false));
}

RangeElement* RangeElementUIntPtrList::parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const {
    if (parser.isKeyword(getKeyword(), nullptr, mark) != kavoro::IParse::Ok) return nullptr;
    // The base clone gives null, so a concrete kind must override it and return an object of its
    // own class for the cast below to hold.
    std::unique_ptr<RangeElement> cloned(clone());
    static_cast<RangeElementUIntPtrList*>(cloned.get())->parseRest(parser, mark);
    return cloned.release();
}

void RangeElementUIntPtrList::parseRest(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) {
    do {
        quint64 v = 0;
        // A token that isn't a number between getMin and getMax ends the list without an error.
        // The entries read so far are kept, and a keyword with no number after it gives an empty
        // element.
        if (parser.isUPtr(&v, mark, getMin(), getMax()) != kavoro::IParse::Ok) break;
        // Parsed entries start as on; a number given twice is stored once.
        addEntry(v, true);
    } while (parser.isToken(mark));
}

void RangeElementUIntPtrList::print(QTextStream& out) const {
    RangeElement::print(out);
    for (const quint64 v : getAllEntries(true)) out << v << " ";
}

QStringList RangeElementUIntPtrList::getCommandSwitches() const {
    QStringList words{getKeyword()};
    // With 7 and 3 on and 5 off, the words are the keyword, 3 and 7, followed by the modifiers.
    // Entries that are off are left out, so the phrase doesn't bring them back.
    for (const quint64 v : getAllEntries(true)) words << QString::number(v, 10);
    return words + RangeElement::getCommandSwitches();
}

void RangeElementUIntPtrList::copy(const kavoro3d::IRangeElement* other) {
    RangeElement::copy(other);
    // Unchecked cast: other must be a list of the same class. The modifiers were copied just
    // before, so a changed signal from them reaches listeners while the old entries are still in
    // place.
    const auto* from = static_cast<const RangeElementUIntPtrList*>(other);
    *entries_ = *from->entries_;
    *on_ = *from->on_;
    // Sent once after both containers are replaced, even when the contents were equal.
    emit allChanged();
}

void RangeElementUIntPtrList::archive(kavoro::IArchive& a) {
    RangeElement::archive(a);
    a.version(1, "RangeElementUIntPtrList");
    QDataStream& s = a.getDataStream();
    if (a.isSave()) {
        kavoro::checkSave(a);
        // The record is the count followed by a key and a state for each entry; the set isn't
        // written, as it follows from the states.
        s << static_cast<qint32>(entries_->size());
        for (auto it = entries_->cbegin(); it != entries_->cend(); ++it) {
            kavoro::checkSave(a);
            // Keys are written as signed 64-bit numbers. The largest unsigned key goes out as -1,
            // and the cast on restoring gives it back unchanged.
            s << static_cast<qint64>(it.key());
            kavoro::checkSave(a);
            s << it.value();
        }
    } else if (a.isRestore()) {
        // Old entries are dropped before the count is read, so a restore that fails midway doesn't
        // bring them back.
        entries_->clear();
        on_->clear();
        // Each entry takes 9 bytes, 8 for the key and 1 for the state, so 10 entries need 90
        // bytes.
        const qint32 count = readCount(a, sizeof(qint64) + 1);
        for (qint32 i = 0; i < count; ++i) {
            qint64 id = 0;
            bool state = false;
            kavoro::checkRestore(a);
            s >> id;
            kavoro::checkRestore(a);
            s >> state;
            kavoro::checkRestore(a);
            // Written straight into the containers, past addEntry, so restoring doesn't emit a
            // signal for each entry.
            entries_->insert(static_cast<quint64>(id), state);
            if (state) on_->insert(static_cast<quint64>(id));
        }
    }
}

RangeElementNameList::RangeElementNameList(const kavoro::IProgram* program, QObject* parent)
    : RangeElement(program, parent), entries_(new QMap<QString, bool>), on_(new QSet<QString>) {
    connect(this, &RangeElementNameList::entryAdded, this, &RangeElement::changed, Qt::DirectConnection);
    connect(this, &RangeElementNameList::entryStateChanged, this, &RangeElement::changed, Qt::DirectConnection);
    connect(this, &RangeElementNameList::allChanged, this, &RangeElement::changed, Qt::DirectConnection);
}

RangeElementNameList::~RangeElementNameList() {
    delete entries_;
    delete on_;
}

const void* RangeElementNameList::convertToType(const unsigned& id) const {
    if (id == type_) return this;
    if (id == kavoro3d::IRangeElementNameList::type_) return static_cast<const kavoro3d::IRangeElementNameList*>(this);
    if (id == kavoro3d::IRangeElement::type_) return static_cast<const kavoro3d::IRangeElement*>(this);
    return RangeElement::convertToType(id);
}

qint64 RangeElementNameList::getNumberOfEntries(bool onOnly) const { return onOnly ? on_->size() : entries_->size(); }

QStringList RangeElementNameList::getAllEntries(bool onOnly) const {
    QStringList all;
    // Map order again: names come out sorted by QString comparison, which tells upper from lower
    // case.
    for (auto it = entries_->cbegin(); it != entries_->cend(); ++it)
        if (!onOnly || it.value()) all.append(it.key());
    return all;
}

void RangeElementNameList::addEntry(const QString& entry, bool state) {
    const auto it = entries_->constFind(entry);
    if (it == entries_->constEnd()) {
        entries_->insert(entry, state);
        // The same rule as for numbers: only names that are on enter the set, and both containers
        // are ready before the signal.
        if (state) on_->insert(entry);
        emit entryAdded(entry, state, getNumberOfEntries(false));
    } else if (it.value() != state) {
        changeState(entry, state);
    }
}

void RangeElementNameList::setEntryState(const QString& entry, bool state) {
    const auto it = entries_->constFind(entry);
    // Switching a name that isn't in the list has no effect and emits nothing.
    if (it == entries_->constEnd() || it.value() == state) return;
    changeState(entry, state);
}

void RangeElementNameList::changeState(const QString& entry, bool state) {
    // Replaces the state of an existing name; both callers rule out a missing name and an equal
    // state.
    entries_->insert(entry, state);
    if (state)
        on_->insert(entry);
    else
        on_->remove(entry);
    emit entryStateChanged(entry, state, getNumberOfEntries(false));
}

RangeElement* RangeElementNameList::parse(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) const {
    if (parser.isKeyword(getKeyword(), nullptr, mark) != kavoro::IParse::Ok) return nullptr;
    // Held by a smart pointer so that the new element is freed if reading the names throws.
    std::unique_ptr<RangeElement> cloned(clone());
    static_cast<RangeElementNameList*>(cloned.get())->parseRest(parser, mark);
    return cloned.release();
}

void RangeElementNameList::parseRest(const kavoro::IParse& parser, kavoro::IParse::IMark* mark) {
    do {
        QString name;
        // Reading stops at the first token that isn't taken as a string, and the names before it
        // stay.
        if (parser.isString(&name, mark, nullptr) != kavoro::IParse::Ok) break;
        addEntry(name, true);
    } while (parser.isToken(mark));
}

void RangeElementNameList::print(QTextStream& out) const {
    RangeElement::print(out);
    // Names that are off don't show in the printed line, though they are still in the element.
    for (const QString& name : getAllEntries(true)) out << name << " ";
}

QStringList RangeElementNameList::getCommandSwitches() const {
    QStringList words{getKeyword()};
    for (const QString& name : getAllEntries(true)) words << name;
    return words + RangeElement::getCommandSwitches();
}

void RangeElementNameList::copy(const kavoro3d::IRangeElement* other) {
    RangeElement::copy(other);
    // Needs another name list, as its containers are read directly; the contents are duplicated,
    // so the two elements stay independent.
    const auto* from = static_cast<const RangeElementNameList*>(other);
    *entries_ = *from->entries_;
    *on_ = *from->on_;
    emit allChanged();
}

void RangeElementNameList::archive(kavoro::IArchive& a) {
    RangeElement::archive(a);
    a.version(0, "RangeElementNameList");
    QDataStream& s = a.getDataStream();
    if (a.isSave()) {
        kavoro::checkSave(a);
        s << static_cast<qint32>(entries_->size());
        // Entries that are off are saved too, so their names and states survive a save and
        // restore.
        for (auto it = entries_->cbegin(); it != entries_->cend(); ++it) {
            kavoro::checkSave(a);
            s << it.key();
            kavoro::checkSave(a);
            s << it.value();
        }
    } else if (a.isRestore()) {
        entries_->clear();
        on_->clear();
        // A name takes at least its 4-byte length and the state 1 byte.
        const qint32 count = readCount(a, 5);
        for (qint32 i = 0; i < count; ++i) {
            QString name;
            bool state = false;
            kavoro::checkRestore(a);
            s >> name;
            kavoro::checkRestore(a);
            s >> state;
            kavoro::checkRestore(a);
            entries_->insert(name, state);
            // Rebuilds the set from the restored states, which keeps it in step with the map.
            if (state) on_->insert(name);
        }
    }
}

} // namespace didodave
