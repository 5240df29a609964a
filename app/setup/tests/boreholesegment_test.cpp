// The borehole segment editors driven through their widgets: the checks of Save by segment
// type with their messages, the question about moved ends, the order of the clusters, the
// enable rules of types and liner, and the segment table's add, edit, delete and clone.
#include "setuptesting.h"

#include "clusterdlg.h"
#include "ui_clusterdlg.h"
#include "ui_zvboreholesegmentdlg.h"
#include "zvboreholesegmentdlg.h"
#include "zvboreholesegmentguiitem.h"

#include "modeldata/modeldata.h"

#include <QTableView>

#include <gtest/gtest.h>

namespace boreholesegment_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;
using Form = Ui::ZvBoreholeSegmentDlgClass;

// from and to are depths below the origin, counted downwards, so they are negated into up
// coordinates: vertical(0, 100) runs from up 0 to up -100. The wall of 0.05 is thinner than the
// 0.2 and 0.3 borehole radii used here, so an untouched segment passes the casing check of Save.
Segment vertical(double from, double to) {
    Segment s;
    s.setEnds({0, 0, -from}, {0, 0, -to});
    s.linerThickness = 0.05;
    return s;
}

// Sets just the distance and the stage name; the rest of the cluster keeps its defaults. Leaving
// out the stage gives a cluster with an empty stage name.
Cluster at(double distance, const char* stage = "") {
    Cluster c;
    c.distanceFromSegmentStart = distance;
    c.stageName = QString::fromLatin1(stage);
    return c;
}

// Works only where a, b and where are in scope. The member name is turned into text, so a failure
// names the field as well as the case.
#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member
// The fields are listed by hand: a field added to Segment goes unchecked until it is added here.
// Doubles are compared exactly, without a tolerance, and clusters by distance and stage name
// alone.
void expectSame(const Segment& a, const Segment& b, const std::string& where) {
    SAME(startEast); SAME(startNorth); SAME(startUp); SAME(endEast); SAME(endNorth); SAME(endUp);
    SAME(type); SAME(tunnelsPerLength); SAME(tunnelLength); SAME(tunnelPhasing); SAME(tunnelInitialOrientation);
    SAME(tunnelRadius); SAME(tunnelsPerPlane); SAME(vorstalActive); SAME(vorstalRemoveMaterial);
    SAME(vorstalCentralTunnelDistance); SAME(vorstalInclinedTunnelRadius); SAME(tunnelTipRadius); SAME(vorstalAngle);
    SAME(stageName); SAME(openHoleTopRadius); SAME(openHoleBottomRadius); SAME(measuredDepth);
    SAME(linerInstallInterface); SAME(linerInterfaceAperture); SAME(linerThickness); SAME(linerResolution);
    SAME(linerInstallCement); SAME(linerCementThickness);
    // The sizes must agree before the loop indexes both lists. A failure here returns from this
    // helper only, and the calling test runs on.
    ASSERT_EQ(a.clusters.size(), b.clusters.size()) << where;
    for (size_t i = 0; i < a.clusters.size(); ++i) {
        EXPECT_EQ(a.clusters[i].distanceFromSegmentStart, b.clusters[i].distanceFromSegmentStart) << where << i;
        EXPECT_EQ(a.clusters[i].stageName, b.clusters[i].stageName) << where << i;
    }
}
#undef SAME

// One attempt to save: enter fills in a freshly shown dialog, then Save must either pass or be
// refused with exactly this message.
struct Refusal {
    const char* what;
    // Handed to the dialog as its unit switch. It changes the unit named in the messages, such as
    // "per foot" instead of "per meter".
    bool fieldUnits;
    std::function<void(Form&)> enter;
    const char* message;  // empty: Save passes
    // A pointer to member rather than a widget, because every case builds its own dialog and the
    // table exists before any of them. Null means the focus is not checked.
    QWidget* Form::*focus;
};

