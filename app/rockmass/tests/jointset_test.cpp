// The joint-set editors driven as a user drives them: the joint-set tab of the set-up page with
// its table of every kind of set, the joint-set dialog with its enable rules and checks, the
// refusal to edit imported sets, delete with the clusters' lists, clone, and a dataset edited
// here, written and read back.
#include "rockmasstesting.h"

#include "datasetchanges.h"
#include "jointsetdlg.h"
#include "jointsetguiitem.h"
#include "featuretab.h"
#include "ui_jointsetdlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>

namespace jointset_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Builds a set of the built-in kind. The set comes from new and is handed back as a raw pointer,
// which the fixture pushes into model.jointSets. The caller picks the identifier, so it has to
// keep identifiers distinct and raise lastJointSetId to match.
JointSetStat* statSet(const char* description, double east, double dip, int id) {
    auto* s = new JointSetStat;
    s->description = description;
    s->referencePoint = kavoro::DVect(east, 2.5, -3);
    // "Gauss" is spelled as in the fixture's distribution table, so the name can be found there. A
    // name that differs in case, such as "gauss", is not matched.
    s->dipAngle = Distribution(dip, 1, "Gauss");
    s->dipDirection = Distribution(120, 0, "Gauss");
    // Friction and both stiffnesses are above zero, so saving an otherwise untouched set raises
    // neither the friction refusal nor the stiffness question. The refusal tests rely on this when
    // they count exactly one dialog.
    s->friction = 30;
    s->normalStiffness = 10;
    s->shearStiffness = 5;
    s->itemId = id;
    return s;
}

// Six sets, one of each kind: built-in (id 1), DFN, built-in (id 3), FRACMAN, DXF, a joint table.
struct Fixture {
    // Each set sits at the row one below its identifier: row 0 holds id 1 and row 5 holds id 6.
    // The tests use both numbers, rows for clicks and dialogs, identifiers for the clusters'
    // lists, so a set inserted in the middle shifts the expected values in most of them.
    Fixture() {
        model.jointConditions = {"Weak", "Strong"};
        // The order counts as well as the names: the dialog test picks entry 1 of the dip
        // distribution list and expects "Uniform" to be stored.
        model.distributions = {{1, "Gauss"}, {2, "Uniform"}};
        model.jointSets.push_back(statSet("Weak", 10, 45, 1));
        auto* dfn = new JointSetDFN;
        dfn->description = "natural";
        dfn->filename = QStringLiteral("net.xml");
        dfn->referencePoint = kavoro::DVect(1, 2, 3);
        dfn->itemId = 2;
        model.jointSets.push_back(dfn);
        model.jointSets.push_back(statSet("User Defined", -4, 80, 3));
        auto* fracman = new JointSetFracman;
        fracman->description = "fm";
        fracman->filename = QStringLiteral("frac.fab");
        fracman->itemId = 4;
        model.jointSets.push_back(fracman);
        auto* dxf = new JointSetDXF;
        dxf->filename = QStringLiteral("layers.dxf");
        dxf->description = "Strong";
        dxf->translationX = 7;
        dxf->rotation = 15;
        dxf->faces.facets.resize(2);
        dxf->itemId = 5;
        model.jointSets.push_back(dxf);
        auto* table = new JointSetStat;
        // Filling singleJoints is what turns a JointSetStat into a joint table. There is no
        // separate class for it, and the table view then shows "Joint Set has 12 joints" in place
        // of position and angles.
        table->singleJoints.resize(12);
        table->filename = QStringLiteral("joints.csv");
        table->itemId = 6;
        model.jointSets.push_back(table);
        // Must equal the highest identifier given out above. New sets count on from here, so the
        // first one added or cloned becomes 7.
        model.lastJointSetId = 6;
        model.boreholes.resize(2);
        for (ZvBorehole& b : model.boreholes) {
            b.segments.resize(1);
            b.segments[0].clusters.resize(1);
            // The list names sets by identifier, not by row. It includes ids 1, 3 and 5 and leaves
            // out 2, 4 and 6, so a deletion can hit both listed and unlisted sets.
            b.segments[0].clusters[0].jointSetIncludeList = {1, 3, 5};
        }
    }
    ModelData model;
};

