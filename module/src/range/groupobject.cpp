/*
 * Interns group memberships: each distinct slot array is a path of group pointers in a tree below
 * root, and the node at its end owns the shared GroupEntry. A GroupObject just points at such an
 * entry; add and remove copy the cells out, alter the copy and pass it to intern, so an entry
 * shared with other objects is left as it was. Saving writes the archive's numbers of things,
 * restoring keeps those numbers in the pointer fields, and remapping puts real pointers there.
 * Between restoring and remapping these pointers must not be dereferenced.
 */
#include "groupobject.h"

#include "container/thingid.h"
#include "core/settings.h"
#include "range/grouplist.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/farray.h"
#include "pelmar005_64/blockmemory.h"
#include "pelmar005_64/iarchive.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <vector>
#include <utility>

namespace kavoro3d {

using kavoro::Exception;
using kavoro::IArchive;
using kavoro::IGroup;
using kavoro::IThing;

namespace {

// The pool of entries, their cells and the tree's map nodes; made when the library loads,
// before the tree's root, so that it outlives the root.
kavoro::BlockMemory groupEntryMemory(10240, "groupEntryMemory");

// Lets std::map take its nodes from the pool. It has no state, so any two allocators are equal and
// a map's contents can be swapped freely.
template <class T>
struct PoolAllocator {
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(const PoolAllocator<U>&) {}
    T* allocate(std::size_t n) { return static_cast<T*>(groupEntryMemory.alloc(n * sizeof(T))); }
    void deallocate(T* p, std::size_t n) noexcept { groupEntryMemory.free(p, n * sizeof(T)); }
    template <class U>
    bool operator==(const PoolAllocator<U>&) const { return true; }
};

// A damaged state could nest tree records without end; real trees are as deep as the longest
// slot array.
constexpr int maximumTreeDepth = 4096;

const char* const damagedTree = "State archive damaged: group membership tree.";

// A node of the interning tree: the path of group values from the root to a node is the slot
// array of the node's entry.
struct TreeNode {
    using Children = std::map<const Group*, TreeNode*, std::less<const Group*>,
                              PoolAllocator<std::pair<const Group* const, TreeNode*>>>;
    // Keyed by the group in the next cell, null included, since an empty cell inside an array is a
    // step of the path too.
    Children children;     // owned
    // Null on a node that is merely a prefix of longer arrays: interning [A, null, B] into an
    // empty tree makes three nodes and gives an entry to the last alone.
    GroupEntry* entry = nullptr; // owned

    TreeNode() = default;
    TreeNode(const TreeNode&) = delete;
    TreeNode& operator=(const TreeNode&) = delete;
    ~TreeNode() { clear(); }

