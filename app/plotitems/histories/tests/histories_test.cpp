// The history charts on the stage example run from the window with a list of history
// definitions: every chart's series hold the recorded columns of its histories (times and
// values, converted as the units switch says), the "Histories" list offers what fits and adds
// and removes series, the stage list offsets time, cluster colours are shared between charts,
// the legend names the series, a chart saves and restores to the same bytes, a chart without
// a model description draws nothing, and each chart paints its lines into the page's image.
// Before a run, a chart added from the Control Panel says why it is empty and what to do, and
// its Histories list's + answers with a message where it cannot add.
#include "plotitemtesting.h"

#include "histories/clusterhistories.h"
#include "plendor005_64/chart.h"
#include "histories/latticeattributewidgethistory.h"
#include "histories/modelhistories.h"
#include "histories/plotitemshistbase.h"
#include "histories/stagehistories.h"

#include "appglobals.h"
#include "modelmanager.h"
#include "zvmainwindow.h"
#include "setup/zvgui.h"
#include "ui_zvgui.h"
#include "framework/src/controlpanel.h"

#include "driver/histcontainer.h"
#include "export/runningmodelview.h"
#include "framework/src/plotmodule.h"
#include "framework/src/plotpage.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "plendor005_64/attributewidget.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <functional>

namespace histories_test {

using namespace plotitemtest;
using didodave::Chart;
using plotitems::PlotItemsHistBase;
using voduzavavedur::History;

// The description's history list for the run: its 1-based places are the series ids.
enum Number {
    FluidPressureAtCluster1 = 1,
    Cracks,
    PressureOfCluster1,
    PressureOfCluster2,
    VolumeOfStage1,
    FluidTimeStep,
    VelocityXAtCluster1,
    FlowRateOfCluster1,
    DefinitionCount = FlowRateOfCluster1
};

History definition(History::HistType type, const QString& name, const QString& cluster = {},
                   const QString& stage = {}) {
    History h;
    h.type = type;
    h.name = name;
    h.clusterIndex = cluster;
    h.stageName = stage;
    h.referencePoint = kavoro::DVect(-1.5, 0.0, -1.5);  // the first cluster's centre
    return h;
}

std::vector<History> definitions() {
    return {definition(History::FluidPressure, QStringLiteral("Pressure at cluster 1")),
            definition(History::Cracks, QStringLiteral("Cracks")),
            definition(History::ClusterPressure, QStringLiteral("p1"), QStringLiteral("1-1-1")),
            definition(History::ClusterPressure, QStringLiteral("p2"), QStringLiteral("1-1-2")),
            definition(History::StageVolume, QStringLiteral("v"), {}, QStringLiteral("Stage 1")),
            definition(History::FluidTimeStep, QStringLiteral("Fluid step")),
            definition(History::XVelocity, QStringLiteral("Velocity x")),
            definition(History::ClusterFlowRate, QStringLiteral("q1"), QStringLiteral("1-1-1"))};
}

// Opens a copy of the stage example from the window, gives it the history list and runs it
// from the Start action (once per program).
bool runWithHistories() {
    static bool done = false;
    static QTemporaryDir folder;
    ZvMainWindow& w = window();
    if (done && kernel().getGlobal() != nullptr) return true;
    const QString copy = QDir(folder.path()).filePath(QStringLiteral("stage.xml"));
    QFile::remove(copy);
    if (!QFile::copy(QStringLiteral(FRAXO_EXAMPLES_DIR "/horizontal-well-stage/stage.xml"), copy)) return false;
    QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
    fraxotest::dialogs().clear();
    fraxotest::dialogs().answerFile(copy);
    // Load state reads the dataset and keeps the pages: the test's page stays.
    fraxotest::trigger(w.loadStateAction);
    if (currentDatasetPath != copy) {
        ADD_FAILURE() << "not opened: " << fraxotest::dialogs().transcript().toStdString();
        return false;
    }
    modelData().histories = definitions();
    w.setHistSamplingInterval(10);
    QString result = QStringLiteral("(none)");
    const auto c = QObject::connect(w.modelManager(), &ModelManager::runFinished, &w,
                                    [&](const QString& r) { result = r; });
    fraxotest::answerRunDialog(fixtureSpan(Example::HorizontalWellStage));
    fraxotest::trigger(w.startSimulationAction);
    const bool ended = fraxotest::waitFor([&] { return !w.modelManager()->isRunning(); }, 300000);
    QObject::disconnect(c);
    if (!ended || !result.isEmpty() || kernel().getGlobal() == nullptr) {
        ADD_FAILURE() << "run failed: " << result.toStdString() << fraxotest::dialogs().transcript().toStdString();
        return false;
    }
    done = true;
    return true;
}

// The running model's records, read through the history container.
std::vector<std::vector<double>> records() {
    std::vector<std::vector<double>> rows;
    const voduzavavedur::RunningModelView view = voduzavavedur::RunningModelView::of(kernel().facade());
    if (view.histories == nullptr) return rows;
    const qint32 n = view.histories->getRecordSize();
    for (qint32 r = 0; r < view.histories->getRecordCount(); ++r) {
        std::vector<double> row(std::size_t(n), 0.0);
        view.histories->getRecord(r, row.data(), n);
        rows.push_back(row);
    }
    return rows;
}

void expectClose(double actual, double expected, const std::string& what) {
    EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::abs(expected))) << what;
}

