#pragma once
// A group: a named set of model objects, kept in the group list.  Groups whose names differ
// only in case are distinct, but hang in one ring (the case ring), so that a comparison that
// ignores case treats every member of a ring as the same group.

#include "pelmar005_64/igroup.h"
#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"

#include <QString>

namespace kavoro {
class IArchive;
class IContainer;
}

namespace kavoro3d {

class Group : public kavoro::ThingID, public kavoro::Link<Group>, public kavoro::IGroup {
public:
    static constexpr kavoro::TType type_ = 1322077500;

    // A group of the given name with id 0, in no list, a case ring of one.
    explicit Group(const QString& name = QString()) : name_(name) {}
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;
    // Leaves its case ring.
    ~Group() override;

    static constexpr kavoro::TType groupInterfaceType_ = kavoro::IGroup::typeId;

    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    kavoro::TType getType() const override { return type_; }
    QString getTypeName() const override { return QStringLiteral("Group"); }
    const void* convertToType(kavoro::TType type) const override;
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(static_cast<const Group*>(this)->convertToType(type));
    }
    QString getName() const override { return name_; }
    const QString& name() const { return name_; }
    // A group keeps no container of its own.
    void setContainer(kavoro::IContainer*) {}
    // The record "Group": id, the group's index among the archive's objects, and name.
    void archive(kavoro::IArchive& archive) override;

    // True for this group, and, unless cs is case-sensitive, for another member of its ring.
    bool check(const kavoro::IGroup* other, Qt::CaseSensitivity cs) const override;
    // The group behind an IGroup face; null for null or a face of another kind.
    static const Group* fromIGroup(const kavoro::IGroup* group);

    // The case ring, kept by the group list.
    Group* ringNext() const { return ringNext_; }
    // Links this group (a ring of one) into member's ring, just before member.
    void joinRing(Group* member);
    // Joins the neighbours and makes this group a ring of one.
    void leaveRing();
    bool aloneInRing() const { return ringNext_ == this; }

private:
    QString name_;
    Group* ringNext_ = this;
    Group* ringPrev_ = this;
};

} // namespace kavoro3d
