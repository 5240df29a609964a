// The pages that fill the records travelling beside the model description: the batch
// simulation, the three parametric study pages with their output switches, and the two kinds
// of merge file of a study.

#include "datafile/datasetkeys.h"
#include "datafile/database.h"
#include "datafile/itemtable.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <algorithm>
#include <cfloat>
#include <climits>

namespace voduzavavedur {

namespace {

using datasetkeys::kPrototype;

using PP = PostProcess;

// Turns a PostProcess setter into a table entry. The member pointer is captured by value, so the
// returned callable does not depend on this call still running. toBool is called on the class, not
// on an instance, which is why the database argument stays unnamed here, unlike in ppNumber.
ItemTable<PP>::Setter ppFlag(void (PP::*set)(bool)) {
    return [set](DataBase&, const Data& d, PP& p) { (p.*set)(DataBase::toBool(d)); };
}
ItemTable<PP>::Setter ppNumber(void (PP::*set)(const double&)) {
    return [set](DataBase& db, const Data& d, PP& p) { (p.*set)(db.toDouble(d)); };
}
ItemTable<PP>::Setter ppText(void (PP::*set)(const QString&)) {
    return [set](DataBase&, const Data& d, PP& p) { (p.*set)(d.value.text()); };
}

// The output switches; the two grid extent items are read apart, into a box of the caller.
const ItemTable<PP>& postProcessItems() {
    // Built once, on the first call, and then shared as a constant by each later read. The strings
    // are the keys under which items are looked up, so their spelling is part of the file format:
    // altering a letter of a key means that files holding the old name no longer reach the setter.
    static const ItemTable<PP> table{
        {"output uses global coordinate", ppFlag(&PP::setUseGlobalCoordinates)},
        {"output microcracks", ppFlag(&PP::setOutputMicrocracks)},
        {"output microcracks using grid file", ppFlag(&PP::setOutputMcUsingGrid)},
        {"output microcracks using generated grid", ppFlag(&PP::setOutputMcGridGenerate)},
        {"output microcracks grid file edge", ppNumber(&PP::setOutputMcGridEdge)},
        {"output microcracks grid divide by seam", ppFlag(&PP::setOutputMcGridDivideBySeam)},
        {"output microcracks connected", ppFlag(&PP::setOutputMcConnected)},
        {"output microcracks propped", ppFlag(&PP::setOutputMcPropped)},
        {"output microcracks use sub-grid", ppFlag(&PP::setOutputMcUseSubGrid)},
        {"output microcracks microcrack sub-grid connectivity threshold", ppNumber(&PP::setOutputConnectivityThreshold)},
        {"output use this aperture for conductivity", ppFlag(&PP::setUseThisApertureForConductivity)},
        {"output aperture for conductivity", ppNumber(&PP::setApertureForConductivity)},
        {"output microcracks including natural fratures", ppFlag(&PP::setOutputMcIncludeNaturalFractures)},
        {"output microcracks include open fratures", ppFlag(&PP::setOutputMcIncludeOpenFractures)},
        {"output microcracks grid file name", ppText(&PP::setGridFileName)},
        {"output cluster fracture area", ppFlag(&PP::setOutputClustFractureArea)},
        {"output stage fracture area", ppFlag(&PP::setOutputStageFractureArea)},
        {"output cluster pressure", ppFlag(&PP::setOutputPressure)},
        {"output cluster injection rate", ppFlag(&PP::setOutputInjectionRate)},
        {"output microseismicity events", ppFlag(&PP::setOutputMicroseismicity)},
        {"output joint normal displacement", ppFlag(&PP::setOutputJointNormalDisplacement)},
        {"output histories", ppFlag(&PP::setOutputHistories)},
        {"output matrix", ppFlag(&PP::setOutputMatrix)},
        {"output fluid elements", ppFlag(&PP::setOutputFluidElements)},
        {"output fluid elements file name", ppText(&PP::setOutputFluidElemFileName)},
        {"filter fluid element min creation time", ppNumber(&PP::setOutputFilterFluidElemMinCreationTime)},
        {"filter fluid element max creation time", ppNumber(&PP::setOutputFilterFluidElemMaxCreationTime)},
    };
    // Returning a reference is sound because the table is a function-local static and outlives the
    // call.
    return table;
}

// The entries here are built from pointers to data members, so a value lands directly in the field
// of the step, whereas the PostProcess table goes through setters. An item that is absent from the
// file leaves its field as the default-constructed step has it.
const ItemTable<BatchSimulationData>& batchStepItems() {
    using B = BatchSimulationData;
    static const ItemTable<B> table{
        {"simulation time", item::number(&B::simulationTime)},
        {"description", item::text(&B::description)},
        {"mechanical flag", item::flag(&B::mechanicalFlag)},
        {"elastic flag", item::flag(&B::elasticFlag)},
        {"fluid flag", item::flag(&B::fluidFlag)},
        {"simplified toughness dominated regime flag", item::flag(&B::simplifiedToughnessDominatedRegimeFlag)},
        {"simplified toughness dominated regime approximate pressure gradient",
         item::flag(&B::simplifiedToughnessDominatedRegimeApproximatePressureGradient)},
        {"trace interval", item::whole(&B::traceInterval)},
        {"thermal flag", item::flag(&B::thermalFlag)},
        {"save state", item::flag(&B::saveState)},
        {"save state using project name", item::flag(&B::saveStateUsingProjectName)},
        {"save state results file", item::flag(&B::saveStateResultsFile)},
        {"status", item::text(&B::status)},
        {"start time", item::text(&B::startTime)},
        {"end time", item::text(&B::endTime)},
    };
    return table;
}

// The lattice changes of a batch step.  "allow aperture change" and the two deprecated
// pressure-reset items are read apart, since they also steer what happens after the items.
const ItemTable<ResetLattice>& resetLatticeItems() {
    using R = ResetLattice;
    using D = DataBase;
    // Values are stored just as they are read, with no link between entries. Rules that need
    // several items at once, such as the choice of the reset pressure type, are applied by
    // readBatchSimulationPage after its item loop, so the order of items in the file does not
    // matter. The lower and upper extent entries each set one corner of the same box, for the same
    // reason.
    static const ItemTable<R> table{
        {"reset node displacement", item::flag(&R::resetNodeDisplacement)},
        {"reset sub-grid", item::flag(&R::resetSubGrid)},
        {"increment crack counter", item::flag(&R::incrementCrackCounter)},
        {"store spring forces", item::flag(&R::storeSpringForces)},
        {"remove core from open hole completion", item::flag(&R::removeCoreOpenHole)},
        {"remove core from perforated tunnel", item::flag(&R::removeCorePerforatedTunnel)},
        {"remove core from boreholes", item::flag(&R::removeCoreBoreholes)},
        {"install liner on boreholes", item::flag(&R::installLinerOnBoreholes)},
        {"liner material for open-hole completion and perforated tunnel", item::text(&R::linerMaterial)},
        {"liner cement material", item::text(&R::linerCementMaterial)},
        {"install cement on boreholes", item::flag(&R::installCementOnBoreholes)},
        {"toggle microseismicity", item::flag(&R::toggleMicroseismicity)},
        {"reset pressure", item::flag(&R::resetPressure)},
        {"reset pressure type", item::whole(&R::resetPressureType)},
        {"joint labels", item::text(&R::jointLabels)},
        {"uniform pressure value", item::number(&R::uniformPressureValue)},
        {"pressure gradient elevation", item::number(&R::pressureGradientElevation)},
        {"apply pressure gradient", item::flag(&R::applyPressureGradient)},
        {"gradient pressure", item::number(&R::gradientPressure)},
        {"add cluster plugging balls", item::flag(&R::addClusterPluggingBalls)},
        {"remove diversion balls", item::flag(&R::removeDiversionBalls)},
        {"cluster plugging balls number", item::whole(&R::clusterPluggingBallsNumber)},
        {"apply proppant fines to clusters", item::flag(&R::applyProppantFinesToClusters)},
        {"fines volume", item::number(&R::finesVolume)},
        {"reinstall strength on slipping joints", item::flag(&R::reinstallStrengthOnSlippingJoints)},
        {"active fluid time step factor", item::flag(&R::fluidTimeStepFactorActive)},
        {"active fluid maximum timestep", item::flag(&R::fluidMaxTimestepActive)},
        {"fluid maximum timestep", item::number(&R::fluidMaxTimestep)},
        {"fluid time step factor", item::number(&R::fluidTimeStepFactor)},
        {"simplified pressure drop relaxation factor active", item::flag(&R::simplifiedPressureDropRelaxFactorActive)},
        {"simplified pressure drop relaxation factor", item::number(&R::simplifiedPressureDropRelaxFactor)},
        {"resolution group active", item::flag(&R::resolutionGroupActive)},
        {"fluid nodes search factor", item::number(&R::fluidNodesSearchFactor)},
        {"relaxation grid factor", item::number(&R::relaxationGridFactor)},
        {"relaxation grid factor active", item::flag(&R::relaxationGridFactorActive)},
        {"activate fluid flow logic", item::flag(&R::activateFluidFlowLogic)},
        {"simplified relax factor active", item::flag(&R::simplifiedRelaxFactorActive)},
        {"simplified relax factor value", item::number(&R::simplifiedRelaxFactor)},
        {"reset simulation time on", item::flag(&R::resetSimulationTimeOn)},
        {"reset simulation time to", item::number(&R::resetSimulationTimeTo)},
        {"apply proppant concentration", item::flag(&R::applyProppantConcentration)},
        {"use volume factor or prop. conc.", item::whole(&R::volumeFactorOrPropConc)},
        {"joint volume fraction", item::number(&R::jointVolumeFraction)},
        {"joint proppant concentration", item::number(&R::jointProppantConcentration)},
        {"switch fluid type", item::flag(&R::switchFluidType)},
        {"new fluid type", item::text(&R::newFluidType)},
        {"import initial state", item::flag(&R::importInitialState)},
        {"import initial state file name", item::text(&R::importInitialStateFileName)},
        {"import aperture or proppant active", item::flag(&R::importApertureOrProppantActive)},
        {"import proppant filename", item::text(&R::importProppantFileName)},
        {"import aperture or prop concentration", item::whole(&R::importApertureOrPropConc)},
        {"import proppant convert factor on", item::flag(&R::importProppantConvertFactorOn)},
        {"import only connected microcracks on", item::flag(&R::importOnlyConnectedMicrocracks)},
        {"import proppant lower extent", [](D& db, const Data& d, R& r) { r.importProppantExtent.setLower(db.toVect3(d)); }},
        {"import proppant upper extent", [](D& db, const Data& d, R& r) { r.importProppantExtent.setUpper(db.toVect3(d)); }},
        {"import proppant translation", [](D& db, const Data& d, R& r) { r.importProppantTranslation = db.toVect3(d); }},
        {"import proppant rotation", item::number(&R::importProppantRotation)},
        {"depletion - use built-in definition", item::flag(&R::depletionUseBuiltIn)},
        {"depletion - use grid file", item::flag(&R::depletionUseGridFile)},
        {"depletion - grid file", item::text(&R::depletionGridFile)},
        {"depletion - conversion", item::flag(&R::depletionConversion)},
        {"depletion - pressure conversion factor", item::number(&R::depletionPressureConversionFactor)},
        {"depletion - initial pressure", item::number(&R::depletionInitialPressure)},
        {"depletion - pore pressure file", item::text(&R::depletionPorePressureFile)},
        {"depletion - translation vector", [](D& db, const Data& d, R& r) { r.depletionTranslation = db.toVect3(d); }},
    };
    return table;
}

// A Distribution part of a study row, reached through the row's non-const getter.
template <typename Row>
using DistributionOf = Distribution& (Row::*)();

// The getter must return a reference into the row: setStdDev then changes the distribution held by
// the row itself and not a copy. The tables name Row explicitly, which fixes the parameter type
// and so picks the non-const getter even where a const one of the same name exists.
template <typename Row>
typename ItemTable<Row>::Setter deviationOf(DistributionOf<Row> get) {
    return [get](DataBase& db, const Data& d, Row& r) { (r.*get)().setStdDev(db.toDouble(d)); };
}
// Works on the same Distribution as deviationOf for the same getter, so the two items of one
// property may come in either order, each filling its own part.
template <typename Row>
typename ItemTable<Row>::Setter distributionNameOf(DistributionOf<Row> get) {
    return [get](DataBase& db, const Data& d, Row& r) {
        (r.*get)().setDistribution(d.value.text());
        // The name is already stored at this point, so the row holds it whatever the check makes
        // of it. The whole item is passed along with the text.
        db.checkDistributionName(d, d.value.text());
    };
}
// Used by the stress table only. Material and fluid rows take a deviation and a distribution name
// from the file but no mean.
template <typename Row>
typename ItemTable<Row>::Setter meanOf(DistributionOf<Row> get) {
    return [get](DataBase& db, const Data& d, Row& r) { (r.*get)().setValue(db.toDouble(d)); };
}

// Entries come in pairs per property: the deviation and the distribution name are two separate
// items that end up in one Distribution of the row. When adding a property, give both entries the
// same getter, otherwise the name and the spread land in different distributions.
const ItemTable<ParamMaterial>& materialRowItems() {
    using M = ParamMaterial;
    static const ItemTable<M> table{
        {"parameter active", [](DataBase&, const Data& d, M& m) { m.setActive(DataBase::toBool(d)); }},
        {"material", [](DataBase&, const Data& d, M& m) { m.setName(d.value.text()); }},
        {"youngs modulus standard deviation", deviationOf<M>(&M::youngs)},
        {"youngs modulus distribution name", distributionNameOf<M>(&M::youngs)},
        {"UCS standard deviation", deviationOf<M>(&M::ucs)},
        {"UCS distribution name", distributionNameOf<M>(&M::ucs)},
        {"tensile strength standard deviation", deviationOf<M>(&M::tensStrength)},
        {"tensile strength distribution name", distributionNameOf<M>(&M::tensStrength)},
        {"fracture toughness standard deviation", deviationOf<M>(&M::fracToughness)},
        {"fracture toughness distribution name", distributionNameOf<M>(&M::fracToughness)},
    };
    return table;
}

// Follows the same pairing of deviation and distribution name as materialRowItems, with the row
// identified by its fluid name.
const ItemTable<ParamFluid>& fluidRowItems() {
    using F = ParamFluid;
    static const ItemTable<F> table{
        {"parameter active", [](DataBase&, const Data& d, F& f) { f.setActive(DataBase::toBool(d)); }},
        {"fluid name", [](DataBase&, const Data& d, F& f) { f.setName(d.value.text()); }},
        {"viscosity standard deviation", deviationOf<F>(&F::viscosity)},
        {"viscosity distribution name", distributionNameOf<F>(&F::viscosity)},
        {"flow behavior index standard deviation", deviationOf<F>(&F::flowBehaviorIndex)},
        {"flow behavior index distribution name", distributionNameOf<F>(&F::flowBehaviorIndex)},
        {"flow consistency index standard deviation", deviationOf<F>(&F::flowConsistencyIndex)},
        {"flow consistency index distribution name", distributionNameOf<F>(&F::flowConsistencyIndex)},
    };
    return table;
}

const ItemTable<ParamDfn>& dfnRowItems() {
    using P = ParamDfn;
    using D = DataBase;
    // The three translation entries copy the current vector, change one component and write it
    // back, so each item leaves the other two alone. Reading x = 5 and then z = 2 gives (5, y as
    // before, 2), in whichever order the two items come. Setting a fresh vector instead would wipe
    // the components read earlier.
    static const ItemTable<P> table{
        {"parameter active", [](D&, const Data& d, P& p) { p.setActive(D::toBool(d)); }},
        {"label", [](D&, const Data& d, P& p) { p.setLabel(d.value.text()); }},
        {"filename", [](D&, const Data& d, P& p) { p.setFilename(d.value.text()); }},
        {"description", [](D&, const Data& d, P& p) { p.setDescription(d.value.text()); }},
        {"tensile strength", [](D& db, const Data& d, P& p) { p.setTensileStrength(db.toDouble(d)); }},
        {"cohesion", [](D& db, const Data& d, P& p) { p.setCohesion(db.toDouble(d)); }},
        {"friction", [](D& db, const Data& d, P& p) { p.setFriction(db.toDouble(d)); }},
        {"dilation_angle", [](D& db, const Data& d, P& p) { p.setDilationAngle(db.toDouble(d)); }},
        {"zero_dilation_slip", [](D& db, const Data& d, P& p) { p.setZeroDilationSlip(db.toDouble(d)); }},
        {"override normal stiffness", [](D&, const Data& d, P& p) { p.setOverrideKn(D::toBool(d)); }},
        {"normal_stiffness", [](D& db, const Data& d, P& p) { p.setNormalStiffness(db.toDouble(d)); }},
        {"override shear stiffness", [](D&, const Data& d, P& p) { p.setOverrideKs(D::toBool(d)); }},
        {"shear_stiffness", [](D& db, const Data& d, P& p) { p.setShearStiffness(db.toDouble(d)); }},
        {"override aperture", [](D&, const Data& d, P& p) { p.setOverrideApert(D::toBool(d)); }},
        {"aperture", [](D& db, const Data& d, P& p) { p.setAperture(db.toDouble(d)); }},
        {"translation x", [](D& db, const Data& d, P& p) { kavoro::DVect t = p.translation(); t.x() = db.toDouble(d); p.setTranslation(t); }},
        {"translation y", [](D& db, const Data& d, P& p) { kavoro::DVect t = p.translation(); t.y() = db.toDouble(d); p.setTranslation(t); }},
        {"translation z", [](D& db, const Data& d, P& p) { kavoro::DVect t = p.translation(); t.z() = db.toDouble(d); p.setTranslation(t); }},
        {"rotation", [](D& db, const Data& d, P& p) { p.setRotation(db.toDouble(d)); }},
        {"impermeable", [](D&, const Data& d, P& p) { p.setImpermeable(D::toBool(d)); }},
        {"exclude from sub-lattice creation", [](D&, const Data& d, P& p) { p.setExcludeFromSubLatticeCreation(D::toBool(d)); }},
    };
    return table;
}

// The stress-row items other than the three principal-stress groups and "distribution".
const ItemTable<ParamStress>& stressRowItems() {
    using S = ParamStress;
    using D = DataBase;
    // The names "distribution", "Sigma1", "Sigma2" and "Sigma3" must stay out of this table. The
    // set-up page moves on to the next item as soon as the table accepts one, so an entry with one
    // of those names would keep its special handling from ever running. The orientation and roll
    // entries set a mean and a deviation only; their distribution name is filled in by the page
    // afterwards.
    static const ItemTable<S> table{
        {"parameter active", [](D&, const Data& d, S& s) { s.setActive(D::toBool(d)); }},
        {"layer name", [](D&, const Data& d, S& s) { s.setLayerName(d.value.text()); }},
        {"type for stress orientation", [](D& db, const Data& d, S& s) { s.setOrientationType(db.toInt(d)); }},
        {"mean stress orientation dip direction", meanOf<S>(&S::orientationDipDir)},
        {"standard deviation stress orientation dip direction", deviationOf<S>(&S::orientationDipDir)},
        {"mean stress orientation dip angle", meanOf<S>(&S::orientationDip)},
        {"standard deviation mean stress orientation dip angle", deviationOf<S>(&S::orientationDip)},
        {"stress name roll type", [](D& db, const Data& d, S& s) { s.setRollType(db.toInt(d)); }},
        {"mean stress roll", meanOf<S>(&S::roll)},
        {"standard deviation roll", deviationOf<S>(&S::roll)},
    };
    return table;
}

// A count written as a decimal, truncated toward zero and kept within the range of an int.
int truncatedCount(double value) {
    // The clamp has to come before the cast, because converting a double outside the range of int
    // is undefined behaviour in C++. Examples: 3.9 gives 3, -2.7 gives -2, and 1e12 gives
    // 2147483647.
    return static_cast<int>(std::clamp(value, static_cast<double>(INT_MIN), static_cast<double>(INT_MAX)));
}

} // namespace

// Shared by the batch steps and the parametric study output page. A true result means the item has
// been consumed. The two extent items go only into gridExtent, not into postProcess, so the caller
// must pass the finished box to setOutputMcGridExtent once its loop is over.
bool DataBase::readPostProcessItem(const Data& child, PostProcess& postProcess, kavoro::DCube& gridExtent) {
    // Each extent item carries one corner, so the box is complete only after both have been seen.
    // That is why it is collected outside and not stored in postProcess here.
    if (child.name == QLatin1String("output microcracks grid file lower extent")) {
        gridExtent.setLower(toCorner(child));
        return true;
    }
    if (child.name == QLatin1String("output microcracks grid file upper extent")) {
        gridExtent.setUpper(toCorner(child));
        return true;
    }
    // False means that the name is not an output switch. The batch reader uses this to go on to
    // its own names, while the output page ignores the result.
    return postProcessItems().apply(*this, child, postProcess);
}

// An empty list means success. The model must already hold its resolution specifications and its
// aperture change setting when this is called, since steps that do not state their own take them
// from there.
QStringList DataBase::readBatchSimulationPage(const ModelData& model, BatchSimulation& batch) {
    if (!goChild(QStringLiteral("batch simulation")))
        return {QStringLiteral("Unable to find 'Batch Simulation' node in XML data")};
    // One level has been entered by now, so this exit needs one goParent to put the cursor back
    // where the caller had it. The exit above needs none, and the normal end needs two.
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Batch Simulation/properties' node in XML data")};
    }
    // Cleared only after both nodes have been found: when the page is missing, the batch keeps its
    // earlier contents, and when it is present, nothing from an earlier read is mixed in.
    batch.savedFilesDirectory.clear();
    batch.savedFilesBaseName.clear();
    batch.items.clear();
    bool resolutionWarning = false;
    const ItemTable<BatchSimulationData>& stepItems = batchStepItems();
    const ItemTable<ResetLattice>& latticeItems = resetLatticeItems();

