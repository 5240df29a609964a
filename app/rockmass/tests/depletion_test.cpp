// The depletion-domain editors driven as a user drives them: the set-up page's tab with its
// table, the dialog with its layer rule and checks, delete and clone, and a dataset edited
// here, written and read back.
#include "rockmasstesting.h"

#include "datasetchanges.h"
#include "depletionspecdlg.h"
#include "depletionspecguiitem.h"
#include "featuretab.h"
#include "ui_depletionspecdlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>

namespace depletion_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Layer "None" goes with a non-zero height here, because the dialog refuses to save such a domain
// until a height is given. Fields not set, such as the north and up origins, keep their defaults,
// which the table test reads as 0.000.
DepletionSpecification domain(const char* name, double radius1, double radius2, double drop) {
    DepletionSpecification d;
    d.name = QString::fromLatin1(name);
    d.layerName = QStringLiteral("None");
    d.originEast = 100;
    d.height = 20;
    d.radius1 = radius1;
    d.radius2 = radius2;
    d.pressureDrop = drop;
    return d;
}

// Three domains and two seams, the second in global coordinates.
struct Fixture {
    // The order of the seams fixes the entries of the dialog's layer list: index 0 is "None", 1 is
    // "1-Shale" and 2 is "2-Sand".
    Fixture() {
        // The radii differ from domain to domain, so a test can tell which record a copy came
        // from: a radius2 of 2 means C, 50 means A.
        model.depletionSpecifications = {domain("A", 10, 50, 2.5), domain("B", 5, 25, 1), domain("C", 1, 2, 0.125)};
        for (const char* material : {"Shale", "Sand"}) {
            auto* seam = new Seam;
            seam->setMaterial(material);
            model.seams.push_back(seam);
        }
        // The seams differ in this flag so that choosing the second one has a visible effect on
        // the dialog's coordinate check box.
        model.seams[1]->setUsesGlobalCoordinate(true);
    }
    ModelData model;
};

// The set-up page with the rock-mass tabs; the depletion tab is the second.
struct Page {
    // The page and its tabs get the address of the model, so the model must be declared before the
    // Page and outlive it. The page is shown before the tab is brought to front, and the tests
    // click only after both.
    explicit Page(ModelData& model) : page(&model, {}, nullptr) {
        tab = installRockMassTabs(&page, &model, {}).at(1);
        // The callback answers that no model is running, so the table is exercised in its idle
        // state.
        tab->tableAs<DepletionSpecGuiItem>()->setModelRunning([] { return false; });
        page.resize(700, 700);
        setuptest::showAndWait(&page);
        setuptest::bringToFront(tab);
    }
    ZvGui page;
    // Assigned in the constructor body, because the tab exists only once the rock-mass tabs have
    // been installed on the page.
    FeatureTab* tab;
};

TEST(DepletionTable, ShowsDomainsWithThreeDecimalsUnderTheHeadersOfTheUnitSystem) {
    Fixture f;
    Page p(f.model);
    QTableView* v = p.tab->view();
    EXPECT_EQ(v->objectName(), QStringLiteral("depletionTableView"));
    EXPECT_EQ(setuptest::headerTexts(v),
              QStringList({"Name", "Layers", "East(m)", "North(m)", "Up(m)", "Height (m)", "Radius1 (m)", "Radius2 (m)",
                           "Pressure (MPa)"}));
    ASSERT_EQ(v->model()->rowCount(), 3);
    QStringList row;
    for (int c = 0; c < 9; ++c) row << cellText(v, 0, c);
    EXPECT_EQ(row, QStringList({"A", "None", "100.000", "0.000", "0.000", "20.000", "10.000", "50.000", "2.500"}));
    // The headers are read again from the same view, so a change of units must reach a table that
    // is already open. Of the nine columns mid(7) leaves the last two.
    p.page.form().useFieldUnitsChk->setChecked(true);
    EXPECT_EQ(setuptest::headerTexts(v).mid(7), QStringList({"Radius2 (ft)", "Pressure (PSI)"}));
}