class HistoryChartTest : public PlotItemTest {
protected:
    void SetUp() override {
        PlotItemTest::SetUp();
        ASSERT_TRUE(runWithHistories());
        rows = records();
        ASSERT_GE(rows.size(), 3u);
        ASSERT_EQ(rows.front().size(), std::size_t(DefinitionCount + 1));
    }

    PlotItemsHistBase* chart(const QString& typeName) { return addAs<PlotItemsHistBase>(typeName); }

    std::vector<std::vector<double>> rows;
};

// Before a run, a chart added from the Control Panel's menu says why it draws nothing and what
// to do; pressing + in its Histories list with no history definitions offers the set-up page's
// History tab, with a number outside the list says so, and with a listed history adds the
// series, which the chart says a run will fill.
class HistoryChartBeforeRun : public PlotItemTest {
protected:
    void SetUp() override {
        PlotItemTest::SetUp();
        if (kernel().getGlobal() != nullptr) dropRunningModel();
        ASSERT_EQ(kernel().getGlobal(), nullptr);
        saved_ = modelData().histories;
    }
    void TearDown() override {
        modelData().histories = saved_;
        PlotItemTest::TearDown();
    }

    didodave::ControlSetItem* pane() const { return module->controlPanel()->itemPane(); }

    // Double-clicks the leaf of the Control Panel's menu with that text in its "History"
    // folder, as the user adds an item; the new chart, which the panel then shows.
    PlotItemsHistBase* addFromMenu(const QString& text) {
        didodave::PlotItemMenu* menu = pane()->menu();
        pane()->tabs()->setCurrentWidget(menu);
        QCoreApplication::processEvents();
        QList<QTreeWidgetItem*> found = menu->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        found.removeIf([](const QTreeWidgetItem* leaf) {
            return leaf->parent() == nullptr || leaf->parent()->text(0) != QStringLiteral("History");
        });
        if (found.size() != 1) {
            ADD_FAILURE() << text.toStdString() << ": " << found.size() << " menu entries";
            return nullptr;
        }
        if (found.first()->parent() != nullptr) found.first()->parent()->setExpanded(true);
        menu->scrollToItem(found.first());
        const QRect rect = menu->visualItemRect(found.first());
        const qsizetype before = page->plotItems().size();
        QTest::mouseClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
        QTest::mouseDClick(menu->viewport(), Qt::LeftButton, {}, rect.center());
        QCoreApplication::processEvents();
        if (page->plotItems().size() != before + 1) return nullptr;
        return dynamic_cast<PlotItemsHistBase*>(page->plotItems().last());
    }

    // The "Histories" list of the chart the panel shows.
    plotitems::LatticeAttributeWidgetHistory* historiesList() const {
        didodave::PlotItemAttributes* attributes = pane()->attributesOf(page);
        return attributes != nullptr ? attributes->box()->content()->findChild<plotitems::LatticeAttributeWidgetHistory*>(
                                           QStringLiteral("Histories"))
                                     : nullptr;
    }
    static void pressPlus(QWidget* row) {
        QTest::mouseClick(row->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly), Qt::LeftButton);
    }

    std::vector<History> saved_;
};

TEST_F(HistoryChartBeforeRun, TheChartSaysWhyItIsEmptyAndWhatToDo) {
    struct ReasonCase {
        const char* menuEntry;
        std::vector<History> histories;
        std::vector<int> series;
        const char* reason;
    };
    const ReasonCase cases[] = {
        {"Fluid Pressure", {}, {}, "The dataset defines no histories. Define them on the History tab of the set-up page"},
        {"Total Inflow", definitions(), {}, "The dataset defines no history that this chart shows. Define one on the "
                                            "History tab of the set-up page."},
        {"Fluid Pressure", definitions(), {}, "Add a history to the chart with its + in the Histories list of the "
                                              "Control Panel."},
        {"Fluid Pressure", definitions(), {FluidPressureAtCluster1},
         "The histories are recorded during a run: start the run to chart them."},
    };
    for (const ReasonCase& c : cases) {
        SCOPED_TRACE(std::string(c.menuEntry) + " / " + c.reason);
        modelData().histories = c.histories;
        PlotItemsHistBase* item = addFromMenu(QString::fromLatin1(c.menuEntry));
        ASSERT_NE(item, nullptr);
        for (int n : c.series) item->addHistory(quintptr(n));
        regenerate(*item);
        EXPECT_TRUE(item->chart().notice().startsWith(QString::fromLatin1(c.reason))) << item->chart().notice().toStdString();
        page->removePlotItem(item);
    }
    // The reason follows the definitions without a regeneration: it is taken when the chart is painted.
    modelData().histories.clear();
    PlotItemsHistBase* item = addFromMenu(QStringLiteral("Fluid Pressure"));
    ASSERT_NE(item, nullptr);
    regenerate(*item);
    modelData().histories = definitions();
    const QImage image = writeImage(*page, QStringLiteral("history-chart-before-definitions"));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(item->chart().notice().startsWith(QStringLiteral("Add a history"))) << item->chart().notice().toStdString();
    // The notice is painted in the chart (dark red text over the plotting area).
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (p.red() > 90 && p.green() < 40 && p.blue() < 40) ++red;
        }
    EXPECT_GT(red, 50);
}

