// The records of a batch run and of a parametric study: their defaults after construction and
// after reset, the independence of copies (the lattice reset's own domain list, the study's own
// run record), and the setters and accessors that do more than store a value.

#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"
#include "studies/postprocess.h"
#include "studies/resetlattice.h"
#include "studies/studyparameters.h"
#include "studies/studyvariants.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace studyrecords_test {

using namespace voduzavavedur;
using kavoro::DCube;
using kavoro::DVect;

using IVect = kavoro::Vector3<int>;
using Value = std::variant<bool, int, double, QString, DVect, DCube, IVect, Distribution>;

// Turns a value into text for failure messages. Strings and distribution names are put in quotes,
// so that an empty one still shows up as "". Enums arrive here already as integers, because
// toValue converts them.
std::string describe(const Value& v) {
    std::ostringstream os;
    // Seventeen significant digits are enough to tell any two different doubles apart, so a
    // failure message cannot print the same number for both sides of an unequal comparison.
    os.precision(17);
    std::visit(
        [&os](const auto& x) {
            using T = std::decay_t<decltype(x)>;
            // The chain has to be if constexpr: the branches that do not fit T are discarded,
            // while an ordinary if would have to compile x.x() for a bool or a QString as well.
            if constexpr (std::is_same_v<T, QString>)
                os << '"' << x.toStdString() << '"';
            else if constexpr (std::is_same_v<T, DVect> || std::is_same_v<T, IVect>)
                os << '(' << x.x() << ", " << x.y() << ", " << x.z() << ')';
            else if constexpr (std::is_same_v<T, DCube>)
                os << '[' << x[0] << ' ' << x[1] << ' ' << x[2] << ' ' << x[3] << ' ' << x[4] << ' ' << x[5] << ']';
            else if constexpr (std::is_same_v<T, Distribution>)
                os << '{' << x.val() << ", " << x.stdDev() << ", \"" << x.distribution().toStdString() << "\"}";
            else
                os << x;
        },
        v);
    return os.str();
}

// Both the value read from a record and the expected one pass through here, so the two end up as
// the same alternative of the variant and can be compared.
template <typename T>
Value toValue(const T& x) {
    // Value has no alternative for enums, so they are held as int. A field of an enum type is
    // therefore compared and printed by its number.
    if constexpr (std::is_enum_v<T>)
        return Value(static_cast<int>(x));
    else
        return Value(x);
}

// A value that differs from x, used to dirty a record before it is reset or copied.
template <typename T>
T changed(T x) {
    // The bool case must come before the arithmetic one, because bool is arithmetic too: x * 2 + 7
    // gives 7 for false and 9 for true, and both convert to true, so a true flag would stay
    // unchanged. For numbers the formula turns 0 into 7, 15 into 37 and -1 into 5; only -7 would
    // map to itself. Boxes, vectors and distributions have every component altered, so a reset or
    // copy that handles only part of one is noticed.
    if constexpr (std::is_same_v<T, bool>)
        return !x;
    else if constexpr (std::is_enum_v<T>)
        return static_cast<T>(static_cast<int>(x) + 1);
    else if constexpr (std::is_arithmetic_v<T>)
        return x * 2 + 7;
    else if constexpr (std::is_same_v<T, QString>)
        return x + QStringLiteral("-changed");
    else if constexpr (std::is_same_v<T, DVect>)
        return x + DVect(1.0, 2.0, 3.0);
    else if constexpr (std::is_same_v<T, DCube>)
        return DCube(x[0] - 1.0, x[1] + 2.0, x[2] - 3.0, x[3] + 4.0, x[4] - 5.0, x[5] + 6.0);
    else if constexpr (std::is_same_v<T, IVect>)
        return x + IVect(1, 2, 3);
    else
        return Distribution(x.val() * 2 + 7, x.stdDev() + 1.5, x.distribution() + QStringLiteral("-changed"));
}

// One field of a record: how to read it, how to give it a value no default has, and the value
// it must hold by default.
template <typename R>
struct Field {
    // Doubles as the key for the skip list of expectDefaults, so it has to match the getter or
    // member name exactly. The macros produce it from that name.
    std::string name;
    // Takes the record by const reference, so the const accessor is the one read, also where a
    // non-const overload exists.
    std::function<Value(const R&)> get;
    // Works from the value the field holds at the moment of the call and goes through the record's
    // own setter or member, so any rule in that setter applies to the new value too.
    std::function<void(R&)> dirty;
    // Must hold the same alternative that get returns. Variants with different alternatives are
    // unequal whatever their values: an int 0 does not equal a double 0.0. This is why the macros
    // cast the expected value to the type of the field.
    Value expected;
};

// Compares each listed field with its expected value and goes on after a mismatch, so one run
// reports every field that is wrong. Fields named in skip are left to the caller, who checks them
// separately.
template <typename R>
void expectDefaults(const R& record, const std::vector<Field<R>>& fields, const std::string& context,
                    const std::set<std::string>& skip = {}) {
    for (const Field<R>& f : fields) {
        // A name in skip that matches no field has no effect: the field that was meant is then
        // still compared.
        if (skip.count(f.name) != 0) continue;
        const Value actual = f.get(record);
        // The comparison is exact, for doubles as well. That works because defaults are stored as
        // written and are not the result of a calculation.
        EXPECT_TRUE(actual == f.expected)
            << context << ": " << f.name << " is " << describe(actual) << ", expected " << describe(f.expected);
    }
}

// Gives each listed field a value other than its default, which is what makes a later check of
// reset or copy meaningful: on an untouched record it would pass even if nothing was reset.
template <typename R>
void dirtyAll(R& record, const std::vector<Field<R>>& fields) {
    for (const Field<R>& f : fields) f.dirty(record);
}

// Every field of a equals the same field of b.
template <typename R>
void expectSameFields(const R& a, const R& b, const std::vector<Field<R>>& fields, const std::string& context) {
    // The expected defaults play no part here, only the two records. The source should be dirtied
    // first, since two default records agree even when a copy leaves a field out.
    for (const Field<R>& f : fields)
        EXPECT_TRUE(f.get(a) == f.get(b)) << context << ": " << f.name << " is " << describe(f.get(a)) << ", source has "
                                          << describe(f.get(b));
}

// A field reached through a getter and a setter named "set" + the field.
#define ACCESSED(R, getter, setter, expected)                                                  \
    Field<R> {                                                                                 \
        #getter, [](const R& r) { return toValue(r.getter()); },                               \
            [](R& r) { r.setter(changed(r.getter())); },                                       \
            toValue(static_cast<std::decay_t<decltype(std::declval<const R&>().getter())>>(expected)) \
    }
