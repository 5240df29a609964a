#pragma once
// A container that holds its elements by value, each in a fixed slot of large storage blocks
// that it allocates itself.  An element's id is the number of its slot (from 1); elements never
// move while they exist, so other structures may keep pointers to them.  Ids of erased elements
// are given out again, most recently freed first, so that occupied slotCount stay dense; the list
// of elements runs in ascending id order.  An element cannot leave without being destroyed:
// remove is refused and only erase takes elements out.
//
// What an element type T provides: default construction and copying, setID(quint64) and
// getID() for the id the container writes, getName(), archive(IArchive&) and the static type
// id T::type_; convertToType(T::type_) of an IThing answers the T.

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/signal2.h"
#include "pelmar005_64/systemmemory.h"
#include "pelmar005_64/thing.h"

#include <QDataStream>
#include <QIODevice>
#include <QString>

#include <cxxabi.h>

#include <cstdlib>
#include <new>
#include <typeinfo>
#include <vector>

namespace kavoro {

template <typename T>
class ValueContainer : public Thing, public IContainer {
public:
    using ChangeSignal = IContainer::ChangeSignal;
    // Bytes asked for per storage block, rounded up to whole memory pages.
    static constexpr std::size_t requestedBlockSize_ = 1024000;

    struct Slot {
        Slot* link = nullptr;    // next occupied slot, the head after the last; null while free
        quint64 eraseCount = 0;  // elements this slot has held and lost
        alignas(T) unsigned char storage[sizeof(T)];
        T* element() { return std::launder(reinterpret_cast<T*>(storage)); }
        const T* element() const { return std::launder(reinterpret_cast<const T*>(storage)); }
    };

    class OpaqueIterator : public IContainer::IOpaqueIterator {
    public:
        OpaqueIterator* next = nullptr; // in the registry; alone, in the free list
        OpaqueIterator* prev = nullptr;
        Slot* current = nullptr;
        Slot* following = nullptr;
    };

    ValueContainer() {
        const std::size_t page = system::getSystemMemoryPageSize();
        blockSize_ = static_cast<quint32>((requestedBlockSize_ + page - 1) / page * page);
        slotsPerBlock_ = static_cast<quint32>(blockSize_ / sizeof(Slot));
        head_.link = &head_;
        registry_.next = registry_.prev = &registry_;
    }
    ValueContainer(const ValueContainer&) = delete;
    ValueContainer& operator=(const ValueContainer&) = delete;
    ~ValueContainer() override {
        clear();
        destroySignal_.execute(static_cast<const IThing*>(static_cast<const Thing*>(this)),
                               static_cast<const IContainer*>(this));
        while (freeList_) {
            OpaqueIterator* record = freeList_;
            freeList_ = record->next;
            delete record;
        }
    }

    // --- Thing side ---------------------------------------------------------------------
    const IThing* getIThing() const override { return static_cast<const Thing*>(this); }
    IThing* getIThing() override { return static_cast<Thing*>(this); }
    TType getType() const override { return T::type_; }
    // "ListOf" followed by "class " and the element class's qualified name.
    QString getTypeName() const override {
        int status = 0;
        char* name = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
        const QString text = QStringLiteral("ListOfclass ") +
                             QString::fromLatin1(status == 0 && name ? name : typeid(T).name());
        std::free(name);
        return text;
    }
    const void* convertToType(TType type) const override {
        if (type == Thing::typeId || type == IThing::typeId) return static_cast<const Thing*>(this);
        if (type == IContainer::typeId) return static_cast<const IContainer*>(this);
        return nullptr;
    }
    void* convertToType(TType type) override {
        return const_cast<void*>(static_cast<const ValueContainer*>(this)->convertToType(type));
    }
    // Saves, restores or remaps the "ValueContainer" record: free ids, layout, counts and every
    // slot with its erase count and, when occupied, its element.
    void archive(IArchive& archive) override;

