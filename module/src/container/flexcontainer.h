#pragma once
// The identified containers of the framework's model objects.
//
// FlexContainer<T> owns its elements, keeps them in one circular list through each element's
// Link<T> part and its own end marker, and indexes them by their 64-bit ids.  It gives an id
// to an element that has none and refuses an id that is taken.  Every change of its contents
// is announced through its added signal (after an element entered) and its removed signal
// (before one leaves); its destroy signal fires once, when the container goes.  Opaque
// iterators, for code that knows only IContainer, are registered with the container so that
// adding and removing repair them: a walk survives the removal of the element it stands on.
//
// Container<T> adds the factory that makes a blank element whatever the type code.
//
// What an element type T provides: a public ThingID base (its id, which the container reads
// and, for id 0, writes), a public Link<T> base, getName(), getType() and archive() of
// IThing, convertToType(T::type_) answering the T, setContainer(IContainer*) (told the
// container on entry), a virtual destructor and the static type id T::type_.  Blank elements
// come from BlankElement<T>::make(), which a type whose construction needs arguments
// specialises.
//
// No operation takes a lock: a container, its iterators and its signals are used by one thread
// at a time.

#include "ostrel005_64/exception.h"
#include "pelmar005_64/containermemory.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/link.h"
#include "pelmar005_64/signal2.h"
#include "pelmar005_64/thing.h"

#include <QDataStream>
#include <QString>
#include <QVariant>

#include <cxxabi.h>

#include <cstdlib>
#include <functional>
#include <limits>
#include <map>
#include <new>
#include <typeinfo>

namespace kavoro {

// Makes a blank element of type T for a container's restore; null when no memory is had.
template <typename T>
struct BlankElement {
    static T* make() { return new (std::nothrow) T(); }
};

template <typename T>
class FlexContainer : public Thing, public IContainer {
public:
    using ChangeSignal = IContainer::ChangeSignal;

    // A registered position of a walk through IContainer.
    class OpaqueIterator : public IContainer::IOpaqueIterator {
    public:
        OpaqueIterator* next = nullptr;  // in the registry; alone, in the free list
        OpaqueIterator* prev = nullptr;
        T* current = nullptr;
        T* following = nullptr; // taken when the walk moves onto current
    };

    // Typed list iterators: link following, no tests of the position.
    class iterator {
    public:
        iterator() = default;
        iterator(T* element) : element_(element) {}
        bool operator==(const iterator& other) const { return element_ == other.element_; }
        bool operator!=(const iterator& other) const { return element_ != other.element_; }
        T& operator*() const { return *element_; }
        T* operator->() const { return element_; }
        operator T*() const { return element_; }
        iterator& operator++() {
            element_ = static_cast<Link<T>*>(element_)->linkNext();
            return *this;
        }
        iterator operator++(int) {
            iterator old = *this;
            ++*this;
            return old;
        }
        iterator& operator--() {
            element_ = static_cast<Link<T>*>(element_)->linkPrev();
            return *this;
        }
        iterator operator--(int) {
            iterator old = *this;
            --*this;
            return old;
        }

    private:
        T* element_ = nullptr;
    };

    class const_iterator {
    public:
        const_iterator() = default;
        const_iterator(const T* element) : element_(element) {}
        bool operator==(const const_iterator& other) const { return element_ == other.element_; }
        bool operator!=(const const_iterator& other) const { return element_ != other.element_; }
        const T& operator*() const { return *element_; }
        const T* operator->() const { return element_; }
        operator const T*() const { return element_; }
        const_iterator& operator++() {
            element_ = static_cast<const Link<T>*>(element_)->linkNext();
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++*this;
            return old;
        }
        const_iterator& operator--() {
            element_ = static_cast<const Link<T>*>(element_)->linkPrev();
            return *this;
        }
        const_iterator operator--(int) {
            const_iterator old = *this;
            --*this;
            return old;
        }

    private:
        const T* element_ = nullptr;
    };

    FlexContainer() {
        registry_.next = &registry_;
        registry_.prev = &registry_;
        // The end marker is addressed as a T but only its link part is ever built.
        end_ = reinterpret_cast<T*>(endStorage_);
        Link<T>* marker = ::new (static_cast<void*>(static_cast<Link<T>*>(end_))) Link<T>();
        marker->setOk(false);
        marker->setLinkNext(end_);
        marker->setLinkPrev(end_);
    }
    FlexContainer(const FlexContainer&) = delete;
    FlexContainer& operator=(const FlexContainer&) = delete;

