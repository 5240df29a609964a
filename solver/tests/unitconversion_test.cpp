// Conversion of the model description's tables between SI and oil-field units, and the
// case-blind keyword comparison.

#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace unitconversion_test {

using namespace voduzavavedur;

// Steps between two doubles on the line of representable values (0 when equal).
std::int64_t ulpDistance(double a, double b) {
    // Maps a double to an integer that rises with its value. Positive doubles already order like
    // their bits, but negative ones order backwards, so their bits are subtracted from the
    // smallest integer. Both zeros map to 0, and the smallest negative double, whose bits are the
    // minimum plus 1, maps to -1, right below them.
    const auto ordered = [](double x) {
        std::int64_t bits;
        // Copying the bytes reads the representation without breaking the aliasing rules, as a
        // pointer cast would.
        std::memcpy(&bits, &x, sizeof bits);
        return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
    };
    const std::int64_t d = ordered(a) - ordered(b);
    return d < 0 ? -d : d;
}

// A value typed in metric units and switched to oil-field units and back comes back exactly;
// one typed in oil-field units comes back from metric units as it was, or one unit in the last
// place away where no metric number has it as its oil-field number (a factor below 1 takes
// neighbouring doubles to every other oil-field double only).
constexpr std::int64_t kFieldRoundTripUlps = 1;

// A number as a user types it: up to maxDigits significant digits, in a decade of range.
double shortDecimal(std::mt19937_64& generator, int maxDigits, int lowestDecade, int highestDecade) {
    // Draws the number of digits first, so short numbers come up as often as long ones. Three
    // digits give a lowest of 100 and a mantissa from 100 to 999; the mantissa is never zero. The
    // decade scales this integer, so twelve digits with decade 20 reach almost 1e32.
    const int digits = std::uniform_int_distribution<int>(1, maxDigits)(generator);
    const auto lowest = static_cast<std::int64_t>(std::pow(10.0, digits - 1));
    const std::int64_t mantissa = std::uniform_int_distribution<std::int64_t>(lowest, 10 * lowest - 1)(generator);
    const int decade = std::uniform_int_distribution<int>(lowestDecade, highestDecade)(generator);
    // Builds the decimal text and parses it, for example "-123e-5", which gives the double nearest
    // to the typed number. Multiplying by a power of ten could round more than once and miss that
    // double, and the exact comparisons would then test a number nobody typed.
    const std::string text = (generator() % 2 == 0 ? "-" : "") + std::to_string(mantissa) + "e" + std::to_string(decade);
    return std::strtod(text.c_str(), nullptr);
}

// Any double of long mantissa, over many decades.
double anyDouble(std::mt19937_64& generator) {
    // Here the rounding of the product does no harm, since any double will do; the magnitude runs
    // from 1e-20 to about 1e21 and is never zero.
    const double mantissa = std::uniform_real_distribution<double>(1.0, 10.0)(generator);
    const int decade = std::uniform_int_distribution<int>(-20, 20)(generator);
    return (generator() % 2 == 0 ? 1.0 : -1.0) * mantissa * std::pow(10.0, decade);
}

using Slot = std::function<double&(ModelData&)>;

// The single records of every converted table; a slot reaches one double of them.
RockProperty& rock(ModelData& m) { return m.rockProperties["sandstone"]; }
// The subscript creates the record at first access and finds the same one later, so a slot works
// on an empty model and reads back what it wrote.
FluidProperty& fluid(ModelData& m) { return m.fluidProperties["slickwater"]; }
// The schedule starts without rows, and front() of an empty list is undefined, so the first access
// adds one row.
InjectionRate& pumpRow(ModelData& m) {
    auto& rows = m.pumpingSchedules["main"].rows;
    if (rows.empty()) rows.resize(1);
    return rows.front();
}
ClusterDesign& design(ModelData& m) { return m.clusterDesigns["standard"]; }
ConductivityCurve& curve(ModelData& m) {
    auto& curves = m.conductivityCurves["sand"];
    // The curve gets one point as well, because two of the slots reach into points.first().
    if (curves.isEmpty()) curves.append(ConductivityCurve{0.0, {{0.0, 0.0}}});
    return curves.first();
}

// The member may be a whole path, such as permeabilityK2.x() or points.first().second, since it is
// pasted behind the record call. The explicit double& return type makes the slot refer to the
// model's own number; a deduced type would be a copy. The record is looked up anew at each call,
// so a slot holds no reference into a model and can serve several models in turn.
#define DOUBLE_AT(record, member) Slot([](ModelData& m) -> double& { return record(m).member; })

