#include "modeldata/unitconversion.h"

#include "modeldata/modeldata.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace voduzavavedur {

namespace {

// Doubles in their order on the line as 64-bit integers: neighbours differ by 1, and both zeros
// are 0.
std::int64_t ordinal(double x) {
    std::int64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits < 0 ? std::numeric_limits<std::int64_t>::min() - bits : bits;
}

double fromOrdinal(std::int64_t o) {
    const std::int64_t bits = o < 0 ? std::numeric_limits<std::int64_t>::min() - o : o;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

const std::int64_t kHighestOrdinal = ordinal(std::numeric_limits<double>::max());

// The significant digits of the shortest decimal text that reads back as x.
int significantDigits(double x) {
    char text[40];
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific);
    int digits = 0;
    for (const char* p = text; p != written.ptr && *p != 'e'; ++p) digits += (*p >= '0' && *p <= '9') ? 1 : 0;
    return digits;
}

// x rounded to a decimal number of the given significant digits, read back as a double.
double roundedTo(double x, int digits) {
    char text[48];
    const auto written = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, digits - 1);
    double rounded = x;
    std::from_chars(text, written.ptr, rounded);
    return rounded;
}

// Steps from guess within which the doubles taken to the target are looked for.
constexpr int kWindow = 4;
// Runs of doubles up to this length are searched one by one; longer ones digit by digit.
constexpr std::int64_t kCountedRun = 64;

// Of the doubles that forward (monotone, never decreasing) takes to target, the one of fewest
// digitsOf (the digits of its own decimal text, or of the text of the number the description
// holds for it); of equally short ones the one of least |miss|, its distance from the exact
// inverse.  They lie within a few steps of guess, the rounded inverse, or there are none and the
// answer is guess.  The run of them is short for a factor (one to three doubles) and long for
// the temperature near 32 F, where the subtraction of 32 leaves the Fahrenheit number fewer
// digits of the Celsius one than a double holds.
template <class Forward, class Miss, class Digits>
double shortestTakenTo(double target, double guess, Forward forward, Miss miss, Digits digitsOf) {
    if (!std::isfinite(target) || !std::isfinite(guess)) return guess;
    const auto taken = [&](std::int64_t o) {
        return o >= -kHighestOrdinal && o <= kHighestOrdinal && forward(fromOrdinal(o)) == target;
    };
    const std::int64_t start = ordinal(guess);
    std::int64_t found = start;
    bool any = taken(start);
    for (int step = 1; step <= kWindow && !any; ++step) {
        if (taken(start - step)) {
            found = start - step;
            any = true;
        } else if (taken(start + step)) {
            found = start + step;
            any = true;
        }
    }
    if (!any) return guess;

    // The last double of the run from found in the direction (+1 or -1): steps doubling until
    // one is off the run, then halving between the last on it and that one.
    const auto endOfRun = [&](std::int64_t direction) {
        std::int64_t inside = found;
        std::int64_t span = 1;
        std::int64_t outside;
        for (;;) {
            // span steps on, or one step past the last finite double.
            if (direction > 0)
                outside = inside > kHighestOrdinal - span ? kHighestOrdinal + 1 : inside + span;
            else
                outside = inside < span - kHighestOrdinal ? -kHighestOrdinal - 1 : inside - span;
            if (!taken(outside)) break;
            inside = outside;
            if (span < (std::int64_t(1) << 61)) span *= 2;
        }
        while (outside - inside > 1 || inside - outside > 1) {
            const std::int64_t middle = inside + (outside - inside) / 2;
            (taken(middle) ? inside : outside) = middle;
        }
        return inside;
    };
    const std::int64_t low = endOfRun(-1);
    const std::int64_t high = endOfRun(+1);
    if (low <= 0 && high >= 0) return 0.0;

    double best = fromOrdinal(found);
    if (high - low < kCountedRun) {
        int bestDigits = digitsOf(best);
        for (std::int64_t o = low; o <= high; ++o) {
            const double candidate = fromOrdinal(o);
            const int digits = digitsOf(candidate);
            if (digits < bestDigits || (digits == bestDigits && std::fabs(miss(candidate)) < std::fabs(miss(best)))) {
                best = candidate;
                bestDigits = digits;
            }
        }
        return best;
    }
    // A long run (only the temperature's, whose digits are those of its own text): the fewest
    // digits at which the nearest decimal number to its middle lies in it (any number of the
    // run is nearer to the middle than the run's half length); of the numbers of as many
    // digits near its ends and near guess, the one of least |miss|.
    const double a = fromOrdinal(low);
    const double b = fromOrdinal(high);
    const double middle = a + (b - a) / 2.0;
    for (int digits = 1; digits <= 17; ++digits) {
        bool within = false;
        for (const double near : {middle, guess, a, b}) {
            const double candidate = roundedTo(near, digits);
            const std::int64_t o = ordinal(candidate);
            if (o < low || o > high) continue;
            if (!within || std::fabs(miss(candidate)) < std::fabs(miss(best))) best = candidate;
            within = true;
        }
        if (within) return best;
    }
    return best;
}

} // namespace

