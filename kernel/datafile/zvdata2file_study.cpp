// The batch-simulation page, the three parametric-study pages and the two merge files of a
// study.

#include "datafile/attributeorder.h"
#include "datafile/datasetkeys.h"
#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "pelmar005_64/foldersavefile.h"

#include <QFileInfo>
#include <QTemporaryFile>

namespace voduzavavedur {

// ---- Output switches ----

bool ZvData2File::writeParametricStudyOutput(const QDomNode& item, const PostProcess& p) {
    // Writes one output switch if the item is one, and tells the caller by its result whether it
    // was. The batch page and the study's output page share it, so a change to a name or value
    // here shows up in both.
    const QString name = nameOf(item);
    // The chain below has names with these two prefixes only, so other items are turned away
    // before any values are collected. That matters for the batch page, which offers its items
    // here after writeBatchStepItem has declined them.
    if (!name.startsWith(QLatin1String("output")) && !name.startsWith(QLatin1String("filter")))
        return false;
    // The grid's box is stored as two corner items, lower and upper, so the cube is split into its
    // x1, y1, z1 and x2, y2, z2 corners in the form setElementVector takes.
    const kavoro::DCube extent = p.outputMcGridExtent();
    const double lower[3] = {extent.x1(), extent.y1(), extent.z1()};
    const double upper[3] = {extent.x2(), extent.y2(), extent.z2()};
    const double maxCreationTime = p.outputFilterFluidElemMaxCreationTime();
    // Names are compared exactly, including case and spelling, so these strings have to stay as
    // the template's items spell them. A name that has the right prefix but no branch ends in the
    // last else and is reported as not written.
    if (name == QLatin1String("output uses global coordinate")) setElementBool(item, p.useGlobalCoordinates());
    else if (name == QLatin1String("output microcracks")) setElementBool(item, p.outputMicrocracks());
    else if (name == QLatin1String("output microcracks using grid file")) setElementBool(item, p.outputMcUsingGrid());
    else if (name == QLatin1String("output microcracks using generated grid")) setElementBool(item, p.outputMcGridGenerate());
    else if (name == QLatin1String("output microcracks grid file edge")) setElementDouble(item, p.outputMcGridEdge());
    else if (name == QLatin1String("output microcracks grid divide by seam")) setElementBool(item, p.outputMcGridDivideBySeam());
    else if (name == QLatin1String("output microcracks grid file lower extent")) setElementVector(item, lower);
    else if (name == QLatin1String("output microcracks grid file upper extent")) setElementVector(item, upper);
    else if (name == QLatin1String("output microcracks connected")) setElementBool(item, p.outputMcConnected());
    else if (name == QLatin1String("output microcracks propped")) setElementBool(item, p.outputMcPropped());
    else if (name == QLatin1String("output microcracks use sub-grid")) setElementBool(item, p.outputMcUseSubGrid());
    else if (name == QLatin1String("output microcracks microcrack sub-grid connectivity threshold"))
        setElementDouble(item, p.outputConnectivityThreshold());
    else if (name == QLatin1String("output use this aperture for conductivity"))
        setElementBool(item, p.useThisApertureForConductivity());
    else if (name == QLatin1String("output aperture for conductivity")) setElementDouble(item, p.apertureForConductivity());
    else if (name == QLatin1String("output microcracks including natural fratures"))
        setElementBool(item, p.outputMcIncludeNaturalFractures());
    else if (name == QLatin1String("output microcracks include open fratures"))
        setElementBool(item, p.outputMcIncludeOpenFractures());
    else if (name == QLatin1String("output microcracks grid file name")) setElementText(item, p.gridFileName());
    else if (name == QLatin1String("output cluster fracture area")) setElementBool(item, p.outputClustFractureArea());
    else if (name == QLatin1String("output stage fracture area")) setElementBool(item, p.outputStageFractureArea());
    else if (name == QLatin1String("output cluster pressure")) setElementBool(item, p.outputPressure());
    else if (name == QLatin1String("output cluster injection rate")) setElementBool(item, p.outputInjectionRate());
    else if (name == QLatin1String("output microseismicity events")) setElementBool(item, p.outputMicroseismicity());
    else if (name == QLatin1String("output histories")) setElementBool(item, p.outputHistories());
    else if (name == QLatin1String("output joint normal displacement")) setElementBool(item, p.outputJointNormalDisplacement());
    else if (name == QLatin1String("output matrix")) setElementBool(item, p.outputMatrix());
    else if (name == QLatin1String("output fluid elements")) setElementBool(item, p.outputFluidElements());
    else if (name == QLatin1String("output fluid elements file name")) setElementText(item, p.outputFluidElemFileName());
    else if (name == QLatin1String("filter fluid element min creation time"))
        setElementDouble(item, p.outputFilterFluidElemMinCreationTime());
    else if (name == QLatin1String("filter fluid element max creation time")) setElementDouble(item, maxCreationTime);
    else
        return false;
    // Reached from any of the matching branches; false thus always means that the item was left
    // unchanged.
    return true;
}

// Fills the study's output page in two steps: first the items the page already has, then the ones
// it lacks. Both steps go through writeParametricStudyOutput, so the values come from one place.
bool ZvData2File::writeParametricStudyOutputPage(const PostProcess& postProcess) {
    QDomNode properties;
    if (!findPageProperties(properties, "parametric study output"))
        return false;
    // The result is ignored on purpose here: an item that is no output switch keeps its content
    // and is not an error.
    for (QDomNode child = properties.firstChild(); !child.isNull(); child = child.nextSibling())
        writeParametricStudyOutput(child, postProcess);
    // The page of the built-in template has no items for these three switches; without them a
    // study's fluid-element export settings would be lost on every save.
    const std::pair<const char*, const char*> missing[] = {
        {"output fluid elements file name", "string"},
        {"filter fluid element min creation time", "double"},
        {"filter fluid element max creation time", "double"},
    };
    // The second text of each pair is the value type to be noted on the new item. A further item
    // can be added to the list, provided writeParametricStudyOutput has a branch for its name;
    // without one it would stay empty.
    for (const auto& [name, type] : missing) {
        const QString itemName = QString::fromLatin1(name);
        // An item that is present was filled by the loop above. Skipping it avoids a second item
        // of the same name when a template does contain it.
        if (hasChildNamed(properties, itemName))
            continue;
        // The item is created with an empty value and gets its real one below. Since it is not
        // copied from a prototype, its type attribute has to be set by hand.
        QDomElement item = appendNamedItem(properties, "item", itemName, QString());
        item.setAttribute(QStringLiteral("type"), QString::fromLatin1(type));
        writeParametricStudyOutput(item, postProcess);
    }
    return true;
}

// ---- Batch simulation ----

bool ZvData2File::writeBatchStepItem(const QDomNode& item, const QString& name, const BatchSimulationData& step) {
    // Tries to match one item of a batch step by name, returning false if it is not among those
    // below so that writeBatchSimulationPage can try its other writers. General run settings come
    // from the step itself, while the changes applied to the lattice come from its resetLattice
    // part, held here under a short name.
    const ResetLattice& r = step.resetLattice;
    // Extents and translations are single vector items in the file, so the coordinates are
    // gathered into arrays first. This happens for each item, whether or not it turns out to need
    // one of them.
    const double lower[3] = {r.importProppantExtent.x1(), r.importProppantExtent.y1(), r.importProppantExtent.z1()};
    const double upper[3] = {r.importProppantExtent.x2(), r.importProppantExtent.y2(), r.importProppantExtent.z2()};
    const double translation[3] = {r.importProppantTranslation.x(), r.importProppantTranslation.y(),
                                   r.importProppantTranslation.z()};
    // The depletion data has a translation of its own, separate from the one used for the proppant
    // import; the two belong to different items and must not be exchanged.
    const double depletionTranslation[3] = {r.depletionTranslation.x(), r.depletionTranslation.y(),
                                            r.depletionTranslation.z()};
    // Which setter is used fixes how the value is stored. Step status, start time and end time are
    // passed on as text, simulation time as a number, and choices such as the pressure reset type
    // as integers.
    if (name == QLatin1String("simulation time")) setElementDouble(item, step.simulationTime);
    else if (name == QLatin1String("description")) setElementText(item, step.description);
    else if (name == QLatin1String("mechanical flag")) setElementBool(item, step.mechanicalFlag);
    else if (name == QLatin1String("elastic flag")) setElementBool(item, step.elasticFlag);
    else if (name == QLatin1String("fluid flag")) setElementBool(item, step.fluidFlag);
    else if (name == QLatin1String("simplified toughness dominated regime flag"))
        setElementBool(item, step.simplifiedToughnessDominatedRegimeFlag);
    else if (name == QLatin1String("simplified toughness dominated regime approximate pressure gradient"))
        setElementBool(item, step.simplifiedToughnessDominatedRegimeApproximatePressureGradient);
    else if (name == QLatin1String("trace interval")) setElementInt(item, step.traceInterval);
    else if (name == QLatin1String("thermal flag")) setElementBool(item, step.thermalFlag);
    else if (name == QLatin1String("save state")) setElementBool(item, step.saveState);
    else if (name == QLatin1String("save state using project name")) setElementBool(item, step.saveStateUsingProjectName);
    else if (name == QLatin1String("save state results file")) setElementBool(item, step.saveStateResultsFile);
    else if (name == QLatin1String("reset node displacement")) setElementBool(item, r.resetNodeDisplacement);
    else if (name == QLatin1String("reset sub-grid")) setElementBool(item, r.resetSubGrid);
    else if (name == QLatin1String("increment crack counter")) setElementBool(item, r.incrementCrackCounter);
    else if (name == QLatin1String("store spring forces")) setElementBool(item, r.storeSpringForces);
    else if (name == QLatin1String("remove core from open hole completion")) setElementBool(item, r.removeCoreOpenHole);
    else if (name == QLatin1String("remove core from perforated tunnel")) setElementBool(item, r.removeCorePerforatedTunnel);
    else if (name == QLatin1String("remove core from boreholes")) setElementBool(item, r.removeCoreBoreholes);
    else if (name == QLatin1String("install liner on boreholes")) setElementBool(item, r.installLinerOnBoreholes);
    else if (name == QLatin1String("liner material for open-hole completion and perforated tunnel"))
        setElementText(item, r.linerMaterial);
    else if (name == QLatin1String("liner cement material")) setElementText(item, r.linerCementMaterial);
    else if (name == QLatin1String("install cement on boreholes")) setElementBool(item, r.installCementOnBoreholes);
    else if (name == QLatin1String("reset pressure")) setElementBool(item, r.resetPressure);
    else if (name == QLatin1String("apply pressure gradient")) setElementBool(item, r.applyPressureGradient);
    else if (name == QLatin1String("pressure gradient elevation")) setElementDouble(item, r.pressureGradientElevation);
    else if (name == QLatin1String("toggle microseismicity")) setElementBool(item, r.toggleMicroseismicity);
    else if (name == QLatin1String("allow aperture change")) setElementBool(item, r.allowApertureChange);
    else if (name == QLatin1String("gradient pressure")) setElementDouble(item, r.gradientPressure);
    else if (name == QLatin1String("reset pressure type")) setElementInt(item, r.resetPressureType);
    // The two older pressure-reset items are read only when the type is 0, to derive a type
    // for files that predate it; "not given" keeps a type of 0 as 0 on the next load.
    else if (name == QLatin1String("initialize matrix flow")) setElementBool(item, false);
    else if (name == QLatin1String("reset all fluid nodes")) setElementInt(item, -1);
    else if (name == QLatin1String("uniform pressure value")) setElementDouble(item, r.uniformPressureValue);
    else if (name == QLatin1String("add cluster plugging balls")) setElementBool(item, r.addClusterPluggingBalls);
    else if (name == QLatin1String("cluster plugging balls number")) setElementInt(item, r.clusterPluggingBallsNumber);
    else if (name == QLatin1String("remove diversion balls")) setElementBool(item, r.removeDiversionBalls);
    else if (name == QLatin1String("apply proppant fines to clusters")) setElementBool(item, r.applyProppantFinesToClusters);
    else if (name == QLatin1String("fines volume")) setElementDouble(item, r.finesVolume);
    else if (name == QLatin1String("reinstall strength on slipping joints"))
        setElementBool(item, r.reinstallStrengthOnSlippingJoints);
    else if (name == QLatin1String("active fluid time step factor")) setElementBool(item, r.fluidTimeStepFactorActive);
    else if (name == QLatin1String("fluid time step factor")) setElementDouble(item, r.fluidTimeStepFactor);
    else if (name == QLatin1String("active fluid maximum timestep")) setElementBool(item, r.fluidMaxTimestepActive);
    else if (name == QLatin1String("fluid maximum timestep")) setElementDouble(item, r.fluidMaxTimestep);
    else if (name == QLatin1String("simplified pressure drop relaxation factor"))
        setElementDouble(item, r.simplifiedPressureDropRelaxFactor);
    else if (name == QLatin1String("simplified pressure drop relaxation factor active"))
        setElementBool(item, r.simplifiedPressureDropRelaxFactorActive);
    else if (name == QLatin1String("status")) setElementText(item, step.status);
    else if (name == QLatin1String("start time")) setElementText(item, step.startTime);
    else if (name == QLatin1String("end time")) setElementText(item, step.endTime);
    else if (name == QLatin1String("resolution group active")) setElementBool(item, r.resolutionGroupActive);
    else if (name == QLatin1String("relaxation grid factor active")) setElementBool(item, r.relaxationGridFactorActive);
    else if (name == QLatin1String("relaxation grid factor")) setElementDouble(item, r.relaxationGridFactor);
    else if (name == QLatin1String("fluid nodes search factor")) setElementDouble(item, r.fluidNodesSearchFactor);
    else if (name == QLatin1String("joint labels")) setElementText(item, r.jointLabels);
    else if (name == QLatin1String("apply proppant concentration")) setElementBool(item, r.applyProppantConcentration);
    else if (name == QLatin1String("use volume factor or prop. conc.")) setElementInt(item, r.volumeFactorOrPropConc);
    else if (name == QLatin1String("joint volume fraction")) setElementDouble(item, r.jointVolumeFraction);
    else if (name == QLatin1String("joint proppant concentration")) setElementDouble(item, r.jointProppantConcentration);
    else if (name == QLatin1String("switch fluid type")) setElementBool(item, r.switchFluidType);
    else if (name == QLatin1String("new fluid type")) setElementText(item, r.newFluidType);
    else if (name == QLatin1String("import initial state")) setElementBool(item, r.importInitialState);
    else if (name == QLatin1String("import initial state file name")) setElementText(item, r.importInitialStateFileName);
    else if (name == QLatin1String("import aperture or proppant active")) setElementBool(item, r.importApertureOrProppantActive);
    else if (name == QLatin1String("import proppant filename")) setElementText(item, r.importProppantFileName);
    else if (name == QLatin1String("import aperture or prop concentration")) setElementInt(item, r.importApertureOrPropConc);
    else if (name == QLatin1String("import proppant convert factor on")) setElementBool(item, r.importProppantConvertFactorOn);
    else if (name == QLatin1String("import only connected microcracks on"))
        setElementBool(item, r.importOnlyConnectedMicrocracks);
    else if (name == QLatin1String("import proppant rotation")) setElementDouble(item, r.importProppantRotation);
    else if (name == QLatin1String("import proppant lower extent")) setElementVector(item, lower);
    else if (name == QLatin1String("import proppant upper extent")) setElementVector(item, upper);
    else if (name == QLatin1String("import proppant translation")) setElementVector(item, translation);
    else if (name == QLatin1String("depletion - use built-in definition")) setElementBool(item, r.depletionUseBuiltIn);
    else if (name == QLatin1String("depletion - use grid file")) setElementBool(item, r.depletionUseGridFile);
    else if (name == QLatin1String("depletion - grid file")) setElementText(item, r.depletionGridFile);
    else if (name == QLatin1String("depletion - pore pressure file")) setElementText(item, r.depletionPorePressureFile);
    else if (name == QLatin1String("depletion - translation vector")) setElementVector(item, depletionTranslation);
    else if (name == QLatin1String("depletion - conversion")) setElementBool(item, r.depletionConversion);
    else if (name == QLatin1String("depletion - pressure conversion factor"))
        setElementDouble(item, r.depletionPressureConversionFactor);
    else if (name == QLatin1String("depletion - initial pressure")) setElementDouble(item, r.depletionInitialPressure);
    else if (name == QLatin1String("reset simulation time on")) setElementBool(item, r.resetSimulationTimeOn);
    else if (name == QLatin1String("reset simulation time to")) setElementDouble(item, r.resetSimulationTimeTo);
    else if (name == QLatin1String("activate fluid flow logic")) setElementBool(item, r.activateFluidFlowLogic);
    else if (name == QLatin1String("simplified relax factor active")) setElementBool(item, r.simplifiedRelaxFactorActive);
    else if (name == QLatin1String("simplified relax factor value")) setElementDouble(item, r.simplifiedRelaxFactor);
    else
        return false;
    // Any matching branch ends here; true tells the caller to go on with the next item.
    return true;
}

// Fills the batch page: two items that belong to the page as a whole and one numbered group for
// each step. Each item of a group is offered to the step writer, then to the output switches, and
// last compared with the resolution list. On false errorText_ holds the reason and the page may be
// partly written.
bool ZvData2File::writeBatchSimulationPage(const BatchSimulation& batch) {
    QDomNode properties;
    if (!findPageProperties(properties, "batch simulation"))
        return false;
    QDomNode prototype;
    // One complete scan runs before any copy is appended. The prototype may stand anywhere on the
    // page, unlike on the histories page, where it must be the first child.
    for (QDomNode child = properties.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (name == QLatin1String("batch"))
            prototype = child;
        else if (name == QLatin1String("saved files directory"))
            setElementText(child, batch.savedFilesDirectory);
        else if (name == QLatin1String("saved files base name"))
            setElementText(child, batch.savedFilesBaseName);
    }
    // Checked even when the batch has no steps, so a template without the "batch" group always
    // makes this call fail.
    if (prototype.isNull()) {
        errorText_ = QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'Batch Simulation'.");
        return false;
    }
    int i = 1;
    for (const BatchSimulationData& step : batch.items) {
        // The second step, for example, becomes "batch 2". The bare name "batch" stays reserved
        // for the prototype, which remains on the page.
        QDomElement group = copyPrototype(prototype, QStringLiteral("batch %1").arg(i++));
        for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
            const QString name = nameOf(child);
            // The order of the two calls decides who gets an item: the output switches are asked
            // only when the step writer returned false. If a name had a branch in both, the first
            // would win.
            if (writeBatchStepItem(child, name, step) || writeParametricStudyOutput(child, step.postProcess))
                continue;
            // Whatever neither writer knows and is not the resolution list keeps the content of
            // the copy.
            if (name != QLatin1String(datasetkeys::kResolutionList))
                continue;
            // The specifications are reached through a dereference, so they have to be set for a
            // step whenever the template's group has a resolution list. A failure returns at once,
            // before the current step's group is attached.
            if (!writeResolutionList(child, *step.resetLattice.resolutionSpecifications,
                                     "Invalid config file. Unable to retrieve prototype node from 'Batch\\Resolution Spec'."))
                return false;
        }
        // The group is attached once its items are done, so a step that failed on its resolution
        // list is not on the page.
        properties.appendChild(group);
    }
    return true;
}

