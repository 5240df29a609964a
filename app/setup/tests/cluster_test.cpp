// The perforation-cluster editors of a borehole segment driven through their widgets: the
// centre placed along the segment, the enable rules, the joint-set choice, the check of the
// perforation factor, the time table import, and the table's add, edit, delete and clone.
#include "setuptesting.h"

#include "clusterdlg.h"
#include "clusterguiitem.h"
#include "datasetchanges.h"
#include "tablefileimporter.h"
#include "ui_clusterdlg.h"

#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"

#include <QFile>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace cluster_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// The segment starts at the origin and runs straight down, so a point at distance d along it has
// Up equal to -d. Expected centres can be read off directly: distance 25 on a depth of 100 gives
// Up -25.
Segment vertical(double depth) {
    Segment s;
    s.setEnds({0, 0, 0}, {0, 0, -depth});
    return s;
}

// The origin set here fits a segment made by vertical(). On another segment it is just a starting
// value, and the centre that counts is the one written by Save.
Cluster cluster(const char* stage, double distance) {
    Cluster c;
    c.stageName = QString::fromLatin1(stage);
    c.distanceFromSegmentStart = distance;
    c.originUp = -distance;
    return c;
}

// A model with two joint sets, ids 7 and 9. The description is the same for both, while label,
// East and North are derived from the id, so a cell shows which set its row holds: id 9 gives "set
// 9", East 9 and North 18.
struct JointSetModel {
    JointSetModel() {
        for (int id : {7, 9}) {
            auto* set = new JointSetStat;
            set->itemId = id;
            set->description = "Weak";
            set->label = QStringLiteral("set %1").arg(id);
            set->referencePoint = kavoro::DVect(id, 2 * id, -3.5);
            model.jointSets.push_back(set);
        }
    }
    ModelData model;
};

