// The borehole editors driven through their widgets from the set-up page: the borehole table,
// the borehole dialog with its segment and injection-rate tables, the checks of Save, the lock
// while a model exists, and an edited dataset written and read back.
#include "setuptesting.h"

#include "clusterdlg.h"
#include "datasetchanges.h"
#include "injectionratedlg.h"
#include "injectionratehistguiitem.h"
#include "setuppictures.h"
#include "ui_clusterdlg.h"
#include "ui_injectionratedlg.h"
#include "ui_zvboreholedlg.h"
#include "ui_zvboreholesegmentdlg.h"
#include "ui_zvgui.h"
#include "zvboreholedlg.h"
#include "zvboreholeguiitem.h"
#include "zvboreholesegmentdlg.h"
#include "zvgui.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QFile>
#include <QIcon>
#include <QImage>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace borehole_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Needs a, b and where in scope and compares with exact equality, floating-point members included.
// The member's name is added to the message, so a failure reads like "reread borehole 0 segment 1:
// radius".
#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member
// The four overloads follow the nesting of the data: boreholes hold segments and injection rates,
// and segments hold clusters. A member that is not listed in them is not compared, so a new one
// has to be added here to be covered.
void expectSame(const Cluster& a, const Cluster& b, const std::string& where) {
    SAME(originEast); SAME(originNorth); SAME(originUp); SAME(radius); SAME(distanceFromSegmentStart);
    SAME(initializationType); SAME(pressureLossActive); SAME(perforationCount); SAME(perforationDiameter);
    SAME(perforationFactor); SAME(dischargeCoefficient); SAME(shape); SAME(cylinderLength); SAME(selectFluidNodes);
    SAME(jointSetIncludeList); SAME(stageName); SAME(cyclicTable);
}
void expectSame(const InjectionRate& a, const InjectionRate& b, const std::string& where) {
    SAME(startTime); SAME(finishTime); SAME(initialRate); SAME(finalRate); SAME(initialProppantConcentration);
    SAME(finalProppantConcentration); SAME(fluidVolume); SAME(fluidType); SAME(proppantType); SAME(proppantSize);
    SAME(stageName);
}
void expectSame(const Segment& a, const Segment& b, const std::string& where) {
    SAME(startEast); SAME(startNorth); SAME(startUp); SAME(endEast); SAME(endNorth); SAME(endUp);
    SAME(type); SAME(tunnelsPerLength); SAME(tunnelLength); SAME(tunnelPhasing); SAME(tunnelInitialOrientation);
    SAME(tunnelRadius); SAME(tunnelsPerPlane); SAME(vorstalActive); SAME(vorstalRemoveMaterial);
    SAME(vorstalCentralTunnelDistance); SAME(vorstalInclinedTunnelRadius); SAME(tunnelTipRadius); SAME(vorstalAngle);
    SAME(stageName); SAME(openHoleTopRadius); SAME(openHoleBottomRadius); SAME(measuredDepth);
    SAME(linerInstallInterface); SAME(linerInterfaceAperture); SAME(linerThickness); SAME(linerResolution);
    SAME(linerInstallCement); SAME(linerCementThickness);
    // The sizes are asserted before the loop so that the shorter list is not indexed past its end.
    // The assertion leaves only this function, and the caller goes on with its next comparison.
    ASSERT_EQ(a.clusters.size(), b.clusters.size()) << where;
    for (size_t i = 0; i < a.clusters.size(); ++i) expectSame(a.clusters[i], b.clusters[i], where + " cluster " + std::to_string(i));
}
// The id can be left out of the comparison, for boreholes that went through a data file.
void expectSame(const ZvBorehole& a, const ZvBorehole& b, const std::string& where, bool withId = true) {
    SAME(radius); SAME(pressure); SAME(injectionRate); SAME(usesGlobalCoordinate); SAME(name);
    if (withId) {
        SAME(id);
    }
    ASSERT_EQ(a.segments.size(), b.segments.size()) << where;
    for (size_t i = 0; i < a.segments.size(); ++i) expectSame(a.segments[i], b.segments[i], where + " segment " + std::to_string(i));
    ASSERT_EQ(a.injectionRates.size(), b.injectionRates.size()) << where;
    for (size_t i = 0; i < a.injectionRates.size(); ++i)
        expectSame(a.injectionRates[i], b.injectionRates[i], where + " rate " + std::to_string(i));
}
void expectSame(const std::vector<ZvBorehole>& a, const std::vector<ZvBorehole>& b, const std::string& where,
                bool withId = true) {
    ASSERT_EQ(a.size(), b.size()) << where;
    for (size_t i = 0; i < a.size(); ++i) expectSame(a[i], b[i], where + " borehole " + std::to_string(i), withId);
}
#undef SAME

// Only the stage, the times and the initial rate are set; the other members keep their defaults,
// which the tests then rely on in their expected values.
InjectionRate rate(const char* stage, double start, double finish) {
    InjectionRate r;
    r.stageName = QString::fromLatin1(stage);
    r.startTime = start;
    r.finishTime = finish;
    r.initialRate = 0.1;
    return r;
}