// ---- Parametric study run ----

bool ZvData2File::writeParametricStudyRun(const ParametricStudyRun& run) {
    // Fills the single set of run settings on its page. There is no prototype to copy, because a
    // study has one run: the page's own items are changed in place, and two more are added if the
    // page has none.
    QDomNode properties;
    if (!findPageProperties(properties, "parametric study run"))
        return false;
    // The partitioning is held as whole numbers, while setElementVector takes doubles; a 2 by 2 by
    // 1 split is passed on as 2.0, 2.0, 1.0.
    const kavoro::Vector3<int> doms = run.doms();
    const double domains[3] = {static_cast<double>(doms.x()), static_cast<double>(doms.y()), static_cast<double>(doms.z())};
    // The item stores the number behind the enumerator. Reordering the enumerators would therefore
    // change the meaning of files already written.
    const int accumulation = static_cast<int>(run.accMode());
    const double maxHours = run.maxHoursRun();
    // Kept as a local function because it is used twice, for the items found on the page and for
    // those added later. This way an added item gets its value by the same rule. A name it does
    // not know is ignored.
    auto write = [&](const QDomNode& item, const QString& name) {
        if (name == QLatin1String("job name")) setElementText(item, run.jobName());
        else if (name == QLatin1String("project name")) setElementText(item, run.projectName());
        else if (name == QLatin1String("file connect symbol")) setElementText(item, run.fileConnectSymbol());
        else if (name == QLatin1String("history sampling interval")) setElementInt(item, run.historySamplingInterval());
        else if (name == QLatin1String("number of processes(threads)")) setElementInt(item, run.noProcesses());
        else if (name == QLatin1String("number of realizations")) setElementInt(item, run.noRealizations());
        else if (name == QLatin1String("use existing files")) setElementBool(item, run.useExistingFiles());
        else if (name == QLatin1String("parallel name")) setElementText(item, run.paralellEnvironment());
        else if (name == QLatin1String("maximum run time")) setElementDouble(item, maxHours);
        else if (name == QLatin1String("status refresh interval")) setElementInt(item, run.statusRefreshInterval());
        else if (name == QLatin1String("domain partitioning")) setElementVector(item, domains);
        else if (name == QLatin1String("deterministic behavior type")) setElementInt(item, accumulation);
        else if (name == QLatin1String("use MPI")) setElementBool(item, run.useMpi());
        else if (name == QLatin1String("override calculated epsilon value on"))
            setElementBool(item, run.overrideCalculatedEpsilonValueOn());
        else if (name == QLatin1String("override calculated Epsilon value"))
            setElementDouble(item, run.overrideCalculatedEpsilonValue());
    };
    // First step: fill what the page has. An override item found here is filled too and then
    // skipped by the loop below.
    for (QDomNode child = properties.firstChild(); !child.isNull(); child = child.nextSibling())
        write(child, nameOf(child));
    // The built-in template lacks the two override items; without them the override would be
    // lost on every save.
    const std::pair<const char*, const char*> missing[] = {
        {"override calculated epsilon value on", "bool"},
        {"override calculated Epsilon value", "double"},
    };
    // Second step: add what the page lacks. The two names differ in case, "epsilon" and "Epsilon",
    // and the comparisons are case sensitive, so the spelling must match the branches in the
    // function above.
    for (const auto& [name, type] : missing) {
        const QString itemName = QString::fromLatin1(name);
        // Without this test a page that already has the item would end up with two of the same
        // name.
        if (hasChildNamed(properties, itemName))
            continue;
        QDomElement item = appendNamedItem(properties, "item", itemName, QString());
        // The type is set by hand because the item is new and not a copy; "bool" and "double"
        // agree with the setters that the write function uses for these two names.
        item.setAttribute(QStringLiteral("type"), QString::fromLatin1(type));
        write(item, itemName);
    }
    return true;
}