// Puts the joint-set table in a bare view, without the set-up page around it. The caller keeps the
// model, and it must outlive this object because the item is given its address.
struct Table {
    explicit Table(ModelData& model, bool fieldUnits = false) : item(&model, fieldUnits, nullptr) {
        // The item asks this function whether a model is running. Answering false lets the dialogs
        // save; one test later swaps in a function that answers true.
        item.setModelRunning([] { return false; });
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        // Double clicks are wired up by hand here, so that setuptest::doubleClickRow reaches
        // editRow as a user's double click would.
        QObject::connect(&view, &QAbstractItemView::doubleClicked, &item, &JointsetGuiItem::editRow);
        item.setView(&view);
        item.populate();
        view.resize(700, 300);
        setuptest::showAndWait(&view);
    }
    // The view is declared before the item on purpose. Members are destroyed in reverse order, so
    // the item goes first, while the view it was given still exists.
    QTableView view;
    JointsetGuiItem item;
};

TEST(JointSetTable, ShowsEveryKindOfSetInListOrder) {
    Fixture f;
    Table t(f.model);
    QTableView* v = &t.view;
    EXPECT_EQ(setuptest::headerTexts(v), QStringList({"Descr.", "East(m)", "North(m)", "Up(m)", "Dip", "Dip Dir"}));
    ASSERT_EQ(v->model()->rowCount(), 6);
    // Row 2 is left out because it is of the same kind as row 0. For sets that come from a file
    // the first cell carries a composed text, and the coordinates are blank unless the set has a
    // reference point to show, as the DFN set does.
    const struct {
        int row;
        QStringList cells;
        bool tip;
    } cases[] = {{0, {"Weak", "10", "2.5", "-3", "45", "120"}, false},
                 {1, {"DFN: natural - File net.xml", "1", "2", "3", "", ""}, true},
                 {3, {"FRACMAN: fm - File frac.fab", "", "", "", "", ""}, true},
                 {4, {"Joint Set- DXF file 'layers.dxf'", "", "", "", "", ""}, true},
                 {5, {"Joint Set has 12 joints - File joints.csv", "", "", "", "", ""}, true}};
    for (const auto& c : cases) {
        QStringList shown;
        for (int col = 0; col < 6; ++col) shown << cellText(v, c.row, col);
        EXPECT_EQ(shown, c.cells) << c.row;
        const QString tip = v->model()->index(c.row, 0).data(Qt::ToolTipRole).toString();
        // The composed texts are repeated as a tooltip on the first cell. A built-in set has none,
        // and the missing value compares equal to an empty QString.
        EXPECT_EQ(tip, c.tip ? c.cells[0] : QString()) << c.row;
    }
    // Field units change the headings but not the numbers: an east of 10 reads 10 under "East(m)"
    // and under "East(ft)", with no conversion.
    Table field(f.model, true);
    EXPECT_EQ(setuptest::headerTexts(&field.view).mid(1, 3), QStringList({"East(ft)", "North(ft)", "Up(ft)"}));
    EXPECT_EQ(cellText(&field.view, 0, 1), QStringLiteral("10"));
}

