// Dataset writer, batch and study side: batch steps and parametric-study records written and
// read back, and the two merge files of a study.

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"

#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <tuple>

namespace datafile_writer_study_test {

using namespace voduzavavedur;

// Pastes the member text after both records and also prints it, so a member can be a plain field,
// a nested field or a call chain such as outputMcGridExtent().x1(). The enclosing function must
// have a, b and where in scope. EXPECT_EQ lets the comparison run on after a mismatch, so one run
// lists all differing members. Doubles are compared exactly, with no tolerance.
#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member

// The overload for a single varied value. The mean, the deviation and the distribution name must
// all match, so a caller that expects a different mean after loading has to compare the parts
// itself, as the material and fluid loops do.
void expectSame(const Distribution& a, const Distribution& b, const std::string& where) {
    SAME(val());
    SAME(stdDev());
    SAME(distribution());
}

// Used for the output page of a batch step and for that of the study, so a new output option added
// here is checked in both places. The grid extent is compared bound by bound, which makes the
// failure message name the bound that differs.
void expectSame(const PostProcess& a, const PostProcess& b, const std::string& where) {
    SAME(useGlobalCoordinates());
    SAME(outputMicrocracks());
    SAME(outputMcUsingGrid());
    SAME(outputMcGridGenerate());
    SAME(outputMcGridEdge());
    SAME(outputMcGridDivideBySeam());
    SAME(outputMcGridExtent().x1());
    SAME(outputMcGridExtent().x2());
    SAME(outputMcGridExtent().y1());
    SAME(outputMcGridExtent().y2());
    SAME(outputMcGridExtent().z1());
    SAME(outputMcGridExtent().z2());
    SAME(outputMcConnected());
    SAME(outputMcPropped());
    SAME(outputMcUseSubGrid());
    SAME(outputConnectivityThreshold());
    SAME(useThisApertureForConductivity());
    SAME(apertureForConductivity());
    SAME(outputMcIncludeNaturalFractures());
    SAME(outputMcIncludeOpenFractures());
    SAME(gridFileName());
    SAME(outputClustFractureArea());
    SAME(outputStageFractureArea());
    SAME(outputPressure());
    SAME(outputInjectionRate());
    SAME(outputMicroseismicity());
    SAME(outputJointNormalDisplacement());
    SAME(outputHistories());
    SAME(outputMatrix());
    SAME(outputFluidElements());
    SAME(outputFluidElemFileName());
    SAME(outputFilterFluidElemMinCreationTime());
    SAME(outputFilterFluidElemMaxCreationTime());
}

// Called for one pair of entries at the same index, so the order of the resolution domains counts
// as part of the data.
void expectSame(const ResolutionSpecification& a, const ResolutionSpecification& b, const std::string& where) {
    SAME(originEast);
    SAME(originNorth);
    SAME(originUp);
    SAME(dip);
    SAME(dipDirection);
    SAME(thickness);
    SAME(shape);
    SAME(length);
    SAME(width);
    SAME(seamType);
    SAME(localResolution);
    SAME(usesGlobalCoordinate);
    SAME(name);
}

// Compares one batch step in three parts: its own fields, the lattice reset with its list of
// resolution domains, and the output page. The text in where grows on the way down, so a failure
// reads like "step 0 output: outputPressure()".
void expectSame(const BatchSimulationData& a, const BatchSimulationData& b, const std::string& where) {
    SAME(description);
    SAME(simulationTime);
    SAME(mechanicalFlag);
    SAME(elasticFlag);
    SAME(fluidFlag);
    SAME(simplifiedToughnessDominatedRegimeFlag);
    SAME(simplifiedToughnessDominatedRegimeApproximatePressureGradient);
    SAME(thermalFlag);
    SAME(saveState);
    SAME(saveStateUsingProjectName);
    SAME(saveStateResultsFile);
    SAME(traceInterval);
    SAME(status);
    SAME(startTime);
    SAME(endTime);
    SAME(resetLattice.resetNodeDisplacement);
    SAME(resetLattice.resetSubGrid);
    SAME(resetLattice.incrementCrackCounter);
    SAME(resetLattice.storeSpringForces);
    SAME(resetLattice.removeCoreOpenHole);
    SAME(resetLattice.removeCorePerforatedTunnel);
    SAME(resetLattice.removeCoreBoreholes);
    SAME(resetLattice.linerMaterial);
    SAME(resetLattice.linerCementMaterial);
    SAME(resetLattice.installCementOnBoreholes);
    SAME(resetLattice.installLinerOnBoreholes);
    SAME(resetLattice.toggleMicroseismicity);
    SAME(resetLattice.allowApertureChange);
    SAME(resetLattice.resetPressure);
    SAME(resetLattice.resetPressureType);
    SAME(resetLattice.jointLabels);
    SAME(resetLattice.uniformPressureValue);
    SAME(resetLattice.applyPressureGradient);
    SAME(resetLattice.gradientPressure);
    SAME(resetLattice.pressureGradientElevation);
    SAME(resetLattice.addClusterPluggingBalls);
    SAME(resetLattice.removeDiversionBalls);
    SAME(resetLattice.clusterPluggingBallsNumber);
    SAME(resetLattice.applyProppantFinesToClusters);
    SAME(resetLattice.finesVolume);
    SAME(resetLattice.reinstallStrengthOnSlippingJoints);
    SAME(resetLattice.fluidTimeStepFactor);
    SAME(resetLattice.fluidTimeStepFactorActive);
    SAME(resetLattice.fluidMaxTimestep);
    SAME(resetLattice.fluidMaxTimestepActive);
    SAME(resetLattice.simplifiedPressureDropRelaxFactor);
    SAME(resetLattice.simplifiedPressureDropRelaxFactorActive);
    SAME(resetLattice.activateFluidFlowLogic);
    SAME(resetLattice.simplifiedRelaxFactorActive);
    SAME(resetLattice.simplifiedRelaxFactor);
    SAME(resetLattice.resolutionGroupActive);
    SAME(resetLattice.fluidNodesSearchFactor);
    SAME(resetLattice.relaxationGridFactorActive);
    SAME(resetLattice.relaxationGridFactor);
    SAME(resetLattice.applyProppantConcentration);
    SAME(resetLattice.volumeFactorOrPropConc);
    SAME(resetLattice.jointVolumeFraction);
    SAME(resetLattice.jointProppantConcentration);
    SAME(resetLattice.switchFluidType);
    SAME(resetLattice.newFluidType);
    SAME(resetLattice.depletionUseBuiltIn);
    SAME(resetLattice.depletionUseGridFile);
    SAME(resetLattice.depletionGridFile);
    SAME(resetLattice.depletionPorePressureFile);
    SAME(resetLattice.depletionTranslation);
    SAME(resetLattice.depletionConversion);
    SAME(resetLattice.depletionPressureConversionFactor);
    SAME(resetLattice.depletionInitialPressure);
    SAME(resetLattice.resetSimulationTimeOn);
    SAME(resetLattice.resetSimulationTimeTo);
    SAME(resetLattice.importInitialState);
    SAME(resetLattice.importInitialStateFileName);
    SAME(resetLattice.importApertureOrProppantActive);
    SAME(resetLattice.importProppantFileName);
    SAME(resetLattice.importApertureOrPropConc);
    SAME(resetLattice.importProppantConvertFactorOn);
    SAME(resetLattice.importOnlyConnectedMicrocracks);
    SAME(resetLattice.importProppantRotation);
    SAME(resetLattice.importProppantExtent.x1());
    SAME(resetLattice.importProppantExtent.y2());
    SAME(resetLattice.importProppantExtent.z2());
    SAME(resetLattice.importProppantTranslation);
    // The lists are reached through a pointer in both records, so both pointers must be set. A
    // size mismatch returns from this function at once, which keeps the loop below from indexing
    // past the shorter list. The output page of this step is then not compared, but the caller
    // goes on with its next step.
    ASSERT_EQ(a.resetLattice.resolutionSpecifications->size(), b.resetLattice.resolutionSpecifications->size()) << where;
    for (std::size_t k = 0; k < a.resetLattice.resolutionSpecifications->size(); ++k)
        expectSame((*a.resetLattice.resolutionSpecifications)[k], (*b.resetLattice.resolutionSpecifications)[k],
                   where + " resolution");
    expectSame(a.postProcess, b.postProcess, where + " output");
}

// Compares the groups of a study setup in the order rocks, fluids, fracture networks, stress,
// stage designs, pumping sequences. A group whose size differs ends the function, so the groups
// after it go unreported until that size is right.
void expectSame(const ParametricStudySetup& a, const ParametricStudySetup& b) {
    const std::string where = "setup";
    ASSERT_EQ(a.materials().size(), b.materials().size());
    // Entries are paired by index, not by name, so a reader that returned the same rocks in
    // another order would fail here.
    for (qsizetype i = 0; i < a.materials().size(); ++i) {
        const ParamMaterial& x = a.materials()[i];
        const ParamMaterial& y = b.materials()[i];
        EXPECT_EQ(x.active(), y.active());
        EXPECT_EQ(x.name(), y.name());
        // The means come from the rock table; the page carries deviations and names.
        EXPECT_EQ(x.youngs().stdDev(), y.youngs().stdDev());
        EXPECT_EQ(x.youngs().distribution(), y.youngs().distribution());
        EXPECT_EQ(x.ucs().stdDev(), y.ucs().stdDev());
        EXPECT_EQ(x.tensStrength().distribution(), y.tensStrength().distribution());
        EXPECT_EQ(x.fracToughness().stdDev(), y.fracToughness().stdDev());
    }
    ASSERT_EQ(a.fluids().size(), b.fluids().size());
    // As for the rocks, the mean values are left out and the deviations and distribution names are
    // checked.
    for (qsizetype i = 0; i < a.fluids().size(); ++i) {
        const ParamFluid& x = a.fluids()[i];
        const ParamFluid& y = b.fluids()[i];
        EXPECT_EQ(x.active(), y.active());
        EXPECT_EQ(x.name(), y.name());
        EXPECT_EQ(x.viscosity().stdDev(), y.viscosity().stdDev());
        EXPECT_EQ(x.viscosity().distribution(), y.viscosity().distribution());
        EXPECT_EQ(x.flowBehaviorIndex().stdDev(), y.flowBehaviorIndex().stdDev());
        EXPECT_EQ(x.flowConsistencyIndex().distribution(), y.flowConsistencyIndex().distribution());
    }
    ASSERT_EQ(a.dfn().size(), b.dfn().size());
    for (qsizetype i = 0; i < a.dfn().size(); ++i) {
        const ParamDfn& x = a.dfn()[i];
        const ParamDfn& y = b.dfn()[i];
        // Bundles related members into one assertion. make_tuple copies its arguments, so it also
        // accepts accessors that return by value. The price is that one failure stands for the
        // whole bundle, and the differing member has to be found from the printed tuples.
        EXPECT_EQ(std::make_tuple(x.active(), x.label(), x.filename(), x.description()),
                  std::make_tuple(y.active(), y.label(), y.filename(), y.description()));
        EXPECT_EQ(std::make_tuple(x.tensileStrength(), x.friction(), x.cohesion(), x.dilationAngle(), x.zeroDilationSlip()),
                  std::make_tuple(y.tensileStrength(), y.friction(), y.cohesion(), y.dilationAngle(), y.zeroDilationSlip()));
        EXPECT_EQ(std::make_tuple(x.overrideKn(), x.normalStiffness(), x.overrideKs(), x.shearStiffness(), x.overrideApert(),
                                  x.aperture()),
                  std::make_tuple(y.overrideKn(), y.normalStiffness(), y.overrideKs(), y.shearStiffness(), y.overrideApert(),
                                  y.aperture()));
        EXPECT_EQ(x.translation(), y.translation());
        EXPECT_EQ(x.rotation(), y.rotation());
        EXPECT_EQ(x.impermeable(), y.impermeable());
        EXPECT_EQ(x.excludeFromSubLatticeCreation(), y.excludeFromSubLatticeCreation());
    }
    ASSERT_EQ(a.stress().size(), b.stress().size());
    for (qsizetype i = 0; i < a.stress().size(); ++i) {
        const ParamStress& x = a.stress()[i];
        const ParamStress& y = b.stress()[i];
        EXPECT_EQ(std::make_tuple(x.active(), x.layerName(), x.distribution()),
                  std::make_tuple(y.active(), y.layerName(), y.distribution()));
        // The stress values go through the Distribution overload with their means, unlike the
        // rocks and fluids above, because here the mean is part of what the study itself must
        // carry.
        expectSame(x.sigma1(), y.sigma1(), "sigma1");
        expectSame(x.sigma3(), y.sigma3(), "sigma3");
        EXPECT_EQ(x.gradient(), y.gradient());
        EXPECT_EQ(x.orientationType(), y.orientationType());
        EXPECT_EQ(x.rollType(), y.rollType());
        EXPECT_EQ(x.orientationDip().val(), y.orientationDip().val());
        EXPECT_EQ(x.orientationDip().stdDev(), y.orientationDip().stdDev());
        EXPECT_EQ(x.orientationDipDir().val(), y.orientationDipDir().val());
        EXPECT_EQ(x.roll().val(), y.roll().val());
        EXPECT_EQ(x.roll().stdDev(), y.roll().stdDev());
    }
    ASSERT_EQ(a.param0StageDesigns().size(), b.param0StageDesigns().size());
    for (qsizetype i = 0; i < a.param0StageDesigns().size(); ++i) {
        const Param0StageDesign& x = a.param0StageDesigns()[i];
        const Param0StageDesign& y = b.param0StageDesigns()[i];
        EXPECT_EQ(x.fileId(), y.fileId());
        // This check sits inside the outer loop, but a failure leaves the whole function. The
        // remaining units and all pumping sequences are then skipped.
        ASSERT_EQ(x.boreholeStageDesign().size(), y.boreholeStageDesign().size());
        for (qsizetype k = 0; k < x.boreholeStageDesign().size(); ++k) {
            const Param0BoreholeStageDesign& p = x.boreholeStageDesign()[k];
            const Param0BoreholeStageDesign& q = y.boreholeStageDesign()[k];
            // std::tie binds references and copies nothing, so it compiles here because these
            // accessors hand out references. An accessor changed to return by value would need
            // make_tuple instead.
            EXPECT_EQ(std::tie(p.boreholeName(), p.stageMeasureDepth().stageName, p.stageMeasureDepth().stageDesignName,
                               p.stageMeasureDepth().measuredDepth),
                      std::tie(q.boreholeName(), q.stageMeasureDepth().stageName, q.stageMeasureDepth().stageDesignName,
                               q.stageMeasureDepth().measuredDepth));
        }
    }
    ASSERT_EQ(a.param0SimSequences().size(), b.param0SimSequences().size());
    for (qsizetype i = 0; i < a.param0SimSequences().size(); ++i) {
        const Param0SimSequence& x = a.param0SimSequences()[i];
        const Param0SimSequence& y = b.param0SimSequences()[i];
        EXPECT_EQ(x.fileId(), y.fileId());
        ASSERT_EQ(x.simSequenceVect().size(), y.simSequenceVect().size());
        for (qsizetype k = 0; k < x.simSequenceVect().size(); ++k) {
            EXPECT_EQ(x.simSequenceVect()[k].description, y.simSequenceVect()[k].description);
            EXPECT_EQ(x.simSequenceVect()[k].equilibrateTime, y.simSequenceVect()[k].equilibrateTime);
            // The phases of a sequence are compared by their count.
            EXPECT_EQ(x.simSequenceVect()[k].phases.size(), y.simSequenceVect()[k].phases.size());
        }
    }
}

#undef SAME

// Fills the output page with values that depend on variant, so that two pages can be told apart
// after loading. Variant 0 gives edge 2.5, grid0.txt and times 10 and 100; variant 7 gives 9.5,
// grid7.txt, 17 and 107. A reader that put one page in the place of another would fail the
// comparison.
void fillPostProcess(PostProcess& p, int variant) {
    p.setUseGlobalCoordinates(true);
    p.setOutputMicrocracks(true);
    p.setOutputMcUsingGrid(false);
    p.setOutputMcGridGenerate(true);
    p.setOutputMcGridEdge(2.5 + variant);
    p.setOutputMcGridDivideBySeam(true);
    // The six numbers differ from one another for any variant from 0 up, so bounds that were
    // swapped on the way through the file show up.
    p.setOutputMcGridExtent(kavoro::DCube(1.0, 2.0, 3.0, 4.0, 5.0, 6.0 + variant));
    p.setOutputMcConnected(false);
    p.setOutputMcPropped(false);
    p.setOutputMcUseSubGrid(true);
    p.setOutputConnectivityThreshold(0.25);
    p.setUseThisApertureForConductivity(true);
    // 1e-4 has no exact binary form, and the comparison is exact. The number stored in the file
    // must therefore parse back to the very same double, so writing too few digits for such values
    // would fail.
    p.setApertureForConductivity(1e-4);
    p.setOutputMcIncludeNaturalFractures(false);
    p.setOutputMcIncludeOpenFractures(true);
    p.setGridFileName(QStringLiteral("grid%1.txt").arg(variant));
    p.setOutputClustFractureArea(true);
    p.setOutputStageFractureArea(true);
    p.setOutputPressure(true);
    p.setOutputInjectionRate(true);
    p.setOutputMicroseismicity(true);
    p.setOutputJointNormalDisplacement(true);
    p.setOutputHistories(true);
    p.setOutputMatrix(true);
    p.setOutputFluidElements(true);
    p.setOutputFluidElemFileName(QStringLiteral("fe%1.csv").arg(variant));
    p.setOutputFilterFluidElemMinCreationTime(10.0 + variant);
    p.setOutputFilterFluidElemMaxCreationTime(100.0 + variant);
}

// Builds a step with a value set for each field that the step comparison reads. A new step field
// needs a value here that differs from its default as well as a line in expectSame; with the
// default value, a field lost in the file would look the same as one read back.
BatchSimulationData makeStep(int variant) {
    BatchSimulationData s;
    s.description = QStringLiteral("Step %1").arg(variant);
    // Gives 60 for variant 0 and 120 for variant 1, so steps loaded in the wrong order differ here
    // as well as in their description.
    s.simulationTime = 60.0 * (variant + 1);
    s.mechanicalFlag = false;
    s.elasticFlag = true;
    s.fluidFlag = true;
    s.simplifiedToughnessDominatedRegimeFlag = true;
    s.simplifiedToughnessDominatedRegimeApproximatePressureGradient = true;
    s.thermalFlag = true;
    s.saveState = true;
    s.saveStateUsingProjectName = true;
    s.saveStateResultsFile = true;
    s.traceInterval = 25;
    s.status = QStringLiteral("done");
    s.startTime = QStringLiteral("10:00");
    s.endTime = QStringLiteral("11:00");
    // A reference into the step, so the assignments below change s itself. A copy would be filled
    // and then lost when the function returns.
    ResetLattice& r = s.resetLattice;
    r.resetNodeDisplacement = true;
    r.resetSubGrid = true;
    r.incrementCrackCounter = true;
    r.storeSpringForces = true;
    r.removeCoreOpenHole = true;
    r.removeCorePerforatedTunnel = true;
    r.removeCoreBoreholes = true;
    r.linerMaterial = QStringLiteral("Steel");
    r.linerCementMaterial = QStringLiteral("Cement");
    r.installCementOnBoreholes = true;
    r.installLinerOnBoreholes = true;
    r.toggleMicroseismicity = true;
    r.allowApertureChange = false;
    r.resetPressure = true;
    // The first step keeps type 0, which older readings turned into another type.
    r.resetPressureType = variant == 0 ? 0 : 5;
    // Two labels in one string. The comma has to come back as part of the text.
    r.jointLabels = QStringLiteral("J1,J2");
    r.uniformPressureValue = 2e6;
    r.applyPressureGradient = true;
    r.gradientPressure = 1e4;
    r.pressureGradientElevation = -50.0;
    r.addClusterPluggingBalls = true;
    r.removeDiversionBalls = true;
    r.clusterPluggingBallsNumber = 7;
    r.applyProppantFinesToClusters = true;
    r.finesVolume = 0.5;
    r.reinstallStrengthOnSlippingJoints = true;
    r.fluidTimeStepFactor = 0.5;
    r.fluidTimeStepFactorActive = true;
    r.fluidMaxTimestep = 2.0;
    r.fluidMaxTimestepActive = true;
    r.simplifiedPressureDropRelaxFactor = 0.01;
    r.simplifiedPressureDropRelaxFactorActive = true;
    r.activateFluidFlowLogic = true;
    r.simplifiedRelaxFactorActive = true;
    r.simplifiedRelaxFactor = 0.75;
    r.resolutionGroupActive = true;
    // Filled completely before it is added, because push_back stores a copy and later changes to
    // this local would not reach the step.
    ResolutionSpecification domain;
    domain.name = QStringLiteral("step domain");
    domain.originEast = 3.0;
    domain.localResolution = 2.5;
    domain.shape = ResolutionSpecification::Triangular;
    // The list is used straight from a default-constructed step, so ResetLattice has to come with
    // a list already in place. The comparison relies on the same thing for the loaded step.
    r.resolutionSpecifications->push_back(domain);
    r.fluidNodesSearchFactor = 0.125;
    r.relaxationGridFactorActive = true;
    r.relaxationGridFactor = 3.0;
    r.applyProppantConcentration = true;
    r.volumeFactorOrPropConc = 1;
    r.jointVolumeFraction = 0.25;
    r.jointProppantConcentration = 1.5;
    r.switchFluidType = true;
    r.newFluidType = QStringLiteral("Gel");
    r.depletionUseBuiltIn = true;
    r.depletionUseGridFile = true;
    // The bytes C3 BC are the UTF-8 form of one non-ASCII letter, so this file name checks that
    // text keeps its encoding through the file. The literal is split because a hex escape takes in
    // as many hex digits as follow: without the break, the "d" would be read as part of the
    // escape.
    r.depletionGridFile = QString::fromUtf8("gr\xc3\xbc""d.txt");
    r.depletionPorePressureFile = QStringLiteral("pp.txt");
    r.depletionTranslation = kavoro::DVect(1.0, 2.0, 3.0);
    r.depletionConversion = true;
    r.depletionPressureConversionFactor = 6894.757;
    r.depletionInitialPressure = 3e7;
    r.resetSimulationTimeOn = true;
    r.resetSimulationTimeTo = 12.0;
    r.importInitialState = true;
    r.importInitialStateFileName = QStringLiteral("state.sav");
    r.importApertureOrProppantActive = true;
    r.importProppantFileName = QStringLiteral("prop.csv");
    r.importApertureOrPropConc = 1;
    r.importProppantConvertFactorOn = true;
    r.importOnlyConnectedMicrocracks = false;
    r.importProppantRotation = 30.0;
    r.importProppantExtent = kavoro::DCube(-1.0, 1.0, -2.0, 2.0, -3.0, 3.0);
    r.importProppantTranslation = kavoro::DVect(4.0, 5.0, 6.0);
    // Passes the same variant on, so the output page differs between steps together with the
    // description and the time.
    fillPostProcess(s.postProcess, variant);
    return s;
}

// Makes a sequence with one phase that refers to a schedule and to one pair of well and stage. The
// name goes into description, which is how the tests recognise a sequence after loading.
SimSequence makeSequence(const QString& name) {
    SimSequence s;
    s.description = name;
    s.equilibrateTime = 42.0;
    InjectionSequence phase;
    phase.pumpingSchedule = QStringLiteral("Ramp");
    phase.wellStages = {{QStringLiteral("W1"), QStringLiteral("S1")}};
    // The braces copy the phase, so it must be complete by this point.
    s.phases = {phase};
    return s;
}

// Fills all groups of a setup. Rocks are optional because they are matched with the rock table of
// the model: the test that passes true adds a "Granite" entry there, while the tests that pass
// false use an empty model. The rock is appended and the other groups are assigned, so a second
// call on the same setup would add another rock but replace the rest.
void fillStudy(ParametricStudySetup& setup, bool withMaterials) {
    if (withMaterials) {
        ParamMaterial material;
        material.setActive(true);
        material.setName(QStringLiteral("Granite"));
        // The mean of 0 is a filler that the setup comparison leaves out. The deviations and
        // distribution names are what must survive, and the three distribution names used in this
        // function are spread over the rock and fluid values.
        material.setYoungs(Distribution(0.0, 1e9, "Gauss"));
        material.setUcs(Distribution(0.0, 5.0, "Uniform"));
        material.setTensStrength(Distribution(0.0, 1e5, "Log-Normal"));
        material.setFracToughness(Distribution(0.0, 2e4, "Gauss"));
        setup.materials().append(material);
    }
    ParamFluid fluid;
    fluid.setActive(true);
    fluid.setName(QStringLiteral("Gel"));
    fluid.setViscosity(Distribution(0.0, 0.01, "Uniform"));
    fluid.setFlowBehaviorIndex(Distribution(0.0, 0.05, "Gauss"));
    fluid.setFlowConsistencyIndex(Distribution(0.0, 0.02, "Log-Normal"));
    // The second fluid is left at its defaults. The list must still come back with two entries, so
    // an entry that nobody filled in may not be dropped or moved to the front.
    setup.fluids() = {fluid, ParamFluid()};
    ParamDfn dfn;
    dfn.setActive(true);
    dfn.setLabel(QStringLiteral("DFN A"));
    dfn.setFilename(QStringLiteral("dfn.xml"));
    // The text holds a space, an equals sign and brackets, which must come back as plain
    // characters.
    dfn.setDescription(QStringLiteral("Weak= (0.10)"));
    dfn.setTensileStrength(0.5);
    dfn.setFriction(30.0);
    dfn.setCohesion(0.25);
    dfn.setDilationAngle(2.0);
    dfn.setZeroDilationSlip(0.01);
    dfn.setOverrideKn(true);
    dfn.setNormalStiffness(1e10);
    dfn.setOverrideKs(true);
    dfn.setShearStiffness(5e9);
    dfn.setOverrideApert(true);
    dfn.setAperture(2e-4);
    dfn.setTranslation(kavoro::DVect(1.0, 2.0, 3.0));
    dfn.setRotation(15.0);
    dfn.setImpermeable(true);
    dfn.setExcludeFromSubLatticeCreation(true);
    setup.dfn() = {dfn};
    ParamStress stress;
    stress.setActive(true);
    stress.setLayerName(QStringLiteral("Main"));
    stress.setDistribution(QStringLiteral("Uniform"));
    stress.setSigma1(Distribution(30.0, 2.0, "Uniform"));
    stress.setSigma2(Distribution(25.0, 1.5, "Uniform"));
    stress.setSigma3(Distribution(20.0, 1.0, "Uniform"));
    stress.setGradient(kavoro::DVect(0.025, 0.02, 0.015));
    // The orientation and the roll refer to different stresses, so a reader that mixed up the two
    // selectors would be noticed.
    stress.setOrientationType(ParamStress::Sigma3);
    stress.setOrientationDip(Distribution(80.0, 5.0, "Uniform"));
    stress.setOrientationDipDir(Distribution(120.0, 10.0, "Uniform"));
    stress.setRollType(ParamStress::Sigma1);
    stress.setRoll(Distribution(5.0, 2.0, "Uniform"));
    setup.stress() = {stress};
    Param0StageDesign unit;
    unit.setFileId(QStringLiteral("completion A"));
    // Gives rows S1, S2 and S3 at depths 100, 200 and 300, all in well W1 and with the same stage
    // design. Name and depth rise together, so a lost, repeated or reordered row shows in both.
    for (int k = 1; k <= 3; ++k) {
        Param0BoreholeStageDesign row;
        row.setBoreholeName(QStringLiteral("W1"));
        row.stageMeasureDepth() = StageMeasureDepth{QStringLiteral("S%1").arg(k), QStringLiteral("Stage A"), 100.0 * k};
        unit.boreholeStageDesign().append(row);
    }
    setup.param0StageDesigns() = {unit};
    Param0SimSequence sequences;
    sequences.setFileId(QStringLiteral("pumping A"));
    // Two sequences in one unit, so that the reader has to handle a repeated group and keep its
    // order. The merge test looks at index 1 and expects A2 there.
    sequences.simSequenceVect() = {makeSequence(QStringLiteral("A1")), makeSequence(QStringLiteral("A2"))};
    setup.param0SimSequences() = {sequences};
}

// GoogleTest builds a new fixture object for each test, so each test gets its own directory and
// can reuse file names such as sequences.xml without meeting the files of another test.
class StudyWriterFixture : public ::testing::Test {
protected:
    // Writes model, batch and study and reads them back into the out records.
    void roundTrip(ModelData& model, BatchSimulation& batch, ParametricStudyData& study, ModelData& outModel,
                   BatchSimulation& outBatch, ParametricStudyData& outStudy) {
        // The assertions below return from this helper but not from the test that called it. After
        // a failed write or load, the test goes on to compare records that were not filled, so the
        // first failure is the one to read and those after it are consequences.
        const QString fileName = dir_.filePath(QStringLiteral("study.xml"));
        ZvData2File writer(&model);
        // Handed over unopened, so opening it is up to writeBd. The load below opens the same path
        // by name while this object still exists, which means writeBd must have put all its data
        // on disk by the time it returns.
        QFile file(fileName);
        ASSERT_TRUE(writer.writeBd(&file, batch, &study)) << writer.errorString().toStdString();
        const DataFileReport report = loadDataFile(fileName, nullptr, &outModel, outBatch, &outStudy);
        ASSERT_FALSE(report.failed()) << report.messages().join(QLatin1Char('\n')).toStdString();
    }