ZvBorehole borehole(const char* name, double radius) {
    ZvBorehole b;
    b.name = QString::fromLatin1(name);
    b.radius = radius;
    // Any value but 0 would do: the tests tell from it whether an edit kept the id or set it back
    // to 0. The three boreholes of the fixture share it.
    b.id = 4;
    Segment s;
    // A vertical segment, 100 long, going straight down from the origin. Its single cluster
    // belongs to stage S2.
    s.setEnds({0, 0, 0}, {0, 0, -100});
    s.linerThickness = 0.05;
    Cluster c;
    c.stageName = QStringLiteral("S2");
    s.clusters.push_back(c);
    b.segments.push_back(s);
    return b;
}

// Borehole B, at index 1, is the only one with a pressure and a schedule. Its two intervals join
// at 60 and end at 120, which the schedule tests use as the start of the next row.
struct Fixture {
    Fixture() {
        model.boreholes = {borehole("A", 0.1), borehole("B", 0.2), borehole("C", 0.3)};
        model.boreholes[1].pressure = 2.5;
        model.boreholes[1].injectionRates = {rate("S1", 0, 60), rate("S2", 60, 120)};
    }
    ModelData model;
};

// The page on its borehole tab; a model "exists" while modelExists is set, and the calls
// that reach the running model are recorded.
struct Page {
    // The callbacks below capture this, so a Page must stay where it was built. Its members
    // modelExists and applied are declared before the window, so they are ready before it is
    // constructed and still alive while it is destroyed.
    explicit Page(ModelData* model) : page(model, {QStringLiteral("Default Model")}, nullptr) {
        page.resize(700, 600);
        page.setModelExists([this] { return modelExists; });
        // Stands in for the running model: it records the arguments and does nothing else, so a
        // test can check both that a call was made and that none was.
        page.boreholeTable().runningModel.applyBoreholeInitCondition = [this](int id, double q, double p) {
            applied.push_back({id, q, p});
        };
        // The borehole buttons act only while this tab is in front, so it is selected before the
        // tests click them.
        page.form().mainTab->setCurrentWidget(page.form().tabClusters);
        page.form().tabBoreholeWidget->setCurrentWidget(page.form().boreholesTab);
        setuptest::showAndWait(&page);
    }
    QTableView* view() { return page.form().zvBoreholeTableView; }
    struct Applied {
        int id;
        double injectionRate;
        double pressure;
    };
    bool modelExists = false;
    std::vector<Applied> applied;
    ZvGui page;
};

// Collects the displayed texts of a row, so the tests compare what the user sees, with its
// rounding, and not the stored numbers.
QStringList rowTexts(QAbstractItemView* view, int row) {
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c) texts << cellText(view, row, c);
    return texts;
}

TEST(BoreholeTable, ListsTheBoreholesAsStoredInEitherUnitSystem) {
    Fixture f;
    Page p(&f.model);
    EXPECT_EQ(setuptest::headerTexts(p.view()), (QStringList{"name", "Segments", "Radius", "Pressure", "Injec Rate"}));
    ASSERT_EQ(p.view()->model()->rowCount(), 3);
    // Row 1 is borehole B: one segment, the radius with three decimals, and the pressure and the
    // constant rate with five.
    EXPECT_EQ(rowTexts(p.view(), 1), (QStringList{"B", "1", "0.200", "2.50000", "0.00000"}));
    // 0.2 m is 7.874 in and 2.5 Pa 0.00036 psi; switching back shows the metric numbers again.
    p.page.form().useFieldUnitsChk->click();
    EXPECT_EQ(rowTexts(p.view(), 1), (QStringList{"B", "1", "7.874", "0.00036", "0.00000"}));
    EXPECT_TRUE(p.page.boreholeTable().fieldUnits());
    p.page.form().useFieldUnitsChk->click();
    // Compared as texts, so a difference in the last bits after converting there and back does not
    // count.
    EXPECT_EQ(rowTexts(p.view(), 1), (QStringList{"B", "1", "0.200", "2.50000", "0.00000"}));
}