TEST(JointSetTable, AddsASetTypedInTheDialogWithTheNextIdentifier) {
    Fixture f;
    Table t(f.model);
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    // The handler has to be registered before add() is called. add() runs the dialog modally and
    // returns once it has closed, so code placed after it could no longer type into the form.
    whenModal<JointsetDlg>([](JointsetDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Joint Set"));
        // "gauss" of a new set is not the table's "Gauss"; the aperture has no name at all.
        EXPECT_EQ(u.jointSetDipDistributionCb->currentIndex(), -1);
        EXPECT_EQ(u.jointSetApertureDistributionCb->currentIndex(), -1);
        EXPECT_EQ(u.jointSetDescriptionCb->currentText(), QStringLiteral("Weak"));
        // Friction follows the description. "Weak" is a joint condition, so the box is locked, and
        // it opens once "User Defined" is chosen. The description must therefore be changed before
        // a friction angle can be typed.
        EXPECT_FALSE(u.frictionDsb->isEnabled());
        EXPECT_TRUE(u.radiusGb->isEnabled());
        EXPECT_FALSE(u.rectangularDimensionGb->isEnabled());
        u.jointSetDescriptionCb->setCurrentIndex(u.jointSetDescriptionCb->findText(QStringLiteral("User Defined")));
        EXPECT_TRUE(u.frictionDsb->isEnabled());
        typeInto(u.jointSetRefEastDsb, QStringLiteral("12.5"));
        typeInto(u.jointSetDipDsb, QStringLiteral("60"));
        u.jointSetDipDistributionCb->setCurrentIndex(1);
        typeInto(u.jointSetSpacingDsb, QStringLiteral("2"));
        // An area ratio above zero is accepted only together with a radius above zero, so the 4
        // typed into the radius box next is needed for the save to succeed.
        typeInto(u.jointSetAreaRatioDsb, QStringLiteral("0.25"));
        typeInto(u.jointSetRadiusDsb, QStringLiteral("4"));
        typeInto(u.jointSetApertureDsb, QStringLiteral("0.0005"));
        typeInto(u.frictionDsb, QStringLiteral("35"));
        // The same angle as the friction, which is the limit of what is accepted: 35 against 35
        // passes, while the refusal test shows 30.5 against 30 being turned down.
        typeInto(u.dilationAngleDsb, QStringLiteral("35"));
        typeInto(u.normalStiffnessDsb, QStringLiteral("20"));
        typeInto(u.shearStiffnessDsb, QStringLiteral("8"));
        typeInto(u.jointSetNumberDsb, QStringLiteral("7"));
        typeInto(u.labelLbl, QStringLiteral("Natural"));
        click(u.jointImpermeableCkb);
        click(u.jointSetSaveBt);
    });
    t.item.add();
    ASSERT_EQ(f.model.jointSets.size(), 7u);
    // At least one signal is required, not a fixed number, so the editor may announce a single
    // addition more than once.
    EXPECT_GT(changed.count(), 0);
    const auto* s = dynamic_cast<const JointSetStat*>(f.model.jointSets.back());
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->itemId, 7);
    EXPECT_EQ(f.model.lastJointSetId, 7);
    EXPECT_EQ(s->description, "User Defined");
    // East was typed and the other two coordinates were left alone, so they stay at the 0 a new
    // set starts with.
    EXPECT_EQ(s->referencePoint, kavoro::DVect(12.5, 0, 0));
    EXPECT_EQ(s->dipAngle.val(), 60);
    EXPECT_EQ(s->dipAngle.distribution(), QStringLiteral("Uniform"));
    // No distribution was chosen for the dip direction, and the set keeps an empty name instead of
    // taking the first entry of the table.
    EXPECT_EQ(s->dipDirection.distribution(), QString());
    EXPECT_EQ(s->areaRatio.val(), 0.25);
    EXPECT_EQ(s->areaRatio.distribution(), QString());
    EXPECT_EQ(s->radius.val(), 4);
    EXPECT_EQ(s->aperture.val(), 0.0005);
    EXPECT_EQ(s->friction, 35);
    EXPECT_EQ(s->dilationAngle, 35);
    EXPECT_EQ(s->number, 7);
    EXPECT_EQ(s->label, QStringLiteral("Natural"));
    EXPECT_TRUE(s->impermeable);
    // The test does not call populate() again, so add() itself has to bring the view up to date.
    ASSERT_EQ(t.view.model()->rowCount(), 7);
    EXPECT_EQ(cellText(&t.view, 6, 4), QStringLiteral("60"));
}

// One entry the dialog must turn down. The function puts the wrong values into a form that is
// otherwise valid, and title and message are compared letter for letter with the message box.
struct SaveRefusal {
    const char* what;
    std::function<void(Ui::JointsetDlgClass&)> type;
    const char* title;
    const char* message;
};