    // --- IContainer side ----------------------------------------------------------------
    bool getValueBased() const override { return true; }
    quint64 getSize() const override { return count_; }
    quint64 getNextID() const override { return freeIds_.empty() ? highest_ + 1 : freeIds_.back(); }
    IThing* remove(IThing*) override {
        throw Exception(QStringLiteral("This function is not allowed on a value based container."));
    }
    void erase(IThing* thing) override {
        if (T* element = toElement(thing)) erase(element);
    }
    // Stores a copy of the object's value (a default value for null); null when the object is
    // not a T.
    IThing* add(IThing* thing) override {
        if (!thing) return store(T());
        T* element = toElement(thing);
        return element ? store(*element) : nullptr;
    }
    void clear() override;
    const T* findWithID(quint64 id) const override {
        const Slot* slot = slotAt(id);
        return slot && slot->link ? slot->element() : nullptr;
    }
    T* findWithID(quint64 id) override {
        return const_cast<T*>(static_cast<const ValueContainer*>(this)->findWithID(id));
    }
    // How often slot id has lost its element (kept while the slot is free).
    quint64 getInstance(quint64 id) const override {
        const Slot* slot = slotAt(id);
        return slot ? slot->eraseCount : 0;
    }
    const T* findWithName(const QString& name, Qt::CaseSensitivity cs) const override {
        if (!Thing::mapped_) return nullptr;
        for (const Slot* s = head_.link; s != &head_; s = s->link)
            if (name.compare(s->element()->getName(), cs) == 0) return s->element();
        return nullptr;
    }
    T* findWithName(const QString& name, Qt::CaseSensitivity cs) override {
        return const_cast<T*>(static_cast<const ValueContainer*>(this)->findWithName(name, cs));
    }
    ChangeSignal* getAddedSignal() const override { return &addedSignal_; }
    ChangeSignal* getRemovedSignal() const override { return &removedSignal_; }
    ChangeSignal* getDestroySignal() const override { return &destroySignal_; }
    OpaqueIterator* acquire() const override;
    void release(IOpaqueIterator* it) const override;
    bool atEnd(IOpaqueIterator* it) const override {
        const OpaqueIterator* o = opaque(it);
        if (!Thing::mapped_ || !o->following) return true;
        return o->current == &head_;
    }
    const T* get(IOpaqueIterator* it) const override {
        const Slot* s = opaque(it)->current;
        return s ? s->element() : nullptr;
    }
    T* get(IOpaqueIterator* it) override {
        Slot* s = opaque(it)->current;
        return s ? s->element() : nullptr;
    }
    bool increment(IOpaqueIterator* it) const override {
        OpaqueIterator* o = opaque(it);
        if (!o->following) return false;
        o->current = o->following;
        o->following = o->current->link;
        return true;
    }
    bool copy(IOpaqueIterator* from, IOpaqueIterator* to) const override {
        opaque(to)->current = opaque(from)->current;
        opaque(to)->following = opaque(from)->following;
        return true;
    }

    // --- typed operations ---------------------------------------------------------------
    // Stores a copy of value under the next id; answers the stored element.
    T* store(const T& value);
    // Destroys element, which must be one of this container's, and frees its id.
    void erase(T* element);
    quint64 highestID() const { return highest_; }
    quint32 slotsPerBlock() const { return slotsPerBlock_; }

protected:
    // Run after an element entered (null: the whole content changed).
    virtual void added(T* element);
    // Run before an element leaves (null: all of them).
    virtual void removed(T* element);

private:
    // The part of the record after the type code.
    void archiveRecord(IArchive& archive);
    static OpaqueIterator* opaque(IOpaqueIterator* it) { return static_cast<OpaqueIterator*>(it); }
    static T* toElement(IThing* thing) { return thing ? static_cast<T*>(thing->convertToType(T::type_)) : nullptr; }
    Slot* block(std::size_t b) const { return static_cast<Slot*>(blocks_[b]); }
    const Slot* slotAt(quint64 id) const {
        if (id > highest_ || id / slotsPerBlock_ >= blocks_.size()) return nullptr;
        return block(id / slotsPerBlock_) + id % slotsPerBlock_;
    }
    Slot* slotAt(quint64 id) { return const_cast<Slot*>(static_cast<const ValueContainer*>(this)->slotAt(id)); }
    void appendBlock() { blocks_.push_back(system::allocateSystemMemory(blockSize_)); }
    // The occupied slot with the next lower id than id, or the head when there is none.
    Slot* occupiedBelow(quint64 id) {
        for (quint64 k = id; k-- > 1;) {
            Slot* s = block(k / slotsPerBlock_) + k % slotsPerBlock_;
            if (s->link) return s;
        }
        return &head_;
    }

