#pragma once
// The fixed factors by which the element interfaces report oil-field values.  They are
// multiplied in as given, so that exports match the values users know from earlier runs.

#include "modeldata/unitconversion.h"
#include "ostrel005_64/vect.h"

namespace voduzavavedur::imperial {

// m -> ft.
inline constexpr double kFeetPerMetre = units::kFeetPerMetre;
// m/s -> ft/s: velocities use the shorter factor.
inline constexpr double kFeetPerSecondPerMetrePerSecond = 3.28084;
// m -> in (displacements and apertures): 1 / 0.0254 to double precision.
inline constexpr double kInchesPerMetre = 1.0 / units::kMetresPerInch;
// N -> lbf.
inline constexpr double kPoundsForcePerNewton = 0.2248089;

// value, or value * factor when imperial.
inline constexpr double scaled(double value, bool imperial, double factor) { return imperial ? value * factor : value; }
inline constexpr kavoro::DVect scaled(const kavoro::DVect& value, bool imperial, double factor) {
    return imperial ? value * factor : value;
}
// Pa -> psi when imperial.
inline constexpr double pressure(double pa, bool imperial) { return imperial ? units::Pressure.toField(pa) : pa; }
// m3/s -> bbl/min when imperial.
inline constexpr double flowRate(double m3PerS, bool imperial) { return imperial ? units::FlowRate.toField(m3PerS) : m3PerS; }
// Degrees C -> degrees F when imperial.
inline constexpr double temperature(double celsius, bool imperial) { return imperial ? celsius * 1.8 + 32.0 : celsius; }

} // namespace voduzavavedur::imperial
