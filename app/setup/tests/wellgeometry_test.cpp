// The well-trajectory editors driven as a user drives them: the trajectory table on the set-up
// page, the trajectory dialog with its station and stage tables, their record dialogs and
// refusals, and the build of selected trajectories into boreholes.
#include "setuptesting.h"

#include "datasetchanges.h"
#include "editwellgeometryitem.h"
#include "ui_wellbuilddlg.h"
#include "ui_wellgeometrydlg.h"
#include "ui_wellgeometrysegmentdlg.h"
#include "ui_wellstagedesigndlg.h"
#include "ui_zvgui.h"
#include "wellbuilddlg.h"
#include "wellgeometrydlg.h"
#include "wellgeometrysegmentdlg.h"
#include "wellgeosegmentitem.h"
#include "wellstagedesigndlg.h"
#include "wellstagedesignitem.h"
#include "zvgui.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "editresourcestagedlg.h"
#include "modeldata/modeldata.h"
#include "stagedesigndlg.h"
#include "studies/batchsimulation.h"
#include "ui_editresourcestagedlg.h"
#include "ui_stagedesigndlg.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

namespace wellgeometry_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Inclination comes before azimuth here, while the station table shows azimuth first. So
// station(200, 90, 90, 1.5) is measured depth 200, inclination 90, azimuth 90 and a true vertical
// depth of 1.5. Northing and easting keep whatever the struct starts with, so a test that needs
// them sets them afterwards.
TvdMdSegment station(double md, double inclination, double azimuth, double tvd = 0) {
    TvdMdSegment s;
    s.measuredDepth = md;
    s.inclination = inclination;
    s.azimuth = azimuth;
    s.trueVerticalDepth = tvd;
    return s;
}

// Expects variables named a, b and where in the scope it is used in. The member may be an indexed
// expression: SAME(segments[i].azimuth) compares that field on both sides, and a failure prints
// the text with the letter i, not the number. EXPECT rather than ASSERT lets one run report every
// differing field.
#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member
void expectSame(const WellGeometry& a, const WellGeometry& b, const std::string& where) {
    SAME(name);
    SAME(radius);
    SAME(usesGlobalCoordinate);
    SAME(built);
    SAME(locationEast);
    SAME(locationNorth);
    SAME(locationTop);
    // The loop indexes both vectors with a's size, so unequal sizes must stop here or b would be
    // read past its end. The ASSERT returns from this helper alone; the calling test carries on
    // with the failure recorded.
    ASSERT_EQ(a.segments.size(), b.segments.size()) << where;
    for (size_t i = 0; i < a.segments.size(); ++i) {
        SAME(segments[i].measuredDepth);
        SAME(segments[i].trueVerticalDepth);
        SAME(segments[i].azimuth);
        SAME(segments[i].inclination);
        SAME(segments[i].northing);
        SAME(segments[i].easting);
    }
    ASSERT_EQ(a.stages.size(), b.stages.size()) << where;
    for (qsizetype i = 0; i < a.stages.size(); ++i) {
        SAME(stages[i].stageName);
        SAME(stages[i].stageDesignName);
        SAME(stages[i].measuredDepth);
    }
}
void expectSame(const std::map<std::string, WellGeometry>& a, const std::map<std::string, WellGeometry>& b) {
    ASSERT_EQ(a.size(), b.size());
    // Both maps iterate in key order, so two iterators moving in step pair equal keys once the
    // sizes agree. The key is compared apart from the name inside the record, because a rename has
    // to change both.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        EXPECT_EQ(i->first, j->first);
        expectSame(i->second, j->second, i->first);
    }
}
#undef SAME

// A model with two stage designs on one cluster design and two trajectories: W1, a lateral
// heading east with two stages, and W2 without stations or stages.
struct Fixture {
    // The two stage designs are chosen to be told apart by their numbers: Wide has 2 clusters 20.0
    // apart, Tight has 3 clusters 7.5 apart. W1 uses one of each, so building it yields 2 + 3 = 5
    // clusters, the figure the build test counts on.
    Fixture() {
        ClusterDesign cd;
        cd.name = "CD";
        cd.cluster.radius = 2.0;
        // With these two switches on, the build test finds one joint and one pressure history for
        // each cluster. Turning either off changes the joint set and history totals expected
        // there.
        cd.installJoint = true;
        cd.installPressureHistory = true;
        model.clusterDesigns["CD"] = cd;
        for (const char* name : {"Wide", "Tight"}) {
            StageDesign sd;
            sd.name = name;
            sd.clusterCount = name[0] == 'W' ? 2 : 3;
            sd.clusterSpacing = name[0] == 'W' ? 20.0 : 7.5;
            sd.clusterDesignName = "CD";
            // Wide alone asks for variable resolution, which gives the stage table a yes row and a
            // no row to show. The domain numbers below are set on both designs all the same.
            sd.installVariableResolution = name[0] == 'W';
            sd.resolutionDomain.localResolution = 10.0;
            sd.resolutionDomain.length = 60.0;
            sd.resolutionDomain.thickness = 8.0;
            model.stageDesigns.insert(QString::fromLatin1(name), sd);
        }
        model.modelResolution = 100.0;
        WellGeometry w1;
        w1.name = "W1";
        w1.radius = 0.1;
        w1.locationEast = 10;
        w1.locationNorth = -20;
        w1.locationTop = 5;
        // Three stations make a borehole of two segments, one between each neighbouring pair. The
        // 1.5 on the middle station marks it, so a test can tell that it opened that row. The
        // stages at 50 and 250 lie one in each segment.
        w1.segments = {station(0, 90, 90), station(200, 90, 90, 1.5), station(400, 90, 90)};
        w1.stages = {StageMeasureDepth{"S1", "Wide", 50.0}, StageMeasureDepth{"S2", "Tight", 250.0}};
        model.wellGeometries["W1"] = w1;
        WellGeometry w2;
        w2.name = "W2";
        model.wellGeometries["W2"] = w2;
    }
    ModelData model;
};

// The page on the fixture's model, shown on the trajectory tab.
struct Page {
    // The page works on the caller's model through the pointer, so the model has to outlive it;
    // tests declare the model first for that reason. The trajectory tab is made current before the
    // page is shown, so that its table and buttons are visible when clicks are sent to them.
    explicit Page(ModelData* model) : page(model, {QStringLiteral("Default Model")}, nullptr) {
        page.resize(700, 600);
        page.form().mainTab->setCurrentWidget(page.form().tabClusters);
        setuptest::showAndWait(&page);
    }
    QTableView* view() { return page.form().wellGeometryTableView; }
    ZvGui page;
};