// Follows one new cluster from the state the dialog opens in, through the widgets, to the record
// that Save appends to the caller's segment.
TEST(ClusterDialog, PlacesANewClusterAtTheSegmentEndAndMovesItAlongTheSegment) {
    ModelData model;
    Segment segment = vertical(100);
    const double radius = 0.15;
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    // Index -1 asks for a new cluster; an index from 0 up edits that entry of segment.clusters.
    // The radius is passed by pointer as the default for the new cluster, and the sixth argument,
    // false, selects metric headers.
    ClusterDlg d(true, &model, -1, &segment, &radius, false, nullptr);
    setuptest::showAndWait(&d);
    auto& ui = d.form();
    // A new cluster is proposed at the lower end of the segment. The length is 100, which gives
    // distance 100 and Up -100, and the length is also the upper limit of the spin box.
    EXPECT_EQ(ui.distFromTopDsb->value(), 100.0);
    EXPECT_EQ(ui.distFromTopDsb->maximum(), 100.0);
    EXPECT_EQ(ui.clusterUpDsb->value(), -100.0);
    EXPECT_EQ(ui.segLengthDsb->value(), 100.0);
    EXPECT_EQ(ui.radiusDsb->value(), 0.15);
    EXPECT_EQ(ui.numberOfPerforationsSb->value(), 12);
    // With no initialization chosen there is no quantity to tabulate, so the time table and its
    // import button are disabled and the second header is blank. Choosing pressure below enables
    // the table and fills in that header.
    EXPECT_TRUE(ui.iniNoneRb->isChecked());
    EXPECT_FALSE(ui.cyclicValTbl->isEnabled());
    EXPECT_FALSE(ui.importCyclicValTableBt->isEnabled());
    EXPECT_FALSE(ui.cylLengthDsb->isEnabled());
    EXPECT_FALSE(ui.perforationFactorEdt->isEnabled());
    EXPECT_EQ(setuptest::headerTexts(ui.cyclicValTbl), (QStringList{"Time (sec)", ""}));

    // The centre is recomputed as soon as the distance changes: 25 of 100 along a segment from Up
    // 0 to Up -100 is Up -25.
    typeInto(ui.distFromTopDsb, QStringLiteral("25"));
    EXPECT_EQ(ui.clusterUpDsb->value(), -25.0);
    EXPECT_GE(changed.count(), 1) << "moving the centre flags the dataset at once";
    typeInto(ui.radiusDsb, QStringLiteral("0.3"));
    typeInto(ui.stageEdt, QStringLiteral("S1"));
    click(ui.cylindricalRb);
    EXPECT_TRUE(ui.cylLengthDsb->isEnabled());
    typeInto(ui.cylLengthDsb, QStringLiteral("2.5"));
    click(ui.iniPressureRb);
    EXPECT_TRUE(ui.cyclicValTbl->isEnabled());
    EXPECT_EQ(setuptest::headerTexts(ui.cyclicValTbl), (QStringList{"Time (sec)", "Pressure (Pa)"}));
    click(ui.pressureLossCalculationChk);
    typeInto(ui.perforationFactorEdt, QStringLiteral("0.75"));
    typeInto(ui.numberOfPerforationsSb, QStringLiteral("8"));
    click(ui.saveBt);

    // These two checks use ASSERT because the code below indexes clusters[0], which must not be
    // reached if Save was refused or nothing was appended.
    ASSERT_EQ(d.result(), QDialog::Accepted);
    ASSERT_EQ(segment.clusters.size(), 1u);
    const Cluster& c = segment.clusters[0];
    EXPECT_EQ(c.distanceFromSegmentStart, 25.0);
    EXPECT_EQ(c.originEast, 0.0);
    EXPECT_EQ(c.originNorth, 0.0);
    EXPECT_EQ(c.originUp, -25.0);
    EXPECT_EQ(c.radius, 0.3);
    EXPECT_EQ(c.stageName, QStringLiteral("S1"));
    // The radio buttons are stored as number codes: the cylinder is shape 1 and the pressure
    // initialization is type 0.
    EXPECT_EQ(c.shape, 1);
    EXPECT_EQ(c.cylinderLength, 2.5);
    EXPECT_EQ(c.initializationType, 0);
    EXPECT_TRUE(c.pressureLossActive);
    EXPECT_EQ(c.perforationFactor, 0.75);
    EXPECT_EQ(c.perforationCount, 8);
}

// Opens a stored cluster and saves it without touching a widget, so what ends up in the segment is
// purely the dialog's own correction of the distance and the centre derived from it.
TEST(ClusterDialog, ClampsAStoredDistanceAndKeepsAZeroLengthSegmentAtItsStart) {
    ModelData model;
    // One case. The value in shown is expected twice, in the spin box and as the saved distance;
    // centre is the matching point on the segment.
    struct Case {
        const char* what;
        Segment segment;
        double stored;
        double shown;
        kavoro::DVect centre;
    };
    Segment flat;
    flat.setEnds({3, 4, -5}, {3, 4, -5});
    Segment diagonal;
    // This segment is 50 long, since 30 and 40 are the sides of a right triangle. The stored
    // distance 25 is half of it and gives the centre (15, 20, 0).
    diagonal.setEnds({0, 0, 0}, {30, 40, 0});
    // A stored 40 on a segment of length 10 is cut to 10, the lower end. On the segment of length
    // zero 12 becomes 0 and the centre is the start point, a case in which a fraction of the
    // length cannot be formed.
    const Case cases[] = {{"shortened segment", vertical(10), 40, 10, {0, 0, -10}},
                          {"zero length", flat, 12, 0, {3, 4, -5}},
                          {"diagonal", diagonal, 25, 25, {15, 20, 0}}};
    for (const Case& c : cases) {
        // The cases are const and the dialog writes through the segment pointer, so it works on a
        // copy that holds exactly one cluster, at index 0.
        Segment segment = c.segment;
        segment.clusters.push_back(cluster("A", c.stored));
        ClusterDlg d(true, &model, 0, &segment, nullptr, false, nullptr);
        setuptest::showAndWait(&d);
        EXPECT_EQ(d.form().distFromTopDsb->value(), c.shown) << c.what;
        click(d.form().saveBt);
        const Cluster& saved = segment.clusters[0];
        EXPECT_EQ(saved.distanceFromSegmentStart, c.shown) << c.what;
        // The centre results from arithmetic along the segment, so it is compared with a tolerance
        // of a few rounding steps, whereas the distance above must match exactly.
        EXPECT_DOUBLE_EQ(saved.originEast, c.centre.x()) << c.what;
        EXPECT_DOUBLE_EQ(saved.originNorth, c.centre.y()) << c.what;
        EXPECT_DOUBLE_EQ(saved.originUp, c.centre.z()) << c.what;
    }
}

