#pragma once
// The common face of the cell spaces that contact detection uses: the signals a cell space
// emits after one of its tuning values changed and the slots through which it is steered.
// It holds nothing and implements nothing; concrete cell spaces implement every slot.

#include "core/idomain.h"

#include <QObject>

namespace didodave {

class CellBase : public QObject {
    Q_OBJECT
public:
    explicit CellBase(QObject* parent = nullptr) : QObject(parent) {}

signals:
    void mapTolConstChanged(const double& d);
    void mapTolExtentChanged(const double& d);
    void mapTolVelocityChanged(const double& d);
    void maxDirtyFractionChanged(float f);
    void domainConnectedChanged(bool b);

public slots:
    virtual void setExtent(kavoro3d::DExtent e) = 0;
    virtual void clear() = 0;
    virtual void setMapTolConst(double e) = 0;
    virtual void setMapTolExtent(double e) = 0;
    virtual void setMapTolVelocity(double e) = 0;
    virtual void resetMapTolerances() = 0;
    virtual void setMaxDirtyFraction(float f) = 0;
    virtual void setDomainConnected(bool b) = 0;
    virtual void validate(bool canChange) = 0;
    virtual void minDistanceChanged() = 0;
};

} // namespace didodave

namespace kavoro3d {
using didodave::CellBase;
}