// Every double of the records, converted or not.
std::vector<Slot> everyDouble() {
    // Members that the conversion must leave alone, such as Poisson's ratio, belong in the list
    // too: they have to come back unchanged just as the converted ones do. The cluster joint's
    // aperture is missing because it is a Distribution and not a plain double; the round-trip test
    // handles it separately. A new double in one of these records has to be added here by hand.
    return {
        DOUBLE_AT(rock, density), DOUBLE_AT(rock, youngsModulus), DOUBLE_AT(rock, youngsModulusStdDev), DOUBLE_AT(rock, poissonsRatio),
        DOUBLE_AT(rock, ucs), DOUBLE_AT(rock, ucsStdDev), DOUBLE_AT(rock, tensileStrength), DOUBLE_AT(rock, tensileStrengthStdDev),
        DOUBLE_AT(rock, damping), DOUBLE_AT(rock, frictionAngle), DOUBLE_AT(rock, permeability), DOUBLE_AT(rock, porosity),
        DOUBLE_AT(rock, thermalConductivity), DOUBLE_AT(rock, specificHeat), DOUBLE_AT(rock, thermalExpansionCoefficient),
        DOUBLE_AT(rock, fractureToughness), DOUBLE_AT(rock, fractureToughnessStdDev), DOUBLE_AT(rock, anisotropyDipAngle),
        DOUBLE_AT(rock, anisotropyDipDirection), DOUBLE_AT(rock, anisotropyYoungsModulus),
        DOUBLE_AT(rock, anisotropyTensileStrength), DOUBLE_AT(rock, permeabilityK1.x()), DOUBLE_AT(rock, permeabilityK1.y()),
        DOUBLE_AT(rock, permeabilityK1.z()), DOUBLE_AT(rock, permeabilityK2.x()), DOUBLE_AT(rock, permeabilityK2.y()),
        DOUBLE_AT(rock, permeabilityK2.z()), DOUBLE_AT(rock, permeabilityK3.x()), DOUBLE_AT(rock, permeabilityK3.y()),
        DOUBLE_AT(rock, permeabilityK3.z()), DOUBLE_AT(rock, flatJointFrictionAngle), DOUBLE_AT(rock, biotsCoefficient),
        DOUBLE_AT(rock, youngsModulusSpatialStdDev), DOUBLE_AT(rock, fractureToughnessSpatialStdDev),
        DOUBLE_AT(rock, ucsSpatialStdDev), DOUBLE_AT(rock, tensileStrengthSpatialStdDev), DOUBLE_AT(rock, carterLeakOffCoefficient),
        DOUBLE_AT(rock, carterSpurtLossCoefficient),
        DOUBLE_AT(fluid, density), DOUBLE_AT(fluid, bulkModulus), DOUBLE_AT(fluid, conductivityFactor),
        DOUBLE_AT(fluid, thermalConductivity), DOUBLE_AT(fluid, specificHeat), DOUBLE_AT(fluid, thermalExpansionCoefficient),
        DOUBLE_AT(fluid, flowConsistencyIndex), DOUBLE_AT(fluid, flowBehaviorIndex), DOUBLE_AT(fluid, flowConsistencyIndexStdDev),
        DOUBLE_AT(fluid, flowBehaviorIndexStdDev), DOUBLE_AT(fluid, lowerBoundViscosity), DOUBLE_AT(fluid, upperBoundViscosity),
        DOUBLE_AT(fluid, viscosity), DOUBLE_AT(fluid, viscosityStdDev), DOUBLE_AT(fluid, inertialFactor),
        DOUBLE_AT(fluid, carterLeakOffCoefficient), DOUBLE_AT(fluid, carterSpurtLossCoefficient),
        DOUBLE_AT(pumpRow, startTime), DOUBLE_AT(pumpRow, finishTime), DOUBLE_AT(pumpRow, initialRate), DOUBLE_AT(pumpRow, finalRate),
        DOUBLE_AT(pumpRow, initialProppantConcentration), DOUBLE_AT(pumpRow, finalProppantConcentration),
        DOUBLE_AT(pumpRow, fluidVolume), DOUBLE_AT(pumpRow, reservedFactor),
        DOUBLE_AT(design, cluster.radius), DOUBLE_AT(design, cluster.cylinderLength), DOUBLE_AT(design, cluster.perforationDiameter),
        DOUBLE_AT(design, cluster.perforationFactor), DOUBLE_AT(design, cluster.dischargeCoefficient),
        DOUBLE_AT(design, cluster.originEast), DOUBLE_AT(design, jointRadiusFactor), DOUBLE_AT(design, joint.tensileStrength),
        DOUBLE_AT(design, joint.cohesion), DOUBLE_AT(design, joint.friction), DOUBLE_AT(design, joint.normalStiffness),
        DOUBLE_AT(design, joint.gap),
        DOUBLE_AT(curve, concentration), DOUBLE_AT(curve, points.first().first), DOUBLE_AT(curve, points.first().second),
    };
}

// Values with long mantissas spread over many decades, none of them a power of two.
double awkward(std::size_t k) {
    // For k = 3 the mantissa is 3.1213 / 3 = 1.0404 and the exponent 21 - 11 = 10, so about
    // 1.04e10. As 7 and 23 have no common factor, 23 successive values of k meet each exponent
    // from -11 to 11 once. The remainder is cast to int before 11 is taken off, because an
    // unsigned subtraction would wrap for remainders below 11.
    return (1.0 + 0.7071067811865476 * static_cast<double>(k)) / 3.0 *
           std::pow(10.0, static_cast<double>(static_cast<int>((k * 7) % 23) - 11));
}

TEST(UnitConversion, EveryTableComesBackFromTheOtherUnitSystem) {
    // The seed is fixed, so a failing value turns up again on the next run with the same standard
    // library.
    std::mt19937_64 generator(20250107);
    // The two directions have different guarantees, so each starts from a fresh model with its own
    // kind of numbers.
    for (const bool toFieldFirst : {true, false}) {
        SCOPED_TRACE(toFieldFirst ? "SI to field units and back" : "field units to SI and back");
        ModelData model;
        const std::vector<Slot> members = everyDouble();
        // Typed metric numbers are short; oil-field numbers converted from SI are not.
        const auto value = [&](std::size_t k) { return toFieldFirst ? shortDecimal(generator, 9, -8, 8) : awkward(k); };
        std::vector<double> original;
        // The assignment yields the stored double, which is kept as the original. The whole model
        // is filled before any conversion, so a conversion that mixes up two members shows as a
        // wrong value in one of them.
        for (std::size_t k = 0; k < members.size(); ++k) original.push_back(members[k](model) = value(k));
        // Index 99 lies beyond the indices of the slots, so the aperture gets a number of its own
        // from awkward().
        const double aperture = value(99);
        design(model).joint.aperture = Distribution(aperture, 0.3, "Uniform");

        // The two calls are exact opposites. Calling the same direction twice would scale the
        // values twice, as a later test shows.
        model.convertTables(toFieldFirst);
        model.convertTables(!toFieldFirst);

        // Metric numbers of up to nine digits must return bit for bit; numbers starting in
        // oil-field units may land on a neighbouring double.
        const std::int64_t allowed = toFieldFirst ? 0 : kFieldRoundTripUlps;
        for (std::size_t k = 0; k < members.size(); ++k)
            EXPECT_LE(ulpDistance(members[k](model), original[k]), allowed)
                << "slot " << k << ": " << members[k](model) << " from " << original[k];
        EXPECT_LE(ulpDistance(design(model).joint.aperture.val(), aperture), allowed);
    }
}

