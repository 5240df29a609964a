#pragma once
// Conversion between SI units and oil-field units for the tables of the model description,
// and the case-blind keyword comparison of the data-file reader.
//
// Every quantity has one pair of factors: a solver value is reported in oil-field units as
// value * fieldPerSI, and an oil-field value of the description reaches the solver as about
// value * siPerField.  The two factors of a pair are not exact inverses (the psi is 6894.757 Pa
// one way and 1.450377438972831e-4 psi per Pa the other), so the description is converted with
// siPerField both ways: to oil-field units by the correctly rounded quotient, and the solver
// reads an oil-field number as the shortest decimal number that has it as its quotient
// (UnitFactor::toSI).  A dataset saved in either system then runs the same model, and a
// metric number switched to oil-field units and back is the number that was typed.

#include "ostrel005_64/vect.h"

namespace voduzavavedur {

class UnitFactor {
public:
    // Oil-field value = SI value * fieldPerSI in the solver's reports; SI value = oil-field value
    // * siPerField in its readings.
    static constexpr UnitFactor pair(double fieldPerSI, double siPerField) {
        return UnitFactor(fieldPerSI, siPerField, 1.0);
    }
    // Units that are a whole number of the SI unit (the minute): reported as SI value / siPerField.
    static constexpr UnitFactor siPerField(double siPerField) { return UnitFactor(0.0, siPerField, 1.0); }
    // The same quantity where the metric description holds it in a unit of scale SI units
    // (MPa: 1e6 Pa, cm: 0.01 m), which the solver reads as value * scale.
    constexpr UnitFactor describedIn(double scale) const { return UnitFactor(fieldPerSI_, siPerField_, scale); }

    // The SI value in oil-field units, as the solver reports it.
    constexpr double toField(double si) const { return fieldPerSI_ != 0.0 ? si * fieldPerSI_ : si / siPerField_; }
    // The oil-field number of the description for an SI value: si / siPerField, correctly rounded.
    constexpr double fieldNumber(double si) const { return si / siPerField_; }
    kavoro::DVect fieldNumber(const kavoro::DVect& si) const {
        return kavoro::DVect(fieldNumber(si.x()), fieldNumber(si.y()), fieldNumber(si.z()));
    }
    // The oil-field value of the description in SI units, as the solver reads it: of the doubles
    // whose oil-field number is field, the one with the shortest decimal text (with a scale, the
    // one whose number in the scaled metric unit has the shortest text; of two as short, the
    // one nearer to field * siPerField); where no double has that oil-field number, the rounded
    // product.  The rounded product of a short number's oil-field number need not be that
    // number again (3 m / 0.3048 * 0.3048 is not 3 m): the shortest one is, so a typed metric
    // number comes back from oil-field units as typed and a dataset saved in either system
    // runs the same model.  Set-up work (a few divisions and decimal texts), not for the
    // per-step loops.
    double toSI(double field) const;
    kavoro::DVect toSI(const kavoro::DVect& field) const;
    // What the solver reads for a value of the description held in either unit system: toSI
    // in oil-field units, value * scale in metric units.
    double read(double value, bool fieldUnits) const { return fieldUnits ? toSI(value) : value * scale_; }
    kavoro::DVect read(const kavoro::DVect& value, bool fieldUnits) const {
        return fieldUnits ? toSI(value) : value * scale_;
    }
    // A value of the description in the other unit system: to oil-field units the oil-field
    // number of its SI reading (value * scale); to metric units the number whose reading is
    // toSI(value) (with a scale, the shortest such number; the rounded quotient where none is).
    double convert(double value, bool toFieldUnits) const;

private:
    double metricNumber(double si) const;

    constexpr UnitFactor(double fieldPerSI, double siPerField, double scale)
        : fieldPerSI_(fieldPerSI), siPerField_(siPerField), scale_(scale) {}