    ~FlexContainer() override {
        // From here on only this class's own operations run: the clear below notifies through
        // FlexContainer::removed, never a derived container's hook.
        FlexContainer::clear();
        destroySignal_.execute(static_cast<const Thing*>(this), static_cast<const IContainer*>(this));
        while (freeList_) {
            OpaqueIterator* record = freeList_;
            freeList_ = record->next;
            delete record;
        }
        endLink()->~Link<T>();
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
        return const_cast<void*>(static_cast<const FlexContainer*>(this)->convertToType(type));
    }
    // Saves, restores or remaps the container with its elements: the "FlexContainer" record of
    // next id, element count and, per element, its type code and its own record.
    void archive(IArchive& archive) override;

    // A new element of the type code, in no container; null when no memory is had.
    virtual T* createFromType(const unsigned& type) const = 0;

    // --- IContainer side ----------------------------------------------------------------
    bool getValueBased() const override { return false; }
    quint64 getSize() const override { return count_; }
    quint64 getNextID() const override { return nextId_; }
    // Takes the next id back to a value it had before insertions that were undone, so that an
    // operation taken back leaves the container as it found it.  Refused (false, nothing
    // changes) while the container holds an id at or above it.
    bool rewindNextID(quint64 id) {
        if (id == 0 || id > nextId_ || index_.lower_bound(id) != index_.end()) return false;
        nextId_ = id;
        return true;
    }
    T* remove(IThing* thing) override {
        T* element = toElement(thing);
        return element ? remove(element) : nullptr;
    }
    void erase(IThing* thing) override {
        if (T* element = remove(thing)) delete element;
    }
    T* add(IThing* thing) override {
        T* element = toElement(thing);
        return element ? insert(nullptr, element) : nullptr;
    }
    // Deletes every element; the next id starts again at 1.  One removed signal with a null
    // element announces it while every element is still held.
    void clear() override;
    const T* findWithID(quint64 id) const override {
        if (!Thing::mapped_) return nullptr;
        const auto it = index_.find(id);
        return it != index_.end() ? it->second : nullptr;
    }
    T* findWithID(quint64 id) override {
        return const_cast<T*>(static_cast<const FlexContainer*>(this)->findWithID(id));
    }
    quint64 getInstance(quint64) const override { return 0; }
    const T* findWithName(const QString& name, Qt::CaseSensitivity cs) const override {
        if (!Thing::mapped_) return nullptr;
        for (const T* e = linkOf(end_)->linkNext(); e != end_; e = linkOf(e)->linkNext()) {
            if (name.compare(e->getName(), cs) == 0) return e;
        }
        return nullptr;
    }
    T* findWithName(const QString& name, Qt::CaseSensitivity cs) override {
        return const_cast<T*>(static_cast<const FlexContainer*>(this)->findWithName(name, cs));
    }
    ChangeSignal* getAddedSignal() const override { return &addedSignal_; }
    ChangeSignal* getRemovedSignal() const override { return &removedSignal_; }
    ChangeSignal* getDestroySignal() const override { return &destroySignal_; }
    OpaqueIterator* acquire() const override;
    void release(IOpaqueIterator* it) const override;
    bool atEnd(IOpaqueIterator* it) const override {
        const OpaqueIterator* o = opaque(it);
        if (!Thing::mapped_ || !o->following) return true;
        return o->current == end_;
    }
    const T* get(IOpaqueIterator* it) const override { return opaque(it)->current; }
    T* get(IOpaqueIterator* it) override { return opaque(it)->current; }
    bool increment(IOpaqueIterator* it) const override {
        OpaqueIterator* o = opaque(it);
        if (!o->following) return false;
        o->current = o->following;
        o->following = linkOf(o->current)->linkNext();
        return true;
    }
    bool copy(IOpaqueIterator* from, IOpaqueIterator* to) const override {
        opaque(to)->current = opaque(from)->current;
        opaque(to)->following = opaque(from)->following;
        return true;
    }

