// The pages of scalar settings and simple record lists: fluids, proppant, file information,
// Solution, and the resolution and depletion domains.

#include "datafile/datasetkeys.h"
#include "datafile/database.h"
#include "datafile/itemtable.h"

#include "modeldata/modeldata.h"

#include <cfloat>

namespace voduzavavedur {

namespace {

using Face = FluidSettings::Face;
using Limit = kavoro::Accumulator::Config::Limit;

// A boundary face's switch and pressure of the fluids page.
ItemTable<ModelData>::Setter faceSwitch(Face face) {
    // The face is captured by value because the setter is kept in a static table and runs long
    // after this call has returned; a captured reference would dangle.
    return [face](DataBase&, const Data& d, ModelData& m) { m.fluidSettings.boundaryPressureActive[face] = DataBase::toBool(d); };
}
// Works like faceSwitch but writes the pressure array under the same index, so the switch and the
// pressure of a face stay paired. The number is converted through db, unlike the switch, whose
// toBool needs no object.
ItemTable<ModelData>::Setter facePressure(Face face) {
    return [face](DataBase& db, const Data& d, ModelData& m) { m.fluidSettings.boundaryPressure[face] = db.toDouble(d); };
}

// Maps item names to setters, so supporting another item takes one more entry and leaves
// readFluidsPage alone. The face entries differ only in the index handed to faceSwitch or
// facePressure; a name paired with the wrong index would fill another face without any message.
const ItemTable<ModelData>& fluidsPageItems() {
    using D = DataBase;
    using M = ModelData;
    // Built once, on the first call, and shared by every later one. The entries hold no model,
    // which is passed in at each apply, so one table serves all datasets.
    static const ItemTable<M> table{
        {"Fluid Type", [](D&, const Data& d, M& m) { m.fluidSettings.fluidType = d.value.text(); }},
        {"base fluid type", [](D&, const Data& d, M& m) { m.fluidSettings.baseFluidType = d.value.text(); }},
        {"high viscosity fluid type", [](D&, const Data& d, M& m) { m.fluidSettings.highViscosityFluidType = d.value.text(); }},
        {"fluid resolution dsb", [](D& db, const Data& d, M& m) { m.fluidSettings.fluidResolution = db.toDouble(d); }},
        {"fluid cavitation pressure", [](D& db, const Data& d, M& m) { m.fluidSettings.fluidCavitationPressure = db.toDouble(d); }},
        {"uniform pressure dsb", [](D& db, const Data& d, M& m) { m.fluidSettings.uniformPressure = db.toDouble(d); }},
        {"north checkbox", faceSwitch(FluidSettings::North)},
        {"south checkbox", faceSwitch(FluidSettings::South)},
        {"east checkbox", faceSwitch(FluidSettings::East)},
        {"west checkbox", faceSwitch(FluidSettings::West)},
        {"top checkbox", faceSwitch(FluidSettings::Top)},
        {"bottom checkbox", faceSwitch(FluidSettings::Bottom)},
        {"north dsb", facePressure(FluidSettings::North)},
        {"south dsb", facePressure(FluidSettings::South)},
        {"east dsb", facePressure(FluidSettings::East)},
        {"west dsb", facePressure(FluidSettings::West)},
        {"top dsb", facePressure(FluidSettings::Top)},
        {"bottom dsb", facePressure(FluidSettings::Bottom)},
        {"apply pressure gradient", [](D&, const Data& d, M& m) { m.fluidSettings.applyPressureGradient = D::toBool(d); }},
        {"gradient pressure", [](D& db, const Data& d, M& m) { m.fluidSettings.gradientPressure = db.toDouble(d); }},
        {"pressure gradient elevation", [](D& db, const Data& d, M& m) { m.fluidSettings.pressureGradientElevation = db.toDouble(d); }},
        {"reset pressure type", [](D& db, const Data& d, M& m) { m.fluidSettings.resetPressureType = db.toInt(d); }},
    };
    return table;
}

// Builds the setter for one slot of the limits array. It stores the number as read, 0 included;
// readSolutionPage replaces zeros once the whole page is in.
ItemTable<ModelData>::Setter accumulatorLimit(Limit limit) {
    return [limit](DataBase& db, const Data& d, ModelData& m) { m.accumulatorConfig.limits[limit] = db.toDouble(d); };
}

// The Solution items that are plain conversions into members of the description.  The older
// names "aperture change" and "maximum aperture" and the two sub-grid corners are read apart.
const ItemTable<ModelData>& solutionItems() {
    using D = DataBase;
    using M = ModelData;
    // "maximum aperture" and "fixed aperture cap" write the same member, so if a page holds both,
    // the one that comes later in the page wins. The names must keep their spelling, "mehanical"
    // and "intepolation" included, since they are matched against text in the datasets.
    static const ItemTable<M> table{
        {"model resolution (cm)", item::number(&M::modelResolution)},
        {"seed value", item::whole(&M::seedValue)},
        {"grid edge", item::number(&M::gridEdge)},
        {"fluid flow option", item::flag(&M::fluidFlowOption)},
        {"matrix flow option", item::flag(&M::matrixFlowOption)},
        {"carter leak-off option", item::flag(&M::carterLeakOffOption)},
        {"fluid initi. convergence factor", item::number(&M::fluidInitConvergenceFactor)},
        {"maximum aperture", item::number(&M::fixedApertureCap)},
        {"allow aperture change", item::flag(&M::allowApertureChange)},
        {"apply aperture cap", item::whole(&M::applyApertureCap)},
        {"fixed aperture cap", item::number(&M::fixedApertureCap)},
        {"cluster average cap factor", item::number(&M::clusterAverageCapFactor)},
        {"cluster average update interval", item::whole(&M::clusterAverageUpdateInterval)},
        {"pressure drop update interval", item::whole(&M::pressureDropUpdateInterval)},
        {"aperture cap effect", item::whole(&M::apertureCapEffect)},
        {"calibration velocity", item::number(&M::calibrationVelocity)},
        {"calibration confinement pressure", item::number(&M::calibrationConfinementPressure)},
        {"calibration mode", item::flag(&M::calibrationMode)},
        {"calibration bending test", item::flag(&M::calibrationBendingTest)},
        {"calibration area resolution factor", item::number(&M::calibrationAreaResolutionFactor)},
        {"spin", item::flag(&M::spin)},
        {"use voronoi", item::flag(&M::useVoronoi)},
        {"preserve inner cluster spring intact", item::flag(&M::preserveInnerClusterSprings)},
        {"calibration symmetry", item::flag(&M::calibrationSymmetry)},
        {"initial injected fluid temperature", item::number(&M::initialInjectedFluidTemperature)},
        {"initial rock temperature", item::number(&M::initialRockTemperature)},
        {"thermal active", item::flag(&M::thermalActive)},
        {"fluid time step update interval", item::whole(&M::fluidTimeStepUpdateInterval)},
        {"fluid time step factor", item::number(&M::fluidTimeStepFactor)},
        {"simplified maximum time step", item::number(&M::simplifiedMaximumTimeStep)},
        {"simplified relaxation factor", item::number(&M::simplifiedRelaxationFactor)},
        {"simplified maximum unbalanced volume", item::number(&M::simplifiedMaximumUnbalancedVolume)},
        {"simplified maximum number of mehanical steps", item::whole(&M::simplifiedMaximumMechanicalSteps)},
        {"simplified fluid velocity factor", item::number(&M::simplifiedFluidVelocityFactor)},
        {"simplified reference young's modulus", item::number(&M::simplifiedReferenceYoungsModulus)},
        {"simplified uses smallest model young's modules", item::flag(&M::simplifiedUsesSmallestYoungsModulus)},
        {"simplified pressure drop relaxation factor", item::number(&M::simplifiedPressureDropRelaxationFactor)},
        {"j-i mode active", item::flag(&M::jiModeActive)},
        {"j-i mode tolerance", item::number(&M::jiModeTolerance)},
        {"acoustic emission active", item::flag(&M::acousticEmissionActive)},
        {"shear volume threshold", item::number(&M::shearVolumeThreshold)},
        {"remove top values", item::whole(&M::removeTopValues)},
        {"roller far field boundary", item::flag(&M::rollerFarFieldBoundary)},
        {"stimulated area history conductivity threshold", item::number(&M::stimulatedAreaConductivityThreshold)},
        {"stimulated area history use this aperture cap", item::flag(&M::stimulatedAreaUseApertureCap)},
        {"stimulated area history aperture cap", item::number(&M::stimulatedAreaApertureCap)},
        {"use field units", item::flag(&M::useFieldUnits)},
        {"flat joint model active", item::flag(&M::flatJointModelActive)},
        {"flat joint model number of contact points", item::whole(&M::flatJointContactPoints)},
        {"flat joint model disk radius multiplier", item::number(&M::flatJointRadiusMultiplier)},
        {"loose node criterion", item::whole(&M::looseNodeCriterion)},
        {"delete initial loose nodes", item::flag(&M::deleteInitialLooseNodes)},
        {"loose node aperture limit", item::number(&M::looseNodeApertureLimit)},
        {"spring failure latency radius multiplier", item::number(&M::springFailureLatencyRadiusMultiplier)},
        {"spring failure latency time step multiplier", item::number(&M::springFailureLatencyTimeStepMultiplier)},
        {"gravity", item::number(&M::gravity)},
        {"substep active", item::flag(&M::substepActive)},
        {"substep max value", item::whole(&M::substepMaxValue)},
        {"substep factor", item::number(&M::substepFactor)},
        {"subgrid active", item::flag(&M::subgridActive)},
        {"subgrid resolution", item::number(&M::subgridResolution)},
        {"subgrid add dxf seams with neighbor info", item::flag(&M::subgridAddDxfSeamsWithNeighborInfo)},
        {"intepolation grid factor", item::number(&M::interpolationGridFactor)},
        {"deterministic behavior type",
         [](D& db, const Data& d, M& m) {
             // The integer in the dataset is cast straight to the enumeration, so the enumerators'
             // values are part of the file format; renumbering them would change what existing
             // datasets mean.
             m.accumulatorConfig.mode = static_cast<kavoro::Accumulator::Config::AccumulationMode>(db.toInt(d));
         }},
        {"64-bit integer average pipe length accumulator limit", accumulatorLimit(Limit::AveragePipeLength)},
        {"64-bit integer unbalanced flow rate accumulator limit", accumulatorLimit(Limit::UnbalancedFlowRate)},
        {"64-bit integer maximum flow rate accumulator limit", accumulatorLimit(Limit::MaximumFlowRate)},
        {"64-bit integer flow rate accumulator limit", accumulatorLimit(Limit::FlowRate)},
        {"64-bit integer proppant conc. increment accumulator limit", accumulatorLimit(Limit::ProppantConcIncrement)},
        {"64-bit integer nodal forces accumulator limit", accumulatorLimit(Limit::NodalForces)},
        {"64-bit integer moment accumulator limit", accumulatorLimit(Limit::Moment)},
    };
    return table;
}

// Targets one DepletionSpecification rather than the model, so the reader can apply it to a fresh
// object for each record. A member whose item is absent keeps the value the object was constructed
// with.
const ItemTable<DepletionSpecification>& depletionItems() {
    using S = DepletionSpecification;
    static const ItemTable<S> table{
        {"origin east", item::number(&S::originEast)},
        {"origin north", item::number(&S::originNorth)},
        {"origin up", item::number(&S::originUp)},
        {"uses global coordinate", item::flag(&S::usesGlobalCoordinate)},
        {"name", item::text(&S::name)},
        {"height", item::number(&S::height)},
        {"radius1", item::number(&S::radius1)},
        {"radius2", item::number(&S::radius2)},
        {"pressure drop", item::number(&S::pressureDrop)},
        {"layer name", item::text(&S::layerName)},
    };
    return table;
}

} // namespace

// Needs the cursor on the node that holds the pages and leaves it there on every return: a missing
// page has moved nothing, a missing 'properties' undoes one step, and a full read undoes two. The
// other page readers here keep the same balance.
QStringList DataBase::readFluidsPage(ModelData& model) {
    if (!goChild(QStringLiteral("fluids"))) return {QStringLiteral("Unable to find 'fluids' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'fluids/properties' node in XML data")};
    }
    const ItemTable<ModelData>& items = fluidsPageItems();
    // The result of apply is dropped, so an item with no entry in the table is passed over without
    // a message.
    for (const Data& child : current().children) items.apply(*this, child, model);
    goParent();
    goParent();
    return {};
}

