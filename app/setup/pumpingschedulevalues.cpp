/*
 * Scales a proppant total for display and collects the names in the model's fluid and rock tables.
 */
#include "pumpingschedulevalues.h"

#include "modeldata/modeldata.h"

// Only oil-field values are scaled: 2 becomes about 14.96, while otherwise 2 stays 2.
double shownProppantVolume(double proppantVolume, bool fieldUnits) {
    constexpr double kGallonsPerCubicFoot = 7.480519480519481;
    return fieldUnits ? proppantVolume * kGallonsPerCubicFoot : proppantVolume;
}

QStringList fluidNames(const voduzavavedur::ModelData& model) {
    QStringList names;
    for (const auto& [name, fluid] : model.fluidProperties) names << QString::fromStdString(name);
    return names;
}

QStringList rockNames(const voduzavavedur::ModelData& model) {
    QStringList names;
    for (const auto& [name, rock] : model.rockProperties) names << QString::fromStdString(name);
    return names;
}