// Takes the column count from the view's model, so comparing the result with a literal list also
// checks how many columns there are.
QStringList rowTexts(QAbstractItemView* view, int row) {
    QStringList texts;
    for (int c = 0; c < view->model()->columnCount(); ++c) texts << cellText(view, row, c);
    return texts;
}

// The third trajectory has a lower-case name because std::map orders std::string keys by character
// code: W is 87 and a is 97, so a comes after W2, not before W1 as a case-blind sort would have
// it.
TEST(WellTrajectoryTable, ListsTrajectoriesInNameOrderOnThePage) {
    Fixture f;
    WellGeometry lower;
    lower.name = "a";
    f.model.wellGeometries["a"] = lower;
    Page p(&f.model);
    EXPECT_EQ(setuptest::headerTexts(p.view()),
              (QStringList{"Well Name", "Radius", "Origin-X", "Origin-Y", "Origin-Z", "# segments", "# stages"}));
    ASSERT_EQ(p.view()->model()->rowCount(), 3);
    EXPECT_EQ(rowTexts(p.view(), 0),
              (QStringList{"W1", "0.10000", "10.00000", "-20.00000", "5.00000", "3", "2"}));
    EXPECT_EQ(cellText(p.view(), 1, 0), QStringLiteral("W2"));
    EXPECT_EQ(cellText(p.view(), 2, 0), QStringLiteral("a"));
    // A cell cannot be edited in place, which leaves the dialog, with its name checks, as the way
    // to change a row.
    EXPECT_FALSE(p.view()->model()->index(0, 1).flags() & Qt::ItemIsEditable);
    // The unit switch keeps the headers and converts the numbers: a radius of 0.1 m is
    // 3.937 in, an origin 10 m east 32.808 ft.
    p.page.form().useFieldUnitsChk->click();
    EXPECT_EQ(setuptest::headerTexts(p.view()).at(1), QStringLiteral("Radius"));
    EXPECT_EQ(cellText(p.view(), 0, 1), QStringLiteral("3.93701"));
    EXPECT_EQ(cellText(p.view(), 0, 2), QStringLiteral("32.80840"));
    EXPECT_TRUE(p.page.wellGeometryTable().fieldUnits());
}

TEST(WellTrajectoryTable, AddsATrajectoryTypedThroughTheDialogs) {
    Fixture f;
    Page p(&f.model);
    // DatasetChanges is a single shared instance, so the spy is made after the page is up and
    // counts just what follows.
    QSignalSpy datasetChanged(&DatasetChanges::instance(), &DatasetChanges::changed);
    QStringList stageRow;
    // Each handler is set up before the click that opens its dialog, since that click does not
    // return until the modal dialog has closed. Handlers for inner dialogs are therefore set up
    // inside the outer handler, right before the button that needs them.
    whenModal<WellGeometryDlg>([&](WellGeometryDlg& d) {
        typeInto(d.form().nameEdt, QStringLiteral("North"));
        click(d.form().globalCordinateCkb);
        typeInto(d.form().radiusDsb, QStringLiteral("0.125"));
        typeInto(d.form().eastStartDsb, QStringLiteral("-15"));
        typeInto(d.form().northStartDsb, QStringLiteral("25.5"));
        typeInto(d.form().upStartDsb, QStringLiteral("-3"));
        // Two stations, the second above the first: they keep the order in which they came.
        for (const char* md : {"300", "120"}) {
            // A handler answers one dialog, so each pass of the loop sets up a new one before it
            // presses the add button again.
            whenModal<WellGeometrySegmentDlg>([md](WellGeometrySegmentDlg& s) {
                typeInto(s.form().measuredDepthDsb, QString::fromLatin1(md));
                typeInto(s.form().azimuthDsb, QStringLiteral("45"));
                typeInto(s.form().deviationDsb, QStringLiteral("30"));
                typeInto(s.form().tvDepthDsb, QStringLiteral("-7"));
                typeInto(s.form().northingDsb, QStringLiteral("-2.5"));
                typeInto(s.form().eastingDsb, QStringLiteral("4"));
                click(s.form().saveBt);
            });
            click(d.form().segmentAddBt);
        }
        whenModal<WellStageDesignDlg>([](WellStageDesignDlg& s) {
            // The first design of the map is chosen for a new stage.
            EXPECT_EQ(s.form().wellStageDesignCb->currentText(), QStringLiteral("Tight"));
            typeInto(s.form().stageNameEdt, QStringLiteral("First"));
            // Chosen by text because the map sorts its keys: Tight is at index 0 and Wide at 1,
            // although the fixture inserts Wide first.
            s.form().wellStageDesignCb->setCurrentIndex(s.form().wellStageDesignCb->findText(QStringLiteral("Wide")));
            typeInto(s.form().measureDepthDsb, QStringLiteral("150"));
            click(s.form().okBt);
        });
        click(d.form().stagesAddBt);
        // Copied out while the trajectory dialog is still open; its table is out of reach once the
        // outer click returns.
        stageRow = rowTexts(d.form().wellStageDesignTableView, 0);
        EXPECT_EQ(cellText(d.form().segmentTableView, 0, 0), QStringLiteral("300.000"));
        EXPECT_EQ(cellText(d.form().segmentTableView, 1, 0), QStringLiteral("120.000"));
        click(d.form().okBt);
    });
    click(p.page.form().addWellTrajectoryBt);

    // The stage itself stores just the first three values. The other seven are looked up in the
    // design Wide: cluster design CD, 2 clusters, spacing 20, variable resolution on, then the
    // domain's resolution 10, length 60 and thickness 8.
    EXPECT_EQ(stageRow, (QStringList{"First", "Wide", "150.000", "CD", "2", "20.000", "yes", "10.000", "60.000",
                                     "8.000"}));
    // The ASSERT comes before the call to at, which would throw if the trajectory had not been
    // stored under its typed name.
    ASSERT_EQ(f.model.wellGeometries.count("North"), 1u);
    WellGeometry expected;
    expected.name = "North";
    expected.usesGlobalCoordinate = true;
    expected.radius = 0.125;
    expected.locationEast = -15;
    expected.locationNorth = 25.5;
    expected.locationTop = -3;
    for (double md : {300.0, 120.0}) {
        // The arguments are inclination 30 and azimuth 45, the values typed into the deviation and
        // azimuth boxes in the opposite order. Different numbers make a swap of the two fields
        // show up.
        TvdMdSegment s = station(md, 30, 45, -7);
        s.northing = -2.5;
        s.easting = 4;
        expected.segments.push_back(s);
    }
    expected.stages = {StageMeasureDepth{"First", "Wide", 150.0}};
    expectSame(f.model.wellGeometries.at("North"), expected, "added");
    EXPECT_EQ(p.view()->model()->rowCount(), 3);
    // North sorts before W1, yet it stands in row 2: a new trajectory is appended to the table and
    // the name order comes back with a refresh.
    EXPECT_EQ(cellText(p.view(), 2, 0), QStringLiteral("North"));
    // One notice covers the whole addition. The two stations and the stage added inside the dialog
    // raise none of their own.
    EXPECT_EQ(datasetChanged.count(), 1);
    EXPECT_TRUE(p.page.wellGeometryTable().trajectoriesChanged());
}

