// The rock material editors driven as a user drives them: the materials dialog with its table,
// the material dialog with its checks and enable rules, delete, clone and import, the notice
// to the window, and a dataset edited here, written and read back.
#include "rockmasstesting.h"

#include "editrockdlg.h"
#include "editrockguiitem.h"
#include "rockdlg.h"
#include "ui_editrockdlg.h"
#include "ui_rockdlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTableView>

namespace rock_test {

using namespace voduzavavedur;
using rockmasstest::expectSame;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Sets just the name, density and Young's modulus; the other fields keep the values a new
// RockProperty starts with.
RockProperty rock(const char* name, double density, double youngs) {
    RockProperty r;
    r.name = name;
    r.density = density;
    r.youngsModulus = youngs;
    return r;
}

// Three materials, shale, Sandstone and Basalt, and the distribution names of the template.
struct Fixture {
    // Materials are stored under their own name, so key and name field agree at the start. Basalt
    // is the one material with anisotropy on and with a distribution that matches an entry of the
    // list.
    Fixture() {
        model.distributions = {{1, "Gauss"}, {2, "Log-Normal"}, {3, "Uniform"}};
        for (const RockProperty& r : {rock("shale", 2400, 1e10), rock("Sandstone", 2650, 7e10), rock("Basalt", 2900, 5e10)})
            model.rockProperties[r.name] = r;
        // Must come after the loop: the entry then exists, and operator[] returns it. Run earlier,
        // it would create an entry with no name, which the loop would then overwrite.
        RockProperty& basalt = model.rockProperties["Basalt"];
        basalt.anisotropyActive = true;
        basalt.anisotropyDipAngle = 30;
        basalt.anisotropyDipDirection = 120;
        basalt.spatialVariabilityDistribution = QStringLiteral("Uniform");
        basalt.tensileStrength = 5.5e6;
    }
    // The dialogs get a pointer to this model and edit it directly, so a test declares its Fixture
    // before the dialogs, and the model outlives them.
    ModelData model;
};

// Upper-case letters come before lower-case ones in byte order, so Sandstone precedes shale, where
// an order that ignores case would also have to compare "a" with "h".
TEST(RockTable, ListsMaterialsInByteOrderUnderTheHeadersOfTheUnitSystem) {
    Fixture f;
    const struct {
        bool fieldUnits;
        QStringList someHeaders;  // columns 1, 3, 5, 9 and 16
    } cases[] = {{false, {"Density(kg/m3)", "UCS(MPa)", "Fracture toughness", "Permeability(m2)", "Anis. Tens. strength(Pa)"}},
                 {true,
                  {"Density(lb/ft^3)", "UCS(psi)", "Fracture toughness(psi-in^0.5)", "Permeability(mD)",
                   "Anis. Tens. strength(psi)"}}};
    for (const auto& c : cases) {
        EditRockDlg dialog(&f.model, c.fieldUnits, nullptr);
        QTableView* view = dialog.form().materialTableView;
        const QStringList headers = setuptest::headerTexts(view);
        // An assertion that ends the test, because the next line indexes up to header 16 and a
        // shorter list would be read past its end.
        ASSERT_EQ(headers.size(), 18);
        EXPECT_EQ(QStringList({headers[1], headers[3], headers[5], headers[9], headers[16]}), c.someHeaders);
        ASSERT_EQ(view->model()->rowCount(), 3);
        EXPECT_EQ(QStringList({cellText(view, 0, 0), cellText(view, 1, 0), cellText(view, 2, 0)}),
                  QStringList({"Basalt", "Sandstone", "shale"}));
        // Stored numbers are shown as they are, whatever the unit system.
        EXPECT_EQ(cellText(view, 1, 1), QStringLiteral("2.650e+03"));
        // The number of decimals belongs to the column: density 2650 shows three, as 2.650e+03,
        // while Young's modulus 7e10 shows five.
        EXPECT_EQ(cellText(view, 1, 6), QStringLiteral("7.00000e+10"));
        EXPECT_EQ(cellText(view, 0, 4), QStringLiteral("5.50000e+06"));
        EXPECT_EQ(cellText(view, 0, 14), QStringLiteral("Active"));
        // One cell joins the dip angle and the dip direction, here 30 and 120, with a hyphen.
        EXPECT_EQ(cellText(view, 0, 15), QStringLiteral("30-120"));
        EXPECT_EQ(cellText(view, 1, 14), QStringLiteral("Inactive"));
        EXPECT_FALSE(view->model()->flags(view->model()->index(1, 1)).testFlag(Qt::ItemIsEditable));
    }
}

// Follows one new material from the typed text through the table to the model. The model is filled
// when the material dialog is accepted, but the window hears of it once, after the materials
// dialog is gone.
TEST(RockTable, AddsAMaterialTypedInTheDialogAndNotifiesTheWindowOnce) {
    Fixture f;
    rockmasstest::NoticeWindow window;
    {
        // The inner scope decides when this dialog is destroyed, which separates the count of 0
        // notices inside it from the count of 1 after it.
        EditRockDlg dialog(&f.model, false, &window);
        setuptest::showAndWait(&dialog);
        // The handler is set up before the click on Add, because that click returns only once the
        // material dialog has closed; set up afterwards, it would come too late to fill in the
        // fields.
        whenModal<RockDlg>([](RockDlg& d) {
            EXPECT_EQ(d.windowTitle(), QStringLiteral("Material Properties"));
            EXPECT_EQ(d.form().spacialVarDistributionCb->currentIndex(), -1);  // "gauss" is not "Gauss"
            EXPECT_FALSE(d.form().hideGb->isVisible());
            typeInto(d.form().materialNameEdt, QStringLiteral("Granite"));
            typeInto(d.form().densityEdt, QStringLiteral("2.65e3"));
            typeInto(d.form().youngsEdt, QStringLiteral("6.5e10"));
            typeInto(d.form().poissonsDsb, QStringLiteral("0.25"));
            typeInto(d.form().ucsStdDevSpecialVarEdt, QStringLiteral("12.5"));
            typeInto(d.form().permeabilityEdt, QStringLiteral("1e-18"));
            typeInto(d.form().carterSpurrLossCoefEdt, QStringLiteral("0.001"));
            click(d.form().okBt);
        });
        click(dialog.form().addBt);
        // The material has been accepted by now, yet no notice has gone out while the table dialog
        // still exists.
        EXPECT_EQ(window.rockNotices, 0);
        QTableView* view = dialog.form().materialTableView;
        ASSERT_EQ(view->model()->rowCount(), 4);
        // The new row is appended as row 3. In byte order Granite would stand between Basalt and
        // Sandstone, so adding does not sort the table again.
        EXPECT_EQ(cellText(view, 3, 0), QStringLiteral("Granite"));
        // Nothing was typed for columns 2, 10 and 15, so these cells show the values a new
        // material starts with.
        EXPECT_EQ(cellText(view, 3, 2), QStringLiteral("26.565"));
        EXPECT_EQ(cellText(view, 3, 10), QStringLiteral("1.000e+00"));
        EXPECT_EQ(cellText(view, 3, 15), QStringLiteral("0-0"));
    }
    EXPECT_EQ(window.rockNotices, 1);
    ASSERT_EQ(f.model.rockProperties.count("Granite"), 1u);
    // Starts from a default RockProperty and changes only what was typed, so the comparison also
    // catches a field that the dialog altered on its own.
    RockProperty expected;
    expected.name = "Granite";
    expected.density = 2650;
    expected.youngsModulus = 6.5e10;
    expected.poissonsRatio = 0.25;
    expected.ucsSpatialStdDev = 12.5;
    expected.permeability = 1e-18;
    expected.carterSpurtLossCoefficient = 0.001;
    // The box stood at index -1, so accepting the dialog stores an empty text in place of the
    // initial distribution name.
    expected.spatialVariabilityDistribution.clear();  // no entry chosen
    expectSame(f.model.rockProperties.at("Granite"), expected, "Granite");
}

// Runs the same double click twice, first cancelled and then accepted, with a new materials dialog
// each time so that the notices can be told apart.
TEST(RockTable, EditRenamesInPlaceAndCancelChangesNothing) {
    Fixture f;
    // A copy, not a reference: it must keep the old values while the dialogs work on the model
    // itself.
    const auto before = f.model.rockProperties;
    rockmasstest::NoticeWindow window;
    {
        EditRockDlg dialog(&f.model, false, &window);
        setuptest::showAndWait(&dialog);
        QTableView* view = dialog.form().materialTableView;
        whenModal<RockDlg>([](RockDlg& d) {
            typeInto(d.form().materialNameEdt, QStringLiteral("Changed"));
            typeInto(d.form().densityEdt, QStringLiteral("1"));
            click(d.form().cancelBt);
        });
        setuptest::doubleClickRow(view, 1, 7);
        expectSame(f.model.rockProperties, before);
    }
    // The first materials dialog is gone, and since its only edit was cancelled it sent nothing.
    EXPECT_EQ(window.rockNotices, 0);
    {
        EditRockDlg dialog(&f.model, false, &window);
        setuptest::showAndWait(&dialog);
        QTableView* view = dialog.form().materialTableView;
        whenModal<RockDlg>([](RockDlg& d) {
            EXPECT_EQ(d.form().materialNameEdt->text(), QStringLiteral("Sandstone"));
            // The field uses the short form 7e+10, whereas the table cell for the same number
            // reads 7.00000e+10.
            EXPECT_EQ(d.form().youngsEdt->text(), QStringLiteral("7e+10"));
            typeInto(d.form().materialNameEdt, QStringLiteral("Arenite"));
            typeInto(d.form().tensileStrengthEdt, QStringLiteral("4e6"));
            click(d.form().okBt);
        });
        // Any cell of the row edits that row's material.
        setuptest::doubleClickRow(view, 1, 7);
        // The renamed material stays in row 1, although Arenite would sort before Basalt.
        EXPECT_EQ(cellText(view, 1, 0), QStringLiteral("Arenite"));
        EXPECT_EQ(cellText(view, 1, 4), QStringLiteral("4.00000e+06"));
        EXPECT_EQ(view->model()->rowCount(), 3);
    }
    EXPECT_EQ(window.rockNotices, 1);
    // Renaming moves the material to a new key. If the old key stayed, the model would hold both
    // names while the table showed three rows.
    EXPECT_EQ(f.model.rockProperties.count("Sandstone"), 0u);
    // Built from the saved Sandstone, so that just the name, the tensile strength and the
    // distribution may differ after the edit.
    RockProperty expected = before.at("Sandstone");
    expected.name = "Arenite";
    expected.tensileStrength = 4e6;
    expected.spatialVariabilityDistribution.clear();  // "gauss" has no entry
    expectSame(f.model.rockProperties.at("Arenite"), expected, "Arenite");
}

// One refused entry: what is typed, where, and the message that must appear.
struct Refusal {
    const char* what;
    int row;  // -1 adds a material, else edits the row
    // Runs while the material dialog is open, just before OK is clicked. It gets the form, so it
    // can type as a user does or set a text directly.
    std::function<void(Ui::MaterialsDlgClass&)> type;
    const char* title;
    // Null stands for the duplicate name message, whose wording depends on whether a material is
    // being added or edited.
    const char* message;
    std::function<QWidget*(Ui::MaterialsDlgClass&)> focus;  // null: not checked
};

// A refused OK must show one message, put the focus on the field at fault, leave the dialog open
// and change neither the model nor the modified flag. Each case gets its own Fixture and dialogs,
// so nothing carries over from the case before.
TEST(RockDialog, RefusesInvalidEntriesWithTheirMessagesAndWritesNothing) {
    const QString taken = QStringLiteral("There is another property with the same name in the database.\n"
                                         "Please enter a different name or quit.");
    // Row 0 is Basalt and row 1 is Sandstone. Names are compared without regard to case: "basalt"
    // clashes with Basalt and "SHALE" with shale, although as map keys they would be different.
    const Refusal cases[] = {
        {"empty density", 0, [](auto& u) { u.densityEdt->clear(); }, "Invalid Entry",
         "Value for Density may be in wrong format or outside the range 0 to 1e+21", [](auto& u) { return u.densityEdt; }},
        // A stored 7.1234567e10 is shown with five decimals, more than the field takes.
        {"too many decimals", 0, [](auto& u) { u.youngsEdt->setText(QStringLiteral("7.12346e+10")); }, "Invalid Entry",
         "Value for Young's modulus may be in wrong format or outside the range 0 to 1e+21",
         [](auto& u) { return u.youngsEdt; }},
        {"incomplete exponent", 0, [](auto& u) { typeInto(u.carterSpurrLossCoefEdt, QStringLiteral("1e")); },
         "Invalid Entry", "Value for Carter spurr-loss coefficient may be in wrong format or outside the range 0 to 1e+20",
         [](auto& u) { return u.carterSpurrLossCoefEdt; }},
        {"disabled permeability", 1,
         [](auto& u) {
             // setText bypasses the validator that filters typed keys, so a value above the limit
             // of 1e+20 gets into the field.
             u.permeabilityEdt->setText(QStringLiteral("1e21"));
             // Sandstone starts with anisotropy off, so this click turns it on and disables the
             // permeability field. Its value is still checked on OK.
             click(u.anisotropyActiveChk);
         },
         "Invalid Entry", "Value for Permeability may be in wrong format or outside the range 0 to 1e+20",
         [](auto&) -> QWidget* { return nullptr; }},  // a disabled field cannot take the focus
        {"empty name", -1, [](auto& u) { u.materialNameEdt->clear(); }, "Invalid Entry", "You must enter a material name",
         [](auto& u) { return u.materialNameEdt; }},
        {"new name of another case", -1, [](auto& u) { typeInto(u.materialNameEdt, QStringLiteral("basalt")); },
         "Invalid Entry", nullptr, [](auto& u) { return u.materialNameEdt; }},
        {"renamed to another's name", 1, [](auto& u) { typeInto(u.materialNameEdt, QStringLiteral("SHALE")); },
         "Invalid Entry", nullptr, [](auto& u) { return u.materialNameEdt; }},
        {"skewed permeability", 0, [](auto& u) { typeInto(u.permeabilityK2DDDsb, QStringLiteral("45")); },
         "PERMEABILITY DATA",
         "The model contains invalid permeability information. The directions for the stresses must be orthogonal.",
         [](auto& u) { return u.permeabilityK1DDDsb; }},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        const auto before = f.model.rockProperties;
        EditRockDlg dialog(&f.model, false, nullptr);
        setuptest::showAndWait(&dialog);
        // Forgets earlier messages, so that the count of one and the entry at index 0 below belong
        // to this case.
        dialogs().clear();
        whenModal<RockDlg>([&](RockDlg& d) {
            // Gives the new material a name first; the adding cases here then clear it or type
            // over it.
            if (c.row == -1) typeInto(d.form().materialNameEdt, QStringLiteral("New"));
            c.type(d.form());
            click(d.form().okBt);
            // Still being visible shows that OK was refused, since an accepted entry closes the
            // dialog.
            EXPECT_TRUE(d.isVisible());
            if (QWidget* focus = c.focus(d.form())) {
                EXPECT_EQ(d.focusWidget(), focus);
            }
            // The refused dialog is still open and modal. Without this click, the call that opened
            // it would not return and the test would hang.
            click(d.form().cancelBt);
        });
        if (c.row == -1) click(dialog.form().addBt);
        else setuptest::doubleClickRow(dialog.form().materialTableView, c.row);
        // Ends the test on any other count, because the checks below read the first message.
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title));
        // With a null message, the case with row -1 expects "Unable to add entry. " before the
        // shared text, and the one with row 1 expects the shared text alone.
        const QString expected = c.message != nullptr ? QString::fromLatin1(c.message)
                                 : c.row == -1        ? QStringLiteral("Unable to add entry. ") + taken
                                                      : taken;
        EXPECT_EQ(dialogs().asked()[0].text, expected);
        expectSame(f.model.rockProperties, before);
        EXPECT_FALSE(dialog.table()->modified());
    }
}