TEST_F(HistoryChartBeforeRun, PlusWithoutDefinitionsOffersTheHistoryTab) {
    ZvGui* setup = window().setupPage();
    ASSERT_NE(setup, nullptr);
    QTabWidget* tabs = setup->form().mainTab;
    modelData().histories.clear();
    ASSERT_NE(addFromMenu(QStringLiteral("Fluid Pressure")), nullptr);
    plotitems::LatticeAttributeWidgetHistory* list = historiesList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getNumberOfContentItems(), 0);
    for (const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
        SCOPED_TRACE(answer == QMessageBox::Yes ? "Yes" : "No");
        tabs->setCurrentIndex(0);
        ASSERT_NE(tabs->currentWidget(), setup->form().tabHistory);
        fraxotest::dialogs().clear();
        fraxotest::dialogs().answerNext(answer);
        pressPlus(list);
        ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
        const auto& asked = fraxotest::dialogs().asked().front();
        EXPECT_EQ(asked.icon, QMessageBox::Question);
        EXPECT_EQ(asked.title, QStringLiteral("Histories"));
        EXPECT_TRUE(asked.text.startsWith(QStringLiteral("The dataset defines no histories"))) << asked.text.toStdString();
        EXPECT_TRUE(asked.text.endsWith(QStringLiteral("Show the History tab?"))) << asked.text.toStdString();
        EXPECT_EQ(tabs->currentWidget() == setup->form().tabHistory, answer == QMessageBox::Yes);
    }
}

TEST_F(HistoryChartBeforeRun, PlusAddsAListedHistoryAndRefusesANumberOutsideTheList) {
    modelData().histories = definitions();
    PlotItemsHistBase* item = addFromMenu(QStringLiteral("Fluid Pressure"));
    ASSERT_NE(item, nullptr);
    plotitems::LatticeAttributeWidgetHistory* list = historiesList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getNumberOfContentItems(), 1);  // the one fluid pressure history
    // The list's own plus and its entry's show the program's plus picture.
    const QImage plus = fraxotest::resourcePicture(":/PlotItem/Icons/plus.png", QSize(16, 16));
    ASSERT_FALSE(plus.isNull());
    for (QWidget* row : {static_cast<QWidget*>(list), list->getContentItem(0)}) {
        const auto* button = row->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32), plus);
    }

    // A typed number past the list: a message, no series.
    fraxotest::dialogs().clear();
    list->numberField()->setValue(DefinitionCount + 1);
    pressPlus(list);
    ASSERT_EQ(fraxotest::dialogs().asked().size(), 1u);
    EXPECT_EQ(fraxotest::dialogs().asked().front().text,
              QStringLiteral("There is no history %1: the dataset defines histories 1 to %2.")
                  .arg(DefinitionCount + 1)
                  .arg(DefinitionCount));
    EXPECT_EQ(item->chart().size(), 0);

    // The entry's + before a run: the series is there, the chart says a run fills it.
    fraxotest::dialogs().clear();
    pressPlus(list->getContentItem(0));
    EXPECT_TRUE(fraxotest::dialogs().asked().empty()) << fraxotest::dialogs().transcript().toStdString();
    ASSERT_EQ(item->chart().size(), 1);
    EXPECT_EQ(item->chart().getSeriesID(0), quint64(FluidPressureAtCluster1));
    regenerate(*item);
    EXPECT_TRUE(item->chart().series(0).points.isEmpty());
    EXPECT_EQ(item->chart().notice(), QStringLiteral("The histories are recorded during a run: start the run to chart them."));
}

// Conversions of the oil-field units as the model description's units define them.
const auto identity = [](double v) { return v; };
const auto psi = [](double pa) { return pa * 1.450377438972831e-4; };

struct SeriesCase {
    const char* type;
    int number;
    std::function<QString()> seriesName;
    std::function<double(double)> toField;
    const char* siLabel;
    const char* fieldLabel;
};

TEST_F(HistoryChartTest, SeriesHoldTheRecordedColumnsInEitherUnitSystem) {
    const auto cluster = [](const char* key) {
        return [key] { return modelData().clusterDisplayName(QString::fromLatin1(key), 0); };
    };
    const auto named = [](const char* text) { return [text] { return QString::fromLatin1(text); }; };
    const SeriesCase cases[] = {
        {"PlotItemsFluidPressureHistory", FluidPressureAtCluster1, named("1 Pressure at cluster 1"), psi,
         "FluidPressure History (Pa)", "FluidPressure History (psi)"},
        {"PlotItemsCrackHistory", Cracks, named("2 Cracks"), identity, "Cracks History (No. of cracks)",
         "Cracks History (No. of cracks)"},
        {"PlotItemClusterPressureHistory", PressureOfCluster2, cluster("1-1-2"), psi, "Cluster Pressure History (Pa)",
         "Cluster Pressure History (psi)"},
        {"PlotItemStageVolumeHist", VolumeOfStage1, named("5 Stage 1"), [](double m3) { return m3 * 35.31466672148859; },
         "Stage Volume History (m3)", "Stage Volume History (ft3)"},
        {"PlotItemFluidTimeStepHistory", FluidTimeStep, named("6 Fluid step"), [](double s) { return s / 60.0; },
         "Fluid Time Step History (secs)", "Fluid Time Step History (min)"},
        {"PlotItemsVelocityHistory", VelocityXAtCluster1, named("7 Velocity x"), [](double v) { return v * 3.28084; },
         "Velocity History (m/s)", "Velocity History (ft/s)"},
        {"PlotItemsClusterFlowRateHistory", FlowRateOfCluster1, cluster("1-1-1"),
         [](double q) { return q * 377.38864623; }, "Cluster Flow Rate History (m3/sec)",
         "Cluster Flow Rate History (Bbl/min)"},
    };
    for (const SeriesCase& c : cases) {
        SCOPED_TRACE(c.type);
        PlotItemsHistBase* item = chart(QString::fromLatin1(c.type));
        ASSERT_NE(item, nullptr);
        item->addHistory(quintptr(c.number));
        ASSERT_EQ(item->chart().size(), 1);
        EXPECT_EQ(item->chart().series(0).name, c.seriesName());
        EXPECT_EQ(item->chart().getSeriesID(0), quint64(c.number));
        for (const bool field : {false, true}) {
            UnitsSwitch units(field);
            regenerate(*item);
            const QVector<Chart::Point>& points = item->chart().series(0).points;
            ASSERT_EQ(std::size_t(points.size()), rows.size());
            for (const std::size_t r : {std::size_t(0), rows.size() / 2, rows.size() - 1}) {
                const double t = rows[r][0], v = rows[r][std::size_t(c.number)];
                expectClose(points[qsizetype(r)].x, field ? t / 60.0 : t, "time of record " + std::to_string(r));
                expectClose(points[qsizetype(r)].y, field ? c.toField(v) : v, "value of record " + std::to_string(r));
            }
            EXPECT_EQ(item->chart().yLabel(), QString::fromLatin1(field ? c.fieldLabel : c.siLabel));
            EXPECT_EQ(item->chart().xLabel(), field ? QStringLiteral("Time (min)") : QStringLiteral("Time (sec)"));
            EXPECT_DOUBLE_EQ(item->previousSampleTime(), rows.back()[0]);
        }
    }
}