// ---- Parametric study set-up ----

void ZvData2File::writeStageDesignGroup(const QVector<Param0BoreholeStageDesign>& designs, const QDomNode& prototype,
                                        QDomNode& parent) {
    // Writes one numbered copy of the prototype per borehole stage and appends it to the given
    // parent. The list may be empty, in which case the parent gets nothing. Numbers start again at
    // 1 for each unit, as the function is called once per unit.
    int k = 1;
    for (const Param0BoreholeStageDesign& b : designs) {
        QDomElement group = copyPrototype(prototype, QStringLiteral("stage design group %1").arg(k++));
        // The borehole name comes from the design, the other three values from its stage record.
        // The item "top" receives the stage's measured depth.
        const StageMeasureDepth& stage = b.stageMeasureDepth();
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            const QString name = nameOf(item);
            if (name == QLatin1String("borehole name")) setElementText(item, b.boreholeName());
            else if (name == QLatin1String("stage name")) setElementText(item, stage.stageName);
            else if (name == QLatin1String("stage design name")) setElementText(item, stage.stageDesignName);
            else if (name == QLatin1String("top")) setElementDouble(item, stage.measuredDepth);
        }
        // The caller's parent is the unit's group, from which the prototype has been taken out, so
        // only numbered groups collect there.
        parent.appendChild(group);
    }
}