// Every factor of the table.
struct NamedFactor {
    // Printed through SCOPED_TRACE, as the factor itself carries no readable label into a failure
    // message.
    const char* name;
    UnitFactor factor;
};

// The list is kept by hand, and the next test loops over it: a factor left out here gets no
// round-trip check of its own.
const NamedFactor kFactors[] = {
    {"Length", units::Length}, {"SmallLength", units::SmallLength}, {"InverseLength", units::InverseLength},
    {"Pressure", units::Pressure}, {"PressureMPa", units::PressureMPa}, {"StressTableMPa", units::StressTableMPa},
    {"RoundedPressure", units::RoundedPressure}, {"RoundedPressureGradient", units::RoundedPressureGradient},
    {"RockDensity", units::RockDensity}, {"FluidDensity", units::FluidDensity},
    {"Permeability", units::Permeability}, {"ThermalConductivity", units::ThermalConductivity},
    {"SpecificHeat", units::SpecificHeat}, {"ThermalExpansion", units::ThermalExpansion},
    {"PressureGradient", units::PressureGradient}, {"StressGradient", units::StressGradient},
    {"JointStiffness", units::JointStiffness}, {"FractureToughness", units::FractureToughness},
    {"FlowConsistency", units::FlowConsistency}, {"Viscosity", units::Viscosity}, {"Time", units::Time},
    {"FlowRate", units::FlowRate}, {"ArealConcentration", units::ArealConcentration},
    {"Conductivity", units::Conductivity}, {"Volume", units::Volume}, {"FluidVolume", units::FluidVolume}, {"Resolution", units::Resolution},
    {"ParticleDiameter", units::ParticleDiameter},
};

// Converted to oil-field units and back, a typed metric number is the number typed, and the
// solver reads its oil-field number as it reads the metric one.  The solver's reading of any
// oil-field number f is a double whose oil-field number is f wherever such a double exists;
// the readings rise with f.
TEST(UnitConversion, EveryFactorReadsBackTypedNumbersExactly) {
    // Each factor is tried with 20000 draws of three kinds: a short typed number, any SI double
    // and any oil-field double. ASSERT macros end the test at the first miss, which keeps one bad
    // factor from printing thousands of failures.
    std::mt19937_64 generator(20250108);
    const double up = std::numeric_limits<double>::infinity();
    for (const auto& [name, factor] : kFactors) {
        SCOPED_TRACE(name);
        for (int i = 0; i < 20000; ++i) {
            // Twelve digits stay below the fifteen that a double is certain to preserve, so
            // different typed numbers are different doubles and an exact return is possible.
            const double typed = shortDecimal(generator, 12, -20, 20);
            const double field = factor.convert(typed, true);
            ASSERT_EQ(factor.convert(field, false), typed) << "typed " << typed << ", in oil-field units " << field;
            // The solver has to get the same double whether the model is stored in metric or in
            // oil-field units; otherwise switching units in the model would slightly change a run.
            ASSERT_EQ(factor.toSI(field), factor.read(typed, false)) << "typed " << typed;

            // Any SI value: the reading of its oil-field number has that number.
            const double si = anyDouble(generator);
            // Several neighbouring SI doubles can share one oil-field number, so the reading need
            // not be the SI value started from. It must have the same oil-field number, though,
            // and lie within 4 representable steps of that value.
            const double f = factor.fieldNumber(si);
            const double reading = factor.toSI(f);
            ASSERT_EQ(factor.fieldNumber(reading), f) << "SI " << si;
            ASSERT_LE(ulpDistance(reading, si), 4) << "SI " << si;

            // Any oil-field number: read with an oil-field number of its own, or as the rounded
            // product where no double near it has one; neighbours read in order.
            const double g = anyDouble(generator);
            const double read = factor.toSI(g);
            // Not every oil-field double is the image of some SI double, so a mismatch is allowed
            // here. It is accepted just when the four doubles on either side of the reading miss g
            // as well; if one of them had it, the reading should have been that one.
            if (factor.fieldNumber(read) != g) {
                for (const double direction : {up, -up}) {
                    double c = read;
                    for (int step = 0; step < 4; ++step) {
                        // Steps on from the previous candidate, so the loop visits four successive
                        // doubles in one direction.
                        c = std::nextafter(c, direction);
                        ASSERT_NE(factor.fieldNumber(c), g) << g << " has an oil-field reading near " << read;
                    }
                }
            }
            // Equality is allowed, since two adjacent oil-field numbers may read as the same SI
            // double; what may not happen is that a larger number reads as a smaller value. The
            // search for an exact reading could break this order if it picked candidates unevenly.
            ASSERT_LE(read, factor.toSI(std::nextafter(g, up))) << g;
            ASSERT_LE(factor.toSI(std::nextafter(g, -up)), read) << g;
        }
    }
}