TEST(BoreholeSegmentChecks, RefuseByTypeBeforeAnythingIsWritten) {
    ModelData model;
    // The bound for the open-hole cases. It is exclusive: a liner resolution of 20 is refused and
    // 19.5 passes.
    model.modelResolution = 20;
    // Brings the form to a tunnel segment that Save accepts; the number of tunnels keeps the value
    // the dialog opened with. A case then spoils one field, so the message can only come from that
    // field.
    auto tunnels = [](Form& f) {
        click(f.perforationTunnelsRbt);
        typeInto(f.perfTunnelLengthDsb, QStringLiteral("1"));
        typeInto(f.perfTunnelRadiusDsb, QStringLiteral("0.01"));
    };
    // Builds on the valid tunnel form and adds the two values under test. With "0" and "89" both
    // are out of range, yet only the distance is reported, which pins that it is checked before
    // the angle. An angle of 45 passes and 45.0001 does not.
    auto vorstal = [tunnels](const char* distance, const char* angle) {
        return [=](Form& f) {
            tunnels(f);
            click(f.vorstalDesignActiveCkb);
            typeInto(f.vorstalDistanceMainTunnelDsb, QString::fromLatin1(distance));
            typeInto(f.vorstalAngleDsb, QString::fromLatin1(angle));
        };
    };
    // The resolution is typed before the type changes, while the liner group is still enabled;
    // choosing open hole disables that group, but its value still counts in the check.
    auto openHole = [](const char* resolution) {
        return [=](Form& f) {
            typeInto(f.linerResolutionDsb, QString::fromLatin1(resolution));
            click(f.openHoleCompletionRbt);
            typeInto(f.openHoleTopRadiusDsb, QStringLiteral("0.1"));
        };
    };
    using W = QWidget * Form::*;
    // Each row starts from the same valid segment with a 0.05 casing. Together the rows cover the
    // tunnel, open-hole and liner checks, and several sit right on a limit: a casing of 0.2 in a
    // borehole of radius 0.2 is refused, so the wall must be strictly thinner.
    const Refusal cases[] = {
        {"no tunnels per metre", false, [tunnels](Form& f) { tunnels(f); typeInto(f.noTunnelsDsb, QStringLiteral("0")); },
         "Field 'Number of tunnels per meter' must have a value greater than 0", W(&Form::noTunnelsDsb)},
        {"no tunnels per foot", true, [tunnels](Form& f) { tunnels(f); typeInto(f.noTunnelsDsb, QStringLiteral("0")); },
         "Field 'Number of tunnels per foot' must have a value greater than 0", W(&Form::noTunnelsDsb)},
        {"tunnel length", false, [tunnels](Form& f) { tunnels(f); typeInto(f.perfTunnelLengthDsb, QStringLiteral("0")); },
         "Field 'Perforation Tunnel Length' must have a value greater than 0.0", W(&Form::perfTunnelLengthDsb)},
        {"tunnel radius", false, [tunnels](Form& f) { tunnels(f); typeInto(f.perfTunnelRadiusDsb, QStringLiteral("0")); },
         "Field 'Perforation Tunnel Radius' must have a value greater than 0.0", W(&Form::perfTunnelRadiusDsb)},
        {"inclined-tunnel distance", false, vorstal("0", "89"),
         "Field 'Vorstal Distance from central tunnel' must have a value greater than 0.0",
         W(&Form::vorstalDistanceMainTunnelDsb)},
        {"angle above the largest", false, vorstal("1", "45.0001"),
         "Field 'Vorstal Angle' must have a value less than 45 degrees", W(&Form::vorstalAngleDsb)},
        {"angle at the largest", false, vorstal("1", "45"), "", nullptr},
        {"open hole at the model resolution", false, openHole("20"),
         "Field 'Liner Resolution (cm)' must have a value less than the model resolution size (20)",
         nullptr},  // the box sits in the disabled liner group and cannot take the focus
        {"open hole below the model resolution", false, openHole("19.5"), "", nullptr},
        {"casing as thick as the borehole", false,
         [](Form& f) { typeInto(f.linerThicknessLbDsb, QStringLiteral("0.2")); },
         "Field 'Casing wall thickness (m)' must have a value less than the borehole radius (0.2)",
         W(&Form::linerThicknessLbDsb)},
        {"cement as thick as the borehole", true,
         [](Form& f) { click(f.linerInstallCementChk); typeInto(f.linerCementThicknessLbDsb, QStringLiteral("0.25")); },
         "Field 'Cement Thickness (in)' must have a value less than the borehole radius (0.2)",
         W(&Form::linerCementThicknessLbDsb)},
        {"interface without aperture", false, [](Form& f) { click(f.linerInstallInterfaceChk); },
         "Field 'Interface Aperture (m)' must have a value greater than 0.0", W(&Form::linerInterfaceApertureDsb)},
        {"cement without thickness", false, [](Form& f) { click(f.linerInstallCementChk); },
         "Field 'Cement Thickness (m)' must have a value greater than 0.0", W(&Form::linerCementThicknessLbDsb)},
        {"interface of a liner without wall", false,
         [](Form& f) {
             // The interface is ticked while the wall is still 0.05 and the box can be clicked.
             // Setting the wall to 0 then disables the liner options, and Save no longer asks for
             // the aperture it demands in the case "interface without aperture".
             click(f.linerInstallInterfaceChk);
             typeInto(f.linerThicknessLbDsb, QStringLiteral("0"));
             EXPECT_FALSE(f.linerInstallInterfaceChk->isEnabled());
             EXPECT_FALSE(f.linerInstallCementChk->isEnabled());
             EXPECT_FALSE(f.linerInterfaceApertureDsb->isEnabled());
             EXPECT_FALSE(f.linerCementThicknessLbl->isEnabled());
         },
         "", nullptr},
    };
    // The dialog takes the radius by address, so it is declared outside the loop and outlives
    // every dialog. The same 0.2 appears in the expected messages.
    const double radius = 0.2;
    for (const Refusal& c : cases) {
        Segment segment = vertical(0, 100);
        // Copied before the dialog gets a pointer to the segment, so the comparison at the end
        // shows that a refused Save wrote nothing.
        const Segment before = segment;
        // The first argument leaves the ends and the cluster list editable; false locks them, as
        // the test of the offered types shows further down.
        ZvBoreholeSegmentDlg d(true, &model, &segment, &radius, c.fieldUnits, nullptr);
        setuptest::showAndWait(&d);
        c.enter(d.form());
        // Drops whatever was recorded while the form was filled in, so the count below covers only
        // what Save itself raises.
        dialogs().clear();
        click(d.form().saveBt);
        if (*c.message == '\0') {
            EXPECT_EQ(d.result(), QDialog::Accepted) << c.what << dialogs().transcript().toStdString();
            EXPECT_TRUE(dialogs().asked().empty()) << c.what;
            continue;
        }
        EXPECT_TRUE(d.isVisible()) << c.what;
        // Save stops at the first failed check, so one message is expected even when several
        // fields are wrong. The assert also guards the index 0 below and ends the whole test, with
        // its remaining cases, if nothing was asked.
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid Entry")) << c.what;
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.message)) << c.what;
        if (c.focus != nullptr) {
            EXPECT_EQ(d.focusWidget(), d.form().*c.focus) << c.what;
        }
        expectSame(segment, before, c.what);
    }
}

