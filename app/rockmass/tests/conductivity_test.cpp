// The proppant conductivity editors driven as a user drives them: the proppant list with its
// curve table, the curve dialog with its points, the point dialog's checks, the paste and file
// import of point lists, the notice to the window, and a dataset edited here and read back.
#include "rockmasstesting.h"
#include "widgetinput.h"

#include "conductivitycurveitemdlg.h"
#include "conductivitycurvesdlg.h"
#include "conductivitycurvesitem.h"
#include "propnamedlg.h"
#include "stressconductivitydlg.h"
#include "stressconductivityitem.h"
#include "ui_conductivitycurveitemdlg.h"
#include "ui_conductivitycurvesdlg.h"
#include "ui_stressconductivitydlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTableView>
#include <QTreeWidget>

namespace conductivity_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Builds a curve in one expression, so that fixtures and expected maps can be written as nested
// lists.
ConductivityCurve curve(double concentration, QVector<QPair<double, double>> points) {
    ConductivityCurve c;
    c.concentration = concentration;
    c.points = std::move(points);
    return c;
}

using Curves = QMap<QString, QVector<ConductivityCurve>>;

// Same proppants, and for each the same curves with the same concentrations and points.
bool sameCurves(const Curves& a, const Curves& b) {
    // QMap returns its keys sorted, so the order in which proppants were inserted does not matter.
    // Equal keys also mean that the lookup of i.key() in b below finds an entry.
    if (a.keys() != b.keys()) return false;
    for (auto i = a.cbegin(); i != a.cend(); ++i) {
        const auto& other = b[i.key()];
        if (other.size() != i.value().size()) return false;
        // Order counts and numbers are compared exactly, without a tolerance: the same two points
        // in swapped order make the maps differ.
        for (int k = 0; k < other.size(); ++k)
            if (other[k].concentration != i.value()[k].concentration || other[k].points != i.value()[k].points)
                return false;
    }
    return true;
}

// Two proppants: ceramic with three curves, sand with one.
struct Fixture {
    Fixture() {
        // The concentrations differ, so a test can tell from one number which curve ended up
        // where. The middle curve has no points and covers the empty case.
        model.conductivityCurves[QStringLiteral("ceramic")] = {curve(0.49, {{0, 8.11e-13}, {3.4, 6.92e-13}}),
                                                              curve(0.98, {}), curve(1.96, {{10, 1e-13}})};
        model.conductivityCurves[QStringLiteral("sand")] = {curve(2.5, {{1, 2}})};
    }
    ModelData model;
};

// Checks what the table shows before any edit: the first proppant is chosen at the start, each
// curve is a row, and its points are joined into one cell. The sorted map puts ceramic before
// sand.
TEST(ConductivityCurves, ListsProppantsAndTheCurvesOfTheChosenOne) {
    Fixture f;
    ConductivityCurvesDlg d(&f.model, false, nullptr);
    setuptest::showAndWait(&d);
    QTreeWidget* tree = d.form().conductivityCurvesTree;
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Proppant name"));
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("ceramic"));
    QTableView* v = d.form().conductivityCurvesTableView;
    EXPECT_EQ(setuptest::headerTexts(v),
              QStringList({"Concentration (kg/m2)", "Stress (MPa) vs Conductivity (m^2.m)"}));
    ASSERT_EQ(v->model()->rowCount(), 3);
    EXPECT_EQ(cellText(v, 0, 0), QStringLiteral("4.90000E-01"));
    // Each point reads "stress,conductivity" and a bar separates the points. The curve without
    // points gives an empty cell, not a missing row.
    EXPECT_EQ(cellText(v, 0, 1), QStringLiteral("0.00000E+00,8.11000E-13 | 3.40000E+00,6.92000E-13"));
    EXPECT_EQ(cellText(v, 1, 1), QString());
    tree->setCurrentItem(tree->topLevelItem(1));
    const QRect at = tree->visualItemRect(tree->topLevelItem(1));
    // The real click at the centre of the entry follows the path a user takes; the table must then
    // drop from ceramic's three curves to sand's one.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    ASSERT_EQ(v->model()->rowCount(), 1);
    EXPECT_EQ(cellText(v, 0, 0), QStringLiteral("2.50000E+00"));

    // The same model opened with field units: only the headings are compared, because the flag
    // selects the captions.
    ConductivityCurvesDlg field(&f.model, true, nullptr);
    EXPECT_EQ(setuptest::headerTexts(field.form().conductivityCurvesTableView),
              QStringList({"Concentration (lb/sft2)", "Stress (psi) vs Conductivity (mD.ft)"}));
}