    for (const Data& child : current().children) {
        if (child.name == QLatin1String("saved files directory")) {
            batch.savedFilesDirectory = child.value.text();
            continue;
        }
        if (child.name == QLatin1String("saved files base name")) {
            batch.savedFilesBaseName = child.value.text();
            continue;
        }
        // A step is recognised by "batch" occurring anywhere in its name, in lower case.
        // Attributes are skipped, and so are prototypes, which would otherwise be added to the
        // list as steps.
        if (child.isAttribute() || !child.name.contains(QLatin1String("batch")) || child.isPrototype()) continue;

        BatchSimulationData step;
        // An alias into step, so that what is written through it travels with the step when it is
        // copied into the batch at the end of the loop.
        ResetLattice& reset = step.resetLattice;
        // The two deprecated pressure-reset items; -1 while not given.
        int initializeMatrixFlow = -1;
        // Zero is a real value for both of these items, so "not given" needs a third state. It
        // matters below, where an absent item and a zero lead to different pressure types.
        int resetAllFluidNodes = -1;
        // Tells an explicit "no" from an absent item. The stored bool alone could not, and the
        // model's setting would then overwrite a false that the file asked for.
        bool apertureChangeGiven = false;
        // Declared inside the loop so that a step without extent items does not inherit the box of
        // the step before it.
        kavoro::DCube gridExtent;  // empty until an extent item is read

        for (const Data& item : child.children) {
            const QString& n = item.name;
            // The first table that accepts an item ends the search, so a name placed in two of
            // them would reach only the earlier one. Names that neither the tables nor the chain
            // below know are passed over without a message.
            if (stepItems.apply(*this, item, step) || latticeItems.apply(*this, item, reset) ||
                readPostProcessItem(item, step.postProcess, gridExtent))
                continue;
            if (n == QLatin1String("allow aperture change")) {
                reset.allowApertureChange = toBool(item);
                apertureChangeGiven = true;
            } else if (n == QLatin1String("initialize matrix flow")) {
                initializeMatrixFlow = toBool(item) ? 1 : 0;
            } else if (n == QLatin1String("reset all fluid nodes")) {
                resetAllFluidNodes = toInt(item);
            } else if (n == QLatin1String(datasetkeys::kResolutionList)) {
                // Fills the step's own list. If it is still empty after the loop, the model's list
                // is put in its place.
                readResolutionList(item, *reset.resolutionSpecifications);
            }
        }

        // Done once per step, after the loop, because both corners may have arrived by then in
        // either order. It also runs when the step has no extent items, and then hands over the
        // empty box.
        step.postProcess.setOutputMcGridExtent(gridExtent);
        // Files written before the reset pressure type existed say it with two older items:
        // all fluid nodes (0) gives fractures and microcracks, 1 the fractures only; the matrix
        // is included unless the file switched it off.
        if (reset.resetPressureType == 0) {
            // Worked cases for a type still at 0: nodes 0 and no matrix item give 3 | 4 = 7; nodes
            // 1 with the matrix off gives 1; neither item present gives 0 | 4 = 4; a node value
            // other than 0 or 1 with the matrix off leaves 0. A type that the file set to anything
            // but 0 is not touched, even if the older items are there too.
            if (resetAllFluidNodes == 0)
                reset.resetPressureType = 3;
            else if (resetAllFluidNodes == 1)
                reset.resetPressureType = 1;
            // Compares with 0 and not with 1, so that -1, the mark for an absent item, also counts
            // as switched on. The bit is added by OR and keeps the fracture and microcrack part
            // chosen above.
            if (initializeMatrixFlow != 0) reset.resetPressureType |= 4;
        }
        // A step without a list of its own takes over the model's. This has to wait until the item
        // loop has ended, since the list may be the last item of the step.
        if (reset.resolutionSpecifications->empty()) {
            *reset.resolutionSpecifications = model.resolutionSpecifications;
            // Only a step that has its resolution group active makes the substitution worth
            // reporting. The flag is shared by all the steps, so the message appears once however
            // many of them are concerned.
            if (reset.resolutionGroupActive) resolutionWarning = true;
        }
        if (reset.jointLabels.isEmpty()) reset.jointLabels = QStringLiteral("All");
        // An explicit value in the step wins over the model, whether it is true or false.
        if (!apertureChangeGiven) reset.allowApertureChange = model.allowApertureChange;
        // Comes last, because the defaults filled in above must be part of the copy that is
        // stored.
        batch.items.push_back(step);
    }
    // Undoes the two goChild calls, "properties" first and then the page, so that the next page is
    // looked up from the same level.
    goParent();
    goParent();
    // This message is a reminder and not a failure: the batch has been filled completely when it
    // is returned. A caller should therefore not take a non-empty list as proof that nothing was
    // read.
    if (resolutionWarning)
        return {QStringLiteral("\nMake sure that variable resolution option on Batch items have the correct resolution")};
    return {};
}