// Each handler is registered before the click that opens its dialog, because that click returns
// only when the dialog has closed. The handlers therefore nest in the same way as the dialogs:
// borehole, then segment and cluster, then injection rate.
TEST(BoreholeTable, AddsABoreholeTypedThroughTheNestedDialogs) {
    Fixture f;
    Page p(&f.model);
    QSignalSpy stagesChanged(&DatasetChanges::instance(), &DatasetChanges::stagesChanged);
    whenModal<ZvBoreholeDlg>([](ZvBoreholeDlg& d) {
        auto& ui = d.form();
        EXPECT_EQ(ui.nameEdt->text(), QString());
        EXPECT_EQ(ui.radiusDsb->value(), 0.2);
        EXPECT_EQ(ui.pressureDsb->value(), 0.0);
        // A new borehole starts with a constant injection rate, so the pressure box is locked and
        // the rate box is open.
        EXPECT_FALSE(ui.pressureDsb->isEnabled());
        EXPECT_TRUE(ui.injectionRateDsb->isEnabled());
        // With no schedule row there is nothing to move. The button is expected to open after the
        // first row has been added below.
        EXPECT_FALSE(ui.injectionRateUpBt->isEnabled());
        // The schedule's move buttons carry the set-up page's arrows.
        for (const auto& [button, path] : {std::pair{ui.injectionRateUpBt, setuppictures::kUp},
                                           std::pair{ui.injectionRateDownBt, setuppictures::kDown}}) {
            // Both pictures are drawn at the same size and converted to the same pixel format, so
            // only their content is compared.
            const QImage drawn = QIcon(QString::fromLatin1(path)).pixmap(16, 16).toImage();
            ASSERT_FALSE(drawn.isNull()) << path;
            EXPECT_EQ(button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                      drawn.convertToFormat(QImage::Format_ARGB32))
                << path;
        }
        typeInto(ui.nameEdt, QStringLiteral("New_1"));
        click(ui.globalCordinateCkb);
        typeInto(ui.radiusDsb, QStringLiteral("0.5"));
        // This constant rate is typed on purpose before the schedule row is added: the saved
        // borehole must hold 0, not 0.04.
        typeInto(ui.injectionRateDsb, QStringLiteral("0.04"));
        // A segment with one cluster: its casing starts as thick as a new borehole's 0.2.
        whenModal<ZvBoreholeSegmentDlg>([](ZvBoreholeSegmentDlg& s) {
            // The borehole's radius box already says 0.5 here, yet the segment dialog is expected
            // to open with the starting 0.2.
            EXPECT_EQ(s.form().linerThicknessLbDsb->value(), 0.2);
            typeInto(s.form().upEndDsb, QStringLiteral("-50"));
            typeInto(s.form().linerThicknessLbDsb, QStringLiteral("0.02"));
            whenModal<ClusterDlg>([](ClusterDlg& c) {
                typeInto(c.form().stageEdt, QStringLiteral("Z1"));
                // A distance of 20 along a segment that goes straight down from 0 must give the
                // cluster an up coordinate of -20, which the expected cluster below states.
                typeInto(c.form().distFromTopDsb, QStringLiteral("20"));
                click(c.form().saveBt);
            });
            click(s.form().clusterAddBt);
            click(s.form().saveBt);
        });
        click(ui.segmentAddBt);
        // The segment's own stage name stays empty, so the Z1 in this column comes from its
        // cluster.
        EXPECT_EQ(cellText(ui.hbBoreholeSegmentstableView, 0, 6), QStringLiteral("Z1"));
        whenModal<InjectionRateDlg>([](InjectionRateDlg& r) {
            typeInto(r.form().stageNameCb, QStringLiteral("Z1"));
            typeInto(r.form().endTimeDsb, QStringLiteral("90"));
            // A negative start rate is accepted and must reach the model with its sign.
            typeInto(r.form().startInjectionrateDsb, QStringLiteral("-0.5"));
            typeInto(r.form().endProppantConcDsb, QStringLiteral("120"));
            click(r.form().saveBt);
        });
        click(ui.injectionrateAddBt);
        // The first schedule row takes over from the constant rate, so the rate box locks.
        EXPECT_FALSE(ui.injectionRateDsb->isEnabled());
        EXPECT_TRUE(ui.injectionRateUpBt->isEnabled());
        click(ui.saveBt);
    });
    click(p.page.form().clusterAddBt);

    // An assertion, because index 3 is read below.
    ASSERT_EQ(f.model.boreholes.size(), 4u);
    // Only the members that were typed or filled in by the dialogs are set. The rest keep their
    // defaults, so the comparison also catches a member that the dialogs changed by accident.
    ZvBorehole expected;
    expected.name = QStringLiteral("New_1");
    expected.usesGlobalCoordinate = true;
    expected.radius = 0.5;
    expected.injectionRate = 0.0;  // a schedule replaces the constant rate
    Segment s;
    s.setEnds({0, 0, 0}, {0, 0, -50});
    s.linerThickness = 0.02;
    // The boxes' ranges: a zero bottom radius opens as the borehole's, the inclined-tunnel
    // angle starts at its lowest value.
    s.openHoleBottomRadius = 0.2;
    s.vorstalAngle = 0.1;
    Cluster c;
    c.stageName = QStringLiteral("Z1");
    c.distanceFromSegmentStart = 20;
    c.originUp = -20;
    c.radius = 0.2;
    s.clusters.push_back(c);
    expected.segments.push_back(s);
    InjectionRate r = rate("Z1", 0, 90);
    // The helper gives an initial rate of 0.1, which is replaced by the one typed above.
    r.initialRate = -0.5;
    r.finalProppantConcentration = 120;
    expected.injectionRates.push_back(r);
    expectSame(f.model.boreholes[3], expected, "added");
    EXPECT_EQ(rowTexts(p.view(), 3), (QStringList{"New_1", "1", "0.500", "0.00000", "0.00000"}));
    // One save gives one signal, although it brought in a cluster, a segment and a schedule row.
    EXPECT_EQ(stagesChanged.count(), 1);
    // No model exists in this test, so nothing may be sent to a running one.
    EXPECT_TRUE(p.applied.empty());
}