// Runs the curve dialog twice on the same row, first cancelled and then accepted. It shows that
// point edits made inside the dialog reach the model only through OK, although the point table
// changes its own curve at once.
TEST(ConductivityCurves, AnEditedCurveIsKeptOnlyOnOkAndTheWindowHearsOnce) {
    Fixture f;
    const auto before = f.model.conductivityCurves;
    rockmasstest::NoticeWindow window;
    int notices = 0;
    {
        ConductivityCurvesDlg d(&f.model, false, &window);
        // The counter lives outside the block that holds the dialog, so a notice sent while the
        // dialog is being closed or destroyed is counted too.
        QObject::connect(&d, &ConductivityCurvesDlg::permFunctionConductivityCurvesChanged, [&] { ++notices; });
        setuptest::showAndWait(&d);
        QTableView* v = d.form().conductivityCurvesTableView;
        // Points deleted and a concentration typed, then Cancel: nothing is kept.
        whenModal<ConductivityCurveItemDlg>([](ConductivityCurveItemDlg& c) {
            // The name is locked because this dialog edits one curve of an existing proppant;
            // renaming is done in the tree.
            EXPECT_FALSE(c.form().proppantNameEdt->isEnabled());
            EXPECT_EQ(c.proppantName(), QStringLiteral("ceramic"));
            c.form().stressVsConductivityTableView->selectAll();
            click(c.form().deleteBt);
            EXPECT_EQ(c.form().stressVsConductivityTableView->model()->rowCount(), 0);
            typeInto(c.form().concentrationDsb, QStringLiteral("7"));
            click(c.form().cancelBt);
        });
        // The double click opens the dialog and comes back only after it has closed, so the
        // handler that plays the user has to be registered first.
        setuptest::doubleClickRow(v, 0);
        EXPECT_TRUE(sameCurves(f.model.conductivityCurves, before));
        EXPECT_FALSE(d.dataChanged());
        // A point added through its dialog and a new concentration, then OK.
        whenModal<ConductivityCurveItemDlg>([](ConductivityCurveItemDlg& c) {
            // The handlers nest as the dialogs do: the one for the point dialog is set inside the
            // curve dialog's handler, just before the button that opens it.
            whenModal<StressConductivityDlg>([](StressConductivityDlg& p) {
                typeInto(p.form().stressEdt, QStringLiteral("20"));
                typeInto(p.form().conductivityEdt, QStringLiteral("5e-14"));
                click(p.form().okBt);
            });
            click(c.form().addBt);
            typeInto(c.form().concentrationDsb, QStringLiteral("0.75"));
            click(c.form().okBt);
        });
        setuptest::doubleClickRow(v, 0, 1);
        EXPECT_EQ(cellText(v, 0, 0), QStringLiteral("7.50000E-01"));
    }
    // One cancelled and one accepted edit add up to a single notice for the whole life of the
    // dialog.
    EXPECT_EQ(notices, 1);
    EXPECT_EQ(window.rockNotices, 0);
    const ConductivityCurve& c = f.model.conductivityCurves[QStringLiteral("ceramic")][0];
    EXPECT_EQ(c.concentration, 0.75);
    // Ceramic's first curve began with two points. The cancelled deletion left both, and the
    // accepted edit put the new one behind them, at index 2.
    ASSERT_EQ(c.points.size(), 3);
    EXPECT_EQ(c.points[2], qMakePair(20.0, 5e-14));
}