TEST(BoreholeSegmentChecks, AskBeforeMovingTheEndsOfASegmentWithClusters) {
    ModelData model;
    const double radius = 0.2;
    Segment segment = vertical(0, 100);
    // Deliberately out of order, with letters that follow the distances, so that sorting is
    // visible: 30, 10, 20 must become 10, 20, 30.
    segment.clusters = {at(30, "c"), at(10, "a"), at(20, "b")};
    ZvBoreholeSegmentDlg d(true, &model, &segment, &radius, false, nullptr);
    setuptest::showAndWait(&d);
    typeInto(d.form().upEndDsb, QStringLiteral("-150"));
    dialogs().clear();
    // The answer is queued before the click because the question appears while the click is still
    // being handled.
    dialogs().answerNext(QMessageBox::Cancel);
    click(d.form().saveBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("SEGMENT START and/or END location have changed!"));
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("The existing cluster(s) location for this segment may need to be updated.\nPress 'Save'   "
                             "to accept the segment change or \nPress 'Cancel' to return to the dialog."));
    EXPECT_TRUE(d.isVisible());
    // Cancel returns to the dialog without touching the segment: the typed -150 stays in the box
    // only.
    EXPECT_EQ(segment.endUp, -100.0);
    EXPECT_EQ(segment.clusters[0].stageName, QStringLiteral("c")) << "the order waits for Save";

    // Nothing is typed again; the second Save picks up the -150 left in the form by the cancelled
    // one.
    dialogs().answerNext(QMessageBox::Save);
    click(d.form().saveBt);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_EQ(segment.endUp, -150.0);
    ASSERT_EQ(segment.clusters.size(), 3u);
    // An accepted Save sorts the clusters by distance. The distances themselves are not adjusted
    // to the longer segment.
    EXPECT_EQ(segment.clusters[0].distanceFromSegmentStart, 10.0);
    EXPECT_EQ(segment.clusters[1].distanceFromSegmentStart, 20.0);
    EXPECT_EQ(segment.clusters[2].distanceFromSegmentStart, 30.0);

    // Without clusters the ends move without a question.
    Segment bare = vertical(0, 100);
    ZvBoreholeSegmentDlg plain(true, &model, &bare, &radius, false, nullptr);
    setuptest::showAndWait(&plain);
    typeInto(plain.form().eastEndDsb, QStringLiteral("12.5"));
    dialogs().clear();
    click(plain.form().saveBt);
    EXPECT_TRUE(dialogs().asked().empty());
    EXPECT_EQ(bare.endEast, 12.5);
}

