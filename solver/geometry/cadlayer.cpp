#include "geometry/cadlayer.h"

#include <algorithm>
#include <cfloat>

namespace voduzavavedur {

// A new layer's running maximum is the smallest positive double, the value the layer import
// gives every layer it creates.
CADLayer::CADLayer(const QString& name, const QString& seamMaterial, qint64 reservedValue, int type,
                   int excavationState)
    : name(name), type(type), reservedValue(reservedValue), excavationState(excavationState),
      seamMaterial(seamMaterial), runningMaximum_(DBL_MIN) {}

CADLayer::~CADLayer() = default;

double CADLayer::raiseRunningMaximum(const double& value) {
    runningMaximum_ = std::max(runningMaximum_, value);
    return runningMaximum_;
}

} // namespace voduzavavedur