// Codes the dialog does not know leave their button group without a checked button. Save derives
// the codes from the buttons, so opening and saving such a cluster changes it: shape 4 becomes 1
// and type 9 becomes 2.
TEST(ClusterDialog, UnknownCodesCheckNoButtonAndAreSavedAsTheLastChoice) {
    ModelData model;
    Segment segment = vertical(10);
    Cluster odd = cluster("", 5);
    odd.shape = 4;
    odd.initializationType = 9;
    segment.clusters.push_back(odd);
    ClusterDlg d(true, &model, 0, &segment, nullptr, false, nullptr);
    setuptest::showAndWait(&d);
    EXPECT_FALSE(d.form().sphericalRb->isChecked());
    EXPECT_FALSE(d.form().cylindricalRb->isChecked());
    // The three buttons are joined in one expression, so a single checked one is enough to fail
    // it.
    EXPECT_FALSE(d.form().iniPressureRb->isChecked() || d.form().iniInjectioRateRb->isChecked() ||
                 d.form().iniNoneRb->isChecked());
    click(d.form().saveBt);
    EXPECT_EQ(segment.clusters[0].shape, 1);
    EXPECT_EQ(segment.clusters[0].initializationType, 2);
}

// The include list holds item ids, not row numbers. Opening the dialog turns ids into selected
// rows and Save turns the selected rows back into ids, which is how an id without a row drops out.
TEST(ClusterDialog, ListsTheJointSetsAndKeepsOnlyTheSelectedOnes) {
    JointSetModel f;
    Segment segment = vertical(10);
    Cluster c = cluster("A", 5);
    // This switch enables the joint-set table; with it cleared, as in the second half, the table
    // is disabled.
    c.selectFluidNodes = true;
    c.jointSetIncludeList = {9, 42};  // 42 is no longer in the model
    segment.clusters.push_back(c);
    ClusterDlg d(true, &f.model, 0, &segment, nullptr, false, nullptr);
    setuptest::showAndWait(&d);
    QTableView* sets = d.form().jointSetExcludeTableView;
    // The rows follow the order of model.jointSets, so row 1 is the set with id 9 and its North
    // cell is 2 * 9 = 18.
    ASSERT_EQ(sets->model()->rowCount(), 2);
    EXPECT_EQ(setuptest::headerTexts(sets), (QStringList{"Description", "Label", "East", "North", "Up", "Aperture"}));
    EXPECT_EQ(cellText(sets, 1, 0), QStringLiteral("Weak"));
    EXPECT_EQ(cellText(sets, 1, 1), QStringLiteral("set 9"));
    EXPECT_EQ(cellText(sets, 1, 3), QStringLiteral("18"));
    EXPECT_EQ(cellText(sets, 1, 4), QStringLiteral("-3.5"));
    EXPECT_TRUE(sets->isEnabled());
    // Of the ids 9 and 42 just 9 has a row, hence one selected row, and the list saved below is
    // {9}.
    EXPECT_EQ(sets->selectionModel()->selectedRows().size(), 1);
    click(d.form().saveBt);
    EXPECT_EQ(segment.clusters[0].jointSetIncludeList, (QSet<int>{9}));

    // Choosing the other set as well, with the box cleared: the choice is kept all the same.
    ClusterDlg again(true, &f.model, 0, &segment, nullptr, false, nullptr);
    setuptest::showAndWait(&again);
    // A plain click adds row 0 to the row already selected in this table, unlike in the cluster
    // table, where a second row needs the extra argument of clickRow. The row must be clicked
    // before the box is cleared, because a disabled table takes no mouse input.
    setuptest::clickRow(again.form().jointSetExcludeTableView, 0);
    click(again.form().selectFluidNodesChk);
    EXPECT_FALSE(again.form().jointSetExcludeTableView->isEnabled());
    click(again.form().saveBt);
    EXPECT_FALSE(segment.clusters[0].selectFluidNodes);
    EXPECT_EQ(segment.clusters[0].jointSetIncludeList, (QSet<int>{7, 9}));
}