// Works on several rows at once, where a wrong order of removal or insertion would show up as rows
// that no longer match their curves.
TEST(ConductivityCurves, DeleteAndCloneKeepRowsAndCurvesAligned) {
    Fixture f;
    ConductivityCurvesDlg d(&f.model, false, nullptr);
    setuptest::showAndWait(&d);
    QTableView* v = d.form().conductivityCurvesTableView;
    QSignalSpy changed(d.table(), &ConductivityCurvesItem::dataChanged);
    setuptest::clickRow(v, 0);
    // The added flag extends the selection, so rows 0 and 2 are chosen together and row 1 is left
    // out.
    setuptest::clickRow(v, 2, true);
    click(d.form().cloneBt);
    auto& list = f.model.conductivityCurves[QStringLiteral("ceramic")];
    ASSERT_EQ(list.size(), 5);
    // Clones are appended from the highest selected row down: row 2 with 1.96 becomes entry 3, and
    // row 0 with 0.49 becomes entry 4.
    EXPECT_EQ(list[3].concentration, 1.96);
    EXPECT_EQ(list[4].concentration, 0.49);
    // The signal comes once per curve, not once per click: two clones give 2, and the five
    // deletions that follow bring the count to 7.
    EXPECT_EQ(changed.count(), 2);
    v->selectAll();
    click(d.form().deleteBt);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_EQ(v->model()->rowCount(), 0);
    EXPECT_EQ(changed.count(), 7);
}

// The uniqueness check is case-sensitive: "sand" is refused because the fixture has it, while
// "Sand" is accepted as a third proppant. A refusal must leave the dialog open so that the name
// can be corrected.
TEST(ConductivityCurves, ANewProppantNeedsANameNoOtherHasExactly) {
    Fixture f;
    ConductivityCurvesDlg d(&f.model, false, nullptr);
    setuptest::showAndWait(&d);
    whenModal<ConductivityCurveItemDlg>([](ConductivityCurveItemDlg& c) {
        EXPECT_TRUE(c.form().proppantNameEdt->isEnabled());
        typeInto(c.form().proppantNameEdt, QStringLiteral("sand"));
        // Clearing the recorded messages right before the click makes the count of one below
        // belong to this OK alone.
        dialogs().clear();
        click(c.form().okBt);
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Failed to add proppant"));
        EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Proppant name must be unique"));
        EXPECT_TRUE(c.isVisible());
        typeInto(c.form().proppantNameEdt, QStringLiteral("Sand"));
        typeInto(c.form().concentrationDsb, QStringLiteral("1.5"));
        click(c.form().okBt);
    });
    click(d.form().addProppantBt);
    ASSERT_EQ(f.model.conductivityCurves.size(), 3);
    ASSERT_EQ(f.model.conductivityCurves[QStringLiteral("Sand")].size(), 1);
    EXPECT_EQ(f.model.conductivityCurves[QStringLiteral("Sand")][0].concentration, 1.5);
    // The new proppant becomes the current entry, so its curve is on view without another click.
    EXPECT_EQ(d.form().conductivityCurvesTree->currentItem()->text(0), QStringLiteral("Sand"));
    EXPECT_TRUE(d.dataChanged());
}

// Double-clicks the tree entry of the named proppant.
void doubleClickProppant(ConductivityCurvesDlg& d, const QString& name) {
    // The final true asks the helper for a double click, the gesture that opens the name dialog.
    fraxotest::clickItem(d.form().conductivityCurvesTree, name, true);
}

// The names of the tree's entries, top to bottom.
QStringList treeNames(ConductivityCurvesDlg& d) {
    QStringList names;
    QTreeWidget* tree = d.form().conductivityCurvesTree;
    for (int i = 0; i < tree->topLevelItemCount(); ++i) names << tree->topLevelItem(i)->text(0);
    return names;
}