    // Deletes the directory and its contents when the fixture is destroyed, so the paths built
    // from it are valid only during the test.
    QTemporaryDir dir_;
};

// Covers a batch and a study in the same file, so the step pages and the study pages also have to
// stay apart from each other.
TEST_F(StudyWriterFixture, BatchStepsAndStudyRecordsReadBackAsWritten) {
    ModelData model;
    RockProperty granite;
    granite.name = "Granite";
    // The key equals the name of the rock that fillStudy adds, which ties the varied rock to an
    // entry in the table that supplies its mean values.
    model.rockProperties["Granite"] = granite;
    BatchSimulation batch;
    batch.savedFilesDirectory = QStringLiteral("/data/runs");
    batch.savedFilesBaseName = QStringLiteral("case");
    // Two steps with different variants: a reader that loaded the first step twice, or let the
    // second overwrite it, would fail on the description, the time and the pressure type.
    batch.items = {makeStep(0), makeStep(1)};
    // The study is given the address of the batch. The batch is declared first and so destroyed
    // last, which keeps that address valid for the whole life of the study; the out records below
    // follow the same order.
    ParametricStudyData study(&batch);
    fillStudy(study.ppSetup(), true);
    // A reference into the study, so the setters change what gets written. The same reference
    // later serves as the expected side of the comparison.
    ParametricStudyRun& run = study.ppRun();
    run.setJobName(QStringLiteral("job"));
    run.setProjectName(QStringLiteral("project"));
    run.setFileConnectSymbol(QStringLiteral("-"));
    run.setHistorySamplingInterval(250);
    run.setNoProcesses(8);
    run.setNoRealizations(30);
    run.setUseExistingFiles(true);
    run.setParalellEnvironment(QStringLiteral("mpi"));
    run.setMaxHoursRun(48.0);
    run.setStatusRefreshInterval(60);
    // Three different counts, so a change in their order is seen.
    run.setDoms(4, 3, 2);
    run.setAccMode(2);
    run.setUseMpi(true);
    run.setOverrideCalculatedEpsilonValueOn(true);
    run.setOverrideCalculatedEpsilonValue(0.125);
    // Variant 7 is used by neither step, so a step page that was read as the study page, or the
    // other way round, cannot pass.
    fillPostProcess(study.ppOutput().postProcess(), 7);

    ModelData outModel;
    BatchSimulation outBatch;
    ParametricStudyData outStudy(&outBatch);
    roundTrip(model, batch, study, outModel, outBatch, outStudy);

    EXPECT_EQ(outBatch.savedFilesDirectory, batch.savedFilesDirectory);
    EXPECT_EQ(outBatch.savedFilesBaseName, batch.savedFilesBaseName);
    // Must come before the loop, which indexes both lists by the size of the written one.
    ASSERT_EQ(outBatch.items.size(), batch.items.size());
    for (std::size_t i = 0; i < batch.items.size(); ++i)
        expectSame(batch.items[i], outBatch.items[i], "step " + std::to_string(i));

    expectSame(study.ppSetup(), outStudy.ppSetup());
    const ParametricStudyRun& x = run;
    const ParametricStudyRun& y = outStudy.ppRun();
    // The strings are compared through references; the next two assertions use make_tuple, which
    // also takes numbers and flags returned by value.
    EXPECT_EQ(std::tie(x.jobName(), x.projectName(), x.fileConnectSymbol(), x.paralellEnvironment()),
              std::tie(y.jobName(), y.projectName(), y.fileConnectSymbol(), y.paralellEnvironment()));
    EXPECT_EQ(std::make_tuple(x.historySamplingInterval(), x.noProcesses(), x.noRealizations(), x.statusRefreshInterval()),
              std::make_tuple(y.historySamplingInterval(), y.noProcesses(), y.noRealizations(), y.statusRefreshInterval()));
    EXPECT_EQ(std::make_tuple(x.useExistingFiles(), x.maxHoursRun(), x.accMode(), x.useMpi()),
              std::make_tuple(y.useExistingFiles(), y.maxHoursRun(), y.accMode(), y.useMpi()));
    EXPECT_EQ(x.doms(), y.doms());
    EXPECT_EQ(x.overrideCalculatedEpsilonValueOn(), y.overrideCalculatedEpsilonValueOn());
    EXPECT_EQ(x.overrideCalculatedEpsilonValue(), y.overrideCalculatedEpsilonValue());
    expectSame(study.ppOutput().postProcess(), outStudy.ppOutput().postProcess(), "study output");
}

// With no varied rock, the rock group must come back empty and must not take the fluids, fracture
// networks, stress, stage designs or sequences with it. The batch has no steps either, so this is
// also the write with an empty step list.
TEST_F(StudyWriterFixture, StudyWithoutVariedRocksKeepsItsOtherParameters) {
    ModelData model;
    BatchSimulation batch;
    ParametricStudyData study(&batch);
    fillStudy(study.ppSetup(), false);

    ModelData outModel;
    BatchSimulation outBatch;
    ParametricStudyData outStudy(&outBatch);
    roundTrip(model, batch, study, outModel, outBatch, outStudy);
    expectSame(study.ppSetup(), outStudy.ppSetup());
}

// ---- Merge files ----

TEST_F(StudyWriterFixture, MergeFilesReadBackAndLeaveNoScratchFile) {
    ModelData model;
    ParametricStudySetup setup;
    fillStudy(setup, false);
    // A file that happens to have a name close to the one the writer uses for its scratch file, in
    // the directory where the merge files go. It must be neither overwritten nor deleted.
    const QString existing = dir_.filePath(QStringLiteral("temp.xml"));
    {
        // The block ends the life of f, which closes the file and flushes its text before the
        // writer starts.
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep me");
    }
    // One writer makes both merge files, so the second call must work on a writer that has already
    // been used.
    ZvData2File writer(&model);
    const QString stageFile = dir_.filePath(QStringLiteral("stages.xml"));
    const QString sequenceFile = dir_.filePath(QStringLiteral("sequences.xml"));
    ASSERT_TRUE(writer.createCompletionDesignMergeFile(stageFile, setup.param0StageDesigns()[0]))
        << writer.errorString().toStdString();
    ASSERT_TRUE(writer.createSimSequenceMergeFile(sequenceFile, setup.param0SimSequences()[0]))
        << writer.errorString().toStdString();

    // The full listing is compared, sorted by name. A scratch file left behind would appear as a
    // fourth entry, and a deleted temp.xml would leave two.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files, QDir::Name),
              QStringList({"sequences.xml", "stages.xml", "temp.xml"}));
    QFile kept(existing);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    // The listing shows that the file exists; its content shows that it was not replaced under the
    // same name.
    EXPECT_EQ(kept.readAll(), QByteArray("keep me"));