TEST(JointSetDialog, RefusesInconsistentEntriesAndChangesNothing) {
    const char* refused = "Invalid Entry - Unable to save data";
    const SaveRefusal cases[] = {
        {"rectangle without width",
         [](auto& u) {
             click(u.shapeRectangularBt);
             // The width is left untouched. Choosing the rectangle makes both length and width
             // compulsory, so a length of 2 alone is still refused.
             typeInto(u.lengthDsb, QStringLiteral("2"));
         },
         refused,
         "When you specify a 'rectangular geometry for the joint' fields 'Length' and 'Width' must be greater than Zero!"},
        {"area ratio without radius", [](auto& u) { typeInto(u.jointSetAreaRatioDsb, QStringLiteral("0.5")); }, refused,
         "When you specify a 'Radius Area Ratio' field, the 'Radius Average' field must be greater than Zero!"},
        {"user defined without friction",
         [](auto& u) {
             // "User Defined" is chosen first because the zero friction has to belong to a
             // description that requires one. Dilation is set to 0 as well, so that it does not
             // exceed the zero friction and trigger the dilation message instead.
             u.jointSetDescriptionCb->setCurrentIndex(u.jointSetDescriptionCb->findText(QStringLiteral("User Defined")));
             u.frictionDsb->setValue(0);
             u.dilationAngleDsb->setValue(0);
         },
         "Invalid entry", "Please enter a value greater that ZERO for 'Friction'"},
        {"dilation above friction", [](auto& u) { u.dilationAngleDsb->setValue(30.5); }, refused,
         "Dilation angle must be less than friction angle!"},
    };
    for (const SaveRefusal& c : cases) {
        SCOPED_TRACE(c.what);
        // A new fixture for each case, so a value that slipped into the model in one case cannot
        // influence the next.
        Fixture f;
        JointsetDlg d(true, &f.model, 0, false, nullptr);
        setuptest::showAndWait(&d);
        // Cleared after the dialog is shown, so that the count below covers just the messages
        // raised by pressing save.
        dialogs().clear();
        c.type(d.form());
        click(d.form().jointSetSaveBt);
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.message));
        EXPECT_TRUE(d.isVisible());
        // A QDialog reports Rejected until it is accepted, so this line alone would also hold for
        // a dialog that had been cancelled. Together with the visibility check it shows that the
        // dialog stayed open for another try.
        EXPECT_EQ(d.result(), QDialog::Rejected);
        const auto* s = static_cast<const JointSetStat*>(f.model.jointSets[0]);
        // The set must still hold its old values, which means that the checks have to run before
        // anything is written to the model. Shape, area ratio, dilation and description are the
        // fields the four cases try to change.
        EXPECT_EQ(s->jointShape, JointSetStat::Circular);
        EXPECT_EQ(s->areaRatio.val(), 0);
        EXPECT_EQ(s->dilationAngle, 0);
        EXPECT_EQ(s->description, "Weak");
    }
}

TEST(JointSetDialog, ZeroStiffnessAsksAndCancelKeepsTheSet) {
    Fixture f;
    // The order of the answers matters because both rounds edit the same fixture. Cancel comes
    // first and must leave the stored 5; Ok then stores 0. The other way round, the Cancel round
    // would start from a stored 0.
    for (QMessageBox::StandardButton answer : {QMessageBox::Cancel, QMessageBox::Ok}) {
        JointsetDlg d(true, &f.model, 0, false, nullptr);
        setuptest::showAndWait(&d);
        dialogs().clear();
        d.form().shearStiffnessDsb->setValue(0);
        // The answer is queued before the click, because the question is opened and answered while
        // the click is still being handled.
        dialogs().answerNext(answer);
        click(d.form().jointSetSaveBt);
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("STIFFNESS VALUES"));
        const double stored = f.model.jointSets[0]->shearStiffness;
        if (answer == QMessageBox::Cancel) {
            EXPECT_EQ(stored, 5);
            // After Cancel the focus goes to the normal stiffness box, even though here it is the
            // shear stiffness that is zero.
            EXPECT_EQ(d.focusWidget(), d.form().normalStiffnessDsb);
        } else {
            EXPECT_EQ(stored, 0);
            EXPECT_EQ(d.result(), QDialog::Accepted);
        }
    }
}