TEST(DepletionTable, AddsADomainNamedAfterTheCountAndNeedingAHeightWithoutALayer) {
    Fixture f;
    // Two domains remain, so the proposed name is the count plus one, "3".
    f.model.depletionSpecifications.pop_back();
    Page p(f.model);
    // The handler is set up before the click on Add, because that click opens the modal dialog the
    // handler has to drive and close.
    whenModal<DepletionSpecDlg>([](DepletionSpecDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Depletion  Dialog"));
        EXPECT_EQ(u.nameEdt->text(), QStringLiteral("3"));
        EXPECT_EQ(u.layersCb->currentText(), QStringLiteral("None"));
        EXPECT_EQ(u.layersCb->itemText(1), QStringLiteral("1-Shale"));
        EXPECT_TRUE(u.heightDsb->isEnabled());
        EXPECT_TRUE(u.refUpDsb->isEnabled());
        // A negative inner radius is accepted: the check compares the two radii, and -5 is smaller
        // than 15.
        typeInto(u.radius1Dsb, QStringLiteral("-5"));
        typeInto(u.radius2Dsb, QStringLiteral("15"));
        typeInto(u.pressureDropDsb, QStringLiteral("3.25"));
        // Earlier messages are dropped so that the count after the save covers this save alone.
        dialogs().clear();
        // No height has been entered and the layer is "None", so this save is refused and the
        // dialog stays open for the second attempt with 12.
        click(u.saveBt);
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Height"));
        EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Please enter a value for 'height'."));
        typeInto(u.heightDsb, QStringLiteral("12"));
        click(u.saveBt);
    });
    click(p.tab->addButton());
    ASSERT_EQ(f.model.depletionSpecifications.size(), 3u);
    const DepletionSpecification& d = f.model.depletionSpecifications.back();
    EXPECT_EQ(d.name, QStringLiteral("3"));
    EXPECT_EQ(d.layerName, QStringLiteral("None"));
    EXPECT_EQ(d.height, 12);
    EXPECT_EQ(d.radius1, -5);
    EXPECT_EQ(d.pressureDrop, 3.25);
    EXPECT_EQ(cellText(p.tab->view(), 2, 8), QStringLiteral("3.250"));
}

TEST(DepletionDialog, ASeamLayerLocksHeightAndTakesTheSeamsCoordinateSystem) {
    Fixture f;
    Page p(f.model);
    whenModal<DepletionSpecDlg>([](DepletionSpecDlg& d) {
        auto& u = d.form();
        // Entry 2 is "2-Sand", the seam in global coordinates. The check box takes that seam's
        // flag and is locked, so the user cannot make the two disagree.
        u.layersCb->setCurrentIndex(2);
        EXPECT_FALSE(u.heightDsb->isEnabled());
        EXPECT_FALSE(u.refUpDsb->isEnabled());
        EXPECT_FALSE(u.globalCordinateCkb->isEnabled());
        EXPECT_TRUE(u.globalCordinateCkb->isChecked());
        // The surrounding blanks are trimmed on saving, so the stored name is "Lower".
        typeInto(u.nameEdt, QStringLiteral("  Lower  "));
        // The box is disabled, but setValue still works on it. Saving with 0 shows that the height
        // is demanded for layer "None" and not for a seam.
        u.heightDsb->setValue(0);
        click(u.saveBt);
    });
    // Row 1 is domain B. The double click lands on a column other than the name and still opens
    // the whole record.
    setuptest::doubleClickRow(p.tab->view(), 1, 3);
    const DepletionSpecification& d = f.model.depletionSpecifications[1];
    EXPECT_EQ(d.name, QStringLiteral("Lower"));
    EXPECT_EQ(d.layerName, QStringLiteral("2-Sand"));
    EXPECT_TRUE(d.usesGlobalCoordinate);
    EXPECT_EQ(d.height, 0);
    EXPECT_EQ(cellText(p.tab->view(), 1, 1), QStringLiteral("2-Sand"));
}

TEST(DepletionDialog, RefusesAMissingNameAndUnorderedRadiiAndChangesNothing) {
    // Each case spoils one entry of the otherwise valid domain A. With radius2 at 50, setting
    // radius1 to 50 also fails, since the order is strict.
    const struct {
        const char* what;
        std::function<void(Ui::DepletionSpecDlgClass&)> type;
        const char *title, *message;
    } cases[] = {{"empty name", [](auto& u) { u.nameEdt->clear(); }, "Depletion Domain Name",
                  "Please provide a name for the depletion domain."},
                 {"equal radii", [](auto& u) { u.radius1Dsb->setValue(50); }, "Radius definition",
                  "'Radius (1)' must be smaller than 'Radius (2)'."}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // A copy, not a reference, so it still holds the old values if the dialog were to write
        // into the model.
        const auto before = f.model.depletionSpecifications;
        DepletionSpecDlg d(true, &f.model, 0, false, nullptr);
        setuptest::showAndWait(&d);
        dialogs().clear();
        c.type(d.form());
        click(d.form().saveBt);
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.message));
        // A refusal leaves the dialog open, so the user can correct the entry.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(f.model.depletionSpecifications[0].radius1, before[0].radius1);
        EXPECT_EQ(f.model.depletionSpecifications[0].name, before[0].name);
    }
    // A stored layer that matches no entry opens on "None"; a lattice model forbids saving.
    Fixture f;
    f.model.depletionSpecifications[0].layerName = QStringLiteral("7-Gone");
    // The first argument set to false selects field units, hence the PSI label; the fourth set to
    // true is what disables Save.
    DepletionSpecDlg d(false, &f.model, 0, true, nullptr);
    EXPECT_EQ(d.form().layersCb->currentText(), QStringLiteral("None"));
    EXPECT_FALSE(d.form().saveBt->isEnabled());
    EXPECT_EQ(d.form().pressureDropLbl->text(), QStringLiteral("Pressure Drop (PSI)"));
}