TEST_F(HistoryChartTest, RecordedValuesVaryOverTheRun) {
    // The run really pumps: the time step and the first cluster's pressure are recorded as
    // changing values, so the series comparisons above compare more than zeros.
    double lo = rows.front()[PressureOfCluster1], hi = lo;
    for (const auto& row : rows) {
        lo = std::min(lo, row[PressureOfCluster1]);
        hi = std::max(hi, row[PressureOfCluster1]);
    }
    EXPECT_GT(hi, lo);
    EXPECT_GT(rows.back()[0], rows.front()[0]);
}

TEST_F(HistoryChartTest, AccelerationIsTheDifferenceQuotientOfTheVelocityRecords) {
    PlotItemsHistBase* item = chart(QStringLiteral("PlotItemsAccelerationHistory"));
    ASSERT_NE(item, nullptr);
    item->addHistory(VelocityXAtCluster1);
    item->addHistory(FluidPressureAtCluster1);  // a second series keeps its own previous values
    for (const bool field : {false, true}) {
        UnitsSwitch units(field);
        regenerate(*item);
        const double factor = field ? 3.280839895013123 : 1.0;
        for (int s = 0; s < 2; ++s) {
            const std::size_t column = s == 0 ? VelocityXAtCluster1 : FluidPressureAtCluster1;
            const QVector<Chart::Point>& points = item->chart().series(s).points;
            ASSERT_EQ(std::size_t(points.size()), rows.size());
            EXPECT_EQ(points[0].y, 0.0);
            for (std::size_t r = 1; r < rows.size(); ++r) {
                const double dt = rows[r][0] - rows[r - 1][0];
                const double expected = dt > 0.0 ? (rows[r][column] - rows[r - 1][column]) * factor / dt : 0.0;
                // Converting before differencing rounds at the scale of the values themselves.
                const double scale = dt > 0.0 ? (std::abs(rows[r][column]) + std::abs(rows[r - 1][column])) * factor / dt : 0.0;
                EXPECT_NEAR(points[qsizetype(r)].y, expected, 1e-9 * scale + 1e-12) << "record " << r;
            }
        }
    }
}

// The entries of a "Histories" panel: (title, text) per entry.
QList<QPair<QString, QString>> entries(const plotitems::LatticeAttributeWidgetHistory& panel) {
    QList<QPair<QString, QString>> out;
    for (int i = 0; i < panel.getNumberOfContentItems(); ++i) {
        auto* entry = qobject_cast<didodave::AttributeWidget*>(panel.getContentItem(i));
        auto* text = entry != nullptr ? entry->findChild<QLineEdit*>() : nullptr;
        out.append({entry != nullptr ? entry->title() : QString(), text != nullptr ? text->text() : QString()});
    }
    return out;
}