TEST(WellTrajectoryTable, CancelLeavesTheStoredTrajectoryAsItWas) {
    Fixture f;
    Page p(&f.model);
    // A full copy by value, so later changes in the model cannot reach it.
    const auto before = f.model.wellGeometries;
    // Every field changed, a station added, a stage added, edited and cloned, another deleted.
    whenModal<WellGeometryDlg>([](WellGeometryDlg& d) {
        typeInto(d.form().nameEdt, QStringLiteral("Renamed"));
        typeInto(d.form().radiusDsb, QStringLiteral("9"));
        click(d.form().globalCordinateCkb);
        whenModal<WellGeometrySegmentDlg>([](WellGeometrySegmentDlg& s) {
            typeInto(s.form().measuredDepthDsb, QStringLiteral("999"));
            click(s.form().saveBt);
        });
        click(d.form().segmentAddBt);
        whenModal<WellStageDesignDlg>([](WellStageDesignDlg& s) {
            typeInto(s.form().stageNameEdt, QStringLiteral("Extra"));
            click(s.form().okBt);
        });
        click(d.form().stagesAddBt);
        // The second stage handler serves the double-click on row 0, which changes the depth of S1
        // from 50 to 77.
        whenModal<WellStageDesignDlg>([](WellStageDesignDlg& s) {
            typeInto(s.form().measureDepthDsb, QStringLiteral("77"));
            click(s.form().okBt);
        });
        setuptest::doubleClickRow(d.form().wellStageDesignTableView, 0);
        setuptest::clickRow(d.form().wellStageDesignTableView, 1);
        click(d.form().stagesCloneBt);
        click(d.form().stagesDeleteBt);
        // The fixture's 2 stages, plus Extra, plus the clone of row 1, less the deleted one, make
        // 3. This shows that the edits really took effect in the dialog before it is cancelled.
        EXPECT_EQ(d.form().wellStageDesignTableView->model()->rowCount(), 3);
        click(d.form().cancelBt);
    });
    setuptest::doubleClickRow(p.view(), 0, 3);
    // Stage edits reach the dialog's record at once, without waiting for OK, as the stages test
    // below shows. Unchanged stages here therefore mean that cancelling on the page keeps such
    // edits out of the model. Comparing the whole map also catches an entry stored under the new
    // name.
    expectSame(f.model.wellGeometries, before);
    EXPECT_EQ(rowTexts(p.view(), 0), (QStringList{"W1", "0.10000", "10.00000", "-20.00000", "5.00000", "3", "2"}));
    EXPECT_FALSE(p.page.wellGeometryTable().trajectoriesChanged());
}

TEST(WellTrajectoryTable, EditRenamesInPlaceAndWritesStationsBack) {
    Fixture f;
    Page p(&f.model);
    whenModal<WellGeometryDlg>([](WellGeometryDlg& d) {
        EXPECT_EQ(d.form().nameEdt->text(), QStringLiteral("W1"));
        // An exact comparison works because the spin box has enough decimals for 0.1;
        // QDoubleSpinBox rounds its value to the decimals it is set to show.
        EXPECT_EQ(d.form().radiusDsb->value(), 0.1);
        whenModal<WellGeometrySegmentDlg>([](WellGeometrySegmentDlg& s) {
            EXPECT_EQ(s.form().measuredDepthDsb->value(), 200.0);
            EXPECT_EQ(s.form().tvDepthDsb->value(), 1.5);
            typeInto(s.form().measuredDepthDsb, QStringLiteral("250"));
            click(s.form().saveBt);
        });
        setuptest::doubleClickRow(d.form().segmentTableView, 1, 2);
        // Cancelling a station's dialog after typing leaves the station.
        whenModal<WellGeometrySegmentDlg>([](WellGeometrySegmentDlg& s) {
            typeInto(s.form().measuredDepthDsb, QStringLiteral("-5"));
            click(s.form().cancelBt);
        });
        setuptest::doubleClickRow(d.form().segmentTableView, 0);
        typeInto(d.form().nameEdt, QStringLiteral("Zeta"));
        click(d.form().okBt);
    });
    setuptest::doubleClickRow(p.view(), 0);
    // The name is also the map key, so a rename has to remove the old entry and store the record
    // under the new key. Leaving W1 behind would turn the edit into a copy.
    EXPECT_EQ(f.model.wellGeometries.count("W1"), 0u);
    ASSERT_EQ(f.model.wellGeometries.count("Zeta"), 1u);
    const WellGeometry& z = f.model.wellGeometries.at("Zeta");
    EXPECT_EQ(z.name, "Zeta");
    ASSERT_EQ(z.segments.size(), 3u);
    // The first station still has depth 0, which shows that the -5 typed into the cancelled dialog
    // was dropped, while the saved 250 below it came through.
    EXPECT_EQ(z.segments[0].measuredDepth, 0.0);
    EXPECT_EQ(z.segments[1].measuredDepth, 250.0);
    EXPECT_EQ(z.stages.size(), 2);
    // The row keeps its place until the next refresh, which lists by name.
    EXPECT_EQ(cellText(p.view(), 0, 0), QStringLiteral("Zeta"));
    p.page.wellGeometryTable().refresh();
    // After the refresh the rows follow the map again: W2 sorts before Zeta, so the renamed
    // trajectory moves from row 0 to row 1.
    EXPECT_EQ(cellText(p.view(), 0, 0), QStringLiteral("W2"));
    EXPECT_EQ(cellText(p.view(), 1, 0), QStringLiteral("Zeta"));
}