    quint32 blockSize_ = 0;
    quint32 slotsPerBlock_ = 0;
    std::vector<void*> blocks_;    // owned, from allocateSystemMemory
    std::vector<quint64> freeIds_; // in the order of erasure
    quint64 count_ = 0;
    quint64 highest_ = 0;
    Slot head_;                    // its link is the first occupied slot, or itself
    Slot* last_ = nullptr;         // the last occupied slot
    mutable ChangeSignal addedSignal_;
    mutable ChangeSignal removedSignal_;
    mutable ChangeSignal destroySignal_;
    mutable OpaqueIterator registry_;
    mutable OpaqueIterator* freeList_ = nullptr;
};

// --- out-of-line members ----------------------------------------------------------------

template <typename T>
T* ValueContainer<T>::store(const T& value) {
    quint64 id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
    } else {
        id = ++highest_;
    }
    while (id / slotsPerBlock_ >= blocks_.size()) appendBlock();
    Slot* slot = block(id / slotsPerBlock_) + id % slotsPerBlock_;
    T* element = new (slot->storage) T(value);
    element->setID(id);
    Slot* before = occupiedBelow(id);
    slot->link = before->link;
    before->link = slot;
    if (!last_ || before == last_ || last_ == &head_) last_ = slot;
    ++count_;
    added(element);
    return element;
}

template <typename T>
void ValueContainer<T>::erase(T* element) {
    removed(element);
    const quint64 id = element->getID();
    freeIds_.push_back(id);
    Slot* slot = slotAt(id);
    Slot* before = occupiedBelow(id);
    before->link = slot->link;
    if (slot == last_) last_ = before == &head_ ? nullptr : before;
    slot->link = nullptr;
    ++slot->eraseCount;
    element->~T();
    --count_;
}

template <typename T>
void ValueContainer<T>::clear() {
    if (count_ != 0 && Thing::mapped_) removed(nullptr);
    freeIds_.clear();
    for (Slot* s = head_.link; s != &head_; s = s->link) s->element()->~T();
    for (void* b : blocks_) system::freeSystemMemory(b);
    blocks_.clear();
    last_ = nullptr;
    head_.link = &head_;
    count_ = 0;
    highest_ = 0;
}

template <typename T>
void ValueContainer<T>::added(T* element) {
    for (OpaqueIterator* it = registry_.next; it != &registry_; it = it->next) {
        if (!element) {
            it->current = nullptr;
            it->following = nullptr;
        } else if (it->current) {
            it->following = it->current->link;
        }
    }
    addedSignal_.execute(element ? static_cast<const IThing*>(element) : nullptr,
                         static_cast<const IContainer*>(this));
}

template <typename T>
void ValueContainer<T>::removed(T* element) {
    for (OpaqueIterator* it = registry_.next; it != &registry_; it = it->next) {
        if (!element) {
            it->current = nullptr;
            it->following = nullptr;
        } else if (it->current && it->current != &head_ && it->current->element() == element) {
            it->current = nullptr;
        } else if (it->following && it->following != &head_ && it->following->element() == element) {
            it->following = it->following->link;
        }
    }
    removedSignal_.execute(element ? static_cast<const IThing*>(element) : nullptr,
                           static_cast<const IContainer*>(this));
}

template <typename T>
typename ValueContainer<T>::OpaqueIterator* ValueContainer<T>::acquire() const {
    OpaqueIterator* it = freeList_;
    if (it) {
        freeList_ = it->next;
        *it = OpaqueIterator();
    } else {
        it = new OpaqueIterator();
    }
    it->next = &registry_;
    it->prev = registry_.prev;
    registry_.prev->next = it;
    registry_.prev = it;
    Slot* head = const_cast<Slot*>(&head_);
    if (Thing::mapped_) {
        it->current = head->link;
        it->following = it->current->link;
    } else {
        it->current = head;
        it->following = nullptr;
    }
    return it;
}

template <typename T>
void ValueContainer<T>::release(IOpaqueIterator* iterator) const {
    OpaqueIterator* it = opaque(iterator);
    it->prev->next = it->next;
    it->next->prev = it->prev;
    it->current = nullptr;
    it->following = nullptr;
    it->prev = nullptr;
    it->next = freeList_;
    freeList_ = it;
}