    double fieldPerSI_;
    double siPerField_;
    double scale_;
};

namespace units {

inline constexpr double kMetresPerFoot = 0.3048;
inline constexpr double kFeetPerMetre = 3.280839895013123;   // 1 / 0.3048 to double precision
inline constexpr double kMetresPerInch = 0.0254;
inline constexpr double kInchesPerMetre = 39.37007874015748;  // 1 / 0.0254 to double precision
inline constexpr double kSquareMetresPerMilliDarcy = 9.869233e-16;
inline constexpr double kPsiPerPa = 1.450377438972831e-4;
inline constexpr double kPascalPerPsi = 6894.757;
// The psi of the stress tables, the calibration confinement and the depletion and pressure
// resets: 0.00689475 MPa, a rounder psi than the magnitudes' 6894.757 Pa.
inline constexpr double kMegapascalsPerRoundedPsi = 0.00689475;
inline constexpr double kRoundedPsiPerMegapascal = 145.0378911491;
inline constexpr double kPascalsPerMegapascal = 1.0e6;
inline constexpr double kSecondsPerMinute = 60.0;
inline constexpr double kCubicMetresPerSecondPerBarrelPerMinute = 0.0026497882;
inline constexpr double kKgPerM3PerLbPerGal = 119.826427;
inline constexpr double kRadiansPerDegree = 0.017453292519943295;   // pi / 180 to double precision

// m [ft]; also the Carter leak-off coefficients of the rocks and the fluids m/s^0.5 [ft/s^0.5],
// and the fluids' non-Darcy inertial factor and coefficient of thermal expansion, which the
// solver reads with the foot.
inline constexpr UnitFactor Length = UnitFactor::pair(kFeetPerMetre, kMetresPerFoot);
// m [in]: perforation diameters and apertures.
inline constexpr UnitFactor SmallLength = UnitFactor::pair(kInchesPerMetre, kMetresPerInch);
// 1/m [1/ft]: a value per metre is 0.3048 times as large per foot.
inline constexpr UnitFactor InverseLength = UnitFactor::pair(kMetresPerFoot, kFeetPerMetre);
// Pa [psi].
inline constexpr UnitFactor Pressure = UnitFactor::pair(kPsiPerPa, kPascalPerPsi);
// MPa [psi]: the stress magnitudes, strengths and moduli that the solver reads times 1e6 in
// metric units and times 6894.757 in oil-field units.
inline constexpr UnitFactor PressureMPa = Pressure.describedIn(kPascalsPerMegapascal);
// MPa [psi] read as MPa: the stress column of the conductivity tables and the calibration
// confinement, times 0.00689475 in oil-field units.
inline constexpr UnitFactor StressTableMPa = UnitFactor::pair(kRoundedPsiPerMegapascal, kMegapascalsPerRoundedPsi);
// Pa [psi] with the same rounded psi: the depletion's pressure drop and the pressure resets.
inline constexpr UnitFactor RoundedPressure =
    UnitFactor::pair(kRoundedPsiPerMegapascal / kPascalsPerMegapascal, kMegapascalsPerRoundedPsi * kPascalsPerMegapascal);
// Pa/m [psi/ft] of the pressure resets: 0.02262057086614173 MPa/m per psi/ft.
inline constexpr UnitFactor RoundedPressureGradient =
    UnitFactor::pair(kRoundedPsiPerMegapascal / kPascalsPerMegapascal * kMetresPerFoot, 0.02262057086614173 * kPascalsPerMegapascal);
// kg/m3 [lb/ft3].
inline constexpr UnitFactor RockDensity = UnitFactor::pair(0.062427961, 16.0184633);
// kg/m3 [lb/gal]: fluid densities and proppant concentrations of the pumping rows.
inline constexpr UnitFactor FluidDensity = UnitFactor::pair(0.0083454045, kKgPerM3PerLbPerGal);
// m2 [mD].
inline constexpr UnitFactor Permeability = UnitFactor::pair(1.013249966e15, kSquareMetresPerMilliDarcy);
// W/(m K) [BTU/(h ft F)].
inline constexpr UnitFactor ThermalConductivity = UnitFactor::pair(0.577789, 1.73074);
// J/(kg K) [BTU/(lb F)].
inline constexpr UnitFactor SpecificHeat = UnitFactor::pair(2.38846e-4, 4186.8);
// 1/C [1/F]: a rock's coefficient of thermal expansion per degree Celsius is 1.8 times the
// same coefficient per degree Fahrenheit (a coefficient, not a temperature: no offset of 32).
// A fluid's is read with the foot (Length).
inline constexpr UnitFactor ThermalExpansion = UnitFactor::siPerField(1.8);
// Pa/m [psi/ft]: the fluid's pressure gradient.
inline constexpr UnitFactor PressureGradient = UnitFactor::pair(kPsiPerPa * kMetresPerFoot, 22620.5709);
// MPa/m [psi/ft]: the model's stress gradients, read with the rounded psi.
inline constexpr UnitFactor StressGradient =
    UnitFactor::pair(kPsiPerPa * kMetresPerFoot, kMegapascalsPerRoundedPsi * kFeetPerMetre * kPascalsPerMegapascal)
        .describedIn(kPascalsPerMegapascal);
// GPa/m [psi/ft]: joint stiffnesses.
inline constexpr UnitFactor JointStiffness =
    UnitFactor::pair(kPsiPerPa * kMetresPerFoot, 22620.5709).describedIn(1.0e9);
// Pa m^0.5 [psi in^0.5].
inline constexpr UnitFactor FractureToughness = UnitFactor::pair(9.100477437e-4, 1098.843447);
// Pa s^n [lbf s^n/ft2].
inline constexpr UnitFactor FlowConsistency = UnitFactor::pair(0.02088543423, 47.88025898);
// Pa s [cP].
inline constexpr UnitFactor Viscosity = UnitFactor::pair(1000.0, 0.001);
// s [min].
inline constexpr UnitFactor Time = UnitFactor::siPerField(kSecondsPerMinute);
// m3/s [bbl/min].
inline constexpr UnitFactor FlowRate = UnitFactor::pair(377.38864623, kCubicMetresPerSecondPerBarrelPerMinute);
// kg/m2 [lb/ft2].
inline constexpr UnitFactor ArealConcentration = UnitFactor::pair(0.20481614362252176, 4.882427636383049);
// m3 [mD ft]: fracture conductivity, a permeability times a width.
inline constexpr UnitFactor Conductivity =
    UnitFactor::pair(3324310912073490.5, kSquareMetresPerMilliDarcy * kMetresPerFoot);
// m3 [bbl]: a pumping row's fluid volume.  The barrel of the pumping rate: a rate in bbl/min
// pumped for minutes gives barrels, in both unit systems the same volume.
inline constexpr UnitFactor FluidVolume =
    UnitFactor::pair(377.38864623 / kSecondsPerMinute, kCubicMetresPerSecondPerBarrelPerMinute * kSecondsPerMinute);
// m3 [ft3]: the proppant fines volume of a batch step.
inline constexpr UnitFactor Volume = UnitFactor::pair(35.31466672148859, 0.028316846592);

// Lattice resolutions: cm [ft].
inline constexpr UnitFactor Resolution = Length.describedIn(0.01);
// Proppant particle diameters: mm [in].
inline constexpr UnitFactor ParticleDiameter = SmallLength.describedIn(0.001);

// Temperatures: C [F], the one quantity with an offset.  The oil-field number of a temperature
// is celsius * 1.8 + 32 correctly rounded; the solver reads a Fahrenheit number as the Celsius
// number with the shortest decimal text whose oil-field number it is, as UnitFactor::toSI.
double fahrenheitFromCelsius(double celsius);
double celsiusFromFahrenheit(double fahrenheit);
double convertTemperature(double value, bool toFieldUnits);

} // namespace units

// Compares two zero-terminated texts byte by byte with 'A' to 'Z' taken as 'a' to 'z': 0 when
// they are equal that way, otherwise the sign of the first differing byte of a minus that of b
// (bytes as unsigned values).  A null pointer counts as the empty text.
int compareStringNoCase(const char* a, const char* b);

} // namespace voduzavavedur