struct NameCase {
    // Printed with failures. The generated test names use the case index instead, because gtest
    // accepts just letters, digits and underscores in them.
    const char* what;
    int editRow;          // the row (W1, W2) double-clicked; -1: Add
    const char* name;     // typed into the name field
    const char* message;  // empty: accepted
};

class WellTrajectoryNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(WellTrajectoryNames, AreCheckedBeforeAnythingIsWritten) {
    const NameCase& c = GetParam();
    Fixture f;
    Page p(&f.model);
    const auto before = f.model.wellGeometries;
    // The record of message boxes is shared, so it is emptied first and the count further down
    // belongs to this case alone.
    dialogs().clear();
    bool stayedOpen = false;
    whenModal<WellGeometryDlg>([&](WellGeometryDlg& d) {
        typeInto(d.form().nameEdt, QString::fromLatin1(c.name));
        typeInto(d.form().radiusDsb, QStringLiteral("0.3"));
        click(d.form().okBt);
        // Read right after the click on OK: a refused name leaves the dialog on screen with the
        // message already answered, an accepted one closes it.
        stayedOpen = d.isVisible();
        if (stayedOpen) {
            // The radius was the last field typed into, so finding the focus on the name field
            // shows that the refusal moved it there.
            EXPECT_EQ(d.focusWidget(), d.form().nameEdt) << c.what;
            // A refused dialog must still be closed, or the click that opened it would not return
            // and the test would hang.
            click(d.form().cancelBt);
        }
    });
    if (c.editRow >= 0)
        setuptest::doubleClickRow(p.view(), c.editRow);
    else
        click(p.page.form().addWellTrajectoryBt);

    if (*c.message != '\0') {
        EXPECT_TRUE(stayedOpen) << c.what;
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Invalid Entry"));
        EXPECT_EQ(dialogs().asked().front().text, QString::fromLatin1(c.message)) << c.what;
        // The radius of 0.3 was typed as well, so an unchanged model shows that the name is
        // checked before any other field is stored.
        expectSame(f.model.wellGeometries, before);
        EXPECT_EQ(p.view()->model()->rowCount(), 2);
    } else {
        EXPECT_FALSE(stayedOpen) << c.what;
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        ASSERT_EQ(f.model.wellGeometries.count(c.name), 1u) << c.what;
        // On the accepted edit of W1 as w1, the radius of 0.3 under the new key shows that the
        // edited record was stored there.
        EXPECT_EQ(f.model.wellGeometries.at(c.name).radius, 0.3);
    }
}

constexpr const char* kTakenOnEdit =
    "There is another Well Trajectory with the same name in the database.\nPlease enter a different name or quit.";