    QFile stages(stageFile);
    Param0StageDesign design;
    ASSERT_FALSE(loadStageDesignMergeFile(stages, stageFile, nullptr, design).failed());
    const Param0StageDesign& written = setup.param0StageDesigns()[0];
    // Stops the test on a wrong row count before the loop indexes the loaded rows by the count of
    // the written ones.
    ASSERT_EQ(design.boreholeStageDesign().size(), written.boreholeStageDesign().size());
    for (qsizetype k = 0; k < written.boreholeStageDesign().size(); ++k) {
        EXPECT_EQ(design.boreholeStageDesign()[k].stageMeasureDepth().stageName,
                  written.boreholeStageDesign()[k].stageMeasureDepth().stageName);
        EXPECT_EQ(design.boreholeStageDesign()[k].stageMeasureDepth().measuredDepth,
                  written.boreholeStageDesign()[k].stageMeasureDepth().measuredDepth);
    }
    QFile sequenceSource(sequenceFile);
    Param0SimSequence sequences;
    ASSERT_FALSE(loadSimSequenceMergeFile(sequenceSource, sequenceFile, nullptr, sequences).failed());
    EXPECT_EQ(sequences.fileId(), QStringLiteral("pumping A"));
    // The count is checked with ASSERT because the next lines read index 1.
    ASSERT_EQ(sequences.simSequenceVect().size(), 2);
    EXPECT_EQ(sequences.simSequenceVect()[1].description, QStringLiteral("A2"));
    EXPECT_EQ(sequences.simSequenceVect()[1].phases.size(), 1);
}