// A public member.
#define MEMBER(R, member, expected)                                                            \
    Field<R> {                                                                                 \
        #member, [](const R& r) { return toValue(r.member); }, [](R& r) { r.member = changed(r.member); }, \
            toValue(static_cast<std::decay_t<decltype(std::declval<const R&>().member)>>(expected)) \
    }

const Distribution kNoDistribution;  // value 0, deviation 0, no name

// The table for output switches, used for construction, reset, copies and the switches inside a
// batch step. A field added to PostProcess is covered by these tests only once it has a line here.
// Most defaults are off, zero or empty; the exceptions are the connectivity threshold of 0.5 and
// the upper creation time of 1e30.
std::vector<Field<PostProcess>> postProcessFields() {
    using R = PostProcess;
    return {
        ACCESSED(R, useGlobalCoordinates, setUseGlobalCoordinates, false),
        ACCESSED(R, outputMicrocracks, setOutputMicrocracks, false),
        ACCESSED(R, outputMcUsingGrid, setOutputMcUsingGrid, false),
        ACCESSED(R, outputMcGridGenerate, setOutputMcGridGenerate, false),
        ACCESSED(R, outputMcGridEdge, setOutputMcGridEdge, 0.0),
        ACCESSED(R, outputMcGridDivideBySeam, setOutputMcGridDivideBySeam, false),
        ACCESSED(R, outputMcGridExtent, setOutputMcGridExtent, DCube(0, 0, 0, 0, 0, 0)),
        ACCESSED(R, outputMcConnected, setOutputMcConnected, false),
        ACCESSED(R, outputMcPropped, setOutputMcPropped, false),
        ACCESSED(R, outputMcUseSubGrid, setOutputMcUseSubGrid, false),
        ACCESSED(R, outputConnectivityThreshold, setOutputConnectivityThreshold, 0.5),
        ACCESSED(R, useThisApertureForConductivity, setUseThisApertureForConductivity, false),
        ACCESSED(R, apertureForConductivity, setApertureForConductivity, 0.0),
        ACCESSED(R, outputMcIncludeNaturalFractures, setOutputMcIncludeNaturalFractures, false),
        ACCESSED(R, outputMcIncludeOpenFractures, setOutputMcIncludeOpenFractures, false),
        ACCESSED(R, gridFileName, setGridFileName, QString()),
        ACCESSED(R, outputClustFractureArea, setOutputClustFractureArea, false),
        ACCESSED(R, outputStageFractureArea, setOutputStageFractureArea, false),
        ACCESSED(R, outputPressure, setOutputPressure, false),
        ACCESSED(R, outputInjectionRate, setOutputInjectionRate, false),
        ACCESSED(R, outputMicroseismicity, setOutputMicroseismicity, false),
        ACCESSED(R, outputJointNormalDisplacement, setOutputJointNormalDisplacement, false),
        ACCESSED(R, outputHistories, setOutputHistories, false),
        ACCESSED(R, outputMatrix, setOutputMatrix, false),
        ACCESSED(R, outputFluidElements, setOutputFluidElements, false),
        ACCESSED(R, outputFluidElemFileName, setOutputFluidElemFileName, QString()),
        ACCESSED(R, outputFilterFluidElemMinCreationTime, setOutputFilterFluidElemMinCreationTime, 0.0),
        ACCESSED(R, outputFilterFluidElemMaxCreationTime, setOutputFilterFluidElemMaxCreationTime, 1e30),
    };
}

// The working directory and the base file name are not in this table, because the run record reads
// them from the batch simulation and holds no default of its own for them.
std::vector<Field<ParametricStudyRun>> runFields() {
    using R = ParametricStudyRun;
    // Setters with limits matter when the fields are dirtied: the refresh interval goes from 120
    // to 120 * 2 + 7 = 247, which lies inside the accepted range of 15 to 300 and is stored
    // unchanged.
    std::vector<Field<R>> fields = {
        ACCESSED(R, noRealizations, setNoRealizations, 15),
        ACCESSED(R, useExistingFiles, setUseExistingFiles, false),
        ACCESSED(R, noProcesses, setNoProcesses, 24),
        ACCESSED(R, historySamplingInterval, setHistorySamplingInterval, 500),
        ACCESSED(R, fileConnectSymbol, setFileConnectSymbol, QStringLiteral("_")),
        ACCESSED(R, projectName, setProjectName, QString()),
        ACCESSED(R, jobName, setJobName, QString()),
        ACCESSED(R, paralellEnvironment, setParalellEnvironment, QString()),
        ACCESSED(R, clusterQueue, setClusterQueue, QString()),
        ACCESSED(R, maxHoursRun, setMaxHoursRun, 600.0),
        ACCESSED(R, statusRefreshInterval, setStatusRefreshInterval, 120),
        ACCESSED(R, accMode, setAccMode, 0),
        ACCESSED(R, useMpi, setUseMpi, false),
        ACCESSED(R, overrideCalculatedEpsilonValueOn, setOverrideCalculatedEpsilonValueOn, false),
        ACCESSED(R, overrideCalculatedEpsilonValue, setOverrideCalculatedEpsilonValue, -1.0),
    };
    // Written out by hand because setDoms takes three numbers instead of one value, which the
    // macro cannot call. The values 3, 4, 5 differ from the default 20, 2, 2 in each component.
    fields.push_back({"doms", [](const R& r) { return toValue(r.doms()); },
                      [](R& r) { r.setDoms(3, 4, 5); }, toValue(IVect(20, 2, 2))});
    return fields;
}

// Dirtying a distribution changes all three of its parts: the value from 0 to 7, the deviation
// from 0 to 1.5 and the name from empty to "-changed". A reset that cleared just the value would
// fail.
std::vector<Field<ParamMaterial>> materialFields() {
    using R = ParamMaterial;
    return {
        ACCESSED(R, active, setActive, false),           ACCESSED(R, name, setName, QString()),
        ACCESSED(R, youngs, setYoungs, kNoDistribution), ACCESSED(R, ucs, setUcs, kNoDistribution),
        ACCESSED(R, tensStrength, setTensStrength, kNoDistribution),
        ACCESSED(R, fracToughness, setFracToughness, kNoDistribution),
    };
}