// A material does not clash with itself, so changing only the case of its name is accepted. OK
// then stores what the widgets hold, including values the user never touched.
TEST(RockDialog, KeepsItsOwnNameInAnyCaseAndWritesBackWhatItShows) {
    Fixture f;
    // A spin box limits a value to its range when it is set, so 250 becomes 100 on opening, and OK
    // writes that 100 back.
    f.model.rockProperties["Basalt"].damping = 250;         // beyond the hidden box's range
    f.model.rockProperties["Basalt"].youngsModulus = 7.5e10;
    EditRockDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    dialogs().clear();
    whenModal<RockDlg>([](RockDlg& d) {
        EXPECT_EQ(d.form().spacialVarDistributionCb->currentText(), QStringLiteral("Uniform"));
        typeInto(d.form().materialNameEdt, QStringLiteral("BASALT"));
        click(d.form().okBt);
    });
    setuptest::doubleClickRow(dialog.form().materialTableView, 0);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // BASALT is a different map key from Basalt, so finding it proves that the entry was stored
    // again under the new spelling.
    ASSERT_EQ(f.model.rockProperties.count("BASALT"), 1u);
    const RockProperty& b = f.model.rockProperties.at("BASALT");
    EXPECT_EQ(b.damping, 100.0);
    // Unlike the damping, this number passes through its text field and back without change.
    EXPECT_EQ(b.youngsModulus, 7.5e10);
    EXPECT_EQ(b.spatialVariabilityDistribution, QStringLiteral("Uniform"));
}

