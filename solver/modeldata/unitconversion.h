#pragma once
// Conversion between SI units and oil-field units for the tables of the model description,
// and the case-blind keyword comparison of the data-file reader.
//
// Every quantity has exactly one factor.  Converting one way multiplies by it and converting
// back divides by the same number, and each conversion of the description picks, of the
// doubles nearest to its result, one that converts back to where it came from: a value taken
// to oil-field units and back (or the other way round, as every save of an oil-field model
// does) comes back as it was instead of drifting with each save.  Where a unit is defined exactly by an SI value (the foot, the inch, the minute,
// the millidarcy, the IT British thermal unit per pound and degree) the factor is that
// definition, so that readers that multiply oil-field values by it get the same SI number.

#include <cmath>
#include <limits>

namespace voduzavavedur {

class UnitFactor {
public:
    // Oil-field value = SI value * factor.
    static constexpr UnitFactor fieldPerSI(double factor) { return UnitFactor(factor, false); }
    // SI value = oil-field value * factor.
    static constexpr UnitFactor siPerField(double factor) { return UnitFactor(factor, true); }

    // The SI value in oil-field units.
    constexpr double toField(double si) const { return factorIsSIPerField_ ? si / factor_ : si * factor_; }
    // The oil-field value in SI units.
    constexpr double toSI(double field) const { return factorIsSIPerField_ ? field * factor_ : field / factor_; }
    // toField when toFieldUnits is set, toSI otherwise, for the values of the model
    // description: the result converts back to value exactly wherever a double allows it
    // (convertInvertibly).
    double convert(double value, bool toFieldUnits) const;

private:
    constexpr UnitFactor(double factor, bool factorIsSIPerField)
        : factor_(factor), factorIsSIPerField_(factorIsSIPerField) {}