    // Recurses through the child destructors. The fields are reset because root is used again
    // after being cleared.
    void clear() {
        for (auto& child : children) delete child.second;
        children.clear();
        delete entry;
        entry = nullptr;
    }
    void archive(IArchive& archive, int depth);
};

TreeNode root;
// Entries alive now: both GroupEntry constructors raise it and the destructor lowers it.
std::size_t entryCount_ = 0;

// The shared entry of the slot array, trailing empty cells dropped; null for no group.
const GroupEntry* intern(GroupEntry::Cells& cells) {
    while (!cells.empty() && !cells.back()) cells.pop_back();
    // Trimming gives equal memberships one form: [A, null] and [A] reach the same node, and [null,
    // null] becomes null. Without it, comparing entry pointers would tell equal memberships apart.
    if (cells.empty()) return nullptr;
    TreeNode* node = &root;
    for (const Group* group : cells) {
        auto it = node->children.find(group);
        if (it == node->children.end()) {
            auto child = std::make_unique<TreeNode>();
            it = node->children.emplace(group, child.get()).first;
            child.release();
        }
        node = it->second;
    }
    if (!node->entry) node->entry = new GroupEntry(cells);
    return node->entry;
}

// Pointer indices: a saved pointer is the archive's number of the thing; restoring leaves the
// number in the pointer's place, remapping turns it back into the thing.
qint64 pointerIndex(IArchive& archive, const IThing* thing) { return archive.lookupPointer(thing, false); }

void savePointer(IArchive& archive, const IThing* thing) {
    const qint64 index = pointerIndex(archive, thing);
    kavoro::checkSave(archive);
    archive.getDataStream() << index;
}

qint64 restoreIndex(IArchive& archive) {
    kavoro::checkRestore(archive);
    qint64 index = 0;
    archive.getDataStream() >> index;
    kavoro::checkRestore(archive);
    return index;
}

// The result is a number stored as a pointer, fit for keeping and for pointerAsIndex but not for
// dereferencing. Index 7 becomes address 7 and comes back as 7.
template <class T>
T* indexAsPointer(qint64 index) {
    return reinterpret_cast<T*>(static_cast<quintptr>(index));
}

template <class T>
qint64 pointerAsIndex(const T* pointer) {
    return static_cast<qint64>(reinterpret_cast<quintptr>(pointer));
}

// The thing of type saved under index: null for index 0 without a thing; raises for any other
// index that finds nothing of that type.
template <class T>
const T* remapIndex(IArchive& archive, qint64 index) {
    void* found = archive.lookupIndex(index);
    if (!found) {
        if (index == 0) return nullptr;
        throw Exception(QStringLiteral("Failed pointer index lookup!"));
    }
    // convertToType has to give the address of the T face itself, because the cast from void*
    // below cannot adjust an address between base classes.
    const void* face = static_cast<IThing*>(found)->convertToType(T::type_);
    if (!face) throw Exception(QStringLiteral("Failed pointer index lookup!"));
    return static_cast<const T*>(face);
}

// Handles one node: whether it has an entry, the entry, the number of children, then each key
// followed by its subtree. Saving and restoring must keep this same order. The depth is 0 at root
// and grows by one per cell, which bounds the recursion.
void TreeNode::archive(IArchive& archive, int depth) {
    if (depth > maximumTreeDepth) throw Exception(QString::fromLatin1(damagedTree));
    archive.version(0, "GroupTree");
    bool hasEntry = entry != nullptr;
    archive & hasEntry;
    if (archive.isRestore()) {
        if (!hasEntry) {
            delete entry;
            entry = nullptr;
        } else if (!entry) {
            entry = new GroupEntry;
        }
    }
    if (hasEntry) entry->archive(archive);
    quint64 count = children.size();
    archive & count;
    if (archive.isSave()) {
        // In the order of the groups' ids (no group first), not of their addresses, so that a
        // restored tree saves as it was stored.
        std::vector<std::pair<const Group*, TreeNode*>> sorted(children.begin(), children.end());
        // Null counts as id 0, so keys with the ids 7, none and 3 are written as none, 3, 7. The
        // address decides only between equal ids.
        std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) {
            const quint64 ia = a.first ? a.first->getID() : 0;
            const quint64 ib = b.first ? b.first->getID() : 0;
            return ia != ib ? ia < ib : a.first < b.first;
        });
        for (auto& child : sorted) {
            savePointer(archive, child.first ? child.first->getIThing() : nullptr);
            child.second->archive(archive, depth + 1);
        }
        return;
    }
    if (archive.isRestore()) {
        for (auto& child : children) delete child.second;
        children.clear();
        kavoro::checkCount(archive, count, sizeof(qint64));
        for (quint64 i = 0; i < count; ++i) {
            const qint64 key = restoreIndex(archive);
            auto child = std::make_unique<TreeNode>();
            child->archive(archive, depth + 1);
            if (!children.emplace(indexAsPointer<const Group>(key), child.get()).second)
                throw Exception(QString::fromLatin1(damagedTree));
            child.release();
        }
        return;
    }
    // Remapping: the keys are indices until now, so the map is rebuilt under the groups.
    Children former;
    // Starting from an empty map keeps numbers and addresses apart: in one map, a group's address
    // could equal an index not yet remapped. Map keys cannot be changed in place either.
    former.swap(children);
    try {
        while (!former.empty()) {
            auto first = former.begin();
            std::unique_ptr<TreeNode> child(first->second);
            const Group* key = remapIndex<Group>(archive, pointerAsIndex(first->first));
            former.erase(first);
            child->archive(archive, depth + 1);
            if (!children.emplace(key, child.get()).second) throw Exception(QString::fromLatin1(damagedTree));
            child.release();
        }
    } catch (...) {
        for (auto& child : former) delete child.second;
        throw;
    }
}

} // namespace

// ---- GroupEntry ----

GroupEntry::GroupEntry() { ++entryCount_; }

GroupEntry::GroupEntry(const Cells& cells) {
    resize(static_cast<unsigned>(cells.size()));
    for (unsigned i = 0; i < size_; ++i) slots_[i] = cells[i];
    ++entryCount_;
}

