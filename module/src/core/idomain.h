#pragma once
// The model's domain as hosts and panels see them: the box, the boundary condition of each
// direction and their change signals (declared here, emitted by the domain object).

#include "ostrel005_64/cube.h"

#include <QStringList>
#include <QtGlobal>

class QObject;

namespace kavoro3d {

using DExtent = kavoro::Cube<double>;

class IDomain {
public:
    virtual const QObject* getObject() const = 0;
    virtual DExtent getDomainExtent() const = 0;
    // dof 0, 1 or 2 (x, y, z).
    virtual qint32 getCondition(quint8 dof) const = 0;
    // "Stop", "Reflect", "Destroy", "Periodic", in the order of the condition values.
    virtual QStringList getConditionNames() const = 0;
    virtual void setDomainExtent(const DExtent& e) = 0;
    // A dof above 2 stands for 2.
    virtual void setCondition(quint8 dof, qint32 condition) = 0;

    // Signals.
    virtual void domainExtentChanged(const DExtent& e) = 0;
    virtual void conditionChanged(quint8 dof, qint32 condition) = 0;

protected:
    ~IDomain() = default;
};

} // namespace kavoro3d

#include <QtPlugin>
Q_DECLARE_INTERFACE(kavoro3d::IDomain, "IDomain")