// The metric number of the description that the solver reads as si: si itself, or with a
// scale the shortest number that scale takes to si; where there is none, the rounded quotient.
double UnitFactor::metricNumber(double si) const {
    if (scale_ == 1.0) return si;
    return shortestTakenTo(
        si, si / scale_, [this](double metric) { return metric * scale_; },
        [this, si](double metric) { return std::fma(metric, scale_, -si); }, significantDigits);
}

double UnitFactor::toSI(double field) const {
    const auto forward = [this](double si) { return fieldNumber(si); };
    const auto miss = [this, field](double si) { return std::fma(field, siPerField_, -si); };
    if (scale_ == 1.0) return shortestTakenTo(field, field * siPerField_, forward, miss, significantDigits);
    // Held in a scaled unit, the number that is typed is the metric one: the SI value whose
    // metric number is shortest.  One that no metric number is read as comes last.
    constexpr int kNoMetricNumber = 100;
    return shortestTakenTo(field, field * siPerField_, forward, miss, [this](double si) {
        const double metric = metricNumber(si);
        return metric * scale_ == si ? significantDigits(metric) : kNoMetricNumber;
    });
}

kavoro::DVect UnitFactor::toSI(const kavoro::DVect& field) const {
    return kavoro::DVect(toSI(field.x()), toSI(field.y()), toSI(field.z()));
}

double UnitFactor::convert(double value, bool toFieldUnits) const {
    return toFieldUnits ? fieldNumber(read(value, false)) : metricNumber(toSI(value));
}

double units::fahrenheitFromCelsius(double celsius) { return std::fma(celsius, 1.8, 32.0); }

double units::celsiusFromFahrenheit(double fahrenheit) {
    // fahrenheit - 32 to more than double precision, for the distance from the exact inverse.
    const double shifted = fahrenheit - 32.0;
    const double shiftPart = shifted - fahrenheit;
    const double lost = (fahrenheit - (shifted - shiftPart)) + (-32.0 - shiftPart);
    return shortestTakenTo(
        fahrenheit, shifted / 1.8, [](double celsius) { return fahrenheitFromCelsius(celsius); },
        [shifted, lost](double celsius) { return std::fma(celsius, 1.8, -shifted) - lost; }, significantDigits);
}

double units::convertTemperature(double value, bool toFieldUnits) {
    return toFieldUnits ? fahrenheitFromCelsius(value) : celsiusFromFahrenheit(value);
}

