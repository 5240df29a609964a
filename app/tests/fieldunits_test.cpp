// The oil-field unit switch in the running program: it changes the units the model is shown
// and typed in, never the model.  Every number shown is the metric number times the unit's
// factor, a number typed in oil-field units reaches the model as that quantity, switching back
// shows the metric numbers again, and a dataset saved in either system describes the same model.
#include "batchfixtures.h"
#include "guitesting.h"
#include "widgetinput.h"

#include "appglobals.h"
#include "editfluiddlg.h"
#include "editrockdlg.h"
#include "fluiddlg.h"
#include "rockdlg.h"
#include "ui_rockdlg.h"
#include "modelmanager.h"
#include "ui_editfluiddlg.h"
#include "ui_editrockdlg.h"
#include "ui_fluiddlg.h"
#include "ui_zvboreholedlg.h"
#include "ui_zvgui.h"
#include "zvboreholedlg.h"
#include "zvgui.h"
#include "zvmainwindow.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "lattice/plotitemmaterialprop.h"
#include "lattice/plotitemmaterialspacialvar.h"

#include "datafile/datafileload.h"
#include "driver/global.h"
#include "driver/iglobal.h"
#include "fluid/fluidjoint.h"
#include "kernel/kernel.h"
#include "lattice/ilattice.h"
#include "lattice/ispring.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

namespace fieldunits_test {

using fraxotest::click;
using fraxotest::dialogs;
using fraxotest::doubleClickRow;
using fraxotest::trigger;
using fraxotest::typeInto;
using fraxotest::waitFor;
using fraxotest::whenModal;
using fraxotest::window;

// The factors of the system's unit pairs, metric to oil-field.
constexpr double kPsiPerPa = 1.450377438972831e-4;
constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kInchesPerMetre = 39.37007874015748;
constexpr double kBarrelsPerMinutePerCubicMetrePerSecond = 377.38864623;
constexpr double kPoundsPerKilogram = 2.20462262;
constexpr double kCubicFeetPerCubicMetre = 35.31466672148859;

double numberIn(const QString& text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    EXPECT_TRUE(ok) << "not a number: " << text.toStdString();
    return value;
}

QString cellText(QAbstractItemView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

// The numbers the program shows for each quantity of the radial example, read where a user
// reads them: the set-up page's fields, the rock table of the Materials dialog and the
// injection table of the borehole dialog.
std::map<std::string, double> shownNumbers(ZvMainWindow& w) {
    std::map<std::string, double> shown;
    ZvGui* page = w.setupPage();
    shown["stress"] = numberIn(page->form().stressSigma1MagEdt->text());
    shown["length"] = numberIn(page->form().rockLengthEdt->text());
    shown["pressure"] = page->form().cavitationPressureDsb->value();

    const std::string material = globalModelData().material;
    whenModal<EditRockDlg>([&](EditRockDlg& d) {
        QTableView* rocks = d.form().materialTableView;
        for (int row = 0; row < rocks->model()->rowCount(); ++row) {
            if (cellText(rocks, row, 0).toStdString() != material) continue;
            shown["density"] = numberIn(cellText(rocks, row, 1));
            shown["toughness"] = numberIn(cellText(rocks, row, 5));
            shown["modulus"] = numberIn(cellText(rocks, row, 6));
        }
        QTest::mouseClick(d.form().okButton, Qt::LeftButton);
    });
    QAction* editRock = w.findChild<QAction*>(QStringLiteral("editRockAction"));
    EXPECT_NE(editRock, nullptr);
    if (editRock != nullptr) trigger(editRock);

    page->form().mainTab->setCurrentWidget(page->form().tabClusters);
    page->form().tabBoreholeWidget->setCurrentWidget(page->form().boreholesTab);
    // The tab lays out its table before the row can be double-clicked.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        QTableView* table = page->form().zvBoreholeTableView;
        return table->isVisible() && table->model()->rowCount() > 0 && table->visualRect(table->model()->index(0, 0)).isValid() &&
               table->viewport()->rect().contains(table->visualRect(table->model()->index(0, 0)).center());
    }, 5000));
    whenModal<ZvBoreholeDlg>([&](ZvBoreholeDlg& d) {
        shown["rate"] = numberIn(cellText(d.form().InjectionRateView, 0, 3));
        QTest::mouseClick(d.form().cancelBt, Qt::LeftButton);
    });
    doubleClickRow(page->form().zvBoreholeTableView, 0);
    page->form().mainTab->setCurrentIndex(0);
    return shown;
}