// A temperature in Fahrenheit is read as the shortest Celsius number that converts to it:
// typed temperatures come back as typed, 0 C and those just above it included, where the
// subtraction of 32 leaves the Fahrenheit number fewer digits than the Celsius one has.
TEST(UnitConversion, TemperaturesComeBackAsTyped) {
    // The fixed values cover zero, numbers close to it, negatives and -40, where both scales meet.
    // The random ones are an integer divided by 1e4, a single rounding, so each is the double
    // nearest to its four-decimal number.
    std::mt19937_64 generator(20250109);
    std::vector<double> typed{0.0, 20.0, 93.3, -17.5, 150.25, 1.0e-3, 0.05, -40.0, 37.7777};
    // Up to four decimals between -100 and 1000 C.
    for (int i = 0; i < 20000; ++i)
        typed.push_back(static_cast<double>(std::uniform_int_distribution<int>(-1000000, 10000000)(generator)) / 1.0e4);
    for (const double celsius : typed) {
        const double fahrenheit = units::convertTemperature(celsius, true);
        // The fused operation rounds once. A product rounded first and then added to 32 can differ
        // in the last bit, and this comparison allows no difference.
        ASSERT_EQ(fahrenheit, std::fma(celsius, 1.8, 32.0)) << celsius;
        // Near 32 doubles lie about 7e-15 apart, so 0.001 C, stored as 32.0018 F, leaves 0.0018
        // with an error of up to 3.6e-15 after the subtraction. Plain arithmetic would give a
        // number with a long tail; looking for the shortest Celsius number that converts to the
        // same Fahrenheit double recovers 0.001.
        ASSERT_EQ(units::celsiusFromFahrenheit(fahrenheit), celsius) << "the solver's reading of " << celsius;
        ASSERT_EQ(units::convertTemperature(fahrenheit, false), celsius) << celsius;
    }
    // Checks the opposite start, with Fahrenheit numbers that were never made from Celsius: the
    // boiling and freezing points must give whole numbers.
    EXPECT_EQ(units::convertTemperature(212.0, false), 100.0);
    EXPECT_EQ(units::convertTemperature(32.0, false), 0.0);
}

// One SI value of each converted member and its value in oil-field units, worked out by hand
// from the factors the solver reads them with (a psi of 6894.757 Pa, or of 0.00689475 MPa in
// the stress tables).
struct Known {
    // Describes the case in failure messages; the two numbers are literals, so they do not depend
    // on the factors under test.
    const char* name;
    Slot slot;
    double si;
    double field;
};

TEST(UnitConversion, SingleValuesConvertAsWorkedOutByHand) {
    // Members differ in the metric unit they hold: Young's modulus is in Pa, so 6.894757e9 gives
    // 1e6 psi, while the compressive strength is in MPa, so 1.0 gives 145.04 psi. Of a principal
    // permeability the x component is the magnitude. The conductivity curve uses the psi of
    // 0.00689475 MPa, so 6.89475 is 1000 there, whereas the joint cohesion uses 6894.757 Pa.
    const Known cases[] = {
        {"rock Young's modulus 6.894757 GPa is 1e6 psi", DOUBLE_AT(rock, youngsModulus), 6.894757e9, 1.0e6},
        {"rock anisotropy tensile strength 1 MPa in psi", DOUBLE_AT(rock, anisotropyTensileStrength), 1.0e6, 145.03774389728312},
        {"UCS 1 MPa in psi, as 1e6 Pa", DOUBLE_AT(rock, ucs), 1.0, 145.03774389728312},
        {"UCS spatial deviation 6.894757 MPa is 1000 psi", DOUBLE_AT(rock, ucsSpatialStdDev), 6.894757, 1000.0},
        {"rock density 16.0184633 kg/m3 is 1 lb/ft3", DOUBLE_AT(rock, density), 16.0184633, 1.0},
        {"rock density 2650 kg/m3 in lb/ft3", DOUBLE_AT(rock, density), 2650.0, 165.43409629062234},
        {"permeability 9.869233e-16 m2 is 1 mD", DOUBLE_AT(rock, permeability), 9.869233e-16, 1.0},
        {"k2 magnitude 1e-15 m2 in mD", DOUBLE_AT(rock, permeabilityK2.x()), 1e-15, 1.0132499658281449},
        {"thermal conductivity 3.46148 W/(m K) is 2 BTU/(h ft F)", DOUBLE_AT(rock, thermalConductivity), 3.46148, 2.0},
        {"specific heat 4186.8 J/(kg K) is 1 BTU/(lb F)", DOUBLE_AT(rock, specificHeat), 4186.8, 1.0},
        {"expansion 1.8e-5 per C is 1e-5 per F", DOUBLE_AT(rock, thermalExpansionCoefficient), 1.8e-5, 1.0e-5},
        {"fracture toughness 1098.843447 Pa m^0.5 is 1 psi in^0.5", DOUBLE_AT(rock, fractureToughness), 1098.843447, 1.0},
        {"rock Carter spurt loss 0.003048 m is 0.01 ft", DOUBLE_AT(rock, carterSpurtLossCoefficient), 0.003048, 0.01},
        {"fluid density 119.826427 kg/m3 is 1 lb/gal", DOUBLE_AT(fluid, density), 119.826427, 1.0},
        {"fluid bulk modulus 6.894757 GPa is 1e6 psi", DOUBLE_AT(fluid, bulkModulus), 6.894757e9, 1.0e6},
        {"flow consistency 47.88025898 Pa s^n is 1 lbf s^n/ft2", DOUBLE_AT(fluid, flowConsistencyIndexStdDev), 47.88025898, 1.0},
        {"upper bound viscosity 0.005 Pa s is 5 cP", DOUBLE_AT(fluid, upperBoundViscosity), 0.005, 5.0},
        {"inertial factor is read with the foot", DOUBLE_AT(fluid, inertialFactor), 3.048, 10.0},
        {"a fluid's Carter leak-off 0.3048 m/s^0.5 is 1 ft/s^0.5", DOUBLE_AT(fluid, carterLeakOffCoefficient), 0.3048, 1.0},
        {"a fluid's Carter spurt loss 0.003048 m is 0.01 ft", DOUBLE_AT(fluid, carterSpurtLossCoefficient), 0.003048, 0.01},
        {"fluid expansion is read with the foot", DOUBLE_AT(fluid, thermalExpansionCoefficient), 6.096e-5, 2.0e-4},
        {"pumping start 120 s is 2 min", DOUBLE_AT(pumpRow, startTime), 120.0, 2.0},
        {"pumping finish 600 s is 10 min", DOUBLE_AT(pumpRow, finishTime), 600.0, 10.0},
        {"injection rate 0.026497882 m3/s is 10 bbl/min", DOUBLE_AT(pumpRow, finalRate), 0.026497882, 10.0},
        {"proppant concentration 119.826427 kg/m3 is 1 lb/gal", DOUBLE_AT(pumpRow, initialProppantConcentration),
         119.826427, 1.0},
        {"cluster radius 1.524 m is 5 ft", DOUBLE_AT(design, cluster.radius), 1.524, 5.0},
        {"perforation diameter 0.0127 m is 0.5 in", DOUBLE_AT(design, cluster.perforationDiameter), 0.0127, 0.5},
        {"joint cohesion 3.4473785 MPa is 500 psi", DOUBLE_AT(design, joint.cohesion), 3.4473785, 500.0},
        {"curve concentration 4.882427636383049 kg/m2 is 1 lb/ft2", DOUBLE_AT(curve, concentration), 4.882427636383049, 1.0},
        {"curve stress 6.89475 MPa is 1000 psi", DOUBLE_AT(curve, points.first().first), 6.89475, 1000.0},
        {"curve conductivity 3.0081422184e-14 m3 is 100 mD ft", DOUBLE_AT(curve, points.first().second),
         3.0081422184e-14, 100.0},
    };
    for (const Known& c : cases) {
        // A new model for each case keeps the values of earlier cases out of the conversion.
        ModelData model;
        c.slot(model) = c.si;
        model.convertTables(true);
        // The bound is relative and tight enough to tell the two psi values apart: they differ by
        // about one part in a million, a million times more than is allowed here.
        EXPECT_NEAR(c.slot(model), c.field, 1e-12 * std::fabs(c.field)) << c.name;
    }
}