    double factor_;
    bool factorIsSIPerField_;
};

namespace units {

inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kFeetPerMetre = 3.280839895013123;   // 1 / 0.3048 to double precision
inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kSquareMetresPerMilliDarcy = 9.869233e-16;
inline constexpr double kPsiPerPa = 1.450377438972831e-4;   // the system's psi of 6894.757 Pa
inline constexpr double kPascalPerPsi = 6894.757;
inline constexpr double kPascalsPerMegapascal = 1.0e6;
inline constexpr double kSecondsPerMinute = 60.0;
inline constexpr double kCubicMetresPerSecondPerBarrelPerMinute = 0.0026497882;
inline constexpr double kKgPerM3PerLbPerGal = 119.826427;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;   // pi / 180 to double precision

// m [ft]; also the Carter leak-off coefficient m/s^0.5 [ft/s^0.5].
inline constexpr UnitFactor Length = UnitFactor::siPerField(kMetresPerFoot);
// m [in]: perforation diameters and apertures.
inline constexpr UnitFactor SmallLength = UnitFactor::siPerField(kMetresPerInch);
// 1/m [1/ft]: a value per metre is 0.3048 times as large per foot.
inline constexpr UnitFactor InverseLength = UnitFactor::fieldPerSI(kMetresPerFoot);
// Pa [psi].
inline constexpr UnitFactor Pressure = UnitFactor::fieldPerSI(kPsiPerPa);
// MPa [psi]: the same psi as Pressure, so that a stress in MPa and the same stress in Pa give
// one value in psi.
inline constexpr UnitFactor PressureMPa = UnitFactor::fieldPerSI(1.0e6 * kPsiPerPa);
// kg/m3 [lb/ft3].
inline constexpr UnitFactor RockDensity = UnitFactor::fieldPerSI(0.062427961);
// kg/m3 [lb/gal]: fluid densities and proppant concentrations of the pumping rows.
inline constexpr UnitFactor FluidDensity = UnitFactor::fieldPerSI(0.0083454045);
// m2 [mD].
inline constexpr UnitFactor Permeability = UnitFactor::siPerField(kSquareMetresPerMilliDarcy);
// W/(m K) [BTU/(h ft F)].
inline constexpr UnitFactor ThermalConductivity = UnitFactor::fieldPerSI(0.577789);
// J/(kg K) [BTU/(lb F)].
inline constexpr UnitFactor SpecificHeat = UnitFactor::siPerField(4186.8);
// 1/C [1/F]: a coefficient per degree Celsius is 1.8 times the same coefficient per degree
// Fahrenheit.  It is a coefficient, not a temperature, so no offset of 32 enters.
inline constexpr UnitFactor ThermalExpansion = UnitFactor::siPerField(1.8);
// Pa/m [psi/ft]: pressure gradients.
inline constexpr UnitFactor PressureGradient = UnitFactor::fieldPerSI(kPsiPerPa * kMetresPerFoot);
// MPa/m [psi/ft]: stress gradients.
inline constexpr UnitFactor StressGradient = UnitFactor::fieldPerSI(1.0e6 * kPsiPerPa * kMetresPerFoot);
// GPa/m [psi/ft]: joint stiffnesses.
inline constexpr UnitFactor JointStiffness = UnitFactor::fieldPerSI(1.0e9 * kPsiPerPa * kMetresPerFoot);
// Pa m^0.5 [psi in^0.5].
inline constexpr UnitFactor FractureToughness = UnitFactor::fieldPerSI(9.100477437e-4);
// Pa s^n [lbf s^n/ft2].
inline constexpr UnitFactor FlowConsistency = UnitFactor::fieldPerSI(0.02088543423);
// Pa s [cP].
inline constexpr UnitFactor Viscosity = UnitFactor::fieldPerSI(1000.0);
// s [min].
inline constexpr UnitFactor Time = UnitFactor::siPerField(60.0);
// m3/s [bbl/min].
inline constexpr UnitFactor FlowRate = UnitFactor::fieldPerSI(377.38864623);
// kg/m2 [lb/ft2].
inline constexpr UnitFactor ArealConcentration = UnitFactor::fieldPerSI(0.20481614362252176);
// m3 [mD ft]: fracture conductivity, a permeability times a width.
inline constexpr UnitFactor Conductivity = UnitFactor::siPerField(kSquareMetresPerMilliDarcy * kMetresPerFoot);

// Lattice resolutions: cm [ft].
inline constexpr UnitFactor Resolution = UnitFactor::fieldPerSI(0.01 / kMetresPerFoot);
// Proppant particle diameters: mm [in].
inline constexpr UnitFactor ParticleDiameter = UnitFactor::fieldPerSI(0.001 / kMetresPerInch);

// Temperatures: C [F], the one quantity with an offset.
inline constexpr double fahrenheitFromCelsius(double celsius) { return celsius * 1.8 + 32.0; }
inline constexpr double celsiusFromFahrenheit(double fahrenheit) { return (fahrenheit - 32.0) / 1.8; }

} // namespace units

// The length of the shortest decimal text that reads back as value.
int shortestDecimalLength(double value);

// there(value), or of the doubles up to four steps from it the one that back takes to value
// again; of several such, the one with the shortest decimal text (a number typed or read from
// a file rather than one rounded on the way).  Each conversion rounds, so a value taken to the
// other unit system and back would otherwise come back a unit in the last place away, and the
// description would drift with every switch and every save; chosen this way it comes back as
// it was, and a reader that converts with back gets the value the other system holds.
template <class There, class Back>
double convertInvertibly(double value, There there, Back back) {
    const double raw = there(value);
    if (!std::isfinite(raw)) return raw;
    double best = raw;
    int bestLength = back(raw) == value ? shortestDecimalLength(raw) : std::numeric_limits<int>::max();
    double above = raw;
    double below = raw;
    for (int step = 0; step < 4; ++step) {
        above = std::nextafter(above, std::numeric_limits<double>::infinity());
        below = std::nextafter(below, -std::numeric_limits<double>::infinity());
        for (const double candidate : {above, below}) {
            if (back(candidate) != value) continue;
            const int length = shortestDecimalLength(candidate);
            if (length < bestLength) {
                best = candidate;
                bestLength = length;
            }
        }
    }
    return best;
}

// Compares two zero-terminated texts byte by byte with 'A' to 'Z' taken as 'a' to 'z': 0 when
// they are equal that way, otherwise the sign of the first differing byte of a minus that of b
// (bytes as unsigned values).  A null pointer counts as the empty text.
int compareStringNoCase(const char* a, const char* b);

} // namespace voduzavavedur