// Each shown quantity with its metric value in the model, its factor to oil-field units and
// the relative precision of the text that shows it.
struct Quantity {
    const char* name;
    std::function<double(const voduzavavedur::ModelData&)> metric;
    double factor;
    double precision;
};

const voduzavavedur::RockProperty& mainRock(const voduzavavedur::ModelData& m) { return m.rockProperties.at(m.material); }

const Quantity kQuantities[] = {
    // The page shows stresses in MPa.
    {"stress", [](const auto& m) { return m.sigma1[0]; }, 1.0e6 * kPsiPerPa, 1e-6},
    {"length", [](const auto& m) { return m.length; }, kFeetPerMetre, 1e-8},
    // The fluid pressures are held in Pa and shown in MPa.
    {"pressure", [](const auto& m) { return m.fluidSettings.fluidCavitationPressure / 1.0e6; }, 1.0e6 * kPsiPerPa, 1e-8},
    {"density", [](const auto& m) { return mainRock(m).density; }, kPoundsPerKilogram / kCubicFeetPerCubicMetre, 1e-3},
    {"modulus", [](const auto& m) { return mainRock(m).youngsModulus; }, kPsiPerPa, 1e-5},
    {"toughness", [](const auto& m) { return mainRock(m).fractureToughness; }, kPsiPerPa * std::sqrt(kInchesPerMetre),
     1e-5},
    {"rate", [](const auto& m) { return m.boreholes.at(0).injectionRates.at(0).initialRate; },
     kBarrelsPerMinutePerCubicMetrePerSecond, 1e-5},
};

void expectShown(const std::map<std::string, double>& shown, const std::map<std::string, double>& metric,
                 bool fieldUnits, const char* when) {
    for (const Quantity& q : kQuantities) {
        ASSERT_TRUE(shown.count(q.name) == 1 && metric.count(q.name) == 1) << q.name;
        const double expected = metric.at(q.name) * (fieldUnits ? q.factor : 1.0);
        EXPECT_NEAR(shown.at(q.name), expected, std::abs(expected) * q.precision) << q.name << " " << when;
    }
}

std::map<std::string, double> metricValues(const voduzavavedur::ModelData& m) {
    std::map<std::string, double> values;
    for (const Quantity& q : kQuantities) values[q.name] = q.metric(m);
    return values;
}

voduzavavedur::ModelData* reread(const QString& path, voduzavavedur::ModelData& into,
                                 voduzavavedur::BatchSimulation* steps = nullptr) {
    voduzavavedur::BatchSimulation batch;
    EXPECT_FALSE(voduzavavedur::loadDataFile(path, nullptr, &into, batch, nullptr).failed()) << path.toStdString();
    if (steps != nullptr) *steps = batch;
    return &into;
}