// The fluid row follows the pattern of the material row: inactive, unnamed and with empty
// distributions until it is filled.
std::vector<Field<ParamFluid>> fluidFields() {
    using R = ParamFluid;
    return {
        ACCESSED(R, active, setActive, false),
        ACCESSED(R, name, setName, QString()),
        ACCESSED(R, flowBehaviorIndex, setFlowBehaviorIndex, kNoDistribution),
        ACCESSED(R, viscosity, setViscosity, kNoDistribution),
        ACCESSED(R, flowConsistencyIndex, setFlowConsistencyIndex, kNoDistribution),
    };
}

// These are the defaults of an empty row. The distribution name is empty here, whereas the
// constructor that takes model values sets it to "Gauss". The orientation and roll types are
// compared as integers.
std::vector<Field<ParamStress>> stressFields() {
    using R = ParamStress;
    return {
        ACCESSED(R, active, setActive, false),
        ACCESSED(R, layerName, setLayerName, QString()),
        ACCESSED(R, distribution, setDistribution, QString()),
        ACCESSED(R, sigma1, setSigma1, kNoDistribution),
        ACCESSED(R, sigma2, setSigma2, kNoDistribution),
        ACCESSED(R, sigma3, setSigma3, kNoDistribution),
        ACCESSED(R, gradient, setGradient, DVect(0, 0, 0)),
        ACCESSED(R, orientationType, setOrientationType, ParamStress::Sigma1),
        ACCESSED(R, orientationDip, setOrientationDip, kNoDistribution),
        ACCESSED(R, orientationDipDir, setOrientationDipDir, kNoDistribution),
        // The roll is taken about sigma2 by default, not sigma1.
        ACCESSED(R, rollType, setRollType, ParamStress::Sigma2),
        ACCESSED(R, roll, setRoll, kNoDistribution),
    };
}

// The getters are called through a const ParamDfn reference, and aperture and rotation are
// virtual. Passing a derived row to this table would read the values of its overrides, not the
// stored ones.
std::vector<Field<ParamDfn>> dfnFields() {
    using R = ParamDfn;
    return {
        ACCESSED(R, active, setActive, false),
        ACCESSED(R, filename, setFilename, QString()),
        ACCESSED(R, label, setLabel, QString()),
        ACCESSED(R, description, setDescription, QString()),
        ACCESSED(R, aperture, setAperture, 0.0),
        ACCESSED(R, tensileStrength, setTensileStrength, 0.0),
        ACCESSED(R, cohesion, setCohesion, 0.0),
        ACCESSED(R, friction, setFriction, 0.0),
        ACCESSED(R, normalStiffness, setNormalStiffness, 0.0),
        ACCESSED(R, shearStiffness, setShearStiffness, 0.0),
        ACCESSED(R, dilationAngle, setDilationAngle, 0.0),
        ACCESSED(R, zeroDilationSlip, setZeroDilationSlip, 0.0),
        ACCESSED(R, impermeable, setImpermeable, false),
        ACCESSED(R, excludeFromSubLatticeCreation, setExcludeFromSubLatticeCreation, false),
        ACCESSED(R, translation, setTranslation, DVect(0, 0, 0)),
        ACCESSED(R, rotation, setRotation, 0.0),
        ACCESSED(R, overrideKn, setOverrideKn, false),
        ACCESSED(R, overrideKs, setOverrideKs, false),
        ACCESSED(R, overrideApert, setOverrideApert, false),
    };
}

// The domain list is left out, since it sits behind a pointer and has no alternative in Value; the
// tests look at it through domainNames. Not everything starts at zero or off: allowApertureChange
// and importOnlyConnectedMicrocracks are true, jointLabels is "All", and several factors have
// defaults such as 0.0001, 0.05, 1.0 and 2.0.
std::vector<Field<ResetLattice>> resetLatticeFields() {
    using R = ResetLattice;
    return {
        MEMBER(R, resetNodeDisplacement, false),
        MEMBER(R, resetSubGrid, false),
        MEMBER(R, incrementCrackCounter, false),
        MEMBER(R, resetCalibrationVelocity, false),
        MEMBER(R, calibrationVelocity, 0.0),
        MEMBER(R, storeSpringForces, false),
        MEMBER(R, removeCoreOpenHole, false),
        MEMBER(R, removeCorePerforatedTunnel, false),
        MEMBER(R, removeCoreBoreholes, false),
        MEMBER(R, linerMaterial, QString()),
        MEMBER(R, linerCementMaterial, QString()),
        MEMBER(R, installCementOnBoreholes, false),
        MEMBER(R, installLinerOnBoreholes, false),
        MEMBER(R, toggleMicroseismicity, false),
        MEMBER(R, allowApertureChange, true),
        MEMBER(R, resetPressure, false),
        MEMBER(R, resetPressureType, 0),
        MEMBER(R, jointLabels, QStringLiteral("All")),
        MEMBER(R, uniformPressureValue, 0.0),
        MEMBER(R, applyPressureGradient, false),
        MEMBER(R, gradientPressure, 0.0),
        MEMBER(R, pressureGradientElevation, 0.0),
        MEMBER(R, resetLatticeGridEdge, false),
        MEMBER(R, latticeGridEdge, 0.0),
        MEMBER(R, addClusterPluggingBalls, false),
        MEMBER(R, removeDiversionBalls, false),
        MEMBER(R, clusterPluggingBallsNumber, 0),
        MEMBER(R, applyProppantFinesToClusters, false),
        MEMBER(R, finesVolume, 0.0),
        MEMBER(R, reinstallStrengthOnSlippingJoints, false),
        MEMBER(R, fluidTimeStepFactor, 1.0),
        MEMBER(R, fluidTimeStepFactorActive, false),
        MEMBER(R, fluidMaxTimestep, 1.0),
        MEMBER(R, fluidMaxTimestepActive, false),
        MEMBER(R, simplifiedPressureDropRelaxFactor, 0.0001),
        MEMBER(R, simplifiedPressureDropRelaxFactorActive, false),
        MEMBER(R, activateFluidFlowLogic, false),
        MEMBER(R, simplifiedRelaxFactorActive, false),
        MEMBER(R, simplifiedRelaxFactor, 1.0),
        MEMBER(R, resolutionGroupActive, false),
        MEMBER(R, fluidNodesSearchFactor, 0.05),
        MEMBER(R, relaxationGridFactorActive, false),
        MEMBER(R, relaxationGridFactor, 2.0),
        MEMBER(R, applyProppantConcentration, false),
        MEMBER(R, volumeFactorOrPropConc, 0),
        MEMBER(R, jointVolumeFraction, 0.0),
        MEMBER(R, jointProppantConcentration, 0.0),
        MEMBER(R, propConcClusterNodesOnly, false),
        MEMBER(R, switchFluidType, false),
        MEMBER(R, newFluidType, QString()),
        MEMBER(R, conductivityCurveName, QString()),
        MEMBER(R, depletionUseBuiltIn, false),
        MEMBER(R, depletionUseGridFile, false),
        MEMBER(R, depletionGridFile, QString()),
        MEMBER(R, depletionPorePressureFile, QString()),
        MEMBER(R, depletionTranslation, DVect(0, 0, 0)),
        MEMBER(R, depletionConversion, false),
        MEMBER(R, depletionPressureConversionFactor, 1.0),
        MEMBER(R, depletionInitialPressure, 0.0),
        MEMBER(R, resetSimulationTimeOn, false),
        MEMBER(R, resetSimulationTimeTo, 0.0),
        MEMBER(R, importInitialState, false),
        MEMBER(R, importInitialStateFileName, QString()),
        MEMBER(R, importApertureOrProppantActive, false),
        MEMBER(R, importProppantFileName, QString()),
        MEMBER(R, importApertureOrPropConc, 0),
        MEMBER(R, importSetCrackCounter, false),
        MEMBER(R, importCrackCounter, 0),
        MEMBER(R, importOverrideCreationTime, false),
        MEMBER(R, importCreationTime, 0.0),
        MEMBER(R, importProppantConvertFactorOn, false),
        MEMBER(R, importOnlyConnectedMicrocracks, true),
        MEMBER(R, importProppantRotation, 0.0),
        MEMBER(R, importProppantExtent, DCube(0, 0, 0, 0, 0, 0)),
        MEMBER(R, importProppantTranslation, DVect(0, 0, 0)),
    };
}