TEST(BoreholeTable, CancelAnywhereInTheChainLeavesTheModelAsItWas) {
    Fixture f;
    Page p(&f.model);
    // A full copy of the boreholes, ids included, to compare with after the dialogs have been
    // cancelled.
    const std::vector<ZvBorehole> before = f.model.boreholes;
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    whenModal<ZvBoreholeDlg>([](ZvBoreholeDlg& d) {
        auto& ui = d.form();
        EXPECT_EQ(ui.nameEdt->text(), QStringLiteral("B"));
        EXPECT_FALSE(ui.injectionRateDsb->isEnabled()) << "the schedule has rows";
        typeInto(ui.nameEdt, QStringLiteral("Renamed"));
        typeInto(ui.radiusDsb, QStringLiteral("0.7"));
        // A cluster added and saved inside a saved segment: still only the working copy.
        whenModal<ZvBoreholeSegmentDlg>([](ZvBoreholeSegmentDlg& s) {
            // The cluster is saved with its starting values. What matters here is only that the
            // segment's working copy gains a cluster.
            whenModal<ClusterDlg>([](ClusterDlg& c) { click(c.form().saveBt); });
            click(s.form().clusterAddBt);
            click(s.form().saveBt);
        });
        setuptest::doubleClickRow(ui.hbBoreholeSegmentstableView, 0);
        // The cluster count of the segment row goes from 1 to 2, so the nested saves did reach the
        // borehole dialog before it is cancelled.
        EXPECT_EQ(cellText(ui.hbBoreholeSegmentstableView, 0, 8), QStringLiteral("2"));
        setuptest::clickRow(ui.InjectionRateView, 0);
        // Deleting a rate and cloning a segment change the other lists of the working copy, so the
        // comparison after Cancel covers them too.
        click(ui.injectionrateDeleteBt);
        setuptest::clickRow(ui.hbBoreholeSegmentstableView, 0);
        click(ui.segmentCloneBt);
        click(ui.cancelBt);
    });
    setuptest::doubleClickRow(p.view(), 1);
    expectSame(f.model.boreholes, before, "after cancel");
    EXPECT_EQ(rowTexts(p.view(), 1), (QStringList{"B", "1", "0.200", "2.50000", "0.00000"}));
    // The signal only marks the dataset as changed; it does not mean that the model holds
    // different values.
    EXPECT_GE(changed.count(), 1) << "the radius and the cluster flag the dataset even so";

    whenModal<ZvBoreholeDlg>([](ZvBoreholeDlg& d) { click(d.form().cancelBt); });
    click(p.page.form().clusterAddBt);
    expectSame(f.model.boreholes, before, "after a cancelled add");
    EXPECT_EQ(p.view()->model()->rowCount(), 3);
}

TEST(BoreholeTable, RefusesABadNameOrRadiusAndChangesNothing) {
    struct Case {
        const char* name;
        const char* radius;
        const char* message;
        bool nameFocused;
    };
    // An empty message marks a case that must be accepted. The radius 0.000001 shows that the
    // limit is strictly above zero, and the last case shows that an empty name is allowed.
    const Case cases[] = {{"A-1", "0.3", "Borehole name cannot contain character '-'", true},
                          {"A_1", "0", "Borehole radius must be greater tham ZERO", false},
                          {"A_1", "0.000001", "", false},
                          {"", "0.3", "", false}};
    for (const Case& c : cases) {
        // The fixture and the page are built anew for every case, so an accepted edit cannot carry
        // over into the next one.
        Fixture f;
        Page p(&f.model);
        const std::vector<ZvBorehole> before = f.model.boreholes;
        // The record of messages is shared by the tests, so it is emptied before the count below
        // can be trusted.
        dialogs().clear();
        bool stayedOpen = false;
        bool nameFocused = false;
        whenModal<ZvBoreholeDlg>([&](ZvBoreholeDlg& d) {
            typeInto(d.form().nameEdt, QString::fromLatin1(c.name));
            typeInto(d.form().radiusDsb, QString::fromLatin1(c.radius));
            click(d.form().saveBt);
            // The visibility and the focus are noted straight after Save, since the dialog is gone
            // once the double click below returns.
            stayedOpen = d.isVisible();
            nameFocused = d.focusWidget() == d.form().nameEdt;
            // A refused dialog is still running and has to be closed here, or the double click
            // that opened it would not return. An accepted one has closed itself.
            if (stayedOpen) click(d.form().cancelBt);
        });
        setuptest::doubleClickRow(p.view(), 0);
        if (*c.message != '\0') {
            EXPECT_TRUE(stayedOpen) << c.message;
            ASSERT_EQ(dialogs().asked().size(), 1u) << c.message;
            EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid Entry"));
            EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.message));
            EXPECT_EQ(nameFocused, c.nameFocused) << c.message;
            expectSame(f.model.boreholes, before, c.message);
        } else {
            EXPECT_FALSE(stayedOpen) << c.name << c.radius;
            EXPECT_EQ(f.model.boreholes[0].name, QString::fromLatin1(c.name));
            // The typed text is parsed again for the expected value, so the exact comparison is
            // between two readings of the same decimal number.
            EXPECT_EQ(f.model.boreholes[0].radius, QString::fromLatin1(c.radius).toDouble());
            EXPECT_EQ(f.model.boreholes[0].id, 0) << "the model build numbers the boreholes again";
        }
    }
}