TEST(FieldUnitsInWindow, TheSwitchChangesTheShownNumbersBothWaysAndNeverTheModel) {
    ZvMainWindow& w = window();
    ZvGui* page = w.setupPage();
    ASSERT_NE(page, nullptr);
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    dialogs().answerFile(radial);
    trigger(w.loadDatasetAction);
    ASSERT_EQ(currentDatasetPath, radial);
    ASSERT_FALSE(globalModelData().useFieldUnits);
    const std::map<std::string, double> original = metricValues(globalModelData());
    for (const auto& [name, value] : original) ASSERT_NE(value, 0.0) << name << " has no value to convert";
    // A batch step of two minutes, which the dataset keeps beside the model.
    voduzavavedur::BatchSimulationData step;
    step.description = QStringLiteral("Pump");
    step.simulationTime = 120.0;
    w.modelManager()->batch().items.push_back(step);
    expectShown(shownNumbers(w), original, false, "before the switch");

    QCheckBox* units = page->form().useFieldUnitsChk;
    page->form().rockMainTab->setCurrentIndex(0);
    click(units);
    ASSERT_TRUE(units->isChecked());
    expectShown(shownNumbers(w), original, true, "in oil-field units");
    EXPECT_EQ(page->form().geometryGb->title(), QStringLiteral("Geometry (ft)"));

    // Saved while oil-field units are shown, the dataset reads back as the same model.
    const QString inField = dir.filePath(QStringLiteral("in-field-units.xml"));
    dialogs().answerFile(inField);
    trigger(w.saveDatasetAsAction);
    voduzavavedur::ModelData fieldCopy;
    voduzavavedur::BatchSimulation fieldSteps;
    ASSERT_TRUE(reread(inField, fieldCopy, &fieldSteps)->useFieldUnits);
    ASSERT_EQ(fieldSteps.items.size(), 1u);
    EXPECT_NEAR(fieldSteps.items[0].simulationTime, 2.0, 1e-12) << "minutes in oil-field units";

    // Numbers typed in oil-field units: a length of 10 ft and a stress of 1000 psi.
    typeInto(page->form().rockLengthEdt, QStringLiteral("10"));
    page->form().rockMainTab->setCurrentIndex(1);
    typeInto(page->form().stressSigma1MagEdt, QStringLiteral("1000"));
    page->form().rockMainTab->setCurrentIndex(0);

    click(units);
    ASSERT_FALSE(units->isChecked());
    std::map<std::string, double> edited = original;
    edited["length"] = 10.0 / kFeetPerMetre;
    edited["stress"] = 1000.0 / (1.0e6 * kPsiPerPa);
    EXPECT_NEAR(globalModelData().length, edited["length"], 1e-9);
    EXPECT_NEAR(globalModelData().sigma1[0], edited["stress"], 1e-9);
    expectShown(shownNumbers(w), edited, false, "after switching back");

    // The same model saved in metric units: the numbers the example holds, but for the two edits.
    const QString inMetric = dir.filePath(QStringLiteral("in-metric-units.xml"));
    dialogs().answerFile(inMetric);
    trigger(w.saveDatasetAsAction);
    voduzavavedur::ModelData metricCopy;
    voduzavavedur::BatchSimulation metricSteps;
    ASSERT_FALSE(reread(inMetric, metricCopy, &metricSteps)->useFieldUnits);
    ASSERT_EQ(metricSteps.items.size(), 1u);
    EXPECT_NEAR(metricSteps.items[0].simulationTime, 120.0, 1e-9);
    voduzavavedur::ModelData originalCopy;
    reread(radial, originalCopy);
    // Each within what its field shows: a save stores what the fields show.
    const std::map<std::string, double> saved = metricValues(metricCopy);
    for (const Quantity& q : kQuantities)
        EXPECT_NEAR(saved.at(q.name), edited.at(q.name), std::abs(edited.at(q.name)) * q.precision) << q.name;
    EXPECT_NEAR(metricCopy.width, originalCopy.width, 1e-9);
    EXPECT_NEAR(metricCopy.modelResolution, originalCopy.modelResolution, 1e-9);
    EXPECT_NEAR(metricCopy.boreholes.at(0).segments.at(0).clusters.at(0).radius,
                originalCopy.boreholes.at(0).segments.at(0).clusters.at(0).radius, 1e-9);

    // The copy saved in oil-field units, opened in the program and shown in metric units,
    // shows the example's own numbers.
    dialogs().answerFile(inField);
    trigger(w.loadDatasetAction);
    ASSERT_TRUE(units->isChecked());
    expectShown(shownNumbers(w), original, true, "of the copy saved in oil-field units");
    click(units);
    expectShown(shownNumbers(w), original, false, "of the copy saved in oil-field units, in metric units");
    trigger(w.saveDatasetAction);
    EXPECT_FALSE(w.modelManager()->isChanged());
}

}  // namespace fieldunits_test