// A refused Save must leave the dialog open, show one message, put the focus on the factor and
// write nothing, not even the valid radius typed beside it.
TEST(ClusterDialog, RefusesABadPerforationFactorAndChangesNothing) {
    ModelData model;
    // The first text is a number well inside the range named in the message and is still refused,
    // so the check covers the format as well as the range.
    for (const char* factor : {"0.1234567", "", "abc"}) {
        Segment segment = vertical(10);
        segment.clusters.push_back(cluster("A", 5));
        const Segment before = segment;
        ClusterDlg d(true, &model, 0, &segment, nullptr, false, nullptr);
        setuptest::showAndWait(&d);
        // The factor can be edited once pressure loss is switched on; a disabled field could not
        // receive the focus that is checked at the end.
        click(d.form().pressureLossCalculationChk);
        // This radius is valid in itself. It is there to show that Save checks the factor before
        // it copies other values to the segment.
        typeInto(d.form().radiusDsb, QStringLiteral("0.9"));
        // The text is set directly instead of typed, so that no filtering of key presses can keep
        // the letters or the empty text out of the field.
        d.form().perforationFactorEdt->setText(QString::fromLatin1(factor));
        // Messages are recorded in a shared list, so it is emptied first and the count of one
        // below belongs to this Save.
        dialogs().clear();
        click(d.form().saveBt);
        EXPECT_TRUE(d.isVisible()) << factor;
        ASSERT_EQ(dialogs().asked().size(), 1u) << factor;
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid Entry"));
        EXPECT_EQ(dialogs().asked()[0].text,
                  QStringLiteral("Value for 'Perforation Factor' may be in wrong format or outside the range -1e+21 to 1e+21"));
        EXPECT_EQ(segment.clusters[0].radius, before.clusters[0].radius) << factor;
        EXPECT_EQ(d.focusWidget(), d.form().perforationFactorEdt) << factor;
    }
}