TEST(BoreholeSegmentDialog, SavesEveryFieldAsTyped) {
    ModelData model;
    const double radius = 0.2;
    Segment segment = vertical(0, 100);
    // No step below types a measured depth, so 321 must come through Save unchanged.
    segment.measuredDepth = 321;
    segment.tunnelLength = 150;  // beyond the box: shown and saved as its top
    ZvBoreholeSegmentDlg d(true, &model, &segment, &radius, false, nullptr);
    setuptest::showAndWait(&d);
    Form& f = d.form();
    typeInto(f.eastStartDsb, QStringLiteral("1.5"));
    typeInto(f.northEndDsb, QStringLiteral("-2.25"));
    typeInto(f.linerThicknessLbDsb, QStringLiteral("0.01"));
    // Ticking the cement option is what enables its thickness box, so the click has to come before
    // the typing.
    click(f.linerInstallCementChk);
    EXPECT_TRUE(f.linerCementThicknessLbDsb->isEnabled());
    typeInto(f.linerCementThicknessLbDsb, QStringLiteral("0.02"));
    typeInto(f.linerResolutionDsb, QStringLiteral("3"));
    // Tunnel values typed while the segment was a tunnel piece stay with it when it turns back.
    click(f.perforationTunnelsRbt);
    // The type buttons also switch the tab page and decide which groups are enabled: a tunnel
    // piece has a stage of its own but no cluster list.
    EXPECT_EQ(f.segmentTypeTab->currentWidget(), f.perforationTunnelsTab);
    EXPECT_TRUE(f.perfTunnelStageEdt->isEnabled());
    EXPECT_FALSE(f.clusterGb->isEnabled());
    typeInto(f.perfTunnelStageEdt, QStringLiteral("S4"));
    typeInto(f.noTunnelsPlaneDsb, QStringLiteral("3"));
    // The stored 150 was cut to the box's top of 99.99 when the dialog loaded it, and Save writes
    // that back although nobody typed in the box.
    EXPECT_EQ(f.perfTunnelLengthDsb->value(), 99.99);
    click(f.boreholeRbt);
    EXPECT_EQ(f.segmentTypeTab->currentWidget(), f.boreholeTab);
    EXPECT_TRUE(f.linerPropertiesGb->isEnabled());
    EXPECT_TRUE(f.clusterGb->isEnabled());
    EXPECT_FALSE(f.perfTunnelStageEdt->isEnabled());
    click(f.saveBt);
    ASSERT_EQ(d.result(), QDialog::Accepted);

    // Starts from the same defaults as the edited segment and lists only what should differ, so
    // any other field changed by Save shows up as a failure.
    Segment expected = vertical(0, 100);
    expected.measuredDepth = 321;
    expected.startEast = 1.5;
    expected.endNorth = -2.25;
    expected.linerThickness = 0.01;
    expected.linerInstallCement = true;
    expected.linerCementThickness = 0.02;
    expected.linerResolution = 3;
    expected.stageName = QStringLiteral("S4");
    expected.tunnelsPerPlane = 3;
    expected.tunnelLength = 99.99;
    expected.openHoleBottomRadius = 0.2;  // a zero bottom radius opens with the borehole's
    expected.vorstalAngle = 0.1;          // the lowest angle the box offers
    expectSame(segment, expected, "saved");
}