TEST_F(HistoryChartTest, HistoriesPanelOffersTheFittingHistoriesAndAddsAndRemovesSeries) {
    struct PanelCase {
        const char* type;
        QList<QPair<QString, QString>> expected;
    };
    const QString c1 = modelData().clusterDisplayName(QStringLiteral("1-1-1"), 0);
    const QString c2 = modelData().clusterDisplayName(QStringLiteral("1-1-2"), 0);
    const PanelCase cases[] = {
        {"PlotItemClusterPressureHistory", {{"3", c1}, {"4", c2}}},
        {"PlotItemStageVolumeHist", {{"5", "Stage 1"}}},
        {"PlotItemsVelocityHistory", {{"7", "Velocity x"}}},
        {"PlotitemsInflowHistory", {}},
    };
    for (const PanelCase& c : cases) {
        SCOPED_TRACE(c.type);
        PlotItemsHistBase* item = chart(QString::fromLatin1(c.type));
        ASSERT_NE(item, nullptr);
        QWidget content;
        item->addControls(&content);
        auto* panel = content.findChild<plotitems::LatticeAttributeWidgetHistory*>(QStringLiteral("Histories"));
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(entries(*panel), c.expected);
        if (c.expected.isEmpty()) continue;

        // The plus button of the last entry adds its history.
        auto* last = qobject_cast<didodave::AttributeWidget*>(panel->getContentItem(panel->getNumberOfContentItems() - 1));
        ASSERT_NE(last, nullptr);
        QTest::mouseClick(last->findChild<QToolButton*>(), Qt::LeftButton);
        ASSERT_EQ(item->chart().size(), 1);
        EXPECT_EQ(QString::number(item->chart().getSeriesID(0)), c.expected.back().first);

        // A typed number outside the description's list adds nothing.
        panel->numberField()->setValue(DefinitionCount + 1);
        QTest::mouseClick(panel->findChild<QToolButton*>(QString(), Qt::FindDirectChildrenOnly), Qt::LeftButton);
        EXPECT_EQ(item->chart().size(), 1);

        // The series' row removes it again.
        auto* series = content.findChild<didodave::AttributeWidget*>(QStringLiteral("Series"));
        ASSERT_NE(series, nullptr);
        ASSERT_EQ(series->getNumberOfContentItems(), 1);
        QToolButton* remove = nullptr;
        for (QToolButton* b : series->getContentItem(0)->findChildren<QToolButton*>())
            if (b->text() == QStringLiteral("-")) remove = b;
        ASSERT_NE(remove, nullptr);
        QTest::mouseClick(remove, Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(item->chart().size(), 0);
        EXPECT_EQ(series->getNumberOfContentItems(), 0);
    }
}

TEST_F(HistoryChartTest, ChosenStageDropsEarlierRecordsAndStartsTheTimeAxisThere) {
    // The example names one stage on every injection row, so its start is the last row's;
    // the second row is renamed for the test to give a stage that starts inside the run.
    auto& rates = modelData().boreholes.at(0).injectionRates;
    ASSERT_GE(rates.size(), 3u);
    const QString saved = rates[1].stageName;
    rates[1].stageName = QStringLiteral("Plateau");
    const double start = rates[1].startTime;
    ASSERT_GT(start, rows.front()[0]);
    ASSERT_LT(start, rows.back()[0]);

    PlotItemsHistBase* item = chart(QStringLiteral("PlotItemClusterPressureHistory"));
    ASSERT_NE(item, nullptr);
    item->addHistory(PressureOfCluster1);
    QWidget content;
    item->addControls(&content);
    auto* box = content.findChild<QComboBox*>(QStringLiteral("stageBox"));
    ASSERT_NE(box, nullptr);
    QStringList shown;
    for (int i = 0; i < box->count(); ++i) shown << box->itemText(i);
    // Ordered as texts are: capitals before "all".
    EXPECT_EQ(shown, QStringList({"Plateau", "Stage 1", "all"}));
    EXPECT_EQ(box->currentText(), QStringLiteral("all"));
    EXPECT_DOUBLE_EQ(item->stageTimes().value(QStringLiteral("Stage 1")), rates[2].startTime);

    box->setCurrentIndex(0);
    EXPECT_EQ(item->stage(), QStringLiteral("Plateau"));
    EXPECT_TRUE(item->needsRegeneration());
    regenerate(*item);
    QVector<Chart::Point> expected;
    for (const auto& row : rows)
        if (row[0] >= start) expected.append({row[0] - start, row[PressureOfCluster1]});
    const QVector<Chart::Point>& points = item->chart().series(0).points;
    ASSERT_EQ(points.size(), expected.size());
    ASSERT_FALSE(points.isEmpty());
    EXPECT_LT(points.size(), qsizetype(rows.size()));
    for (qsizetype i = 0; i < points.size(); ++i) {
        expectClose(points[i].x, expected[i].x, "time");
        expectClose(points[i].y, expected[i].y, "value");
    }
    EXPECT_TRUE(captionTexts(*item).contains(QStringLiteral("Current Stage: Plateau")));

    // Choosing the same stage again requests nothing.
    regenerate(*item);
    item->setStage(0);
    EXPECT_FALSE(item->needsRegeneration());
    rates[1].stageName = saved;
}

TEST_F(HistoryChartTest, ClusterSeriesShareOneColourAcrossCharts) {
    modelData().clusterColors.clear();
    const QString name = modelData().clusterDisplayName(QStringLiteral("1-1-1"), 0);
    PlotItemsHistBase* pressure = chart(QStringLiteral("PlotItemClusterPressureHistory"));
    PlotItemsHistBase* rate = chart(QStringLiteral("PlotItemsClusterFlowRateHistory"));
    ASSERT_TRUE(pressure != nullptr && rate != nullptr);
    rate->addHistory(FlowRateOfCluster1);  // a first series takes the palette's first colour
    rate->removeSeries(0);
    modelData().clusterColors.clear();

    pressure->addHistory(PressureOfCluster1);
    const QColor first = pressure->chart().series(0).color;
    ASSERT_TRUE(modelData().clusterColors.contains(name));
    const voduzavavedur::ClusterColor stored = modelData().clusterColors.value(name);
    EXPECT_EQ(QColor(stored.red, stored.green, stored.blue, stored.alpha), first);

    // The other chart's next palette colour differs, yet its series of the cluster takes the stored one.
    ASSERT_NE(Chart::paletteColor(1), first);
    rate->addHistory(FlowRateOfCluster1);
    EXPECT_EQ(rate->chart().series(0).color, first);

    // A colour the user gives one series reaches every chart and the description.
    pressure->onSeriesColorChanged(QColor(Qt::magenta), name);
    EXPECT_EQ(pressure->chart().series(0).color, QColor(Qt::magenta));
    EXPECT_EQ(rate->chart().series(0).color, QColor(Qt::magenta));
    EXPECT_EQ(modelData().clusterColors.value(name).green, 0);
    EXPECT_EQ(modelData().clusterColors.value(name).red, 255);

    // A stage chart names its series by number and stage and keeps the chart's colour.
    PlotItemsHistBase* stage = chart(QStringLiteral("PlotItemStageVolumeHist"));
    ASSERT_NE(stage, nullptr);
    stage->addHistory(VolumeOfStage1);
    EXPECT_EQ(stage->chart().series(0).color, Chart::paletteColor(0));
    EXPECT_FALSE(modelData().clusterColors.contains(stage->chart().series(0).name));
    modelData().clusterColors.clear();
}

TEST_F(HistoryChartTest, LegendNamesEverySeriesInItsColour) {
    PlotItemsHistBase* clusters = chart(QStringLiteral("PlotItemClusterPressureHistory"));
    PlotItemsHistBase* stages = chart(QStringLiteral("PlotItemStageVolumeHist"));
    ASSERT_TRUE(clusters != nullptr && stages != nullptr);
    clusters->addHistory(PressureOfCluster1);
    clusters->addHistory(PressureOfCluster2);
    stages->addHistory(VolumeOfStage1);
    const QList<CaptionLine> lines = caption(*clusters);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].text, QStringLiteral("Cluster Pressure History"));
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(lines[i + 1].text, clusters->chart().series(i).name);
        EXPECT_EQ(lines[i + 1].swatch, clusters->chart().series(i).color);
    }
    EXPECT_EQ(lines[3].text, QStringLiteral("Current Stage: all"));
    EXPECT_EQ(captionTexts(*stages), QStringList({"Stage Volume History", "5 Stage 1"}));
}