// Most values go to the model's proppant settings, while the older curve groups go to the model's
// curve table. Rows of the two pair tables are appended, so reading into a model that already has
// rows adds to them.
QStringList DataBase::readProppantPage(ModelData& model) {
    if (!goChild(QStringLiteral("proppant page"))) return {QStringLiteral("Unable to find 'proppant' page in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'proppant/properties' node in XML data")};
    }
    ProppantSettings& p = model.proppantSettings;
    // One row of a two-column table: the pair (first, second) of the named items.
    auto readRows = [this](const Data& table, const char* first, const char* second,
                           QVector<QPair<double, double>>& rows) {
        // The order of the pair follows the arguments, not the order in the file: with
        // "conductivity" and "stress", a row holding stress 20 and then conductivity 5 is appended
        // as (5, 20).
        for (const Data& row : table.children) {
            // Without this test, a child that is no record would add a row of (0, 0). A record
            // that lacks one value is still appended, with 0 in its place.
            if (!row.isRecord()) continue;
            QPair<double, double> pair(0.0, 0.0);
            for (const Data& c : row.children) {
                if (c.name == QLatin1String(first))
                    pair.first = toDouble(c);
                else if (c.name == QLatin1String(second))
                    pair.second = toDouble(c);
            }
            rows.append(pair);
        }
    };

    for (const Data& child : current().children) {
        const QString& n = child.name;
        if (n == QLatin1String("particle diameter")) {
            p.particleDiameter = toDouble(child);
        } else if (n == QLatin1String("particle density")) {
            p.particleDensity = toDouble(child);
        } else if (n == QLatin1String("volume fraction at max no-load packing")) {
            p.maxNoLoadPackingFraction = toDouble(child);
        } else if (n == QLatin1String("confined modulus of packed proppant")) {
            p.packedProppantModulus = toDouble(child);
        } else if (n == QLatin1String("screen out ratio")) {
            p.screenOutRatio = toDouble(child);
        } else if (n == QLatin1String("effect of prop on slurry viscosity")) {
            p.proppantViscosityEffect = toInt(child);
        } else if (n == QLatin1String("conductivity function of stress and concentration table name")) {
            p.conductivityTableName = child.value.text();
        } else if (n == QLatin1String("permeability calculation method")) {
            p.permeabilityCalculationMethod = toInt(child);
        } else if (n == QLatin1String("conductivity versus stress table")) {
            readRows(child, "conductivity", "stress", p.conductivityVsStress);
        } else if (n == QLatin1String("settling velocity vs concentration table")) {
            readRows(child, "settling velocity", "concentration", p.settlingVelocityVsConcentration);
        } else if (n == QLatin1String("conductivity curves")) {
            // Older files keep one proppant's curves here; they move into the curve table under
            // a fixed name, which also becomes the table in use.
            QVector<ConductivityCurve> curves;
            // Each group that is not an attribute becomes one curve: a concentration and its
            // points. A group without points is still appended, so the number of curves equals the
            // number of such groups.
            for (const Data& curveGroup : child.children) {
                if (curveGroup.isAttribute()) continue;
                ConductivityCurve curve;
                for (const Data& c : curveGroup.children) {
                    if (c.name == QLatin1String("concentration")) {
                        curve.concentration = toDouble(c);
                    } else if (c.name.contains(QLatin1String("conductivity table"))) {
                        // One such child is one point of the curve, not a whole table: children
                        // with stress 10, conductivity 4 and stress 20, conductivity 3 give two
                        // points in file order. A missing value counts as 0.
                        double stress = 0.0, conductivity = 0.0;
                        for (const Data& v : c.children) {
                            if (v.name == QLatin1String("stress"))
                                stress = toDouble(v);
                            else if (v.name == QLatin1String("conductivity"))
                                conductivity = toDouble(v);
                        }
                        // Stress comes first here, whereas the rows of "conductivity versus stress
                        // table" hold conductivity first; code that moves points between the two
                        // must swap them.
                        curve.points.append(qMakePair(stress, conductivity));
                    }
                }
                curves.append(curve);
            }
            // The member is set first and then used as the key, so the name in use and the entry
            // in the curve table cannot differ. It replaces a table name read earlier from the
            // page.
            p.conductivityTableName = QStringLiteral("For backwards compatility");
            model.conductivityCurves.insert(p.conductivityTableName, curves);
        }
    }
    goParent();
    goParent();
    return {};
}