TEST(BoreholeSegmentDialog, OffersTheOtherTypesOnlyWithoutClusters) {
    ModelData model;
    const double radius = 0.2;
    Segment segment = vertical(0, 100);
    segment.clusters = {at(50)};
    ZvBoreholeSegmentDlg d(true, &model, &segment, &radius, false, nullptr);
    setuptest::showAndWait(&d);
    EXPECT_FALSE(d.form().openHoleCompletionRbt->isEnabled());
    EXPECT_FALSE(d.form().perforationTunnelsRbt->isEnabled());
    // Delete works on the selected rows, so the row must be selected first.
    setuptest::clickRow(d.form().clusterTableView, 0);
    click(d.form().clusterDeleteBt);
    // The cluster is gone from the caller's segment before any Save: the dialog edits the cluster
    // list in place. A caller that wants Cancel to undo this has to pass a copy, as the segment
    // table does.
    EXPECT_TRUE(segment.clusters.empty());
    EXPECT_TRUE(d.form().openHoleCompletionRbt->isEnabled());
    // Add, even when cancelled, takes the choice away until a delete or clone counts again.
    whenModal<ClusterDlg>([](ClusterDlg& c) { click(c.form().cancelBt); });
    // The click returns only after the cluster dialog has closed, so the handler that cancels it
    // is registered beforehand.
    click(d.form().clusterAddBt);
    EXPECT_FALSE(d.form().perforationTunnelsRbt->isEnabled());
    // The list is empty by now, so there is nothing to clone; the click matters only because it
    // counts the clusters again and finds none.
    click(d.form().clusterCloneBt);
    EXPECT_TRUE(d.form().perforationTunnelsRbt->isEnabled());

    // While a model exists the ends and the cluster list are locked.
    ZvBoreholeSegmentDlg locked(false, &model, &segment, &radius, true, nullptr);
    // This dialog is never shown; enabled states and titles can be read without that. The liner
    // stays editable while the ends are locked, and field units give feet for locations but inches
    // for radii.
    EXPECT_FALSE(locked.form().upEndDsb->isEnabled());
    EXPECT_FALSE(locked.form().clusterAddBt->isEnabled());
    EXPECT_TRUE(locked.form().linerThicknessLbDsb->isEnabled());
    EXPECT_EQ(locked.form().startLocationGb->title(), QStringLiteral("Start location (ft)"));
    EXPECT_EQ(locked.form().openHoleCompletionGb->title(), QStringLiteral("Radius (in)"));
}

// A segment table with its own model and view. Tests fill item.segments first and then call show,
// which puts the rows into the view.
struct SegmentTable {
    SegmentTable() : item(true, &model, false, nullptr) {
        view.resize(800, 300);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        // Double-clicking a row opens the editor only through this connection, made here by the
        // fixture. editRow is overloaded, so the version taking an index has to be picked
        // explicitly.
        QObject::connect(&view, &QAbstractItemView::doubleClicked, &item,
                         qOverload<const QModelIndex&>(&ZvBoreholeSegmentGuiItem::editRow));
    }
    void show() {
        item.setView(&view);
        item.populate();
        setuptest::showAndWait(&view);
    }
    // The order of the members matters: the item's constructor receives the address of the model,
    // and members are built in the order they are declared.
    ModelData model;
    QTableView view;
    ZvBoreholeSegmentGuiItem item;
};