TEST(JointSetDialog, ADxfSetKeepsItsGeometryAndFileWhenEdited) {
    Fixture f;
    // Row 4 is the DXF set, opened in field units. The editor stays usable for a set whose shape
    // comes from a file, but leaves open just the strength side of it.
    JointsetDlg d(true, &f.model, 4, true, nullptr);
    auto& u = d.form();
    for (QWidget* w : std::initializer_list<QWidget*>{u.dipAngleGb, u.referencePointGb, u.spacingGb, u.jointSetNumberDsb,
                                                      u.shapeGb, u.rectangularDimensionGb, u.radiusGb,
                                                      u.jointSetApertureStdDeviationDsb, u.crackInitializationChk})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(u.jointSetApertureDsb->isEnabled());
    EXPECT_TRUE(u.stiffnessGb->isEnabled());
    EXPECT_EQ(u.stiffnessGb->title(), QStringLiteral("Stiffness (psi/ft)"));
    EXPECT_EQ(u.apertureGb->title(), QStringLiteral("Aperture (fluid) (in)"));
    // Both stiffnesses get values above zero so that the zero-stiffness question is not asked. The
    // test requires that no dialog at all appears.
    u.normalStiffnessDsb->setValue(11);
    u.shearStiffnessDsb->setValue(6);
    u.jointSetApertureDsb->setValue(0.002);
    dialogs().clear();
    click(u.jointSetSaveBt);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // The cast proves that the set is still a JointSetDXF after the save. Had the dialog put a
    // plain JointSetStat in its place, file, translation, rotation and faces would be gone.
    const auto* dxf = dynamic_cast<const JointSetDXF*>(f.model.jointSets[4]);
    ASSERT_NE(dxf, nullptr);
    EXPECT_EQ(dxf->normalStiffness, 11);
    // The number is stored as entered although the group is labelled in inches: 0.002 in the box
    // gives 0.002 in the set.
    EXPECT_EQ(dxf->aperture.val(), 0.002);
    EXPECT_EQ(dxf->itemId, 5);
    EXPECT_EQ(dxf->filename, QStringLiteral("layers.dxf"));
    EXPECT_EQ(dxf->translationX, 7);
    EXPECT_EQ(dxf->rotation, 15);
    EXPECT_EQ(dxf->faces.facets.size(), 2);
}

TEST(JointSetTable, ImportedSetsAreNeitherEditedNorClonedAndARunningModelCannotSave) {
    Fixture f;
    Table t(f.model);
    dialogs().clear();
    // Row 5 is the joint table. Its class is the same as that of a built-in set, so the refusal
    // has to depend on its content and not on its type.
    t.item.editRow(t.view.model()->index(5, 0));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Unable to perform requested operation."));
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("This joint set was imported from file joints.csv.\nYou can only edit or clone a joint set "
                             "created using the joint built-in editor."));
    // A FRACMAN set and a built-in one: one warning, one clone.
    dialogs().clear();
    // Selects rows 2 and 3 across all six columns. Row 2 is the built-in "User Defined" set and
    // row 3 the FRACMAN set, so the refusal of one must not stop the copy of the other.
    t.view.selectionModel()->select(QItemSelection(t.view.model()->index(2, 0), t.view.model()->index(3, 5)),
                                    QItemSelectionModel::Select);
    t.item.cloneSelectedRows();
    EXPECT_EQ(dialogs().asked().size(), 1u);
    ASSERT_EQ(f.model.jointSets.size(), 7u);
    EXPECT_EQ(f.model.jointSets.back()->itemId, 7);
    EXPECT_EQ(f.model.jointSets.back()->description, "User Defined");

    // With a model running the dialog still opens, so the values can be looked at, but its save
    // button is locked.
    t.item.setModelRunning([] { return true; });
    whenModal<JointsetDlg>([](JointsetDlg& d) {
        EXPECT_FALSE(d.form().jointSetSaveBt->isEnabled());
        // The dialog has to be closed here. It is modal, so the double click below would otherwise
        // not return.
        click(d.form().jointSetCancelBt);
    });
    setuptest::doubleClickRow(&t.view, 0);
    EXPECT_EQ(f.model.jointSets.size(), 7u);
}