GroupEntry::~GroupEntry() {
    resize(0);
    if (entryCount_) --entryCount_;
}

void* GroupEntry::operator new(std::size_t size) { return groupEntryMemory.alloc(size); }

void GroupEntry::operator delete(void* p, std::size_t size) noexcept { groupEntryMemory.free(p, size); }

// Drops the old cells instead of carrying them over. The block is freed with the old size_, so
// that must come before size_ is reset. With slots_ null and size_ 0 ahead of the new allocation,
// a raise there leaves an empty entry.
void GroupEntry::resize(unsigned count) {
    if (slots_) groupEntryMemory.free(slots_, size_ * sizeof(const Group*));
    slots_ = nullptr;
    size_ = 0;
    if (!count) return;
    slots_ = static_cast<const Group**>(groupEntryMemory.alloc(count * sizeof(const Group*)));
    for (unsigned i = 0; i < count; ++i) slots_[i] = nullptr;
    size_ = count;
}

const void* GroupEntry::convertToType(kavoro::TType type) const {
    if (type == type_ || type == kavoro::Thing::typeId || type == IThing::typeId) return this;
    return nullptr;
}

const IGroup* GroupEntry::getGroup(unsigned index) const {
    const Group* group = slot(index);
    return group ? static_cast<const IGroup*>(group) : nullptr;
}

// Slot 0 is a valid hit, so compare the result with anySlot and do not test it as true or false.
unsigned GroupEntry::hasGroup(const IGroup* group, Qt::CaseSensitivity cs) const {
    for (unsigned i = 0; i < size_; ++i)
        if (slots_[i] && slots_[i]->check(group, cs)) return i;
    return IThing::anySlot;
}

void GroupEntry::copySlots(Cells& to) const {
    to.clear();
    for (unsigned i = 0; i < size_; ++i) to.push_back(slots_[i]);
}

void GroupEntry::archive(IArchive& archive) {
    archive.version(0, "GroupEntry");
    kavoro::archiveThingPointer(archive, this);
    quint64 count = size_;
    archive & count;
    if (archive.isSave()) {
        for (unsigned i = 0; i < size_; ++i) savePointer(archive, slots_[i] ? slots_[i]->getIThing() : nullptr);
        return;
    }
    if (archive.isRestore()) {
        kavoro::checkCount(archive, count, sizeof(qint64));
        resize(static_cast<unsigned>(count));
        for (unsigned i = 0; i < size_; ++i) slots_[i] = indexAsPointer<const Group>(restoreIndex(archive));
        return;
    }
    for (unsigned i = 0; i < size_; ++i) slots_[i] = remapIndex<Group>(archive, pointerAsIndex(slots_[i]));
}

// ---- GroupObject ----

unsigned GroupObject::add(const IGroup* group, unsigned slot) {
    if (slot != anySlot && slot >= slotLimit) throw Exception(QStringLiteral("Maximum slot size exceeded."));
    if (!group && slot == anySlot) return anySlot;
    GroupEntry::Cells cells;
    if (entry_) entry_->copySlots(cells);
    const Group* g = Group::fromIGroup(group);
    unsigned answer = slot;
    if (slot == anySlot) {
        // With anySlot a group already held is not added twice; an explicit slot may still put it
        // into a second cell.
        for (const Group* held : cells)
            if (held == g) return anySlot;
        // With [A, null, B] a new group C goes into slot 1; with [A, B] the walk ends at 2 and a
        // cell is appended.
        answer = 0;
        while (answer < cells.size() && cells[answer]) ++answer;
        if (answer == cells.size()) cells.push_back(nullptr);
    } else if (slot >= cells.size()) {
        // Emptying a slot the membership does not reach changes nothing.
        if (!g) return anySlot;
        // Cells between the old end and the slot become empty: C put into slot 3 of [A] gives [A,
        // null, null, C].
        cells.resize(slot + 1, nullptr);
    } else if (cells[slot] == g) {
        return anySlot;
    }
    cells[answer] = g;
    // The array can get shorter here: setting slot 2 of [A, null, B] to null leaves [A], while the
    // answer is still 2.
    entry_ = intern(cells);
    return answer;
}

