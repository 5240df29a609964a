// The Qt declarations of the plot items and their attribute widget, read back from the
// meta-objects of the prototypes the program registers: each class's name, its meta-object
// superclass, and its own signals and slots in declaration order with their normalised
// signatures, declared parameter names and access.  Connections by signature depend on them.
#include "plotitemtesting.h"

#include "clusters/plotitemsclusternodes.h"
#include "common/aperturecaplink.h"
#include "common/modelread.h"
#include "cracks/plotitemsmicrocracks.h"
#include "histories/latticeattributewidgethistory.h"
#include "lattice/attrange.h"
#include "lattice/plotitemsjintegral.h"
#include "lattice/sketch/plotitemsketchmodel.h"

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/plotitemaxes.h"
#include "plendor005_64/plotitemchart.h"

#include <QAbstractButton>
#include <QDataStream>
#include <QMap>
#include <QObject>
#include <QSignalSpy>
#include <QSpinBox>
#include <QVariant>
#include <QSet>
#include <QMetaMethod>
#include <QMetaObject>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace metaobjects_test {

// Checks the plot items' Qt interface by reflection and then by use. Method and Declaration are
// the rows of a table of expected members; the two describe overloads turn that table and the live
// meta-objects into the same text, so they compare as strings. Setter rows drive a fresh item
// through a slot call, a repeat, an attribute edit and two restores while signal spies count.
// Smaller tests cover the aperture cap answer, group colours, a virtual slot and the J-integral's
// range. Every test calls plotitemtest::window() first and takes the registry or set-up page only
// after it.
struct Method {
    // Has to be spelled as QMetaMethod::methodSignature() spells it: no optional spaces, and a
    // const reference written as the plain type, so a parameter declared const QString& appears
    // here as QString. The comparison is on text, so another spelling of the same function fails
    // the row.
    const char* signature;  // normalised
    // Unnamed parameters still leave their commas. One unnamed parameter is "", two unnamed ones
    // are ",", and a named pair is "c,index". The names are those of the declaration, which is why
    // setGroupBy(int) has "b" here.
    const char* names;      // declared parameter names, "," between them ("" for unnamed)
    // Only the word "private" is looked for, and only for slots. The other two words are notes for
    // the reader: adding or removing them changes no result.
    const char* flags;      // "private" for a private slot; "inline" and "virtual" need no check here
};

// One class's expected meta-object. The row covers only what the class declares itself, so
// inherited members belong in the row of the base that declares them.
struct Declaration {
    const char* name;
    // The superclass by its short name. Before the comparison it may be replaced twice: first by
    // the sharedCode map in the test, for classes whose real base differs from the one named here,
    // and then by qualifiedSuperclass, which adds the framework's namespace.
    const char* superclass;
    // Signals and slots are kept in two lists because moc writes a class's signals first and its
    // slots after them, however the sections alternate in the class body. Within each list the
    // order is that of the declarations and must not be sorted.
    std::vector<Method> signalList;
    std::vector<Method> slotList;
};

// The framework's classes a table names as superclasses; they keep the framework's namespace.
QByteArray qualifiedSuperclass(const QByteArray& name) {
    // A name that is not a key comes back unchanged: "PlotItem" becomes "didodave::PlotItem",
    // while "PlotItemsHistBase" stays as it is. A table row that names another framework class as
    // its superclass needs an entry here, or its expected name lacks the namespace.
    static const QMap<QByteArray, QByteArray> framework = {
        {"PlotItem", "didodave::PlotItem"}, {"AttributeWidgetSelection", "didodave::AttributeWidgetSelection"}};
    return framework.value(name, name);
}

// Renders a method found in a meta-object. Its format has to stay character for character the same
// as that of the overload for table rows, since the two results are compared as plain text; change
// both together.
QString describe(const QMetaMethod& m) {
    QStringList names;
    // parameterNames() holds one entry for each parameter, empty where the declaration gave no
    // name. Joining the entries therefore yields "," for two unnamed parameters, the form the
    // table uses.
    for (const QByteArray& n : m.parameterNames()) names << QString::fromLatin1(n);
    QString text = QString::fromLatin1(m.methodSignature());
    text += QStringLiteral(" (") + names.join(QLatin1Char(',')) + QLatin1Char(')');
    if (m.access() == QMetaMethod::Private) text += QStringLiteral(" [private]");
    // The table has no way to ask for this mark, so a slot that becomes protected fails its row
    // instead of passing as a public one. Public methods get no mark at all.
    if (m.access() == QMetaMethod::Protected) text += QStringLiteral(" [protected]");
    return text;
}

// Renders a table row in the format of the overload above. The row {"onSimulationStart(double)",
// "time", "private"} becomes "onSimulationStart(double) (time) [private]", and a public slot such
// as {"setProperty(int)", "i", "virtual"} becomes "setProperty(int) (i)".
QString describe(const Method& m, bool isSignal) {
    QString text = QString::fromLatin1(m.signature) + QStringLiteral(" (") + QString::fromLatin1(m.names) + QLatin1Char(')');
    // The flag is ignored for signals, because Qt reports signals as public whatever section
    // surrounds them.
    if (!isSignal && QByteArray(m.flags).contains("private"))
        text += QStringLiteral(" [private]");
    return text;
}