// The scalar permeability field and the anisotropy group are never enabled together. The dialog is
// built but not shown, which is enough because isEnabled does not depend on visibility.
TEST(RockDialog, AnisotropySwitchesBetweenItsGroupAndTheScalarPermeability) {
    Fixture f;
    const struct {
        const char* name;
        bool active;
    } cases[] = {{"Basalt", true}, {"shale", false}};
    for (const auto& c : cases) {
        RockDlg d(&f.model, 0, &f.model.rockProperties.at(c.name), false, nullptr);
        // The first pass checks the state taken from the stored material, the second the state
        // after one toggle.
        for (int flip = 0; flip < 2; ++flip) {
            // For Basalt this gives true and then false; for shale, which starts inactive, false
            // and then true.
            const bool on = (flip == 0) == c.active;
            EXPECT_EQ(d.form().anisotropyActiveChk->isChecked(), on) << c.name;
            EXPECT_EQ(d.form().anisotropyGb->isEnabled(), on) << c.name;
            EXPECT_EQ(d.form().permeabilityEdt->isEnabled(), !on) << c.name;
            d.form().anisotropyActiveChk->toggle();
        }
    }
}

// The unit system changes the captions only. The density of 2650 reads the same under kg/m^3 and
// lb/ft^3, so no conversion takes place.
TEST(RockDialog, LabelsFollowTheUnitSystemAndNumbersStayAsStored) {
    Fixture f;
    const struct {
        bool fieldUnits;
        const char *density, *ucs, *permeability, *toughness;
    } cases[] = {{false, "Density (kg/m^3)", "UCS (MPa) (*)", " Permeability(m^2)", "Fracture Toughness (Pa*m^0.5)"},
                 {true, "Density (lb/ft^3)", "UCS (psi) (*)", "Permeability (mD)", "Fracture Toughness (psi*in^0.5)"}};
    for (const auto& c : cases) {
        RockDlg d(&f.model, 1, &f.model.rockProperties.at("Sandstone"), c.fieldUnits, nullptr);
        EXPECT_EQ(d.form().densityLbl->text(), QString::fromLatin1(c.density));
        EXPECT_EQ(d.form().ucsLb->text(), QString::fromLatin1(c.ucs));
        EXPECT_EQ(d.form().permeabilityLbl->text(), QString::fromLatin1(c.permeability));
        // The group box title uses the same text as the label, including the leading space of the
        // metric form.
        EXPECT_EQ(d.form().permeabilityGb->title(), QString::fromLatin1(c.permeability));
        EXPECT_EQ(d.form().fractureToughnessLbl->text(), QString::fromLatin1(c.toughness));
        EXPECT_EQ(d.form().densityEdt->text(), QStringLiteral("2650"));
    }
}