// Writes the six lists of a study to one page, each list with its own prototype. First all
// prototypes are gathered, then checked, and only then are groups appended, list by list. With all
// six lists empty the page stays as the template has it and neither page nor prototypes are looked
// up.
bool ZvData2File::writeParametricStudySetup(const ParametricStudySetup& setup) {
    // Every list is written whenever the study holds anything; a study without varied rocks
    // still keeps its fluids, fracture sets, stresses and merge units.
    if (setup.materials().isEmpty() && setup.fluids().isEmpty() && setup.dfn().isEmpty() && setup.stress().isEmpty() &&
        setup.param0StageDesigns().isEmpty() && setup.param0SimSequences().isEmpty())
        return true;
    QDomNode properties;
    if (!findPageProperties(properties, "parametric study setup"))
        return false;
    // All start as null nodes; one that is still null after the scan is what the check further
    // down reports.
    QDomNode rock, fluid, stress, dfn, stageUnit, sequenceUnit;
    // The scan finishes before the first group is appended. As the prototypes are picked by exact
    // name, their order on the page does not matter.
    for (QDomNode child = properties.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (name == QLatin1String("rock properties")) rock = child;
        else if (name == QLatin1String("fluid properties")) fluid = child;
        else if (name == QLatin1String("stress properties")) stress = child;
        else if (name == QLatin1String("dfn properties")) dfn = child;
        else if (name == QLatin1String("stage design properties for merging files")) stageUnit = child;
        else if (name == QLatin1String("pumping schedule properties for merging files")) sequenceUnit = child;
    }
    // Pointers are stored rather than copies so that the loop can test the nodes found above. The
    // second text is just for the message and differs from the item names, as in "Pumping Schedule
    // properties".
    const std::pair<const QDomNode*, const char*> prototypes[] = {
        {&rock, "Rock properties"},
        {&fluid, "Fluid properties"},
        {&stress, "Stress properties"},
        {&dfn, "DFN properties"},
        {&stageUnit, "Stage design properties"},
        {&sequenceUnit, "Pumping Schedule properties"},
    };
    // Every prototype is required, also that of an empty list. A study with fluids only will fail
    // on a template that has no "dfn properties", and it does so before anything has been added to
    // the page.
    for (const auto& [node, label] : prototypes) {
        if (node->isNull()) {
            errorText_ = QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'Parametric Study Setup/%1'.")
                             .arg(QLatin1String(label));
            return false;
        }
    }

    // One counter serves all six lists and is set back to 1 before each, so the numbers are
    // separate: "rock properties 1" and "fluid properties 1" can stand side by side.
    int n = 1;
    // For a rock, the study stores how its values vary: standard deviation and distribution name
    // for each of four properties. No mean is written here; the material is referred to by its
    // name.
    for (const ParamMaterial& m : setup.materials()) {
        QDomElement group = copyPrototype(rock, QStringLiteral("rock properties %1").arg(n++));
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            const QString name = nameOf(item);
            if (name == QLatin1String("parameter active")) setElementBool(item, m.active());
            else if (name == QLatin1String("material")) setElementText(item, m.name());
            else if (name == QLatin1String("youngs modulus standard deviation")) setElementDouble(item, m.youngs().stdDev());
            else if (name == QLatin1String("UCS standard deviation")) setElementDouble(item, m.ucs().stdDev());
            else if (name == QLatin1String("tensile strength standard deviation")) setElementDouble(item, m.tensStrength().stdDev());
            else if (name == QLatin1String("fracture toughness standard deviation")) setElementDouble(item, m.fracToughness().stdDev());
            else if (name == QLatin1String("youngs modulus distribution name")) setElementText(item, m.youngs().distribution());
            else if (name == QLatin1String("UCS distribution name")) setElementText(item, m.ucs().distribution());
            else if (name == QLatin1String("tensile strength distribution name")) setElementText(item, m.tensStrength().distribution());
            else if (name == QLatin1String("fracture toughness distribution name"))
                setElementText(item, m.fracToughness().distribution());
        }
        // Groups land on the page in the order of these loops: rocks, fluids, fracture sets, stage
        // design units, pumping schedule units and, at the end, stresses.
        properties.appendChild(group);
    }
    // The counter has to be reset here; without it the fluids would continue the numbers of the
    // rocks.
    n = 1;
    // Same scheme as for the rocks, with three varied properties: viscosity, flow behavior index
    // and flow consistency index. An inactive fluid is written as well, with its "parameter
    // active" item set to false.
    for (const ParamFluid& f : setup.fluids()) {
        QDomElement group = copyPrototype(fluid, QStringLiteral("fluid properties %1").arg(n++));
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            const QString name = nameOf(item);
            if (name == QLatin1String("parameter active")) setElementBool(item, f.active());
            else if (name == QLatin1String("fluid name")) setElementText(item, f.name());
            else if (name == QLatin1String("viscosity standard deviation")) setElementDouble(item, f.viscosity().stdDev());
            else if (name == QLatin1String("viscosity distribution name")) setElementText(item, f.viscosity().distribution());
            else if (name == QLatin1String("flow behavior index standard deviation"))
                setElementDouble(item, f.flowBehaviorIndex().stdDev());
            else if (name == QLatin1String("flow behavior index distribution name"))
                setElementText(item, f.flowBehaviorIndex().distribution());
            else if (name == QLatin1String("flow consistency index standard deviation"))
                setElementDouble(item, f.flowConsistencyIndex().stdDev());
            else if (name == QLatin1String("flow consistency index distribution name"))
                setElementText(item, f.flowConsistencyIndex().distribution());
        }
        properties.appendChild(group);
    }
    // Restarted for the fracture sets.
    n = 1;
    // A fracture set is stored with its plain values and no deviations: each entry stands for one
    // complete set with its file, strength and placement.
    for (const ParamDfn& d : setup.dfn()) {
        QDomElement group = copyPrototype(dfn, QStringLiteral("dfn properties %1").arg(n++));
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            const QString name = nameOf(item);
            // Where a property has an override switch, switch and value are written independently.
            // The value is thus kept in the file even while its override is off.
            if (name == QLatin1String("parameter active")) setElementBool(item, d.active());
            else if (name == QLatin1String("label")) setElementText(item, d.label());
            else if (name == QLatin1String("filename")) setElementText(item, d.filename());
            else if (name == QLatin1String("description")) setElementText(item, d.description());
            else if (name == QLatin1String("tensile strength")) setElementDouble(item, d.tensileStrength());
            else if (name == QLatin1String("friction")) setElementDouble(item, d.friction());
            else if (name == QLatin1String("cohesion")) setElementDouble(item, d.cohesion());
            else if (name == QLatin1String("dilation_angle")) setElementDouble(item, d.dilationAngle());
            else if (name == QLatin1String("zero_dilation_slip")) setElementDouble(item, d.zeroDilationSlip());
            else if (name == QLatin1String("override normal stiffness")) setElementBool(item, d.overrideKn());
            else if (name == QLatin1String("normal_stiffness")) setElementDouble(item, d.normalStiffness());
            else if (name == QLatin1String("override shear stiffness")) setElementBool(item, d.overrideKs());
            else if (name == QLatin1String("shear_stiffness")) setElementDouble(item, d.shearStiffness());
            else if (name == QLatin1String("override aperture")) setElementBool(item, d.overrideApert());
            else if (name == QLatin1String("aperture")) setElementDouble(item, d.aperture());
            else if (name == QLatin1String("translation x")) setElementDouble(item, d.translation().x());
            else if (name == QLatin1String("translation y")) setElementDouble(item, d.translation().y());
            else if (name == QLatin1String("translation z")) setElementDouble(item, d.translation().z());
            else if (name == QLatin1String("rotation")) setElementDouble(item, d.rotation());
            else if (name == QLatin1String("impermeable")) setElementBool(item, d.impermeable());
            else if (name == QLatin1String("exclude from sub-lattice creation"))
                setElementBool(item, d.excludeFromSubLatticeCreation());
        }
        properties.appendChild(group);
    }
    // Restarted for the stage design units.
    n = 1;
    for (const Param0StageDesign& unit : setup.param0StageDesigns()) {
        // The numbered name keeps the prototype's full text in front, for example "stage design
        // properties for merging files 1".
        QDomElement group = copyPrototype(stageUnit, QStringLiteral("stage design properties for merging files %1").arg(n++));
        // The filling is left to a function that the merge file writer uses too, so a unit has the
        // same inner layout on this page and in a merge file.
        fillStageDesignUnit(group, unit);
        properties.appendChild(group);
    }
    n = 1;
    for (const Param0SimSequence& unit : setup.param0SimSequences()) {
        QDomElement group =
            copyPrototype(sequenceUnit, QStringLiteral("pumping schedule properties for merging files %1").arg(n++));
        // Unlike a stage design unit, this one can fail, because the sequences inside need nested
        // prototypes of their own. The units and groups appended before it remain in the document,
        // so the false has to reach the caller.
        if (!fillSimSequenceUnit(group, unit))
            return false;
        properties.appendChild(group);
    }
    // Restarted for the stresses, the last list.
    n = 1;
    for (const ParamStress& s : setup.stress()) {
        QDomElement group = copyPrototype(stress, QStringLiteral("stress properties %1").arg(n++));
        // Both choices are stored as the number of their enumerator, like the accumulation mode of
        // the run, so the enumerators' values belong to the file format.
        const int orientationType = static_cast<int>(s.orientationType());
        const int rollType = static_cast<int>(s.rollType());
        for (QDomNode item = group.firstChild(); !item.isNull(); item = item.nextSibling()) {
            const QString name = nameOf(item);
            // Orientation and roll are stored as pairs of mean and standard deviation. The
            // distribution name, by contrast, is a single item that stands for the whole layer.
            if (name == QLatin1String("parameter active")) setElementBool(item, s.active());
            else if (name == QLatin1String("layer name")) setElementText(item, s.layerName());
            else if (name == QLatin1String("distribution")) setElementText(item, s.distribution());
            else if (name == QLatin1String("type for stress orientation")) setElementInt(item, orientationType);
            else if (name == QLatin1String("mean stress orientation dip direction")) setElementDouble(item, s.orientationDipDir().val());
            else if (name == QLatin1String("standard deviation stress orientation dip direction"))
                setElementDouble(item, s.orientationDipDir().stdDev());
            else if (name == QLatin1String("mean stress orientation dip angle")) setElementDouble(item, s.orientationDip().val());
            else if (name == QLatin1String("standard deviation mean stress orientation dip angle"))
                setElementDouble(item, s.orientationDip().stdDev());
            else if (name == QLatin1String("stress name roll type")) setElementInt(item, rollType);
            else if (name == QLatin1String("mean stress roll")) setElementDouble(item, s.roll().val());
            else if (name == QLatin1String("standard deviation roll")) setElementDouble(item, s.roll().stdDev());
            else if (name == QLatin1String("Sigma1") || name == QLatin1String("Sigma2") || name == QLatin1String("Sigma3")) {
                // The index comes from the last character of the name: "Sigma2" gives the digit 2
                // and so k = 1, which selects sigma2() and the second gradient. The test above
                // admits only the names ending in 1, 2 or 3, so k stays within 0 to 2.
                const int k = name.back().digitValue() - 1;
                const Distribution& sigma = k == 0 ? s.sigma1() : k == 1 ? s.sigma2() : s.sigma3();
                // Only the magnitude varies; the orientation comes from the items above.
                const double record[3] = {sigma.val(), 0.0, 0.0};
                // The mean goes in as the first component, the other two are zero. The standard
                // deviation is passed along here, where writeSeamStress passes zero.
                setStressItems(item, record, s.gradient()[static_cast<std::size_t>(k)], sigma.stdDev());
            }
        }
        properties.appendChild(group);
    }
    return true;
}