// The pages are read independently: if one is missing, its message is added and the next is still
// tried, so up to three messages come back in the order set-up, run, output. A null study gives an
// empty list, the same result as success.
QStringList DataBase::readParametricStudyPages(ParametricStudyData* study) {
    if (study == nullptr) return {};
    QStringList messages = readParametricStudySetupPage(&study->ppSetup());
    messages += readParametricStudyRunPage(&study->ppRun());
    messages += readParametricStudyOutputPage(&study->ppOutput().postProcess());
    return messages;
}

// Like the other study pages, returns an empty list for a null target and leaves the cursor where
// it found it on each way out.
QStringList DataBase::readParametricStudyRunPage(ParametricStudyRun* run) {
    if (run == nullptr) return {};
    if (!goChild(QStringLiteral("parametric study run")))
        return {QStringLiteral("Unable to find 'Parametric Study Run' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Parametric Study Run/properties' node in XML data")};
    }
    // Placed after the node checks, so a missing page leaves the run untouched. With the page
    // present, each setting that the file omits takes its reset value and not one from an earlier
    // read.
    run->reset();
    for (const Data& child : current().children) {
        const QString& n = child.name;
        if (n == QLatin1String("job name")) {
            run->setJobName(child.value.text());
        } else if (n == QLatin1String("project name")) {
            run->setProjectName(child.value.text());
        } else if (n == QLatin1String("file connect symbol")) {
            run->setFileConnectSymbol(child.value.text());
        } else if (n == QLatin1String("parallel name")) {
            run->setParalellEnvironment(child.value.text());
        } else if (n == QLatin1String("maximum run time")) {
            run->setMaxHoursRun(toDouble(child));
        } else if (n == QLatin1String("number of realizations")) {
            run->setNoRealizations(toInt(child));
        } else if (n == QLatin1String("use existing files")) {
            run->setUseExistingFiles(toBool(child));
        } else if (n == QLatin1String("number of processes(threads)")) {
            run->setNoProcesses(toInt(child));
        } else if (n == QLatin1String("history sampling interval")) {
            run->setHistorySamplingInterval(toInt(child));
        } else if (n == QLatin1String("status refresh interval")) {
            // The setter keeps the interval within 15 to 300 seconds.
            run->setStatusRefreshInterval(toInt(child));
        } else if (n == QLatin1String("domain partitioning")) {
            // The three partition counts are stored together as one vector of decimals, so they
            // need turning back into whole numbers: (2.0, 4.0, 1.0) becomes 2, 4, 1. Fractions are
            // cut, not rounded, so 1.9 becomes 1.
            const kavoro::DVect doms = toVect3(child);
            run->setDoms(truncatedCount(doms.x()), truncatedCount(doms.y()), truncatedCount(doms.z()));
        } else if (n == QLatin1String("deterministic behavior type")) {
            run->setAccMode(toInt(child));
        } else if (n == QLatin1String("use MPI")) {
            run->setUseMpi(toBool(child));
        } else if (n == QLatin1String("override calculated epsilon value on")) {
            run->setOverrideCalculatedEpsilonValueOn(toBool(child));
        } else if (n == QLatin1String("override calculated Epsilon value")) {
            run->setOverrideCalculatedEpsilonValue(toDouble(child));
        }
    }
    goParent();
    goParent();
    return {};
}