// mechanicalFlag is the one flag here that starts on, and traceInterval starts at -1, not 0. The
// notes, the output switches and the lattice reset of a step are not in the table and need checks
// of their own.
std::vector<Field<BatchSimulationData>> batchStepFields() {
    using R = BatchSimulationData;
    return {
        MEMBER(R, description, QString()),
        MEMBER(R, simulationTime, 0.0),
        MEMBER(R, mechanicalFlag, true),
        MEMBER(R, elasticFlag, false),
        MEMBER(R, fluidFlag, false),
        MEMBER(R, simplifiedToughnessDominatedRegimeFlag, false),
        MEMBER(R, simplifiedToughnessDominatedRegimeApproximatePressureGradient, false),
        MEMBER(R, thermalFlag, false),
        MEMBER(R, saveState, false),
        MEMBER(R, saveStateUsingProjectName, false),
        MEMBER(R, saveStateResultsFile, false),
        MEMBER(R, traceInterval, -1),
        MEMBER(R, status, QString()),
        MEMBER(R, startTime, QString()),
        MEMBER(R, endTime, QString()),
    };
}

// Sets just the name and the resolution; the other members keep what the default constructor gives
// them.
ResolutionSpecification domain(const char* name, double resolution) {
    ResolutionSpecification d;
    d.name = QString::fromLatin1(name);
    d.localResolution = resolution;
    return d;
}

// Keeps the order of the list, so comparing two results checks the number of domains, their order
// and their names in one go. The pointer is dereferenced without a test, so the record must have a
// list, if only an empty one.
std::vector<QString> domainNames(const ResetLattice& r) {
    std::vector<QString> names;
    for (const ResolutionSpecification& d : *r.resolutionSpecifications) names.push_back(d.name);
    return names;
}

// Records with a reset: the defaults of construction come back after every field was changed,
// except the values that the reset keeps on purpose.
TEST(StudyRecordDefaults, HoldAfterConstructionAndComeBackWithReset) {
    {
        const auto fields = postProcessFields();
        PostProcess p;
        expectDefaults(p, fields, "new output switches");
        // The order of the steps matters: without dirtying the record first, the check after reset
        // would only repeat the check after construction.
        dirtyAll(p, fields);
        p.reset();
        // The file name is skipped because reset leaves it alone. The next check confirms that it
        // was kept: the empty default became "-changed" and is still there.
        expectDefaults(p, fields, "reset output switches", {"outputFluidElemFileName"});
        EXPECT_EQ(p.outputFluidElemFileName(), QStringLiteral("-changed"));
    }
    {
        const auto fields = materialFields();
        ParamMaterial m;
        expectDefaults(m, fields, "new material row");
        dirtyAll(m, fields);
        // No field is skipped afterwards, so a row loses its name and its active flag along with
        // its distributions.
        m.reset();
        expectDefaults(m, fields, "reset material row");
    }
    {
        const auto fields = fluidFields();
        ParamFluid f;
        expectDefaults(f, fields, "new fluid row");
        dirtyAll(f, fields);
        f.reset();
        expectDefaults(f, fields, "reset fluid row");
    }
    {
        const auto fields = stressFields();
        ParamStress s;
        expectDefaults(s, fields, "new stress row");
        dirtyAll(s, fields);
        // Reset also has to bring back the two types, and to different values: Sigma1 for the
        // orientation and Sigma2 for the roll.
        s.reset();
        expectDefaults(s, fields, "reset stress row");
    }
    {
        // Declared before the run record, which keeps referring to it, so that the batch is still
        // alive for as long as the run uses it.
        BatchSimulation batch;
        // Set before the reset on purpose: with empty texts it would not show whether run.reset()
        // had cleared them in the batch.
        batch.savedFilesDirectory = QStringLiteral("/data/study");
        batch.savedFilesBaseName = QStringLiteral("well");
        const auto fields = runFields();
        ParametricStudyRun run(&batch);
        expectDefaults(run, fields, "new run settings");
        dirtyAll(run, fields);
        run.reset();
        // The queue is chosen per cluster, not per study; the texts belong to the batch.
        expectDefaults(run, fields, "reset run settings", {"clusterQueue"});
        EXPECT_EQ(run.clusterQueue(), QStringLiteral("-changed"));
        EXPECT_EQ(batch.savedFilesDirectory, QStringLiteral("/data/study"));
        EXPECT_EQ(batch.savedFilesBaseName, QStringLiteral("well"));
    }
}

