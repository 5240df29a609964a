/*
 * Test documents are put together as text, parsed in memory and, once turned into model
 * descriptions, compared as text. The builders paste fragments of XML into fixed templates without
 * escaping them, so a caller passes finished markup and nests the results: items into a page,
 * pages and tables into a dataset. The bytes then go through parseDocument, where a reader drives
 * a writer that fills the tree of a new data base. The comparison is separate from this path: a
 * table of named getters turns each listed member into text, and modelDifferences walks that table
 * for both descriptions. A member without an entry there is never compared.
 */
#pragma once
// Helpers of the data-file reader tests: fixture paths, small documents built around the
// pages or tables a test is about, and a member-by-member comparison of model descriptions.

#include "datafile/database.h"
#include "datafile/datawriter.h"
#include "datafile/xmlreader.h"
#include "modeldata/modeldata.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <ostream>
#include <memory>
#include <utility>
#include <vector>

// Readable failure messages for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace datafiletesting {

using voduzavavedur::DataBase;
using voduzavavedur::ModelData;

// The macro must expand to a string literal, since it is joined with the slash at compile time.
// The name is taken as Latin-1, so a file name with other characters would not come out right.
inline QString fixturePath(const char* name) { return QStringLiteral(FRAXO_KERNEL_TEST_DATA "/") + QLatin1String(name); }

// The document parsed into a new data base whose version is set from the root; the parse
// report, when the parse stopped, in *report.
inline std::unique_ptr<DataBase> parseDocument(const QByteArray& xml, QString* report = nullptr) {
    // The data base is on the heap and handed to the caller as its owner. The writer and reader
    // below are locals that work on its root node and are gone when the function returns, while
    // the tree stays with the data base.
    auto db = std::make_unique<DataBase>();
    db->setSourceName(QStringLiteral("test.xml"));
    voduzavavedur::DbWriter writer(db->rootNode());
    voduzavavedur::XmlReader reader(writer);
    // The result of the parse is not checked here. After a parse that stops early the caller still
    // gets a data base, never a null pointer, holding whatever had been written by then. A test
    // that depends on a complete document should pass report and look at it.
    reader.parse(xml);
    // The version comes from the reader, so this has to follow the parse. It lets a test choose
    // the version through the document alone, for example by the version argument of dataset().
    db->setVersion(reader.version());
    if (report != nullptr) *report = reader.errorReport();
    return db;
}

// A page element with the given content of its "properties".
inline QString page(const char* name, const QString& properties) {
    // Both texts are filled in by one call of arg, which replaces the markers in a single pass. A
    // "%1" or "%2" inside the properties therefore stays as it is, where two chained calls would
    // replace it. The properties are inserted as markup: a literal "<" or "&" in a value has to
    // arrive already escaped.
    return QStringLiteral("<page name=\"%1\"><properties>%2</properties></page>").arg(QLatin1String(name), properties);
}

// A data base of a version-2 document whose model node holds the pages; the model node is
// current, as the page readers expect.
inline std::unique_ptr<DataBase> modelWithPages(const QString& pages) {
    // No report is requested, so malformed pages do not show up here but later, as content that
    // the test fails to find. The document has no tables either; a test that needs them builds its
    // text with dataset() and requiredTables().
    auto db = parseDocument(
        QStringLiteral("<VERivaderad version=\"2.0.0\"><model name=\"data\">%1</model></VERivaderad>").arg(pages).toUtf8());
    // These two steps leave the data base positioned on the model node. The name looked up must
    // stay equal to the name attribute in the template above; if one is changed without the other,
    // the lookup no longer matches the model, and its result is not checked.
    db->goRoot();
    db->goChild(QStringLiteral("data"));
    return db;
}

// The tables without which no dataset loads.
inline QString requiredTables() {
    // Adjacent literals are joined by the compiler, so this is one text without separators, ready
    // to be the tables argument of dataset(). Each table is kept to very little: the distributions
    // are items without a value, the history table is empty, and rock and fluid have one group
    // each with just a density. In the calibration table the item's name, 0.6, is itself a number
    // paired with the value 4.3.
    return QStringLiteral(
        "<table name=\"distribution\"><item name=\"Gauss\"/><item name=\"Uniform\"/></table>"
        "<table name=\"rock\"><group name=\"Granite\"><item name=\"density\">2650</item></group></table>"
        "<table name=\"fluid\"><group name=\"Water\"><item name=\"density\">1000</item></group></table>"
        "<table name=\"flow calibration factor\"><item name=\"0.6\">4.3</item></table>"
        "<table name=\"history\"/>"
        "<table name=\"joint condition\"><item name=\"Weak= (0.10)\"/></table>");
}

