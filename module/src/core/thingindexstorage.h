#pragma once
// A pool of light proxy things, kept by type id: a ThingIndex stands for one model object
// known by type and id, so that code which tests things (the range test above all) need not
// build the object.  A proxy is made anew only when none of its type is free.

#include "pelmar005_64/thing.h"

#include <QList>
#include <QMutex>

#include <map>

namespace kavoro3d {

// A proxy thing of one type; the claimer stores (setID) the id of the object it stands for.
class ThingIndex : public kavoro::ThingID {
public:
    ~ThingIndex() override = default;
    // A new proxy of the same kind, owned by the caller.
    virtual ThingIndex* create() const = 0;
};

class ThingIndexStorage {
public:
    ThingIndexStorage();
    ThingIndexStorage(const ThingIndexStorage&) = delete;
    ThingIndexStorage& operator=(const ThingIndexStorage&) = delete;
    // Deletes the prototypes and the pooled proxies; claimed ones are not touched.
    virtual ~ThingIndexStorage();

    // The storage most recently built, or null after its destruction.
    static ThingIndexStorage* instance() { return global_; }

    // Takes the prototype of its type, in place of an earlier one (which is not deleted).
    virtual void addType(ThingIndex* prototype);
    // A proxy of the type for the caller: the one restored last, else a new one from the
    // prototype.  Raises "Mutex timeout in %1 / %2." when the storage stays locked 30000 ms,
    // and "No thing index of type %1 is registered." for a type without a prototype.
    virtual ThingIndex* claim(const unsigned& type);
    // Gives a claimed proxy back for reuse.
    virtual void restore(ThingIndex* object);

private:
    std::map<quint32, ThingIndex*> prototypes_;  // owned
    std::map<quint32, QList<ThingIndex*>> pool_; // owned
    QMutex lock_;
    static ThingIndexStorage* global_;
};

// Claims a proxy of a type for the scope and gives it back on every way out of it.
class ThingIndexClaim {
public:
    ThingIndexClaim(ThingIndexStorage& storage, unsigned type) : storage_(storage), index_(storage.claim(type)) {}
    ThingIndexClaim(const ThingIndexClaim&) = delete;
    ThingIndexClaim& operator=(const ThingIndexClaim&) = delete;
    ~ThingIndexClaim() { storage_.restore(index_); }
    ThingIndex* get() const { return index_; }

private:
    ThingIndexStorage& storage_;
    ThingIndex* index_;
};

} // namespace kavoro3d