TEST(StudyRecordDefaults, RecordsWithoutReset) {
    const auto dfn = dfnFields();
    expectDefaults(ParamDfn(), dfn, "new DFN row");
    const ParamDfn named(QStringLiteral("set.fab"));
    // The constructor with a file name must leave each other field at its default, so the same
    // table applies with one field skipped.
    expectDefaults(named, dfn, "named DFN row", {"filename"});
    EXPECT_EQ(named.filename(), QStringLiteral("set.fab"));

    const ResetLattice reset;
    expectDefaults(reset, resetLatticeFields(), "new lattice reset");
    // The call goes through the pointer, so it also relies on a new record having its list from
    // the start. Empty means a list without entries, not a null pointer.
    EXPECT_TRUE(reset.resolutionSpecifications->empty());

    const BatchSimulationData step;
    expectDefaults(step, batchStepFields(), "new batch step");
    EXPECT_TRUE(step.notes.isEmpty());
    // The output switches inside a step have the same defaults as a PostProcess created by itself,
    // so the same table is reused.
    expectDefaults(step.postProcess, postProcessFields(), "output switches of a new batch step");

    // This row has no table: its values sit in a nested structure and are few enough to read one
    // by one.
    const Param0BoreholeStageDesign row;
    EXPECT_TRUE(row.boreholeName().isEmpty());
    EXPECT_TRUE(row.stageMeasureDepth().stageName.isEmpty());
    EXPECT_TRUE(row.stageMeasureDepth().stageDesignName.isEmpty());
    EXPECT_EQ(row.stageMeasureDepth().measuredDepth, 0.0);
}

TEST(StudyRecordCopies, LatticeResetCopiesOwnTheirDomainList) {
    const auto fields = resetLatticeFields();
    ResetLattice source;
    // With each listed field away from its default, a copy constructor or assignment that leaves
    // one out produces a visible difference.
    dirtyAll(source, fields);
    source.resolutionSpecifications->push_back(domain("near", 5.0));
    source.resolutionSpecifications->push_back(domain("far", 10.0));

    ResetLattice constructed(source);
    ResetLattice assigned;
    // Gives the target an entry of its own, which the assignment has to replace. If it appended,
    // the names would be stale, near, far instead of near, far.
    assigned.resolutionSpecifications->push_back(domain("stale", 1.0));
    assigned = source;
    // Copy construction and copy assignment are separate code paths, so both results go through
    // the same checks.
    for (ResetLattice* copy : {&constructed, &assigned}) {
        expectSameFields(*copy, source, fields, "copy of a lattice reset");
        EXPECT_EQ(domainNames(*copy), domainNames(source));
        // Equal names alone would not be enough, as two records sharing one list would show them
        // too. The addresses must differ.
        EXPECT_NE(copy->resolutionSpecifications.get(), source.resolutionSpecifications.get());
        (*copy->resolutionSpecifications)[0].localResolution = 99.0;
        // Leaves this copy with one domain. A shared list would now be short in the source as
        // well, and the next pass of the loop or the checks after it would show that.
        copy->resolutionSpecifications->pop_back();
    }
    EXPECT_EQ(domainNames(source), (std::vector<QString>{"near", "far"}));
    EXPECT_EQ((*source.resolutionSpecifications)[0].localResolution, 5.0);

    // Remembers where the list lives, so that it can be seen whether the assignment below replaced
    // it.
    const std::vector<ResolutionSpecification>* block = source.resolutionSpecifications.get();
    const ResetLattice& alias = source;
    // The reference names the same object, so this is a self-assignment. An operator that emptied
    // or freed its own list before copying would lose both domains here.
    source = alias;
    EXPECT_EQ(source.resolutionSpecifications.get(), block);
    EXPECT_EQ(domainNames(source), (std::vector<QString>{"near", "far"}));
    // The ordinary fields must survive as well: "All" became "All-changed" when the record was
    // dirtied.
    EXPECT_EQ(source.jointLabels, QStringLiteral("All-changed"));

    // A moved-from reset keeps a list of its own and stays usable.
    ResetLattice moved(std::move(source));
    EXPECT_EQ(domainNames(moved), (std::vector<QString>{"near", "far"}));
    // An ASSERT and not an EXPECT, because the following lines dereference the pointer and would
    // crash on null.
    ASSERT_NE(source.resolutionSpecifications.get(), nullptr);
    // The domains have gone over to the new record, and none are left behind.
    EXPECT_TRUE(source.resolutionSpecifications->empty());
    source.resolutionSpecifications->push_back(domain("again", 2.0));
    EXPECT_EQ(domainNames(source), (std::vector<QString>{"again"}));
    // The entry just added to the source must not appear here, which shows that the two records do
    // not share a list after the move.
    EXPECT_EQ(domainNames(moved), (std::vector<QString>{"near", "far"}));
}

TEST(StudyRecordCopies, BatchStepsAreStoredAsDeepCopies) {
    BatchSimulation batch;
    BatchSimulationData step;
    step.description = QStringLiteral("VAR-1");
    step.resetLattice.resolutionSpecifications->push_back(domain("cluster", 2.5));
    step.postProcess.setOutputHistories(true);
    // Each push_back copies the step, and whenever the capacity is used up the steps already
    // stored are copied or moved to new memory. Both ways must keep each step's domain list
    // intact.
    for (int i = 0; i < 5; ++i) batch.items.push_back(step);  // several growths of the vector

    // The original is changed after it was stored. If the items shared its list, they would all be
    // empty in the loop below.
    step.resetLattice.resolutionSpecifications->clear();
    step.postProcess.setOutputHistories(false);
    for (const BatchSimulationData& stored : batch.items) {
        EXPECT_EQ(stored.description, QStringLiteral("VAR-1"));
        EXPECT_EQ(domainNames(stored.resetLattice), (std::vector<QString>{"cluster"}));
        EXPECT_TRUE(stored.postProcess.outputHistories());
    }

    // Copying the whole batch must go down to the domain lists, through the items and their
    // lattice resets. The rename in the copy makes a shared list visible.
    BatchSimulation copy = batch;
    (*copy.items[0].resetLattice.resolutionSpecifications)[0].name = QStringLiteral("renamed");
    EXPECT_EQ(domainNames(batch.items[0].resetLattice), (std::vector<QString>{"cluster"}));

    BatchSimulationData& first = batch.items[0];
    const BatchSimulationData& alias = first;
    // Self-assignment of a whole step, which passes through the assignment of each nested record,
    // including the lattice reset that owns a list.
    first = alias;
    EXPECT_EQ(domainNames(first.resetLattice), (std::vector<QString>{"cluster"}));
    EXPECT_EQ(first.description, QStringLiteral("VAR-1"));
}