TEST(UnitConversion, ApertureIsConvertedWhereItIsHeld) {
    // A set without single joints holds its own aperture; one with single joints answers its
    // first joint's, and its own aperture follows that one.
    ModelData model;
    JointSetStat& plain = design(model).joint;
    // The value 0.000254 m is 0.01 in. Along with it go a deviation and a distribution name, to
    // show which parts of the aperture the conversion touches.
    plain.aperture = Distribution(0.000254, 0.00005, "Gauss");
    JointSetStat& container = model.clusterDesigns["container"].joint;
    JointSetStat single;
    single.aperture = Distribution(0.00127, 0.0, "Uniform");
    container.singleJoints = {single};
    // Set to a value and name unlike those of the single joint, so that the later checks can tell
    // whether the set's own aperture was really replaced.
    container.aperture = Distribution(7.0, 0.0, "own");

    model.convertTables(true);
    EXPECT_NEAR(plain.aperture.val(), 0.01, 1e-15);
    EXPECT_EQ(plain.aperture.stdDev(), 0.00005) << "the deviation keeps its value";
    EXPECT_EQ(plain.aperture.distribution(), QStringLiteral("Gauss"));
    // The set answers with its first single joint: 0.00127 / 0.0254 = 0.05 in. Had the 7.0 been
    // converted instead, the result would be about 276.
    EXPECT_NEAR(container.getAperture().val(), 0.05, 1e-15);
    // After the conversion the set's own copy equals the one it answers with, so code reading
    // either gets the same aperture.
    EXPECT_EQ(container.aperture, container.getAperture());

    model.convertTables(false);
    // The way back is exact, not merely near, for the plain set and for the single joint.
    EXPECT_EQ(plain.aperture.val(), 0.000254);
    EXPECT_EQ(container.getAperture().val(), 0.00127);
    EXPECT_EQ(container.aperture.distribution(), QStringLiteral("Uniform"));
}

TEST(UnitConversion, EveryRecordOfEveryTableIsConvertedAndUnlistedMembersStay) {
    ModelData model;
    // Two rocks, two schedules, a second row, a second curve and a second curve point are used so
    // that a conversion which stops at the first element of any of these lists fails.
    model.rockProperties["a"].density = 1000.0;
    model.rockProperties["b"].density = 2000.0;
    model.pumpingSchedules["p"].rows.resize(2);
    model.pumpingSchedules["p"].rows[1].startTime = 60.0;
    model.pumpingSchedules["q"].rows.resize(1);
    model.pumpingSchedules["q"].rows[0].startTime = 180.0;
    model.conductivityCurves["sand"] = {ConductivityCurve{1.0, {{1.0, 0.0}, {2.0, 0.0}}},
                                        ConductivityCurve{2.0, {}}};
    RockProperty& r = model.rockProperties["a"];
    r.poissonsRatio = 0.25;
    r.porosity = 12.0;
    // The x component is a magnitude in m2 and the other two are angles, so just the first may be
    // scaled.
    r.permeabilityK1 = kavoro::DVect(1e-15, 30.0, 60.0);
    FluidProperty& f = model.fluidProperties["f"];
    f.flowBehaviorIndex = 0.6;
    f.conductivityFactor = 42.0;
    model.pumpingSchedules["p"].rows[0].fluidVolume = 12.5;
    // Set explicitly because the check at the end asserts that the conversion leaves it as it is.
    model.useFieldUnits = false;

    model.convertTables(true);

    EXPECT_NEAR(model.rockProperties["b"].density, 2000.0 / 16.0184633, 1e-9);
    // 60 s in the second row of one schedule is 1 min, and 180 s in the other schedule is 3 min.
    EXPECT_DOUBLE_EQ(model.pumpingSchedules["p"].rows[1].startTime, 1.0);
    EXPECT_DOUBLE_EQ(model.pumpingSchedules["q"].rows[0].startTime, 3.0);
    EXPECT_NEAR(model.conductivityCurves["sand"][0].points[1].first, 2.0 / 0.00689475, 1e-9);
    // This curve has no points, so its concentration has to be converted even where there is
    // nothing to loop over: 2 / 4.882427636 = 0.40963 lb/ft2.
    EXPECT_NEAR(model.conductivityCurves["sand"][1].concentration, 0.40963228724504352, 1e-15);
    EXPECT_EQ(r.poissonsRatio, 0.25);
    EXPECT_EQ(r.porosity, 12.0);
    EXPECT_EQ(r.permeabilityK1.y(), 30.0) << "the angles of a principal permeability stay";
    EXPECT_EQ(r.permeabilityK1.z(), 60.0);
    EXPECT_EQ(f.flowBehaviorIndex, 0.6);
    EXPECT_EQ(f.conductivityFactor, 42.0);
    // Whoever switches the model must set the flag as well as convert; a model converted without
    // it would have its numbers read in the wrong units.
    EXPECT_FALSE(model.useFieldUnits) << "the switch is the caller's";
}