TEST(PlotItemDeclarations, EveryClassHasItsNameSuperclassSignalsAndSlotsInDeclarationOrder) {
    plotitemtest::window();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    ASSERT_NE(registry, nullptr);
    // Every meta-object reachable from a registered prototype, by the name it reports, so a
    // class is found only when its meta-object names it exactly, without any namespace.
    QMap<QByteArray, const QMetaObject*> found;
    // Each prototype's chain of superclasses is walked up to QObject, so a base such as
    // PlotItemsHistBase or PlotItemGridContour is found through its subclasses, whether or not it
    // is registered itself. Shared bases come up many times; inserting the same name again just
    // stores the same pointer.
    for (const QString& type : registry->typeNames())
        for (const QMetaObject* mo = registry->find(type)->metaObject(); mo != nullptr; mo = mo->superClass())
            found.insert(QByteArray(mo->className()), mo);
    // The attribute widget and the range are not plot items, so no prototype's superclass chain
    // leads to them. Their static meta-objects are added by hand, under the name each one reports,
    // so the exact-name rule holds for them too.
    found.insert(QByteArray(plotitems::LatticeAttributeWidgetHistory::staticMetaObject.className()),
                 &plotitems::LatticeAttributeWidgetHistory::staticMetaObject);
    found.insert(QByteArray(AttRange::staticMetaObject.className()), &AttRange::staticMetaObject);

    // The order inside a row matters and differs between signals and slots in places:
    // PlotItemsAcousticEmission announces minRangeChanged before maxRangeChanged but declares
    // setMaxRange before setMinRange. When a class gains, loses, renames or moves a signal or
    // slot, its row has to follow. The order of the rows themselves has no effect, because each is
    // looked up by name.
    const std::vector<Declaration> declarations = {
    {"PlotItemsHistBase", "PlotItem", {{"stageChanged(int)", "", ""}}, {{"addHistory(quintptr)", "id", ""}, {"setStage(QString)", "s", "inline"}, {"setStage(int)", "", ""}, {"regenerateStageList()", "", ""}, {"regenerateClusterColors(QColor,QString)", ",", ""}, {"onSeriesColorChanged(QColor,QString)", "c,name", ""}}},
    {"LatticeAttributeWidgetHistory", "AttributeWidgetSelection", {}, {{"regenerateList(HistoryType)", "type", ""}}},
    {"PlotitemCarterLeakoff", "PlotItem", {{"displayTypeChanged(int)", "", ""}, {"usesSameSizeChanged(bool)", "", ""}}, {{"setUsesSameSize(bool)", "", ""}, {"setDisplayType(int)", "", ""}}},
    {"PlotitemClusterFJoints", "PlotItem", {{"filterByChanged(int)", "", ""}}, {{"setFilterBy(int)", "", ""}}},
    {"PlotItemFJointUpstream", "PlotItem", {{"useScaleChanged(bool)", "", ""}}, {{"setUseScale(bool)", "", ""}}},
    {"PlotItemFractureConductivity", "PlotItem", {{"connectedChanged(bool)", "", ""}, {"byClusterChanged(bool)", "", ""}, {"useThisCapChanged(bool)", "", ""}, {"apertureCapChanged(double)", "", ""}, {"useThisCapEnabled(bool)", "", ""}}, {{"setConnected(bool)", "b", ""}, {"setByCluster(bool)", "b", ""}, {"setUseThisCap(bool)", "", ""}, {"setApertureCap(double)", "", ""}, {"setUseThisCapEnabled(bool)", "b", ""}}},
    {"PlotItemsClusterNodes", "PlotItem", {{"propertyChanged(int)", "", ""}, {"displayActiveClustersChanged(bool)", "", ""}}, {{"setProperty(int)", "i", "virtual"}, {"setDisplayActiveClusters(bool)", "", ""}}},
    {"PlotItemsClusterPipes", "PlotItem", {{"propertyChanged(int)", "", ""}, {"permeableOnlyChanged(bool)", "", ""}, {"boundaryOnlyChanged(bool)", "", ""}}, {{"setProperty(int)", "", ""}, {"setPermeableOnly(bool)", "b", ""}, {"setBoundaryOnly(bool)", "b", ""}}},
    {"PlotItemsFlowRate", "PlotItem", {{"propertyChanged(int)", "", ""}}, {{"setProperty(int)", "", ""}}},
    {"PlotItemsFluidInjectionRate", "PlotItem", {{"usesSameSizeChanged(bool)", "", ""}}, {{"setUsesSameSize(bool)", "", ""}}},
    {"PlotItemsFluidPressure", "PlotItem", {{"pressureThresholdChanged(double)", "", ""}, {"displayActiveClustersChanged(bool)", "", ""}}, {{"setPressureThreshold(double)", "d", ""}, {"setDisplayActiveClusters(bool)", "", ""}}},
    {"PlotItemsPipes", "PlotItem", {{"propertyChanged(int)", "", ""}, {"lowerLimitChanged(double)", "", ""}, {"upperLimitChanged(double)", "", ""}, {"permeableOnlyChanged(bool)", "", ""}, {"usesSameRadiusChanged(bool)", "", ""}, {"connectedOnlyChanged(bool)", "", ""}}, {{"setProperty(int)", "", ""}, {"setLowerLimit(double)", "", ""}, {"setUpperLimit(double)", "", ""}, {"setPermeableOnly(bool)", "b", ""}, {"setUsesSameRadius(bool)", "", ""}, {"setConnectedOnly(bool)", "b", ""}}},
    {"PlotItemsPressureMatrix", "PlotItem", {{"lowerLimitChanged(double)", "", ""}, {"upperLimitChanged(double)", "", ""}}, {{"setLowerLimit(double)", "", ""}, {"setUpperLimit(double)", "", ""}}},
    {"PlotItemsProppantConcentration", "PlotItem", {{"connectedChanged(bool)", "", ""}, {"capMaxVolFractionChanged(bool)", "", ""}, {"byClusterChanged(bool)", "", ""}, {"displayTypeChanged(int)", "", ""}, {"lowerCreationTimeChanged(double)", "d", ""}, {"upperCreationTimeChanged(double)", "d", ""}, {"cutoffValueChanged(double)", "d", ""}}, {{"setConnected(bool)", "b", ""}, {"setCapMaxVolFraction(bool)", "b", ""}, {"setByCluster(bool)", "b", ""}, {"setDisplayType(int)", "", ""}, {"setLowerCreationTime(double)", "d", ""}, {"setUpperCreationTime(double)", "d", ""}, {"setCutoffValue(double)", "d", ""}}},
    {"PlotItemsProppantStress", "PlotItem", {{"connectedChanged(bool)", "", ""}, {"byClusterChanged(bool)", "", ""}}, {{"setConnected(bool)", "b", ""}, {"setByCluster(bool)", "b", ""}}},
    {"PlotItemGap", "PlotItem", {{"gapThresholdChanged(double)", "", ""}, {"usesSameSizeChanged(bool)", "", ""}}, {{"setGapThreshold(double)", "d", ""}, {"setUsesSameSize(bool)", "", ""}}},
    {"PlotItemGrid", "PlotItem", {{"filenameChanged(QString)", "filename", ""}, {"positionChanged(DVect)", "d", ""}, {"conversionModeChanged(int)", "", ""}}, {{"fileButtonPressed()", "", ""}, {"setFilename(QString)", "txt", ""}, {"setPosition(DVect)", "d", ""}, {"setConversionMode(int)", "", ""}}},
    {"PlotItemJointProps", "PlotItem", {{"valueTypeChanged(int)", "", ""}}, {{"setValueType(int)", "i", ""}}},
    {"PlotItemPath", "PlotItem", {{"hasClusterChanged(bool)", "", ""}}, {{"setHasCluster(bool)", "", ""}}},
    {"PlotItemsAcousticEmission", "PlotItem", {{"colorByChanged(int)", "", ""}, {"emissionTypeChanged(int)", "", ""}, {"minRangeChanged(double)", "", ""}, {"maxRangeChanged(double)", "", ""}}, {{"setColorBy(int)", "", ""}, {"setEmissionType(int)", "", ""}, {"setMaxRange(double)", "d", ""}, {"setMinRange(double)", "d", ""}}},
    {"PlotItemsAcousticEmissionImported", "PlotItem", {{"colorByChanged(int)", "", ""}}, {{"setColorBy(int)", "", ""}, {"setReferenceDateTime(QDateTime)", "", ""}}},
    {"PlotItemsJointTrace", "PlotItem", {{"usesColorChanged(bool)", "", ""}, {"propertyChanged(int)", "", ""}}, {{"setUsesColor(bool)", "b", ""}, {"setProperty(int)", "", ""}}},
    {"PlotItemsMicroCracks", "PlotItem", {{"usesResetCounterChanged(bool)", "b", ""}, {"usesGapChanged(bool)", "b", ""}, {"byLayerChanged(bool)", "", ""}, {"connectedChanged(bool)", "", ""}, {"lowerCreationTimeChanged(double)", "d", ""}, {"upperCreationTimeChanged(double)", "d", ""}, {"groupByChanged(int)", "", ""}, {"jointTypeChanged(int)", "", ""}}, {{"setUsesResetCounter(bool)", "b", ""}, {"setUsesGap(bool)", "b", ""}, {"setByLayer(bool)", "b", ""}, {"setConnected(bool)", "b", ""}, {"setLowerCreationTime(double)", "d", ""}, {"setUpperCreationTime(double)", "d", ""}, {"setGroupBy(int)", "b", ""}, {"setJointType(int)", "", ""}, {"onClusterColorChanged(QColor,int)", "c,index", ""}, {"regenerateClusterColors(QColor,QString)", "c,n", ""}, {"populateColorList()", "", ""}}},
    {"PlotItemsMicroCracksAverageOrientation", "PlotItem", {{"usesDensityAsRadiusChanged(bool)", "", ""}, {"includeOpenFracturesChanged(bool)", "", ""}}, {{"setUsesDensityAsRadius(bool)", "", ""}, {"setIncludeOpenFractures(bool)", "", ""}}},
    {"PlotItemsMicroCracksContour", "PlotItemGridContour", {{"includeNaturalFracturesChanged(bool)", "", ""}, {"includeOpenFracturesChanged(bool)", "", ""}, {"useThisCapChanged(bool)", "", ""}, {"apertureCapChanged(double)", "", ""}, {"useThisCapEnabled(bool)", "", ""}}, {{"setIncludeNaturalFractures(bool)", "", ""}, {"setIncludeOpenFractures(bool)", "", ""}, {"setUseThisCap(bool)", "", ""}, {"setApertureCap(double)", "", ""}, {"setUseThisCapEnabled(bool)", "b", ""}}},
    {"PlotItemsMicroCracksPermTensorField", "PlotItem", {{"includeOpenFracturesChanged(bool)", "", ""}}, {{"setIncludeOpenFractures(bool)", "", ""}}},
    {"PlotItemsSimulationTime", "PlotItem", {}, {{"onSimulationStart(double)", "time", "private"}, {"onSimulationFinished()", "", "private"}}},
    {"PlotItemGridContour", "PlotItem", {{"contourByChanged(int)", "", ""}, {"componentChanged(int)", "", ""}, {"componentActive(bool)", "", ""}, {"lowerLimitChanged(double)", "", ""}, {"upperLimitChanged(double)", "", ""}}, {{"setContourBy(int)", "", ""}, {"setComponent(int)", "", ""}, {"setLowerLimit(double)", "", ""}, {"setUpperLimit(double)", "", ""}}},
    {"AttRange", "Attribute", {{"regenerateRequired()", "", ""}, {"lowerBoundChanged(DVect)", "", ""}, {"upperBoundChanged(DVect)", "", ""}}, {{"setLowerBound(DVect)", "", "virtual"}, {"setUpperBound(DVect)", "", "virtual"}}},
    {"PlotItemMaterialProp", "PlotItem", {{"contourByChanged(int)", "", ""}}, {{"setContourBy(int)", "", ""}, {"setPlotSeam(bool)", "b", "inline"}, {"setPlotMaterial(bool)", "b", "inline"}, {"setPlotExcavation(bool)", "b", "inline"}}},
    {"PlotItemMaterialSpacialVar", "PlotItem", {{"contourByChanged(int)", "", ""}}, {{"setContourBy(int)", "", ""}}},
    {"PlotItemsDisplacementContour", "PlotItem", {{"displacementThresholdChanged(double)", "", ""}, {"componentChanged(int)", "", ""}}, {{"setComponent(int)", "i", ""}, {"setDisplacementThreshold(double)", "d", ""}}},
    {"PlotItemsDisplacementField", "PlotItem", {{"displacementThresholdChanged(double)", "", ""}, {"dispTypeChanged(int)", "", ""}}, {{"setDisplacementThreshold(double)", "d", ""}, {"setDispType(int)", "i", ""}}},
    {"PlotItemsJintegral", "PlotItem", {{"radiusChanged(double)", "", ""}, {"minCutoffChanged(double)", "", ""}, {"maxCutoffChanged(double)", "", ""}}, {{"refreshPlot()", "", ""}, {"setRadius(double)", "d", ""}, {"setMinCutoff(double)", "d", ""}, {"setMaxCutoff(double)", "d", ""}}},
    {"PlotItemSketchModel", "PlotItem", {{"displayResDomainChanged(bool)", "", ""}, {"displayHistoryChanged(bool)", "", ""}}, {{"onClusterColorChanged(QColor,int)", "c,index", ""}, {"regenerateClusterColors(QColor,QString)", "c,n", ""}, {"setDisplayResDomain(bool)", "", ""}, {"setDisplayHistory(bool)", "", ""}}},
    {"PlotItemsMaterial", "PlotItem", {}, {{"setPlotSeam(bool)", "b", "inline"}, {"setPlotMaterial(bool)", "b", "inline"}, {"setPlotExcavation(bool)", "b", "inline"}}},
    {"PlotItemSpringForce", "PlotItem", {{"forceTypeChanged(int)", "", ""}, {"hasJointChanged(bool)", "", ""}, {"excludeBrokenSpringsChanged(bool)", "", ""}, {"deltaCurrentStoredChanged(bool)", "", ""}, {"lowerLimitChanged(double)", "", ""}, {"upperLimitChanged(double)", "", ""}}, {{"setForceType(int)", "i", ""}, {"setHasJoint(bool)", "b", ""}, {"setExcludeBrokenSprings(bool)", "b", ""}, {"setDeltaCurrentStored(bool)", "b", ""}, {"setLowerLimit(double)", "", ""}, {"setUpperLimit(double)", "", ""}}},
    {"PlotItemSpringLength", "PlotItem", {{"minCutoffChanged(double)", "", ""}, {"maxCutoffChanged(double)", "", ""}}, {{"setMinCutoff(double)", "d", ""}, {"setMaxCutoff(double)", "d", ""}}},
    {"PlotItemStressContour", "PlotItemGridContour", {{"deltaCurrentStoredChanged(bool)", "", ""}}, {{"setDeltaCurrentStored(bool)", "b", ""}}},
    {"PlotItemStressTensor", "PlotItem", {{"maxValChanged(double)", "", ""}, {"minValChanged(double)", "", ""}, {"deltaCurrentStoredChanged(bool)", "", ""}, {"plotComponentSigma1Changed(bool)", "", ""}, {"plotComponentSigma2Changed(bool)", "", ""}, {"plotComponentSigma3Changed(bool)", "", ""}}, {{"setDeltaCurrentStored(bool)", "b", ""}, {"setMaxVal(double)", "", ""}, {"setMinVal(double)", "", ""}, {"setPlotComponent1(bool)", "b", "inline"}, {"setPlotComponent2(bool)", "b", "inline"}, {"setPlotComponent3(bool)", "b", "inline"}}},
    {"PlotItemsVelocityField", "PlotItem", {{"velocityThresholdChanged(double)", "", ""}}, {{"setVelocityThreshold(double)", "d", ""}}},
    {"PlotItemUDM", "PlotItem", {{"variableIndexChanged(int)", "", ""}, {"lowerLimitChanged(double)", "", ""}, {"upperLimitChanged(double)", "", ""}}, {{"setVariableIndex(int)", "", ""}, {"setLowerLimit(double)", "", ""}, {"setUpperLimit(double)", "", ""}}},
    {"PlotItemSbDisplacementField", "PlotItem", {{"displacementThresholdChanged(double)", "", ""}, {"dispTypeChanged(int)", "", ""}}, {{"setDisplacementThreshold(double)", "d", ""}, {"setDispType(int)", "i", ""}}},
    {"PlotItemSbGrid", "PlotItem", {{"displayTypeChanged(int)", "", ""}}, {{"setDisplayType(int)", "", ""}}},
    {"PlotItemSbJointTrace", "PlotItem", {{"usesColorChanged(bool)", "", ""}}, {{"setUsesColor(bool)", "b", ""}}},
    {"PlotItemSbMaterial", "PlotItem", {{"displayTypeChanged(int)", "", ""}, {"displayActiveChanged(int)", "", ""}}, {{"setPlotSeam(bool)", "b", "inline"}, {"setPlotMaterial(bool)", "b", "inline"}, {"setPlotExcavation(bool)", "b", "inline"}, {"setDisplayType(int)", "", ""}, {"setDisplayActive(int)", "", ""}}},
    {"PlotItemSbMicroCracks", "PlotItem", {{"jointTypeChanged(int)", "", ""}}, {{"setJointType(int)", "", ""}}},
    {"PlotItemSbSpringForce", "PlotItem", {{"forceTypeChanged(int)", "", ""}, {"hasJointChanged(bool)", "", ""}, {"excludeBrokenSpringsChanged(bool)", "", ""}, {"deltaCurrentStoredChanged(bool)", "", ""}, {"lowerLimitChanged(double)", "", ""}, {"upperLimitChanged(double)", "", ""}}, {{"setForceType(int)", "i", ""}, {"setHasJoint(bool)", "b", ""}, {"setExcludeBrokenSprings(bool)", "b", ""}, {"setDeltaCurrentStored(bool)", "b", ""}, {"setLowerLimit(double)", "", ""}, {"setUpperLimit(double)", "", ""}, {"setPlotActive(bool)", "b", "inline"}, {"setPlotInactive(bool)", "b", "inline"}}},
    {"PlotItemSbSpringPressure", "PlotItem", {{"pressureThresholdChanged(double)", "", ""}, {"springStateChanged(int)", "", ""}}, {{"setPressureThreshold(double)", "d", ""}, {"setSpringState(int)", "", ""}}},
    {"PlotItemSbStressContour", "PlotItemGridContour", {{"deltaCurrentStoredChanged(bool)", "", ""}}, {{"setDeltaCurrentStored(bool)", "b", ""}}},
    {"PlotItemSbVelocityField", "PlotItem", {{"velocityThresholdChanged(double)", "", ""}}, {{"setVelocityThreshold(double)", "d", ""}}},
    {"PlotItemsSbMicroCracksContour", "PlotItemGridContour", {{"includeNaturalFracturesChanged(bool)", "", ""}, {"includeOpenFracturesChanged(bool)", "", ""}, {"useThisCapChanged(bool)", "", ""}, {"apertureCapChanged(double)", "", ""}, {"connectivityThresholdChanged(double)", "", ""}, {"useThisCapEnabled(bool)", "", ""}}, {{"setIncludeNaturalFractures(bool)", "", ""}, {"setIncludeOpenFractures(bool)", "", ""}, {"setUseThisCap(bool)", "", ""}, {"setApertureCap(double)", "", ""}, {"setConnectivityThreshold(double)", "", ""}, {"setUseThisCapEnabled(bool)", "b", ""}}},
    {"PlotItemApertureHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemClusterAverageVelocityHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemClusterPlacedProppantHist", "PlotItemsHistBase", {}, {}},
    {"PlotItemClusterPressureHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemClusterPressurePresDropHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemClusterTotalCarterLeakoffHist", "PlotItemsHistBase", {}, {}},
    {"PlotItemClusterVolumeChangeHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemClusterVolumeHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemFluidCycleTimeHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemFluidSubStepCountHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemFluidTimeStepHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemMechCycleTimeHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsAccelerationHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsCalibForceHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsClusterFlowRateHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsCrackHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsDisplacementHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsFlowRateHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsFluidPressureHistory", "PlotItemsHistBase", {}, {}},
    {"PlotitemShearVolumeHistory", "PlotItemsHistBase", {}, {}},
    {"PlotitemsInflowHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsMatrixPorePressureHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsMicrocrackAreaHistory", "PlotItemsHistBase", {}, {}},
    {"PlotitemsOutflowHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsStimulatedAreaHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemStageFEVolChangeHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemStageInjectedProppantHist", "PlotItemsHistBase", {}, {}},
    {"PlotItemStageInjectedVolumeHist", "PlotItemsHistBase", {}, {}},
    {"PlotItemStagePlacedProppantHist", "PlotItemsHistBase", {}, {}},
    {"PlotItemStageRelUnbalVolHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemStageTotalCarterLeakoffHist", "PlotItemsHistBase", {}, {}},
    {"PlotItemStageUnbalVolHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemStageVolumeHist", "PlotItemsHistBase", {}, {}},
    {"PlotItemsTemperatureHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsVelocityHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemsViscosityHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemTotalDisplHistory", "PlotItemsHistBase", {}, {}},
    {"PlotitemTotalVolumeHistory", "PlotItemsHistBase", {}, {}},
    {"PlotItemBoreholeFlowRate", "PlotItem", {}, {}},
    {"PlotItemConnectedPipes", "PlotItem", {}, {}},
    {"PlotItemMatrixFlowRateField", "PlotItem", {}, {}},
    {"PlotItemsClusterBoundary", "PlotItem", {}, {}},
    {"PlotItemsClusterSprings", "PlotItem", {}, {}},
    {"PlotItemsTemperature", "PlotItem", {}, {}},
    {"PlotItemMatrixContour", "PlotItemGridContour", {}, {}},
    {"PlotitemGlobalCoordinates", "PlotItem", {}, {}},
    {"PlotItemsFixity", "PlotItem", {}, {}},
    {"PlotItemSpringModel", "PlotItem", {}, {}},
    {"PlotItemSpringState", "PlotItem", {}, {}},
    {"PlotItemUnbreakableSprings", "PlotItem", {}, {}},
    };
    // A row dropped from or added to the table by accident stops the test here. A deliberate
    // change of the number of rows must also change this figure and the one checked after the
    // loop.
    ASSERT_EQ(declarations.size(), 102u);
    // Sub-lattice items that share their lattice counterpart's code by deriving from it.
    QMap<QByteArray, QByteArray> sharedCode = {{"PlotItemSbSpringForce", "PlotItemSpringForce"},
                                                     {"PlotItemSbStressContour", "PlotItemStressContour"},
                                                     {"PlotItemsSbMicroCracksContour", "PlotItemsMicroCracksContour"}};
    // The J-integral item's range stands directly on QObject: our framework's Attribute is one
    // value of an item, and the range's two corners are two of them.
    sharedCode.insert("AttRange", "QObject");
    // Counts the rows whose meta-object and superclass were both present. It is compared with the
    // size of the table at the end, which shows that the loop really went through every row.
    int checked = 0;
    for (const Declaration& d : declarations) {
        // Puts the class name into any failure message from this pass of the loop, since the
        // checks below are the same lines for every class.
        SCOPED_TRACE(d.name);
        // A class whose meta-object carries a namespace in its name is missing from the map under
        // the short name, so the null result catches a changed name as well as a class that is not
        // registered.
        const QMetaObject* mo = found.value(QByteArray(d.name), nullptr);
        ASSERT_NE(mo, nullptr) << "no registered class has the meta-object " << d.name;
        // The next check reads the superclass's name through this pointer, so it has to stop the
        // test when null. QObject, whose meta-object has no superclass, could therefore not be a
        // row of the table.
        ASSERT_NE(mo->superClass(), nullptr);
        // The replacement from sharedCode comes first and the namespace second. For
        // PlotItemSbSpringForce the row says "PlotItem", the map gives "PlotItemSpringForce", and
        // that has no framework entry, so it is what the meta-object must name. For PlotItemGrid
        // nothing is replaced and "PlotItem" becomes "didodave::PlotItem". AttRange ends up with
        // "QObject".
        EXPECT_EQ(QByteArray(mo->superClass()->className()),
                  qualifiedSuperclass(sharedCode.value(d.name, QByteArray(d.superclass))));
        ++checked;
        QStringList expected;
        // The kind of method is part of the text, so a signal turned into a slot with the same
        // signature is still reported as a difference.
        for (const Method& m : d.signalList) expected << QStringLiteral("signal ") + describe(m, true);
        for (const Method& m : d.slotList) expected << QStringLiteral("slot ") + describe(m, false);
        QStringList actual;
        // Starting at methodOffset() leaves out everything inherited. A sub-lattice item that
        // derives from its counterpart must therefore declare again each signal and slot in its
        // row: PlotItemSbSpringForce lists setForceType(int) although PlotItemSpringForce has it
        // too. A default argument would also show here, because moc adds a separate entry for the
        // shorter call.
        for (int i = mo->methodOffset(); i < mo->methodCount(); ++i) {
            const QMetaMethod m = mo->method(i);
            if (m.methodType() == QMetaMethod::Signal)
                actual << QStringLiteral("signal ") + describe(m);
            else if (m.methodType() == QMetaMethod::Slot)
                actual << QStringLiteral("slot ") + describe(m);
            else
                actual << QStringLiteral("method ") + describe(m);
        }
        // The whole list is compared as one text with a line for each method. A missing, extra or
        // misplaced entry fails the comparison, and the test framework can print the difference
        // line by line.
        EXPECT_EQ(actual.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
        // The count includes inherited properties and the offset is the number of inherited ones,
        // so they are equal only when the class declares none itself. The enumeration check below
        // works the same way.
        EXPECT_EQ(mo->propertyCount(), mo->propertyOffset()) << "no properties of its own";
        EXPECT_EQ(mo->enumeratorCount(), mo->enumeratorOffset()) << "no enumerations of its own";
    }
    EXPECT_EQ(checked, 102);
}

// The history charts are built on the library's chart base and the global coordinates on its
// axes base, while their meta-objects go straight from PlotItemsHistBase (or the item) to
// PlotItem: the bases declare none of their own.
TEST(PlotItemDeclarations, TheChartAndAxesBasesAddNothingToTheMetaObjects) {
    // Shows that two inheritance pictures differ on purpose: dynamic_cast sees the C++ bases,
    // while superClass() sees only classes with a meta-object of their own. A Q_OBJECT added to
    // the chart or axes base would put another step in the second chain and fail the checks here.
    plotitemtest::window();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    ASSERT_NE(registry, nullptr);
    QSet<QByteArray> charts;  // classes (one class may be registered in several kinds)
    for (const QString& type : registry->typeNames()) {
        const didodave::PlotItem* item = registry->find(type);
        // inherits() compares class names along the meta-object chain, so it needs neither the
        // header of the base class nor its C++ namespace. Items that are not history charts are
        // passed over.
        if (!item->inherits("PlotItemsHistBase")) continue;
        // The meta-object's class name is stored and not the registered type name, because two
        // registered kinds of the same class have to count once.
        charts.insert(item->metaObject()->className());
        EXPECT_NE(dynamic_cast<const didodave::PlotItemChart*>(item), nullptr) << type.toStdString();
        EXPECT_NE(dynamic_cast<const didodave::PlotItemTwoDim*>(item), nullptr) << type.toStdString();
        const QMetaObject* histBase = item->metaObject()->superClass();
        // The base must be the direct superclass, not just somewhere above. The check stops the
        // test because the next one relies on histBase being that very class.
        ASSERT_STREQ(histBase->className(), "PlotItemsHistBase") << type.toStdString();
        // Compares the addresses of the meta-objects, which is stricter than comparing names: a
        // different class that merely reports the same name would not pass.
        EXPECT_EQ(histBase->superClass(), &didodave::PlotItem::staticMetaObject);
    }
    // The same number as the rows of the declarations table that name PlotItemsHistBase as their
    // superclass. A new history chart needs a row there and a higher figure here.
    EXPECT_EQ(charts.size(), 38);
    // find() hands out the registry's own prototype, so it is only looked at and not deleted. The
    // setter test, which changes its items, takes new ones from create() instead.
    const didodave::PlotItem* compass = registry->find(QStringLiteral("PlotitemGlobalCoordinates"));
    ASSERT_NE(compass, nullptr);
    EXPECT_NE(dynamic_cast<const didodave::PlotItemAxes*>(compass), nullptr);
    EXPECT_EQ(compass->metaObject()->superClass(), &didodave::PlotItem::staticMetaObject);
}

// Whether a setter's declared change signal is emitted.
enum Announcing { Announced, Silent, QuietRestore };

// One setter slot of an item: what it sets (an attribute by name, or whether that attribute's
// row takes edits) and the signal that announces the change.
struct Setter {
    // May name a class that only inherits the slot. PlotItemStressContour is used for
    // setComponent(int), which its base PlotItemGridContour declares, because the lookup searches
    // the superclasses as well.
    const char* type;       // registered type name
    // Looked up at run time, so a misspelt signature is not a compile error but a negative index
    // that stops the test.
    const char* slot;       // normalised signature
    // An empty string switches off the signal checks for the row; the change of the attribute and
    // the regeneration are still checked. setPlotSeam(bool) is such a slot.
    const char* signal;     // normalised signature, "" for a slot that declares none
    // Has to match the attribute's name exactly, including its spaces: "  Component" begins with
    // two and "Vel. mag. threshold " ends with one. The spelling "Cutoff - Minimun" is likewise
    // the name the lookup needs.
    const char* attribute;  // the attribute the slot sets
    // Has to be convertible to the slot's parameter type. If it equalled the default, the first
    // call would be a repeat and announce nothing, so the test refuses such a row before it calls
    // the slot.
    QVariant value;         // a value different from the item's default
    // Silent: the signal is declared for controls to bind to, and neither the slot, nor the
    // attribute's editing row, nor a restore emits it.  QuietRestore: the slot and the row emit
    // it, a restore stores the value without it.
    Announcing announcing = Announced;
    // The slot called again with the value it holds still asks for a new picture.
    bool redrawsOnRepeat = false;
};

// Each setter slot, invoked through the meta-object by its signature as a connection does,
// sets the item's attribute (so the attribute pane shows it), regenerates the item as a change
// of the attribute does and emits its signal once with the value, and nothing when the value is
// already stored; a change made through the attribute, as its editing row makes it, emits the
// same signal, and so does a restore that brings a different value (a restore of the value the
// item holds emits nothing), unless the item stores that setting quietly on a restore.  A silent
// setter changes and regenerates alike but never emits its declared signal.
TEST(PlotItemDeclarations, SetterSlotsChangeTheAttributeAndAnnounceItOnce) {
    plotitemtest::window();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    ASSERT_NE(registry, nullptr);
    // When a default changes in an item, the value in its row may have to change too. Rows without
    // a fourth state are Announced, and setComponent(int) of PlotItemsDisplacementContour is the
    // only row that also expects a redraw on a repeated value. setUseThisCapEnabled(bool) is left
    // to a test of its own because it sets no value that could be read back.
    const std::vector<Setter> setters = {
        {"PlotitemCarterLeakoff", "setUsesSameSize(bool)", "usesSameSizeChanged(bool)", "Uses same size", false},
        {"PlotitemCarterLeakoff", "setDisplayType(int)", "displayTypeChanged(int)", "Display type", 1},
        {"PlotitemClusterFJoints", "setFilterBy(int)", "filterByChanged(int)", "Filter By", 2},
        {"PlotItemFJointUpstream", "setUseScale(bool)", "useScaleChanged(bool)", "Use scale", false},
        {"PlotItemFractureConductivity", "setConnected(bool)", "connectedChanged(bool)", "Connected", true, Silent},
        {"PlotItemFractureConductivity", "setByCluster(bool)", "byClusterChanged(bool)", "By cluster", true, Silent},
        {"PlotItemFractureConductivity", "setUseThisCap(bool)", "useThisCapChanged(bool)",
         "Use this aperture cap for conductivity calculation", true, Silent},
        {"PlotItemFractureConductivity", "setApertureCap(double)", "apertureCapChanged(double)",
         "Aperture cap", 2.5e-3},
        {"PlotItemsClusterNodes", "setProperty(int)", "propertyChanged(int)", "Property", 0},
        {"PlotItemsClusterNodes", "setDisplayActiveClusters(bool)", "displayActiveClustersChanged(bool)",
         "Active clusters only", true},
        {"PlotItemsClusterPipes", "setProperty(int)", "propertyChanged(int)", "Property", 2},
        {"PlotItemsClusterPipes", "setPermeableOnly(bool)", "permeableOnlyChanged(bool)", "Permeable only", true},
        {"PlotItemsClusterPipes", "setBoundaryOnly(bool)", "boundaryOnlyChanged(bool)", "Boundary pipes", true},
        {"PlotItemsFlowRate", "setProperty(int)", "propertyChanged(int)", "Rate Property", 1},
        {"PlotItemsFluidInjectionRate", "setUsesSameSize(bool)", "usesSameSizeChanged(bool)", "Uses same size", false},
        {"PlotItemsFluidPressure", "setPressureThreshold(double)", "pressureThresholdChanged(double)",
         "Pressure threshold", 1.5e6, Silent},
        {"PlotItemsFluidPressure", "setDisplayActiveClusters(bool)", "displayActiveClustersChanged(bool)",
         "Active clusters only", true},
        {"PlotItemsPipes", "setProperty(int)", "propertyChanged(int)", "Property", 2},
        {"PlotItemsPipes", "setLowerLimit(double)", "lowerLimitChanged(double)", "Lower Limit", -4.0},
        {"PlotItemsPipes", "setUpperLimit(double)", "upperLimitChanged(double)", "Upper Limit", 7.0},
        {"PlotItemsPipes", "setPermeableOnly(bool)", "permeableOnlyChanged(bool)", "Permeable only", true, Silent},
        {"PlotItemsPipes", "setUsesSameRadius(bool)", "usesSameRadiusChanged(bool)", "Uses same radius", true},
        {"PlotItemsPipes", "setConnectedOnly(bool)", "connectedOnlyChanged(bool)", "Connected only", true, Silent},
        {"PlotItemsPressureMatrix", "setLowerLimit(double)", "lowerLimitChanged(double)", "Lower Limit", -4.0},
        {"PlotItemsPressureMatrix", "setUpperLimit(double)", "upperLimitChanged(double)", "Upper Limit", 7.0},
        {"PlotItemsProppantConcentration", "setConnected(bool)", "connectedChanged(bool)", "Connected", true, Silent},
        {"PlotItemsProppantConcentration", "setCapMaxVolFraction(bool)", "capMaxVolFractionChanged(bool)",
         "Capped by Max Vol Fraction", false, Silent},
        {"PlotItemsProppantConcentration", "setByCluster(bool)", "byClusterChanged(bool)", "By cluster", true, Silent},
        {"PlotItemsProppantConcentration", "setDisplayType(int)", "displayTypeChanged(int)", "Property", 1},
        {"PlotItemsProppantConcentration", "setLowerCreationTime(double)", "lowerCreationTimeChanged(double)",
         "Min. Creation Time", 0.25, Silent},
        {"PlotItemsProppantConcentration", "setUpperCreationTime(double)", "upperCreationTimeChanged(double)",
         "Max. Creation Time", 3.5, Silent},
        {"PlotItemsProppantConcentration", "setCutoffValue(double)", "cutoffValueChanged(double)",
         "Min. Cutoff value", 0.5, Silent},
        {"PlotItemsProppantStress", "setConnected(bool)", "connectedChanged(bool)", "Connected", true, Silent},
        {"PlotItemsProppantStress", "setByCluster(bool)", "byClusterChanged(bool)", "By cluster", true, Silent},
        {"PlotItemGap", "setGapThreshold(double)", "gapThresholdChanged(double)", "Gap threshold", 2e-3, Silent},
        {"PlotItemGap", "setUsesSameSize(bool)", "usesSameSizeChanged(bool)", "Uses same size", false},
        {"PlotItemGrid", "setFilename(QString)", "filenameChanged(QString)", "File", QStringLiteral("blocks.grid")},
        {"PlotItemGrid", "setPosition(DVect)", "positionChanged(DVect)",
         "Position", QVariant::fromValue(kavoro::DVect(1.0, -2.0, 3.5))},
        {"PlotItemGrid", "setConversionMode(int)", "conversionModeChanged(int)", "Conversion", 1},
        {"PlotItemJointProps", "setValueType(int)", "valueTypeChanged(int)", "Display Value", 1},
        {"PlotItemPath", "setHasCluster(bool)", "hasClusterChanged(bool)", "Has cluster", false},
        {"PlotItemsAcousticEmission", "setColorBy(int)", "colorByChanged(int)", "ColorBy", 1},
        {"PlotItemsAcousticEmission", "setEmissionType(int)", "emissionTypeChanged(int)", "Emission Type", 1},
        {"PlotItemsAcousticEmission", "setMaxRange(double)", "maxRangeChanged(double)", "Max. value", 500.0},
        {"PlotItemsAcousticEmission", "setMinRange(double)", "minRangeChanged(double)", "Min. value", -500.0},
        {"PlotItemsAcousticEmissionImported", "setColorBy(int)", "colorByChanged(int)", "ColorBy", 1},
        {"PlotItemsJointTrace", "setUsesColor(bool)", "usesColorChanged(bool)", "Use color", true},
        {"PlotItemsJointTrace", "setProperty(int)", "propertyChanged(int)", "Property", 1},
        {"PlotItemsMicroCracks", "setUsesResetCounter(bool)", "usesResetCounterChanged(bool)", "Use counter", true, Silent},
        {"PlotItemsMicroCracks", "setUsesGap(bool)", "usesGapChanged(bool)", "Use gap", true, Silent},
        {"PlotItemsMicroCracks", "setByLayer(bool)", "byLayerChanged(bool)", "By layer", true, Silent},
        {"PlotItemsMicroCracks", "setConnected(bool)", "connectedChanged(bool)", "Connected", true, Silent},
        {"PlotItemsMicroCracks", "setLowerCreationTime(double)", "lowerCreationTimeChanged(double)",
         "Min. Creation Time", 0.25, Silent},
        {"PlotItemsMicroCracks", "setUpperCreationTime(double)", "upperCreationTimeChanged(double)",
         "Max. Creation Time", 3.5, Silent},
        {"PlotItemsMicroCracks", "setGroupBy(int)", "groupByChanged(int)", "Group by", 0, Silent},
        {"PlotItemsMicroCracks", "setJointType(int)", "jointTypeChanged(int)", "Joint Type", 2},
        {"PlotItemsMicroCracksAverageOrientation", "setUsesDensityAsRadius(bool)", "usesDensityAsRadiusChanged(bool)",
         "Use density as radius", true, Silent},
        {"PlotItemsMicroCracksAverageOrientation", "setIncludeOpenFractures(bool)", "includeOpenFracturesChanged(bool)",
         "Include Open Fractures", true},
        {"PlotItemsMicroCracksContour", "setIncludeNaturalFractures(bool)", "includeNaturalFracturesChanged(bool)",
         "Include Natural Fractures", true},
        {"PlotItemsMicroCracksContour", "setIncludeOpenFractures(bool)", "includeOpenFracturesChanged(bool)",
         "Include Open Fractures", true},
        {"PlotItemsMicroCracksContour", "setUseThisCap(bool)", "useThisCapChanged(bool)",
         "Use this aperture cap for conductivity calculation", true, Silent},
        {"PlotItemsMicroCracksContour", "setApertureCap(double)", "apertureCapChanged(double)", "Aperture cap", 0.01},
        {"PlotItemsMicroCracksPermTensorField", "setIncludeOpenFractures(bool)", "includeOpenFracturesChanged(bool)",
         "Include Open Fractures", true},
        {"PlotItemsMicroCracksContour", "setContourBy(int)", "contourByChanged(int)", "Variable Name", 2},
        {"PlotItemStressContour", "setComponent(int)", "componentChanged(int)", "  Component", 1},
        {"PlotItemStressContour", "setLowerLimit(double)", "lowerLimitChanged(double)", "Lower Limit", -4.0},
        {"PlotItemStressContour", "setUpperLimit(double)", "upperLimitChanged(double)", "Upper Limit", 7.0},
        {"PlotItemStressContour", "setDeltaCurrentStored(bool)", "deltaCurrentStoredChanged(bool)",
         "Current minus Stored", true},
        {"PlotItemMaterialProp", "setContourBy(int)", "contourByChanged(int)", "Property Name", 2},
        {"PlotItemMaterialProp", "setPlotSeam(bool)", "", "Plot Seam", false},
        {"PlotItemMaterialProp", "setPlotMaterial(bool)", "", "Plot Material", false},
        {"PlotItemMaterialProp", "setPlotExcavation(bool)", "", "Plot Excavation", false},
        {"PlotItemMaterialSpacialVar", "setContourBy(int)", "contourByChanged(int)", "Property Name", 2},
        {"PlotItemsDisplacementContour", "setComponent(int)", "componentChanged(int)", "Component", 1, QuietRestore,
         true},
        {"PlotItemsDisplacementContour", "setDisplacementThreshold(double)", "displacementThresholdChanged(double)",
         "Disp. mag. threshold ", 0.5},
        {"PlotItemsDisplacementField", "setDisplacementThreshold(double)", "displacementThresholdChanged(double)",
         "Disp. mag. threshold ", 0.5},
        {"PlotItemsDisplacementField", "setDispType(int)", "dispTypeChanged(int)", "Displacement Type", 1},
        {"PlotItemsJintegral", "setRadius(double)", "radiusChanged(double)", "Radius(meters)", 0.5, QuietRestore},
        {"PlotItemsJintegral", "setMinCutoff(double)", "minCutoffChanged(double)", "Cutoff - Minimun", -1.0,
         QuietRestore},
        {"PlotItemsJintegral", "setMaxCutoff(double)", "maxCutoffChanged(double)", "Cutoff - Maximum", 9.0,
         QuietRestore},
        {"PlotItemSketchModel", "setDisplayResDomain(bool)", "displayResDomainChanged(bool)",
         "Display Resolution Domains", false},
        {"PlotItemSketchModel", "setDisplayHistory(bool)", "displayHistoryChanged(bool)",
         "Display History Location", false},
        {"PlotItemsMaterial", "setPlotSeam(bool)", "", "Plot Seam", false},
        {"PlotItemsMaterial", "setPlotMaterial(bool)", "", "Plot Material", false},
        {"PlotItemsMaterial", "setPlotExcavation(bool)", "", "Plot Excavation", false},
        {"PlotItemSpringForce", "setForceType(int)", "forceTypeChanged(int)", "Force", 2},
        {"PlotItemSpringForce", "setHasJoint(bool)", "hasJointChanged(bool)", "Has Joint", true},
        {"PlotItemSpringForce", "setExcludeBrokenSprings(bool)", "excludeBrokenSpringsChanged(bool)",
         "Exclude broken springs", true},
        {"PlotItemSpringForce", "setDeltaCurrentStored(bool)", "deltaCurrentStoredChanged(bool)",
         "Current minus Stored", true},
        {"PlotItemSpringForce", "setLowerLimit(double)", "lowerLimitChanged(double)", "Lower Limit", -4.0},
        {"PlotItemSpringForce", "setUpperLimit(double)", "upperLimitChanged(double)", "Upper Limit", 7.0},
        {"PlotItemSpringLength", "setMinCutoff(double)", "minCutoffChanged(double)", "Cutoff - Minimun", 0.1,
         QuietRestore},
        {"PlotItemSpringLength", "setMaxCutoff(double)", "maxCutoffChanged(double)", "Cutoff - Maximum", 9.0,
         QuietRestore},
        {"PlotItemStressTensor", "setDeltaCurrentStored(bool)", "deltaCurrentStoredChanged(bool)",
         "Current minus Stored", true},
        {"PlotItemStressTensor", "setMaxVal(double)", "maxValChanged(double)", "Maximum", 5.0},
        {"PlotItemStressTensor", "setMinVal(double)", "minValChanged(double)", "Minimum", -5.0},
        {"PlotItemStressTensor", "setPlotComponent1(bool)", "plotComponentSigma1Changed(bool)", "Sigma1", false},
        {"PlotItemStressTensor", "setPlotComponent2(bool)", "plotComponentSigma2Changed(bool)", "Sigma2", false},
        {"PlotItemStressTensor", "setPlotComponent3(bool)", "plotComponentSigma3Changed(bool)", "Sigma3", false},
        {"PlotItemsVelocityField", "setVelocityThreshold(double)", "velocityThresholdChanged(double)",
         "Vel. mag. threshold ", 0.5},
        {"PlotItemUDM", "setVariableIndex(int)", "variableIndexChanged(int)", "Variable Name", 1},
        {"PlotItemUDM", "setLowerLimit(double)", "lowerLimitChanged(double)", "Lower Limit", -4.0},
        {"PlotItemUDM", "setUpperLimit(double)", "upperLimitChanged(double)", "Upper Limit", 7.0},
        {"PlotItemSbDisplacementField", "setDisplacementThreshold(double)", "displacementThresholdChanged(double)",
         "Disp. mag. threshold ", 0.5},
        {"PlotItemSbDisplacementField", "setDispType(int)", "dispTypeChanged(int)", "Displacement Type", 1},
        {"PlotItemSbGrid", "setDisplayType(int)", "displayTypeChanged(int)", "Display type", 1},
        {"PlotItemSbJointTrace", "setUsesColor(bool)", "usesColorChanged(bool)", "Use color", true},
        {"PlotItemSbMaterial", "setPlotSeam(bool)", "", "Plot Seam", false},
        {"PlotItemSbMaterial", "setPlotMaterial(bool)", "", "Plot Material", false},
        {"PlotItemSbMaterial", "setPlotExcavation(bool)", "", "Plot Excavation", false},
        {"PlotItemSbMaterial", "setDisplayType(int)", "displayTypeChanged(int)", "Type", 1},
        {"PlotItemSbMaterial", "setDisplayActive(int)", "displayActiveChanged(int)", "Active", 2},
        {"PlotItemSbMicroCracks", "setJointType(int)", "jointTypeChanged(int)", "Joint Type", 2},
        {"PlotItemSbSpringForce", "setForceType(int)", "forceTypeChanged(int)", "Force", 2},
        {"PlotItemSbSpringForce", "setHasJoint(bool)", "hasJointChanged(bool)", "Has Joint", true},
        {"PlotItemSbSpringForce", "setExcludeBrokenSprings(bool)", "excludeBrokenSpringsChanged(bool)",
         "Exclude broken springs", true},
        {"PlotItemSbSpringForce", "setDeltaCurrentStored(bool)", "deltaCurrentStoredChanged(bool)",
         "Current minus Stored", true},
        {"PlotItemSbSpringForce", "setLowerLimit(double)", "lowerLimitChanged(double)", "Lower Limit", -4.0},
        {"PlotItemSbSpringForce", "setUpperLimit(double)", "upperLimitChanged(double)", "Upper Limit", 7.0},
        {"PlotItemSbSpringForce", "setPlotActive(bool)", "", "Plot Active", false},
        {"PlotItemSbSpringForce", "setPlotInactive(bool)", "", "Plot Inactive", true},
        {"PlotItemSbSpringPressure", "setPressureThreshold(double)", "pressureThresholdChanged(double)",
         "Pressure threshold", 1.5e6},
        {"PlotItemSbSpringPressure", "setSpringState(int)", "springStateChanged(int)", "Spring State", 1},
        {"PlotItemSbStressContour", "setDeltaCurrentStored(bool)", "deltaCurrentStoredChanged(bool)",
         "Current minus Stored", true},
        {"PlotItemSbVelocityField", "setVelocityThreshold(double)", "velocityThresholdChanged(double)",
         "Vel. mag. threshold ", 0.5},
        {"PlotItemsSbMicroCracksContour", "setIncludeNaturalFractures(bool)", "includeNaturalFracturesChanged(bool)",
         "Include Natural Fractures", true},
        {"PlotItemsSbMicroCracksContour", "setIncludeOpenFractures(bool)", "includeOpenFracturesChanged(bool)",
         "Include Open Fractures", true},
        {"PlotItemsSbMicroCracksContour", "setUseThisCap(bool)", "useThisCapChanged(bool)",
         "Use this aperture cap for conductivity calculation", true},
        {"PlotItemsSbMicroCracksContour", "setApertureCap(double)", "apertureCapChanged(double)", "Aperture cap", 0.01},
        {"PlotItemsSbMicroCracksContour", "setConnectivityThreshold(double)", "connectivityThresholdChanged(double)",
         "Connectivity Threshold", 0.25},
    };
    // Both counters are raised at the end of a pass, so changes ends up as the number of rows and
    // regenerating as the number of those whose slot asked for a new picture at once.
    int changes = 0, regenerating = 0;
    for (const Setter& s : setters) {
        SCOPED_TRACE(std::string(s.type) + "::" + s.slot);
        // A new item for each row, so that its attributes hold their defaults and no signal of an
        // earlier row is counted. The unique_ptr deletes it; the spies are declared later and so
        // are destroyed before the item they watch.
        std::unique_ptr<didodave::PlotItem> item(registry->create(QString::fromLatin1(s.type), nullptr));
        ASSERT_NE(item, nullptr);
        didodave::Attribute* attribute = item->attribute(QString::fromLatin1(s.attribute));
        ASSERT_NE(attribute, nullptr);
        const QMetaObject* mo = item->metaObject();
        // Searches from the item's own class upwards. Where a sub-lattice item declares a slot
        // again that its base has too, the item's own declaration is the one found and called.
        const int slotIndex = mo->indexOfSlot(s.slot);
        ASSERT_GE(slotIndex, 0);
        const QMetaMethod slot = mo->method(slotIndex);
        ASSERT_EQ(slot.parameterCount(), 1);
        QVariant value = s.value;
        // The slot is called with a bare pointer to this variant's data and reads it as its
        // parameter type. The conversion makes the stored type agree with that, and a type that
        // cannot be converted stops the test before the call.
        ASSERT_TRUE(value.convert(slot.parameterMetaType(0)));
        // Read before anything is called, so it is the default. It is needed again later as the
        // value to go back to, which is bound to be a change because it differs from the row's
        // value.
        const QVariant before = attribute->value();
        ASSERT_NE(before, value) << "the value must differ from the default";
        const bool declares = s.signal[0] != '\0';
        const bool announces = declares && s.announcing != Silent;
        // The three flags narrow step by step. setHasCluster is plain Announced, so all are true.
        // setRadius is QuietRestore: it declares and announces, but not on a restore.
        // setGapThreshold is Silent: only declares is true. setPlotSeam has no signal, so all
        // three are false.
        const bool restoreAnnounces = announces && s.announcing != QuietRestore;
        std::unique_ptr<QSignalSpy> spy;
        if (declares) {
            // The digit is the prefix that the SIGNAL() macro puts before a signature. The macro
            // works on source text, so for a signature held in a variable the prefix is added by
            // hand. The pointer stays null for a row without a signal, and the uses below are
            // guarded by announces or declares.
            spy = std::make_unique<QSignalSpy>(item.get(), (QByteArray("2") + s.signal).constData());
            ASSERT_TRUE(spy->isValid());
        }
        // Attached after the item was created, so requests made during its construction are not
        // counted. It counts from here to the end of the pass and is never cleared, which is why
        // later figures are found by subtraction.
        QSignalSpy regenerations(item.get(), &didodave::PlotItem::regenerateRequired);
        const auto invoke = [&] {
            // The argument holds only a pointer to the value. The direct connection runs the slot
            // before invoke() returns, while the value and the temporary type name are still
            // there. The result is false when the call could not be made, so the callers assert
            // it.
            return slot.invoke(item.get(), Qt::DirectConnection,
                               QGenericArgument(slot.parameterTypeName(0), value.constData()));
        };
        ASSERT_TRUE(invoke());
        EXPECT_EQ(attribute->value(), value);
        // How often the slot asked for a new picture: zero for the J-integral's radius and
        // cut-offs, more than zero for the other rows. The exact number is not fixed here, but it
        // is the base for the counts below.
        const int bySlot = int(regenerations.count());
        // Taken while the item holds the new value, before the attribute is set back. Restoring
        // these bytes later is therefore a change from the default to the row's value.
        const QByteArray changed = plotitemtest::itemBytes(*item);
        if (announces) {
            // Stops the test on a wrong count because the next line reads the first emission,
            // which must exist.
            ASSERT_EQ(spy->count(), 1);
            EXPECT_EQ(spy->at(0).at(0), value);
        } else if (declares) {
            EXPECT_EQ(spy->count(), 0);
        }
        // The same value again: nothing changes, nothing is announced.
        ASSERT_TRUE(invoke());
        EXPECT_EQ(attribute->value(), value);
        const int byRepeat = s.redrawsOnRepeat ? 1 : 0;
        // The total may grow by one only for a row that redraws on a repeat. If the slot asked for
        // one picture, the total stays at 1 for an ordinary row and becomes 2 for
        // setComponent(int) of PlotItemsDisplacementContour.
        EXPECT_EQ(regenerations.count(), bySlot + byRepeat);
        if (announces) {
            EXPECT_EQ(spy->count(), 1);
        }
        // Back through the attribute, as its editing row does.
        ASSERT_TRUE(attribute->setValue(before));
        if (announces) {
            ASSERT_EQ(spy->count(), 2);
            EXPECT_EQ(spy->at(1).at(0), before);
        } else if (declares) {
            EXPECT_EQ(spy->count(), 0);
        }
        // A restore of the changed state brings the value back the same way, twice over: the
        // second restore finds it already stored.
        for (int pass = 0; pass < 2; ++pass) {
            // A new stream in each pass starts at the first byte again, so both passes restore the
            // same state.
            QDataStream stream(changed);
            // The layout of many types depends on the stream version, and a new stream takes that
            // of the running Qt. It has to be set before the restore and agree with the version
            // the bytes were written with.
            stream.setVersion(QDataStream::Qt_4_8);
            item->restore(stream);
            ASSERT_EQ(stream.status(), QDataStream::Ok);
            EXPECT_EQ(attribute->value(), value);
            if (declares) {
                // The count covers the whole pass so far. An Announced row has one emission from
                // the slot, one from the attribute and one from the first restore, making 3, and
                // the second restore leaves it at 3. A QuietRestore row stays at 2 and a Silent
                // one at 0. Both passes expect the same number, so a second announcement would
                // show up in pass 1.
                ASSERT_EQ(spy->count(), restoreAnnounces ? 3 : announces ? 2 : 0) << "restore " << pass;
                if (restoreAnnounces) {
                    EXPECT_EQ(spy->at(2).at(0), value);
                }
            }
        }
        // The slot regenerates the item exactly when a change through the attribute does (the
        // J-integral's radius and cut-offs wait for its refresh, whichever way they change).
        const int byAttribute = int(regenerations.count()) - bySlot - byRepeat;
        EXPECT_EQ(bySlot > 0, byAttribute > 0);
        ++changes;
        regenerating += bySlot > 0 ? 1 : 0;
    }
    // All but the J-integral's three settings redraw the item at once.
    EXPECT_EQ(regenerating, changes - 3);
}

// setUseThisCapEnabled stores nothing: every call answers through useThisCapEnabled with its
// value and-ed with the set-up page's aperture switch, and the "use this cap" row follows the
// answer.
TEST(PlotItemDeclarations, UseThisCapEnabledAnswersEveryCallWithThePagesApertureSwitch) {
    plotitemtest::window();
    QWidget* setup = plotitems::setupPage();
    ASSERT_NE(setup, nullptr);
    auto* allow = setup->findChild<QAbstractButton*>(QStringLiteral("allowApertureChangeCbx"));
    ASSERT_NE(allow, nullptr);
    // The switch belongs to the page and outlives this test, so its state is remembered here and
    // put back at the end for whatever runs later in the same program.
    const bool allowed = allow->isChecked();
    for (const char* type : {"PlotItemFractureConductivity", "PlotItemsMicroCracksContour", "PlotItemsSbMicroCracksContour"}) {
        for (const bool on : {true, false}) {
            SCOPED_TRACE(std::string(type) + (on ? " allowed" : " not allowed"));
            // toggle() flips the switch, so it is called only when the state is not yet the wanted
            // one. It happens before the item is created, so the item meets the switch in its
            // final position.
            if (allow->isChecked() != on) allow->toggle();
            std::unique_ptr<didodave::PlotItem> item(didodave::PlotItemRegistry::global_->create(QString::fromLatin1(type), nullptr));
            ASSERT_NE(item, nullptr);
            didodave::Attribute* use = item->attribute(QStringLiteral("Use this aperture cap for conductivity calculation"));
            ASSERT_NE(use, nullptr);
            QSignalSpy answers(item.get(), SIGNAL(useThisCapEnabled(bool)));
            ASSERT_TRUE(answers.isValid());
            // The second true shows that a repeated value is answered again, unlike a setter that
            // keeps quiet when nothing changes. The true after false shows that the row can be
            // switched on again. With the switch on the answers are true, true, false, true; with
            // it off all four are false.
            const QList<bool> calls = {true, true, false, true};
            for (const bool value : calls) {
                ASSERT_TRUE(QMetaObject::invokeMethod(item.get(), "setUseThisCapEnabled", Q_ARG(bool, value)));
                // last() must not be called on an empty list, so a missing first answer has to
                // stop the test here.
                ASSERT_FALSE(answers.isEmpty());
                EXPECT_EQ(answers.last().value(0).toBool(), value && on) << value;
                EXPECT_EQ(use->isEnabled(), value && on) << value;
            }
            // Exactly four answers, one for each call. The spy was attached after the item was
            // created, so anything sent during construction is not among them.
            EXPECT_EQ(answers.count(), calls.size()) << "every call answers";
        }
    }
    if (allow->isChecked() != allowed) allow->toggle();
}

// The list of group colours of an item with one.
didodave::AttList* groupColorList(didodave::PlotItem* item) {
    // The pointer leads into the item, so it is valid only as long as the item lives and must not
    // be deleted. An item of another class gives null, which the caller checks; a further item
    // type with such a list needs a line here.
    if (auto* disks = dynamic_cast<plotitems::cracks::PlotItemsMicroCracks*>(item)) return &disks->colorList();
    if (auto* sketch = dynamic_cast<plotitems::PlotItemSketchModel*>(item)) return &sketch->legendList();
    return nullptr;
}

// onClusterColorChanged(QColor,int), called by signature with an entry's new colour, recolours
// that entry and hands the colour to every other item showing the same group; an index outside
// the list changes nothing.
TEST(PlotItemDeclarations, AnEntryColourGivenByIndexReachesTheOtherItemsOfTheGroup) {
    plotitemtest::window();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    ASSERT_NE(registry, nullptr);
    for (const char* type : {"PlotItemsMicroCracks", "PlotItemSketchModel"}) {
        SCOPED_TRACE(type);
        std::unique_ptr<didodave::PlotItem> first(registry->create(QString::fromLatin1(type), nullptr));
        // A second item of the same class, with no connection made to the first one here. Whatever
        // reaches it has to come through the shared GroupColors object.
        std::unique_ptr<didodave::PlotItem> second(registry->create(QString::fromLatin1(type), nullptr));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        didodave::AttList* mine = groupColorList(first.get());
        didodave::AttList* theirs = groupColorList(second.get());
        ASSERT_NE(mine, nullptr);
        ASSERT_NE(theirs, nullptr);
        const QString group = QStringLiteral("Cluster 7");
        const int index = mine->findOrCreateLabel(group, QColor(Qt::red));
        // Each list gives out its own index for the label, and the two need not be equal, so they
        // are kept apart. Both entries start red, so blue in the second list can only be the
        // colour handed over.
        const int other = theirs->findOrCreateLabel(group, QColor(Qt::red));
        // The spy is attached after both entries exist, so nothing sent while they were added is
        // counted.
        QSignalSpy broadcasts(&plotitems::GroupColors::instance(), &plotitems::GroupColors::groupColorChanged);
        const QColor blue(20, 40, 200);
        // Only the first item is called. The index passed is the one from its own list; the
        // broadcast carries the group's name instead, which is what lets the other item find its
        // own entry.
        ASSERT_TRUE(QMetaObject::invokeMethod(first.get(), "onClusterColorChanged", Qt::DirectConnection,
                                              Q_ARG(QColor, blue), Q_ARG(int, index)));
        EXPECT_EQ(mine->getColor(index), blue);
        EXPECT_EQ(theirs->getColor(other), blue);
        // One broadcast in all, although two items took the colour: an item that receives a colour
        // must not send it out again.
        ASSERT_EQ(broadcasts.count(), 1);
        EXPECT_EQ(broadcasts.at(0).at(0).value<QColor>(), blue);
        EXPECT_EQ(broadcasts.at(0).at(1).toString(), group);
        // The number of entries is the first index past the end, since valid ones run from 0 to
        // one less. A new colour is used, so if the call had any effect, the entry or the
        // broadcast count would show it.
        ASSERT_TRUE(QMetaObject::invokeMethod(first.get(), "onClusterColorChanged", Qt::DirectConnection,
                                              Q_ARG(QColor, QColor(Qt::green)), Q_ARG(int, mine->count())));
        EXPECT_EQ(broadcasts.count(), 1);
        EXPECT_EQ(mine->getColor(index), blue);
    }
}

// An item that counts the calls its override of the virtual slot receives.
class CountingClusterNodes : public plotitems::clusters::PlotItemsClusterNodes {
public:
    // The class has no Q_OBJECT, so the slot is known only through the base's meta-object. The
    // generated code calls setProperty as an ordinary member function, and being virtual it lands
    // here. Without virtual in the base, the base version would run and calls would stay at 0.
    void setProperty(int i) override {
        ++calls;
        last = i;
        // The base still has to store the value; without this call the check of property() at the
        // end of the test would fail.
        PlotItemsClusterNodes::setProperty(i);
    }
    int calls = 0;
    // Lies outside the spin box's range of 0 to 1, so "not called yet" cannot be taken for a call
    // with 0.
    int last = -1;
};

// A connection by signature to the cluster nodes' setProperty(int) reaches a subclass's override.
TEST(PlotItemDeclarations, AConnectionBySignatureReachesTheOverrideOfTheVirtualSlot) {
    plotitemtest::window();
    CountingClusterNodes item;
    QSpinBox box;
    box.setRange(0, 1);
    // Set before the connection is made. A spin box emits valueChanged only when the value really
    // changes and starts at 0, so without this step the later setValue(0) would send nothing.
    box.setValue(1);
    // The string-based form is the point of the test: it looks the slot up by its signature in the
    // meta-object and reports a mismatch only at run time, as a false result.
    ASSERT_TRUE(QObject::connect(&box, SIGNAL(valueChanged(int)), &item, SLOT(setProperty(int))));
    box.setValue(0);
    EXPECT_EQ(item.calls, 1);
    EXPECT_EQ(item.last, 0);
    // The setter table relies on 0 not being the default of this attribute, so reading 0 shows
    // that the call went through the override and was stored by the base.
    EXPECT_EQ(item.property(), 0);
}

} // namespace metaobjects_test

