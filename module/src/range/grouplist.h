#pragma once
// The one list of groups: a container of groups with hash indexes by exact and by lower-cased
// name, the optional "Default" group and the word "None" for no group.

#include "container/flexcontainer.h"
#include "range/group.h"

#include "pelmar005_64/igrouplist.h"

#include <QHash>
#include <QStringList>

namespace kavoro {
extern template class FlexContainer<kavoro3d::Group>;
extern template class Container<kavoro3d::Group>;
} // namespace kavoro

namespace kavoro3d {

class GroupList : public kavoro::Container<Group>, public kavoro::IGroupList {
public:
    static constexpr kavoro::TType type_ = 1322083077;

    // Becomes instance().
    GroupList();
    ~GroupList() override;

    static GroupList* instance() { return global_; }
    // The name that stands for no group.
    static QString nullString() { return QStringLiteral("None"); }
    QString getNullString() const override { return nullString(); }
    kavoro::IContainer* getIContainer() override { return this; }
    const kavoro::IContainer* getIContainer() const override { return this; }
    // The group "Default", made on first use; a list must exist.
    static Group* getDefault();

    kavoro::TType getType() const override { return type_; }
    using kavoro::Container<Group>::convertToType;
    const void* convertToType(kavoro::TType type) const override;
    // The record "GroupList" around the container's own; the indexes are rebuilt in the
    // remapping pass.
    void archive(kavoro::IArchive& archive) override;
    void clear() override;

    // Indexed lookups: exact, or the first registered group of the lower-cased name.
    const Group* findWithName(const QString& name, Qt::CaseSensitivity cs) const override;
    Group* findWithName(const QString& name, Qt::CaseSensitivity cs) override {
        return const_cast<Group*>(static_cast<const GroupList*>(this)->findWithName(name, cs));
    }
    // The first group in list order whose name compares equal under cs; null while the
    // model's names are not mapped.
    Group* findGroupWithName(const QString& name, Qt::CaseSensitivity cs) override;
    const Group* findGroupWithName(const QString& name, Qt::CaseSensitivity cs) const override;
    // The group of that name, made when there is none; null for an empty name or "None".
    Group* findOrCreateWithName(const QString& name, Qt::CaseSensitivity cs) override;
    // A new group of that name at the end of the list, whatever the name, announced.
    Group* createWithName(const QString& name);
    // As findOrCreateWithName, but raises "Group %1 does not exist." where it would create.
    Group* findOrElseWithName(const QString& name, Qt::CaseSensitivity cs);
    const Group* findOrElseWithName(const QString& name, Qt::CaseSensitivity cs) const;
    // The names in list order; none while the kernel restores a model.
    QStringList getAllGroupNames() const override;

protected:
    void added(Group* group) override;
    void removed(Group* group) override;

private:
    void registerGroup(Group* group);
    void unregisterGroup(Group* group);
    void forgetIndexes();
    // Null for an empty name and for "None" under cs.
    static bool namesNoGroup(const QString& name, Qt::CaseSensitivity cs);
    // The first group in list order whose name compares equal under cs, or null: from the case
    // ring of the lower-cased name (which holds the groups of that name in list order) while
    // the indexes hold every group, else by a walk along the list.
    Group* firstNamed(const QString& name, Qt::CaseSensitivity cs) const;

    Group* default_ = nullptr; // not owned
    QHash<QString, Group*> exact_;
    QHash<QString, Group*> lower_;
    // False from a restore's reading until its remapping has registered every group again.
    bool indexed_ = true;
    static GroupList* global_;
};

} // namespace kavoro3d