TEST(BoreholeTable, WhileAModelExistsLocksTheGeometryAndUpdatesTheRunningBorehole) {
    Fixture f;
    Page p(&f.model);
    p.modelExists = true;
    whenModal<ZvBoreholeDlg>([](ZvBoreholeDlg& d) {
        auto& ui = d.form();
        // The casts give the list a single element type, as the widgets are of different classes.
        for (QWidget* w : {static_cast<QWidget*>(ui.radiusDsb), static_cast<QWidget*>(ui.injectionRateDsb),
                           static_cast<QWidget*>(ui.segmentAddBt), static_cast<QWidget*>(ui.injectionrateAddBt),
                           static_cast<QWidget*>(ui.injectionRateUpBt)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // The name stays open to editing because it is not part of the geometry that the existing
        // model was built from.
        EXPECT_TRUE(ui.nameEdt->isEnabled());
        // Rows still open, with their fields locked; Save keeps the row as it was.
        whenModal<InjectionRateDlg>([](InjectionRateDlg& r) {
            EXPECT_FALSE(r.form().endTimeDsb->isEnabled());
            EXPECT_FALSE(r.form().stageNameCb->isEnabled());
            click(r.form().saveBt);
        });
        setuptest::doubleClickRow(ui.InjectionRateView, 1);
        whenModal<ZvBoreholeSegmentDlg>([](ZvBoreholeSegmentDlg& s) {
            EXPECT_FALSE(s.form().upEndDsb->isEnabled());
            EXPECT_FALSE(s.form().clusterAddBt->isEnabled());
            click(s.form().cancelBt);
        });
        setuptest::doubleClickRow(ui.hbBoreholeSegmentstableView, 0);
        typeInto(ui.nameEdt, QStringLiteral("Live"));
        click(ui.saveBt);
    });
    setuptest::doubleClickRow(p.view(), 1);
    // The single call comes from saving the borehole. The nested rate and segment dialogs were
    // closed before it and must not add calls of their own.
    ASSERT_EQ(p.applied.size(), 1u);
    EXPECT_EQ(p.applied[0].id, 4);
    // Borehole B has a schedule, so its constant rate is 0, while its pressure of 2.5 is passed on
    // unchanged.
    EXPECT_EQ(p.applied[0].injectionRate, 0.0);
    EXPECT_EQ(p.applied[0].pressure, 2.5);
    // While a model exists the id is kept, since it is how the running borehole is addressed.
    // Without a model the same save sets it to 0.
    EXPECT_EQ(f.model.boreholes[1].id, 4);
    EXPECT_EQ(f.model.boreholes[1].name, QStringLiteral("Live"));
    EXPECT_EQ(f.model.boreholes[1].injectionRates.size(), 2u);

    // A new borehole never reaches the running model.
    whenModal<ZvBoreholeDlg>([](ZvBoreholeDlg& d) { click(d.form().saveBt); });
    click(p.page.form().clusterAddBt);
    EXPECT_EQ(f.model.boreholes.size(), 4u);
    // The count is still the one from the edit above, so the added borehole sent nothing.
    EXPECT_EQ(p.applied.size(), 1u);
}

TEST(BoreholeTable, DeletesAndClonesWholeRowsHighestFirst) {
    Fixture f;
    Page p(&f.model);
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    setuptest::clickRow(p.view(), 0);
    // The third argument adds the row to the selection, which leaves rows 0 and 2 selected and row
    // 1 between them not.
    setuptest::clickRow(p.view(), 2, true);
    click(p.page.form().clusterCloneBt);
    ASSERT_EQ(f.model.boreholes.size(), 5u);
    // Row 2 is cloned before row 0, so the copy of C lands at index 3 and the copy of A at index
    // 4.
    EXPECT_EQ(f.model.boreholes[3].name, QStringLiteral("C"));
    EXPECT_EQ(f.model.boreholes[4].name, QStringLiteral("A"));
    // The comparison includes the id, so a clone carries the id of its source.
    expectSame(f.model.boreholes[4], f.model.boreholes[0], "clone");
    EXPECT_EQ(cellText(p.view(), 4, 0), QStringLiteral("A"));

    // The selection left by the clone is dropped first, so that only the two rows clicked next are
    // deleted.
    p.view()->clearSelection();
    setuptest::clickRow(p.view(), 0);
    setuptest::clickRow(p.view(), 2, true);
    click(p.page.form().clusterDeleteBt);
    // Of A, B, C, C, A the rows 0 and 2 go, which leaves B, C, A. Deleting row 0 first would have
    // shifted the rows and removed the wrong one.
    ASSERT_EQ(f.model.boreholes.size(), 3u);
    EXPECT_EQ(f.model.boreholes[0].name, QStringLiteral("B"));
    EXPECT_EQ(cellText(p.view(), 0, 0), QStringLiteral("B"));
    // One signal for the clone and one for the delete, although both worked on two rows.
    EXPECT_EQ(changed.count(), 2);

    // The buttons act only while the page shows the hydraulic-fracturing tab.
    p.page.form().mainTab->setCurrentIndex(0);
    // Every row is selected, so a delete that went through from the other tab would empty the
    // list.
    p.view()->selectAll();
    p.page.form().clusterDeleteBt->click();
    EXPECT_EQ(f.model.boreholes.size(), 3u);
}

TEST(BoreholeTable, ImportsTheBoreholesOfAnotherDataset) {
    Fixture f;
    Page p(&f.model);
    QSignalSpy changed(&p.page, &ZvGui::setChanged);
    dialogs().clear();
    // An empty file name is the answer of a user who cancels the file dialog.
    dialogs().answerFile(QString());
    click(p.page.form().clusterImportBt);
    EXPECT_EQ(f.model.boreholes.size(), 3u);
    EXPECT_EQ(changed.count(), 0) << "a cancelled file dialog imports nothing";

    dialogs().answerFile(setuptest::kernelTestData(QStringLiteral("complete.xml")));
    click(p.page.form().clusterImportBt);
    // The three boreholes of the fixture stay in front, and the imported one is appended as the
    // fourth.
    ASSERT_EQ(f.model.boreholes.size(), 4u);
    EXPECT_EQ(f.model.boreholes[3].name, QStringLiteral("Well A"));
    EXPECT_EQ(f.model.boreholes[3].segments[0].clusters.size(), 2u);
    EXPECT_EQ(rowTexts(p.view(), 3), (QStringList{"Well A", "1", "0.100", "2.50000", "0.08000"}));
    // The spy has been counting since before the cancelled import, so the total of 1 belongs to
    // the second one alone.
    EXPECT_EQ(changed.count(), 1);

    // Into a model in oil-field units the metric dataset's boreholes come in oil-field numbers:
    // 0.1 m is 3.937 in, 2.5 Pa 0.00036 psi and 0.08 m3/s 30.19109 bbl/min.
    p.page.form().useFieldUnitsChk->click();
    dialogs().answerFile(setuptest::kernelTestData(QStringLiteral("complete.xml")));
    click(p.page.form().clusterImportBt);
    ASSERT_EQ(f.model.boreholes.size(), 5u);
    EXPECT_EQ(rowTexts(p.view(), 4), (QStringList{"Well A", "1", "3.937", "0.00036", "30.19109"}));
    // Row 3 was stored in metric numbers and converted by the units switch, row 4 was converted
    // while it was imported. Both ways must show the same texts.
    EXPECT_EQ(rowTexts(p.view(), 3), rowTexts(p.view(), 4)) << "the first import, converted by the switch";
}

TEST(BoreholeTable, ImportKeepsTheWindowServedBetweenBoreholes) {
    // The window is served between the boreholes of an import, not only once the whole import
    // has ended: an event posted when the first row appears is handled before the last one.
    Fixture f;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("three.xml"));
    {
        // The file and its writer live in a block of their own, so the file is closed before the
        // import opens it. It holds the fixture's own three boreholes.
        QFile file(path);
        BatchSimulation batch;
        ZvData2File writer(&f.model);
        ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    }
    Page p(&f.model);
    dialogs().clear();
    dialogs().answerFile(path);
    std::size_t seen = 0;
    bool posted = false;
    QObject::connect(p.view()->model(), &QAbstractItemModel::rowsInserted, &p.page, [&] {
        // Only the first inserted row posts an event; without the flag the later rows would
        // overwrite the number that was seen.
        if (posted) return;
        posted = true;
        // A timer of zero fires when control next returns to the event loop. It then notes how
        // many boreholes the model holds at that moment.
        QTimer::singleShot(0, &p.page, [&] { seen = f.model.boreholes.size(); });
    });
    click(p.page.form().clusterImportBt);
    ASSERT_EQ(f.model.boreholes.size(), 6u) << dialogs().transcript().toStdString();
    // Delivers the timer if the import did not, so that a failure reports the real count of 6 and
    // not the initial 0.
    QCoreApplication::processEvents();
    // Three boreholes were there before, so 4 means that the event was handled after the first
    // import and before the second.
    EXPECT_EQ(seen, 4u) << "the event posted with the first imported row waited for the end of the import";
}

TEST(InjectionRateSchedule, AddsAfterTheLastRowAndRefusesAnIntervalThatDoesNotEnd) {
    Fixture f;
    f.model.boreholes[1].segments[0].stageName = QStringLiteral("S1");
    // Copies the S2 cluster within its own list, after which the first of the two is renamed. The
    // segment then has clusters S1 and S2 and is itself in stage S1.
    f.model.boreholes[1].segments[0].clusters.push_back(f.model.boreholes[1].segments[0].clusters[0]);
    f.model.boreholes[1].segments[0].clusters[0].stageName = QStringLiteral("S1");
    // The dialog is built directly on borehole index 1 with field units and an empty link to the
    // running model, so no page is needed.
    ZvBoreholeDlg d(true, &f.model, 1, true, nullptr, RunningModelLink{});
    setuptest::showAndWait(&d);
    auto& ui = d.form();
    EXPECT_EQ(setuptest::headerTexts(ui.InjectionRateView).at(1), QStringLiteral("Start time(min)"));
    EXPECT_EQ(ui.radiusLbl->text(), QStringLiteral("Radius (in)"));
    EXPECT_EQ(ui.pressureLbl->text(), QStringLiteral("Pressure (psi)"));
    EXPECT_EQ(ui.injectionRateLbl->text(), QStringLiteral("Injection rate (Bbl/min)"));
    QStringList offered;
    whenModal<InjectionRateDlg>([&](InjectionRateDlg& r) {
        for (int i = 0; i < r.form().stageNameCb->count(); ++i) offered << r.form().stageNameCb->itemText(i);
        // The last stored interval ends at 120, so a new row is offered that time as its start.
        EXPECT_EQ(r.form().startTimeDsb->value(), 120.0);
        EXPECT_EQ(r.form().endTimeDsb->value(), 0.0);
        EXPECT_EQ(r.form().startTimeLbl->text(), QStringLiteral("Start time (min)"));
        EXPECT_EQ(r.form().endProppantConcetrationLbl->text(), QStringLiteral("End proppant concetration (lbm/gal)"));
        dialogs().clear();
        // An end equal to the start is the edge case: 120 is not greater than 120, so Save has to
        // refuse.
        typeInto(r.form().endTimeDsb, QStringLiteral("120"));
        click(r.form().saveBt);
        EXPECT_TRUE(r.isVisible());
        // A plain condition and not an assertion, which would leave the handler here with the
        // dialog still open.
        if (dialogs().asked().size() == 1u) {
            EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Error"));
            EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("'Finish time' must be greater that 'Start Time'"));
        } else {
            ADD_FAILURE() << dialogs().transcript().toStdString();
        }
        typeInto(r.form().endTimeDsb, QStringLiteral("130"));
        // The stage box also takes a name that is not in its list.
        typeInto(r.form().stageNameCb, QStringLiteral("typed"));
        typeInto(r.form().startInjectionrateDsb, QStringLiteral("30"));
        click(r.form().saveBt);
    });
    click(ui.injectionrateAddBt);
    // S1 is the stage of both the segment and a cluster, yet it is offered once.
    EXPECT_EQ(offered, (QStringList{"S1", "S2"}));
    // A reference to the dialog's own rows, so the checks after the second edit below see that
    // edit's outcome without fetching them again.
    const auto& rows = d.injectionRateTable().rows;
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].stageName, QStringLiteral("typed"));
    EXPECT_EQ(rows[2].startTime, 120.0);
    EXPECT_EQ(rows[2].finishTime, 130.0);
    // The typed 30 is kept as it is, in the units of the dialog, with no conversion to metric.
    EXPECT_EQ(rows[2].initialRate, 30.0);
    EXPECT_EQ(f.model.boreholes[1].injectionRates.size(), 2u) << "the model waits for the borehole's Save";

    // A refused edit keeps the row as it was.
    whenModal<InjectionRateDlg>([](InjectionRateDlg& r) {
        // The first row starts at 0, so an end of 0 is refused. Cancel then has to leave the
        // stored 60 alone.
        typeInto(r.form().endTimeDsb, QStringLiteral("0"));
        click(r.form().saveBt);
        click(r.form().cancelBt);
    });
    setuptest::doubleClickRow(ui.InjectionRateView, 0);
    EXPECT_EQ(rows[0].finishTime, 60.0);
    EXPECT_EQ(cellText(ui.InjectionRateView, 0, 2), QStringLiteral("60.00000"));
}