// Adding and editing compare names differently. An added w1 is accepted beside W1, since the
// letter case differs, but renaming W1 to w2 is refused because of W2. An edit does not clash with
// its own row, so W1 may become w1. The message for a taken name also differs: on add it starts
// with a sentence of its own.
INSTANTIATE_TEST_SUITE_P(
    Cases, WellTrajectoryNames,
    ::testing::Values(
        NameCase{"empty name", -1, "", "You must enter a Well Trajectory name"},
        NameCase{"empty name on edit", 0, "", "You must enter a Well Trajectory name"},
        NameCase{"a dash", -1, "W-3", "Well Trajectory name cannot contain character '-'"},
        NameCase{"a name taken, on add", -1, "W2",
                 "Unable to add entry. There is another Well Trajectory with the same name in the database.\n"
                 "Please enter a different name or quit."},
        NameCase{"another trajectory's name in other letter case, on edit", 0, "w2", kTakenOnEdit},
        NameCase{"a name differing only in case is new on add", -1, "w1", ""},
        NameCase{"its own name in other letter case on edit", 0, "w1", ""},
        NameCase{"blanks at the ends are kept", -1, " W3 ", ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST(WellTrajectoryTable, DeleteAndCloneActOnWholeRowsOnly) {
    Fixture f;
    Page p(&f.model);
    // A cell selected alone is not a selected row.
    p.view()->selectionModel()->select(p.view()->model()->index(0, 2), QItemSelectionModel::ClearAndSelect);
    click(p.page.form().deleteWellTrajectoryBt);
    click(p.page.form().cloneWellTrajectoryBt);
    EXPECT_EQ(f.model.wellGeometries.size(), 2u);
    // The size alone could stay at 2 if one row were deleted and another cloned, so the change
    // flag is checked too.
    EXPECT_FALSE(p.page.wellGeometryTable().trajectoriesChanged());

    setuptest::clickRow(p.view(), 0);
    click(p.page.form().cloneWellTrajectoryBt);
    ASSERT_EQ(f.model.wellGeometries.size(), 3u);
    ASSERT_EQ(p.view()->model()->rowCount(), 3);
    const QString cloneName = cellText(p.view(), 2, 0);
    // The clone's name holds the time of cloning, hence a pattern and not a fixed text. It also
    // contains dashes, which the dialog refuses in a typed name; cloning does not go through that
    // check.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^W1-\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d-clone$")).match(cloneName).hasMatch())
        << cloneName.toStdString();
    // Starting from W1 and replacing the name alone states the rule for a clone: every other
    // compared member, stations and stages included, is the same.
    WellGeometry expected = f.model.wellGeometries.at("W1");
    expected.name = cloneName.toStdString();
    expectSame(f.model.wellGeometries.at(cloneName.toStdString()), expected, "clone");

    // A trajectory that was built leaves its borehole behind when deleted.
    f.model.boreholes.resize(1);
    setuptest::clickRow(p.view(), 0);
    // The third argument adds the row to the selection and does not replace it. Rows 0 and 1 go
    // together, and the clone in row 2 has to survive the shift of row numbers while they are
    // removed.
    setuptest::clickRow(p.view(), 1, true);
    click(p.page.form().deleteWellTrajectoryBt);
    EXPECT_EQ(f.model.wellGeometries.size(), 1u);
    EXPECT_EQ(f.model.wellGeometries.count(cloneName.toStdString()), 1u);
    EXPECT_EQ(p.view()->model()->rowCount(), 1);
    EXPECT_EQ(f.model.boreholes.size(), 1u);
}

TEST(WellTrajectoryStations, CloneAppendsCopiesHighestRowFirstAndFieldUnitsRelabel) {
    Fixture f;
    WellGeometry& w = f.model.wellGeometries.at("W1");
    w.segments = {station(10, 1, 0), station(20, 2, 0), station(30, 3, 0), station(40, 4, 0), station(50, 5, 0)};
    // OK at the end of the first pass writes six stations into the record, so the second pass has
    // to start again from this copy.
    const std::vector<TvdMdSegment> stations = w.segments;
    for (bool fieldUnits : {false, true}) {
        WellGeometry& record = w;
        record.segments = stations;
        WellGeometryDlg d(&f.model, true, &record, fieldUnits, nullptr);
        setuptest::showAndWait(&d);
        const QString u = fieldUnits ? QStringLiteral("(ft)") : QStringLiteral("(m)");
        EXPECT_EQ(setuptest::headerTexts(d.form().segmentTableView),
                  (QStringList{"MD " + u, "Azimuth (deg.)", "Inclination (deg.)", "TVD " + u, "Northing " + u,
                               "Easting " + u}));
        // The radius is labelled in inches in field units, while the depths and the origin are in
        // feet.
        EXPECT_EQ(d.form().radiusLbl->text(), fieldUnits ? QStringLiteral("Radius (in)") : QStringLiteral("Radius (m)"));
        EXPECT_EQ(d.form().startLocationGb->title(), "Origin " + u);
        EXPECT_EQ(setuptest::headerTexts(d.form().wellStageDesignTableView).at(0),
                  fieldUnits ? QStringLiteral("Stage Name") : QStringLiteral("Name"));
        QStringList captions;
        whenModal<WellGeometrySegmentDlg>([&](WellGeometrySegmentDlg& s) {
            captions << s.form().measuredDepthLbl->text() << s.form().tvDepthLbl->text()
                     << s.form().northingLbl->text() << s.form().eastingLbl->text();
            // The boxes' ranges are the limits: inclination to 90, azimuth to 360, depth below 0.
            typeInto(s.form().deviationDsb, QStringLiteral("95"));
            typeInto(s.form().azimuthDsb, QStringLiteral("400"));
            typeInto(s.form().measuredDepthDsb, QStringLiteral("-12"));
            click(s.form().saveBt);
        });
        click(d.form().segmentAddBt);
        EXPECT_EQ(captions, (QStringList{"Depth " + u, "Depth " + u, "N/-S " + u, "E/-W " + u}));
        ASSERT_EQ(d.segmentTable().segments.size(), 6u);
        // Just the limit is asserted, because what a spin box holds after out-of-range typing
        // depends on how it treats the digit that goes too far. A negative measured depth is
        // within range and must arrive exactly.
        EXPECT_LE(d.segmentTable().segments[5].inclination, 90.0);
        EXPECT_LE(d.segmentTable().segments[5].azimuth, 360.0);
        EXPECT_EQ(d.segmentTable().segments[5].measuredDepth, -12.0);

        setuptest::clickRow(d.form().segmentTableView, 1);
        setuptest::clickRow(d.form().segmentTableView, 3, true);
        click(d.form().segmentCloneBt);
        ASSERT_EQ(d.segmentTable().segments.size(), 8u);
        // Rows 1 and 3 hold depths 20 and 40. Cloning runs from the highest selected row down, so
        // 40 lands at index 6 and 20 at index 7. Both passes expect the same figures, since this
        // dialog changes its labels with the unit and not its numbers.
        EXPECT_EQ(d.segmentTable().segments[6].measuredDepth, 40.0);
        EXPECT_EQ(d.segmentTable().segments[7].measuredDepth, 20.0);
        EXPECT_EQ(cellText(d.form().segmentTableView, 6, 0), QStringLiteral("40.000"));
        EXPECT_EQ(cellText(d.form().segmentTableView, 7, 0), QStringLiteral("20.000"));
        setuptest::clickRow(d.form().segmentTableView, 0);
        setuptest::clickRow(d.form().segmentTableView, 2, true);
        click(d.form().segmentDeleteBt);
        std::vector<double> depths;
        for (const auto& s : d.segmentTable().segments) depths.push_back(s.measuredDepth);
        // Before the delete the depths are 10, 20, 30, 40, 50, -12, 40, 20. Removing rows 0 and 2
        // takes out 10 and 30. Removing row 0 first and then the new row 2 would take 40 instead,
        // so the order of removal or an adjusted index matters.
        EXPECT_EQ(depths, (std::vector<double>{20, 40, 50, -12, 40, 20}));
        EXPECT_EQ(d.form().segmentTableView->model()->rowCount(), 6);
        // Until OK the record keeps its stations.
        EXPECT_EQ(record.segments.size(), 5u);
        click(d.form().okBt);
        EXPECT_EQ(record.segments.size(), 6u);
    }
}

TEST(WellTrajectoryStages, RefusalsMissingDesignsAndClones) {
    Fixture f;
    // A reference into the model's own map entry, which is also the record given to the dialog.
    // The checks below read it without pressing OK, because stage edits are written to the record
    // at once, unlike station edits.
    WellGeometry& w = f.model.wellGeometries.at("W1");
    w.stages.append(StageMeasureDepth{"Lost", "Gone", 300.0});
    WellGeometryDlg d(&f.model, true, &w, false, nullptr);
    setuptest::showAndWait(&d);
    QTableView* stages = d.form().wellStageDesignTableView;
    // A stage whose design the model lacks shows two cells.
    EXPECT_EQ(cellText(stages, 2, 0), QStringLiteral("Lost"));
    EXPECT_EQ(cellText(stages, 2, 1), QStringLiteral("Invalid stage design name"));
    EXPECT_EQ(cellText(stages, 2, 2), QString());

    struct Case {
        const char* name;
        bool chooseNoDesign;
        const char* title;  // empty: saved
        const char* text;
    };
    const Case cases[] = {
        {"", false, "Stage name", "Must have a valid name for 'stage name'"},
        {"Other", true, "Stage design name", "Must have a valid name for 'stage design name'"},
        {"S1", false, "", ""},  // a second stage of the same name is accepted
    };
    // The order of the cases matters. Each refusal leaves row 2 as Lost with the unknown design,
    // so the next dialog again opens with no design chosen. The accepted case replaces both and
    // has to come last, or the index check of -1 would fail.
    for (const Case& c : cases) {
        const QVector<StageMeasureDepth> before = w.stages;
        dialogs().clear();
        bool stayedOpen = false;
        whenModal<WellStageDesignDlg>([&](WellStageDesignDlg& s) {
            // The stage without a known design opens with no design chosen.
            EXPECT_EQ(s.form().wellStageDesignCb->currentIndex(), -1);
            typeInto(s.form().stageNameEdt, QString::fromLatin1(c.name));
            // Index 0 is Tight, which explains the 3 clusters and the no in the row once it is
            // saved. In the first case a design is chosen although the name is empty, so the
            // refusal can be due to the name alone.
            if (!c.chooseNoDesign) s.form().wellStageDesignCb->setCurrentIndex(0);
            click(s.form().okBt);
            stayedOpen = s.isVisible();
            if (stayedOpen) click(s.form().cancelBt);
        });
        setuptest::doubleClickRow(stages, 2);
        if (*c.title != '\0') {
            EXPECT_TRUE(stayedOpen) << c.text;
            ASSERT_EQ(dialogs().asked().size(), 1u);
            EXPECT_EQ(dialogs().asked().front().title, QString::fromLatin1(c.title));
            EXPECT_EQ(dialogs().asked().front().text, QString::fromLatin1(c.text));
            ASSERT_EQ(w.stages.size(), before.size());
            EXPECT_EQ(w.stages[2].stageName, QStringLiteral("Lost"));
            EXPECT_EQ(w.stages[2].stageDesignName, QStringLiteral("Gone"));
        } else {
            EXPECT_FALSE(stayedOpen);
            EXPECT_EQ(w.stages[2].stageName, QStringLiteral("S1"));
            EXPECT_EQ(w.stages[2].stageDesignName, QStringLiteral("Tight"));
            EXPECT_EQ(cellText(stages, 2, 1), QStringLiteral("Tight"));
            EXPECT_EQ(cellText(stages, 2, 4), QStringLiteral("3"));
            EXPECT_EQ(cellText(stages, 2, 6), QStringLiteral("no"));
        }
    }

    setuptest::clickRow(stages, 0);
    click(d.form().stagesCloneBt);
    ASSERT_EQ(w.stages.size(), 4);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^S1-\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d-clone$"))
                    .match(w.stages[3].stageName).hasMatch());
    // Rows 0 and 2 are both named S1 by now. The design Wide and the depth 50 show that the clone
    // was made from row 0, as row 2 has Tight.
    EXPECT_EQ(w.stages[3].stageDesignName, QStringLiteral("Wide"));
    EXPECT_EQ(w.stages[3].measuredDepth, 50.0);
    EXPECT_EQ(cellText(stages, 3, 0), w.stages[3].stageName);

    // Without stage designs no stage dialog opens.
    f.model.stageDesigns.clear();
    dialogs().clear();
    // The designs were removed after this dialog was opened, so the refusal shows that the model
    // is looked at when the button is pressed, not once at the start.
    click(d.form().stagesAddBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Stage design"));
    EXPECT_EQ(dialogs().asked().front().text,
              QStringLiteral("You must define 'Stage Design' records: select menu option 'Resources/Stage Design'"));
    EXPECT_EQ(w.stages.size(), 4);
}

// Answers the next build dialog: checks the name it offers, then types and ticks as given.
void answerBuild(const QString& offered, const QString& name, bool deleteBuilt, QStringList& seen, bool accept = true) {
    // The handler runs after this function has returned. Names and flags are therefore captured by
    // value, which copies the strings behind the reference parameters, while seen is captured by
    // reference and must live until the build has finished.
    whenModal<WellBuildDlg>([=, &seen](WellBuildDlg& b) {
        seen << b.form().nameEdt->text();
        EXPECT_EQ(b.form().nameEdt->text(), offered);
        EXPECT_TRUE(b.form().useMeasureDepthRb->isChecked());
        if (!accept) {
            click(b.form().cancelBt);
            return;
        }
        typeInto(b.form().nameEdt, name);
        if (deleteBuilt) click(b.form().deleteWellTrajectoryBuiltDataChk);
        click(b.form().okBt);
    });
}

TEST(WellTrajectoryBuild, BuildsCopiesLowerRowFirstAndRemovesBuiltItemsOnRequest) {
    Fixture f;
    // W3 is W1 with a single Tight stage, so its build adds 3 clusters to the 5 of W1, and the two
    // boreholes can be told apart by their counts.
    WellGeometry w3 = f.model.wellGeometries.at("W1");
    w3.name = "W3";
    w3.stages = {StageMeasureDepth{"T1", "Tight", 100.0}};
    f.model.wellGeometries["W3"] = w3;
    // A joint set, history and domain that a trajectory build made earlier, and one of each that the user made.
    auto* userSet = new JointSet;
    auto* builtSet = new JointSet;
    builtSet->fromWellTrajectoryBuild = true;
    // The flagged set stands first, so once it has been removed the user's set is expected at the
    // front. After the build, builtSet must not be used any more, because the second dialog's tick
    // takes it out of the model.
    f.model.jointSets = {builtSet, userSet};
    f.model.histories.resize(2);
    f.model.histories[0].fromWellTrajectory = true;
    f.model.resolutionSpecifications.resize(2);
    f.model.resolutionSpecifications[1].fromWellTrajectory = true;
    const auto before = f.model.wellGeometries;

    Page p(&f.model);
    QSignalSpy pageUpdates(&p.page.wellGeometryTable(), &EditWellGeometryItem::updateZvPage);
    // No whole row selected: a warning and nothing else.
    dialogs().clear();
    click(p.page.form().buildWellTrajectoryBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Atention: No rows selected"));
    EXPECT_EQ(dialogs().asked().front().text,
              QStringLiteral("You must select the well geometry rows that you want to process"));
    EXPECT_TRUE(f.model.boreholes.empty());

    // W1 (row 0) and W3 (row 2): W3's dialog comes first; a dash in the name is refused.
    QStringList seen;
    whenModal<WellBuildDlg>([&](WellBuildDlg& b) {
        seen << b.form().nameEdt->text();
        dialogs().clear();
        typeInto(b.form().nameEdt, QStringLiteral("H-3"));
        click(b.form().okBt);
        EXPECT_TRUE(b.isVisible());
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("Well Trajectory name cannot contain character '-'"));
        typeInto(b.form().nameEdt, QStringLiteral("H3"));
        typeInto(b.form().rotationDsb, QStringLiteral("360"));
        EXPECT_EQ(b.rotationAngle(), 360.0);
        typeInto(b.form().rotationDsb, QStringLiteral("-5"));
        // Typing -5 may leave different values depending on how the box handles the sign, so just
        // the lower limit is checked. The angle is then put back to 0 before the build.
        EXPECT_GE(b.rotationAngle(), 0.0);
        typeInto(b.form().rotationDsb, QStringLiteral("0"));
        click(b.form().okBt);
        // Set up at the end of the first handler, because the same run opens the dialog for W1 as
        // soon as this one has closed, with no further click from the test.
        answerBuild(QStringLiteral("W1"), QStringLiteral("H1"), true, seen);
    });
    setuptest::clickRow(p.view(), 0);
    setuptest::clickRow(p.view(), 2, true);
    click(p.page.form().buildWellTrajectoryBt);

    EXPECT_EQ(seen, (QStringList{"W3", "W1"}));
    ASSERT_EQ(f.model.boreholes.size(), 2u);
    EXPECT_EQ(f.model.boreholes[0].name, QStringLiteral("H3"));
    EXPECT_EQ(f.model.boreholes[1].name, QStringLiteral("H1"));
    // W1's three stations give two segments, from 0 to 200 and from 200 to 400.
    EXPECT_EQ(f.model.boreholes[1].segments.size(), 2u);
    // The page's borehole table follows the build.
    ASSERT_EQ(p.page.form().zvBoreholeTableView->model()->rowCount(), 2);
    EXPECT_EQ(cellText(p.page.form().zvBoreholeTableView, 1, 0), QStringLiteral("H1"));
    // The second dialog's tick removed every flagged item made before it, H3's cluster joints
    // among them: the user's joint set and H1's five cluster joints remain.  Cluster histories
    // are made unflagged, so only the flagged one goes: 1 + H3's 3 + H1's 5 remain.
    ASSERT_EQ(f.model.jointSets.size(), 6u);
    EXPECT_EQ(f.model.jointSets.front(), userSet);
    EXPECT_EQ(f.model.histories.size(), 9u);
    for (const auto& h : f.model.histories) EXPECT_FALSE(h.fromWellTrajectory);
    ASSERT_FALSE(f.model.resolutionSpecifications.empty());
    EXPECT_FALSE(f.model.resolutionSpecifications.front().fromWellTrajectory);
    // Still present and flagged, so the tick's removal ran before W1's own items were added. Done
    // after the build, it would have taken H1's joints and domain away as well.
    EXPECT_TRUE(f.model.resolutionSpecifications.back().fromWellTrajectory) << "H1's stage domain";
    // The page is told once for the whole run, not once per borehole.
    EXPECT_EQ(pageUpdates.count(), 1);
    // The trajectories themselves are not changed by a build.
    expectSame(f.model.wellGeometries, before);

    // A cancelled dialog goes on to the next row; with no build no page update follows.
    seen.clear();
    whenModal<WellBuildDlg>([&](WellBuildDlg& b) {
        seen << b.form().nameEdt->text();
        click(b.form().cancelBt);
        // With accept false the handler checks the offered name and cancels, so the empty name and
        // the tick flag passed here are not used. The offered name is W1 again, although the
        // borehole was built as H1: it comes from the trajectory.
        answerBuild(QStringLiteral("W1"), QString(), false, seen, false);
    });
    setuptest::clickRow(p.view(), 0);
    setuptest::clickRow(p.view(), 2, true);
    click(p.page.form().buildWellTrajectoryBt);
    EXPECT_EQ(seen, (QStringList{"W3", "W1"}));
    EXPECT_EQ(f.model.boreholes.size(), 2u);
    EXPECT_EQ(pageUpdates.count(), 1);
}

// A build run over a selection counts as a change of the table from its start, so the table's
// notice goes out even when every build dialog was cancelled; the dataset changes only with a
// borehole built.
TEST(WellTrajectoryBuild, ARunWithASelectionIsAChangeOfTheTableEvenWhenNothingIsBuilt) {
    Fixture f;
    Page p(&f.model);
    QSignalSpy datasetChanged(&DatasetChanges::instance(), &DatasetChanges::changed);
    whenModal<WellBuildDlg>([](WellBuildDlg& b) { click(b.form().cancelBt); });
    setuptest::clickRow(p.view(), 0);
    click(p.page.form().buildWellTrajectoryBt);
    EXPECT_TRUE(f.model.boreholes.empty());
    EXPECT_TRUE(p.page.wellGeometryTable().trajectoriesChanged());
    EXPECT_EQ(datasetChanged.count(), 0);
}

TEST(WellTrajectoryBuild, ButtonsLockWhileAModelExists) {
    Fixture f;
    Page p(&f.model);
    bool exists = true;
    // The callback captures the flag by reference, so setting exists to false below is seen the
    // next time the page asks. Both calls pass true, which shows that the callback's answer makes
    // the difference.
    p.page.setModelExists([&] { return exists; });
    p.page.onEnableSimulationVariables(true);
    EXPECT_FALSE(p.page.form().addWellTrajectoryBt->isEnabled());
    EXPECT_FALSE(p.page.form().buildWellTrajectoryBt->isEnabled());
    exists = false;
    p.page.onEnableSimulationVariables(true);
    EXPECT_TRUE(p.page.form().addWellTrajectoryBt->isEnabled());
    EXPECT_TRUE(p.page.form().buildWellTrajectoryBt->isEnabled());
    EXPECT_EQ(shapeName(0), QStringLiteral("Retangular"));
    EXPECT_EQ(shapeName(1), QStringLiteral("Cylinder"));
    EXPECT_EQ(shapeName(2), QStringLiteral("Triangular"));
    // Indexes on either side of 0 to 2 give an empty text, so a caller gets no shape name for an
    // unknown index.
    EXPECT_EQ(shapeName(3), QString());
    EXPECT_EQ(shapeName(-1), QString());
}

TEST(WellTrajectoryTable, WhatTheEditorsMakeIsWrittenAndReadBackMemberByMember) {
    QTemporaryDir dir;
    ModelData model;
    BatchSimulation batch;
    ASSERT_FALSE(
        loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &model, batch, nullptr).failed());
    // The subscript creates the entry if the loaded model has none, and the name is set to match
    // the key so that the stage dialog can find CD in its list.
    model.clusterDesigns["CD"].name = "CD";
    {
        // The inner block closes and destroys this dialog before the page is opened on the same
        // model. The new stage design is in the model without any OK on this outer dialog.
        EditResourceStageDlg stages(&model, false, nullptr);
        setuptest::showAndWait(&stages);
        whenModal<StageDesignDlg>([](StageDesignDlg& d) {
            typeInto(d.form().nameEdt, QStringLiteral("Three"));
            d.form().clusterDesignCb->setCurrentIndex(d.form().clusterDesignCb->findText(QStringLiteral("CD")));
            typeInto(d.form().noOfClustersSb, QStringLiteral("3"));
            typeInto(d.form().spacingBetweenClusterDsb, QStringLiteral("4.5"));
            typeInto(d.form().resolutionDsb, QStringLiteral("12.5"));
            click(d.form().dipDirUserInputRb);
            typeInto(d.form().dipDirDsb, QStringLiteral("75"));
            typeInto(d.form().numberOfResLayersSb, QStringLiteral("2"));
            typeInto(d.form().dimensionFactorDsb, QStringLiteral("1.5"));
            click(d.form().okBt);
        });
        click(stages.form().stagesAddBt);
    }
    ASSERT_TRUE(model.stageDesigns.contains("Three"));
    {
        Page p(&model);
        whenModal<WellGeometryDlg>([](WellGeometryDlg& d) {
            typeInto(d.form().nameEdt, QStringLiteral("Deviated"));
            // 0.075 has no exact binary form, so the exact comparison after reading back requires
            // the file to hold enough digits to give the same double again.
            typeInto(d.form().radiusDsb, QStringLiteral("0.075"));
            click(d.form().globalCordinateCkb);
            typeInto(d.form().eastStartDsb, QStringLiteral("1.25"));
            typeInto(d.form().upStartDsb, QStringLiteral("-2"));
            // Each row is measured depth, inclination and azimuth, in that order. The loop
            // variable below hides the helper function of the same name.
            const char* stations[][3] = {{"0", "0", "0"}, {"120.5", "35", "210"}, {"300", "88.5", "215.25"}};
            for (const auto& station : stations) {
                whenModal<WellGeometrySegmentDlg>([station](WellGeometrySegmentDlg& s) {
                    typeInto(s.form().measuredDepthDsb, QString::fromLatin1(station[0]));
                    typeInto(s.form().deviationDsb, QString::fromLatin1(station[1]));
                    typeInto(s.form().azimuthDsb, QString::fromLatin1(station[2]));
                    typeInto(s.form().northingDsb, QStringLiteral("-3.5"));
                    click(s.form().saveBt);
                });
                click(d.form().segmentAddBt);
            }
            // Toe is added at 280 before Heel at 150, so the comparison also shows that stages are
            // written and read in list order and not sorted by depth. No design is picked, which
            // leaves the one the dialog preselects.
            for (const char* name : {"Toe", "Heel"}) {
                whenModal<WellStageDesignDlg>([name](WellStageDesignDlg& s) {
                    typeInto(s.form().stageNameEdt, QString::fromLatin1(name));
                    typeInto(s.form().measureDepthDsb, name[0] == 'T' ? QStringLiteral("280") : QStringLiteral("150"));
                    click(s.form().okBt);
                });
                click(d.form().stagesAddBt);
            }
            click(d.form().okBt);
        });
        click(p.page.form().addWellTrajectoryBt);
        setuptest::clickRow(p.view(), 0);
        click(p.page.form().cloneWellTrajectoryBt);
    }
    // Deviated and its clone. The count also confirms that the loaded model brought no
    // trajectories of its own, on which the click on row 0 above relies. The clone carries a name
    // with colons and dashes through the file.
    ASSERT_EQ(model.wellGeometries.size(), 2u);

    const QString path = dir.filePath(QStringLiteral("edited.xml"));
    QFile file(path);
    ZvData2File writer(&model);
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    // A new, separate model, so the trajectories and stage designs compared below can have come
    // from the written file alone.
    ModelData reread;
    BatchSimulation rereadBatch;
    const DataFileReport report = loadDataFile(path, nullptr, &reread, rereadBatch, nullptr);
    ASSERT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
    expectSame(reread.wellGeometries, model.wellGeometries);
    // Checked before the subscripts below, because a subscript on a missing key creates a default
    // design and would turn a lost record into a list of confusing field differences.
    ASSERT_EQ(reread.stageDesigns.keys(), model.stageDesigns.keys());
    const StageDesign& a = reread.stageDesigns["Three"];
    const StageDesign& b = model.stageDesigns["Three"];
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.clusterCount, b.clusterCount);
    EXPECT_EQ(a.clusterDesignName, b.clusterDesignName);
    EXPECT_EQ(a.clusterSpacing, b.clusterSpacing);
    EXPECT_EQ(a.installVariableResolution, b.installVariableResolution);
    EXPECT_EQ(a.resolutionDomain.localResolution, b.resolutionDomain.localResolution);
    EXPECT_EQ(a.resolutionDomain.length, b.resolutionDomain.length);
    EXPECT_EQ(a.resolutionDomain.thickness, b.resolutionDomain.thickness);
    EXPECT_EQ(a.resolutionDomain.width, b.resolutionDomain.width);
    EXPECT_EQ(a.resolutionDomain.dipDirection, b.resolutionDomain.dipDirection);
    EXPECT_EQ(a.resolutionDipDirectionType, b.resolutionDipDirectionType);
    EXPECT_EQ(a.createResolutionLayers, b.createResolutionLayers);
    EXPECT_EQ(a.layerResolutionFactor, b.layerResolutionFactor);
    EXPECT_EQ(a.resolutionLayerCount, b.resolutionLayerCount);
    EXPECT_EQ(a.firstLayerDimension, b.firstLayerDimension);
    EXPECT_EQ(a.layerDimensionFactor, b.layerDimensionFactor);
    EXPECT_EQ(a.overrideWidth, b.overrideWidth);
    // And the values are those typed.
    EXPECT_EQ(b.resolutionDomain.dipDirection, 75.0);
    EXPECT_EQ(b.layerDimensionFactor, 1.5);
    EXPECT_EQ(model.wellGeometries.at("Deviated").segments[2].inclination, 88.5);
}

}  // namespace wellgeometry_test