    // --- typed operations ---------------------------------------------------------------
    // Enters element before position (null: at the end) and announces it; answers it.
    T* insert(T* position, T* element) {
        private_insert(position, element);
        added(element);
        return element;
    }
    T* push_front(T* element) { return insert(linkOf(end_)->linkNext(), element); }
    T* push_back(T* element) { return insert(nullptr, element); }
    // Takes element out and hands it to the caller; the removed signal sees it still held.
    T* remove(T* element) {
        removed(element);
        index_.erase(static_cast<const ThingID*>(element)->ThingID::getID());
        unlink(element);
        return element;
    }
    // Takes element out and destroys it.
    void erase(T* element) { delete remove(element); }
    void pop_front() { erase(linkOf(end_)->linkNext()); }
    void pop_back() { erase(linkOf(end_)->linkPrev()); }

    quint64 size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T* front() { return linkOf(end_)->linkNext(); }
    const T* front() const { return linkOf(end_)->linkNext(); }
    T* back() { return linkOf(end_)->linkPrev(); }
    const T* back() const { return linkOf(end_)->linkPrev(); }
    T* first() { return count_ ? front() : nullptr; }
    const T* first() const { return count_ ? front() : nullptr; }
    iterator begin() { return iterator(front()); }
    const_iterator begin() const { return const_iterator(front()); }
    iterator end() { return iterator(end_); }
    const_iterator end() const { return const_iterator(end_); }

protected:
    // Enters element before position (null: at the end) without hook or signal.  Throws
    // "Object with ID %1 already exists." when its id is taken, before changing anything.
    void private_insert(T* position, T* element);
    // Takes element out of the list only: no hook, no signal, and the id index keeps it.
    T* silentRemove(T* element) {
        unlink(element);
        return element;
    }
    // Run after an element entered (null: the whole content changed): repairs the registered
    // walks and emits the added signal.
    virtual void added(T* element);
    // Run before an element leaves (null: all of them): repairs the registered walks and
    // emits the removed signal.
    virtual void removed(T* element);

private:
    using Index = std::map<quint64, T*, std::less<quint64>, ContainerHashAllocator<std::pair<const quint64, T*>>>;

    static Link<T>* linkOf(T* element) { return static_cast<Link<T>*>(element); }
    static const Link<T>* linkOf(const T* element) { return static_cast<const Link<T>*>(element); }
    Link<T>* endLink() const { return linkOf(end_); }
    static OpaqueIterator* opaque(IOpaqueIterator* it) { return static_cast<OpaqueIterator*>(it); }
    static T* toElement(IThing* thing) {
        return thing ? static_cast<T*>(thing->convertToType(T::type_)) : nullptr;
    }
    void unlink(T* element) {
        Link<T>* link = linkOf(element);
        linkOf(link->linkPrev())->setLinkNext(link->linkNext());
        linkOf(link->linkNext())->setLinkPrev(link->linkPrev());
        link->setLinkNext(nullptr);
        link->setLinkPrev(nullptr);
        --count_;
    }