// Fills the group of one stage design unit: the file id, then a numbered copy of the nested group
// for each borehole stage. It reports nothing back, and a group without the nested item simply
// gets no stages.
void ZvData2File::fillStageDesignUnit(QDomElement& group, const Param0StageDesign& unit) {
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (name == QLatin1String("file id")) {
            setElementText(child, unit.fileId());
        } else if (name == QLatin1String("stage design group")) {
            // A deep copy is taken before the original is removed, so the prototype with all its
            // items is still at hand for the stages.
            const QDomNode prototype = child.cloneNode(true);
            // Unlike on the pages, the nested prototype is not kept: the finished unit holds
            // numbered groups only, and a unit with no stages has no stage group at all.
            group.removeChild(child);
            writeStageDesignGroup(unit.boreholeStageDesign(), prototype, group);
            // The removed node no longer has siblings in this group, so the loop could not go on
            // from it. Items that follow the nested group are not visited; the file id is
            // therefore filled only if it stands before that group.
            return;
        }
    }
}

// Counterpart of fillStageDesignUnit for pumping schedules, used for the study's page and for
// merge files alike. The difference is the result: the nested sequences are written by
// writeSimulationSequence, which can fail, and its answer is passed on.
bool ZvData2File::fillSimSequenceUnit(QDomElement& group, const Param0SimSequence& unit) {
    for (QDomNode child = group.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QString name = nameOf(child);
        if (name == QLatin1String("file id")) {
            setElementText(child, unit.fileId());
        } else if (name == QLatin1String("simulation sequence")) {
            // Copied first and then taken out, so that the unit keeps just the numbered sequences.
            // The return below also ends the walk, which could not continue from a removed node.
            const QDomNode prototype = child.cloneNode(true);
            group.removeChild(child);
            // A broken nested template would otherwise leave the unit without its sequences
            // while the write reported success.
            return writeSimulationSequence(unit.simSequenceVect(), prototype, group);
        }
    }
    // Reached only when the group has no "simulation sequence" item; the file id alone is then
    // what was filled.
    return true;
}

