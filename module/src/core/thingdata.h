#pragma once
// The base of the framework's model objects: a thing with an id that belongs to groups slot
// by slot and carries extra Skev values by index.

#include "range/groupobject.h"
#include "skev/skevparam.h"

#include "pelmar005_64/thing.h"

namespace kavoro3d {

class ThingData : public kavoro::ThingID {
public:
    static constexpr kavoro::TType type_ = 1322076879;
    // The largest extra-value index is one below this.
    static constexpr unsigned extraLimit_ = 128;

    explicit ThingData(quint64 id = 0) : kavoro::ThingID(id) {}
    // Id 0, the same membership and copies of the extra values.
    ThingData(const ThingData& other);
    // Membership and extra values; the id stays.  No hook is called.
    ThingData& operator=(const ThingData& other);
    ~ThingData() override = default;

    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override = 0;
    // The object for its own id and for the ids of IThing, Thing and ThingID.
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const ThingData*>(this)->convertToType(type));
    }

    unsigned getGroupSize() const override { return groups_.size(); }
    unsigned addGroup(const QString& name, unsigned slot) override;
    unsigned addGroup(const kavoro::IGroup* group, unsigned slot) override;
    unsigned removeGroup(const QString& name) override;
    unsigned removeGroup(const kavoro::IGroup* group) override;
    bool isInGroup(const QString& name, unsigned slot) const override;
    bool isInGroup(const kavoro::IGroup* group, unsigned slot) const override { return groups_.isIn(group, slot); }
    const kavoro::IGroup* getGroup(unsigned slot) const override;
    QString getGroupName(unsigned slot) const override { return groups_.getName(slot); }
    // From another ThingData: its entry, no hook.  From another thing: slot by slot through
    // addGroup, each reported.  Null changes nothing.
    void copyGroups(const kavoro::IThing* from) override;

    unsigned getExtraSize() const override { return extra_.size(); }
    // The value at index, or null at or beyond the size.
    const ISkevParam* getExtra(unsigned index) const override { return extra_.value(index); }
    // The value at index for writing, the array grown to hold it; raises "Extra index too
    // large." for 128 or more.
    ISkevParam* setExtra(unsigned index) override;

    // The record "ThingData": id, membership, extra values.
    void archive(kavoro::IArchive& archive) override;

    // The group in the slot, or null.
    const Group* getGroupObject(unsigned slot) const { return groups_.get(slot); }
    const GroupObject& groupObject() const { return groups_; }
    // As assignment.
    void copyData(const ThingData* from);
    // No group any more; no hook is called.
    void clearGroup() { groups_.clear(); }

protected:
    // Told of every change of membership with the slot answered (anySlot too).
    virtual void groupHasChanged(unsigned slot);
    // Told of every extra value about to be handed out for writing.
    virtual void extraWillChange(unsigned index);

private:
    GroupObject groups_;
    SkevExtra extra_;
};

} // namespace kavoro3d