TEST(RockTable, DeleteAndCloneActOnWholeSelectedRowsOnly) {
    Fixture f;
    rockmasstest::NoticeWindow window;
    {
        EditRockDlg dialog(&f.model, false, &window);
        setuptest::showAndWait(&dialog);
        // Nothing selected: nothing happens and nothing is announced.
        click(dialog.form().deleteBt);
        click(dialog.form().cloneBt);
        // Clicking the buttons without a selection must not even set the modified flag, and no
        // notice follows once the dialog is gone.
        EXPECT_FALSE(dialog.table()->modified());
    }
    EXPECT_EQ(window.rockNotices, 0);
    {
        EditRockDlg dialog(&f.model, false, &window);
        setuptest::showAndWait(&dialog);
        QTableView* view = dialog.form().materialTableView;
        setuptest::clickRow(view, 0);
        // The last argument adds the row to the selection instead of replacing it, so Basalt and
        // shale are cloned together.
        setuptest::clickRow(view, 2, true);
        click(dialog.form().cloneBt);
        ASSERT_EQ(view->model()->rowCount(), 5);
        // The highest row first: shale's copy, then Basalt's.
        const QRegularExpression shale(QStringLiteral("^shale-\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d-clone$"));
        // The middle part of the name consists of digits that differ from run to run, so a pattern
        // is matched instead of a fixed text.
        const QRegularExpression basalt(QStringLiteral("^Basalt-\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d-clone$"));
        EXPECT_TRUE(shale.match(cellText(view, 3, 0)).hasMatch()) << cellText(view, 3, 0).toStdString();
        EXPECT_TRUE(basalt.match(cellText(view, 4, 0)).hasMatch()) << cellText(view, 4, 0).toStdString();
        // A copy by value with just its name replaced: the clone must equal Basalt in all other
        // fields, anisotropy and distribution included.
        RockProperty copy = f.model.rockProperties.at("Basalt");
        copy.name = cellText(view, 4, 0).toStdString();
        ASSERT_EQ(f.model.rockProperties.count(copy.name), 1u);
        expectSame(f.model.rockProperties.at(copy.name), copy, "clone");

        // The rows are now Basalt, Sandstone, shale, shale's clone and Basalt's clone. Deleting
        // rows 1 and 3 together removes Sandstone and shale's clone, which leaves three of the
        // five.
        setuptest::clickRow(view, 1);
        setuptest::clickRow(view, 3, true);
        click(dialog.form().deleteBt);
        EXPECT_EQ(f.model.rockProperties.size(), 3u);
        EXPECT_EQ(f.model.rockProperties.count("Sandstone"), 0u);
        EXPECT_EQ(view->model()->rowCount(), 3);
    }
    // Cloning and deleting in the same dialog still add up to a single notice.
    EXPECT_EQ(window.rockNotices, 1);
}