// Writes set-up, run and output page in this order and stops at the first failure, so errorText_
// still describes that failure and is not replaced by a later page.
bool ZvData2File::writeStudyPages(const ParametricStudyData& study) {
    if (!writeParametricStudySetup(study.ppSetup()) || !writeParametricStudyRun(study.ppRun()))
        return false;
    return writeParametricStudyOutputPage(study.ppOutput().postProcess());
}

// Gives the batch and study pages as text built from a freshly loaded template, without saving a
// file here. An empty array means failure, with the cause in errorText_.
QByteArray ZvData2File::studyPagesText(const BatchSimulation& batch, const ParametricStudyData& study) {
    // The order is needed: loadTemplate supplies the document, locateModel finds the part of it
    // that the page writers search, and only then can pages be filled. The chain stops at the
    // first step that returns false.
    if (!loadTemplate(QStringLiteral("the study's pages")) || !locateModel() || !writeBatchSimulationPage(batch) ||
        !writeStudyPages(study))
        return {};
    // The argument is the indent per nesting level. toByteArray delivers UTF-8, the encoding used
    // for merge files as well.
    return document_.toByteArray(1);
}

// ---- Merge files ----

bool ZvData2File::loadMergeTemplate(const QString& mergeFileName) {
    // The scratch copy is unique and removed when this scope ends, whatever happens, so an
    // existing file of the directory is never touched and nothing is left behind.
    const QString directory = QFileInfo(mergeFileName).absolutePath();
    // The X characters are replaced by a unique part when the file is opened. Placing the copy in
    // the target's directory means that a missing or read-only directory is noticed here, before
    // any merge content is composed.
    QTemporaryFile scratch(directory + QStringLiteral("/temp_XXXXXX.xml"));
    // No file exists yet if this fails, so the message names the pattern. The later messages can
    // use fileName(), which is known once the file is open.
    if (!scratch.open()) {
        errorText_ = QStringLiteral("Failed to copy config file from resources to file '%1': %2")
                         .arg(scratch.fileTemplate(), scratch.errorString());
        return false;
    }
    // Closed by its destructor on every way out of the function, like the scratch file, so the
    // early returns need no clean-up.
    QFile source(templatePath());
    if (!source.open(QIODevice::ReadOnly)) {
        errorText_ = QStringLiteral("Failed to copy config file from resources to file '%1': %2")
                         .arg(scratch.fileName(), source.errorString());
        return false;
    }
    const QByteArray bytes = source.readAll();
    // The steps depend on each other: all bytes must be written, flush passes on what is buffered,
    // and seek goes back to the start. Without the seek the readAll below would begin at the end
    // and return nothing. A short write counts as a failure too.
    if (scratch.write(bytes) != bytes.size() || !scratch.flush() || !scratch.seek(0)) {
        errorText_ = QStringLiteral("Failed to copy config file from resources to file '%1': %2")
                         .arg(scratch.fileName(), scratch.errorString());
        return false;
    }
    // What is parsed is the content read back from the copy, not the bytes taken from the source.
    const QByteArray copy = scratch.readAll();
    QString message;
    int line = 0;
    int column = 0;
    // Starts from an empty document, so nothing of a dataset or an earlier merge file remains in
    // it.
    document_ = QDomDocument();
    // The position reported by the parser is put in the message, which helps to find a damaged
    // spot in the template.
    if (!document_.setContent(copy, &message, &line, &column)) {
        errorText_ = QStringLiteral("DOM failed to load file '%1': %2, line %3, column %4")
                         .arg(scratch.fileName(), message, QString::number(line), QString::number(column));
        return false;
    }
    // rootElement_ must be set again because the old one belonged to the document just replaced. A
    // well-formed file whose root has another name gives a null element and is refused below.
    rootElement_ = document_.firstChildElement(QStringLiteral("VERivaderad"));
    if (rootElement_.isNull()) {
        errorText_ = QStringLiteral("XML file %1 does not contain rootNode 'VERivaderad").arg(scratch.fileName());
        return false;
    }
    // The page lookups need the model element of the new document; if it is not found, loading
    // counts as failed although the XML itself was readable.
    return locateModel();
}

