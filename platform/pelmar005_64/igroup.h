#pragma once
// A named group of model objects, as objects and ranges see it.

#include <QString>
#include <QtGlobal>

namespace kavoro {

class IThing;

class IGroup {
public:
    static constexpr quint32 typeId = 1322077541;

    // The group as a model object.
    virtual const IThing* getIThing() const = 0;
    virtual IThing* getIThing() = 0;
    virtual QString getName() const = 0;
    // True when other is this group, or, unless cs is case-sensitive, a group whose name
    // equals this one's apart from case.
    virtual bool check(const IGroup* other, Qt::CaseSensitivity cs) const = 0;

protected:
    virtual ~IGroup() = default;
};

} // namespace kavoro
