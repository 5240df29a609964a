#pragma once
// Observer channels between model objects that are not Qt objects.
//
// A Signal2 calls the slot objects connected to it; each slot object binds one receiving
// object and one of its member functions.  Both ends keep books: the signal knows its
// connections and every receiving object (a Slot, or another signal) knows the signals that
// reach it, one entry per connection.  Whichever end is destroyed first unhooks itself from
// the other, so that no call reaches a destroyed object.
//
// Connections are named by the run-time class name of the slot object (slotName()), so that
// one name stands for one kind of slot: one receiving class and member function.

#include <QString>

#include <functional>
#include <map>
#include <typeinfo>
#include <utility>
#include <vector>

namespace kavoro {

class ISignalBase;

// An object that signals can reach.
class ISlotBase {
public:
    // signal now holds one more connection whose slot is bound to this object.
    virtual void attachNotice(ISignalBase* signal) = 0;
    // signal holds one connection fewer to this object (it may be going away).
    virtual void removeNotice(ISignalBase* signal) = 0;

protected:
    virtual ~ISlotBase() = default;
};

// A signal, as its receivers see it.
class ISignalBase : public ISlotBase {
public:
    // Removes the connections bound to target under name; a null target or an empty name
    // matches every one.  With both given only the most recent match goes.  True when any
    // connection was removed (always true with both wildcards).
    virtual bool disconnect(ISlotBase* target, const QString& name) = 0;
};

// A connection's slot object: calls its bound object.
template <typename A, typename B>
class ISlot2 {
public:
    virtual void invoke(A a, B b) = 0;
    // The bound object, or null when none is bound.
    virtual ISlotBase* target() const = 0;
    virtual ~ISlot2() = default;
};

// The receiver base: remembers the signals connected to it and disconnects from each of them
// when it is destroyed.
class Slot : public ISlotBase {
public:
    Slot() = default;
    // A copy has no connections of its own.
    Slot(const Slot&) : ISlotBase() {}
    Slot& operator=(const Slot&) { return *this; }
    ~Slot() override;

    void attachNotice(ISignalBase* signal) override;
    void removeNotice(ISignalBase* signal) override;
    // The signals connected to this object, in the order they connected (one per connection).
    const std::vector<ISignalBase*>& attachedSignals() const { return attached_; }

private:
    std::vector<ISignalBase*> attached_;
};

// The name under which a slot object is connected: its class's run-time type name.
template <typename A, typename B>
QString slotName(const ISlot2<A, B>& slot) {
    return QString::fromLatin1(typeid(slot).name());
}

template <typename A, typename B>
class Signal2 : public ISignalBase {
public:
    using FirstArg = A;
    using SecondArg = B;

    Signal2() = default;
    Signal2(const Signal2&) = delete;
    Signal2& operator=(const Signal2&) = delete;

    void attachNotice(ISignalBase* signal) override { attachedTo_.push_back(signal); }
    void removeNotice(ISignalBase* signal) override {
        for (auto it = attachedTo_.begin(); it != attachedTo_.end(); ++it) {
            if (*it == signal) {
                attachedTo_.erase(it);
                return;
            }
        }
    }

    bool disconnect(ISlotBase* target, const QString& name) override {
        if (target && !name.isEmpty()) {
            const auto range = connections_.equal_range(name);
            for (auto it = range.first; it != range.second; ++it) {
                if (it->second->target() == target) {
                    removeEntry(it);
                    return true;
                }
            }
            return false;
        }
        if (!target && name.isEmpty()) {
            while (!connections_.empty()) removeEntry(connections_.begin());
            return true;
        }
        // Collect the matches first, then remove them one after the other.
        std::vector<typename Connections::iterator> matches;
        auto first = name.isEmpty() ? connections_.begin() : connections_.lower_bound(name);
        const auto last = name.isEmpty() ? connections_.end() : connections_.upper_bound(name);
        for (auto it = first; it != last; ++it) {
            if (!target || it->second->target() == target) matches.push_back(it);
        }
        for (const auto& it : matches) removeEntry(it);
        return !matches.empty();
    }