TEST_F(HistoryChartTest, SavedChartRestoresToTheSameBytes) {
    PlotItemsHistBase* item = chart(QStringLiteral("PlotItemClusterPressureHistory"));
    ASSERT_NE(item, nullptr);
    item->addHistory(PressureOfCluster2);
    item->addHistory(PressureOfCluster1);
    item->setStage(QStringLiteral("Stage 1"));
    item->regenerateStageList();
    std::unique_ptr<didodave::PlotItem> restored = roundTrip(*item);
    auto* copy = dynamic_cast<PlotItemsHistBase*>(restored.get());
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->chart().size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(copy->chart().series(i).name, item->chart().series(i).name);
        EXPECT_EQ(copy->chart().getSeriesID(i), item->chart().getSeriesID(i));
        EXPECT_EQ(copy->chart().series(i).color, item->chart().series(i).color);
    }
    EXPECT_EQ(copy->stage(), QStringLiteral("Stage 1"));
    EXPECT_EQ(copy->stageTimes(), item->stageTimes());
}

TEST_F(HistoryChartTest, SeriesBeyondTheRecordedColumnsShowAnErrorInsteadOfLines) {
    // A definition added to the description after the run has no recorded column.
    const std::vector<History> saved = modelData().histories;
    modelData().histories.push_back(definition(History::Cracks, QStringLiteral("late")));
    PlotItemsHistBase* item = chart(QStringLiteral("PlotItemsCrackHistory"));
    ASSERT_NE(item, nullptr);
    item->addHistory(Cracks);
    item->addHistory(quintptr(modelData().histories.size()));
    ASSERT_EQ(item->chart().size(), 2);
    regenerate(*item);
    EXPECT_TRUE(item->chart().series(0).points.isEmpty());
    EXPECT_TRUE(item->chart().series(1).points.isEmpty());
    EXPECT_EQ(item->chart().notice(), QStringLiteral("Invalid history data"));
    modelData().histories = saved;
    item->removeSeries(1);
    regenerate(*item);
    EXPECT_TRUE(item->chart().notice().isEmpty());
    EXPECT_EQ(std::size_t(item->chart().series(0).points.size()), rows.size());
}

TEST_F(HistoryChartTest, WithoutModelDescriptionNothingIsChartedOrAdded) {
    PlotItemsHistBase* item = chart(QStringLiteral("PlotItemsFluidPressureHistory"));
    ASSERT_NE(item, nullptr);
    NoModelDescription none;
    item->addHistory(FluidPressureAtCluster1);
    EXPECT_EQ(item->chart().size(), 0);
    regenerate(*item);
    EXPECT_EQ(item->chart().xLabel(), QStringLiteral("Time (s)"));
    EXPECT_EQ(item->chart().yLabel(), QStringLiteral("FluidPressure History (Pa)"));
    QWidget content;
    item->addControls(&content);
    auto* panel = content.findChild<plotitems::LatticeAttributeWidgetHistory*>(QStringLiteral("Histories"));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getNumberOfContentItems(), 0);
}

// Pixels inside area of the image within a small distance of the colour.
int pixelsOf(const QImage& image, const QRect& area, const QColor& color) {
    int n = 0;
    for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
        for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x) {
            const QColor p = image.pixelColor(x, y);
            if (std::abs(p.red() - color.red()) + std::abs(p.green() - color.green()) + std::abs(p.blue() - color.blue()) < 30)
                ++n;
        }
    return n;
}