TEST(InjectionRateSchedule, MovesTheHighestSelectedRowAndTellsWhenNothingIsSelected) {
    ModelData model;
    ZvBorehole b;
    b.name = QStringLiteral("W");
    // Stages with one letter make the order of the rows readable as a single word.
    for (const char* s : {"a", "b", "c", "d", "e"}) b.injectionRates.push_back(rate(s, 0, 1));
    model.boreholes.push_back(b);
    ZvBoreholeDlg d(true, &model, 0, false, nullptr, RunningModelLink{});
    setuptest::showAndWait(&d);
    auto& ui = d.form();
    // Reads the order from the stored rows, while shown below reads it from the table. Both are
    // checked after a move, since the two have to change together.
    const auto stages = [&] {
        QString out;
        for (const InjectionRate& r : d.injectionRateTable().rows) out += r.stageName;
        return out;
    };
    const auto shown = [&] {
        QString out;
        for (int r = 0; r < ui.InjectionRateView->model()->rowCount(); ++r) out += cellText(ui.InjectionRateView, r, 0);
        return out;
    };
    dialogs().clear();
    click(ui.injectionRateUpBt);
    click(ui.injectionRateDownBt);
    // With nothing selected, both buttons answer with a message and move nothing.
    ASSERT_EQ(dialogs().asked().size(), 2u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Move item up"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Please select a injection rate item to move up"));
    EXPECT_EQ(dialogs().asked()[1].text, QStringLiteral("Please select a injection rate item to move down"));

    setuptest::clickRow(ui.InjectionRateView, 1);
    setuptest::clickRow(ui.InjectionRateView, 3, true);
    click(ui.injectionRateDownBt);
    // Rows 1 and 3 are selected, but only the higher one moves: d at row 3 changes places with e,
    // and b stays.
    EXPECT_EQ(stages(), QStringLiteral("abced"));
    EXPECT_EQ(shown(), QStringLiteral("abced"));
    ui.InjectionRateView->clearSelection();
    setuptest::clickRow(ui.InjectionRateView, 1);
    setuptest::clickRow(ui.InjectionRateView, 3, true);
    click(ui.injectionRateUpBt);
    // Row 3 now holds e, which moves up past c to row 2. Again b stays where it is.
    EXPECT_EQ(stages(), QStringLiteral("abecd"));
    EXPECT_EQ(shown(), QStringLiteral("abecd"));
    // The selection follows the moved row, so a second click would move the same row on.
    EXPECT_EQ(d.injectionRateTable().selectedRows().contains(2), true);

    // At the ends nothing moves and nothing is said.
    ui.InjectionRateView->clearSelection();
    setuptest::clickRow(ui.InjectionRateView, 4);
    dialogs().clear();
    click(ui.injectionRateDownBt);
    ui.InjectionRateView->clearSelection();
    setuptest::clickRow(ui.InjectionRateView, 0);
    click(ui.injectionRateUpBt);
    EXPECT_EQ(stages(), QStringLiteral("abecd"));
    EXPECT_TRUE(dialogs().asked().empty());

    // Clone appends copies highest first; deleting every row frees the constant rate.
    setuptest::clickRow(ui.InjectionRateView, 1);
    setuptest::clickRow(ui.InjectionRateView, 3, true);
    click(ui.injectionrateCloneBt);
    // A plain click starts a new selection, so rows 1 and 3 are b and c here. The higher one is
    // copied first, which appends c and then b.
    EXPECT_EQ(stages(), QStringLiteral("abecdcb"));
    EXPECT_FALSE(ui.injectionRateDsb->isEnabled());
    ui.InjectionRateView->selectAll();
    click(ui.injectionrateDeleteBt);
    EXPECT_EQ(stages(), QString());
    // An empty schedule hands the borehole back to the constant rate, and the move buttons lock
    // again.
    EXPECT_TRUE(ui.injectionRateDsb->isEnabled());
    EXPECT_FALSE(ui.injectionRateUpBt->isEnabled());
}