namespace {

void convert(double& value, const UnitFactor& factor, bool toField) { value = factor.convert(value, toField); }

void convertRock(RockProperty& rock, bool toField) {
    using namespace units;
    convert(rock.density, RockDensity, toField);
    for (double* pressure : {&rock.youngsModulus, &rock.youngsModulusStdDev, &rock.youngsModulusSpatialStdDev,
                             &rock.tensileStrength, &rock.tensileStrengthStdDev, &rock.tensileStrengthSpatialStdDev,
                             &rock.anisotropyYoungsModulus, &rock.anisotropyTensileStrength})
        convert(*pressure, Pressure, toField);
    for (double* stress : {&rock.ucs, &rock.ucsStdDev, &rock.ucsSpatialStdDev}) convert(*stress, PressureMPa, toField);
    // Of the principal permeabilities only the magnitude (x) has a unit; y and z are angles.
    for (double* permeability : {&rock.permeability, &rock.permeabilityK1.x(), &rock.permeabilityK2.x(),
                                 &rock.permeabilityK3.x()})
        convert(*permeability, Permeability, toField);
    convert(rock.thermalConductivity, ThermalConductivity, toField);
    convert(rock.specificHeat, SpecificHeat, toField);
    convert(rock.thermalExpansionCoefficient, ThermalExpansion, toField);
    for (double* toughness : {&rock.fractureToughness, &rock.fractureToughnessStdDev,
                              &rock.fractureToughnessSpatialStdDev})
        convert(*toughness, FractureToughness, toField);
    convert(rock.carterLeakOffCoefficient, Length, toField);
    convert(rock.carterSpurtLossCoefficient, Length, toField);
}

void convertFluid(FluidProperty& fluid, bool toField) {
    using namespace units;
    convert(fluid.density, FluidDensity, toField);
    convert(fluid.bulkModulus, Pressure, toField);
    convert(fluid.flowConsistencyIndex, FlowConsistency, toField);
    convert(fluid.flowConsistencyIndexStdDev, FlowConsistency, toField);
    for (double* viscosity : {&fluid.viscosity, &fluid.viscosityStdDev, &fluid.lowerBoundViscosity,
                              &fluid.upperBoundViscosity})
        convert(*viscosity, Viscosity, toField);
    // The solver reads the non-Darcy inertial factor and a fluid's Carter leak-off (ft/s^0.5)
    // and spurt-loss (ft) coefficients with the foot.
    convert(fluid.inertialFactor, Length, toField);
    convert(fluid.carterLeakOffCoefficient, Length, toField);
    convert(fluid.carterSpurtLossCoefficient, Length, toField);
    convert(fluid.thermalConductivity, ThermalConductivity, toField);
    convert(fluid.specificHeat, SpecificHeat, toField);
    // A fluid's coefficient of thermal expansion is read with the foot, unlike a rock's.
    convert(fluid.thermalExpansionCoefficient, Length, toField);
}

void convertPumpingRow(InjectionRate& row, bool toField) {
    using namespace units;
    convert(row.startTime, Time, toField);
    convert(row.finishTime, Time, toField);
    convert(row.initialRate, FlowRate, toField);
    convert(row.finalRate, FlowRate, toField);
    // The volume a row pumps when it gives no rate: converted with the rate and the time, so
    // that the rate made from it (volume over pump time) is the same flow in either system.
    convert(row.fluidVolume, FluidVolume, toField);
    convert(row.initialProppantConcentration, FluidDensity, toField);
    convert(row.finalProppantConcentration, FluidDensity, toField);
}

// A statistical set that holds single joints answers the aperture of its first joint.  The
// value is converted where it is held, and the set's own aperture becomes a copy of it, so
// that a later conversion back reads a converted value and not the original a second time.
void convertApertureInForce(JointSetStat& joint, bool toField) {
    if (joint.singleJoints.empty()) {
        joint.aperture.setValue(units::SmallLength.convert(joint.aperture.val(), toField));
        return;
    }
    convertApertureInForce(joint.singleJoints.front(), toField);
    joint.aperture = joint.singleJoints.front().getAperture();
}

void convertClusterDesign(ClusterDesign& design, bool toField) {
    using namespace units;
    convert(design.cluster.radius, Length, toField);
    convert(design.cluster.cylinderLength, Length, toField);
    convert(design.cluster.perforationDiameter, SmallLength, toField);
    convertApertureInForce(design.joint, toField);
    convert(design.joint.tensileStrength, PressureMPa, toField);
    convert(design.joint.cohesion, PressureMPa, toField);
}

void convertConductivityCurve(ConductivityCurve& curve, bool toField) {
    using namespace units;
    convert(curve.concentration, ArealConcentration, toField);
    for (QPair<double, double>& point : curve.points) {
        convert(point.first, StressTableMPa, toField);
        convert(point.second, Conductivity, toField);
    }
}

void convertTemperature(double& value, bool toField) { value = units::convertTemperature(value, toField); }

void convertPoint(kavoro::DVect& point, const UnitFactor& factor, bool toField) {
    for (std::size_t axis = 0; axis < 3; ++axis) point[axis] = factor.convert(point[axis], toField);
}

// The values of the set-up page's own fields: the model block, its stresses, the calibration,
// fluid, proppant and solution settings.  Each takes the factor with which the solver reads it
// in field units, so that the model it builds is the same in both systems.
void convertPageFields(ModelData& m, bool toField) {
    using namespace units;
    convertPoint(m.referencePoint, Length, toField);
    for (double* length : {&m.length, &m.width, &m.height, &m.gridEdge, &m.calibrationVelocity, &m.gravity})
        convert(*length, Length, toField);
    convert(m.modelResolution, Resolution, toField);
    for (kavoro::DVect* sigma : {&m.sigma1, &m.sigma2, &m.sigma3}) (*sigma)[0] = PressureMPa.convert((*sigma)[0], toField);
    for (double* gradient : {&m.sigma1Gradient, &m.sigma2Gradient, &m.sigma3Gradient})
        convert(*gradient, StressGradient, toField);
    convert(m.calibrationConfinementPressure, StressTableMPa, toField);

    FluidSettings& f = m.fluidSettings;
    for (double& pressure : f.boundaryPressure) convert(pressure, Pressure, toField);
    convert(f.uniformPressure, Pressure, toField);
    convert(f.fluidCavitationPressure, Pressure, toField);
    convert(f.gradientPressure, PressureGradient, toField);
    convert(f.pressureGradientElevation, Length, toField);

    ProppantSettings& p = m.proppantSettings;
    convert(p.particleDiameter, ParticleDiameter, toField);
    convert(p.particleDensity, RockDensity, toField);
    convert(p.packedProppantModulus, PressureMPa, toField);
    for (QPair<double, double>& row : p.conductivityVsStress) {
        convert(row.first, Permeability, toField);
        convert(row.second, StressTableMPa, toField);
    }

    for (double* aperture : {&m.fixedApertureCap, &m.looseNodeApertureLimit, &m.shearVolumeThreshold,
                             &m.stimulatedAreaApertureCap})
        convert(*aperture, SmallLength, toField);
    convert(m.simplifiedMaximumTimeStep, Time, toField);
    convert(m.simplifiedReferenceYoungsModulus, Pressure, toField);
    convert(m.stimulatedAreaConductivityThreshold, Conductivity, toField);
    convertTemperature(m.initialRockTemperature, toField);
    convertTemperature(m.initialInjectedFluidTemperature, toField);
    convert(m.subgridResolution, Resolution, toField);
    // The empty box stays empty: its bounds are the largest doubles, not lengths.
    if (!(m.subgridExtent == kavoro::DCube())) {
        kavoro::DCube& e = m.subgridExtent;
        e = kavoro::DCube(Length.convert(e.x1(), toField), Length.convert(e.x2(), toField),
                          Length.convert(e.y1(), toField), Length.convert(e.y2(), toField),
                          Length.convert(e.z1(), toField), Length.convert(e.z2(), toField));
    }
}

void convertCluster(Cluster& cluster, bool toField) {
    using namespace units;
    for (double* length : {&cluster.originEast, &cluster.originNorth, &cluster.originUp, &cluster.radius,
                           &cluster.distanceFromSegmentStart, &cluster.cylinderLength})
        convert(*length, Length, toField);
    convert(cluster.perforationDiameter, SmallLength, toField);
    // The second column is a pressure or a rate, by the way the cluster is initialised.
    const UnitFactor* value = cluster.initializationType == Cluster::ByPressure        ? &Pressure
                              : cluster.initializationType == Cluster::ByInjectionRate ? &FlowRate
                                                                                       : nullptr;
    for (QPair<double, double>& row : cluster.cyclicTable) {
        convert(row.first, Time, toField);
        if (value != nullptr) convert(row.second, *value, toField);
    }
}

void convertSegment(Segment& segment, bool toField) {
    using namespace units;
    for (double* length : {&segment.startEast, &segment.startNorth, &segment.startUp, &segment.endEast,
                           &segment.endNorth, &segment.endUp, &segment.tunnelLength, &segment.tunnelRadius,
                           &segment.vorstalCentralTunnelDistance, &segment.vorstalInclinedTunnelRadius,
                           &segment.tunnelTipRadius, &segment.linerInterfaceAperture, &segment.measuredDepth})
        convert(*length, Length, toField);
    for (double* small : {&segment.openHoleTopRadius, &segment.openHoleBottomRadius, &segment.linerThickness,
                          &segment.linerCementThickness})
        convert(*small, SmallLength, toField);
    convert(segment.tunnelsPerLength, InverseLength, toField);
    convert(segment.linerResolution, Resolution, toField);
    for (Cluster& cluster : segment.clusters) convertCluster(cluster, toField);
}

void convertBorehole(ZvBorehole& borehole, bool toField) {
    using namespace units;
    convert(borehole.radius, SmallLength, toField);
    convert(borehole.pressure, Pressure, toField);
    convert(borehole.injectionRate, FlowRate, toField);
    for (Segment& segment : borehole.segments) convertSegment(segment, toField);
    for (InjectionRate& row : borehole.injectionRates) convertPumpingRow(row, toField);
}

void convertResolutionDomain(ResolutionSpecification& d, bool toField) {
    using namespace units;
    for (double* length : {&d.originEast, &d.originNorth, &d.originUp, &d.thickness, &d.length, &d.point1X,
                           &d.point1Y, &d.point1Z, &d.point2X, &d.point2Y, &d.point2Z})
        convert(*length, Length, toField);
    // A cylinder's width is its sector angle.
    const bool cylinder = d.seamType == ResolutionSpecification::ClosedVolume && d.shape == ResolutionSpecification::Cylinder;
    if (!cylinder) convert(d.width, Length, toField);
    convert(d.localResolution, Resolution, toField);
}

void convertDepletionDomain(DepletionSpecification& d, bool toField) {
    using namespace units;
    for (double* length : {&d.originEast, &d.originNorth, &d.originUp, &d.height, &d.radius1, &d.radius2})
        convert(*length, Length, toField);
    convert(d.pressureDrop, RoundedPressure, toField);
}

// A distribution drawn and then converted: its value and its deviation are in the unit.
void convertDistribution(Distribution& d, const UnitFactor& factor, bool toField) {
    d.setValue(factor.convert(d.val(), toField));
    d.setStdDev(factor.convert(d.stdDev(), toField));
}

void convertSurface(SurfaceSet& surface, bool toField) {
    surface.transformCorners([toField](const kavoro::DVect& corner) {
        kavoro::DVect moved = corner;
        convertPoint(moved, units::Length, toField);
        return moved;
    });
}

void convertFractures(QVector<FracturePolygon>& fractures, bool toField) {
    using namespace units;
    for (FracturePolygon& fracture : fractures) {
        for (kavoro::DVect& corner : fracture.vertices) convertPoint(corner, Length, toField);
        convert(fracture.aperture, SmallLength, toField);
        convert(fracture.normalStiffness, JointStiffness, toField);
        convert(fracture.shearStiffness, JointStiffness, toField);
    }
}

void convertJointSet(JointSet& set, bool toField) {
    using namespace units;
    convertPoint(set.referencePoint, Length, toField);
    convertDistribution(set.aperture, SmallLength, toField);
    convert(set.tensileStrength, PressureMPa, toField);
    convert(set.cohesion, PressureMPa, toField);
    convert(set.normalStiffness, JointStiffness, toField);
    convert(set.shearStiffness, JointStiffness, toField);
    convert(set.gap, SmallLength, toField);
    if (auto* stat = dynamic_cast<JointSetStat*>(&set)) {
        convertDistribution(stat->spacing, Length, toField);
        convertDistribution(stat->radius, Length, toField);
        convertPoint(stat->translation, Length, toField);
        convert(stat->length, Length, toField);
        convert(stat->width, Length, toField);
        for (JointSetStat& single : stat->singleJoints) convertJointSet(single, toField);
    } else if (auto* rect = dynamic_cast<JointSetRect*>(&set)) {
        convertFractures(rect->fractures, toField);
        for (double* t : {&rect->translationX, &rect->translationY, &rect->translationZ}) convert(*t, Length, toField);
    } else if (auto* fracman = dynamic_cast<JointSetFracman*>(&set)) {
        convertFractures(fracman->fractures, toField);
        for (double* t : {&fracman->translationX, &fracman->translationY, &fracman->translationZ})
            convert(*t, Length, toField);
    } else if (auto* dfn = dynamic_cast<JointSetDFN*>(&set)) {
        for (DfnTriangle& triangle : dfn->triangles) {
            convertPoint(triangle.point1, Length, toField);
            convertPoint(triangle.point2, Length, toField);
        }
    } else if (auto* dxf = dynamic_cast<JointSetDXF*>(&set)) {
        convertSurface(dxf->faces, toField);
        for (double* t : {&dxf->translationX, &dxf->translationY, &dxf->translationZ}) convert(*t, Length, toField);
    }
}

void convertSeam(Seam& seam, bool toField) {
    using namespace units;
    kavoro::DVect point = seam.getOrigin();
    convertPoint(point, Length, toField);
    seam.setOrigin(point);
    point = seam.getPoint1();
    convertPoint(point, Length, toField);
    seam.setPoint1(point);
    point = seam.getPoint2();
    convertPoint(point, Length, toField);
    seam.setPoint2(point);
    seam.setThickness(Length.convert(seam.getThickness(), toField));
    seam.setLength(Length.convert(seam.getLength(), toField));
    int shape = Seam::Rectangular;
    seam.getShape(shape);
    // A closed cylinder's width is its arc in degrees.
    if (!(seam.getSeamType() != Seam::InfinitePlane && shape == Seam::Cylinder))
        seam.setWidth(Length.convert(seam.getWidth(), toField));
    seam.setResolution(Resolution.convert(seam.getResolution(), toField));
    seam.setGradientElevation(Length.convert(seam.getGradientElevation(), toField));
    // The pore pressure of the seam, MPa [psi] and MPa/m [psi/ft], and its stresses and their
    // gradients in the same units.
    seam.setConstantPressure(PressureMPa.convert(seam.getConstantPressure(), toField));
    seam.setPressureGradient(StressGradient.convert(seam.getPressureGradient(), toField));
    kavoro::DVect stresses[3] = {seam.getSigma1(), seam.getSigma2(), seam.getSigma3()};
    for (kavoro::DVect& stress : stresses) stress[0] = PressureMPa.convert(stress[0], toField);
    seam.setStresses(stresses[0], stresses[1], stresses[2]);
    kavoro::DVect gradients = seam.getGradients();
    for (int i = 0; i < 3; ++i) gradients[i] = StressGradient.convert(gradients[i], toField);
    seam.setGradients(gradients);
    // The faces of a DXF seam are in the description's length unit, like its other lengths.
    if (auto* dxf = dynamic_cast<SeamDXF*>(&seam)) {
        convertSurface(dxf->surface, toField);
        convertPoint(dxf->translation, units::Length, toField);
    }
}

// The batch items built from a sequence take its times as they are, in min with field units.
void convertSimSequence(SimSequence& sequence, bool toField) {
    using namespace units;
    for (ResolutionSpecification& domain : sequence.resolutionSpecifications) convertResolutionDomain(domain, toField);
    for (InjectionSequence& phase : sequence.phases) {
        convert(phase.startTime, Time, toField);
        convert(phase.pumpingTime, Time, toField);
    }
    convert(sequence.equilibrateTime, Time, toField);
    convert(sequence.equilibrateTimePhase4, Time, toField);
    // The phase-4 pressure reset applies it in Pa, or in psi with the rounded psi.
    convert(sequence.uniformPressure, RoundedPressure.describedIn(kPascalsPerMegapascal), toField);
}

// A trajectory's lengths become the built borehole's as they are; its radius is the borehole's.
void convertWell(WellGeometry& well, bool toField) {
    using namespace units;
    for (TvdMdSegment& station : well.segments)
        for (double* length : {&station.measuredDepth, &station.trueVerticalDepth, &station.northing, &station.easting})
            convert(*length, Length, toField);
    for (StageMeasureDepth& stage : well.stages) convert(stage.measuredDepth, Length, toField);
    for (double* length : {&well.locationEast, &well.locationNorth, &well.locationTop}) convert(*length, Length, toField);
    convert(well.radius, SmallLength, toField);
}

void convertStageDesign(StageDesign& design, bool toField) {
    using namespace units;
    convert(design.clusterSpacing, Length, toField);
    convert(design.firstLayerDimension, Length, toField);
    convertResolutionDomain(design.resolutionDomain, toField);
}

// The records of the element lists that the solver reads in the description's unit system.
void convertRecords(ModelData& m, bool toField) {
    for (ZvBorehole& borehole : m.boreholes) convertBorehole(borehole, toField);
    for (Seam* seam : m.seams) convertSeam(*seam, toField);
    for (JointSet* set : m.jointSets) convertJointSet(*set, toField);
    for (History& history : m.histories) convertPoint(history.referencePoint, units::Length, toField);
    for (ResolutionSpecification& domain : m.resolutionSpecifications) convertResolutionDomain(domain, toField);
    for (SimSequence& sequence : m.simSequences) convertSimSequence(sequence, toField);
    for (SimSequence& sequence : m.simSequenceTable) convertSimSequence(sequence, toField);
    for (DepletionSpecification& domain : m.depletionSpecifications) convertDepletionDomain(domain, toField);
    for (auto& [name, well] : m.wellGeometries) convertWell(well, toField);
    for (StageDesign& design : m.stageDesigns) convertStageDesign(design, toField);
}

} // namespace

