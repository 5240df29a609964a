/*
 * Lists and dispatches its single check through one shared constant, so the name a caller is given
 * and the name test accepts cannot drift apart.
 */
#include "kernel/regressiontest.h"

#include "facade/latticeinterface.h"

namespace voduzavavedur {

namespace {
const QString kAverageAperture = QStringLiteral("average aperture");
}

QStringList Test::names() { return {kAverageAperture}; }

QString Test::test(const QString& name, ModelData* model) {
    if (name == kAverageAperture) return averageAperture(model);
    return {};
}

QString Test::averageAperture(ModelData*) {
    const LatticeInterface* facade = LatticeInterface::me_;
    // The pointer is tested first, so getGlobal is not called through a null facade.
    if (facade == nullptr || facade->getGlobal() == nullptr)
        return QStringLiteral("You need to start a simulation before running this tool.");
    return {};
}

} // namespace voduzavavedur