// A pumping row that gives a volume and a pump time but no rate pumps volume / time; the unit
// switch converts the volume with the barrel of the rate, so the row pumps the same flow in
// either system (a volume left as it stood would pump 6.29 times less after the switch).
TEST(UnitConversion, APumpingRowsVolumeIsConvertedWithTheBarrelOfItsRate) {
    ModelData model;
    // The reference stays valid because no further row is added to this schedule.
    InjectionRate& row = model.pumpingSchedules["p"].rows.emplace_back();
    row.finishTime = 600.0;   // s
    row.fluidVolume = 12.5;   // m3
    // 12.5 m3 in 600 s is 0.020833 m3/s, taken before the conversion as the flow that must be
    // kept.
    const double rate = row.fluidVolume / row.finishTime;  // m3/s
    model.convertTables(true);
    EXPECT_NEAR(row.fluidVolume, 12.5 / 0.158987292, 1e-6) << "barrels";
    EXPECT_DOUBLE_EQ(row.finishTime, 10.0);
    // 78.62 barrels in 10 min are 7.862 bbl/min, and times 0.0026497882 this is 0.020833 m3/s
    // again. It holds because the barrel of the volume, 0.158987292 m3, is exactly 60 times the
    // rate factor, one minute being 60 s.
    EXPECT_NEAR(units::FlowRate.toSI(row.fluidVolume / row.finishTime), rate, 1e-15);
    model.convertTables(false);
    EXPECT_EQ(row.fluidVolume, 12.5);
}

// The model keeps no record of the units its tables are in, so the conversion cannot notice that
// it has already been done: 7200 s becomes 120 and then 2. A caller has to convert once for each
// real switch.
TEST(UnitConversion, ConvertingTwiceTheSameWayConvertsTwice) {
    ModelData model;
    model.pumpingSchedules["p"].rows.resize(1);
    model.pumpingSchedules["p"].rows[0].finishTime = 7200.0;
    model.convertTables(true);
    model.convertTables(true);
    EXPECT_DOUBLE_EQ(model.pumpingSchedules["p"].rows[0].finishTime, 2.0);
}

// The values outside the tables, each with its metric value and the oil-field value worked
// out by hand from the unit definitions (1 ft = 0.3048 m, 1 in = 0.0254 m, 1 psi = 6894.757 Pa).
ZvBorehole& borehole(ModelData& m) {
    // Builds the whole chain at first use, one borehole with a segment, a cluster and an injection
    // row, because the slots index element 0 of each list without checking.
    if (m.boreholes.empty()) {
        m.boreholes.resize(1);
        m.boreholes[0].segments.resize(1);
        m.boreholes[0].segments[0].clusters.resize(1);
        m.boreholes[0].injectionRates.resize(1);
    }
    return m.boreholes[0];
}
// Goes through borehole() so that the segment and its cluster exist before they are indexed.
Cluster& cluster(ModelData& m) { return borehole(m).segments[0].clusters[0]; }
ResolutionSpecification& domain(ModelData& m) {
    if (m.resolutionSpecifications.empty()) m.resolutionSpecifications.resize(1);
    return m.resolutionSpecifications[0];
}
// Hands back the model itself, which lets DOUBLE_AT reach its direct members with the same form as
// those of a record. The stress table gets one entry for the slot that reads its element 0.
ModelData& self(ModelData& m) {
    if (m.proppantSettings.conductivityVsStress.isEmpty()) m.proppantSettings.conductivityVsStress.resize(1);
    return m;
}
DepletionSpecification& depletion(ModelData& m) {
    if (m.depletionSpecifications.empty()) m.depletionSpecifications.resize(1);
    return m.depletionSpecifications[0];
}
// The phase is created together with the sequence, since one slot reaches phases[0].
SimSequence& sequence(ModelData& m) {
    if (m.simSequences.isEmpty()) {
        m.simSequences.resize(1);
        m.simSequences[0].phases.resize(1);
    }
    return m.simSequences[0];
}