// Follows the proppants as a whole through the tree: choosing, renaming, cloning and deleting.
// After each step the model's map and the tree must name the same proppants, and the table must
// show the curves of the current one.
TEST(ConductivityCurves, ProppantsAreRenamedClonedAndDeletedInTheTree) {
    Fixture f;
    const Curves before = f.model.conductivityCurves;
    int notices = 0;
    {
        // Only choosing proppants changes nothing and sends nothing.
        ConductivityCurvesDlg d(&f.model, false, nullptr);
        QObject::connect(&d, &ConductivityCurvesDlg::permFunctionConductivityCurvesChanged, [&] { ++notices; });
        setuptest::showAndWait(&d);
        QTreeWidget* tree = d.form().conductivityCurvesTree;
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree->visualItemRect(tree->topLevelItem(1)).center());
        EXPECT_EQ(d.form().conductivityCurvesTableView->model()->rowCount(), 1);
    }
    // Checked after the dialog is gone, so that closing it without an edit is shown to send
    // nothing either.
    EXPECT_EQ(notices, 0);
    EXPECT_TRUE(sameCurves(f.model.conductivityCurves, before));

    ConductivityCurvesDlg d(&f.model, false, nullptr);
    QObject::connect(&d, &ConductivityCurvesDlg::permFunctionConductivityCurvesChanged, [&] { ++notices; });
    setuptest::showAndWait(&d);
    QTableView* v = d.form().conductivityCurvesTableView;
    // Cancelled, unchanged and taken names leave everything as it was.
    whenModal<PropNameDlg>([](PropNameDlg& n) {
        typeInto(n.nameEdit(), QStringLiteral("other"));
        n.reject();
    });
    doubleClickProppant(d, QStringLiteral("ceramic"));
    whenModal<PropNameDlg>([](PropNameDlg& n) {
        EXPECT_EQ(n.windowTitle(), QStringLiteral("Proppant Name"));
        EXPECT_EQ(n.nameEdit()->text(), QStringLiteral("ceramic"));
        // Accepting the old name unchanged must not be taken for a clash with itself, nor count as
        // a change.
        n.accept();
    });
    doubleClickProppant(d, QStringLiteral("ceramic"));
    EXPECT_FALSE(d.dataChanged());
    dialogs().clear();
    whenModal<PropNameDlg>([](PropNameDlg& n) {
        typeInto(n.nameEdit(), QStringLiteral("sand"));
        n.accept();
    });
    doubleClickProppant(d, QStringLiteral("ceramic"));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Failed to change proppant name"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Proppant name must be unique"));
    // After three attempts, cancelled, unchanged and taken, the map still equals the copy made at
    // the start.
    EXPECT_TRUE(sameCurves(f.model.conductivityCurves, before));
    EXPECT_FALSE(d.dataChanged());
    // A new name carries the curves with it.
    whenModal<PropNameDlg>([](PropNameDlg& n) {
        typeInto(n.nameEdit(), QStringLiteral("Ceramic 20/40"));
        n.accept();
    });
    doubleClickProppant(d, QStringLiteral("ceramic"));
    // Upper-case letters sort before lower-case ones in a QString-keyed map, so the renamed
    // proppant stays ahead of sand. The old key must be gone, or there would be three.
    EXPECT_EQ(f.model.conductivityCurves.keys(), QStringList({"Ceramic 20/40", "sand"}));
    EXPECT_EQ(treeNames(d), QStringList({"Ceramic 20/40", "sand"}));
    ASSERT_EQ(f.model.conductivityCurves[QStringLiteral("Ceramic 20/40")].size(), 3);
    EXPECT_EQ(v->model()->rowCount(), 3);
    EXPECT_TRUE(d.dataChanged());

    // Two clones within the same second still get names of their own.
    click(d.form().cloneProppantBt);
    // A fresh clone becomes the current entry. Going back to the first one makes the second clone
    // come from the same proppant, which is what puts the two names at risk of being equal.
    d.form().conductivityCurvesTree->setCurrentItem(d.form().conductivityCurvesTree->topLevelItem(0));
    click(d.form().cloneProppantBt);
    // Two proppants and two clones make four. Had both clones received the same name, the map
    // would hold only three, because a key exists once.
    ASSERT_EQ(f.model.conductivityCurves.size(), 4);
    const QStringList names = treeNames(d);
    // The clones stand behind the two proppants in the tree, so mid(2) leaves just them. Only the
    // start and the end of a name are compared, because the part between them depends on the time.
    for (const QString& name : names.mid(2)) {
        EXPECT_TRUE(name.startsWith(QStringLiteral("Ceramic 20/40-")) && name.endsWith(QStringLiteral("-clone")))
            << name.toStdString();
        ASSERT_TRUE(f.model.conductivityCurves.contains(name)) << name.toStdString();
        EXPECT_EQ(f.model.conductivityCurves[name].size(), 3);
        EXPECT_EQ(f.model.conductivityCurves[name][0].points, before[QStringLiteral("ceramic")][0].points);
    }
    EXPECT_EQ(d.form().conductivityCurvesTree->currentItem()->text(0), names.back());

    // Deleting every proppant empties the table and turns the curve buttons off.
    EXPECT_TRUE(d.form().addBt->isEnabled());
    while (d.form().conductivityCurvesTree->topLevelItemCount() > 0) {
        QTreeWidget* tree = d.form().conductivityCurvesTree;
        // If a deletion leaves no entry current, the first one is chosen, so that the next click
        // has something to delete and the loop comes to an end.
        if (tree->currentItem() == nullptr) tree->setCurrentItem(tree->topLevelItem(0));
        // The name is read before the click, since the tree item it belongs to is removed by it.
        const QString gone = tree->currentItem()->text(0);
        click(d.form().deleteProppantBt);
        EXPECT_FALSE(f.model.conductivityCurves.contains(gone));
        // After the last deletion no entry is current and there is no text to read; until then the
        // table must already show the curves of the entry that took over.
        if (tree->currentItem() != nullptr) {
            EXPECT_EQ(v->model()->rowCount(), f.model.conductivityCurves[tree->currentItem()->text(0)].size());
        }
    }
    EXPECT_TRUE(f.model.conductivityCurves.isEmpty());
    EXPECT_EQ(v->model()->rowCount(), 0);
    for (QAbstractButton* b : {d.form().addBt, d.form().deleteBt, d.form().cloneBt}) EXPECT_FALSE(b->isEnabled());
    click(d.form().deleteProppantBt);  // nothing left to delete
    click(d.form().cloneProppantBt);
    EXPECT_TRUE(f.model.conductivityCurves.isEmpty());
}

