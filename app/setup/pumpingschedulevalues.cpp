#include "pumpingschedulevalues.h"

#include "modeldata/modeldata.h"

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