TEST(StudyRecordCopies, StudyCopiesOwnTheirRunRecordAndShareTheBatch) {
    BatchSimulation batch;
    // The study passes the batch on to its run record, so the batch must outlive the study and its
    // copies.
    ParametricStudyData study(&batch);
    study.ppSetup().materials().append(ParamMaterial(QStringLiteral("Sandstone"), Distribution(1e10, 1e9, "Gauss"),
                                                     Distribution(), Distribution(), Distribution()));
    study.ppRun().setJobName(QStringLiteral("job"));
    study.ppOutput().postProcess().setOutputMatrix(true);

    ParametricStudyData copy(study);
    // Starts with a run record of its own, so the assignment has to copy into an existing study,
    // unlike the construction above.
    ParametricStudyData assigned(&batch);
    assigned = study;
    for (ParametricStudyData* c : {&copy, &assigned}) {
        // The run record is held once per study: a change made through one study's ppRun() must
        // not reach another.
        EXPECT_NE(&c->ppRun(), &study.ppRun());
        EXPECT_EQ(c->ppRun().jobName(), QStringLiteral("job"));
        // Stops the test if the row is missing, since the next line reads element 0.
        ASSERT_EQ(c->ppSetup().materials().size(), 1);
        EXPECT_EQ(c->ppSetup().materials()[0].youngs(), Distribution(1e10, 1e9, "Gauss"));
        EXPECT_TRUE(c->ppOutput().postProcess().outputMatrix());
        // From here on the copy is changed in its run, its setup and its output. The checks after
        // the loop show that none of this reached the source.
        c->ppRun().setJobName(QStringLiteral("other"));
        c->ppSetup().materials()[0].setActive(true);
        c->ppOutput().postProcess().setOutputMatrix(false);
    }
    EXPECT_EQ(study.ppRun().jobName(), QStringLiteral("job"));
    EXPECT_FALSE(study.ppSetup().materials()[0].active());
    EXPECT_TRUE(study.ppOutput().postProcess().outputMatrix());

    // The copies' run records are bound to the same batch simulation.
    copy.ppRun().setWorkingDir(QStringLiteral("/shared"));
    // The directory was set through the copy and is read through the source. It arrives because
    // both run records pass it to the same batch, while the job name above stays separate.
    EXPECT_EQ(study.ppRun().workingDir(), QStringLiteral("/shared"));

    // Self-assignment must keep the run record at its address as well as its contents, so a
    // reference obtained earlier from ppRun() remains valid.
    const ParametricStudyRun* ownRun = &study.ppRun();
    const ParametricStudyData& alias = study;
    study = alias;
    EXPECT_EQ(&study.ppRun(), ownRun);
    EXPECT_EQ(study.ppRun().jobName(), QStringLiteral("job"));

    // A moved record is copied: each side keeps the run record it owns, bound as a copy is.
    ParametricStudyData moved(std::move(copy));
    // The name is "other" because the loop above renamed the job in this copy.
    EXPECT_EQ(moved.ppRun().jobName(), QStringLiteral("other"));
    // Would crash if the move had taken the run record away and left the source with none.
    copy.ppRun().setJobName(QStringLiteral("still usable"));
    EXPECT_EQ(copy.ppRun().jobName(), QStringLiteral("still usable"));
    BatchSimulation otherBatch;
    // Bound to a different batch, so that it can be told apart below which batch a call writes to.
    ParametricStudyData elsewhere(&otherBatch);
    const ParametricStudyRun* elsewhereRun = &elsewhere.ppRun();
    const ParametricStudyRun* movedRun = &moved.ppRun();
    // Assigning from an rvalue carries the contents over but swaps no pointers: the two addresses
    // taken above must still hold, and the job name must have arrived.
    elsewhere = std::move(moved);
    EXPECT_EQ(&elsewhere.ppRun(), elsewhereRun);
    EXPECT_EQ(&moved.ppRun(), movedRun);
    EXPECT_EQ(elsewhere.ppRun().jobName(), QStringLiteral("other"));
    // The source of the move still writes to its first batch, whose directory changes from
    // "/shared" to "/moved". The other batch still has an empty directory.
    moved.ppRun().setWorkingDir(QStringLiteral("/moved"));
    EXPECT_EQ(batch.savedFilesDirectory, QStringLiteral("/moved"));
    EXPECT_TRUE(otherBatch.savedFilesDirectory.isEmpty());
}

TEST(StudyRecordBehaviour, StudyResetEmptiesSetupAndKeepsWhatTheRecordsKeep) {
    BatchSimulation batch;
    ParametricStudyData study(&batch);
    // This reference is taken before the reset and used after it, so the reset has to empty the
    // lists in place and must not replace the setup object.
    ParametricStudySetup& setup = study.ppSetup();
    // One row goes into each of the six lists, so that each emptiness check after the reset has
    // something to prove.
    setup.materials().append(ParamMaterial());
    setup.fluids().append(ParamFluid());
    setup.stress().append(ParamStress());
    setup.dfn().append(ParamDfn());
    setup.param0StageDesigns().append(Param0StageDesign());
    setup.param0SimSequences().append(Param0SimSequence());
    study.ppRun().setNoRealizations(3);
    study.ppRun().setClusterQueue(QStringLiteral("long.q"));
    study.ppRun().setWorkingDir(QStringLiteral("/work"));
    study.ppOutput().postProcess().setOutputHistories(true);
    study.ppOutput().postProcess().setOutputFluidElemFileName(QStringLiteral("elements.csv"));

    // One call reaches the setup, the run record and the output switches. What survives is what
    // the single records keep as well: the queue, the working directory and the fluid element file
    // name.
    study.reset();
    EXPECT_TRUE(setup.materials().isEmpty());
    EXPECT_TRUE(setup.fluids().isEmpty());
    EXPECT_TRUE(setup.stress().isEmpty());
    EXPECT_TRUE(setup.dfn().isEmpty());
    EXPECT_TRUE(setup.param0StageDesigns().isEmpty());
    EXPECT_TRUE(setup.param0SimSequences().isEmpty());
    // Back from 3 to the default of 15, which shows that the run record was reset at all and that
    // the two values kept below are exceptions.
    EXPECT_EQ(study.ppRun().noRealizations(), 15);
    EXPECT_EQ(study.ppRun().clusterQueue(), QStringLiteral("long.q"));
    EXPECT_EQ(study.ppRun().workingDir(), QStringLiteral("/work"));
    EXPECT_FALSE(study.ppOutput().postProcess().outputHistories());
    EXPECT_EQ(study.ppOutput().postProcess().outputFluidElemFileName(), QStringLiteral("elements.csv"));

    setup.stress().append(ParamStress());
    setup.fluids().append(ParamFluid());
    // Clears the stress rows alone. The fluid row added just before must still be there.
    setup.resetStress();
    EXPECT_TRUE(setup.stress().isEmpty());
    EXPECT_EQ(setup.fluids().size(), 1);
    EXPECT_EQ(setup.mainRockLabel(), QStringLiteral("Main Rock"));
}