TEST(JointSetTable, DeleteTakesTheSetsOutOfEveryClusterAndCloneAppendsFromTheHighestRow) {
    Fixture f;
    Table t(f.model);
    setuptest::clickRow(&t.view, 2);
    // The last argument adds the row to the selection instead of replacing it. The rows are
    // clicked as 2 then 0, and the copies follow the row numbers from the highest down: row 2
    // becomes id 7, row 0 becomes id 8.
    setuptest::clickRow(&t.view, 0, true);
    t.item.cloneSelectedRows();
    ASSERT_EQ(f.model.jointSets.size(), 8u);
    EXPECT_EQ(f.model.jointSets[6]->referencePoint.x(), -4);  // set 2's copy first
    EXPECT_EQ(f.model.jointSets[6]->itemId, 7);
    EXPECT_EQ(f.model.jointSets[7]->referencePoint.x(), 10);
    EXPECT_EQ(f.model.jointSets[7]->itemId, 8);
    EXPECT_EQ(f.model.jointSets[0]->itemId, 1);

    // Clone the DXF set: the copy keeps file, translation, rotation and faces.
    t.view.clearSelection();
    setuptest::clickRow(&t.view, 4);
    t.item.cloneSelectedRows();
    const auto* copy = dynamic_cast<const JointSetDXF*>(f.model.jointSets.back());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->filename, QStringLiteral("layers.dxf"));
    EXPECT_EQ(copy->translationX, 7);
    EXPECT_EQ(copy->faces.facets.size(), 2);
    EXPECT_EQ(copy->itemId, 9);

    // Delete sets 1 and 3 (ids 2 and 4) and set 0 (id 1), selected in any order.
    t.view.clearSelection();
    setuptest::clickRow(&t.view, 3);
    setuptest::clickRow(&t.view, 0, true);
    setuptest::clickRow(&t.view, 1, true);
    // Nine sets with ids 1 to 9 are in the list, and rows 0, 1 and 3 hold ids 1, 2 and 4. Removing
    // by row must not let an earlier removal shift a later one: if row 0 went first, row 3 would
    // then be id 5.
    t.item.deleteSelectedRows();
    std::vector<int> ids;
    for (const JointSet* s : f.model.jointSets) ids.push_back(s->itemId);
    EXPECT_EQ(ids, std::vector<int>({3, 5, 6, 7, 8, 9}));
    EXPECT_EQ(t.view.model()->rowCount(), 6);
    // Of the deleted ids 1, 2 and 4 the clusters listed just id 1, so {1, 3, 5} becomes {3, 5}.
    // Ids 2 and 4 were never in the lists and their deletion changes nothing there. Both boreholes
    // are checked.
    for (const ZvBorehole& b : f.model.boreholes)
        EXPECT_EQ(b.segments[0].clusters[0].jointSetIncludeList, QSet<int>({3, 5}));
}