TEST(DepletionTable, CloneNamesCopiesByCountAndDeleteMarksTheDatasetChanged) {
    Fixture f;
    Page p(f.model);
    QTableView* v = p.tab->view();
    // Rows 0 and 2 are selected, and the copies are appended from the lowest row up: C first, then
    // A. The name follows the count at that moment, so 3 domains give "4" and 4 give "5".
    setuptest::clickRow(v, 0);
    setuptest::clickRow(v, 2, true);
    click(p.tab->cloneButton());
    ASSERT_EQ(f.model.depletionSpecifications.size(), 5u);
    EXPECT_EQ(f.model.depletionSpecifications[3].name, QStringLiteral("4"));
    EXPECT_EQ(f.model.depletionSpecifications[3].radius2, 2);  // the copy of C
    EXPECT_EQ(f.model.depletionSpecifications[4].name, QStringLiteral("5"));
    EXPECT_EQ(f.model.depletionSpecifications[4].radius2, 50);  // the copy of A
    EXPECT_EQ(cellText(v, 4, 0), QStringLiteral("5"));

    // The spy is created after the cloning, so it counts just the signals of the delete that
    // follows.
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    v->clearSelection();
    // With nothing selected the delete removes no domain but still signals the change once.
    click(p.tab->deleteButton());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(f.model.depletionSpecifications.size(), 5u);
    setuptest::clickRow(v, 1);
    setuptest::clickRow(v, 3, true);
    // Removing rows 1 and 3 of A, B, C, "4", "5" takes out B and "4" and leaves A, C, "5", so C
    // moves up to index 1.
    click(p.tab->deleteButton());
    ASSERT_EQ(f.model.depletionSpecifications.size(), 3u);
    EXPECT_EQ(f.model.depletionSpecifications[1].name, QStringLiteral("C"));
    EXPECT_EQ(v->model()->rowCount(), 3);
}

TEST(DepletionTable, ADatasetEditedOnThePageReadsBackTheSame) {
    ModelData model;
    BatchSimulation batch;
    rockmasstest::loadSmallCube(model, batch);
    {
        // The page lives in an inner block, so it is gone before the model is written.
        Page p(model);
        // The layer stays "None", so a height is needed to save. The fractions 1.5, -2.25 and 0.75
        // are exact in binary, which suits the exact comparisons below.
        whenModal<DepletionSpecDlg>([](DepletionSpecDlg& d) {
            auto& u = d.form();
            typeInto(u.nameEdt, QStringLiteral("Depleted"));
            typeInto(u.refEastDsb, QStringLiteral("1.5"));
            typeInto(u.refNorthDsb, QStringLiteral("-2.25"));
            typeInto(u.heightDsb, QStringLiteral("4"));
            typeInto(u.radius1Dsb, QStringLiteral("1"));
            typeInto(u.radius2Dsb, QStringLiteral("6"));
            typeInto(u.pressureDropDsb, QStringLiteral("0.75"));
            click(u.globalCordinateCkb);
            click(u.saveBt);
        });
        click(p.tab->addButton());
    }
    ModelData reread;
    rockmasstest::writeAndRead(model, batch, reread);
    // The sizes are compared first; the new domain was appended, so the last record on either side
    // is the one to compare.
    ASSERT_EQ(reread.depletionSpecifications.size(), model.depletionSpecifications.size());
    const DepletionSpecification& a = model.depletionSpecifications.back();
    const DepletionSpecification& b = reread.depletionSpecifications.back();
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.layerName, b.layerName);
    EXPECT_EQ(a.originEast, b.originEast);
    EXPECT_EQ(a.originNorth, b.originNorth);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.radius1, b.radius1);
    EXPECT_EQ(a.radius2, b.radius2);
    EXPECT_EQ(a.pressureDrop, b.pressureDrop);
    EXPECT_EQ(a.usesGlobalCoordinate, b.usesGlobalCoordinate);
    // Without this, the comparison above would also pass if the click on the check box had done
    // nothing and both sides held false.
    EXPECT_TRUE(a.usesGlobalCoordinate);
}

}  // namespace depletion_test