// Here the set-up page itself is the window that is told about changes. Its box is checked after
// each inner scope, because the notice arrives only when the materials dialog is gone.
TEST(RockTable, TheSetUpPageRefillsItsMaterialsAndAsksForANewOneWhenItsChoiceWasDeleted) {
    Fixture f;
    // Set before the page is built, which takes its initial choice from the model.
    f.model.material = "Sandstone";
    ZvGui page(&f.model, {}, nullptr);
    QComboBox* box = page.form().rockMaterialCb;
    ASSERT_EQ(box->currentText(), QStringLiteral("Sandstone"));
    dialogs().clear();
    {
        // Another material deleted: the choice stays, nothing is asked.
        EditRockDlg dialog(&f.model, false, &page);
        setuptest::showAndWait(&dialog);
        // Row 2 is shale, so the chosen Sandstone is not affected.
        setuptest::clickRow(dialog.form().materialTableView, 2);
        click(dialog.form().deleteBt);
    }
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(box->count(), 2);
    EXPECT_EQ(box->currentText(), QStringLiteral("Sandstone"));
    {
        EditRockDlg dialog(&f.model, false, &page);
        setuptest::showAndWait(&dialog);
        // This new dialog lists only Basalt and Sandstone, so row 1 is the page's current choice.
        setuptest::clickRow(dialog.form().materialTableView, 1);
        click(dialog.form().deleteBt);
    }
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Rock material property 'Sandstone' was deleted. Please select a "
                                                        "new material on 'Main Rock/Geometry' tab"));
    EXPECT_EQ(box->count(), 1);
    // Besides asking, the page falls back to the one material left, and the model's choice follows
    // the box so that it does not name a deleted material.
    EXPECT_EQ(box->currentText(), QStringLiteral("Basalt"));
    EXPECT_EQ(f.model.material, "Basalt");
}