TEST(BoreholeSegmentTable, ShowsStagesClustersAndTypes) {
    SegmentTable t;
    Segment first = vertical(0, 100);
    first.stageName = QStringLiteral("S1");
    // The middle cluster has no stage. The Stages cell lists the segment's own stage first, then
    // those of its clusters, skipping empty names and keeping repeats: S1 with S1, none and S2
    // gives "S1,S1,S2".
    first.clusters = {at(1, "S1"), at(2), at(3, "S2")};
    first.measuredDepth = 12.5;
    Segment second = vertical(100, 200);
    second.clusters = {at(1, "S3")};
    // A type without a display name leaves the Type cell empty, just as the default type of the
    // first segment does.
    second.type = 7;
    Segment third = vertical(200, 250);
    third.type = 1;
    t.item.segments = {first, second, third};
    t.show();
    EXPECT_EQ(setuptest::headerTexts(&t.view),
              (QStringList{"Start-X (m)", "Start-Y (m)", "Start-Z (m)", "End-X (m)", "End-Y (m)", "End-Z (m)", "Stages",
                           "MD (m)", "# Clusters", "Type"}));
    QStringList row;
    for (int c = 0; c < 10; ++c) row << cellText(&t.view, 0, c);
    EXPECT_EQ(row, (QStringList{"0.000", "0.000", "0.000", "0.000", "0.000", "-100.000", "S1,S1,S2", "12.500", "3", ""}));
    EXPECT_EQ(cellText(&t.view, 1, 6), QStringLiteral("S3"));
    EXPECT_EQ(cellText(&t.view, 1, 9), QString());
    EXPECT_EQ(cellText(&t.view, 2, 9), QStringLiteral("Open-hole Comp."));

    ModelData model;
    ZvBoreholeSegmentGuiItem field(true, &model, true, nullptr);
    QTableView view;
    // Attaching the view is enough to set the headers, so this item is never populated.
    field.setView(&view);
    EXPECT_EQ(setuptest::headerTexts(&view).at(7), QStringLiteral("MD (ft)"));
}

