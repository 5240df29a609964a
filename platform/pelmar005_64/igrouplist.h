#pragma once
// The one list of named groups, as modules outside the list's library see it.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kavoro {

class IContainer;
class IGroup;

class IGroupList {
public:
    static constexpr quint32 typeId = 1322082753;

    // The list as a container of groups.
    virtual IContainer* getIContainer() = 0;
    virtual const IContainer* getIContainer() const = 0;
    // The first group in list order whose name equals name under cs, or null.
    virtual IGroup* findGroupWithName(const QString& name, Qt::CaseSensitivity cs) = 0;
    virtual const IGroup* findGroupWithName(const QString& name, Qt::CaseSensitivity cs) const = 0;
    // The group of that name, made when there is none; null for "no group".
    virtual IGroup* findOrCreateWithName(const QString& name, Qt::CaseSensitivity cs) = 0;
    // The name that stands for no group.
    virtual QString getNullString() const = 0;
    virtual QStringList getAllGroupNames() const = 0;

protected:
    virtual ~IGroupList() = default;
};

} // namespace kavoro