TEST(StudyRecordBehaviour, RunSettersThatDoMoreThanStore) {
    BatchSimulation batch;
    ParametricStudyRun run(&batch);

    // Pairs of the given and the stored interval. Values are limited to 15 to 300: 5 and -4 are
    // raised to 15, 1000 is cut to 300, and the two limits themselves are accepted, as is 16 just
    // above the lower one.
    const std::vector<std::pair<int, int>> refresh = {{5, 15}, {15, 15}, {16, 16}, {200, 200}, {300, 300}, {1000, 300}, {-4, 15}};
    for (const auto& [given, stored] : refresh) {
        run.setStatusRefreshInterval(given);
        EXPECT_EQ(run.statusRefreshInterval(), stored) << "status refresh interval " << given;
    }
    // The accumulation mode is handed on to the console program as given.
    for (int mode : {0, 2, 7, -1}) {
        // Unlike the refresh interval, the mode is not limited or checked: 7 and -1 come back
        // unchanged.
        run.setAccMode(mode);
        EXPECT_EQ(static_cast<int>(run.accMode()), mode);
    }

    // The run record passes the directory straight to the batch, so anything else using that batch
    // sees the new directory too.
    run.setWorkingDir(QStringLiteral("/data/study"));
    EXPECT_EQ(batch.savedFilesDirectory, QStringLiteral("/data/study"));
    // Set in the batch and not through the run record, which must pick it up at the next call
    // instead of holding an earlier text.
    batch.savedFilesBaseName = QStringLiteral("well");
    EXPECT_EQ(run.baseFileName(), QStringLiteral("well"));
    // The name is put together as directory, slash, base name, connecting symbol, number and
    // ".xml".
    EXPECT_EQ(run.getFileName(7), QStringLiteral("/data/study/well_7.xml"));
    // The two similar accessors differ: baseFileName() gives the plain name, getBaseFileName()
    // adds the connecting symbol.
    EXPECT_EQ(run.getBaseFileName(), QStringLiteral("well_"));
    run.setFileConnectSymbol(QStringLiteral("-r"));
    EXPECT_EQ(run.getFileName(12), QStringLiteral("/data/study/well-r12.xml"));

    batch.savedFilesDirectory.clear();
    // "%1" is a placeholder for QString::arg. If the name were inserted first and the number
    // filled in by a later arg call, the number would land inside the base name. It must come
    // through unchanged.
    batch.savedFilesBaseName = QStringLiteral("a%1b");
    run.setFileConnectSymbol(QStringLiteral("_"));
    // With an empty directory the slash stays, so the result starts at the root and is not a
    // relative name.
    EXPECT_EQ(run.getFileName(0), QStringLiteral("/a%1b_0.xml"));

    // A copy of the run record refers to the same batch simulation.
    const ParametricStudyRun copy = run;
    // Changed after the copy was made. The copy sees it because it looks up the directory in the
    // batch each time.
    batch.savedFilesDirectory = QStringLiteral("/moved");
    EXPECT_EQ(copy.workingDir(), QStringLiteral("/moved"));
}

TEST(StudyRecordBehaviour, OutputSwitchesKeepTheGridBoxAndCopyEveryField) {
    PostProcess p;
    p.setOutputMcGridExtent(DCube(-1, 4, -2, 5, -3, 6));
    const DCube box = p.outputMcGridExtent();
    // The six numbers are chosen so that a different layout shows: with all lower limits first the
    // box would read -1, -2, -3, 4, 5, 6.
    const double order[6] = {-1, 4, -2, 5, -3, 6};  // x lower, x upper, y lower, ...
    for (int i = 0; i < 6; ++i) EXPECT_EQ(box[i], order[i]) << "component " << i;

    const auto fields = postProcessFields();
    PostProcess source;
    dirtyAll(source, fields);
    const PostProcess constructed(source);
    PostProcess assigned;
    assigned = source;
    expectSameFields(constructed, source, fields, "copied output switches");
    expectSameFields(assigned, source, fields, "assigned output switches");
    const PostProcess& alias = source;
    source = alias;
    // Compared with the earlier copy and not with the source, since a record always agrees with
    // itself, even after losing its values.
    expectSameFields(source, constructed, fields, "output switches assigned to themselves");

    ParametricStudyOutput output;
    output.postProcess().setOutputMatrix(true);
    output.postProcess().setOutputFluidElemFileName(QStringLiteral("fe.csv"));
    // Resets the switches it contains under the same rule as PostProcess itself: the matrix switch
    // goes off and the file name stays.
    output.reset();
    EXPECT_FALSE(output.postProcess().outputMatrix());
    EXPECT_EQ(output.postProcess().outputFluidElemFileName(), QStringLiteral("fe.csv"));

    // These functions return C strings, so the text is compared with STREQ; EXPECT_EQ would
    // compare the addresses.
    EXPECT_STREQ(PostProcess::postProcDirNamedir(), "/post_process/");
    EXPECT_STREQ(PostProcess::peakPressFilename(), "_peakPress.csv");
    EXPECT_STREQ(PostProcess::maxFratureAreaFilename(), "_fracArea.csv");
    EXPECT_STREQ(PostProcess::maxInjectionRateFilename(), "_peakInjRate.csv");
}

// A DFN row whose aperture and rotation come from elsewhere, as a derived row may supply them.
class ScaledDfn : public ParamDfn {
public:
    // Returns a reference to a member, as the base class requires, so the row must live longer
    // than the reference.
    const double& aperture() const override { return scaledAperture_; }
    const double& rotation() const override { return fixedRotation_; }

private:
    // Both values differ from the base class default of 0.0, so the result shows whether the
    // override or the base getter was called.
    double scaledAperture_ = 2e-4;
    double fixedRotation_ = 45.0;
};