TEST(BoreholeDataset, EditedBoreholesSurviveTheDataFileMemberByMember) {
    QTemporaryDir dir;
    ModelData model;
    BatchSimulation batch;
    ASSERT_FALSE(loadDataFile(setuptest::kernelTestData(QStringLiteral("complete.xml")), nullptr, &model, batch, nullptr)
                     .failed());
    // One borehole in the data set, so row 0 of the page is the one edited below.
    ASSERT_EQ(model.boreholes.size(), 1u);
    {
        Page p(&model);
        // The stored borehole: new radius, a cluster added to its segment, a schedule row added.
        whenModal<ZvBoreholeDlg>([](ZvBoreholeDlg& d) {
            typeInto(d.form().radiusDsb, QStringLiteral("0.15"));
            whenModal<ZvBoreholeSegmentDlg>([](ZvBoreholeSegmentDlg& s) {
                // Picks the segment type that is stored as 0, which is checked after the edit.
                click(s.form().boreholeRbt);
                whenModal<ClusterDlg>([](ClusterDlg& c) {
                    typeInto(c.form().stageEdt, QStringLiteral("Stage 3"));
                    typeInto(c.form().distFromTopDsb, QStringLiteral("12.5"));
                    click(c.form().iniPressureRb);
                    click(c.form().saveBt);
                });
                click(s.form().clusterAddBt);
                typeInto(s.form().linerThicknessLbDsb, QStringLiteral("0.05"));
                click(s.form().saveBt);
            });
            setuptest::doubleClickRow(d.form().hbBoreholeSegmentstableView, 0);
            whenModal<InjectionRateDlg>([](InjectionRateDlg& r) {
                typeInto(r.form().stageNameCb, QStringLiteral("Stage 3"));
                typeInto(r.form().endTimeDsb, QStringLiteral("600"));
                typeInto(r.form().endInjectionrateDsb, QStringLiteral("0.2"));
                click(r.form().saveBt);
            });
            click(d.form().injectionrateAddBt);
            click(d.form().saveBt);
        });
        setuptest::doubleClickRow(p.view(), 0);
        // The clone is taken after the edit, so the file holds two boreholes that both carry the
        // new values.
        setuptest::clickRow(p.view(), 0);
        click(p.page.form().clusterCloneBt);
    }
    ASSERT_EQ(model.boreholes.size(), 2u);
    // The stored segment has two clusters and the dialog added one. The assertion also guards the
    // index used below.
    ASSERT_EQ(model.boreholes[0].segments[0].clusters.size(), 3u);
    // Ordered along the segment: the stored 0 and 40 around the new 12.5.
    EXPECT_EQ(model.boreholes[0].segments[0].clusters[1].stageName, QStringLiteral("Stage 3"));
    EXPECT_EQ(model.boreholes[0].segments[0].type, 0);
    // One schedule row came from the file and one was added in the dialog.
    EXPECT_EQ(model.boreholes[0].injectionRates.size(), 2u);

    const QString path = dir.filePath(QStringLiteral("boreholes.xml"));
    QFile file(path);
    ZvData2File writer(&model);
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    // Read into an empty model, so everything compared below must have come from the written file.
    ModelData reread;
    BatchSimulation rereadBatch;
    ASSERT_FALSE(loadDataFile(path, nullptr, &reread, rereadBatch, nullptr).failed());
    // The id is the built model's number and is not kept in the file.
    expectSame(reread.boreholes, model.boreholes, "reread", false);
}

}  // namespace borehole_test