namespace fieldunits_test {

// The lines of two texts that differ, side by side; empty when the texts are equal.
std::string differences(const QByteArray& a, const QByteArray& b) {
    const QStringList left = QString::fromUtf8(a).split(QLatin1Char('\n'));
    const QStringList right = QString::fromUtf8(b).split(QLatin1Char('\n'));
    std::string out;
    for (qsizetype i = 0; i < std::max(left.size(), right.size()); ++i) {
        const QString l = left.value(i), r = right.value(i);
        if (l != r) out += (l.trimmed() + QStringLiteral("  <>  ") + r.trimmed() + QLatin1Char('\n')).toStdString();
    }
    return out;
}

// Switching to oil-field units and back gives back the dataset byte for byte: every number the
// example holds, the 3 m of its block that no number of feet times 0.3048 gives back included.
// A second round trip changes nothing, and the copy saved in oil-field units, opened and
// switched back, gives that dataset too.
TEST(FieldUnitsInWindow, ARoundTripThroughOilFieldUnitsGivesBackTheSameDataset) {
    ZvMainWindow& w = window();
    ZvGui* page = w.setupPage();
    QTemporaryDir dir;
    const QString radial = fraxotest::copyRadialExample(dir.path());
    dialogs().answerFile(radial);
    trigger(w.loadDatasetAction);
    ASSERT_EQ(currentDatasetPath, radial);
    const QString sigma3 = page->form().stressSigma3MagEdt->text();
    const QString plain = dir.filePath(QStringLiteral("plain.xml"));
    dialogs().answerFile(plain);
    trigger(w.saveDatasetAsAction);

    QCheckBox* units = page->form().useFieldUnitsChk;
    page->form().mainTab->setCurrentIndex(0);
    const auto roundTrip = [&](const QString& inField, const QString& back) {
        click(units);
        ASSERT_TRUE(units->isChecked());
        dialogs().answerFile(inField);
        trigger(w.saveDatasetAsAction);
        // A run asked for and cancelled writes the page into the model as a run does.
        fraxotest::answerRunDialog(1.0, false);
        trigger(w.startSimulationAction);
        click(units);
        ASSERT_FALSE(units->isChecked());
        EXPECT_EQ(page->form().stressSigma3MagEdt->text(), sigma3);
        dialogs().answerFile(back);
        trigger(w.saveDatasetAsAction);
    };
    const QString inField = dir.filePath(QStringLiteral("in-field-units.xml"));
    const QString back = dir.filePath(QStringLiteral("back.xml"));
    roundTrip(inField, back);
    EXPECT_EQ(differences(fraxotest::readAll(back), fraxotest::readAll(plain)), std::string());

    const QString again = dir.filePath(QStringLiteral("again.xml"));
    roundTrip(dir.filePath(QStringLiteral("in-field-units-again.xml")), again);
    EXPECT_EQ(differences(fraxotest::readAll(again), fraxotest::readAll(plain)), std::string());

    dialogs().answerFile(inField);
    trigger(w.loadDatasetAction);
    ASSERT_TRUE(units->isChecked());
    click(units);
    const QString reopened = dir.filePath(QStringLiteral("reopened.xml"));
    dialogs().answerFile(reopened);
    trigger(w.saveDatasetAsAction);
    EXPECT_EQ(differences(fraxotest::readAll(reopened), fraxotest::readAll(plain)), std::string());
}

// The microcrack listing of the one run in folder/post_process.
QStringList microcrackListing(const QString& folder) {
    const QStringList names = QDir(folder + QStringLiteral("/post_process")).entryList({"radial_*_mc.csv"}, QDir::Files);
    EXPECT_EQ(names.size(), 1) << names.join(' ').toStdString();
    if (names.size() != 1) return {};
    return QString::fromUtf8(fraxotest::readAll(folder + QStringLiteral("/post_process/") + names.front()))
        .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// The columns of a microcrack line without a unit: layer, dip, dip direction, counter, creation
// time, connection and cluster.
QStringList unitlessColumns(const QString& line) {
    const QStringList columns = line.split(QLatin1Char(','));
    QStringList out;
    for (const int column : {3, 4, 5, 7, 14, 15, 16}) out << columns.value(column).trimmed();
    return out;
}

// The radial example saved in oil-field units from the window, and the example as it is shipped,
// each run by the console program: the two runs end at the same time after the same steps with
// the same model state (its cracks, apertures and pressures) and list the same microcracks.
TEST(FieldUnitsInWindow, ADatasetSavedInOilFieldUnitsRunsTheModelOfTheMetricExample) {
    ZvMainWindow& w = window();
    ZvGui* page = w.setupPage();
    QTemporaryDir fieldDir;
    QTemporaryDir metricDir;
    const QString original = fraxotest::copyRadialExample(metricDir.path(), QStringLiteral("radial.xml"));
    dialogs().answerFile(fraxotest::copyRadialExample(fieldDir.path(), QStringLiteral("example.xml")));
    trigger(w.loadDatasetAction);
    QCheckBox* units = page->form().useFieldUnitsChk;
    page->form().mainTab->setCurrentIndex(0);
    click(units);
    ASSERT_TRUE(units->isChecked());
    const QString inField = fieldDir.filePath(QStringLiteral("radial.xml"));
    dialogs().answerFile(inField);
    trigger(w.saveDatasetAsAction);
    ASSERT_NE(fraxotest::readAll(inField), fraxotest::readAll(original));

    ASSERT_NO_FATAL_FAILURE(fraxotest::runConsoleProgram(inField));
    ASSERT_NO_FATAL_FAILURE(fraxotest::runConsoleProgram(original));
    voduzavavedur::ModelData fieldResult;
    voduzavavedur::ModelData metricResult;
    ASSERT_TRUE(reread(fieldDir.filePath(QStringLiteral("radial_results.xml")), fieldResult)->useFieldUnits);
    ASSERT_FALSE(reread(metricDir.filePath(QStringLiteral("radial_results.xml")), metricResult)->useFieldUnits);
    // A model state is the digest of its own dataset, then the model.
    const QByteArray fieldState = fraxotest::readAll(fieldDir.filePath(QStringLiteral("radial_results.sav")));
    const QByteArray metricState = fraxotest::readAll(metricDir.filePath(QStringLiteral("radial_results.sav")));
    ASSERT_GT(metricState.size(), 1000);
    EXPECT_EQ(fieldState.size(), metricState.size());
    EXPECT_TRUE(fieldState.mid(20) == metricState.mid(20)) << "the two runs end in different model states";
    // The listings give lengths and pressures in each dataset's units, the rest alike.
    const QStringList fieldCracks = microcrackListing(fieldDir.path());
    const QStringList metricCracks = microcrackListing(metricDir.path());
    EXPECT_GE(metricCracks.size(), 10) << "the fracture grew";
    ASSERT_EQ(fieldCracks.size(), metricCracks.size());
    for (qsizetype i = 1; i < metricCracks.size(); ++i)
        EXPECT_EQ(unitlessColumns(fieldCracks[i]), unitlessColumns(metricCracks[i])) << "microcrack " << i;
}

// Before any model exists the material items' captions name the units the set-up page's switch
// shows, as they do on a model that has run: psi in oil-field units, Pa in metric units.
TEST(FieldUnitsInWindow, TheMaterialItemsCaptionsNameTheUnitsBeforeAModelExists) {
    ZvMainWindow& w = window();
    ZvGui* page = w.setupPage();
    QTemporaryDir dir;
    dialogs().answerFile(fraxotest::copyRadialExample(dir.path()));
    trigger(w.loadDatasetAction);
    ASSERT_EQ(w.kernel()->getGlobal(), nullptr);
    didodave::PlotModule* module = w.plotModule();
    didodave::PlotPage* base = module->basePage();
    base->setActive();
    didodave::PlotItemRegistry* registry = didodave::PlotItemRegistry::global_;
    didodave::PlotItem* prop = module->addPlotItem(registry->find(QString::fromLatin1(PlotItemMaterialProp::kTypeName)), 0);
    didodave::PlotItem* variability =
        module->addPlotItem(registry->find(QString::fromLatin1(PlotItemMaterialSpacialVar::kTypeName)), 0);
    ASSERT_TRUE(prop != nullptr && variability != nullptr);
    const QString svg = dir.filePath(QStringLiteral("page.svg"));
    // The legend's lines as the page's picture writes them.
    const auto legendLines = [&] {
        QStringList lines;
        if (base->writeSVG(QSize(900, 600), svg))
            for (const fraxotest::SvgText& t : fraxotest::svgTexts(svg)) lines << t.text.simplified();
        return lines;
    };
    QCheckBox* units = page->form().useFieldUnitsChk;
    page->form().mainTab->setCurrentIndex(0);
    for (const bool field : {true, false}) {
        SCOPED_TRACE(field ? "oil-field units" : "metric units");
        if (units->isChecked() != field) click(units);
        ASSERT_EQ(units->isChecked(), field);
        const QString expected =
            QStringLiteral("Contour of Young's Modulus (%1)").arg(field ? QStringLiteral("psi") : QStringLiteral("Pa"));
        const QStringList lines = legendLines();
        EXPECT_EQ(lines.count(expected), 2) << lines.join(QStringLiteral(" | ")).toStdString();
    }
    base->removePlotItem(prop);
    base->removePlotItem(variability);
    trigger(w.newDatasetAction);
}

// Loads a copy of the radial example (into dir) and switches it to oil-field units with the
// set-up page's switch, which it returns.
QCheckBox* radialInOilFieldUnits(ZvMainWindow& w, const QTemporaryDir& dir) {
    ZvGui* page = w.setupPage();
    dialogs().answerFile(fraxotest::copyRadialExample(dir.path()));
    trigger(w.loadDatasetAction);
    QCheckBox* units = page->form().useFieldUnitsChk;
    page->form().mainTab->setCurrentIndex(0);
    click(units);
    EXPECT_TRUE(units->isChecked());
    return units;
}

// A run of 0, which builds the model and cycles nothing, to its end.
void buildModel(ZvMainWindow& w) {
    fraxotest::answerRunDialog(0.0);
    trigger(w.startSimulationAction);
    EXPECT_TRUE(waitFor([&] { return !w.modelManager()->isRunning() && w.startSimulationAction->isEnabled(); }, 300000));
}

// The Carter coefficients of the model fluid as the running model reads them (m/s^0.5, m),
// after a run of 0 that builds the model.
std::pair<double, double> runningCarterCoefficients(ZvMainWindow& w) {
    buildModel(w);
    const auto* global = dynamic_cast<const voduzavavedur::Global*>(w.kernel()->getGlobal());
    EXPECT_NE(global, nullptr) << dialogs().transcript().toStdString();
    if (global == nullptr || global->fluidNetwork() == nullptr) return {-1.0, -1.0};
    const voduzavavedur::FluidTable& fluids = global->fluidNetwork()->fluids();
    EXPECT_GE(fluids.fluidIndex(), 0);
    if (fluids.fluidIndex() < 0) return {-1.0, -1.0};
    const voduzavavedur::FluidRecord& water = fluids.records()[static_cast<std::size_t>(fluids.fluidIndex())];
    return {water.carterLeakoffCoefficient, water.carterSpurtLoss};
}

// Opens the first row of a table dialog's record dialog, lets act look at it, and presses OK
// there and in the table; true when the record dialog took its values (it closed).  The row is
// double-clicked from the event queue, not from the timer that answers the table: timers wait
// while a timer's own handler runs a dialog.
template <class Table, class Record>
bool acceptFirstRecord(QAction* open, QTableView* (*rows)(Table&), const std::function<void(Record&)>& act) {
    bool accepted = false;
    whenModal<Table>([&](Table& table) {
        QMetaObject::invokeMethod(
            &table,
            [&] {
                whenModal<Record>([&](Record& d) {
                    act(d);
                    click(d.form().okBt);
                    accepted = !d.isVisible();
                    if (!accepted) d.reject();
                });
                doubleClickRow(rows(table), 0);
                click(table.form().okButton);
            },
            Qt::QueuedConnection);
    });
    trigger(open);
    return accepted;
}

QTableView* rockRows(EditRockDlg& d) { return d.form().materialTableView; }
QTableView* fluidRows(EditFluidDlg& d) { return d.form().fluidTableView; }

// In oil-field units the rock and fluid dialogs show their records' values converted, with
// six significant digits: OK takes them as shown (the radial example's granite has a Young's
// modulus of 2.90075e+06 psi, its water a density of 8.3454 lb/gal), and the records keep
// their values.
TEST(FieldUnitsInWindow, TheRockAndFluidDialogsTakeTheValuesTheyShow) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    ASSERT_TRUE(radialInOilFieldUnits(w, dir)->isChecked());
    const voduzavavedur::ModelData& m = globalModelData();
    const voduzavavedur::RockProperty rockBefore = mainRock(m);
    const double waterDensity = m.fluidProperties.at("Water").density;
    QString modulus, density;
    const bool rockTaken = acceptFirstRecord<EditRockDlg, RockDlg>(
        w.findChild<QAction*>(QStringLiteral("editRockAction")), rockRows,
        [&](RockDlg& d) { modulus = d.form().youngsEdt->text(); });
    EXPECT_TRUE(rockTaken) << dialogs().transcript().toStdString();
    const bool fluidTaken = acceptFirstRecord<EditFluidDlg, FluidDlg>(
        w.findChild<QAction*>(QStringLiteral("editFluidAction")), fluidRows,
        [&](FluidDlg& d) { density = d.form().densityEdt->text(); });
    EXPECT_TRUE(fluidTaken) << dialogs().transcript().toStdString();
    EXPECT_EQ(modulus, QStringLiteral("2.90075e+06"));
    EXPECT_EQ(density, QStringLiteral("8.3454"));
    EXPECT_NEAR(mainRock(m).youngsModulus, rockBefore.youngsModulus, 1e-5 * rockBefore.youngsModulus);
    EXPECT_NEAR(m.fluidProperties.at("Water").density, waterDensity, 1e-5 * waterDensity);
    dialogs().clear();
    trigger(w.newDatasetAction);
}

// The Carter coefficients of a fluid typed in feet into the Fluid Properties dialog while
// oil-field units are shown: the running model reads them as the metres they are, in oil-field
// units and again after the switch back to metric units, where the dialog shows them in metres.
TEST(FieldUnitsInWindow, CarterCoefficientsTypedInFeetReachTheRunningModelInMetres) {
    ZvMainWindow& w = window();
    ZvGui* page = w.setupPage();
    QTemporaryDir dir;
    QCheckBox* units = radialInOilFieldUnits(w, dir);
    ASSERT_TRUE(units->isChecked());
    QAction* editFluid = w.findChild<QAction*>(QStringLiteral("editFluidAction"));
    ASSERT_NE(editFluid, nullptr);

    // Opens the model fluid in the Fluid Properties dialog of the fluid table; act reads or
    // types into it, and OK closes both dialogs.  The row is double-clicked from the event
    // queue, not from the timer that answers the table: timers wait while a timer's own
    // handler runs a dialog.
    const auto editWater = [&](const std::function<void(FluidDlg&)>& act) {
        whenModal<EditFluidDlg>([&](EditFluidDlg& table) {
            QMetaObject::invokeMethod(
                &table,
                [&] {
                    whenModal<FluidDlg>([&](FluidDlg& d) {
                        act(d);
                        click(d.form().okBt);
                        // A refused entry keeps the dialog open with a warning.
                        if (d.isVisible()) {
                            ADD_FAILURE() << dialogs().transcript().toStdString();
                            d.reject();
                        }
                    });
                    doubleClickRow(table.form().fluidTableView, 0);
                    click(table.form().okButton);
                },
                Qt::QueuedConnection);
        });
        trigger(editFluid);
    };
    editWater([](FluidDlg& d) {
        EXPECT_EQ(d.form().carterLeakOffCoefLbl->text(), QStringLiteral("Carter leak-off coefficient (ft/sqrt(sec))"));
        EXPECT_EQ(d.form().carterSpurrLossCoefLbl->text(), QStringLiteral("Carter spurr-loss coefficient (ft)"));
        typeInto(d.form().carterLeakOffCoefEdt, QStringLiteral("1.0e-3"));
        typeInto(d.form().carterSpurrLossCoefEdt, QStringLiteral("0.02"));
    });
    ASSERT_EQ(globalModelData().fluidProperties.at("Water").carterLeakOffCoefficient, 1.0e-3);

    // 1e-3 ft/s^0.5 and 0.02 ft, to within the last digit of the reading.
    const std::pair<double, double> inFieldUnits = runningCarterCoefficients(w);
    EXPECT_NEAR(inFieldUnits.first, 3.048e-4, 1e-19);
    EXPECT_NEAR(inFieldUnits.second, 6.096e-3, 1e-18);
    // The page takes edits again once the model is reset.
    dialogs().answerNext(QMessageBox::Yes);
    trigger(w.resetModelAction);
    page->form().mainTab->setCurrentIndex(0);
    click(units);
    ASSERT_FALSE(units->isChecked());
    editWater([](FluidDlg& d) {
        EXPECT_EQ(d.form().carterLeakOffCoefLbl->text(), QStringLiteral("Carter leak-off coefficient (m/sqrt(sec))"));
        EXPECT_EQ(d.form().carterLeakOffCoefEdt->text(), QStringLiteral("3.04800e-04"));
        EXPECT_EQ(d.form().carterSpurrLossCoefEdt->text(), QStringLiteral("6.09600e-03"));
    });
    // The dialog's OK stores the numbers its edits show.
    const std::pair<double, double> inMetricUnits = runningCarterCoefficients(w);
    EXPECT_EQ(inMetricUnits.first, 3.048e-4);
    EXPECT_EQ(inMetricUnits.second, 6.096e-3);
    dialogs().answerNext(QMessageBox::Yes);
    trigger(w.resetModelAction);
    trigger(w.newDatasetAction);
}

// The material items on a run model of the radial example, with the dataset switched to
// oil-field units by the set-up page's unit switch (which converts the description's rock
// table): each value is the running model's rock in psi or lb/ft^3, converted once.
TEST(FieldUnitsInWindow, TheMaterialItemsShowTheRunningRockInOilFieldUnits) {
    ZvMainWindow& w = window();
    QTemporaryDir dir;
    ASSERT_TRUE(radialInOilFieldUnits(w, dir)->isChecked());
    buildModel(w);
    ASSERT_NE(w.kernel()->getGlobal(), nullptr) << dialogs().transcript().toStdString();
    // The example's granite: E 2e10 Pa (Poisson's ratio 0.25), toughness 1e6 Pa*m^0.5, tensile
    // strength 5e6 Pa, UCS 150 MPa, density 2650 kg/m3; the description now holds it in psi.
    ASSERT_NEAR(mainRock(globalModelData()).youngsModulus, 2.0e10 * kPsiPerPa, 1.0);
    const double inPsi[] = {2.0e10 * kPsiPerPa, 1.0e6 * kPsiPerPa * std::sqrt(kInchesPerMetre), 5.0e6 * kPsiPerPa,
                            150.0e6 * kPsiPerPa, 2650.0 * kPoundsPerKilogram / kCubicFeetPerCubicMetre};

    didodave::PlotPage* base = w.plotModule()->basePage();
    ASSERT_NE(base, nullptr);
    auto* prop = qobject_cast<PlotItemMaterialProp*>(
        didodave::PlotItemRegistry::global_->create(QString::fromLatin1(PlotItemMaterialProp::kTypeName), nullptr));
    auto* variability = qobject_cast<PlotItemMaterialSpacialVar*>(
        didodave::PlotItemRegistry::global_->create(QString::fromLatin1(PlotItemMaterialSpacialVar::kTypeName), nullptr));
    ASSERT_TRUE(prop != nullptr && variability != nullptr);
    base->addPlotItem(prop);
    base->addPlotItem(variability);
    for (int property = 0; property < 5; ++property) {
        ASSERT_TRUE(prop->attribute(QStringLiteral("Property Name"))->setValue(property));
        prop->regenerate();
        ASSERT_FALSE(prop->records().empty());
        EXPECT_NEAR(prop->contour().dataMinimum(), inPsi[property], 1e-6 * inPsi[property]) << property;
        EXPECT_NEAR(prop->contour().dataMaximum(), inPsi[property], 1e-6 * inPsi[property]) << property;
    }
    // A spring between two granite nodes: the mean (for UCS the sum over 2.8) times its factor.
    const voduzavavedur::ILattice* lattice = w.kernel()->getGlobal()->L();
    ASSERT_NE(lattice, nullptr);
    const struct {
        int property;
        double psi;
        double (voduzavavedur::ISpring::*factor)() const;
    } springCases[] = {{PlotItemMaterialSpacialVar::TensileStrength, inPsi[2], &voduzavavedur::ISpring::getTensileStrengthFactor},
                       {PlotItemMaterialSpacialVar::Ucs, 2.0 * inPsi[3] / 2.8, &voduzavavedur::ISpring::getUcsFactor}};
    for (const auto& c : springCases) {
        ASSERT_TRUE(variability->attribute(QStringLiteral("Property Name"))->setValue(c.property));
        variability->regenerate();
        double highest = 0.0;
        for (int i = 0; i < lattice->getSpringCount(); ++i)
            if (const voduzavavedur::ISpring* spring = lattice->getSpring(i))
                highest = std::max(highest, c.psi * (spring->*c.factor)());
        ASSERT_FALSE(variability->records().empty());
        EXPECT_NEAR(variability->contour().dataMaximum(), highest, 1e-6 * highest);
    }
    base->removePlotItem(prop);
    base->removePlotItem(variability);
    w.kernel()->resetModel();
    trigger(w.newDatasetAction);
}

}  // namespace fieldunits_test