QStringList DataBase::readFileInformationPage(ModelData& model) {
    if (!goChild(QStringLiteral("file information page")))
        return {QStringLiteral("Unable to find 'File information' page in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'File information/properties' node in XML data")};
    }
    for (const Data& child : current().children) {
        if (child.name == QLatin1String("user notes"))
            model.userNotes = child.value.text();
        else if (child.name == QLatin1String("file information"))
            model.fileInformation = child.value.text();
    }
    goParent();
    goParent();
    return {};
}

// Works in two phases: the loop stores items in whatever order they stand, then the steps after it
// derive the limits, the sub-grid box and the aperture cap switch from the finished set. Moving a
// derivation into the loop would make it depend on item order. The box also needs the length,
// width and height that readMainPages has stored.
QStringList DataBase::readSolutionPage(ModelData& model) {
    if (!goChild(QStringLiteral("Solution"))) return {QStringLiteral("Unable to find 'Solution' page in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Solution Parameters/properties' node in XML data")};
    }
    // Files from before gravity was modelled have no such item and must run without it.
    model.gravity = 0.0;
    // Remembers that the older name was used, since both names write allowApertureChange and the
    // member alone cannot tell them apart.
    bool olderApertureChangeSeen = false;
    bool extentSeen = false;
    kavoro::DVect lower(DBL_MAX, DBL_MAX, DBL_MAX);
    kavoro::DVect upper(-DBL_MAX, -DBL_MAX, -DBL_MAX);

    const ItemTable<ModelData>& items = solutionItems();
    for (const Data& child : current().children) {
        // Table items go no further; only names the table does not know reach the comparisons
        // below, and a name unknown to both is ignored.
        if (items.apply(*this, child, model)) continue;
        if (child.name == QLatin1String("aperture change")) {
            // The cap switch itself waits until after the loop, as "maximum aperture" may come
            // later in the page. With this item true and a maximum aperture of 0.5,
            // applyApertureCap becomes 1; with a maximum of 0 it keeps the value it had.
            model.allowApertureChange = toBool(child);
            olderApertureChangeSeen = true;
        } else if (child.name == QLatin1String("subgrid extent lower")) {
            lower = toVect3(child);
            extentSeen = true;
        } else if (child.name == QLatin1String("subgrid extent upper")) {
            upper = toVect3(child);
            extentSeen = true;
        }
    }

    // A limit of 0 would make its accumulator useless; 0 stands for the default.
    double* limits = model.accumulatorConfig.limits;
    // Forces and moments get the far larger 1e20, the other limits 1000: a flow rate limit of 0
    // becomes 1000, one of 250 stays 250. This has to follow the loop, or a 0 read from the page
    // would remain.
    for (int i = 0; i < Limit::LimitCount; ++i)
        if (limits[i] == 0.0) limits[i] = (i == Limit::NodalForces || i == Limit::Moment) ? 1e20 : 1000.0;

    // The model block spans x from -L to 0, y from -W/2 to W/2 and z from -H to 0.
    const kavoro::DVect modelLower(-model.length, -model.width / 2.0, -model.height);
    if (!extentSeen) {
        // For length 20, width 10 and height 30 the box runs from (-20, -5, -30) to (0, 5, 0), the
        // whole block.
        model.subgridExtent = kavoro::DCube(modelLower, kavoro::DVect(0.0, model.width / 2.0, 0.0));
    } else {
        // An axis given as a single value reaches down to the model's lower face; every other
        // axis is stretched to contain 0.
        kavoro::DCube box(lower, upper);
        kavoro::DVect stretch;
        // With a block of length 20, width 10 and height 30, corners (-8, 2, -12) and (-3, 2, -4)
        // agree only in y, so stretch is (0, -5, 0): y is extended to the lower face at -5, x and
        // z to 0. The comparison is exact, so nearly equal corners count as different.
        for (int k = 0; k < 3; ++k) stretch[k] = lower[k] == upper[k] ? modelLower[k] : 0.0;
        box.expandToInclude(stretch);
        model.subgridExtent = box;
    }

    // Older files switched on the fixed cap through "aperture change" and "maximum aperture".
    if (olderApertureChangeSeen && model.allowApertureChange && model.fixedApertureCap > 0.0)
        model.applyApertureCap = 1;
    goParent();
    goParent();
    return {};
}