// Fills the same PostProcess type that each batch step carries, through the same item reader, so a
// new output switch added to postProcessItems becomes readable in both places.
QStringList DataBase::readParametricStudyOutputPage(PostProcess* postProcess) {
    if (postProcess == nullptr) return {};
    if (!goChild(QStringLiteral("parametric study output")))
        return {QStringLiteral("Unable to find 'Parametric Study Output' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Parametric Study Output/properties' node in XML data")};
    }
    // Runs only once the page is known to exist; the switches that the file does not mention then
    // keep their reset values.
    postProcess->reset();
    kavoro::DCube gridExtent;  // empty until an extent item is read
    // The result is dropped on purpose: this page has no other items to try, so an unknown name is
    // skipped.
    for (const Data& child : current().children) readPostProcessItem(child, *postProcess, gridExtent);
    // Must follow the loop, which has gathered both corners in the local box. Without extent items
    // this sets the empty box.
    postProcess->setOutputMcGridExtent(gridExtent);
    goParent();
    goParent();
    return {};
}

namespace {

// One "stage design group": a borehole and one of its stages with the design it uses.
// False for a template row.
bool readBoreholeStageDesign(DataBase& db, const Data& group, Param0BoreholeStageDesign& row) {
    // The children are read in file order and the prototype mark ends the reading at once. The row
    // may be partly filled by then, so on false the caller must discard it, as readStageDesignRows
    // does.
    for (const Data& child : group.children) {
        const QString& n = child.name;
        if (n == kPrototype) return false;
        if (n == QLatin1String("borehole name"))
            row.setBoreholeName(child.value.text());
        else if (n == QLatin1String("stage name"))
            row.stageMeasureDepth().stageName = child.value.text();
        else if (n == QLatin1String("stage design name"))
            row.stageMeasureDepth().stageDesignName = child.value.text();
        else if (n == QLatin1String("top"))
            row.stageMeasureDepth().measuredDepth = db.toDouble(child);
    }
    // Items that are absent do not make a row invalid; it is accepted with the defaults for those
    // fields.
    return true;
}

// The stage-design rows of a merge unit's group (on the set-up page or in a merge file).
void readStageDesignRows(DataBase& db, const Data& group, Param0StageDesign& unit) {
    // Appends to the unit without clearing it, so reading into a unit that already has rows
    // extends it. The name test ignores case, unlike the test for the enclosing group on the
    // set-up page.
    for (const Data& child : group.children) {
        if (child.isAttribute() || !child.name.contains(QLatin1String("stage design group"), Qt::CaseInsensitive))
            continue;
        // A new row for each group, so a group that lacks an item cannot pick up the value of the
        // one before.
        Param0BoreholeStageDesign row;
        if (readBoreholeStageDesign(db, child, row)) unit.boreholeStageDesign().append(row);
    }
}

// The file id and the sequences of a pumping merge unit's group.
void readSimSequenceUnit(DataBase& db, const Data& group, Param0SimSequence& unit) {
    // Takes the file id as well as the sequences, in whatever order they come. If the group has
    // several file ids, the last one stays. Sequences are appended in file order, after those
    // already in the unit.
    for (const Data& child : group.children) {
        if (child.name == QLatin1String("file id")) {
            unit.setFileId(child.value.text());
        } else if (!child.isAttribute() && child.name.contains(QLatin1String("simulation sequence"), Qt::CaseInsensitive)) {
            SimSequence sequence;
            // The sequence is kept only when readSimSequence returns true; otherwise the local
            // object is dropped and the reading goes on with the next child.
            if (db.readSimSequence(sequence, child)) unit.simSequenceVect().append(sequence);
        }
    }
}

} // namespace