// Covers convertPageValues(), which handles the values outside the tables; convertTables() is
// tested above. Each value goes to oil-field units and back, so a factor used in one direction
// alone shows up.
TEST(UnitConversion, PageValuesAndRecordsTakeTheFactorsTheSolverReadsThemWith) {
    // Lengths are held in different metric units: a model length of 30.48 m is 100 ft, but a
    // resolution of 30.48 is in centimetres and gives 1 ft. Stresses and their gradients also take
    // different psi values, which is why some metric numbers end in 757 and others in 75.
    const struct {
        const char* name;
        Slot slot;
        double metric;
        double field;
    } cases[] = {
        {"model length 30.48 m is 100 ft", DOUBLE_AT(self, length), 30.48, 100.0},
        {"reference point east 3.048 m is 10 ft", DOUBLE_AT(self, referencePoint.x()), 3.048, 10.0},
        {"resolution 30.48 cm is 1 ft", DOUBLE_AT(self, modelResolution), 30.48, 1.0},
        {"stress 6.894757 MPa is 1000 psi", DOUBLE_AT(self, sigma1.x()), 6.894757, 1000.0},
        {"the stress's dip direction stays", DOUBLE_AT(self, sigma1.y()), 45.0, 45.0},
        {"stress gradient 0.0226205709 MPa/m is 1 psi/ft, with the rounded psi", DOUBLE_AT(self, sigma2Gradient),
         0.00689475 / 0.3048, 1.0},
        {"calibration confinement 6.89475 MPa is 1000 psi", DOUBLE_AT(self, calibrationConfinementPressure), 6.89475, 1000.0},
        {"cavitation pressure 6894.757 Pa is 1 psi", DOUBLE_AT(self, fluidSettings.fluidCavitationPressure), 6894.757, 1.0},
        {"pressure gradient 22620.5709 Pa/m is 1 psi/ft", DOUBLE_AT(self, fluidSettings.gradientPressure), 22620.5709,
         1.0},
        {"proppant stress 6.89475 MPa is 1000 psi", DOUBLE_AT(self, proppantSettings.conductivityVsStress[0].second),
         6.89475, 1000.0},
        {"confined proppant modulus 6.894757 MPa is 1000 psi", DOUBLE_AT(self, proppantSettings.packedProppantModulus),
         6.894757, 1000.0},
        {"particle diameter 25.4 mm is 1 in", DOUBLE_AT(self, proppantSettings.particleDiameter), 25.4, 1.0},
        {"particle density 16.0184634 kg/m3 is 1 lb/ft3", DOUBLE_AT(self, proppantSettings.particleDensity),
         16.0184633, 1.0},
        {"fixed aperture cap 0.0254 m is 1 in", DOUBLE_AT(self, fixedApertureCap), 0.0254, 1.0},
        {"maximum time step 120 s is 2 min", DOUBLE_AT(self, simplifiedMaximumTimeStep), 120.0, 2.0},
        {"reference Young's modulus 6.894757e9 Pa is 1e6 psi", DOUBLE_AT(self, simplifiedReferenceYoungsModulus),
         6.894757e9, 1.0e6},
        {"rock temperature 100 C is 212 F", DOUBLE_AT(self, initialRockTemperature), 100.0, 212.0},
        {"gravity 9.81 m/s2 in ft/s2", DOUBLE_AT(self, gravity), 9.81, 9.81 / 0.3048},
        {"borehole radius 0.1016 m is 4 in", DOUBLE_AT(borehole, radius), 0.1016, 4.0},
        {"borehole rate 0.0026497882 m3/s is 1 bbl/min", DOUBLE_AT(borehole, injectionRate), 0.0026497882, 1.0},
        {"injection row rate 0.0026497882 m3/s is 1 bbl/min", DOUBLE_AT(borehole, injectionRates[0].initialRate),
         0.0026497882, 1.0},
        {"injection row end 600 s is 10 min", DOUBLE_AT(borehole, injectionRates[0].finishTime), 600.0, 10.0},
        {"segment end up -30.48 m is -100 ft", DOUBLE_AT(borehole, segments[0].endUp), -30.48, -100.0},
        {"tunnels per metre 3.280839895 are 1 per ft", DOUBLE_AT(borehole, segments[0].tunnelsPerLength),
         1.0 / 0.3048, 1.0},
        {"cluster radius 0.3048 m is 1 ft", DOUBLE_AT(cluster, radius), 0.3048, 1.0},
        {"perforation diameter 0.0127 m is 0.5 in", DOUBLE_AT(cluster, perforationDiameter), 0.0127, 0.5},
        {"domain length 3.048 m is 10 ft", DOUBLE_AT(domain, length), 3.048, 10.0},
        {"domain resolution 15.24 cm is 0.5 ft", DOUBLE_AT(domain, localResolution), 15.24, 0.5},
        {"sequence equilibration 60 s is 1 min", DOUBLE_AT(sequence, equilibrateTime), 60.0, 1.0},
        {"sequence phase of 300 s pumping is 5 min", DOUBLE_AT(sequence, phases[0].pumpingTime), 300.0, 5.0},
        {"sequence reset pressure 6.89475 MPa is 1000 psi", DOUBLE_AT(sequence, uniformPressure), 6.89475, 1000.0},
        {"depletion drop 6894.75 Pa is 1 psi", DOUBLE_AT(depletion, pressureDrop), 6894.75, 1.0},
    };
    for (const auto& c : cases) {
        ModelData model;
        c.slot(model) = c.metric;
        model.convertPageValues(true);
        // Do not widen this bound: it still just separates the two psi values. 6.89475 MPa read
        // with the psi of 6894.757 Pa would give 999.998985, which misses 1000 by 0.001015, while
        // 0.001 is allowed.
        EXPECT_NEAR(c.slot(model), c.field, 1e-6 * std::fabs(c.field)) << c.name;
        model.convertPageValues(false);
        // The return is held to a much tighter bound, because it undoes the same factor and does
        // not depend on how the literals above were rounded.
        EXPECT_NEAR(c.slot(model), c.metric, 1e-12 * std::fabs(c.metric)) << c.name << ", back";
    }
}

TEST(UnitConversion, PageValuesThatAreNoLengthsStayWhatTheyAre) {
    ModelData model;
    // The empty sub-grid box is no box of lengths; a cylinder's width is its sector angle.
    ResolutionSpecification& cylinder = domain(model);
    // Both the volume type and the shape are set, as the meaning of width depends on them: for
    // this domain 90 is an angle and must not become 295 ft.
    cylinder.seamType = ResolutionSpecification::ClosedVolume;
    cylinder.shape = ResolutionSpecification::Cylinder;
    cylinder.width = 90.0;
    Cluster& byRate = cluster(model);
    byRate.initializationType = Cluster::ByInjectionRate;
    // With initialization by injection rate, a row of the table is a time in seconds and a rate in
    // m3/s: 60 s becomes 1 min and 0.0026497882 becomes 1 bbl/min.
    byRate.cyclicTable = {{60.0, 0.0026497882}};
    model.useFieldUnits = false;

    model.convertPageValues(true);

    // Still equal to a default-constructed box: scaling the bounds of an empty box could turn it
    // into something that no longer compares as empty.
    EXPECT_EQ(model.subgridExtent, kavoro::DCube());
    EXPECT_EQ(cylinder.width, 90.0);
    EXPECT_NEAR(byRate.cyclicTable[0].first, 1.0, 1e-12);
    EXPECT_NEAR(byRate.cyclicTable[0].second, 1.0, 1e-6);
    EXPECT_FALSE(model.useFieldUnits) << "the switch is the caller's";

    // A box with real bounds must be converted, unlike the empty one. The model is in oil-field
    // units at this point, so -30.48 is taken as feet, becomes -9.290304 m and then returns.
    model.subgridExtent = kavoro::DCube(-30.48, 0.0, -3.048, 3.048, -0.3048, 0.0);
    model.convertPageValues(false);
    model.convertPageValues(true);
    EXPECT_NEAR(model.subgridExtent.x1(), -30.48, 1e-9) << "converted to metric and back";
}