TEST(StudyRecordBehaviour, PropertyRowsFromModelValuesAndOverrides) {
    // Only the first component of each stress vector becomes a sigma value: DVect(10e6, 30, 90)
    // gives sigma1 the value 10e6 with deviation 0.
    const ParamStress layer(QStringLiteral("Layer 1 - Shale"), DVect(10e6, 30, 90), DVect(8e6, 0, 0), DVect(5e6, 60, 270),
                            DVect(0, 0, 0.02));
    EXPECT_FALSE(layer.active());
    EXPECT_EQ(layer.layerName(), QStringLiteral("Layer 1 - Shale"));
    // The name "Gauss" is set for the row as a whole. The single sigmas checked below have an
    // empty distribution name.
    EXPECT_EQ(layer.distribution(), QStringLiteral("Gauss"));
    EXPECT_EQ(layer.sigma1(), Distribution(10e6, 0, QString()));
    EXPECT_EQ(layer.sigma2(), Distribution(8e6, 0, QString()));
    EXPECT_EQ(layer.sigma3(), Distribution(5e6, 0, QString()));
    EXPECT_EQ(layer.gradient(), DVect(0, 0, 0.02));
    EXPECT_EQ(layer.orientationType(), ParamStress::Sigma1);
    EXPECT_EQ(layer.rollType(), ParamStress::Sigma2);
    EXPECT_EQ(layer.roll(), kNoDistribution);

    // Each argument has a different distribution name, so two arguments stored in each other's
    // place would be noticed. The order is flow behavior index, viscosity, flow consistency index.
    const ParamFluid fluid(QStringLiteral("Water"), Distribution(1, 0.1, "Gauss"), Distribution(0.001, 0, "Uniform"),
                           Distribution(0.01, 0, "Log-Normal"));
    EXPECT_EQ(fluid.flowBehaviorIndex().distribution(), QStringLiteral("Gauss"));
    EXPECT_EQ(fluid.viscosity().distribution(), QStringLiteral("Uniform"));
    EXPECT_EQ(fluid.flowConsistencyIndex().distribution(), QStringLiteral("Log-Normal"));

    ParamMaterial material(QStringLiteral("Sandstone"), Distribution(1e10, 1e9, "Gauss"), Distribution(60, 5, "Gauss"),
                           Distribution(3e6, 0, "Uniform"), Distribution(7e5, 0, "Gauss"));
    // The setter is given the row's own value, possibly by reference, and must not destroy it
    // before it has been copied.
    material.setYoungs(material.youngs());
    EXPECT_EQ(material.youngs(), Distribution(1e10, 1e9, "Gauss"));
    // The non-const accessor gives access to the stored distribution, so the deviation changes
    // from 5 to 8 in place, without a setter and with the value and name untouched.
    material.ucs().setStdDev(8.0);
    EXPECT_EQ(material.ucs(), Distribution(60, 8, "Gauss"));

    ScaledDfn derived;
    derived.setOverrideKn(true);
    derived.setOverrideApert(true);
    // Reading through the base class shows that the getters are virtual: code that knows only
    // ParamDfn still gets the derived values.
    const ParamDfn& asBase = derived;
    EXPECT_EQ(asBase.aperture(), 2e-4);
    EXPECT_EQ(asBase.rotation(), 45.0);
    const ParamDfn plain = asBase;  // a stored row keeps the flags and its own values
    EXPECT_TRUE(plain.overrideKn());
    EXPECT_FALSE(plain.overrideKs());
    EXPECT_TRUE(plain.overrideApert());
    // The copy takes the stored member, which is still 0.0. Had it been made through the virtual
    // getter, it would have picked up the derived 2e-4.
    EXPECT_EQ(plain.aperture(), 0.0);
}

TEST(StudyRecordBehaviour, VariantUnitsCopyTheirRows) {
    Param0StageDesign source;
    source.setFileId(QStringLiteral("sd_A"));
    // Produces three rows with depths of 1100, 1200 and 1300, each with its own names, so that
    // missing or swapped rows can be told apart.
    for (int i = 1; i <= 3; ++i) {
        Param0BoreholeStageDesign row;
        row.setBoreholeName(QStringLiteral("Well %1").arg(i));
        row.stageMeasureDepth().stageName = QStringLiteral("Stage %1").arg(i);
        row.stageMeasureDepth().stageDesignName = QStringLiteral("Design %1").arg(i);
        row.stageMeasureDepth().measuredDepth = 1000.0 + 100.0 * i;
        source.boreholeStageDesign().append(row);
    }
    Param0StageDesign copy;
    copy = source;
    // The loop below indexes three rows, so the test must stop here if the copy has fewer.
    ASSERT_EQ(copy.boreholeStageDesign().size(), 3);
    EXPECT_EQ(copy.fileId(), QStringLiteral("sd_A"));
    for (int i = 0; i < 3; ++i) {
        const Param0BoreholeStageDesign& row = copy.boreholeStageDesign()[i];
        EXPECT_EQ(row.boreholeName(), QStringLiteral("Well %1").arg(i + 1));
        EXPECT_EQ(row.stageMeasureDepth().stageName, QStringLiteral("Stage %1").arg(i + 1));
        EXPECT_EQ(row.stageMeasureDepth().stageDesignName, QStringLiteral("Design %1").arg(i + 1));
        // The loop counts from 0 here and from 1 above, hence 1100 as the base: index 0 is the
        // first row with 1000 + 100 * 1.
        EXPECT_EQ(row.stageMeasureDepth().measuredDepth, 1100.0 + 100.0 * i);
    }
    // Changes just the middle row of the copy. The source must still have 1200 there, so the rows
    // themselves were copied and are not shared.
    copy.boreholeStageDesign()[1].stageMeasureDepth().measuredDepth = -1.0;
    EXPECT_EQ(source.boreholeStageDesign()[1].stageMeasureDepth().measuredDepth, 1200.0);

    Param0SimSequence sequences;
    SimSequence sequence;
    sequence.description = QStringLiteral("SS-1");
    sequence.resolutionSpecifications.push_back(domain("phase 1", 5.0));
    sequences.simSequenceVect().append(sequence);
    Param0SimSequence sequencesCopy(sequences);
    // Empties the list one level further down, inside a sequence, so the copy must be independent
    // at that depth too.
    sequencesCopy.simSequenceVect()[0].resolutionSpecifications.clear();
    EXPECT_EQ(sequences.simSequenceVect()[0].resolutionSpecifications.size(), 1u);
    const Param0SimSequence& alias = sequences;
    // Assigning the record to itself must not lose its sequences, which would happen if the target
    // list were cleared before it was read.
    sequences = alias;
    EXPECT_EQ(sequences.simSequenceVect()[0].description, QStringLiteral("SS-1"));
}

}  // namespace studyrecords_test