// The two pages that every model has.
inline QString mainPages() {
    // The pages are simply written one after the other, and a test can append more with page() in
    // the same way. The two differ in shape: the dimensions are items directly under the
    // properties, while the stress value sits inside a group of its own.
    return page("mainrock", QStringLiteral("<item name=\"length (L)\">100</item><item name=\"width (W)\">40</item>"
                                           "<item name=\"height (H)\">50</item>")) +
           page("stress", QStringLiteral("<group name=\"Stress\"><item name=\"xx-Stress\">11</item></group>"));
}

// A dataset of the given version with the tables and the pages given.
inline QByteArray dataset(const QString& tables, const QString& pages, const char* version = "2.0.0") {
    // Tables and model become siblings under the root, with the tables first. All three texts are
    // replaced in one pass, so markers inside the tables or pages are left alone. Either of them
    // may be empty, which gives a document without tables or a model without pages. The result is
    // UTF-8 bytes, the form that parseDocument takes.
    return QStringLiteral("<VERivaderad version=\"%1\">%2<model name=\"data\">%3</model></VERivaderad>")
        .arg(QLatin1String(version), tables, pages)
        .toUtf8();
}

// Members of the model description that reading can change, each as a text, for comparing
// two descriptions member by member.  Lists appear with their sizes and, where short, their
// contents.
inline std::vector<std::pair<const char*, std::function<QString(const ModelData&)>>> modelMembers() {
    // Seventeen significant digits tell any two different doubles apart, so a difference in the
    // last bit still shows in the text. The price is less tidy messages: 0.6 appears as
    // 0.59999999999999998. Comparing texts also makes two NaN values equal, which a comparison of
    // the numbers would not.
    auto num = [](double v) { return QString::number(v, 'g', 17); };
    // num is captured by copy here, and the getters below capture num and vec by copy too. This is
    // necessary because the getters are returned and run after this function has ended, when
    // references to its locals would dangle.
    auto vec = [num](const kavoro::DVect& v) { return num(v.x()) + QLatin1Char(',') + num(v.y()) + QLatin1Char(',') + num(v.z()); };
    using M = ModelData;
    // The list is kept by hand: a member added to ModelData is compared only once it has an entry
    // here. Entries differ in depth. Where only a size is given, two lists of equal length but
    // different contents pass as equal, and where only keys are given, a changed value under the
    // same key goes unnoticed. A test that cares about such contents has to check them itself.
    std::vector<std::pair<const char*, std::function<QString(const M&)>>> members{
        {"distributions", [](const M& m) { return QString::number(m.distributions.size()); }},
        {"stageDesigns", [](const M& m) { return QStringList(m.stageDesigns.keys()).join(QLatin1Char('|')); }},
        {"rockProperties", [](const M& m) { return QString::number(m.rockProperties.size()); }},
        {"conductivityCurves", [](const M& m) { return QStringList(m.conductivityCurves.keys()).join(QLatin1Char('|')); }},
        {"fluidProperties", [](const M& m) { return QString::number(m.fluidProperties.size()); }},
        {"flowCalibrationFactors", [num](const M& m) {
             // Every pair is written out, not just the count, so a changed factor is seen as well
             // as a missing one. The pairs (1, 2) and (3, 4) give "1:2|3:4", and an empty table
             // gives an empty text.
             QStringList s;
             for (const auto& p : m.flowCalibrationFactors) s << num(p.first) + QLatin1Char(':') + num(p.second);
             return s.join(QLatin1Char('|'));
         }},
        {"pumpingSchedules", [](const M& m) { return QString::number(m.pumpingSchedules.size()); }},
        {"clusterDesigns", [](const M& m) { return QString::number(m.clusterDesigns.size()); }},
        {"wellGeometries", [](const M& m) { return QString::number(m.wellGeometries.size()); }},
        {"simSequenceTable", [](const M& m) { return QStringList(m.simSequenceTable.keys()).join(QLatin1Char('|')); }},
        {"simSequences", [](const M& m) { return QString::number(m.simSequences.size()); }},
        {"modelType", [](const M& m) { return QString::number(m.modelType); }},
        {"mpiDomain", [](const M& m) { return m.mpiDomain; }},
        {"mpiDomainCommunicator", [](const M& m) { return m.mpiDomainCommunicator; }},
        {"referencePoint", [vec](const M& m) { return vec(m.referencePoint); }},
        {"springModel", [](const M& m) { return m.springModel; }},
        {"material", [](const M& m) { return QString::fromStdString(m.material); }},
        {"jointSets", [](const M& m) { return QString::number(m.jointSets.size()); }},
        {"seams", [](const M& m) { return QString::number(m.seams.size()); }},
        {"histories", [](const M& m) { return QString::number(m.histories.size()); }},
        {"boreholes", [](const M& m) { return QString::number(m.boreholes.size()); }},
        {"jointConditions", [](const M& m) { return QString::number(m.jointConditions.size()); }},
        {"resolutionSpecifications", [](const M& m) { return QString::number(m.resolutionSpecifications.size()); }},
        {"depletionSpecifications", [](const M& m) { return QString::number(m.depletionSpecifications.size()); }},
        {"stressTop", [vec](const M& m) { return vec(m.stressTop); }},
        {"stressBottom", [vec](const M& m) { return vec(m.stressBottom); }},
        {"sigma1", [vec](const M& m) { return vec(m.sigma1); }},
        {"sigma2", [vec](const M& m) { return vec(m.sigma2); }},
        {"sigma3", [vec](const M& m) { return vec(m.sigma3); }},
        {"sigma1Gradient", [num](const M& m) { return num(m.sigma1Gradient); }},
        {"sigma2Gradient", [num](const M& m) { return num(m.sigma2Gradient); }},
        {"sigma3Gradient", [num](const M& m) { return num(m.sigma3Gradient); }},
        {"length", [num](const M& m) { return num(m.length); }},
        {"height", [num](const M& m) { return num(m.height); }},
        {"width", [num](const M& m) { return num(m.width); }},
        {"azimuth", [num](const M& m) { return num(m.azimuth); }},
        {"modelResolution", [num](const M& m) { return num(m.modelResolution); }},
        {"fluidInitConvergenceFactor", [num](const M& m) { return num(m.fluidInitConvergenceFactor); }},
        {"allowApertureChange", [](const M& m) { return QString::number(m.allowApertureChange); }},
        {"applyApertureCap", [](const M& m) { return QString::number(m.applyApertureCap); }},
        {"clusterAverageCapFactor", [num](const M& m) { return num(m.clusterAverageCapFactor); }},
        {"clusterAverageUpdateInterval", [](const M& m) { return QString::number(m.clusterAverageUpdateInterval); }},
        {"pressureDropUpdateInterval", [](const M& m) { return QString::number(m.pressureDropUpdateInterval); }},
        {"fixedApertureCap", [num](const M& m) { return num(m.fixedApertureCap); }},
        {"apertureCapEffect", [](const M& m) { return QString::number(m.apertureCapEffect); }},
        {"fluidTimeStepUpdateInterval", [](const M& m) { return QString::number(m.fluidTimeStepUpdateInterval); }},
        {"fluidTimeStepFactor", [num](const M& m) { return num(m.fluidTimeStepFactor); }},
        {"simplifiedMaximumTimeStep", [num](const M& m) { return num(m.simplifiedMaximumTimeStep); }},
        {"simplifiedRelaxationFactor", [num](const M& m) { return num(m.simplifiedRelaxationFactor); }},
        {"simplifiedMaximumUnbalancedVolume", [num](const M& m) { return num(m.simplifiedMaximumUnbalancedVolume); }},
        {"simplifiedMaximumMechanicalSteps", [](const M& m) { return QString::number(m.simplifiedMaximumMechanicalSteps); }},
        {"simplifiedFluidVelocityFactor", [num](const M& m) { return num(m.simplifiedFluidVelocityFactor); }},
        {"simplifiedUsesSmallestYoungsModulus", [](const M& m) { return QString::number(m.simplifiedUsesSmallestYoungsModulus); }},
        {"simplifiedReferenceYoungsModulus", [num](const M& m) { return num(m.simplifiedReferenceYoungsModulus); }},
        {"simplifiedPressureDropRelaxationFactor", [num](const M& m) { return num(m.simplifiedPressureDropRelaxationFactor); }},
        {"jiModeActive", [](const M& m) { return QString::number(m.jiModeActive); }},
        {"jiModeTolerance", [num](const M& m) { return num(m.jiModeTolerance); }},
        {"looseNodeCriterion", [](const M& m) { return QString::number(m.looseNodeCriterion); }},
        {"deleteInitialLooseNodes", [](const M& m) { return QString::number(m.deleteInitialLooseNodes); }},
        {"looseNodeApertureLimit", [num](const M& m) { return num(m.looseNodeApertureLimit); }},
        {"calibrationVelocity", [num](const M& m) { return num(m.calibrationVelocity); }},
        {"calibrationConfinementPressure", [num](const M& m) { return num(m.calibrationConfinementPressure); }},
        {"calibrationMode", [](const M& m) { return QString::number(m.calibrationMode); }},
        {"calibrationSymmetry", [](const M& m) { return QString::number(m.calibrationSymmetry); }},
        {"calibrationBendingTest", [](const M& m) { return QString::number(m.calibrationBendingTest); }},
        {"calibrationAreaResolutionFactor", [num](const M& m) { return num(m.calibrationAreaResolutionFactor); }},
        {"gridEdge", [num](const M& m) { return num(m.gridEdge); }},
        {"fluidFlowOption", [](const M& m) { return QString::number(m.fluidFlowOption); }},
        {"matrixFlowOption", [](const M& m) { return QString::number(m.matrixFlowOption); }},
        {"carterLeakOffOption", [](const M& m) { return QString::number(m.carterLeakOffOption); }},
        {"fluidSettings.fluidType", [](const M& m) { return m.fluidSettings.fluidType; }},
        {"fluidSettings.baseFluidType", [](const M& m) { return m.fluidSettings.baseFluidType; }},
        {"fluidSettings.highViscosityFluidType", [](const M& m) { return m.fluidSettings.highViscosityFluidType; }},
        {"fluidSettings.boundaries", [num](const M& m) {
             // Each face contributes its active flag and its pressure in index order, for example
             // "1:5" for an active face at 5. The pressure is included even where the flag is off,
             // so two descriptions that differ only in the pressure of an inactive face are
             // reported as different.
             QStringList s;
             for (int f = 0; f < voduzavavedur::FluidSettings::FaceCount; ++f)
                 s << QString::number(m.fluidSettings.boundaryPressureActive[f]) + QLatin1Char(':') +
                          num(m.fluidSettings.boundaryPressure[f]);
             return s.join(QLatin1Char('|'));
         }},
        {"fluidSettings.uniformPressure", [num](const M& m) { return num(m.fluidSettings.uniformPressure); }},
        {"fluidSettings.gradientPressure", [num](const M& m) { return num(m.fluidSettings.gradientPressure); }},
        {"fluidSettings.fluidResolution", [num](const M& m) { return num(m.fluidSettings.fluidResolution); }},
        {"fluidSettings.fluidCavitationPressure", [num](const M& m) { return num(m.fluidSettings.fluidCavitationPressure); }},
        {"fluidSettings.applyPressureGradient", [](const M& m) { return QString::number(m.fluidSettings.applyPressureGradient); }},
        {"fluidSettings.pressureGradientElevation", [num](const M& m) { return num(m.fluidSettings.pressureGradientElevation); }},
        {"fluidSettings.resetPressureType", [](const M& m) { return QString::number(m.fluidSettings.resetPressureType); }},
        {"proppantSettings.particleDiameter", [num](const M& m) { return num(m.proppantSettings.particleDiameter); }},
        {"proppantSettings.particleDensity", [num](const M& m) { return num(m.proppantSettings.particleDensity); }},
        {"proppantSettings.maxNoLoadPackingFraction", [num](const M& m) { return num(m.proppantSettings.maxNoLoadPackingFraction); }},
        {"proppantSettings.packedProppantModulus", [num](const M& m) { return num(m.proppantSettings.packedProppantModulus); }},
        {"proppantSettings.screenOutRatio", [num](const M& m) { return num(m.proppantSettings.screenOutRatio); }},
        {"proppantSettings.conductivityVsStress", [](const M& m) { return QString::number(m.proppantSettings.conductivityVsStress.size()); }},
        {"proppantSettings.settlingVelocityVsConcentration", [](const M& m) { return QString::number(m.proppantSettings.settlingVelocityVsConcentration.size()); }},
        {"proppantSettings.permeabilityCalculationMethod", [](const M& m) { return QString::number(m.proppantSettings.permeabilityCalculationMethod); }},
        {"proppantSettings.conductivityTableName", [](const M& m) { return m.proppantSettings.conductivityTableName; }},
        {"proppantSettings.proppantViscosityEffect", [](const M& m) { return QString::number(m.proppantSettings.proppantViscosityEffect); }},
        {"spin", [](const M& m) { return QString::number(m.spin); }},
        {"useVoronoi", [](const M& m) { return QString::number(m.useVoronoi); }},
        {"preserveInnerClusterSprings", [](const M& m) { return QString::number(m.preserveInnerClusterSprings); }},
        {"initialRockTemperature", [num](const M& m) { return num(m.initialRockTemperature); }},
        {"initialInjectedFluidTemperature", [num](const M& m) { return num(m.initialInjectedFluidTemperature); }},
        {"thermalActive", [](const M& m) { return QString::number(m.thermalActive); }},
        {"accumulatorConfig.mode", [](const M& m) { return QString::number(m.accumulatorConfig.mode); }},
        {"accumulatorConfig.limits", [num](const M& m) {
             // The limits are written in their stored order and as many as there are, so a changed
             // value, a changed order and a changed count all alter the text. Limits of 1 and 2.5
             // give "1|2.5".
             QStringList s;
             for (double l : m.accumulatorConfig.limits) s << num(l);
             return s.join(QLatin1Char('|'));
         }},
        {"acousticEmissionActive", [](const M& m) { return QString::number(m.acousticEmissionActive); }},
        {"shearVolumeThreshold", [num](const M& m) { return num(m.shearVolumeThreshold); }},
        {"removeTopValues", [](const M& m) { return QString::number(m.removeTopValues); }},
        {"rollerFarFieldBoundary", [](const M& m) { return QString::number(m.rollerFarFieldBoundary); }},
        {"stimulatedAreaConductivityThreshold", [num](const M& m) { return num(m.stimulatedAreaConductivityThreshold); }},
        {"stimulatedAreaUseApertureCap", [](const M& m) { return QString::number(m.stimulatedAreaUseApertureCap); }},
        {"stimulatedAreaApertureCap", [num](const M& m) { return num(m.stimulatedAreaApertureCap); }},
        {"useFieldUnits", [](const M& m) { return QString::number(m.useFieldUnits); }},
        {"flatJointModelActive", [](const M& m) { return QString::number(m.flatJointModelActive); }},
        {"flatJointContactPoints", [](const M& m) { return QString::number(m.flatJointContactPoints); }},
        {"flatJointRadiusMultiplier", [num](const M& m) { return num(m.flatJointRadiusMultiplier); }},
        {"gravity", [num](const M& m) { return num(m.gravity); }},
        {"seedValue", [](const M& m) { return QString::number(m.seedValue); }},
        {"springFailureLatencyRadiusMultiplier", [num](const M& m) { return num(m.springFailureLatencyRadiusMultiplier); }},
        {"springFailureLatencyTimeStepMultiplier", [num](const M& m) { return num(m.springFailureLatencyTimeStepMultiplier); }},
        {"substepActive", [](const M& m) { return QString::number(m.substepActive); }},
        {"substepMaxValue", [](const M& m) { return QString::number(m.substepMaxValue); }},
        {"substepFactor", [num](const M& m) { return num(m.substepFactor); }},
        {"interpolationGridFactor", [num](const M& m) { return num(m.interpolationGridFactor); }},
        {"subgridActive", [](const M& m) { return QString::number(m.subgridActive); }},
        {"subgridResolution", [num](const M& m) { return num(m.subgridResolution); }},
        {"subgridAddDxfSeamsWithNeighborInfo", [](const M& m) { return QString::number(m.subgridAddDxfSeamsWithNeighborInfo); }},
        {"subgridExtent", [vec](const M& m) { return vec(m.subgridExtent.lower()) + QLatin1Char(';') + vec(m.subgridExtent.upper()); }},
        {"clusterColors", [](const M& m) { return QStringList(m.clusterColors.keys()).join(QLatin1Char('|')); }},
        {"userNotes", [](const M& m) { return m.userNotes; }},
        {"fileInformation", [](const M& m) { return m.fileInformation; }},
        {"lastJointSetId", [](const M& m) { return QString::number(m.lastJointSetId); }},
    };
    // The list is returned by value and built anew on each call. Its order is also the order in
    // which modelDifferences reports, so moving an entry changes the order of the messages but not
    // what is compared.
    return members;
}

// "name: a / b" for every member in which the two descriptions differ.
inline QStringList modelDifferences(const ModelData& a, const ModelData& b) {
    // An empty result means that no listed member differs in its text, within the limits of the
    // entries that give only a size or keys.
    QStringList differences;
    // modelMembers() is called once for the whole loop, and the temporary list lives until the
    // loop ends, so the reference to each entry stays valid.
    for (const auto& member : modelMembers()) {
        const QString x = member.second(a), y = member.second(b);
        // The name and both texts are filled in by one call, so a percent sign followed by a digit
        // in free text such as the user notes is not taken for a marker. With a width of 40 in a
        // and 50 in b the entry reads "width: 40 / 50".
        if (x != y) differences << QStringLiteral("%1: %2 / %3").arg(QLatin1String(member.first), x, y);
    }
    return differences;
}

} // namespace datafiletesting
