#pragma once
// Group membership of model objects.  A membership is an array of cells, each holding one
// group or nothing; memberships are interned, so that every object with the same slot array
// points at one shared, never-changing GroupEntry, and a membership is one pointer, copied and
// compared as such.

#include "range/group.h"

#include "pelmar005_64/thing.h"

#include <QString>

#include <cstddef>

namespace kavoro {
class IArchive;
class IGroup;
template <typename T, std::size_t N>
class FArray;
} // namespace kavoro

namespace kavoro3d {

// One interned slot array.  Entries belong to the interning tree and live until
// GroupObject::clearAll or the library's unloading.
class GroupEntry : public kavoro::Thing {
public:
    static constexpr kavoro::TType type_ = 1283545992;
    using Cells = kavoro::FArray<const Group*, 32>;

    GroupEntry();
    explicit GroupEntry(const Cells& cells);
    GroupEntry(const GroupEntry&) = delete;
    GroupEntry& operator=(const GroupEntry&) = delete;
    ~GroupEntry() override;

    // Entries, their cells and the tree's nodes come from the pool "groupEntryMemory".
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, const char*, const char*, unsigned) { return operator new(size); }
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, const char*, const char*, unsigned) noexcept {
        operator delete(p, size);
    }

    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("GroupEntry"); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const GroupEntry*>(this)->convertToType(type));
    }
    // The IGroup face of the slot's group; null for an empty slot or one at or beyond the size.
    const kavoro::IGroup* getGroup(unsigned slot) const override;
    // The record "GroupEntry": thing base, slot count, each slot's group as a pointer index.
    void archive(kavoro::IArchive& archive) override;

    unsigned getSize() const { return size_; }
    // The group in the slot; null for an empty slot or one at or beyond the size.
    const Group* slot(unsigned index) const { return index < size_ ? slots_[index] : nullptr; }
    // The first slot whose group checks equal to group under cs, or anySlot.
    unsigned hasGroup(const kavoro::IGroup* group, Qt::CaseSensitivity cs) const;
    void copySlots(Cells& to) const;

private:
    void resize(unsigned count);

    const Group** slots_ = nullptr; // from the pool
    unsigned size_ = 0;
};

// The membership held by one object: a pointer to a shared entry, or null for no group.
class GroupObject {
public:
    static constexpr unsigned anySlot = kavoro::IThing::anySlot;
    static constexpr unsigned slotLimit = 128;

    GroupObject() = default;
    GroupObject(const GroupObject&) = default;
    GroupObject& operator=(const GroupObject&) = default;
    bool operator==(const GroupObject& other) const { return entry_ == other.entry_; }
    bool operator!=(const GroupObject& other) const { return entry_ != other.entry_; }

    unsigned size() const { return entry_ ? entry_->getSize() : 0; }
    const Group* get(unsigned slot) const { return entry_ ? entry_->slot(slot) : nullptr; }
    const GroupEntry* entry() const { return entry_; }
    void clear() { entry_ = nullptr; }

    // Puts the group into the slot (anySlot: the first empty one, or a new one at the end; a
    // null group empties an explicit slot).  The slot used, or anySlot when nothing changed.
    // Raises "Maximum slot size exceeded." for an explicit slot of 128 or more.
    unsigned add(const kavoro::IGroup* group, unsigned slot);
    // The group of that name, made when missing; 0 and no change without a group list.
    unsigned add(const QString& name, unsigned slot);
    // Empties every slot holding the group (and, ignoring case, its case ring); the first slot
    // emptied, or anySlot.
    unsigned remove(const kavoro::IGroup* group);
    unsigned remove(const QString& name);
    bool isIn(const kavoro::IGroup* group, unsigned slot) const;
    bool isIn(const QString& name, unsigned slot) const;
    // The slot's group name; for anySlot all names sorted and joined by ":"; else "None".
    QString getName(unsigned slot) const;
    // The record "GroupObject": the entry as a pointer index, found again when remapping.
    void archive(kavoro::IArchive& archive);

    // The record "GroupObjectAll": the group list, then the interning tree; a list must exist.
    static void archiveAll(kavoro::IArchive& archive);
    // Frees every entry and tree node, then empties the group list; a list must exist.
    static void clearAll();
    // The number of entries interned so far.
    static std::size_t entryCount();

private:
    const GroupEntry* entry_ = nullptr; // not owned: interned
};

} // namespace kavoro3d