void ModelData::convertPageValues(bool toFieldUnits) {
    convertPageFields(*this, toFieldUnits);
    convertRecords(*this, toFieldUnits);
}

// The field-units switch is neither read nor changed: the callers know which way the tables
// have to go (the reader after loading, the writer around saving, the set-up page on a switch).
void ModelData::convertTables(bool toFieldUnits) {
    for (auto& [name, rock] : rockProperties) convertRock(rock, toFieldUnits);
    for (auto& [name, fluid] : fluidProperties) convertFluid(fluid, toFieldUnits);
    for (auto& [name, schedule] : pumpingSchedules)
        for (InjectionRate& row : schedule.rows) convertPumpingRow(row, toFieldUnits);
    for (auto& [name, design] : clusterDesigns) convertClusterDesign(design, toFieldUnits);
    for (QVector<ConductivityCurve>& curves : conductivityCurves)
        for (ConductivityCurve& curve : curves) convertConductivityCurve(curve, toFieldUnits);
}

int compareStringNoCase(const char* a, const char* b) {
    const auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : int(c); };
    const unsigned char* p = reinterpret_cast<const unsigned char*>(a != nullptr ? a : "");
    const unsigned char* q = reinterpret_cast<const unsigned char*>(b != nullptr ? b : "");
    for (;; ++p, ++q) {
        const int difference = lower(*p) - lower(*q);
        if (difference != 0) return difference;
        if (*p == 0) return 0;
    }
}

} // namespace voduzavavedur