// Each record becomes one entry appended to the model's list; children that are no records are
// skipped and create no domain.
QStringList DataBase::readDepletionSpecificationPage(ModelData& model) {
    if (!goChild(QLatin1String(datasetkeys::kDepletionPage)))
        return {QStringLiteral("Unable to find 'Depletion Spec' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Depletion Spec/properties' node in XML data")};
    }
    const ItemTable<DepletionSpecification>& items = depletionItems();
    for (const Data& group : current().children) {
        if (!group.isRecord()) continue;
        // A new object for each record, so a value missing from one domain is not inherited from
        // the one before.
        DepletionSpecification domain;
        for (const Data& child : group.children) items.apply(*this, child, domain);
        // An unnamed domain is named after its position.
        if (domain.name.isEmpty()) domain.name = QString::number(model.depletionSpecifications.size() + 1);
        // Appended only after naming, because the name uses the number of domains stored before
        // it: with two in the list, an unnamed third is called "3".
        model.depletionSpecifications.push_back(domain);
    }
    goParent();
    goParent();
    return {};
}

QStringList DataBase::readResolutionSpecificationPage(ModelData& model) {
    if (!goChild(QLatin1String(datasetkeys::kResolutionPage)))
        return {QStringLiteral("Unable to find 'Resolution Spec' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Resolution Spec/properties' node in XML data")};
    }
    QStringList messages;
    // Kept across the records so that the message appears once per page, however many domains ask
    // for the model.
    bool flatJointWarned = false;
    for (const Data& group : current().children) {
        if (!group.isRecord()) continue;
        ResolutionSpecification domain;
        for (const Data& child : group.children) readResolutionSpecificationItem(child, domain);
        // The lattice builder cannot use the flat-joint model inside a resolution domain.
        if (domain.usesFlatJointModel && !flatJointWarned) {
            messages.append(QStringLiteral("Flat joint model is not supported when specified in domain resolution"));
            flatJointWarned = true;
        }
        // Cleared for each domain, also after the warning has been given, so no domain of this
        // page carries the flag on. The other flat-joint values are left as read.
        domain.usesFlatJointModel = false;
        // Counted with the seams' domains already stored.
        if (domain.name.isEmpty()) domain.name = QString::number(model.resolutionSpecifications.size() + 1);
        // The seam pages are read earlier, so if they left two domains in the list, the first
        // domain here, when unnamed, is called "3".
        model.resolutionSpecifications.push_back(domain);
    }
    goParent();
    goParent();
    return messages;
}

} // namespace voduzavavedur