// Each record under "properties" becomes one row in one of six lists, chosen by a phrase in its
// name. The rows keep the order of the file, and a record that matches no phrase is skipped
// without a message.
QStringList DataBase::readParametricStudySetupPage(ParametricStudySetup* setup) {
    if (setup == nullptr) return {};
    if (!goChild(QStringLiteral("parametric study setup")))
        return {QStringLiteral("Unable to find 'Parametric Study Setup' node in XML data")};
    if (!goChild(QStringLiteral("properties"))) {
        goParent();
        return {QStringLiteral("Unable to find 'Parametric Study Setup/properties' node in XML data")};
    }
    // Empties the earlier set-up before rows are appended. Without it, reading a second time would
    // add to the old rows. It runs only when the page exists.
    setup->reset();
    for (const Data& group : current().children) {
        if (!group.isRecord()) continue;
        const QString& n = group.name;
        // The phrases are searched for inside the name, in lower case, so a name may carry further
        // text around the phrase. The first match decides; when adding a kind of group, make sure
        // that its phrase does not contain one tested earlier.
        if (n.contains(QLatin1String("rock properties"))) {
            ParamMaterial row;
            // Items unknown to the table are ignored, and the row is appended after the loop
            // whatever was found, so even an inactive or empty group takes its place in the list.
            for (const Data& child : group.children) materialRowItems().apply(*this, child, row);
            setup->materials().append(row);
        } else if (n.contains(QLatin1String("fluid properties"))) {
            ParamFluid row;
            for (const Data& child : group.children) fluidRowItems().apply(*this, child, row);
            setup->fluids().append(row);
        } else if (n.contains(QLatin1String("dfn properties"))) {
            ParamDfn row;
            for (const Data& child : group.children) dfnRowItems().apply(*this, child, row);
            setup->dfn().append(row);
        } else if (n.contains(QLatin1String("stage design properties for merging files"))) {
            Param0StageDesign unit;
            // The id is read here and not in readStageDesignRows, because that function also
            // serves merge files, where the caller's id must stay.
            for (const Data& child : group.children)
                if (child.name == QLatin1String("file id")) unit.setFileId(child.value.text());
            readStageDesignRows(*this, group, unit);
            setup->param0StageDesigns().append(unit);
        } else if (n.contains(QLatin1String("pumping schedule properties for merging files"))) {
            Param0SimSequence unit;
            readSimSequenceUnit(*this, group, unit);
            setup->param0SimSequences().append(unit);
        } else if (n.contains(QLatin1String("stress properties"))) {
            ParamStress row;
            // Held in local arrays because a stress distribution can be built only once the
            // distribution name is known, and that item may follow the Sigma items. A component
            // missing from the file stays at zero magnitude and zero deviation.
            double magnitude[3] = {0.0, 0.0, 0.0};
            double deviation[3] = {0.0, 0.0, 0.0};
            QString distribution;
            for (const Data& child : group.children) {
                const QString& c = child.name;
                // The common items go through the table first; the four names handled below are
                // not in it and so fall through.
                if (stressRowItems().apply(*this, child, row)) continue;
                if (c == QLatin1String("distribution")) {
                    distribution = child.value.text();
                    row.setDistribution(distribution);
                    checkDistributionName(child, distribution);
                } else if (c == QLatin1String("Sigma1") || c == QLatin1String("Sigma2") || c == QLatin1String("Sigma3")) {
                    // Turns the last digit of the name into an index: "Sigma2" gives 2 - 1 = 1.
                    // The condition above admits only 1 to 3, so k stays within 0 to 2, the bounds
                    // of the arrays.
                    const int k = c.back().digitValue() - 1;
                    // One call supplies three things: the magnitude is the x part of the returned
                    // vector, while the row's gradient and the local deviation are handed in for
                    // the same component.
                    magnitude[k] = readStressComponent(child, row.gradient()[k], deviation[k]).x();
                }
            }
            // One distribution, the last "distribution" item, governs every draw of the row.
            row.setSigma1(Distribution(magnitude[0], deviation[0], distribution));
            row.setSigma2(Distribution(magnitude[1], deviation[1], distribution));
            row.setSigma3(Distribution(magnitude[2], deviation[2], distribution));
            // The dip, dip direction and roll already have their mean and deviation from the
            // table; only the name is added here. It has to be done after the loop, since the
            // "distribution" item may come after theirs.
            row.orientationDip().setDistribution(distribution);
            row.orientationDipDir().setDistribution(distribution);
            row.roll().setDistribution(distribution);
            setup->stress().append(row);
        }
    }
    goParent();
    goParent();
    return {};
}