    ~Signal2() override {
        // Every signal that forwards into this one drops those connections; each dropped one
        // calls back removeNotice, which shortens the list.
        while (!attachedTo_.empty()) {
            const std::size_t before = attachedTo_.size();
            attachedTo_.back()->disconnect(this, QString());
            if (attachedTo_.size() == before) attachedTo_.pop_back(); // nothing to unhook
        }
        while (!connections_.empty()) removeEntry(connections_.begin());
    }

    // Calls every connected slot, in ascending name order and, under one name, the most
    // recent connection first.
    virtual void execute(A a, B b) {
        for (auto& entry : connections_) entry.second->invoke(a, b);
    }

    // Takes ownership of slot and connects it under name (also when the same kind of slot is
    // connected already: it is then called twice), and tells its bound object.
    virtual void connect(ISlot2<A, B>* slot, const QString& name) {
        connections_.emplace_hint(connections_.lower_bound(name), name, slot);
        if (ISlotBase* bound = slot->target()) bound->attachNotice(this);
    }

    // The number of connections (under name, when one is given).
    std::size_t connectionCount(const QString& name = QString()) const {
        return name.isEmpty() ? connections_.size() : connections_.count(name);
    }
    // The signals in which this signal is the bound object of a connection, in the order
    // they connected.
    const std::vector<ISignalBase*>& attachedTo() const { return attachedTo_; }

private:
    using Connections = std::multimap<QString, ISlot2<A, B>*>;

    void removeEntry(typename Connections::iterator it) {
        ISlot2<A, B>* slot = it->second;
        connections_.erase(it);
        if (ISlotBase* bound = slot->target()) bound->removeNotice(this);
        delete slot;
    }

    std::vector<ISignalBase*> attachedTo_;
    Connections connections_;
};

// Slot objects that bind an object of class T and its member function method to a signal S
// (a Signal2<A, B>).  T is a Slot or a signal.  AutoSlot2 passes both values on, AutoSlot1
// only the first, AutoSlot0 none.
template <typename T, auto method, typename S>
class AutoSlot2 : public ISlot2<typename S::FirstArg, typename S::SecondArg> {
public:
    explicit AutoSlot2(T* object) : object_(object) {}
    void invoke(typename S::FirstArg a, typename S::SecondArg b) override { std::invoke(method, object_, a, b); }
    ISlotBase* target() const override { return object_ ? static_cast<ISlotBase*>(object_) : nullptr; }

private:
    T* object_;
};

template <typename T, auto method, typename S>
class AutoSlot1 : public ISlot2<typename S::FirstArg, typename S::SecondArg> {
public:
    explicit AutoSlot1(T* object) : object_(object) {}
    void invoke(typename S::FirstArg a, typename S::SecondArg) override { std::invoke(method, object_, a); }
    ISlotBase* target() const override { return object_ ? static_cast<ISlotBase*>(object_) : nullptr; }

private:
    T* object_;
};

template <typename T, auto method, typename S>
class AutoSlot0 : public ISlot2<typename S::FirstArg, typename S::SecondArg> {
public:
    explicit AutoSlot0(T* object) : object_(object) {}
    void invoke(typename S::FirstArg, typename S::SecondArg) override { std::invoke(method, object_); }
    ISlotBase* target() const override { return object_ ? static_cast<ISlotBase*>(object_) : nullptr; }

private:
    T* object_;
};

// Connects slot to signal under the slot object's run-time class name.
template <typename A, typename B>
void connectNamed(Signal2<A, B>& signal, ISlot2<A, B>* slot) {
    signal.connect(slot, slotName(*slot));
}

// Connects a forwarding slot: every execute of from executes to with the same values.
template <typename A, typename B>
void forward(Signal2<A, B>& from, Signal2<A, B>& to) {
    using S = Signal2<A, B>;
    connectNamed(from, static_cast<ISlot2<A, B>*>(new AutoSlot2<S, &S::execute, S>(&to)));
}

} // namespace kavoro