TEST_F(HistoryChartTest, EveryChartPaintsItsSeriesIntoThePageImage) {
    struct ShotCase {
        const char* type;
        std::vector<int> numbers;
        const char* file;
    };
    const ShotCase cases[] = {
        {"PlotItemsFluidPressureHistory", {FluidPressureAtCluster1}, "history-fluid-pressure"},
        {"PlotItemClusterPressureHistory", {PressureOfCluster1, PressureOfCluster2}, "history-cluster-pressure"},
        {"PlotItemStageVolumeHist", {VolumeOfStage1}, "history-stage-volume"},
        {"PlotItemsAccelerationHistory", {VelocityXAtCluster1}, "history-acceleration"},
    };
    modelData().clusterColors.clear();
    // The pixels in the view port (the legend's swatches lie outside it) in the colour of each
    // series of a chart of the type with the given histories, its image written under file.
    const auto paintedPixels = [this](const char* type, const std::vector<int>& numbers, const QString& file) {
        std::vector<int> pixels;
        module->clearModule();
        page = module->createPlotPage(0, QString(), false);
        if (page == nullptr) return pixels;
        page->setActive();
        PlotItemsHistBase* item = chart(QString::fromLatin1(type));
        if (item == nullptr) return pixels;
        for (int n : numbers) item->addHistory(quintptr(n));
        const QImage image = writeImage(*page, file);
        const QRect port = page->layout().port.toPainter(image.height());
        if (image.isNull() || port.width() <= 100) return pixels;
        for (int i = 0; i < item->chart().size(); ++i) pixels.push_back(pixelsOf(image, port, item->chart().series(i).color));
        return pixels;
    };
    for (const ShotCase& c : cases) {
        SCOPED_TRACE(c.type);
        const std::vector<int> pixels = paintedPixels(c.type, c.numbers, QString::fromLatin1(c.file));
        ASSERT_EQ(pixels.size(), c.numbers.size());
        // A line of every series crosses the chart: many pixels in its colour.  Where a series
        // drawn later covers it (two clusters of equal pressure), it shows its line on a chart
        // of its own.
        for (std::size_t i = 0; i < pixels.size(); ++i) {
            if (pixels[i] > 150) continue;
            const std::vector<int> alone = paintedPixels(c.type, {c.numbers[i]}, QString::fromLatin1(c.file) + "-alone");
            ASSERT_EQ(alone.size(), 1u) << i;
            EXPECT_GT(alone[0], 150) << i << " (" << pixels[i] << " pixels beside the other series)";
        }
    }
}

TEST_F(HistoryChartTest, OilFieldValuesAndLabelsOfEveryConversion) {
    struct ConversionCase {
        const char* type;
        double si, field;
        const char* fieldLabel;
    };
    const ConversionCase cases[] = {
        {"PlotItemsFluidPressureHistory", 1000000.0, 145.0377438972831, "FluidPressure History (psi)"},
        {"PlotItemsFlowRateHistory", 0.01, 3.7738864623, "Flow Rate History (Bbl/min)"},
        {"PlotitemTotalVolumeHistory", 2.0, 70.62933344297718, "Total Volume History (ft3)"},
        {"PlotItemsTemperatureHistory", 20.0, 68.0, "Temperature History (F)"},
        {"PlotItemsTemperatureHistory", 100.0, 212.0, "Temperature History (F)"},
        {"PlotItemFluidTimeStepHistory", 90.0, 1.5, "Fluid Time Step History (min)"},
        {"PlotItemsViscosityHistory", 0.0025, 2.5, "Viscosity History"},
        {"PlotItemFluidSubStepCountHistory", 7.0, 7.0, "Fluid sub-step count"},
        {"PlotItemsCrackHistory", 12.0, 12.0, "Cracks History (No. of cracks)"},
        {"PlotItemClusterPressureHistory", 6894.757, 1.0, "Cluster Pressure History (psi)"},
        {"PlotItemClusterPlacedProppantHist", 10.0, 22.0462262, "Cluster Placed Proppant History (lb)"},
        {"PlotItemClusterAverageVelocityHistory", 1.0, 3.28084, "Cluster Average Velocity History (f/s)"},
        {"PlotItemsCalibForceHistory", 10.0, 2.248089, "Calibration Force (lbf)"},
        {"PlotItemApertureHistory", 0.0254, 1.0, "Aperture History (in)"},
        {"PlotItemStageRelUnbalVolHistory", 0.25, 0.25, "Stage Relative Unbalanced Volume History"},
        {"PlotItemStagePlacedProppantHist", 10.0, 22.0462262, "Stage Placed Proppant History (lb)"},
    };
    UnitsSwitch units(true);
    for (const ConversionCase& c : cases) {
        SCOPED_TRACE(c.type);
        PlotItemsHistBase* item = chart(QString::fromLatin1(c.type));
        ASSERT_NE(item, nullptr);
        regenerate(*item);  // takes the units switch
        ASSERT_TRUE(item->oilFieldUnits());
        EXPECT_NEAR(item->toOilField(&c.si), c.field, 1e-6 * std::abs(c.field));
        EXPECT_EQ(item->chart().yLabel(), QString::fromLatin1(c.fieldLabel));
    }
}