// Writes a second dataset to a temporary file and imports from it twice: into a model that already
// has sand, then into an empty one. The first run covers the refusal of a taken name, the second
// the plain case.
TEST(ConductivityCurves, ImportTakesTheNewProppantsOfAnotherDatasetAndRefusesTakenNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("proppants.xml"));
    Curves inFile;
    {
        ModelData other;
        BatchSimulation batch;
        // The small cube supplies the rest of a dataset for the writer; its own curves are cleared
        // so that the file holds exactly the two proppants set here.
        rockmasstest::loadSmallCube(other, batch);
        other.conductivityCurves.clear();
        other.conductivityCurves[QStringLiteral("bauxite")] = {curve(0.5, {{0, 3e-12}, {40, 1e-12}}), curve(1, {})};
        // This sand differs from the fixture's, with 9 and (5, 5) against 2.5 and (1, 2), so an
        // import that overwrote the existing one would be noticed.
        other.conductivityCurves[QStringLiteral("sand")] = {curve(9, {{5, 5}})};
        inFile = other.conductivityCurves;
        QFile file(path);
        ZvData2File writer(&other);
        ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    }
    Fixture f;
    // Without ceramic the model holds only sand, the one name that clashes with the file.
    f.model.conductivityCurves.remove(QStringLiteral("ceramic"));
    const Curves before = f.model.conductivityCurves;
    int notices = 0;
    {
        ConductivityCurvesDlg d(&f.model, false, nullptr);
        QObject::connect(&d, &ConductivityCurvesDlg::permFunctionConductivityCurvesChanged, [&] { ++notices; });
        setuptest::showAndWait(&d);
        // Abort at the unit warning asks for no file.
        dialogs().clear();
        // Answers are queued before the click, because the import asks its questions while the
        // click is still being handled.
        dialogs().answerNext(QMessageBox::Abort);
        click(d.form().importBt);
        EXPECT_TRUE(dialogs().fileCaptions().isEmpty());
        EXPECT_TRUE(sameCurves(f.model.conductivityCurves, before));
        // The file's sand is refused with a message; its bauxite is taken and shown.
        dialogs().clear();
        dialogs().answerNext(QMessageBox::Ok);
        dialogs().answerFile(path);
        click(d.form().importBt);
        // Two messages are expected: the unit warning and the refusal of sand. The refusal does
        // not stop the import, since bauxite still arrives.
        ASSERT_EQ(dialogs().asked().size(), 2u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Attention"));
        EXPECT_EQ(dialogs().asked()[1].title, QStringLiteral("Unable to import proppant conductivity curves"));
        EXPECT_EQ(dialogs().asked()[1].text,
                  QStringLiteral("Database '%1' has proppant with the same name 'sand'").arg(path));
        EXPECT_EQ(f.model.conductivityCurves.keys(), QStringList({"bauxite", "sand"}));
        // The whole maps differ by now, as bauxite was added, so each side is cut down to its sand
        // entry for the comparison.
        EXPECT_TRUE(sameCurves({{QStringLiteral("sand"), f.model.conductivityCurves[QStringLiteral("sand")]}},
                               {{QStringLiteral("sand"), before[QStringLiteral("sand")]}}));
        EXPECT_EQ(f.model.conductivityCurves[QStringLiteral("bauxite")].size(), 2);
        EXPECT_EQ(f.model.conductivityCurves[QStringLiteral("bauxite")][0].points,
                  inFile[QStringLiteral("bauxite")][0].points);
        EXPECT_EQ(d.form().conductivityCurvesTree->currentItem()->text(0), QStringLiteral("bauxite"));
        EXPECT_EQ(d.form().conductivityCurvesTableView->model()->rowCount(), 2);
    }
    // The aborted import sends nothing and the partly refused one counts as a change, which leaves
    // one notice.
    EXPECT_EQ(notices, 1);

    // Into an empty list: both proppants come, and the curve buttons wake up.
    ModelData empty;
    ConductivityCurvesDlg d(&empty, false, nullptr);
    setuptest::showAndWait(&d);
    EXPECT_FALSE(d.form().addBt->isEnabled());
    dialogs().clear();
    dialogs().answerNext(QMessageBox::Ok);
    dialogs().answerFile(path);
    click(d.form().importBt);
    // Only the unit warning is asked here, because no name in the file is taken.
    EXPECT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_TRUE(sameCurves(empty.conductivityCurves, inFile));
    EXPECT_TRUE(d.form().addBt->isEnabled());
    // Both proppants were taken, and the current entry is sand, the later of the two in key order.
    EXPECT_EQ(d.form().conductivityCurvesTree->currentItem()->text(0), QStringLiteral("sand"));
}

