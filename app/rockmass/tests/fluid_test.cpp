// The fluid editors driven as a user drives them: the fluid items dialog with its table, the
// fluid dialog with its flow-type rule and checks, delete and clone, the notice to the window,
// and a dataset edited here, written and read back.
#include "rockmasstesting.h"

#include "editfluiddlg.h"
#include "editfluidguiitem.h"
#include "fluiddlg.h"
#include "ui_editfluiddlg.h"
#include "ui_fluiddlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include <QRegularExpression>
#include <QTableView>

namespace fluid_test {

using namespace voduzavavedur;
using rockmasstest::expectSame;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Water (Newtonian), a power-law gel and brine.
struct Fixture {
    // Each map key repeats the record's own name. In byte order capitals come before small
    // letters, so the table rows are Water 0, brine 1 and gel 2, and the tests below address the
    // fluids by these rows.
    Fixture() {
        FluidProperty water;
        water.name = "Water";
        water.density = 1000;
        water.bulkModulus = 2.2e9;
        model.fluidProperties["Water"] = water;
        FluidProperty gel;
        gel.name = "gel";
        gel.newtonian = false;
        gel.flowBehaviorIndex = 0.8;
        gel.flowConsistencyIndex = 0.5;
        model.fluidProperties["gel"] = gel;
        // Brine starts as a copy of water and differs in name and density, so a density of 1200
        // later identifies the record it came from.
        FluidProperty brine = water;
        brine.name = "brine";
        brine.density = 1200;
        model.fluidProperties["brine"] = brine;
    }
    ModelData model;
};

TEST(FluidTable, ListsFluidsInByteOrderUnderTheHeadersOfTheUnitSystem) {
    Fixture f;
    const struct {
        bool fieldUnits;
        QStringList someHeaders;  // columns 1, 3, 4 and 6
    } cases[] = {{false, {"Density(kg/m3)", "Viscosity (Pa.S)", "Flow consistency index (Pa.s^n)", "Inertial factor (1/m)"}},
                 {true,
                  {"Density(lb/gal)", "Viscosity(Cp)", "Flow consistency index(lbf*sec^n/ft2)", "Inertial factor (1/ft)"}}};
    // The cell checks sit inside the loop and expect the same text for both unit systems: the
    // switch changes the headers, while the numbers are shown as stored.
    for (const auto& c : cases) {
        EditFluidDlg dialog(&f.model, c.fieldUnits, nullptr);
        QTableView* view = dialog.form().fluidTableView;
        const QStringList headers = setuptest::headerTexts(view);
        ASSERT_EQ(headers.size(), 10);
        EXPECT_EQ(QStringList({headers[1], headers[3], headers[4], headers[6]}), c.someHeaders);
        ASSERT_EQ(view->model()->rowCount(), 3);
        EXPECT_EQ(QStringList({cellText(view, 0, 0), cellText(view, 1, 0), cellText(view, 2, 0)}),
                  QStringList({"Water", "brine", "gel"}));
        // Density and bulk modulus are shown with three decimals and viscosity with five, so 1000
        // becomes 1.000e+03. The fixture sets no viscosity, so 1.00000e-03 is the record's
        // default.
        EXPECT_EQ(cellText(view, 0, 1), QStringLiteral("1.000e+03"));
        EXPECT_EQ(cellText(view, 0, 2), QStringLiteral("2.200e+09"));
        EXPECT_EQ(cellText(view, 0, 3), QStringLiteral("1.00000e-03"));
        // Row 2 is gel, whose flow behaviour index is 0.8.
        EXPECT_EQ(cellText(view, 2, 5), QStringLiteral("8.000e-01"));
    }
}

TEST(FluidTable, AddsAPowerLawFluidAndEditsAnotherNotifyingTheWindowOnce) {
    Fixture f;
    rockmasstest::NoticeWindow window;
    {
        // The inner block ends the dialog's life on purpose: the window has no notice while the
        // dialog is open and exactly one after it is gone, although two fluids were changed.
        EditFluidDlg dialog(&f.model, false, &window);
        setuptest::showAndWait(&dialog);
        whenModal<FluidDlg>([](FluidDlg& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Fluid Properties"));
            EXPECT_TRUE(d.form().newtonianCkb->isChecked());
            // A new fluid starts as Newtonian, and in that state the flow behaviour index cannot
            // be edited, so the box is cleared before the power-law values are typed.
            click(d.form().newtonianCkb);
            typeInto(d.form().materialNameEdt, QStringLiteral("Slick"));
            typeInto(d.form().densityEdt, QStringLiteral("1010"));
            typeInto(d.form().flowBehaviorIndexEdt, QStringLiteral("0.6"));
            typeInto(d.form().flowConsistencyIndexEdt, QStringLiteral("0.25"));
            typeInto(d.form().upperBoundViscosityEdt, QStringLiteral("1.5"));
            click(d.form().okBt);
        });
        click(dialog.form().addBt);
        // This handler is set up only after the first dialog has closed, because both wait for the
        // same dialog type.
        whenModal<FluidDlg>([](FluidDlg& d) {
            typeInto(d.form().materialNameEdt, QStringLiteral("Sea water"));
            typeInto(d.form().viscosityEdt, QStringLiteral("0.0011"));
            click(d.form().okBt);
        });
        // The new fluid went to the end of the open table, not to its place in byte order, so row
        // 1 is still brine. After the renaming the row keeps its position, with "Sea water" in row
        // 1 and "Slick" in row 3.
        setuptest::doubleClickRow(dialog.form().fluidTableView, 1, 4);
        QTableView* view = dialog.form().fluidTableView;
        EXPECT_EQ(cellText(view, 1, 0), QStringLiteral("Sea water"));
        EXPECT_EQ(cellText(view, 3, 0), QStringLiteral("Slick"));
        EXPECT_EQ(window.fluidNotices, 0);
    }
    EXPECT_EQ(window.fluidNotices, 1);
    // The expected record is built from the defaults plus the typed values. The conductivity
    // factor was not typed, yet the stored fluid must carry 83.333.
    FluidProperty slick;
    slick.name = "Slick";
    slick.density = 1010;
    slick.newtonian = false;
    slick.flowBehaviorIndex = 0.6;
    slick.flowConsistencyIndex = 0.25;
    slick.upperBoundViscosity = 1.5;
    slick.conductivityFactor = 83.333;
    ASSERT_EQ(f.model.fluidProperties.count("Slick"), 1u);
    expectSame(f.model.fluidProperties.at("Slick"), slick, "Slick");
    // The name is the map key, so renaming must remove the old entry as well as add the new one.
    EXPECT_EQ(f.model.fluidProperties.count("brine"), 0u);
    ASSERT_EQ(f.model.fluidProperties.count("Sea water"), 1u);
    EXPECT_EQ(f.model.fluidProperties.at("Sea water").viscosity, 0.0011);
    // The density was not touched in the dialog, so 1200 shows that the edit kept the rest of the
    // brine record.
    EXPECT_EQ(f.model.fluidProperties.at("Sea water").density, 1200);
}

TEST(FluidDialog, ANewtonianFluidIsStoredWithFlowBehaviourIndexOneAndNeedsAConsistencyIndexWhenItsEditSaysSo) {
    Fixture f;
    // This is a copy for comparison, while the next line takes a reference to the map's own
    // record, which the dialog edits in place.
    const FluidProperty before = f.model.fluidProperties.at("gel");
    FluidProperty& record = f.model.fluidProperties.at("gel");
    FluidDlg d(&f.model, 2, &record, false, nullptr);
    setuptest::showAndWait(&d);
    dialogs().clear();
    // The inertial factor is open to Newtonian fluids only: it is locked for the gel and becomes
    // editable after the click below.
    EXPECT_FALSE(d.form().inertialFactorEdt->isEnabled());
    click(d.form().newtonianCkb);
    // The flow behaviour index (now disabled) still reads 0.8: a consistency index is needed.
    EXPECT_FALSE(d.form().flowBehaviorIndexEdt->isEnabled());
    EXPECT_EQ(d.form().flowBehaviorIndexEdt->text(), QStringLiteral("0.8"));
    EXPECT_TRUE(d.form().inertialFactorEdt->isEnabled());
    // The text is set directly, which works whether or not the field accepts typing at this point.
    d.form().flowConsistencyIndexEdt->setText(QStringLiteral("0"));
    click(d.form().okBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("You must enter a value for 'Flow consistency index' greater than 0.0"));
    EXPECT_TRUE(d.isVisible());
    // The refused save must not leave a half-written record: the gel is still a power-law fluid
    // with index 0.8.
    expectSame(record, before, "untouched");
    d.form().flowConsistencyIndexEdt->setText(QStringLiteral("0.5"));
    // With a consistency index of 0.5 the check passes. The check box then decides what is stored,
    // so the index becomes 1.0 although the field reads 0.8.
    click(d.form().okBt);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(record.newtonian);
    EXPECT_EQ(record.flowBehaviorIndex, 1.0);
}

// One refused entry: which dialog to open, how to spoil it and what message to expect.
struct Refusal {
    const char* what;
    bool fieldUnits;
    int row;  // -1 adds, else edits the row
    std::function<void(Ui::FluidDlgClass&)> type;
    const char* message;  // null: the taken-name message of adding or editing
};

TEST(FluidDialog, RefusesInvalidEntriesWithTheirMessagesAndWritesNothing) {
    // Adding and editing share this text; adding puts a sentence of its own in front of it.
    const QString taken = QStringLiteral("There is another property with the same name in the database.\n"
                                         "Please enter a different name or quit.");
    // The lower viscosity limit depends on the unit system, 1e-13 in metric and 1e-10 in field
    // units, and the upper bound viscosity has a higher ceiling, so 1e31 is needed to exceed it.
    // Names are compared without regard to case, so both "water" and "WATER" clash with "Water".
    const Refusal cases[] = {
        {"zero viscosity, metric", false, 0, [](auto& u) { typeInto(u.viscosityEdt, QStringLiteral("0")); },
         "Value for Viscosity may be in wrong format or outside the range 1e-13 to 1e+13"},
        {"zero viscosity, oil-field", true, 0, [](auto& u) { typeInto(u.viscosityEdt, QStringLiteral("0")); },
         "Value for Viscosity may be in wrong format or outside the range 1e-10 to 1e+13"},
        {"upper bound too high", false, 0, [](auto& u) { u.upperBoundViscosityEdt->setText(QStringLiteral("1e31")); },
         "Value for Upper bound viscosity may be in wrong format or outside the range 1e-13 to 1e+30"},
        {"empty name", false, -1, [](auto& u) { u.materialNameEdt->clear(); }, "You must enter a material name"},
        {"new name of another case", false, -1, [](auto& u) { typeInto(u.materialNameEdt, QStringLiteral("water")); },
         nullptr},
        {"renamed to another's name", false, 2, [](auto& u) { typeInto(u.materialNameEdt, QStringLiteral("WATER")); },
         nullptr},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // A copy of the whole map, so the check below also notices a fluid that was added, renamed
        // or removed.
        const auto before = f.model.fluidProperties;
        EditFluidDlg dialog(&f.model, c.fieldUnits, nullptr);
        setuptest::showAndWait(&dialog);
        dialogs().clear();
        // The handler may capture the loop's variables by reference, because it runs during the
        // click below, within the same pass.
        whenModal<FluidDlg>([&](FluidDlg& d) {
            // A new fluid first gets a valid name and viscosity, so the spoiled entry is the one
            // reason left for refusing it. An edited row already holds valid values.
            if (c.row == -1) {
                typeInto(d.form().materialNameEdt, QStringLiteral("New"));
                typeInto(d.form().viscosityEdt, QStringLiteral("0.001"));
            }
            c.type(d.form());
            click(d.form().okBt);
            EXPECT_TRUE(d.isVisible());
            // The refused dialog is still open, and cancelling closes it so that the click that
            // opened it can return.
            click(d.form().cancelBt);
        });
        if (c.row == -1) click(dialog.form().addBt);
        else setuptest::doubleClickRow(dialog.form().fluidTableView, c.row);
        // Exactly one message: one bad entry is reported once, and cancelling asks nothing. The
        // transcript shows what was asked if the count is wrong.
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid Entry"));
        const QString expected = c.message != nullptr ? QString::fromLatin1(c.message)
                                 : c.row == -1        ? QStringLiteral("Unable to add entry. ") + taken
                                                      : taken;
        EXPECT_EQ(dialogs().asked()[0].text, expected);
        expectSame(f.model.fluidProperties, before);
        // The table must not count a cancelled dialog as a change, since an unmodified table sends
        // the window no notice.
        EXPECT_FALSE(dialog.table()->modified());
    }
}

TEST(FluidDialog, LabelsFollowTheUnitSystemAndABlankNameIsAName) {
    Fixture f;
    const struct {
        bool fieldUnits;
        const char *density, *viscosity, *inertial;
    } cases[] = {{false, "Density (kg/m^3)", "Viscosity (Pa*s)", "Inertial factor (1/m)"},
                 {true, "Density (lb/gal)", "Viscosity (cP)", "Inertial factor (1/f)"}};
    for (const auto& c : cases) {
        // The dialog gets a copy, so the fixture's water is the same for both unit systems.
        FluidProperty record = f.model.fluidProperties.at("Water");
        FluidDlg d(&f.model, 0, &record, c.fieldUnits, nullptr);
        EXPECT_EQ(d.form().densityLbl->text(), QString::fromLatin1(c.density));
        EXPECT_EQ(d.form().viscosityLbl->text(), QString::fromLatin1(c.viscosity));
        EXPECT_EQ(d.form().inertialFactorLbl->text(), QString::fromLatin1(c.inertial));
        EXPECT_EQ(d.form().flowBehaviorIndexLbl->text(), QStringLiteral("Flow behavior index"));
        // The density reads 1000 under both labels, so the dialog does not convert values.
        EXPECT_EQ(d.form().densityEdt->text(), QStringLiteral("1000"));
    }
    // Row -1 stands for adding. The record is outside the map, and the dialog writes its result
    // into it, so the outcome is read from here.
    FluidProperty fresh;
    FluidDlg d(&f.model, -1, &fresh, false, nullptr);
    setuptest::showAndWait(&d);
    // Two blanks are not an empty text and are not trimmed, so the name check passes and they are
    // stored as typed. The depletion dialog, by contrast, trims its names.
    typeInto(d.form().materialNameEdt, QStringLiteral("  "));
    dialogs().clear();
    click(d.form().okBt);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(fresh.name, "  ");
}

TEST(FluidTable, DeleteAndCloneActOnWholeSelectedRowsOnly) {
    Fixture f;
    rockmasstest::NoticeWindow window;
    {
        EditFluidDlg dialog(&f.model, false, &window);
        setuptest::showAndWait(&dialog);
        // With no row selected both buttons do nothing: the table stays unmodified, and closing
        // the dialog sends no notice.
        click(dialog.form().deleteBt);
        click(dialog.form().cloneBt);
        EXPECT_FALSE(dialog.table()->modified());
    }
    EXPECT_EQ(window.fluidNotices, 0);
    {
        EditFluidDlg dialog(&f.model, false, &window);
        setuptest::showAndWait(&dialog);
        QTableView* view = dialog.form().fluidTableView;
        setuptest::clickRow(view, 0);
        setuptest::clickRow(view, 2, true);
        click(dialog.form().cloneBt);
        ASSERT_EQ(view->model()->rowCount(), 5);
        // The copies are appended from the lowest selected row up, gel before Water. The middle
        // part of a copy's name is not fixed, so a pattern is matched and not an exact text.
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^gel-.*-clone$")).match(cellText(view, 3, 0)).hasMatch());
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Water-.*-clone$")).match(cellText(view, 4, 0)).hasMatch());
        EXPECT_EQ(f.model.fluidProperties.size(), 5u);
        // A plain click replaces the earlier selection, so just Water is deleted. Its clone stays,
        // and 5 rows become 4.
        setuptest::clickRow(view, 0);
        click(dialog.form().deleteBt);
        EXPECT_EQ(f.model.fluidProperties.count("Water"), 0u);
        EXPECT_EQ(view->model()->rowCount(), 4);
    }
    // Cloning and deleting in one session give a single notice, and the earlier session added
    // none.
    EXPECT_EQ(window.fluidNotices, 1);
}

TEST(FluidTable, TheSetUpPageOffersTheFluidsOfTheTableAfterAnEdit) {
    Fixture f;
    // The type is set before the page is built, so that the page opens with gel selected.
    f.model.fluidSettings.fluidType = QStringLiteral("gel");
    ZvGui page(&f.model, {}, nullptr);
    QComboBox* fluid = page.form().fluidPropCb;
    ASSERT_EQ(fluid->currentText(), QStringLiteral("gel"));
    {
        // The page itself is passed as the window to notify, so its lists are refreshed once the
        // dialog is gone.
        EditFluidDlg dialog(&f.model, false, &page);
        setuptest::showAndWait(&dialog);
        setuptest::clickRow(dialog.form().fluidTableView, 0);
        click(dialog.form().cloneBt);
    }
    EXPECT_EQ(fluid->count(), 4);
    // The page lists the fluids in byte order, so the copy follows directly after "Water". In the
    // dialog's own table it would be the last row.
    EXPECT_TRUE(fluid->itemText(1).startsWith(QStringLiteral("Water-")));
    // The copy moves gel from index 2 to 3, so the page has to restore the selection by name and
    // not by index.
    EXPECT_EQ(fluid->currentText(), QStringLiteral("gel"));
    EXPECT_EQ(page.form().baseFluidPropCb->itemText(0), QStringLiteral("NONE"));
    // The base fluid list has "NONE" in front of the four fluids.
    EXPECT_EQ(page.form().baseFluidPropCb->count(), 5);
}

TEST(FluidTable, ADatasetEditedInTheDialogsReadsBackTheSame) {
    ModelData model;
    BatchSimulation batch;
    rockmasstest::loadSmallCube(model, batch);
    {
        EditFluidDlg dialog(&model, false, nullptr);
        setuptest::showAndWait(&dialog);
        whenModal<FluidDlg>([](FluidDlg& d) {
            // Clearing the Newtonian box opens the flow behaviour index for typing and makes the
            // stored fluid a power-law one.
            click(d.form().newtonianCkb);
            typeInto(d.form().materialNameEdt, QStringLiteral("Crosslinked"));
            typeInto(d.form().densityEdt, QStringLiteral("1050"));
            typeInto(d.form().bulkEdt, QStringLiteral("2e9"));
            typeInto(d.form().flowBehaviorIndexEdt, QStringLiteral("0.45"));
            typeInto(d.form().flowConsistencyIndexEdt, QStringLiteral("1.25"));
            typeInto(d.form().lowerBoundViscosityEdt, QStringLiteral("0.01"));
            typeInto(d.form().carterLeakOffCoefEdt, QStringLiteral("1e-5"));
            click(d.form().okBt);
        });
        click(dialog.form().addBt);
    }
    // Makes sure the dialog really stored the fluid; otherwise the comparison at the end could
    // pass on the loaded dataset alone.
    ASSERT_EQ(model.fluidProperties.count("Crosslinked"), 1u);
    ModelData reread;
    rockmasstest::writeAndRead(model, batch, reread);
    // The conductivity factor is not in the data file.
    for (auto& [name, fluid] : reread.fluidProperties) fluid.conductivityFactor = model.fluidProperties.at(name).conductivityFactor;
    // The whole maps are compared, so the fluids that came with the loaded dataset must survive
    // the writing as well as the new one.
    expectSame(reread.fluidProperties, model.fluidProperties);
}

}  // namespace fluid_test