// Writes a second dataset with one name that is taken and one that is free, then imports it.
// Existing materials must stay untouched, and a failed import must add nothing.
TEST(RockTable, ImportTakesMaterialsOfAnotherDatasetRenamingTakenNames) {
    QTemporaryDir dir;
    ModelData other;
    BatchSimulation batch;
    // Loads a complete dataset first, so that the writer has a whole model to save; only its
    // materials are then replaced.
    rockmasstest::loadSmallCube(other, batch);
    other.rockProperties.clear();
    for (const RockProperty& r : {rock("Basalt", 3000, 6e10), rock("Chalk", 1900, 2e9)}) other.rockProperties[r.name] = r;
    const QString path = dir.filePath(QStringLiteral("rocks.xml"));
    {
        // The file object lives in this scope, so it is closed and its contents are on disk before
        // the import opens the path.
        QFile file(path);
        ZvData2File writer(&other);
        ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    }
    Fixture f;
    const RockProperty oldBasalt = f.model.rockProperties.at("Basalt");
    EditRockDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    dialogs().clear();
    // The answer is prepared before the click, because the import asks for its file during that
    // click.
    dialogs().answerFile(path);
    click(dialog.form().importBt);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // Three materials of the Fixture plus two imported ones. If the second Basalt had replaced the
    // first, there would be four.
    ASSERT_EQ(f.model.rockProperties.size(), 5u);
    expectSame(f.model.rockProperties.at("Basalt"), oldBasalt, "kept Basalt");
    QTableView* view = dialog.form().materialTableView;
    ASSERT_EQ(view->model()->rowCount(), 5);
    // The new name is read from the table, so the test does not depend on how it is formed.
    const std::string renamed = cellText(view, 3, 0).toStdString();
    ASSERT_EQ(f.model.rockProperties.count(renamed), 1u) << renamed;
    // The density tells the two apart: the imported Basalt has 3000, the one already present 2900.
    EXPECT_EQ(f.model.rockProperties.at(renamed).density, 3000);
    EXPECT_EQ(cellText(view, 4, 0), QStringLiteral("Chalk"));
    // A file that cannot be read takes nothing.
    dialogs().clear();
    dialogs().answerFile(setuptest::kernelTestData(QStringLiteral("broken_number.xml")));
    click(dialog.form().importBt);
    EXPECT_EQ(f.model.rockProperties.size(), 5u);
    EXPECT_EQ(dialogs().asked().size(), 1u);
    // Nor does a file of an unknown version, which the box names.
    dialogs().clear();
    const QString wrongVersion = setuptest::kernelTestData(QStringLiteral("broken_version.xml"));
    dialogs().answerFile(wrongVersion);
    click(dialog.form().importBt);
    EXPECT_EQ(f.model.rockProperties.size(), 5u);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Incorrect version"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Configuration file %1 has an incorrect version.").arg(wrongVersion));
}

