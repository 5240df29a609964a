// The static tables under the document element: the named resources (materials, fluids,
// schedules, designs, curves, colours) and the lists that fill the editors' choice boxes.

#include "datafile/database.h"
#include "datafile/itemtable.h"
#include "datafile/readeritems.h"

#include "modeldata/modeldata.h"

#include <algorithm>
#include <climits>
#include <exception>

namespace voduzavavedur {

// Returned by value as a plain vector, not as a finished table, so that its entries can be joined
// with others, as stageDesignItems does. It sits outside the unnamed namespace and so has external
// linkage.
std::vector<ItemTable<StageDesign>::Entry> stageDesignResolutionItems() {
    using S = StageDesign;
    // The resolution values live in the nested resolutionDomain, which a pointer to a member of
    // StageDesign cannot reach, hence the lambdas. The names differ from the fields in two places:
    // "resolution" sets localResolution and "resolution height" sets thickness.
    return {
        {"name", item::text(&S::name)},
        {"install variable resolution", item::flag(&S::installVariableResolution)},
        {"resolution", [](DataBase& db, const Data& d, S& s) { s.resolutionDomain.localResolution = db.toDouble(d); }},
        {"resolution length", [](DataBase& db, const Data& d, S& s) { s.resolutionDomain.length = db.toDouble(d); }},
        {"resolution height", [](DataBase& db, const Data& d, S& s) { s.resolutionDomain.thickness = db.toDouble(d); }},
        {"resolution dip direction",
         [](DataBase& db, const Data& d, S& s) { s.resolutionDomain.dipDirection = db.toDouble(d); }},
        {"resolution dip direction type", item::whole(&S::resolutionDipDirectionType)},
        {"create resolution layers", item::flag(&S::createResolutionLayers)},
        {"number of resolution layer", item::whole(&S::resolutionLayerCount)},
        {"first layer dimension", item::number(&S::firstLayerDimension)},
        {"layer dimension factor", item::number(&S::layerDimensionFactor)},
        {"layer resolution factor", item::number(&S::layerResolutionFactor)},
    };
}

namespace {

// A colour component written as a decimal, truncated toward zero; a value beyond the range of
// an int is held at its end rather than overflowing.
int truncatedComponent(double value) {
    // The clamp has to come before the cast, because converting a double outside the range of int
    // is undefined behaviour. With a 32-bit int, 254.9 gives 254, -0.5 gives 0 and 3e9 gives
    // 2147483647.
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

const ItemTable<RockProperty>& rockItems() {
    using R = RockProperty;
    // Two spellings are accepted for Young's modulus and for Poisson's ratio, each pair writing to
    // one field; if a rock carries both, the one later in the file wins, since children are
    // applied in order. The spelling "spacial" is part of the item names and has to stay for them
    // to match.
    static const ItemTable<R> table{
        {"density", item::number(&R::density)},
        {"youngs modulus", item::number(&R::youngsModulus)},
        {"young modulus", item::number(&R::youngsModulus)},
        {"poissons ratio", item::number(&R::poissonsRatio)},
        {"poisson ratio", item::number(&R::poissonsRatio)},
        {"UCS", item::number(&R::ucs)},
        {"tensile strength", item::number(&R::tensileStrength)},
        {"damping", item::number(&R::damping)},
        {"friction angle", item::number(&R::frictionAngle)},
        {"flat joint model friction angle", item::number(&R::flatJointFrictionAngle)},
        {"biot's coefficient", item::number(&R::biotsCoefficient)},
        {"porosity", item::number(&R::porosity)},
        {"permeability", item::number(&R::permeability)},
        {"thermal conductivity", item::number(&R::thermalConductivity)},
        {"specific heat", item::number(&R::specificHeat)},
        {"coefficient of thermal expansion", item::number(&R::thermalExpansionCoefficient)},
        {"fracture toughness", item::number(&R::fractureToughness)},
        {"active anisotropy", item::flag(&R::anisotropyActive)},
        {"carter leak-off coefficient", item::number(&R::carterLeakOffCoefficient)},
        {"carter spurr-loss coefficient", item::number(&R::carterSpurtLossCoefficient)},
        {"youngs modulus standard deviation", item::number(&R::youngsModulusStdDev)},
        {"fracture toughness standard deviation", item::number(&R::fractureToughnessStdDev)},
        {"UCS standard deviation", item::number(&R::ucsStdDev)},
        {"tensile strength standard deviation", item::number(&R::tensileStrengthStdDev)},
        {"youngs modulus spacial variability standard deviation", item::number(&R::youngsModulusSpatialStdDev)},
        {"fracture toughness spacial variability standard deviation",
         item::number(&R::fractureToughnessSpatialStdDev)},
        {"UCS spacial variability standard deviation", item::number(&R::ucsSpatialStdDev)},
        {"tensile strength spacial variability standard deviation", item::number(&R::tensileStrengthSpatialStdDev)},
        {"spacial variability distribution", item::text(&R::spatialVariabilityDistribution)},
    };
    return table;
}

// The items of the group "anisotropy" of a rock.
const ItemTable<RockProperty>& anisotropyItems() {
    using R = RockProperty;
    // Kept apart from rockItems because names such as "tensile strength" and "youngs modulus"
    // occur in both with different target fields. Merged into one table, the anisotropic values
    // could not be told from those of the rock itself.
    static const ItemTable<R> table{
        {"dip angle", item::number(&R::anisotropyDipAngle)},
        {"dip direction", item::number(&R::anisotropyDipDirection)},
        {"tensile strength", item::number(&R::anisotropyTensileStrength)},
        {"youngs modulus", item::number(&R::anisotropyYoungsModulus)},
        // A permeability direction is read like a principal stress; its gradient and spread
        // mean nothing here.
        {"k1", [](DataBase& db, const Data& d, R& r) { double g = 0, s = 0; r.permeabilityK1 = db.readStressComponent(d, g, s); }},
        {"k2", [](DataBase& db, const Data& d, R& r) { double g = 0, s = 0; r.permeabilityK2 = db.readStressComponent(d, g, s); }},
        {"k3", [](DataBase& db, const Data& d, R& r) { double g = 0, s = 0; r.permeabilityK3 = db.readStressComponent(d, g, s); }},
    };
    return table;
}

const ItemTable<FluidProperty>& fluidItems() {
    using F = FluidProperty;
    // Stores the numbers as written. The lower limit on the three viscosities is not applied here
    // but in readFluidTable, once all items of a fluid are in.
    static const ItemTable<F> table{
        {"density", item::number(&F::density)},
        {"viscosity", item::number(&F::viscosity)},
        {"bulk modulus", item::number(&F::bulkModulus)},
        {"thermal conductivity", item::number(&F::thermalConductivity)},
        {"specific heat", item::number(&F::specificHeat)},
        {"coefficient of thermal expansion", item::number(&F::thermalExpansionCoefficient)},
        {"flow consistency index", item::number(&F::flowConsistencyIndex)},
        {"flow behavior index", item::number(&F::flowBehaviorIndex)},
        {"lower bound viscosity", item::number(&F::lowerBoundViscosity)},
        {"upper bound viscosity", item::number(&F::upperBoundViscosity)},
        {"inertial factor", item::number(&F::inertialFactor)},
        {"newtonian", item::flag(&F::newtonian)},
        {"viscosity standard deviation", item::number(&F::viscosityStdDev)},
        {"flow consistency index standard deviation", item::number(&F::flowConsistencyIndexStdDev)},
        {"flow behavior index standard deviation", item::number(&F::flowBehaviorIndexStdDev)},
        {"carter leak-off coefficient", item::number(&F::carterLeakOffCoefficient)},
        {"carter spurr-loss coefficient", item::number(&F::carterSpurtLossCoefficient)},
    };
    return table;
}

const ItemTable<StageDesign>& stageDesignItems() {
    using S = StageDesign;
    // Joins the shared resolution entries with those specific to the stage design table. The
    // shared part includes "name", so an item of that name replaces the group name that
    // readStageDesignTable sets beforehand.
    static const ItemTable<S> table{
        stageDesignResolutionItems(),
        std::vector<ItemTable<S>::Entry>{
            {"override width", item::flag(&S::overrideWidth)},
            {"resolution width", [](DataBase& db, const Data& d, S& s) { s.resolutionDomain.width = db.toDouble(d); }},
            {"number of clusters", item::whole(&S::clusterCount)},
            {"cluster design name", item::text(&S::clusterDesignName)},
            {"spacing between clusters", item::number(&S::clusterSpacing)},
        },
    };
    return table;
}

const ItemTable<ClusterDesign>& clusterDesignItems() {
    using C = ClusterDesign;
    // One flat group in the file feeds three places: the design itself, its nested cluster and its
    // nested joint. The names carry no prefix, so it matters that "description", "tensile
    // strength", "friction" and "cohesion" belong to the joint, while "shape" and "radius" belong
    // to the cluster. The aperture is a single number in the file but a Distribution in the joint,
    // so it is wrapped with 0.0 and an empty name.
    static const ItemTable<C> table{
        {"shape", [](DataBase& db, const Data& d, C& c) { c.cluster.shape = db.toInt(d); }},
        {"radius", [](DataBase& db, const Data& d, C& c) { c.cluster.radius = db.toDouble(d); }},
        {"diameter perforation", [](DataBase& db, const Data& d, C& c) { c.cluster.perforationDiameter = db.toDouble(d); }},
        {"perforation factor", [](DataBase& db, const Data& d, C& c) { c.cluster.perforationFactor = db.toDouble(d); }},
        {"activate pressure loss calculation",
         [](DataBase&, const Data& d, C& c) { c.cluster.pressureLossActive = DataBase::toBool(d); }},
        {"number of perforations", [](DataBase& db, const Data& d, C& c) { c.cluster.perforationCount = db.toInt(d); }},
        {"discharge coefficient", [](DataBase& db, const Data& d, C& c) { c.cluster.dischargeCoefficient = db.toDouble(d); }},
        {"cylinder length", [](DataBase& db, const Data& d, C& c) { c.cluster.cylinderLength = db.toDouble(d); }},
        {"install joint", item::flag(&C::installJoint)},
        {"joint radius factor", item::number(&C::jointRadiusFactor)},
        {"description", [](DataBase&, const Data& d, C& c) { c.joint.description = d.value.text().toStdString(); }},
        {"tensile strength", [](DataBase& db, const Data& d, C& c) { c.joint.tensileStrength = db.toDouble(d); }},
        {"friction", [](DataBase& db, const Data& d, C& c) { c.joint.friction = db.toDouble(d); }},
        {"cohesion", [](DataBase& db, const Data& d, C& c) { c.joint.cohesion = db.toDouble(d); }},
        {"normal_stiffness", [](DataBase& db, const Data& d, C& c) { c.joint.normalStiffness = db.toDouble(d); }},
        {"shear_stiffness", [](DataBase& db, const Data& d, C& c) { c.joint.shearStiffness = db.toDouble(d); }},
        {"dilation_angle", [](DataBase& db, const Data& d, C& c) { c.joint.dilationAngle = db.toDouble(d); }},
        {"zero_dilation_slip", [](DataBase& db, const Data& d, C& c) { c.joint.zeroDilationSlip = db.toDouble(d); }},
        {"aperture", [](DataBase& db, const Data& d, C& c) { c.joint.aperture = Distribution(db.toDouble(d), 0.0, QString()); }},
        {"install cluster pressure history", item::flag(&C::installPressureHistory)},
        {"install cluster pressure drop history", item::flag(&C::installPressureDropHistory)},
        {"install cluster flow rate history", item::flag(&C::installFlowRateHistory)},
        {"install cluster fracture area history", item::flag(&C::installFractureAreaHistory)},
        {"install cluster volume history", item::flag(&C::installVolumeHistory)},
    };
    return table;
}

} // namespace

// Items of one row of a pumping schedule. Its "Fluid Type" is the row's own and is stored apart
// from the item of the same name on the schedule. Unlike the tables above, this one has external
// linkage.
const ItemTable<InjectionRate>& injectionRateItems() {
    using I = InjectionRate;
    static const ItemTable<I> table{
        {"start time", item::number(&I::startTime)},
        {"finish time", item::number(&I::finishTime)},
        {"initial injection rate", item::number(&I::initialRate)},
        {"final injection rate", item::number(&I::finalRate)},
        {"initial proppant concentration", item::number(&I::initialProppantConcentration)},
        {"final proppant concentration", item::number(&I::finalProppantConcentration)},
        {"fluid volume", item::number(&I::fluidVolume)},
        {"Fluid Type", item::text(&I::fluidType)},
        {"proppant type", item::text(&I::proppantType)},
        {"proppant size", item::text(&I::proppantSize)},
        {"stage name", item::text(&I::stageName)},
    };
    return table;
}

// Turns each outcome into text: an empty string means success, anything else is the message, and
// exceptions thrown while reading do not leave this method. There is no rollback: tables read
// before a failure stay in the model with their new contents, so after a message the model may mix
// new and old data.
QString DataBase::populateStaticModelData(ModelData* model) {
    if (model == nullptr) return QStringLiteral("No model description was given to read the XML data into");
    try {
        return readStaticTables(*model);
    } catch (const std::exception& e) {
        // The message is taken as UTF-8. The second handler covers thrown objects that do not
        // derive from std::exception, which carry no text to pass on.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Kernel::run - Unknown fatal error.");
    }
}

// Looks each table up by name under the root and hands it to its reader, which empties the
// matching container and fills it again. Required tables return a message when absent; the
// optional ones further down are skipped. When it stops early, the tables after the missing one
// keep what the model held before.
QString DataBase::readStaticTables(ModelData& model) {
    goRoot();
    const Data& root = root_;
    // Fixed order, whatever the order in the file; a missing required table ends the reading.
    const Data* table = root.findChild(QStringLiteral("distribution"));
    if (table == nullptr) return QStringLiteral("Unable to obtain 'distribution' static data from XML data");
    readDistributionTable(*table, model);

    table = root.findChild(QStringLiteral("rock"));
    // The element looked for is "rock", while the message calls it 'material'; searching the data
    // for the word in the message will not lead to the table.
    if (table == nullptr) return QStringLiteral("Unable to obtain 'material' static data from XML data");
    readRockTable(*table, model);

    // The file's own units switch is read later, with the Solution page: the floor follows the
    // description's switch as it stands now.
    const double viscosityFloor = model.useFieldUnits ? 1e-10 : 1e-13;
    table = root.findChild(QStringLiteral("fluid"));
    if (table == nullptr) return QStringLiteral("Unable to obtain 'fluid' static data from XML data");
    readFluidTable(*table, model, viscosityFloor);

    table = root.findChild(QStringLiteral("flow calibration factor"));
    if (table == nullptr) return QStringLiteral("Unable to obtain 'flow calibration factor' static data from XML data");
    readFlowCalibrationTable(*table, model);

    // Only required: the history definitions are read with the pages.
    if (root.findChild(QStringLiteral("history")) == nullptr)
        return QStringLiteral("Unable to obtain 'history' static data from XML data");

    table = root.findChild(QStringLiteral("joint condition"));
    if (table == nullptr) return QStringLiteral("Unable to obtain 'joint condition' static data from XML data");
    readJointConditionTable(*table, model);

    // A file without curves is no error: an empty string comes back and the reading goes on.
    const QString curves = readConductivityCurves(model);
    if (!curves.isEmpty()) return curves;

    // These four tables are optional, and their readers do the clearing. When one is absent its
    // reader does not run, so the model keeps the entries it had before, in contrast to the
    // cluster colours below.
    if ((table = root.findChild(QStringLiteral("pumping schedule"))) != nullptr) readPumpingScheduleTable(*table, model);
    if ((table = root.findChild(QStringLiteral("stage design"))) != nullptr) readStageDesignTable(*table, model);
    if ((table = root.findChild(QStringLiteral("cluster design"))) != nullptr) readClusterDesignTable(*table, model);
    if ((table = root.findChild(QStringLiteral("simulation sequence table"))) != nullptr)
        readSimSequenceTable(*table, model);

    // Emptied also when the table is absent: colours of an earlier file must not survive.
    model.clusterColors.clear();
    if ((table = root.findChild(QStringLiteral("cluster color"))) != nullptr) readClusterColorTable(*table, model);
    return QString();
}

// Fills two containers that have to stay in step: the model's numbered list, with the spelling of
// the file, and the set of known names in lower case. A lookup in the set must lower its key
// first, or a name such as "Normal" will not be found.
void DataBase::readDistributionTable(const Data& table, ModelData& model) {
    model.distributions.clear();
    knownDistributions_.clear();
    // Numbering starts at 1 and counts only children that are not attributes: an attribute
    // followed by two distributions gives them positions 1 and 2. The number depends on file order
    // alone.
    int position = 1;
    for (const Data& child : table.children) {
        if (child.isAttribute()) continue;
        model.distributions[position++] = child.name.toStdString();
        knownDistributions_.insert(child.name.toLower());
    }
}

void DataBase::readRockTable(const Data& table, ModelData& model) {
    model.rockProperties.clear();
    const ItemTable<RockProperty>& items = rockItems();
    const ItemTable<RockProperty>& anisotropy = anisotropyItems();
    for (const Data& group : table.children) {
        if (group.isAttribute()) continue;
        // A new object for each group, so an item missing from one rock leaves the default of
        // RockProperty rather than the value of the rock before it.
        RockProperty rock;
        rock.name = group.name.toStdString();
        for (const Data& child : group.children) {
            if (items.apply(*this, child, rock)) continue;
            // Reached only for names the rock table did not take. The group is read whatever
            // "active anisotropy" says, so the values are kept even when the flag is off.
            if (child.name == QLatin1String("anisotropy"))
                for (const Data& a : child.children) anisotropy.apply(*this, a, rock);
        }
        // The first material of a name stays.
        model.rockProperties.emplace(rock.name, rock);
    }
}

// The floor is given by the caller, as it depends on the unit system. It is applied after the item
// loop, so it holds for any order of items and also covers a viscosity the file leaves out.
void DataBase::readFluidTable(const Data& table, ModelData& model, double viscosityFloor) {
    model.fluidProperties.clear();
    const ItemTable<FluidProperty>& items = fluidItems();
    for (const Data& group : table.children) {
        if (group.isAttribute()) continue;
        FluidProperty fluid;
        fluid.name = group.name.toStdString();
        for (const Data& child : group.children) items.apply(*this, child, fluid);
        // The flow laws divide by these viscosities.
        fluid.viscosity = std::max(fluid.viscosity, viscosityFloor);
        // Each bound is raised separately. A bound written as 0 becomes 1e-10 with field units and
        // 1e-13 without, while 0.001 is above both floors and stays unchanged.
        fluid.lowerBoundViscosity = std::max(fluid.lowerBoundViscosity, viscosityFloor);
        fluid.upperBoundViscosity = std::max(fluid.upperBoundViscosity, viscosityFloor);
        // Emplace does not overwrite, so as with the rocks the first fluid of a name stands and
        // later ones are dropped.
        model.fluidProperties.emplace(fluid.name, fluid);
    }
}

// Each child is one pair: its element name, read as a number, comes first and its value second.
// Pairs keep file order, and equal names are not merged.
void DataBase::readFlowCalibrationTable(const Data& table, ModelData& model) {
    // The model's reset keeps these pairs; emptied here so that reading a file again gives the
    // same description instead of doubling them.
    model.flowCalibrationFactors.clear();
    for (const Data& child : table.children)
        if (!child.isAttribute()) model.flowCalibrationFactors.emplace_back(nameToDouble(child), toDouble(child));
}

// Only the names matter here; values and children of the entries are not read. The list keeps the
// order of the file.
void DataBase::readJointConditionTable(const Data& table, ModelData& model) {
    model.jointConditions.clear();
    for (const Data& child : table.children)
        if (!child.isAttribute()) model.jointConditions.push_back(child.name.toStdString());
}

// Walks three levels: a group for each proppant, its curves, and the points of each curve. The
// container is cleared only once the table has been found, so a file without the table leaves
// earlier curves in place. Each return here is an empty string; the type lets the caller handle it
// like the other messages.
QString DataBase::readConductivityCurves(ModelData& model) {
    const Data* table = root_.findChild(QStringLiteral("conductivity curves"));
    if (table == nullptr) return QString();
    model.conductivityCurves.clear();
    for (const Data& proppant : table->children) {
        if (proppant.isAttribute()) continue;
        QVector<ConductivityCurve> curves;
        for (const Data& curveGroup : proppant.children) {
            // Contains rather than equality, so that numbered groups such as "conductivity curve
            // 1" are accepted. Children with other names, attributes among them, are passed over
            // by the same test.
            if (!curveGroup.name.contains(QLatin1String("conductivity curve"))) continue;
            ConductivityCurve curve;
            for (const Data& child : curveGroup.children) {
                if (child.name == QLatin1String("concentration")) {
                    curve.concentration = toDouble(child);
                } else if (child.name.contains(QLatin1String("stress vs conductivity"))) {
                    // Both start at 0 for each point, so a coordinate that is left out reads 0 and
                    // does not repeat the previous point. The two may come in either order, as the
                    // point is appended after the loop.
                    double stress = 0.0, conductivity = 0.0;
                    for (const Data& p : child.children) {
                        if (p.name == QLatin1String("stress"))
                            stress = toDouble(p);
                        else if (p.name == QLatin1String("conductivity"))
                            conductivity = toDouble(p);
                    }
                    // Points stay in file order and are not sorted by stress; code that
                    // interpolates between them cannot take rising stress as given by this reader.
                    curve.points.append(qMakePair(stress, conductivity));
                }
            }
            curves.append(curve);
        }
        // A proppant without any curve group still gets an entry, with an empty vector, so finding
        // the key does not prove that there is a curve.
        model.conductivityCurves.insert(proppant.name, curves);
    }
    return QString();
}

// Reads each schedule as a few general values plus its rows. The general fluid is not copied into
// rows that name none; a row then keeps its own default, and filling it in is left to the user of
// the schedule.
void DataBase::readPumpingScheduleTable(const Data& table, ModelData& model) {
    model.pumpingSchedules.clear();
    const ItemTable<InjectionRate>& rowItems = injectionRateItems();
    for (const Data& group : table.children) {
        if (group.isAttribute()) continue;
        PumpingSchedule schedule;
        schedule.name = group.name;
        for (const Data& child : group.children) {
            if (child.name == QLatin1String("Fluid Type")) {
                schedule.fluidType = child.value.text();
            } else if (child.name == QLatin1String("fluid time step factor")) {
                schedule.fluidTimeStepFactor = toDouble(child);
            } else if (child.name.contains(QLatin1String("Schedule"))) {
                // The test above is case sensitive: "Schedule 1" makes a row, "schedule 1" is
                // ignored. Each row starts from a new InjectionRate, so nothing carries over from
                // the row before, and rows keep file order without being sorted by start time.
                InjectionRate row;
                for (const Data& r : child.children) rowItems.apply(*this, r, row);
                schedule.rows.push_back(row);
            }
        }
        // The first schedule of a name stands, since emplace leaves an existing entry alone.
        model.pumpingSchedules.emplace(schedule.name.toStdString(), schedule);
    }
}

void DataBase::readStageDesignTable(const Data& table, ModelData& model) {
    model.stageDesigns.clear();
    const ItemTable<StageDesign>& items = stageDesignItems();
    for (const Data& group : table.children) {
        if (group.isAttribute()) continue;
        StageDesign design;
        // Set before the items are applied, because it is only the fallback. A group called
        // "Design 1" with a "name" item "Tight" ends up under "Tight"; setting it after the loop
        // would undo that.
        design.name = group.name.toStdString();
        for (const Data& child : group.children) items.apply(*this, child, design);
        // Keyed by the "name" item when there is one: the last design of a name stands.
        model.stageDesigns.insert(QString::fromStdString(design.name), design);
    }
}

// Here the group name is final, as the item table has no "name" entry. Emplace keeps the first
// design of a name, the opposite of the stage designs, where the last one replaces it.
void DataBase::readClusterDesignTable(const Data& table, ModelData& model) {
    model.clusterDesigns.clear();
    const ItemTable<ClusterDesign>& items = clusterDesignItems();
    for (const Data& group : table.children) {
        if (group.isAttribute()) continue;
        ClusterDesign design;
        design.name = group.name.toStdString();
        for (const Data& child : group.children) items.apply(*this, child, design);
        model.clusterDesigns.emplace(design.name, design);
    }
}

// Does not empty the container itself: readStaticTables does so beforehand, whether or not the
// table exists. Any other caller has to clear it first, or old colours stay beside the new ones.
void DataBase::readClusterColorTable(const Data& table, ModelData& model) {
    for (const Data& group : table.children) {
        if (group.isAttribute()) continue;
        QString clusterName;
        // A component the group leaves out reads 0, transparency included.
        ClusterColor color;
        // Set explicitly, so that the result does not hang on the defaults of ClusterColor. A
        // group that gives only "red" as 200 yields 200, 0, 0 with alpha 0.
        color.red = color.green = color.blue = color.alpha = 0;
        for (const Data& child : group.children) {
            // The item names are uneven: blue is looked for as "blue color", the other two as
            // plain "red" and "green". Components are read as decimals and then truncated, so
            // 127.9 is stored as 127.
            const QString& n = child.name;
            if (n == QLatin1String("cluster name"))
                clusterName = child.value.text();
            else if (n == QLatin1String("red"))
                color.red = truncatedComponent(toDouble(child));
            else if (n == QLatin1String("green"))
                color.green = truncatedComponent(toDouble(child));
            else if (n == QLatin1String("blue color"))
                color.blue = truncatedComponent(toDouble(child));
            else if (n == QLatin1String("transparency"))
                color.alpha = truncatedComponent(toDouble(child));
        }
        // The last colour given for a cluster stands. The name is known only after the loop, as it
        // may come behind the components, so the insert has to wait until here; a group without a
        // "cluster name" is stored under an empty key.
        model.clusterColors.insert(clusterName, color);
    }
}

} // namespace voduzavavedur