TEST(UnitConversion, JointSetsAndSeamsTakeTheFactorsOfTheJointInsertion) {
    ModelData model;
    auto* stat = new JointSetStat;
    // Value and deviation are both lengths here and both are converted, unlike the aperture, whose
    // deviation keeps its value in the table test.
    stat->spacing = Distribution(3.048, 0.3048, "Gauss");     // 10 ft, deviation 1 ft
    stat->aperture = Distribution(0.000254, 0.0, "Uniform");  // 0.01 in
    stat->tensileStrength = 6.894757;                           // 1000 psi
    // 22620.5709 Pa/m written in GPa/m, hence the factor 1e-9; the joint stiffness is held in
    // GPa/m while the strength above is in MPa.
    stat->normalStiffness = 22620.5709e-9;                      // GPa/m: 1 psi/ft
    auto* dxf = new JointSetDXF;
    // Two corners are placed so that x gives 10 ft and y gives 100 ft, which lets the checks tell
    // the axes apart.
    dxf->faces.addFace({0.0, 0.0, 0.0}, {3.048, 0.0, 0.0}, {0.0, 30.48, 0.0});
    // The model holds the same objects the test keeps pointers to, so the checks below see the
    // conversion made in place.
    model.jointSets = {stat, dxf};
    auto* seam = new Seam;
    seam->setOrigin({30.48, 0.0, -3.048});
    // Each vector has the stress in x and angles in y and z; the 90 in the first must survive
    // while 6.894757 becomes 1000.
    seam->setStresses({6.894757, 90.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 90.0});
    // MPa/m: 1 and 2 psi/ft with the rounded psi, as the model's stress gradients.
    seam->setGradients({0.00689475 / 0.3048, 2.0 * 0.00689475 / 0.3048, 0.0});
    seam->setResolution(30.48);                                 // cm: 1 ft
    model.seams = {seam};

    model.convertPageValues(true);

    EXPECT_NEAR(stat->spacing.val(), 10.0, 1e-12);
    EXPECT_NEAR(stat->spacing.stdDev(), 1.0, 1e-12);
    EXPECT_EQ(stat->spacing.distribution(), QStringLiteral("Gauss"));
    EXPECT_NEAR(stat->getAperture().val(), 0.01, 1e-15);
    EXPECT_NEAR(stat->tensileStrength, 1000.0, 1e-6);
    EXPECT_NEAR(stat->normalStiffness, 1.0, 1e-9);
    EXPECT_NEAR(dxf->faces.facets[0].v3.y(), 100.0, 1e-9);
    // The facets' bounding box is stored beside the corners, so it has to be brought up to date
    // with them; a stale one would still say 3.048.
    EXPECT_NEAR(dxf->faces.box.x2(), 10.0, 1e-9) << "the box follows its corners";
    EXPECT_NEAR(seam->getOrigin().x(), 100.0, 1e-9);
    EXPECT_NEAR(seam->getOrigin().z(), -10.0, 1e-9);
    EXPECT_NEAR(seam->getSigma1().x(), 1000.0, 1e-6);
    EXPECT_EQ(seam->getSigma1().y(), 90.0);
    EXPECT_NEAR(seam->getResolution(), 1.0, 1e-12);
    EXPECT_NEAR(seam->getSigma1Gradient(), 1.0, 1e-9);
    // The second gradient is twice the first, so a mix-up between the two would show.
    EXPECT_NEAR(seam->getSigma2Gradient(), 2.0, 1e-9);

    model.convertPageValues(false);
    EXPECT_NEAR(stat->spacing.val(), 3.048, 1e-12);
    EXPECT_NEAR(seam->getSigma2Gradient(), 2.0 * 0.00689475 / 0.3048, 1e-12);
    // Back in metric units the resolution is 30.48 cm again, and this call returns it in metres.
    EXPECT_NEAR(seam->resolutionSI(false), 0.3048, 1e-12);
}

TEST(UnitConversion, CompareStringNoCase) {
    // The expected value is a sign. For "\xe9" against "e" the bytes are 233 and 101, so the
    // result is positive; with signed characters 0xe9 would be -23 and the order would turn round.
    // A null pointer compares like an empty string, equal to "" and before "a".
    const struct {
        const char* a;
        const char* b;
        int sign;
    } cases[] = {
        {"Cube", "cube", 0},
        {"LOP BENCH", "lop bench", 0},
        {"", "", 0},
        {"cube", "lop bench", -1},
        {"abc", "abcd", -1},
        {"abcd", "ABC", 1},
        // Letters are lowered, not raised: 'Z' compares as 'z' (0x7a) against '[' (0x5b).
        {"Z", "[", 1},
        // Bytes above 0x7f are unsigned and never folded.
        {"\xe9", "e", 1},
        {"\xc9", "\xe9", -1},
        {nullptr, "", 0},
        {nullptr, "a", -1},
    };
    for (const auto& c : cases) {
        const int result = compareStringNoCase(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so the test does not depend on the size of the number
        // returned.
        const int sign = (result > 0) - (result < 0);
        // The null cases need the replacement text, because a null character pointer must not be
        // streamed.
        EXPECT_EQ(sign, c.sign) << (c.a ? c.a : "(null)") << " vs " << c.b;
    }
}

}  // namespace unitconversion_test