// The J-integral item's range, reached through its corner slots by signature as a control
// connected to them would: each corner moves the item's attribute, is announced once with the
// value and asks for a regeneration; the same corner again does nothing, and the attribute's
// editing row is announced the same way.
TEST(PlotItemDeclarations, TheRangeCornersAreSetAndAnnouncedThroughTheirSlots) {
    plotitemtest::window();
    const didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    ASSERT_NE(registry, nullptr);
    std::unique_ptr<didodave::PlotItem> item(registry->create(QStringLiteral("PlotItemsJintegral"), nullptr));
    auto* jintegral = dynamic_cast<PlotItemsJintegral*>(item.get());
    ASSERT_NE(jintegral, nullptr);
    // A reference to the range inside the item, not a copy. It stays valid while the item lives,
    // and a change made through it has to show in the item's attributes, which is what the loop
    // checks.
    AttRange& range = jintegral->range();
    struct Corner {
        const char* slot;
        const char* signal;
        const char* attribute;
        kavoro::DVect value;
    };
    // The values have to differ from the corners' defaults, or the first call would be a repeat
    // and announce nothing. They must also differ from the origin, because the attribute is moved
    // there afterwards and that has to count as a change.
    for (const Corner& c : {Corner{"setLowerBound(DVect)", "lowerBoundChanged(DVect)", "Lower Bound", {-1, -2, -3}},
                            Corner{"setUpperBound(DVect)", "upperBoundChanged(DVect)", "Upper Bound", {4, 5, 6}}}) {
        SCOPED_TRACE(c.slot);
        const int index = range.metaObject()->indexOfSlot(c.slot);
        ASSERT_GE(index, 0);
        const QMetaMethod slot = range.metaObject()->method(index);
        QSignalSpy announced(&range, (QByteArray("2") + c.signal).constData());
        // Watches the range's own request for a regeneration, not the item's. The range is a
        // QObject with its own signal of that name; the setter table covers the item's signal.
        QSignalSpy regenerations(&range, &AttRange::regenerateRequired);
        ASSERT_TRUE(announced.isValid());
        const auto invoke = [&](const kavoro::DVect& v) {
            // Passes the address of the vector itself, with no conversion in between, so the
            // slot's parameter type must be DVect. The direct connection has the slot read it
            // before invoke() returns.
            return slot.invoke(&range, Qt::DirectConnection, QGenericArgument(slot.parameterTypeName(0), &v));
        };
        ASSERT_TRUE(invoke(c.value));
        // The attribute is fetched from the item by its name while the slot was called on the
        // range, so a matching value shows that both lead to the same corner.
        didodave::Attribute* attribute = item->attribute(QString::fromLatin1(c.attribute));
        ASSERT_NE(attribute, nullptr);
        EXPECT_EQ(attribute->toDVect(), c.value);
        ASSERT_EQ(announced.count(), 1);
        EXPECT_EQ(announced.at(0).at(0).value<kavoro::DVect>(), c.value);
        EXPECT_EQ(regenerations.count(), 1);
        ASSERT_TRUE(invoke(c.value));
        EXPECT_EQ(announced.count(), 1);
        EXPECT_EQ(regenerations.count(), 1);
        // Moves the corner to the origin through the attribute. Besides giving the second
        // announcement, this leaves the range in a known state for the two checks after the loop.
        ASSERT_TRUE(attribute->setValue(QVariant::fromValue(kavoro::DVect(0, 0, 0))));
        ASSERT_EQ(announced.count(), 2);
        EXPECT_EQ(announced.at(1).at(0).value<kavoro::DVect>(), kavoro::DVect(0, 0, 0));
        EXPECT_EQ(regenerations.count(), 2);
    }
    // The corners the slots set are the ones the item's range test reads.
    EXPECT_TRUE(range.contains(kavoro::DVect(0, 0, 0)));
    // After the loop both corners are at the origin, so the range is a single point. The origin
    // itself passes, which means the bounds belong to the range, while 0.001 in the first
    // coordinate is already above the upper corner's 0.
    EXPECT_FALSE(range.contains(kavoro::DVect(1e-3, 0, 0)));
}