// Goes through three ways to fail, in the template copy, in a group writer and in the text check.
// Each block makes its own writer, so the error text that is checked belongs to that block's call.
TEST_F(StudyWriterFixture, FailingMergeWriteReportsAndWritesNothing) {
    ModelData model;
    ParametricStudySetup setup;
    fillStudy(setup, false);

    // A directory that does not exist fails in the template copy and names the scratch file.
    {
        ZvData2File writer(&model);
        // The fixture creates the temporary directory but not "missing" inside it, and the writer
        // is expected to fail and not to create it.
        const QString target = dir_.filePath(QStringLiteral("missing/stages.xml"));
        EXPECT_FALSE(writer.createCompletionDesignMergeFile(target, setup.param0StageDesigns()[0]));
        // Compares a prefix that stops after "temp", which leaves the rest of the scratch file's
        // name open. It also pins the place: the scratch file belongs in the directory of the
        // target, not in the system's temporary directory.
        EXPECT_TRUE(writer.errorString().startsWith(
            QStringLiteral("Failed to copy config file from resources to file '%1").arg(dir_.filePath(QStringLiteral("missing/temp")))))
            << writer.errorString().toStdString();
    }
    // A template whose sequence unit lacks the nested phase prototype: the group writer fails,
    // and so does the whole merge write.
    {
        // Starts from the template built into the Qt resources, so the broken copy differs from it
        // in one place and the failure can be put down to that change. The resource must be linked
        // into the test program.
        QFile builtIn(QStringLiteral(":/zv/zvconfig.xml"));
        ASSERT_TRUE(builtIn.open(QIODevice::ReadOnly));
        QByteArray text = builtIn.readAll();
        const QByteArray phase("<group name=\"injection phase\"");
        // The last match is the one that gets renamed; earlier groups with the same name stay as
        // they are. This depends on the order of the groups in the template, so moving the
        // sequence unit there can make this case test something else.
        const qsizetype last = text.lastIndexOf(phase);
        // lastIndexOf returns -1 when the text is absent. Stopping here gives a clear failure if
        // the template changes its wording, where the replace below would be called with a bad
        // position.
        ASSERT_GT(last, 0);
        // Replaces the 29 bytes of the old text with 26 new ones, so the length passed is that of
        // the old text. The match ends after the name's closing quote, so the rest of the element
        // is untouched and the XML stays well formed: what fails is the search for the prototype,
        // not the parsing.
        text.replace(last, phase.size(), QByteArray("<group name=\"broken phase\""));
        const QString templatePath = dir_.filePath(QStringLiteral("broken.xml"));
        QFile broken(templatePath);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
        broken.write(text);
        // Flushes the template to disk. The writer opens it by path, and without the close it
        // could meet an incomplete file.
        broken.close();

        ZvData2File writer(&model);
        // Makes this writer take its prototypes from the broken copy. It has to be set before the
        // merge call.
        writer.setTemplatePath(templatePath);
        const QString target = dir_.filePath(QStringLiteral("sequences.xml"));
        EXPECT_FALSE(writer.createSimSequenceMergeFile(target, setup.param0SimSequences()[0]));
        EXPECT_EQ(writer.errorString(),
                  QStringLiteral("Invalid config file. Unable to retrieve prototype node from 'Simulation Sequence\\injection Phase'."));
        // The directory is new for this test and nothing has written sequences.xml before, so a
        // file found here could only come from the failed call. The next block uses the same name
        // and relies on this too.
        EXPECT_FALSE(QFile::exists(target));
    }
    // A sequence whose name holds a character that XML cannot hold is refused as well.
    {
        // A copy, so the bad name does not get into setup.
        Param0SimSequence unit = setup.param0SimSequences()[0];
        // U+0001 lies outside the characters that XML 1.0 allows, and a character reference cannot
        // express it either, so refusing the text is the way to avoid a file that no XML parser
        // would accept.
        unit.simSequenceVect()[0].description = QStringLiteral("A\x01");
        ZvData2File writer(&model);
        const QString target = dir_.filePath(QStringLiteral("sequences.xml"));
        EXPECT_FALSE(writer.createSimSequenceMergeFile(target, unit));
        // The message gives the path to the text at fault and counts sequences from 1, so index 0,
        // changed above, appears as "simulation sequence 1". It names the target file, unlike the
        // first case, which names the scratch file.
        EXPECT_EQ(writer.errorString(),
                  QStringLiteral("Cannot write file %1:\nThe text of 'pumping schedule properties for merging files/"
                                 "simulation sequence 1/description' holds the character U+0001, which a data file "
                                 "cannot hold.")
                      .arg(target));
        EXPECT_FALSE(QFile::exists(target));
    }
}

}  // namespace datafile_writer_study_test