// Sends a material entered in the dialog through a file and compares the whole set of materials,
// including those the dataset already had.
TEST(RockTable, ADatasetEditedInTheDialogsReadsBackTheSame) {
    ModelData model;
    BatchSimulation batch;
    rockmasstest::loadSmallCube(model, batch);
    {
        EditRockDlg dialog(&model, false, nullptr);
        setuptest::showAndWait(&dialog);
        whenModal<RockDlg>([](RockDlg& d) {
            typeInto(d.form().materialNameEdt, QStringLiteral("Layered"));
            typeInto(d.form().densityEdt, QStringLiteral("2500"));
            typeInto(d.form().youngsEdt, QStringLiteral("3.25e10"));
            typeInto(d.form().youngsStdDevEdt, QStringLiteral("1e9"));
            typeInto(d.form().fractureToughnessEdt, QStringLiteral("1.5e6"));
            typeInto(d.form().porosityDsb, QStringLiteral("12.5"));
            // Must come before the anisotropy entries below: their group is disabled until the box
            // is checked, and a disabled widget takes no keyboard input.
            click(d.form().anisotropyActiveChk);
            typeInto(d.form().anisotropyDipDsb, QStringLiteral("15"));
            typeInto(d.form().anisotropyModulusEdt, QStringLiteral("1.5e10"));
            typeInto(d.form().permeabilityK1MagEdt, QStringLiteral("1e-15"));
            typeInto(d.form().permeabilityK3MagEdt, QStringLiteral("1e-17"));
            click(d.form().okBt);
        });
        click(dialog.form().addBt);
    }
    // Makes sure that OK was accepted. Otherwise the comparison at the end could succeed without
    // the new material ever being written.
    ASSERT_EQ(model.rockProperties.count("Layered"), 1u);
    // Reading into a fresh model ensures that the values compared come from the file and not from
    // the edited model.
    ModelData reread;
    rockmasstest::writeAndRead(model, batch, reread);
    expectSame(reread.rockProperties, model.rockProperties);
}

}  // namespace rock_test
