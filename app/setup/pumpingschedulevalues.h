#pragma once
// The names that the pumping-schedule dialogs' combo boxes offer.

#include <QStringList>

namespace voduzavavedur {
class ModelData;
} // namespace voduzavavedur

// The names of the model's fluids and of its rock materials, in the order of their tables.
QStringList fluidNames(const voduzavavedur::ModelData& model);
QStringList rockNames(const voduzavavedur::ModelData& model);