// The import works on the dialog's own copy of the cluster and is all or nothing: a file with one
// bad line leaves the earlier table as it was.
TEST(ClusterDialog, ImportsTheTimeTableSortedAndRefusesAFileWithABadNumber) {
    ModelData model;
    QTemporaryDir dir;
    const QString good = dir.filePath(QStringLiteral("good.txt"));
    const QString bad = dir.filePath(QStringLiteral("bad.txt"));
    // The good file has its times out of order, time 10 twice and a line starting with a
    // semicolon. The bad one fails on its second line, after a first line that could be read.
    for (const auto& [path, text] : {std::pair{good, QByteArray("0 1\n10 2\n10 3\n; note\n5 4\n")},
                                     std::pair{bad, QByteArray("0 1\n10 2x\n")}}) {
        // The file object lives for one turn of the loop; its destructor closes the file and so
        // flushes the text before the import reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
    Segment segment = vertical(10);
    segment.clusters.push_back(cluster("A", 5));
    // The sixth argument, true, selects field units, which turns seconds into minutes and the rate
    // into Bbl/min in the headers.
    ClusterDlg d(true, &model, 0, &segment, nullptr, true, nullptr);
    setuptest::showAndWait(&d);
    click(d.form().iniInjectioRateRb);
    EXPECT_EQ(setuptest::headerTexts(d.form().cyclicValTbl), (QStringList{"Time (min)", "Injection rate (Bbl/min)"}));
    dialogs().clear();
    // The answer for the file dialog has to be in place before the click, because the import asks
    // for the file while the click is being handled.
    dialogs().answerFile(good);
    click(d.form().importCyclicValTableBt);
    ASSERT_EQ(d.form().cyclicValTbl->model()->rowCount(), 3);
    // The caption is put together from the two column headers, so it follows both the unit system
    // and the chosen initialization.
    EXPECT_EQ(dialogs().fileCaptions().value(0), QStringLiteral("Time (min) versus Injection rate (Bbl/min) - open File"));
    // The note line is skipped, the rows are sorted by time, and of the two rows for time 10 the
    // first in the file stays: 0 1, 10 2, 10 3, 5 4 becomes 0 1, 5 4, 10 2.
    const XYTable imported{{0, 1}, {5, 4}, {10, 2}};
    EXPECT_EQ(d.workingCluster().cyclicTable, imported);

    dialogs().clear();
    dialogs().answerFile(bad);
    click(d.form().importCyclicValTableBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_TRUE(dialogs().asked()[0].text.startsWith(QStringLiteral("Line 2 of file"))) << dialogs().transcript().toStdString();
    // The readable first line of the bad file has not been taken over either: the three rows of
    // the first import are still there.
    EXPECT_EQ(d.workingCluster().cyclicTable, imported);
    EXPECT_EQ(d.form().cyclicValTbl->model()->rowCount(), 3);
    EXPECT_TRUE(segment.clusters[0].cyclicTable.isEmpty()) << "the segment's cluster waits for Save";

    // Erase empties the working copy and the view straight away; the segment's cluster is not
    // involved until Save.
    click(d.form().eraseCyclicValTableBt);
    EXPECT_EQ(d.form().cyclicValTbl->model()->rowCount(), 0);
    click(d.form().cancelBt);
    EXPECT_TRUE(segment.clusters[0].cyclicTable.isEmpty());
}

// With false as the first argument the radius, the distance and the number of perforations are
// read-only, while the stage name can still be edited.
TEST(ClusterDialog, LocksTheGeometryWhileAModelExists) {
    ModelData model;
    Segment segment = vertical(10);
    segment.clusters.push_back(cluster("A", 5));
    ClusterDlg d(false, &model, 0, &segment, nullptr, true, nullptr);
    // Enabled states and label texts are set by the constructor, so they can be read without
    // showing the dialog.
    EXPECT_FALSE(d.form().radiusDsb->isEnabled());
    EXPECT_FALSE(d.form().distFromTopDsb->isEnabled());
    EXPECT_FALSE(d.form().numberOfPerforationsSb->isEnabled());
    EXPECT_TRUE(d.form().stageEdt->isEnabled());
    EXPECT_EQ(d.form().radiusLbl->text(), QStringLiteral("Radius (ft)"));
    EXPECT_EQ(d.form().cylLengthLbl->text(), QStringLiteral("Cylinder length(ft)"));
    EXPECT_EQ(d.form().perforationDiamterLbl->text(), QStringLiteral("Perforation Diameter (in)"));
    EXPECT_EQ(d.form().clusterGb->title(), QStringLiteral("Cluster (ft)"));
    EXPECT_EQ(d.form().segLocationGb->title(), QStringLiteral("Location (ft)"));
}

// A cluster table on a visible view, wired to a vertical segment 100 long. The item works on the
// fixture's own segment through a pointer, so a test reads the outcome of an action directly from
// segment.clusters.
struct ClusterTable {
    explicit ClusterTable(std::vector<Cluster> clusters, double radius = 0.2) : item(true, &model, false, nullptr) {
        segment = vertical(100);
        segment.clusters = std::move(clusters);
        // Segment and default radius must be set before use: populate() builds the rows from the
        // segment, and add() hands the radius to the dialog of a new cluster.
        item.segment = &segment;
        item.defaultRadius = radius;
        view.resize(700, 300);
        // Delete and clone act on completely selected rows, so a click has to select the whole row
        // and not one cell.
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        item.setView(&view);
        item.populate();
        // editRow is overloaded; qOverload picks the form that takes the index sent by
        // doubleClicked.
        QObject::connect(&view, &QAbstractItemView::doubleClicked, &item,
                         qOverload<const QModelIndex&>(&ClusterGuiItem::editRow));
        setuptest::showAndWait(&view);
    }
    ModelData model;
    Segment segment;
    QTableView view;
    // Declared last on purpose of order: members are built from top to bottom and destroyed in
    // reverse, so the model, segment and view it points to exist for its whole life.
    ClusterGuiItem item;
};

// The names in stored order show both which clusters are left and where they stand.
QStringList stages(const Segment& s) {
    QStringList out;
    for (const Cluster& c : s.clusters) out << c.stageName;
    return out;
}

// Lengths are shown with three decimals and codes as words. Shape 3 is listed as a sphere and type
// 5 as a message in the cell, so an unknown code still gives a readable row.
TEST(ClusterTable, ShowsOneRowAClusterWithUnitHeaders) {
    Cluster odd = cluster("S2", 12.5);
    odd.initializationType = 5;
    odd.shape = 3;
    Cluster cylinder = cluster("S1", 7);
    cylinder.shape = 1;
    cylinder.initializationType = 0;
    cylinder.perforationCount = 6;
    cylinder.radius = 0.25;
    ClusterTable t({cylinder, odd});
    EXPECT_EQ(setuptest::headerTexts(&t.view), (QStringList{"Stage", "East(m)", "North (m)", "Up (m)", "Shape",
                                                             "Radius (m)", "Dist. start (m)", "Init. Type", "No. Perf"}));
    QStringList first;
    for (int c = 0; c < 9; ++c) first << cellText(&t.view, 0, c);
    EXPECT_EQ(first, (QStringList{"S1", "0.000", "0.000", "-7.000", "Cylinder", "0.250", "7.000", "Pressure", "6"}));
    EXPECT_EQ(cellText(&t.view, 1, 4), QStringLiteral("Sphere"));
    EXPECT_EQ(cellText(&t.view, 1, 6), QStringLiteral("12.500"));
    EXPECT_EQ(cellText(&t.view, 1, 7), QStringLiteral("Invalid cluster initialization type"));
    // The names are compared exactly, including the blank at the end of the second one.
    for (const auto& [type, name] : {std::pair{1, "Injection Rate"}, std::pair{2, "Borehole Injection Rate "}}) {
        Cluster c;
        c.initializationType = type;
        EXPECT_EQ(c.initializationTypeName(), QLatin1String(name)) << type;
    }

    ModelData model;
    // This item has no segment and is not populated: setView() alone puts the headers in place.
    // The field headers differ from the metric ones in spacing as well as in the unit.
    ClusterGuiItem field(true, &model, true, nullptr);
    QTableView view;
    field.setView(&view);
    EXPECT_EQ(setuptest::headerTexts(&view), (QStringList{"Stage", "East(ft)", "North(ft)", "Up(ft)", "Shape",
                                                           "Radius(ft)", "Dist. start (ft)", "Init. Type", "No. Perf"}));
}

// Deleting from the highest row down keeps the lower row numbers valid: of a to e, rows 3 and 1 go
// and a, c, e remain. Clones are appended in the same order, so rows 0 and 2 give e first and then
// a.
TEST(ClusterTable, DeletesAndClonesTheWholeRowsSelectedHighestFirst) {
    std::vector<Cluster> five;
    for (const char* s : {"a", "b", "c", "d", "e"}) five.push_back(cluster(s, 1));
    ClusterTable t(five);
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    setuptest::clickRow(&t.view, 1);
    setuptest::clickRow(&t.view, 3, true);
    t.item.deleteSelectedRows();
    EXPECT_EQ(stages(t.segment), (QStringList{"a", "c", "e"}));
    EXPECT_EQ(t.view.model()->rowCount(), 3);

    // The rows have moved up after the deletion: row 2 is now e. A click without the extra
    // argument starts a new selection.
    setuptest::clickRow(&t.view, 0);
    setuptest::clickRow(&t.view, 2, true);
    t.item.cloneSelectedRows();
    EXPECT_EQ(stages(t.segment), (QStringList{"a", "c", "e", "e", "a"}));
    EXPECT_EQ(cellText(&t.view, 3, 0), QStringLiteral("e"));
    EXPECT_EQ(cellText(&t.view, 4, 0), QStringLiteral("a"));

    // A row selected only in part takes no part; the dataset is flagged all the same.
    t.view.clearSelection();
    // Selecting through the selection model without the Rows flag takes this one cell, even though
    // the view selects rows on a click.
    t.view.selectionModel()->select(t.view.model()->index(1, 2), QItemSelectionModel::Select);
    t.item.deleteSelectedRows();
    t.item.cloneSelectedRows();
    EXPECT_EQ(t.segment.clusters.size(), 5u);
    // One signal for each of the four calls, two deletes and two clones, although the second pair
    // found no whole row to work on.
    EXPECT_EQ(changed.count(), 4);
}

// Add and edit run a modal dialog and return once it is closed, so the handler that fills it in
// has to be registered before the call.
TEST(ClusterTable, AddsWithTheBoreholeRadiusEditsInPlaceAndCancelChangesNothing) {
    ClusterTable t({cluster("a", 10), cluster("b", 20)}, 0.35);
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    whenModal<ClusterDlg>([](ClusterDlg& d) {
        EXPECT_EQ(d.form().radiusDsb->value(), 0.35);
        typeInto(d.form().stageEdt, QStringLiteral("new"));
        click(d.form().saveBt);
    });
    t.item.add();
    ASSERT_EQ(stages(t.segment), (QStringList{"a", "b", "new"}));
    // The dialog's proposal was left alone, so the new cluster sits at the end of the segment,
    // which is 100 long.
    EXPECT_EQ(t.segment.clusters[2].distanceFromSegmentStart, 100.0);
    EXPECT_EQ(cellText(&t.view, 2, 0), QStringLiteral("new"));

    whenModal<ClusterDlg>([](ClusterDlg& d) {
        typeInto(d.form().stageEdt, QStringLiteral("edited"));
        typeInto(d.form().distFromTopDsb, QStringLiteral("60"));
        click(d.form().saveBt);
    });
    // The edited cluster goes back to its own index: the order stays a, edited, new and no row is
    // added.
    setuptest::doubleClickRow(&t.view, 1);
    EXPECT_EQ(stages(t.segment), (QStringList{"a", "edited", "new"}));
    EXPECT_EQ(cellText(&t.view, 1, 0), QStringLiteral("edited"));
    EXPECT_EQ(cellText(&t.view, 1, 6), QStringLiteral("60.000"));
    EXPECT_EQ(t.view.model()->rowCount(), 3);

    const std::vector<Cluster> before = t.segment.clusters;
    // The count restarts here, so the 2 at the end stands for the two cancelled dialogs, one from
    // add() and one from the double click.
    changed.clear();
    whenModal<ClusterDlg>([](ClusterDlg& d) {
        typeInto(d.form().stageEdt, QStringLiteral("dropped"));
        click(d.form().cancelBt);
    });
    t.item.add();
    whenModal<ClusterDlg>([](ClusterDlg& d) {
        typeInto(d.form().stageEdt, QStringLiteral("dropped"));
        click(d.form().cancelBt);
    });
    setuptest::doubleClickRow(&t.view, 0);
    EXPECT_EQ(stages(t.segment), (QStringList{"a", "edited", "new"}));
    EXPECT_EQ(t.segment.clusters[1].distanceFromSegmentStart, before[1].distanceFromSegmentStart);
    EXPECT_EQ(t.view.model()->rowCount(), 3);
    EXPECT_EQ(changed.count(), 2) << "a cancelled cluster dialog still flags the dataset";
}

}  // namespace cluster_test