    alignas(T) unsigned char endStorage_[sizeof(T)];
    T* end_ = nullptr;
    quint64 count_ = 0;
    quint64 nextId_ = 1;
    Index index_;
    mutable ChangeSignal addedSignal_;
    mutable ChangeSignal removedSignal_;
    mutable ChangeSignal destroySignal_;
    mutable OpaqueIterator registry_;
    mutable OpaqueIterator* freeList_ = nullptr;
};

template <typename T>
class Container : public FlexContainer<T> {
public:
    Container() = default;
    // A blank element of type T, whatever the code says; null when no memory is had.
    T* createFromType(const unsigned&) const override { return BlankElement<T>::make(); }
};

// --- out-of-line members ----------------------------------------------------------------

template <typename T>
void FlexContainer<T>::private_insert(T* position, T* element) {
    ThingID* idPart = static_cast<ThingID*>(element);
    quint64 id = idPart->ThingID::getID();
    constexpr quint64 last = std::numeric_limits<quint64>::max();
    // The counter never wraps: an id that would leave no next id is refused.
    if (id == last || (id == 0 && (nextId_ == 0 || nextId_ == last)))
        throw Exception(QStringLiteral("Object with ID %1 is out of range."), QVariant::fromValue<quint64>(id));
    if (id != 0 && id < nextId_ && index_.count(id))
        throw Exception(QStringLiteral("Object with ID %1 already exists."), QVariant::fromValue<quint64>(id));
    quint64 next = nextId_;
    if (id == 0) {
        id = next++;
    } else if (id >= next) {
        next = id + 1;
    }
    index_.emplace(id, element); // may throw bad_alloc: nothing has changed yet
    idPart->setID(id);
    nextId_ = next;
    T* before = position ? position : end_;
    Link<T>* link = linkOf(element);
    link->setLinkNext(before);
    link->setLinkPrev(linkOf(before)->linkPrev());
    linkOf(link->linkPrev())->setLinkNext(element);
    linkOf(before)->setLinkPrev(element);
    ++count_;
    element->setContainer(static_cast<IContainer*>(this));
}

template <typename T>
void FlexContainer<T>::added(T* element) {
    for (OpaqueIterator* it = registry_.next; it != &registry_; it = it->next) {
        if (!element) {
            it->current = nullptr;
            it->following = nullptr;
        } else if (it->current == linkOf(element)->linkPrev()) {
            it->following = element;
        }
    }
    addedSignal_.execute(element ? static_cast<const IThing*>(element) : nullptr,
                         static_cast<const IContainer*>(this));
}

template <typename T>
void FlexContainer<T>::removed(T* element) {
    for (OpaqueIterator* it = registry_.next; it != &registry_; it = it->next) {
        if (!element) {
            it->current = nullptr;
            it->following = nullptr;
        } else if (it->current == element) {
            it->current = nullptr;
        } else if (it->following == element) {
            it->following = linkOf(element)->linkNext();
        }
    }
    removedSignal_.execute(element ? static_cast<const IThing*>(element) : nullptr,
                           static_cast<const IContainer*>(this));
}

template <typename T>
void FlexContainer<T>::clear() {
    if (count_ != 0 && Thing::mapped_) removed(nullptr);
    index_.clear();
    T* element = linkOf(end_)->linkNext();
    while (element != end_) {
        Link<T>* link = linkOf(element);
        T* next = link->linkNext();
        link->setLinkNext(nullptr);
        link->setLinkPrev(nullptr);
        delete element;
        element = next;
    }
    endLink()->setLinkNext(end_);
    endLink()->setLinkPrev(end_);
    count_ = 0;
    nextId_ = 1;
}

template <typename T>
typename FlexContainer<T>::OpaqueIterator* FlexContainer<T>::acquire() const {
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
    if (Thing::mapped_) {
        it->current = linkOf(end_)->linkNext();
        it->following = linkOf(it->current)->linkNext();
    } else {
        it->current = end_;
        it->following = nullptr;
    }
    return it;
}

template <typename T>
void FlexContainer<T>::release(IOpaqueIterator* iterator) const {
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
void FlexContainer<T>::archive(IArchive& archive) {
    archive.version(0, "FlexContainer");
    Thing::archive(archive);
    if (archive.isRestore()) clear();
    quint64 next = nextId_;
    archive & next;
    nextId_ = next;
    quint64 count = count_;
    archive & count;
    if (archive.isSave()) {
        for (T* e = linkOf(end_)->linkNext(); e != end_; e = linkOf(e)->linkNext()) {
            const TType type = e->getType();
            checkSave(archive);
            archive.getDataStream() << static_cast<qint32>(type);
            e->archive(archive);
        }
    } else if (archive.isRestore()) {
        // Every record holds at least its 4-byte type code: a count that lies is refused
        // before the first record is read.
        checkCount(archive, count, 4);
        for (quint64 i = 0; i < count; ++i) {
            checkRestore(archive);
            qint32 type = 0;
            archive.getDataStream() >> type;
            checkRestore(archive);
            T* element = createFromType(static_cast<unsigned>(type));
            if (!element) throw Exception(QStringLiteral("No memory for an object of type %1."), static_cast<unsigned>(type));
            try {
                element->archive(archive);
                private_insert(nullptr, element);
            } catch (...) {
                delete element;
                throw;
            }
        }
    } else if (archive.isRemap()) {
        for (T* e = linkOf(end_)->linkNext(); e != end_; e = linkOf(e)->linkNext()) e->archive(archive);
        added(nullptr);
    }
}

} // namespace kavoro
