// Checks of a model description before a run: combinations that cannot run are errors, values
// that run badly are warnings.  The texts are the program's messages to the user.

#include "kernel/kernel.h"

#include "modeldata/boreholes.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"
#include "modeldata/unitconversion.h"
#include "studies/batchsimulation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <set>
#include <string>
#include <utility>

namespace voduzavavedur {

namespace {

constexpr double kApertureThreshold = 1e-10;
constexpr double kDegreesToRadians = 0.017453292519943295;
constexpr double kOrthogonalityTolerance = 1e-5;

// True when a joint set lets fluid through: an explicit fracture set always does; a
// statistical one is judged by its single joints when it holds any, else by its own aperture.
bool jointSetIsPermeable(const JointSet& set) {
    if (dynamic_cast<const JointSetRect*>(&set) || dynamic_cast<const JointSetFracman*>(&set)) return true;
    if (const auto* stat = dynamic_cast<const JointSetStat*>(&set); stat && !stat->singleJoints.empty()) {
        for (const JointSetStat& joint : stat->singleJoints)
            if (joint.getAperture().val() > kApertureThreshold) return true;
        return false;
    }
    return set.getAperture().val() > kApertureThreshold;
}

bool hasPermeablePath(const ModelData& model) {
    for (const JointSet* set : model.jointSets)
        if (jointSetIsPermeable(*set)) return true;
    for (const ZvBorehole& borehole : model.boreholes)
        for (const Segment& segment : borehole.segments)
            if (segment.type == Segment::OpenHole || segment.type == Segment::PerforationTunnels) return true;
    return false;
}

// Unit direction (x east, y north, z up) of a stress given as (magnitude, dip direction, dip),
// angles in degrees; a positive dip points downwards.
kavoro::DVect stressDirection(const kavoro::DVect& stress) {
    const double dipDirection = stress.y() * kDegreesToRadians;
    const double dip = stress.z() * kDegreesToRadians;
    kavoro::DVect e(std::sin(dipDirection) * std::cos(dip), std::cos(dipDirection) * std::cos(dip), -std::sin(dip));
    const double length = std::sqrt(e.x() * e.x() + e.y() * e.y() + e.z() * e.z());
    if (length != 0.0) e = kavoro::DVect(e.x() / length, e.y() / length, e.z() / length);
    return e;
}

double dot(const kavoro::DVect& a, const kavoro::DVect& b) { return a.x() * b.x() + a.y() * b.y() + a.z() * b.z(); }

// Empty when the three principal stresses are mutually orthogonal, else the error text.
QString checkInSituStresses(const ModelData& model) {
    const kavoro::DVect e1 = stressDirection(model.sigma1);
    const kavoro::DVect e2 = stressDirection(model.sigma2);
    const kavoro::DVect e3 = stressDirection(model.sigma3);
    if (std::fabs(dot(e1, e2)) > kOrthogonalityTolerance || std::fabs(dot(e2, e3)) > kOrthogonalityTolerance ||
        std::fabs(dot(e1, e3)) > kOrthogonalityTolerance)
        return QStringLiteral("The model contains invalid in-situ stress information. The directions of the "
                              "stresses must be orthogonal.");
    return {};
}

// Ids of nodes and springs are 32-bit: a model must stay below this many of either.
constexpr double kMaxNodes = 2147483647.0;
// Cells of the zone and export grid that the grid edge divides the model box into: far more
// than any model needs, and about what a computer can hold.
constexpr double kMaxGridCells = double(1 << 26);

bool isPositive(double value) { return value > 0.0 && std::isfinite(value); }

QString number(double value) { return QString::number(value, 'g', 6); }

// Metres of a box length (m or ft) and of a resolution (cm or ft).
double boxMetres(const ModelData& m, double value) { return units::Length.read(value, m.useFieldUnits); }
double resolutionMetres(const ModelData& m, double value) { return units::Resolution.read(value, m.useFieldUnits); }

// The volume a resolution domain fills, m3, at most the model box's: its shape's own volume,
// the model's extent standing in for a zero size as the build takes it.
double domainVolume(const ModelData& m, const ResolutionSpecification& d, double boxVolume) {
    const double thickness = std::fabs(boxMetres(m, d.thickness));
    const double length = std::fabs(boxMetres(m, d.length));
    double volume = boxVolume;
    if (d.seamType == ResolutionSpecification::InfinitePlane) {
        const double L = boxMetres(m, m.length), W = boxMetres(m, m.width), H = boxMetres(m, m.height);
        volume = thickness * std::max({L * W, L * H, W * H});
    } else if (d.shape == ResolutionSpecification::Rectangular) {
        const double boxLength = d.length == 0.0 ? boxMetres(m, m.height) : length;
        const double boxWidth = d.width == 0.0 ? boxMetres(m, m.width) : std::fabs(boxMetres(m, d.width));
        volume = thickness * boxLength * boxWidth;
    } else if (d.shape == ResolutionSpecification::Cylinder) {
        volume = std::numbers::pi / 4.0 * thickness * thickness * length;
    } else if (d.shape == ResolutionSpecification::Triangular) {
        const kavoro::DVect a(d.point1X - d.originEast, d.point1Y - d.originNorth, d.point1Z - d.originUp);
        const kavoro::DVect b(d.point2X - d.originEast, d.point2Y - d.originNorth, d.point2Z - d.originUp);
        const kavoro::DVect c(a.y() * b.z() - a.z() * b.y(), a.z() * b.x() - a.x() * b.z(),
                              a.x() * b.y() - a.y() * b.x());
        const double area = 0.5 * boxMetres(m, 1.0) * boxMetres(m, 1.0) * std::sqrt(c.x() * c.x() + c.y() * c.y() +
                                                                                      c.z() * c.z());
        volume = area * length;
    }
    return std::isnan(volume) ? boxVolume : std::min(volume, boxVolume);
}

// Errors of the resolution domains a run builds with: each resolution must be a positive
// number and its sizes finite, and a domain may not need more nodes than a model can hold.
// what names the list in the messages.
void checkResolutionDomains(const ModelData& m, const std::vector<ResolutionSpecification>& domains,
                            const QString& what, QStringList& errors) {
    const double boxVolume = boxMetres(m, m.length) * boxMetres(m, m.width) * boxMetres(m, m.height);
    for (std::size_t i = 0; i < domains.size(); ++i) {
        const ResolutionSpecification& d = domains[i];
        const QString name = d.name.isEmpty() ? QString::number(i + 1) : d.name;
        if (!isPositive(d.localResolution)) {
            errors << QStringLiteral("Invalid resolution of %1 '%2'. It must be greater than 0. Current value is %3")
                          .arg(what, name, number(d.localResolution));
            continue;
        }
        const double sizes[] = {d.originEast, d.originNorth, d.originUp, d.dip,      d.dipDirection,
                                d.thickness,  d.length,      d.width,    d.point1X, d.point1Y,
                                d.point1Z,    d.point2X,     d.point2Y,  d.point2Z};
        if (!std::all_of(std::begin(sizes), std::end(sizes), [](double v) { return std::isfinite(v); })) {
            errors << QStringLiteral("Invalid %1 '%2'. Its position, orientation and sizes must be numbers.")
                          .arg(what, name);
            continue;
        }
        // Only a domain finer than the model fills nodes of its own.
        if (!(d.localResolution < m.modelResolution) || !isPositive(boxVolume)) continue;
        const double r = resolutionMetres(m, d.localResolution);
        const double nodes = domainVolume(m, d, boxVolume) / (r * r * r);
        if (nodes > kMaxNodes)
            errors << QStringLiteral("The %1 '%2' at a resolution of %3 m would hold about %4 nodes; a model holds at "
                                     "most %5. Make the domain smaller or its resolution coarser.")
                          .arg(what, name, number(r), number(nodes), number(kMaxNodes));
    }
}

// Values that no rock, fluid or model can have, or that make a run crawl so slowly that it
// never ends, found in the records a run uses.  Each finding names the item and its value.
// Bounds are inclusive where the value is plainly possible (a rock of zero permeability).

// A stress in MPa (or psi) beyond this is many times what any rock bears or any depth
// gives: no model means it, and a run under it does not come to an end.
constexpr double kMaxStressMegapascal = 1e4;
// Viscosity below that of any gas, in Pa s: the fluid time step shrinks with the viscosity
// and a run of such a fluid never ends.
constexpr double kMinViscosity = 1e-6;
// The calibration factor corrects the cubic law of the pipes by a factor of order one; the
// fluid time step shrinks in proportion to it.
constexpr double kMaxFlowCalibrationFactor = 1000.0;

QString invalidValue(const QString& what, const QString& rule, double value) {
    return QStringLiteral("Invalid %1. It must be %2. Current value is %3").arg(what, rule, number(value));
}

const QString kAtLeastZero = QStringLiteral("at least 0");
const QString kGreaterThanZero = QStringLiteral("greater than 0");

void checkRocks(const ModelData& m, QStringList& errors) {
    // The rocks the lattice takes properties from: the main block's and the seams'.
    std::set<std::string> inUse{m.material};
    for (const Seam* seam : m.seams) inUse.insert(seam->getMaterial());
    for (const std::string& key : inUse) {
        const auto found = m.rockProperties.find(key);
        if (found == m.rockProperties.end()) continue;
        const RockProperty& rock = found->second;
        const QString name = QString::fromStdString(key);
        const auto item = [&name](const char* property) {
            return QStringLiteral("%1 of rock '%2'").arg(QLatin1String(property), name);
        };
        // A rock without mass, without stiffness or without tensile strength makes no model: the
        // time step is taken from the mass over the stiffness, a contact's shear strength from
        // the compressive over the tensile strength, and a rock that bears no tension is broken
        // from the first step.
        const std::pair<const char*, double> positive[] = {{"density", rock.density},
                                                           {"Young's modulus", rock.youngsModulus},
                                                           {"tensile strength", rock.tensileStrength}};
        for (const auto& [property, value] : positive)
            if (!isPositive(value)) errors << invalidValue(item(property), kGreaterThanZero, value);
        const std::pair<const char*, double> nonNegative[] = {{"UCS", rock.ucs},
                                                              {"fracture toughness", rock.fractureToughness},
                                                              {"permeability", rock.permeability}};
        for (const auto& [property, value] : nonNegative)
            if (!(value >= 0.0) || !std::isfinite(value)) errors << invalidValue(item(property), kAtLeastZero, value);
        // At -1 the shear modulus and at 0.5 the bulk modulus of an isotropic solid are infinite.
        if (!(rock.poissonsRatio > -1.0 && rock.poissonsRatio < 0.5))
            errors << invalidValue(item("Poisson's ratio"), QStringLiteral("greater than -1 and less than 0.5"),
                                   rock.poissonsRatio);
    }
}

void checkFluids(const ModelData& m, QStringList& errors) {
    if (!m.fluidFlowOption) return;
    // The fluids the run pumps or fills the joints with, matched as the fluid table matches them.
    QStringList inUse{m.fluidSettings.fluidType};
    if (m.fluidSettings.baseFluidType.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0)
        inUse << m.fluidSettings.baseFluidType << m.fluidSettings.highViscosityFluidType;
    for (const ZvBorehole& borehole : m.boreholes)
        for (const InjectionRate& row : borehole.injectionRates) inUse << row.fluidType;
    const double viscosityFloor = m.useFieldUnits ? kMinViscosity / 0.001 : kMinViscosity;
    const QString viscosityRule =
        QStringLiteral("at least %1 %2").arg(number(viscosityFloor), QLatin1String(m.useFieldUnits ? "cP" : "Pa s"));
    for (const auto& [key, fluid] : m.fluidProperties) {
        const QString name = QString::fromStdString(key);
        if (!std::any_of(inUse.begin(), inUse.end(),
                         [&name](const QString& used) { return used.compare(name, Qt::CaseInsensitive) == 0; }))
            continue;
        const auto item = [&name](const char* property) {
            return QStringLiteral("%1 of fluid '%2'").arg(QLatin1String(property), name);
        };
        if (!(fluid.density >= 0.0) || !std::isfinite(fluid.density))
            errors << invalidValue(item("density"), kAtLeastZero, fluid.density);
        if (!(fluid.bulkModulus >= 0.0) || !std::isfinite(fluid.bulkModulus))
            errors << invalidValue(item("bulk modulus"), kAtLeastZero, fluid.bulkModulus);
        // The pipes of a fluid with a flow behaviour index of 1 conduct by its viscosity.
        if ((fluid.newtonian || fluid.flowBehaviorIndex == 1.0) &&
            (!(fluid.viscosity >= viscosityFloor) || !std::isfinite(fluid.viscosity)))
            errors << invalidValue(item("viscosity"), viscosityRule, fluid.viscosity);
    }
    const QString factorRule = QStringLiteral("greater than 0 and at most %1").arg(number(kMaxFlowCalibrationFactor));
    for (const auto& [resolutionFactor, factor] : m.flowCalibrationFactors)
        if (!(factor > 0.0 && factor <= kMaxFlowCalibrationFactor))
            errors << invalidValue(QStringLiteral("flow calibration factor for the fluid resolution factor %1")
                                       .arg(number(resolutionFactor)),
                                   factorRule, factor);
}

void checkStresses(const ModelData& m, QStringList& errors) {
    const double limit = m.useFieldUnits ? kMaxStressMegapascal * 1e6 / 6894.757 : kMaxStressMegapascal;
    const QString rule =
        QStringLiteral("at most %1 %2 in size").arg(number(limit), QLatin1String(m.useFieldUnits ? "psi" : "MPa"));
    const std::pair<const char*, double> magnitudes[] = {
        {"Sigma1", m.sigma1.x()}, {"Sigma2", m.sigma2.x()}, {"Sigma3", m.sigma3.x()}};
    for (const auto& [name, magnitude] : magnitudes)
        if (!(std::fabs(magnitude) <= limit))
            errors << invalidValue(QStringLiteral("magnitude of %1").arg(QLatin1String(name)), rule, magnitude);
}

// Apertures and radii of the joint sets.  An aperture as wide as the spacing of the lattice's
// nodes is no joint but a void, and the pipes' conductance, growing with its cube, would
// shrink the fluid time step without end.
void checkJointSets(const ModelData& m, QStringList& errors) {
    const double resolution = resolutionMetres(m, m.modelResolution);
    const QString apertureRule =
        QStringLiteral("at least 0 and less than the model resolution (%1 %2)")
            .arg(number(m.useFieldUnits ? units::SmallLength.fieldNumber(resolution) : resolution),
                 QLatin1String(m.useFieldUnits ? "in" : "m"));
    for (std::size_t i = 0; i < m.jointSets.size(); ++i) {
        const JointSet& set = *m.jointSets[i];
        const QString name = set.label.isEmpty() ? QString::number(i + 1) : set.label;
        const auto checkAperture = [&](const QString& what, double aperture) {
            if (!(aperture >= 0.0) || !(units::SmallLength.read(aperture, m.useFieldUnits) < resolution))
                errors << invalidValue(QStringLiteral("aperture of %1").arg(what), apertureRule, aperture);
        };
        const auto checkRadius = [&](const QString& what, double radius) {
            if (!(radius >= 0.0) || !std::isfinite(radius))
                errors << invalidValue(QStringLiteral("radius of %1").arg(what), kAtLeastZero, radius);
        };
        const QString setName = QStringLiteral("joint set '%1'").arg(name);
        const auto* stat = dynamic_cast<const JointSetStat*>(&set);
        if (stat == nullptr || stat->singleJoints.empty()) {
            checkAperture(setName, set.getAperture().val());
            if (stat != nullptr) checkRadius(setName, stat->radius.val());
            continue;
        }
        for (std::size_t j = 0; j < stat->singleJoints.size(); ++j) {
            const QString jointName = QStringLiteral("joint %1 of joint set '%2'").arg(j + 1).arg(name);
            checkAperture(jointName, stat->singleJoints[j].aperture.val());
            checkRadius(jointName, stat->singleJoints[j].radius.val());
        }
    }
}

// Radii and the codes of the completions.  A radius of exactly 0 of a borehole has its own
// message; a negative one is no size at all.
void checkBoreholes(const ModelData& m, QStringList& errors) {
    for (const ZvBorehole& borehole : m.boreholes) {
        if (!(borehole.radius >= 0.0) || !std::isfinite(borehole.radius))
            errors << invalidValue(QStringLiteral("radius of borehole '%1'").arg(borehole.name), kGreaterThanZero,
                                   borehole.radius);
        for (std::size_t s = 0; s < borehole.segments.size(); ++s) {
            const Segment& segment = borehole.segments[s];
            const QString segmentName = QStringLiteral("segment %1 of borehole '%2'").arg(s + 1).arg(borehole.name);
            if (segment.type < Segment::NoCompletion || segment.type > Segment::PerforationTunnels)
                errors << invalidValue(QStringLiteral("type of %1").arg(segmentName),
                                       QStringLiteral("0 (no completion), 1 (open hole) or 2 (perforation tunnels)"),
                                       segment.type);
            for (std::size_t c = 0; c < segment.clusters.size(); ++c) {
                const Cluster& cluster = segment.clusters[c];
                const QString clusterName = QStringLiteral("cluster %1 of %2").arg(c + 1).arg(segmentName);
                if (!(cluster.radius >= 0.0) || !std::isfinite(cluster.radius))
                    errors << invalidValue(QStringLiteral("radius of %1").arg(clusterName), kAtLeastZero,
                                           cluster.radius);
                if (cluster.shape != Cluster::Spherical && cluster.shape != Cluster::Cylindrical)
                    errors << invalidValue(QStringLiteral("shape of %1").arg(clusterName),
                                           QStringLiteral("0 (spherical) or 1 (cylindrical)"), cluster.shape);
                if (cluster.initializationType < Cluster::ByPressure ||
                    cluster.initializationType > Cluster::NoInitialization)
                    errors << invalidValue(QStringLiteral("initialization type of %1").arg(clusterName),
                                           QStringLiteral("0 (by pressure), 1 (by injection rate) or 2 (none)"),
                                           cluster.initializationType);
            }
        }
    }
}

} // namespace

bool Kernel::verifyData(const ModelData* model, QStringList& errors, QStringList& warnings) const {
    const ModelData& m = *model;
    if (m.fluidFlowOption) {
        if (!hasPermeablePath(m))
            errors << QStringLiteral("The ''Activate Fluid Flow' option is selected in the 'Solution' tab. You must "
                                     "specify joint set(s) with aperture greater than zero.");
        if (m.fluidSettings.fluidType.isEmpty())
            errors << QStringLiteral("The ''Activate Fluid Flow' option is selected in the 'Solution' tab. You must "
                                     "select a 'Fluid type' on tab 'Features/Fluid'.");
        if (m.applyApertureCap == 1 && m.fixedApertureCap == 0.0)
            errors << QStringLiteral("The ''Activate Fluid Flow' and the 'Apply Fixed aperture cap' options are "
                                     "selected in the 'Solution' tab. You must specify a 'Fixed aperture cap' "
                                     "greater than ZERO");
    }
    if (m.looseNodeCriterion < 4)
        warnings << QStringLiteral("Loose node criterion is less than recommended value. Current value is %1.")
                        .arg(m.looseNodeCriterion);
    if (m.looseNodeCriterion < 0)
        errors << invalidValue(QStringLiteral("loose node criterion"), kAtLeastZero, m.looseNodeCriterion);
    // The box, the resolution and the grid edge size the lattice, the cell grids and the
    // loops over them: each must be a positive number, and together they must give a model
    // that ids and memory can hold.
    const bool boxValid = isPositive(m.length) && isPositive(m.width) && isPositive(m.height);
    if (!boxValid)
        errors << QStringLiteral("Invalid model size. The 'length (L)', 'width (W)' and 'height (H)' of the model "
                                 "must be greater than 0. Current values are %1, %2 and %3")
                      .arg(number(m.length), number(m.width), number(m.height));
    if (!isPositive(m.modelResolution))
        errors << QStringLiteral("Invalid model resolution. Particle size must be greater than 0 centimeters. "
                                 "Current value is %1")
                      .arg(m.modelResolution, 0, 'g', 6);
    if (!isPositive(m.gridEdge))
        errors << QStringLiteral("Invalid grid edge length. Grid edge must be greater than 0 centimeters. Current "
                                 "value is %1")
                      .arg(m.gridEdge, 0, 'g', 6);
    if (boxValid && isPositive(m.modelResolution)) {
        const double L = boxMetres(m, m.length), W = boxMetres(m, m.width), H = boxMetres(m, m.height);
        const double r = resolutionMetres(m, m.modelResolution);
        const double nodes = L / r * (W / r) * (H / r);
        // A side thinner than the node spacing holds no layer of nodes across it: the lattice
        // would be degenerate, whatever memory there is.
        const std::pair<const char*, double> sides[] = {{"length (L)", L}, {"width (W)", W}, {"height (H)", H}};
        bool degenerate = false;
        for (const auto& [name, side] : sides)
            if (side < r) {
                degenerate = true;
                errors << QStringLiteral("The model's %1 of %2 m is smaller than its resolution of %3 m, so the "
                                         "lattice would hold no node across it. Make the box larger or the "
                                         "resolution finer.")
                              .arg(QLatin1String(name), number(side), number(r));
            }
        if (!degenerate && nodes > kMaxNodes)
            errors << QStringLiteral("The model box of %1 x %2 x %3 m at a resolution of %4 m would hold about %5 "
                                     "nodes; a model holds at most %6. Make the box smaller or the resolution "
                                     "coarser.")
                          .arg(number(L), number(W), number(H), number(r), number(nodes), number(kMaxNodes));
    }
    if (boxValid && isPositive(m.gridEdge)) {
        const double cells = std::max(1.0, std::floor(m.length / m.gridEdge)) *
                             std::max(1.0, std::floor(m.width / m.gridEdge)) *
                             std::max(1.0, std::floor(m.height / m.gridEdge));
        if (cells > kMaxGridCells)
            errors << QStringLiteral("The grid edge of %1 divides the model box into about %2 grid cells; at most %3 "
                                     "are possible. Make the grid edge larger.")
                          .arg(number(m.gridEdge), number(cells), number(kMaxGridCells));
    }
    if (boxValid && isPositive(m.modelResolution))
        checkResolutionDomains(m, m.resolutionSpecifications, QStringLiteral("resolution domain"), errors);
    if (m.subgridActive && !isPositive(m.subgridResolution))
        errors << QStringLiteral("Invalid sub-lattice resolution. It must be greater than 0. Current value is %1")
                      .arg(number(m.subgridResolution));
    if (m.fluidFlowOption && !isPositive(m.fluidSettings.fluidResolution))
        errors << QStringLiteral("Invalid fluid resolution factor. It must be greater than 0. Current value is %1")
                      .arg(number(m.fluidSettings.fluidResolution));
    // Resolution is in cm (or ft), the grid edge in m (or ft).  The message speaks of 5 while
    // the threshold is 4; both are the program's long-standing behaviour.
    const double ratio = m.gridEdge / (m.modelResolution * (m.useFieldUnits ? 0.3048 : 0.01));
    if (ratio < 4.0)
        warnings << QStringLiteral("We recommend the grid edge to be at least 5 times the model resolution.\nThe "
                                   "current ratio is %1.\n")
                        .arg(ratio, 0, 'g', 6);
    if (m.calibrationMode) {
        if (m.calibrationVelocity == 0.0)
            errors << QStringLiteral("Field Z-Velocity in the Stress tab must be different from zero when you run in "
                                     "Calibration mode.");
    } else if (const QString stressError = checkInSituStresses(m); !stressError.isEmpty()) {
        errors << stressError;
    }
    bool injects = false;
    for (const ZvBorehole& borehole : m.boreholes) injects = injects || !borehole.injectionRates.empty();
    if (injects && m.proppantSettings.particleDensity <= 0.0)
        errors << QStringLiteral("Please enter a value for proppant density (Features/Proppant tab).");
    if (!m.simplifiedUsesSmallestYoungsModulus && m.simplifiedReferenceYoungsModulus == 0.0)
        errors << QStringLiteral("If 'Use model Young's Modulus minimum value' on (Solution/Fluid) tab) is unchecked, "
                                 "you must enter a value greater than ZERO for 'Reference Young's Modulus'.");
    if (m.subgridActive) {
        bool flatJoint = m.flatJointModelActive;
        for (const Seam* seam : m.seams)
            flatJoint = flatJoint || seam->getSpringModel() == QLatin1String("Flat Joint Model");
        if (flatJoint)
            errors << QStringLiteral("Unable to run with sub-lattice and flat joint active. You must unselect one of "
                                     "these options on the Solution/Mechanical Tab or in seams with flat joint "
                                     "selected.");
    }
    for (const ZvBorehole& borehole : m.boreholes) {
        if (borehole.radius == 0.0) {
            errors << QStringLiteral("Please enter a value for the radius of borehole '%1'").arg(borehole.name);
            break;
        }
    }
    checkRocks(m, errors);
    checkFluids(m, errors);
    checkStresses(m, errors);
    if (isPositive(m.modelResolution)) checkJointSets(m, errors);
    checkBoreholes(m, errors);
    return errors.isEmpty();
}

bool Kernel::verifyItemData(const ModelData* model, const BatchSimulationData* item, QStringList& errors,
                            QStringList& /*warnings*/) const {
    if (!(item->simulationTime >= 0.0) || !std::isfinite(item->simulationTime))
        errors << QStringLiteral("Invalid simulation time. It must be a number of at least 0. Current value is %1")
                      .arg(number(item->simulationTime));
    const ResetLattice& reset = item->resetLattice;
    if (reset.resolutionGroupActive && isPositive(model->length) && isPositive(model->width) &&
        isPositive(model->height) && isPositive(model->modelResolution))
        checkResolutionDomains(*model, *reset.resolutionSpecifications, QStringLiteral("batch resolution domain"),
                               errors);
    const FluidSettings& fluid = model->fluidSettings;
    if (model->fluidFlowOption && fluid.baseFluidType.compare(QLatin1String("NONE"), Qt::CaseInsensitive) != 0) {
        if (item->simplifiedToughnessDominatedRegimeFlag)
            errors << QStringLiteral("Cannot run 'Simplified Fluid Logic' when 'Base Fluid Type' is specified.");
        if (fluid.highViscosityFluidType.isEmpty())
            errors << QStringLiteral("When a 'Base Fluid Type' is specified you must selct a 'High Viscosity Fluid' "
                                     "type.");
    }
    return errors.isEmpty();
}

} // namespace voduzavavedur
