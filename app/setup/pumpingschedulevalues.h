#pragma once
// The names that the pumping-schedule dialogs' combo boxes offer.

#include <QStringList>

namespace voduzavavedur {
class ModelData;
} // namespace voduzavavedur

// The proppant volume of a schedule's totals as the tables show it.  The totals take it as
// mean concentration x fluid volume / particle density: in oil-field units that is a
// concentration in lb/gal, a volume in barrels and a density in lb/ft3, and the gallons of a
// cubic foot make it barrels, as the fluid volume beside it is.
double shownProppantVolume(double proppantVolume, bool fieldUnits);

// The names of the model's fluids and of its rock materials, in the order of their tables.
QStringList fluidNames(const voduzavavedur::ModelData& model);
QStringList rockNames(const voduzavavedur::ModelData& model);