// Each case gives the clipboard text, the answers to queue, the points that must result and the
// exact questions expected. In "1,2\n1,5;2,5" the second line splits into four fields, but as the
// last line it is dropped without a question. The same rule covers the empty piece after a closing
// line break.
TEST(StressConductivityPoints, PasteReadsTabsCommasAndSemicolonsAndAsksAboutBadLines) {
    const struct {
        const char* what;
        const char* text;
        std::vector<QMessageBox::StandardButton> answers;
        QVector<QPair<double, double>> points;
        QStringList asked;
    } cases[] = {
        {"tab and semicolon", "0\t8.11e-13\n3.4;6.92e-13\n", {}, {{0, 8.11e-13}, {3.4, 6.92e-13}}, {}},
        {"one line without a break", "2.5,1e-13", {}, {{2.5, 1e-13}}, {}},
        {"a caption row counts as a zero point", "stress,conductivity\n1,2", {}, {{0, 0}, {1, 2}}, {}},
        {"four fields as the last line", "1,2\n1,5;2,5", {}, {{1, 2}}, {}},
        {"four fields before more lines, stop", "1,5;2,5\n1,2", {QMessageBox::No}, {},
         {"Line 1: 1,5,2,5.\nExpecting 2 values, read 4 values. Do you want to continue?"}},
        {"an empty line skipped", "1,2\n\n3,4", {QMessageBox::Yes}, {{1, 2}, {3, 4}},
         {"Line 2: .\nExpecting 2 values, read 0 values. Do you want to continue?"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ModelData model;
        ConductivityCurve target;
        // The curve and the view are declared before the item that uses them, so they are
        // destroyed after it.
        QTableView view;
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        StressConductivityItem points(&model, &target, false, nullptr);
        points.setView(&view);
        points.populate();
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.text));
        dialogs().clear();
        for (auto a : c.answers) dialogs().answerNext(a);
        points.paste();
        // The curve and the table are checked separately, since each paste has to extend both by
        // the same points.
        EXPECT_EQ(target.points, c.points);
        EXPECT_EQ(view.model()->rowCount(), c.points.size());
        QStringList asked;
        for (const auto& a : dialogs().asked()) {
            EXPECT_EQ(a.title, QStringLiteral("Error reading data"));
            asked << a.text;
        }
        // Comparing the whole list also catches a question too many: cases with an empty list must
        // run without any dialog.
        EXPECT_EQ(asked, c.asked);
    }
}