TEST_F(HistoryChartTest, StimulatedAreaKindsChartTheirOwnHistories) {
    struct KindCase {
        const char* type;
        int code;
        const char* name;
        const char* menu;
    };
    const KindCase cases[] = {
        {"PlotItemsStimulatedAreaHistoryTension", 20, "Stimulated Area Tension History", "History/Stimulated Area Tension"},
        {"PlotItemsStimulatedAreaHistoryShear", 21, "Stimulated Area Shear History", "History/Stimulated Area Shear"},
        {"PlotItemsStimulatedAreaHistoryTotal", 22, "Stimulated Area Total History", "History/Stimulated Area Total"},
    };
    for (const KindCase& c : cases) {
        SCOPED_TRACE(c.type);
        PlotItemsHistBase* item = chart(QString::fromLatin1(c.type));
        ASSERT_NE(item, nullptr);
        for (int code = 20; code <= 22; ++code) EXPECT_EQ(item->acceptsHistoryType(code), code == c.code) << code;
        EXPECT_EQ(item->displayName(), QString::fromLatin1(c.name));
        EXPECT_EQ(item->treeNames(), QStringList{QString::fromLatin1(c.menu)});
        EXPECT_EQ(item->chart().yLabel(), QString::fromLatin1(c.name));
        regenerate(*item);
        EXPECT_EQ(item->chart().yLabel(), QString::fromLatin1(c.name) + QStringLiteral(" (m2)"));
        // A clone is of the same kind.
        std::unique_ptr<didodave::PlotItem> copy(item->clone(nullptr));
        EXPECT_EQ(copy->typeName(), QString::fromLatin1(c.type));
    }
}

TEST(HistoryChartAxes, TicksFallOnRoundStepsInsideTheRange) {
    struct TickCase {
        double lo, hi;
        std::vector<double> expected;
    };
    const TickCase cases[] = {
        {0.0, 1.0, {0.0, 0.2, 0.4, 0.6, 0.8, 1.0}},
        {0.0013, 0.0041, {0.0015, 0.002, 0.0025, 0.003, 0.0035, 0.004}},
        {-250.0, 730.0, {-200.0, 0.0, 200.0, 400.0, 600.0}},
        {5.0, 5.0, {}},
    };
    for (const TickCase& c : cases) {
        const std::vector<double> t = Chart::ticks(c.lo, c.hi, 5);
        ASSERT_EQ(t.size(), c.expected.size()) << c.lo << " " << c.hi;
        for (std::size_t i = 0; i < t.size(); ++i) EXPECT_NEAR(t[i], c.expected[i], 1e-12) << i;
    }
    // A single value gets a span around it; a range widens to whole steps.
    EXPECT_EQ(Chart::axisRange(5.0, 5.0), std::make_pair(2.5, 7.5));
    EXPECT_EQ(Chart::axisRange(0.0, 0.0), std::make_pair(-1.0, 1.0));
    const auto [lo, hi] = Chart::axisRange(0.13, 0.91);
    EXPECT_NEAR(lo, 0.0, 1e-12);
    EXPECT_NEAR(hi, 1.0, 1e-12);
}

// After Reset model the pages still show the model a run would build, and a chart says why it
// is empty: the sketch of the model draws, the chart's series lose the reset model's lines and
// keep waiting for a run, and + in its Histories list adds a series.  Last in the program: the
// reset leaves no model for the tests above.
TEST_F(HistoryChartBeforeRun, AfterResetModelTheSketchDrawsAndAChartSaysWhyItIsEmpty) {
    ASSERT_TRUE(runWithHistories());
    didodave::PlotItem* sketch = add(QStringLiteral("PlotItemSketchModel"));
    ASSERT_NE(sketch, nullptr);
    PlotItemsHistBase* item = addFromMenu(QStringLiteral("Fluid Pressure"));
    ASSERT_NE(item, nullptr);
    plotitems::LatticeAttributeWidgetHistory* list = historiesList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->getNumberOfContentItems(), 1);
    pressPlus(list->getContentItem(0));
    ASSERT_EQ(item->chart().size(), 1);
    regenerate(*item);
    ASSERT_FALSE(item->chart().series(0).points.isEmpty()) << "the run's lines";

    fraxotest::dialogs().clear();
    fraxotest::dialogs().answerNext(QMessageBox::Yes);
    fraxotest::trigger(window().resetModelAction);
    ASSERT_EQ(kernel().getGlobal(), nullptr) << fraxotest::dialogs().transcript().toStdString();
    EXPECT_EQ(kernel().modelData(), &modelData()) << "the description stays with the kernel";

    regenerate(*sketch);
    EXPECT_GT(primitives(*sketch).quads + primitives(*sketch).triangles + primitives(*sketch).lines, 0)
        << "the model a run would build";
    regenerate(*item);
    ASSERT_EQ(item->chart().size(), 1);
    EXPECT_TRUE(item->chart().series(0).points.isEmpty());
    EXPECT_EQ(item->chart().notice(), QStringLiteral("The histories are recorded during a run: start the run to chart them."));
    item->removeSeries(0);
    ASSERT_EQ(item->chart().size(), 0);
    plotitems::LatticeAttributeWidgetHistory* after = historiesList();
    ASSERT_NE(after, nullptr);
    ASSERT_EQ(after->getNumberOfContentItems(), 1);
    pressPlus(after->getContentItem(0));
    EXPECT_EQ(item->chart().size(), 1) << "+ adds the series without a model";
    // The picture, for the eye.
    EXPECT_FALSE(writeImage(*page, QStringLiteral("history-chart-after-reset")).isNull());
}

}  // namespace histories_test