// Reads the rows of a separate merge file into design. The rows are appended, so the caller has to
// pass a unit without rows if it wants only those of the file. An empty string means success.
QString DataBase::populateStageDesignData(Param0StageDesign& design) {
    // Starts from the root, so the result does not depend on where the cursor stood. The cursor is
    // not put back afterwards: it stays on the group on success, so later reads must set their own
    // starting point.
    goRoot();
    const QString groupName = QStringLiteral("stage design properties for merging files");
    if (!goChild(groupName))
        return QStringLiteral("Unable to find node '%1' node in stage design XML data").arg(groupName);
    // The file id of a merge file is the caller's; only the rows are read.
    readStageDesignRows(*this, current(), design);
    return QString();
}

// The counterpart for pumping schedules, with the same use of the cursor and the same appending.
// It differs in one point: it goes through readSimSequenceUnit, so a "file id" item in the merge
// file replaces the id that the caller had set.
QString DataBase::populateSimSequenceData(Param0SimSequence& sequences) {
    goRoot();
    const QString groupName = QStringLiteral("pumping schedule properties for merging files");
    if (!goChild(groupName))
        return QStringLiteral("Unable to find node '%1' node in simulation sequence XML data").arg(groupName);
    readSimSequenceUnit(*this, current(), sequences);
    // The empty string stands for success; it says nothing about how many sequences were found,
    // and a group without any is accepted too.
    return QString();
}

} // namespace voduzavavedur