// Starts a merge file: loads the template, finds the wanted prototype on the study set-up page,
// then replaces document_ by a nearly empty one and returns a copy of the prototype that belongs
// to it. The caller fills the group, appends it to rootElement_ and saves. A null element means
// failure, with errorText_ set.
QDomElement ZvData2File::startMergeDocument(const QString& mergeFileName, const char* prototypeName,
                                            const char* missingText) {
    if (!loadMergeTemplate(mergeFileName))
        return QDomElement();
    QDomNode properties;
    // The lookup's own message is replaced by one that speaks of the merge file's prototype.
    if (!findPageProperties(properties, "parametric study setup")) {
        errorText_ = QStringLiteral("Invalid configuration file. Unable to retrieve prototype node for 'Parametric Study Setup' ");
        return QDomElement();
    }
    // The node is both start and result: the search begins at the page's first child, and the
    // variable then holds the element found, or null if there is none of that name.
    QDomNode prototype = properties.firstChild();
    findNamedElement(prototype, prototypeName);
    if (prototype.isNull()) {
        errorText_ = QString::fromLatin1(missingText);
        return QDomElement();
    }
    // Read while the template is still the current document; it is set on the copy at the end.
    const QString groupName = nameOf(prototype);
    // The template stays alive until its group has been imported into the merge document.
    const QDomDocument templateDocument = document_;
    // A deep copy, so the nested groups that fillStageDesignUnit and fillSimSequenceUnit look for
    // come along. It still belongs to the template's document at this point.
    QDomElement group = prototype.cloneNode(true).toElement();
    document_ = QDomDocument();
    // A merge file has just this root with its version and, later, one group below it. The rest of
    // the template, including the model, is left out.
    document_.setContent(QByteArrayLiteral("<VERivaderad version=\"2.0.0\"></VERivaderad>"));
    // From here on rootElement_ is the root of the merge document, which is where the callers
    // append their group.
    rootElement_ = document_.documentElement();
    // The old node pointed into the template. A merge document has no model element, so the member
    // is cleared, and page lookups must not be made until a template is loaded again.
    modelElement_ = QDomNode();
    // A node belongs to the document that created it. Importing with the flag true makes a copy of
    // the whole subtree that belongs to the merge document and can be appended there.
    group = document_.importNode(group, true).toElement();
    // The name is taken off and set anew below with the same text, while the "prototype" attribute
    // goes for good: the group in a merge file is data and no longer a pattern to copy.
    group.removeAttribute(QStringLiteral("name"));
    group.removeAttribute(QStringLiteral("prototype"));
    group.setAttribute(QStringLiteral("name"), groupName);
    // The group is returned unattached; without the caller's appendChild it would be missing from
    // the saved file.
    return group;
}

