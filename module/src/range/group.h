#pragma once
// A group: a named set of model objects, kept in the group list.  What is here is the part the
// group list's container relies on (identity, name, list link and record); memberships and
// the lookups by name come with the groups themselves.

#include "pelmar005_64/link.h"
#include "pelmar005_64/thing.h"

#include <QString>

namespace kavoro {
class IArchive;
class IContainer;
}

namespace kavoro3d {

class Group : public kavoro::ThingID, public kavoro::Link<Group> {
public:
    static constexpr kavoro::TType type_ = 1322077500;

    // A group of the given name with id 0, in no list.
    explicit Group(const QString& name = QString()) : name_(name) {}
    ~Group() override;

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
    // The record "Group": id and name.
    void archive(kavoro::IArchive& archive) override;

private:
    QString name_;
};

} // namespace kavoro3d
