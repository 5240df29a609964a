#include "grouplist.h"

#include "core/kernelbase.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

namespace kavoro {
template class FlexContainer<kavoro3d::Group>;
template class Container<kavoro3d::Group>;
} // namespace kavoro

namespace kavoro3d {

GroupList* GroupList::global_ = nullptr;

GroupList::GroupList() { global_ = this; }

GroupList::~GroupList() {
    if (global_ == this) global_ = nullptr;
    forgetIndexes();
}

Group* GroupList::getDefault() {
    if (!global_->default_) global_->default_ = global_->findOrCreateWithName(QStringLiteral("Default"), Qt::CaseSensitive);
    return global_->default_;
}

bool GroupList::namesNoGroup(const QString& name, Qt::CaseSensitivity cs) {
    return name.isEmpty() || QString::compare(nullString(), name, cs) == 0;
}

void GroupList::forgetIndexes() {
    exact_.clear();
    lower_.clear();
    default_ = nullptr;
}

void GroupList::clear() {
    // The container announces the emptying only under some conditions: no index entry may
    // outlive its group in any case.
    forgetIndexes();
    Container<Group>::clear();
    forgetIndexes();
    indexed_ = true;
}

const Group* GroupList::findWithName(const QString& name, Qt::CaseSensitivity cs) const {
    if (cs == Qt::CaseSensitive) return exact_.value(name, nullptr);
    return lower_.value(name.toLower(), nullptr);
}

Group* GroupList::firstNamed(const QString& name, Qt::CaseSensitivity cs) const {
    if (indexed_) {
        Group* const head = lower_.value(name.toLower(), nullptr);
        Group* g = head;
        do {
            if (g && QString::compare(name, g->getName(), cs) == 0) return g;
            g = g ? g->ringNext() : nullptr;
        } while (g && g != head);
        return nullptr;
    }
    for (const Group& g : *this)
        if (QString::compare(name, g.getName(), cs) == 0) return const_cast<Group*>(&g);
    return nullptr;
}

const Group* GroupList::findGroupWithName(const QString& name, Qt::CaseSensitivity cs) const {
    if (!kavoro::Thing::mapped_) return nullptr;
    return firstNamed(name, cs);
}

Group* GroupList::findGroupWithName(const QString& name, Qt::CaseSensitivity cs) {
    return const_cast<Group*>(static_cast<const GroupList*>(this)->findGroupWithName(name, cs));
}

Group* GroupList::findOrCreateWithName(const QString& name, Qt::CaseSensitivity cs) {
    if (namesNoGroup(name, cs)) return nullptr;
    if (kavoro::Thing::mapped_)
        if (Group* g = firstNamed(name, cs)) return g;
    return createWithName(name);
}

Group* GroupList::createWithName(const QString& name) {
    auto* group = new Group(name);
    try {
        private_insert(nullptr, group);
    } catch (...) {
        delete group;
        throw;
    }
    added(group);
    return group;
}

Group* GroupList::findOrElseWithName(const QString& name, Qt::CaseSensitivity cs) {
    if (namesNoGroup(name, cs)) return nullptr;
    if (kavoro::Thing::mapped_)
        if (Group* g = firstNamed(name, cs)) return g;
    throw kavoro::Exception(QStringLiteral("Group %1 does not exist."), name);
}

const Group* GroupList::findOrElseWithName(const QString& name, Qt::CaseSensitivity cs) const {
    if (namesNoGroup(name, cs)) return nullptr;
    if (const Group* g = findWithName(name, cs)) return g;
    throw kavoro::Exception(QStringLiteral("Group %1 does not exist."), name);
}

QStringList GroupList::getAllGroupNames() const {
    QStringList names;
    if (didodave::KernelBase::exists() && didodave::KernelBase::instance().isRestoring()) return names;
    for (const Group& g : *this) names << g.getName();
    return names;
}

void GroupList::added(Group* group) {
    Container<Group>::added(group);
    if (group) {
        registerGroup(group);
        return;
    }
    for (Group& g : *this) registerGroup(&g);
    indexed_ = true;
}

void GroupList::removed(Group* group) {
    Container<Group>::removed(group);
    if (!group) {
        // The container is being emptied: no group is left to index.
        forgetIndexes();
        indexed_ = true;
        return;
    }
    if (group == default_) default_ = nullptr;
    unregisterGroup(group);
}

void GroupList::registerGroup(Group* group) {
    exact_.insert(group->name(), group);
    const QString lower = group->name().toLower();
    const auto it = lower_.constFind(lower);
    if (it == lower_.constEnd())
        lower_.insert(lower, group);
    else if (it.value() != group)
        group->joinRing(it.value());
}

void GroupList::unregisterGroup(Group* group) {
    exact_.remove(group->name());
    const QString lower = group->name().toLower();
    const auto it = lower_.find(lower);
    if (it != lower_.end() && it.value() == group) {
        if (group->aloneInRing())
            lower_.erase(it);
        else
            it.value() = group->ringNext();
    }
    group->leaveRing();
}

const void* GroupList::convertToType(kavoro::TType type) const {
    if (type == type_) return this;
    if (type == kavoro::IGroupList::typeId) return static_cast<const kavoro::IGroupList*>(this);
    return Container<Group>::convertToType(type);
}

void GroupList::archive(kavoro::IArchive& archive) {
    archive.version(0, "GroupList");
    if (!archive.isRestore()) {
        Container<Group>::archive(archive);
        return;
    }
    // Until the remapping registers them, the groups read are in no index (the container's
    // emptying at the start of the reading counts as indexed).
    forgetIndexes();
    try {
        Container<Group>::archive(archive);
    } catch (...) {
        indexed_ = false;
        throw;
    }
    indexed_ = false;
}

} // namespace kavoro3d
