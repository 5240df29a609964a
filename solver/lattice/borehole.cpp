/*
 * Boreholes keep SI values; each getter converts on the way out and leaves the field untouched.
 */
#include "lattice/borehole.h"

#include "lattice/imperialunits.h"

namespace voduzavavedur {

Borehole::~Borehole() = default;

// The bool does not hide the namespace, since lookup before :: ignores variables.
double Borehole::getPressure(bool imperial) const { return imperial::pressure(pressure, imperial); }

double Borehole::getRadius(bool imperial) const { return imperial::scaled(radius, imperial, imperial::kFeetPerMetre); }

double Borehole::getInjectionRate(bool imperial) const { return imperial::flowRate(injectionRate, imperial); }

} // namespace voduzavavedur