unsigned GroupObject::add(const QString& name, unsigned slot) {
    GroupList* list = GroupList::instance();
    if (!list) return 0;
    // The slot is checked before the name can make a group that would then hold nothing.
    if (slot != anySlot && slot >= slotLimit) throw Exception(QStringLiteral("Maximum slot size exceeded."));
    // An empty name or "None" yields null, so add("None", 3) empties slot 3, and with anySlot
    // nothing changes.
    const Group* group = list->findOrCreateWithName(name, didodave::Settings::getCaseOr(Qt::CaseSensitive));
    return add(group ? static_cast<const IGroup*>(group) : nullptr, slot);
}

unsigned GroupObject::remove(const IGroup* group) {
    if (!group || !entry_) return anySlot;
    const Qt::CaseSensitivity cs = didodave::Settings::getCaseOr(Qt::CaseSensitive);
    if (entry_->hasGroup(group, cs) == anySlot) return anySlot;
    GroupEntry::Cells cells;
    entry_->copySlots(cells);
    unsigned first = anySlot;
    const auto empty = [&](const Group* g) {
        for (unsigned i = 0; i < cells.size(); ++i)
            if (cells[i] == g) {
                cells[i] = nullptr;
                if (first == anySlot) first = i;
            }
    };
    const Group* g = Group::fromIGroup(group);
    empty(g);
    // Groups whose names differ in case alone form a ring that leads back to g. Ignoring case,
    // removing "Rock" therefore also empties the slots of "rock".
    if (cs == Qt::CaseInsensitive && g)
        for (const Group* member = g->ringNext(); member != g; member = member->ringNext()) empty(member);
    // When no group is left, intern returns null, and the object compares equal to one that never
    // had a group.
    entry_ = intern(cells);
    return first;
}

unsigned GroupObject::remove(const QString& name) {
    GroupList* list = GroupList::instance();
    if (!list) return anySlot;
    // Looks the name up without making a group, unlike add, so removing an unknown name changes
    // nothing.
    const Group* group = list->findGroupWithName(name, didodave::Settings::getCaseOr(Qt::CaseSensitive));
    return group ? remove(static_cast<const IGroup*>(group)) : anySlot;
}

bool GroupObject::isIn(const IGroup* group, unsigned slot) const {
    if (!group || !entry_) return false;
    const Qt::CaseSensitivity cs = didodave::Settings::getCaseOr(Qt::CaseSensitive);
    if (slot == anySlot) return entry_->hasGroup(group, cs) != anySlot;
    if (slot < entry_->getSize()) return group->check(entry_->getGroup(slot), cs);
    return false;
}

bool GroupObject::isIn(const QString& name, unsigned slot) const {
    GroupList* list = GroupList::instance();
    if (!list) return false;
    const Group* group = list->findGroupWithName(name, didodave::Settings::getCaseOr(Qt::CaseSensitive));
    return group && isIn(static_cast<const IGroup*>(group), slot);
}

// The cells [b, null, A] give "A:b" for anySlot: empty cells are left out and capitals sort before
// small letters.
QString GroupObject::getName(unsigned slot) const {
    if (entry_ && slot == anySlot) {
        QStringList names;
        for (unsigned i = 0; i < entry_->getSize(); ++i)
            if (const Group* g = entry_->slot(i)) names << g->name();
        if (!names.isEmpty()) {
            names.sort(Qt::CaseSensitive);
            return names.join(QLatin1Char(':'));
        }
    } else if (const Group* g = get(slot)) {
        return g->name();
    }
    return GroupList::nullString();
}

// Stores the entry's number and not its cells, so the entries themselves have to come from the
// tree that archiveAll handles. In remapping, a number that leads to no entry raises, except 0,
// which means no membership.
void GroupObject::archive(IArchive& archive) {
    archive.version(0, "GroupObject");
    if (archive.isSave()) {
        savePointer(archive, entry_ ? entry_->getIThing() : nullptr);
    } else if (archive.isRestore()) {
        entry_ = indexAsPointer<const GroupEntry>(restoreIndex(archive));
    } else {
        entry_ = remapIndex<GroupEntry>(archive, pointerAsIndex(entry_));
    }
}

void GroupObject::archiveAll(IArchive& archive) {
    archive.version(0, "GroupObjectAll");
    GroupList::instance()->archive(archive);
    root.archive(archive, 0);
}

// Memberships still held by objects point at freed entries afterwards, so they must be cleared too
// or not be used again. root itself stays and can intern anew.
void GroupObject::clearAll() {
    root.clear();
    static_cast<kavoro::IContainer*>(GroupList::instance())->clear();
}

std::size_t GroupObject::entryCount() { return entryCount_; }

} // namespace kavoro3d