TEST(BoreholeSegmentTable, AddsFromThePreviousEndAndEditsAWorkingCopy) {
    SegmentTable t;
    // The item hands this radius to its dialogs; a new segment takes it as its casing thickness
    // too.
    t.item.boreholeRadius = 0.3;
    t.show();
    // The first segment starts at the origin; its casing starts as thick as the borehole and
    // must be thinned before Save passes.
    whenModal<ZvBoreholeSegmentDlg>([](ZvBoreholeSegmentDlg& d) {
        EXPECT_EQ(d.form().upStartDsb->value(), 0.0);
        EXPECT_EQ(d.form().linerThicknessLbDsb->value(), 0.3);
        typeInto(d.form().upEndDsb, QStringLiteral("-100"));
        // Refused, since a casing of 0.3 is not less than the radius of 0.3. The dialog stays open
        // and the handler can correct the value and save again.
        click(d.form().saveBt);
        EXPECT_TRUE(d.isVisible());
        typeInto(d.form().linerThicknessLbDsb, QStringLiteral("0.1"));
        click(d.form().saveBt);
    });
    // add runs the dialog modally and returns once the handler above has closed it, so the handler
    // must be registered first, once for each call.
    t.item.add();
    whenModal<ZvBoreholeSegmentDlg>([](ZvBoreholeSegmentDlg& d) {
        // The second segment continues where the first one ended, at -100.
        EXPECT_EQ(d.form().upStartDsb->value(), -100.0);
        typeInto(d.form().upEndDsb, QStringLiteral("-180"));
        typeInto(d.form().linerThicknessLbDsb, QStringLiteral("0.1"));
        click(d.form().saveBt);
    });
    t.item.add();
    ASSERT_EQ(t.item.segments.size(), 2u);
    EXPECT_EQ(t.item.segments[1].startUp, -100.0);
    EXPECT_EQ(t.item.segments[1].endUp, -180.0);
    EXPECT_EQ(cellText(&t.view, 1, 5), QStringLiteral("-180.000"));

    // A cluster added in a segment dialog that is then cancelled does not stay behind.
    whenModal<ZvBoreholeSegmentDlg>([](ZvBoreholeSegmentDlg& d) {
        typeInto(d.form().upEndDsb, QStringLiteral("-120"));
        // Registered inside the outer handler because the cluster dialog opens on top of the
        // segment dialog, during the click on Add.
        whenModal<ClusterDlg>([](ClusterDlg& c) { click(c.form().saveBt); });
        click(d.form().clusterAddBt);
        // The cluster is already listed in the open dialog, so its absence after Cancel shows that
        // the dialog worked on a copy of the table's segment.
        EXPECT_EQ(d.form().clusterTableView->model()->rowCount(), 1);
        click(d.form().cancelBt);
    });
    setuptest::doubleClickRow(&t.view, 0);
    EXPECT_TRUE(t.item.segments[0].clusters.empty());
    EXPECT_EQ(t.item.segments[0].endUp, -100.0);

    // Saved, the cluster sits at the end shown when it was added.
    whenModal<ZvBoreholeSegmentDlg>([](ZvBoreholeSegmentDlg& d) {
        typeInto(d.form().upEndDsb, QStringLiteral("-120"));
        whenModal<ClusterDlg>([](ClusterDlg& c) { click(c.form().saveBt); });
        click(d.form().clusterAddBt);
        click(d.form().saveBt);
    });
    setuptest::doubleClickRow(&t.view, 0);
    ASSERT_EQ(t.item.segments[0].clusters.size(), 1u);
    // The cluster took the -120 typed in the form, not the -100 still stored in the segment when
    // Add was clicked. Its radius is the item's borehole radius.
    EXPECT_EQ(t.item.segments[0].clusters[0].originUp, -120.0);
    EXPECT_EQ(t.item.segments[0].clusters[0].radius, 0.3);
    EXPECT_EQ(cellText(&t.view, 0, 8), QStringLiteral("1"));
    EXPECT_EQ(t.view.model()->rowCount(), 2);
}

TEST(BoreholeSegmentTable, ClonesAndDeletesWholeRowsHighestFirst) {
    SegmentTable t;
    // The ends lie at -100, -200 and -300, so an end identifies the row a segment came from.
    for (int i = 0; i < 3; ++i) t.item.segments.push_back(vertical(100 * i, 100 * (i + 1)));
    t.item.segments[0].clusters = {at(4, "kept")};
    t.show();
    setuptest::clickRow(&t.view, 0);
    setuptest::clickRow(&t.view, 1, true);
    t.item.cloneSelectedRows();
    ASSERT_EQ(t.item.segments.size(), 5u);
    // Copies are appended starting with the highest selected row: row 1 lands at index 3 and row 0
    // at index 4, its cluster included. The ends now read -100, -200, -300, -200, -100.
    EXPECT_EQ(t.item.segments[3].endUp, -200.0);
    EXPECT_EQ(t.item.segments[4].endUp, -100.0);
    EXPECT_EQ(t.item.segments[4].clusters.size(), 1u);
    t.view.clearSelection();
    setuptest::clickRow(&t.view, 0);
    setuptest::clickRow(&t.view, 2, true);
    // Removing row 2 before row 0 keeps the remaining index valid; the other way round, row 2
    // would by then be a different segment. Ends of -200, -200 and -100 are left.
    t.item.deleteSelectedRows();
    ASSERT_EQ(t.item.segments.size(), 3u);
    EXPECT_EQ(t.item.segments[0].endUp, -200.0);
    EXPECT_EQ(cellText(&t.view, 0, 5), QStringLiteral("-200.000"));
}

}  // namespace boreholesegment_test