// Writes the current document_ to the target, so it must follow startMergeDocument and the filling
// of the group. Each failure leaves its reason in errorText_ and returns false.
bool ZvData2File::saveMergeDocument(const QString& mergeFileName) {
    // The content is examined before the output is opened; if unwritableText names a reason, the
    // target has not been touched yet.
    if (const QString why = unwritableText(document_); !why.isEmpty()) {
        errorText_ = QStringLiteral("Cannot write file %1:\n%2").arg(mergeFileName, why);
        return false;
    }
    // UTF-8, like the datasets, so that names outside Latin-1 survive.
    kavoro::FolderSaveFile out(QFileInfo(mergeFileName).absoluteFilePath());
    if (!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
        errorText_ = QStringLiteral("Cannot open file %1:\n%2.").arg(mergeFileName, out.errorString());
        return false;
    }
    // QDomDocument does not keep attributes in a fixed order, so the order is put right on the
    // finished bytes. This has to be the last change before writing.
    const QByteArray bytes = withTemplateAttributeOrder(document_.toString(1).toUtf8());
    // commit is reached only if the full number of bytes was accepted, so a partly written file is
    // never committed.
    if (out.device().write(bytes) != bytes.size() || !out.commit()) {
        // The message is composed before cancel is called, while the error text still belongs to
        // the failed write or commit.
        errorText_ = QStringLiteral("Cannot write file %1:\n%2.").arg(mergeFileName, out.errorString());
        out.cancel();
        return false;
    }
    return true;
}

// Creates a file that holds one stage design unit. The steps are the same as for pumping
// schedules: start the document, fill the group, attach it, save it. The document used before is
// replaced, so dataset pages written earlier in document_ are gone afterwards.
bool ZvData2File::createCompletionDesignMergeFile(const QString& mergeFileName, const Param0StageDesign& design) {
    QDomElement group = startMergeDocument(
        mergeFileName, "stage design properties for merging files",
        "Invalid configuration file. Unable to retrieve prototype node for 'Parametric Study Setup/Completion Design properties'.");
    // A null group stands for a failed start; errorText_ was set there, so nothing is added here.
    if (group.isNull())
        return false;
    fillStageDesignUnit(group, design);
    // rootElement_ is the new root set by startMergeDocument, not that of the template.
    rootElement_.appendChild(group);
    return saveMergeDocument(mergeFileName);
}

// Creates a file that holds one pumping schedule unit. In contrast to the stage design version,
// filling the group can fail, and then no output file is written.
bool ZvData2File::createSimSequenceMergeFile(const QString& mergeFileName, const Param0SimSequence& sequences) {
    QDomElement group = startMergeDocument(
        mergeFileName, "pumping schedule properties for merging files",
        "Invalid configuration file. Unable to retrieve prototype node for 'Parametric Study Setup/Pumping Schedule properties'.");
    // The null test comes first, so a group that could not be started is never passed on to be
    // filled. Both failures have set errorText_ already.
    if (group.isNull() || !fillSimSequenceUnit(group, sequences))
        return false;
    // Attached only after the filling succeeded; saveMergeDocument writes whatever hangs below the
    // root.
    rootElement_.appendChild(group);
    return saveMergeDocument(mergeFileName);
}

// Nothing is merged into files here: the study set-up combines the units itself.
bool ZvData2File::mergeCompletionDesign(const QString& first, const QString& second, const Param0StageDesign& design) {
    (void)first;
    (void)second;
    (void)design;
    // Callers get a success for any input, and neither of the named files is read or changed.
    return true;
}

} // namespace voduzavavedur