template <typename T>
void ValueContainer<T>::archive(IArchive& archive) {
    archive.version(0, "ValueContainer");
    if (archive.isSave()) {
        checkSave(archive);
        archive.getDataStream() << static_cast<qint32>(T::type_);
    } else if (archive.isRestore()) {
        checkRestore(archive);
        qint32 type = 0;
        archive.getDataStream() >> type;
        checkRestore(archive);
        if (static_cast<TType>(type) != T::type_)
            throw Exception(QStringLiteral("Type mismatch on restore in ValueContainer<T>::archive!"));
    }
    if (!archive.isRestore()) {
        archiveRecord(archive);
        return;
    }
    try {
        archiveRecord(archive);
    } catch (...) {
        // A damaged record leaves an empty container, not a half-restored one.
        freeIds_.clear();
        clear();
        throw;
    }
}

template <typename T>
void ValueContainer<T>::archiveRecord(IArchive& archive) {
    Thing::archive(archive);
    if (archive.isRestore()) clear();
    quint64 freeCount = freeIds_.size();
    archive & freeCount;
    if (archive.isRestore()) {
        checkCount(archive, freeCount, 8);
        freeIds_.assign(freeCount, 0);
    }
    for (quint64& id : freeIds_) archive & id;
    quint64 blockCount = blocks_.size();
    archive & blockCount;
    quint32 slotCount = slotsPerBlock_;
    archive & slotCount;
    quint64 count = count_;
    archive & count;
    quint64 highest = highest_;
    archive & highest;
    if (archive.isSave()) {
        QDataStream& out = archive.getDataStream();
        for (std::size_t b = 0; b < blocks_.size(); ++b)
            for (quint32 k = 0; k < slotsPerBlock_; ++k) {
                Slot* s = block(b) + k;
                checkSave(archive);
                out << static_cast<qint64>(s->eraseCount) << (s->link != nullptr);
                if (s->link) s->element()->archive(archive);
            }
    } else if (archive.isRestore()) {
        // Each slot record holds at least its erase count and occupied flag (9 bytes).
        const quint64 records = blockCount * slotCount;
        if (slotCount != 0 && records / slotCount != blockCount)
            throw Exception(QStringLiteral("Damaged value container record: %1 blocks of %2 slotCount."), blockCount, slotCount);
        checkCount(archive, records, 9);
        QDataStream& in = archive.getDataStream();
        last_ = &head_;
        quint64 occupied = 0;
        quint64 top = 0;
        try {
            for (quint64 r = 0; r < records; ++r) {
                if (r / slotsPerBlock_ >= blocks_.size()) appendBlock();
                Slot* s = block(r / slotsPerBlock_) + r % slotsPerBlock_;
                qint64 erased = 0;
                bool used = false;
                checkRestore(archive);
                in >> erased >> used;
                checkRestore(archive);
                s->eraseCount = static_cast<quint64>(erased);
                s->link = nullptr;
                if (!used) continue;
                if (r == 0) throw Exception(QStringLiteral("Damaged value container record: slot 0 is occupied."));
                T* element = new (s->storage) T();
                // Linked before its own record is read, so that a failure there still destroys it.
                s->link = &head_;
                last_->link = s;
                last_ = s;
                ++occupied;
                element->archive(archive);
                element->setID(r);
                top = r;
            }
            if (occupied != count || top > highest || (highest != 0 && highest >= records))
                throw Exception(QStringLiteral("Damaged value container record: %1 elements and highest id %2 "
                                               "for %3 occupied slotCount up to %4."),
                                count, highest, occupied, top);
            highest_ = highest;
            for (quint64 id : freeIds_)
                if (id == 0 || id > highest || (slotAt(id) && slotAt(id)->link))
                    throw Exception(QStringLiteral("Damaged value container record: free id %1."), id);
        } catch (...) {
            count_ = occupied;
            highest_ = top;
            throw;
        }
        if (last_ == &head_) last_ = nullptr;
        count_ = count;
        highest_ = highest;
    } else if (archive.isRemap()) {
        for (Slot* s = head_.link; s != &head_; s = s->link) s->element()->archive(archive);
        added(nullptr);
    }
}

} // namespace kavoro