// Goes through the import button twice. Abort at the unit warning must leave both the curve and
// the clipboard as they were; OK then reads a file that mixes a comma and a semicolon as
// separators.
TEST(StressConductivityPoints, ImportReadsAFileThroughTheClipboardAfterTheUnitWarning) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("points.csv"));
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("5,1e-12\n15;7e-13\n");
    }
    ModelData model;
    ConductivityCurve target;
    ConductivityCurveItemDlg d(QStringLiteral("sand"), true, &model, &target, false, nullptr);
    setuptest::showAndWait(&d);
    // A marker text on the clipboard makes it visible whether the aborted import touched it.
    QGuiApplication::clipboard()->setText(QStringLiteral("kept"));
    dialogs().clear();
    dialogs().answerNext(QMessageBox::Abort);
    click(d.form().importBt);
    EXPECT_TRUE(target.points.isEmpty());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("kept"));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Attention"));
    dialogs().answerNext(QMessageBox::Ok);
    dialogs().answerFile(path);
    click(d.form().importBt);
    EXPECT_EQ(target.points, (QVector<QPair<double, double>>{{5, 1e-12}, {15, 7e-13}}));
    // The file's text stays on the clipboard after the import, because the paste code reads it
    // from there.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("5,1e-12\n15;7e-13\n"));
    EXPECT_EQ(cellText(d.form().stressVsConductivityTableView, 1, 0), QStringLiteral("1.50000E+01"));
}

// Each case leaves one field empty and the other valid, so the message must name the empty one and
// the valid number must not reach the point.
TEST(StressConductivityPoints, ThePointDialogRefusesNumbersOutsideItsRange) {
    const struct {
        const char *stress, *conductivity, *message;
    } cases[] = {{"1", "", "Value for Conductivity may be in wrong format or outside the range 0 to 1e+20"},
                 {"", "1e-13", "Value for Stress may be in wrong format or outside the range 0 to 1e+20"}};
    for (const auto& c : cases) {
        QPair<double, double> point(3.4, 6.92e-13);
        StressConductivityDlg d(&point, true, nullptr);
        // The field shows a lower-case e, unlike the tables, which write the exponent with an
        // upper-case E.
        EXPECT_EQ(d.form().stressEdt->text(), QStringLiteral("3.40000e+00"));
        EXPECT_EQ(d.form().stressLbl->text(), QStringLiteral("Stress (psi)"));
        setuptest::showAndWait(&d);
        // setText puts the text in whether or not a validator would take it, so the check made by
        // OK is what is tested here.
        d.form().stressEdt->setText(QString::fromLatin1(c.stress));
        d.form().conductivityEdt->setText(QString::fromLatin1(c.conductivity));
        dialogs().clear();
        click(d.form().okBt);
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.message));
        // In the first case the stress of 1 was valid, yet the point keeps 3.4: neither number is
        // written unless both pass.
        EXPECT_EQ(point, qMakePair(3.4, 6.92e-13));
    }
}

// Joins the parts: a proppant is added through the dialogs, must show up in the set-up page's
// list, and must come back unchanged after the dataset is written and read.
TEST(ConductivityCurves, TheSetUpPageOffersANewProppantAndADatasetReadsBackTheSame) {
    ModelData model;
    BatchSimulation batch;
    rockmasstest::loadSmallCube(model, batch);
    ZvGui page(&model, {}, nullptr);
    // The count is taken before the dialog opens, so the check holds whatever entries the list has
    // at the start.
    const int before = page.form().permFunctionConductivityCurveNameCb->count();
    {
        ConductivityCurvesDlg d(&model, false, &page);
        setuptest::showAndWait(&d);
        whenModal<ConductivityCurveItemDlg>([](ConductivityCurveItemDlg& c) {
            typeInto(c.form().proppantNameEdt, QStringLiteral("Resin coated"));
            typeInto(c.form().concentrationDsb, QStringLiteral("0.5"));
            // The text has no closing line break, so its last line is a full point and both points
            // are pasted.
            QGuiApplication::clipboard()->setText(QStringLiteral("0,1e-12\n20,4e-13"));
            click(c.form().pasteBt);
            click(c.form().okBt);
        });
        click(d.form().addProppantBt);
    }
    // The page is the dialog's parent and is looked at after the dialog has gone; exactly one
    // entry more means that the new proppant was offered once.
    EXPECT_EQ(page.form().permFunctionConductivityCurveNameCb->count(), before + 1);
    ModelData reread;
    rockmasstest::writeAndRead(model, batch, reread);
    ASSERT_TRUE(reread.conductivityCurves.contains(QStringLiteral("Resin coated")));
    // The comparison is exact, so concentrations and points have to survive the file without any
    // rounding.
    EXPECT_TRUE(sameCurves(reread.conductivityCurves, model.conductivityCurves));
}

}  // namespace conductivity_test