TEST(JointSetTab, SitsOnTheSetUpPageAndFollowsItsUnitSwitch) {
    Fixture f;
    ZvGui page(&f.model, {}, nullptr);
    // The joint tab is the first of the installed tabs. The resolution tests take theirs from
    // position 2 of the same list, so the order of installation is part of what the tests depend
    // on.
    FeatureTab* tab = installRockMassTabs(&page, &f.model, {}).front();
    QTabWidget* features = page.form().tabWidgetFeatures;
    EXPECT_EQ(features->tabText(features->indexOf(tab)), QStringLiteral("Joints"));
    EXPECT_EQ(tab->view()->model()->rowCount(), 6);
    EXPECT_EQ(setuptest::headerTexts(tab->view())[1], QStringLiteral("East(m)"));
    // Switching the unit on the page must reach the table on the tab without reopening it. The
    // headings change and the six rows stay.
    page.form().useFieldUnitsChk->setChecked(true);
    EXPECT_EQ(setuptest::headerTexts(tab->view())[1], QStringLiteral("East(ft)"));
    EXPECT_EQ(tab->view()->model()->rowCount(), 6);
    tab->tableAs<JointsetGuiItem>()->setModelRunning([] { return false; });
    page.show();
    // Selects the last row, the joint table. Imported sets cannot be edited, but they can be
    // deleted.
    tab->view()->selectRow(5);
    click(tab->deleteButton());
    EXPECT_EQ(f.model.jointSets.size(), 5u);
}

TEST(JointSetTable, ADatasetEditedInTheDialogReadsBackTheSame) {
    ModelData model;
    BatchSimulation batch;
    rockmasstest::loadSmallCube(model, batch);
    // The number of sets in the loaded dataset is taken as the starting point, so the test does
    // not depend on how many it contains.
    const size_t before = model.jointSets.size();
    {
        // The table lives in this inner block, so the view and its item are gone before the
        // dataset is written.
        Table t(model);
        whenModal<JointsetDlg>([](JointsetDlg& d) {
            auto& u = d.form();
            typeInto(u.jointSetRefNorthDsb, QStringLiteral("-1.5"));
            typeInto(u.jointSetDipDsb, QStringLiteral("70"));
            typeInto(u.jointSetDipDirectionDsb, QStringLiteral("135"));
            typeInto(u.jointSetSpacingDsb, QStringLiteral("0.75"));
            // The rectangle has to be chosen first, because the length and width boxes are
            // disabled while a new set is circular. Both sizes must then be above zero for the
            // save to pass.
            click(u.shapeRectangularBt);
            typeInto(u.lengthDsb, QStringLiteral("3"));
            typeInto(u.widthDsb, QStringLiteral("1.5"));
            typeInto(u.jointSetApertureDsb, QStringLiteral("0.0001"));
            // Stiffnesses above zero keep the stiffness question from appearing. No answer is
            // queued for it in this test.
            typeInto(u.normalStiffnessDsb, QStringLiteral("10"));
            typeInto(u.shearStiffnessDsb, QStringLiteral("4"));
            typeInto(u.jointSetNumberDsb, QStringLiteral("3"));
            click(u.jointSetSaveBt);
        });
        t.item.add();
    }
    ASSERT_EQ(model.jointSets.size(), before + 1);
    ModelData reread;
    rockmasstest::writeAndRead(model, batch, reread);
    // Stops the test if the set was lost on the way, since back() would then return a different
    // set and the comparisons below would mislead.
    ASSERT_EQ(reread.jointSets.size(), before + 1);
    const auto* a = dynamic_cast<const JointSetStat*>(model.jointSets.back());
    const auto* b = dynamic_cast<const JointSetStat*>(reread.jointSets.back());
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->referencePoint, b->referencePoint);
    // The comparisons are exact, with no tolerance. Values such as 0.0001 have no exact binary
    // form, so the writer has to put out enough digits for the reader to arrive at the same
    // double.
    EXPECT_EQ(a->dipAngle.val(), b->dipAngle.val());
    EXPECT_EQ(a->dipDirection.val(), b->dipDirection.val());
    EXPECT_EQ(a->spacing.val(), b->spacing.val());
    EXPECT_EQ(a->jointShape, b->jointShape);
    EXPECT_EQ(a->length, b->length);
    EXPECT_EQ(a->width, b->width);
    EXPECT_EQ(a->aperture.val(), b->aperture.val());
    EXPECT_EQ(a->normalStiffness, b->normalStiffness);
    EXPECT_EQ(a->number, b->number);
    EXPECT_EQ(a->description, b->description);
}

}  // namespace jointset_test
