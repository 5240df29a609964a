// The tables of the varied rock materials, fluids and stresses in the study dialog: rows that
// follow the model, the record dialogs opened by a double-click, their ordered checks, Reset
// and Cancel, and the unit texts.

#include "studytesting.h"

#include "parametricstudydlg.h"
#include "paramtables.h"
#include "ui_parametricstudydlg.h"
#include "ui_paramfluiddlg.h"
#include "ui_paramrockdlg.h"
#include "ui_paramstressdlg.h"

#include <QTableView>

#include <gtest/gtest.h>

namespace paramtables_test {

using namespace setuptest;
using studytest::Records;
using voduzavavedur::Distribution;

// Types text; where the field's validator stops a key (a minus sign, a decimal too many), the
// text is put in whole, as a paste past the key filter would, so that the check on OK is met.
void enter(QLineEdit* field, const QString& text) {
    typeInto(field, text);
    // setText does not consult the validator, unlike key presses. If the minus of "-1" is stopped,
    // the field holds "1", which differs from the wanted text and is replaced by "-1".
    if (field->text() != text) field->setText(text);
}

// The small cube whose study already lists its rock, Granite, and whose main rock has since
// become Shale: two rock rows (a material no longer used keeps its row) and two fluids.
Records& cube(Records& r) {
    // ASSERT_TRUE cannot be used in a function that returns a value, so a failed load is recorded
    // but the caller carries on.
    EXPECT_TRUE(studytest::load(r, studytest::cubeWithStep("0.0001")));
    auto& granite = r.model.rockProperties["Granite"];
    granite.youngsModulusStdDev = 2.5e8;
    granite.ucsStdDev = 4.0;
    // This has to run while Granite is still the main rock and after its deviations are set: it
    // puts Granite in row 0 with those numbers. Shale is added to the model afterwards and gets
    // its row when a study dialog is built.
    r.study.ppSetup().fillMaterialsProps(&r.model);
    r.model.rockProperties["Shale"] = granite;
    r.model.material = "Shale";
    r.model.fluidProperties["Gel"] = r.model.fluidProperties["Water"];
    // Gel differs from Water in this deviation, so the tests can tell the two rows apart.
    r.model.fluidProperties["Gel"].viscosityStdDev = 0.25;
    return r;
}

// What each editor needs to be driven the same way: its view, how to type a standard deviation
// into the record dialog, and what the record holds afterwards.
struct Editor {
    const char* label;
    // A pointer to member, because the view exists only once a dialog does, and the test builds a
    // new dialog for each editor.
    QTableView* Ui::ParametricStudyDlgClass::*view;
    // Must match the index that firstStdDev and active use on the study's records, which is 1 in
    // both editors.
    int row;
    // Opens on the dialog of the given type; sets the first standard deviation to text.
    std::function<void(const QString& text, bool ok)> answer;
    // Takes the records anew on each call instead of keeping a reference to one, so it still reads
    // the right entry after an accepted dialog has replaced it.
    std::function<double(const Records&)> firstStdDev;
    std::function<bool(const Records&)> active;
    // Together with top it fills the refusal message, so both must be spelled exactly as the
    // dialog prints them.
    QString firstFieldName;
    QString top;
    QString validAbove;  // a deviation with too many decimals for the first field
};

// Builds the answer function of an Editor and hides the dialog's type, so that rock and fluid fit
// one list. Calling the result opens nothing: it installs a handler that waits for the next Dlg,
// so it must be called before the double-click. The captures are by value because the handler runs
// after this function has returned.
template <typename Dlg>
std::function<void(const QString&, bool)> answerWith(std::function<QLineEdit*(Dlg&)> field,
                                                     std::function<QAbstractButton*(Dlg&)> active) {
    return [field, active](const QString& text, bool ok) {
        whenModal<Dlg>([field, active, text, ok](Dlg& d) {
            enter(field(d), text);
            // The click toggles the flag. The records start inactive, so an accepted entry ends
            // active, and a flag still off shows that a refused or cancelled entry left the record
            // alone.
            click(active(d));
            // The buttons are found by object name, so a dialog used here must call them okBt and
            // cancelBt.
            click(ok ? d.template findChild<QAbstractButton*>(QStringLiteral("okBt"))
                     : d.template findChild<QAbstractButton*>(QStringLiteral("cancelBt")));
            // A refused entry keeps the dialog open: close it for the next case.
            if (d.isVisible()) d.reject();
        });
    };
}

// Both editors work on row 1, which is Shale for the rocks and the row below Gel for the fluids. A
// new entry needs a record dialog with an active check box and a deviation field whose refusal
// uses the same message pattern.
std::vector<Editor> editors() {
    return {
        {"rock", &Ui::ParametricStudyDlgClass::materialPropertiesTableView, 1,
         answerWith<ParamRockDlg>([](ParamRockDlg& d) { return d.form().youngsStdDevEdt; },
                                  [](ParamRockDlg& d) { return d.form().activeCBx; }),
         [](const Records& r) { return r.study.ppSetup().materials()[1].youngs().stdDev(); },
         [](const Records& r) { return r.study.ppSetup().materials()[1].active(); },
         QStringLiteral("Young's modulus standard deviation"), QStringLiteral("1e+21"), QStringLiteral("1.123456")},
        {"fluid", &Ui::ParametricStudyDlgClass::fluidPropertiesTableView, 1,
         answerWith<ParamFluidDlg>([](ParamFluidDlg& d) { return d.form().flowBehaviorIndexStdDevEdt; },
                                   [](ParamFluidDlg& d) { return d.form().activeCBx; }),
         [](const Records& r) { return r.study.ppSetup().fluids()[1].flowBehaviorIndex().stdDev(); },
         [](const Records& r) { return r.study.ppSetup().fluids()[1].active(); },
         QStringLiteral("Flow behavoir index standard deviation"), QStringLiteral("1e+21"), QStringLiteral("1.123456")},
    };
}

TEST(VariedPropertyTables, ListTheModelsMaterialsFluidsAndStressesWithTheirDeviations) {
    Records r;
    cube(r);
    // The dialog is never shown here: building it is enough to bring the study's lists up to date
    // with the model and fill the tables.
    ParametricStudyDlg dlg(QStringLiteral("/data/cube.xml"), &r.model, &r.batch, &r.study);
    auto& u = dlg.form();
    // Granite keeps row 0 although the main rock is now Shale, which is appended as row 1.
    ASSERT_EQ(u.materialPropertiesTableView->model()->rowCount(), 2);
    EXPECT_EQ(cellText(u.materialPropertiesTableView, 1, 1), QStringLiteral("Shale"));
    EXPECT_EQ(headerTexts(u.materialPropertiesTableView),
              (QStringList{"Active", "Name", "UCS(MPa)", "Tens strength(Pa)", "Fract toughness", "Young's(Pa)"}));
    EXPECT_EQ(cellText(u.materialPropertiesTableView, 0, 0), QStringLiteral("No"));
    EXPECT_EQ(cellText(u.materialPropertiesTableView, 0, 1), QStringLiteral("Granite"));
    // The columns show deviations, not means, with different precision: UCS 4.0 has three decimals
    // and Young's 2.5e8 has five.
    EXPECT_EQ(cellText(u.materialPropertiesTableView, 0, 2), QStringLiteral("4.000e+00"));
    EXPECT_EQ(cellText(u.materialPropertiesTableView, 0, 5), QStringLiteral("2.50000e+08"));
    ASSERT_EQ(u.fluidPropertiesTableView->model()->rowCount(), 2);
    // Gel comes first although it was added to the model after Water, so rows do not follow the
    // order of insertion.
    EXPECT_EQ(cellText(u.fluidPropertiesTableView, 0, 1), QStringLiteral("Gel"));
    EXPECT_EQ(cellText(u.fluidPropertiesTableView, 0, 2), QStringLiteral("2.500e-01"));
    ASSERT_GE(u.stressTableView->model()->rowCount(), 1);
    EXPECT_EQ(cellText(u.stressTableView, 0, 1), QStringLiteral("Main Rock"));
    EXPECT_EQ(headerTexts(u.stressTableView).at(2), QStringLiteral("Sigma1 std dev (MPa)"));
    // Cells are read-only; changes go through the record dialogs.
    for (QTableView* view : {u.materialPropertiesTableView, u.fluidPropertiesTableView, u.stressTableView})
        EXPECT_FALSE(view->model()->flags(view->model()->index(0, 1)).testFlag(Qt::ItemIsEditable));
}

TEST(VariedPropertyTables, FieldUnitsChangeTheHeadersOverTheSameNumbers) {
    Records r;
    cube(r);
    // Set before the dialog is built, so that the headers are made with the field units already
    // chosen.
    r.model.useFieldUnits = true;
    ParametricStudyDlg dlg(QStringLiteral("/data/cube.xml"), &r.model, &r.batch, &r.study);
    auto& u = dlg.form();
    EXPECT_EQ(headerTexts(u.materialPropertiesTableView),
              (QStringList{"Active", "Name", "UCS(psi)", "Tens strength(psi)", "Fract toughness(psi-in^0.5)", "Young's(psi)"}));
    EXPECT_EQ(headerTexts(u.fluidPropertiesTableView),
              (QStringList{"Active", "Name", "Viscosity(Cp)", "Flow consistency index(lbf*sec^n/ft2)", "Flow behavior index"}));
    // The text is the same as under Pa: the header changes to psi and the number is not converted.
    EXPECT_EQ(cellText(u.materialPropertiesTableView, 0, 5), QStringLiteral("2.50000e+08"));
    // Without a set-up page the aperture cap keeps the form's title.
    EXPECT_EQ(u.apertureCapGb->title(), QStringLiteral("Aperture cap for conductivity  computation (m)"));
}

// For each editor: an accepted entry replaces its row in place, a cancelled one and every
// refused one change nothing, and the refusal names the field and its range.
TEST(VariedPropertyTables, RecordDialogsAcceptValidDeviationsAndRefuseTheRest) {
    // Each editor gets its own records and dialog, so an accepted value in one cannot affect the
    // next.
    for (const Editor& e : editors()) {
        SCOPED_TRACE(e.label);
        Records r;
        cube(r);
        ParametricStudyDlg dlg(QStringLiteral("/data/cube.xml"), &r.model, &r.batch, &r.study);
        showAndWait(&dlg);
        QTableView* view = dlg.form().*e.view;
        ASSERT_GT(view->model()->rowCount(), e.row);
        // The baseline for the cases below. For the rock it is 2.5e8, since Shale was copied from
        // Granite.
        const double before = e.firstStdDev(r);
        const int rows = view->model()->rowCount();

        // In turn: below the range, empty (which is not taken as zero), too many decimals, above
        // the top of 1e21, and a valid value that is cancelled. The last must change nothing and
        // raise no message.
        const struct {
            QString text;
            bool ok;
            bool refused;
        } cases[] = {
            {QStringLiteral("-1"), true, true},
            {QString(), true, true},
            {e.validAbove, true, true},
            {QStringLiteral("1e22"), true, true},
            {QStringLiteral("7.5"), false, false},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.text.toStdString());
            dialogs().clear();
            // Installs the handler first; the double-click then opens the dialog that it answers.
            e.answer(c.text, c.ok);
            doubleClickRow(view, e.row);
            EXPECT_EQ(e.firstStdDev(r), before);
            EXPECT_FALSE(e.active(r));
            if (c.refused) {
                ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
                EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid Entry"));
                EXPECT_EQ(dialogs().asked()[0].text,
                          QStringLiteral("Value for %1 may be in wrong format or outside the range 0 to %2")
                              .arg(e.firstFieldName, e.top));
            } else {
                EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
            }
        }

        dialogs().clear();
        // Runs last because it changes the record that the cases above compare with their
        // baseline.
        e.answer(QStringLiteral("1.5e6"), true);
        doubleClickRow(view, e.row);
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        EXPECT_EQ(e.firstStdDev(r), 1.5e6);
        EXPECT_TRUE(e.active(r));
        // An unchanged count together with the new values shows that the row was replaced, not
        // appended.
        EXPECT_EQ(view->model()->rowCount(), rows);
        EXPECT_EQ(cellText(view, e.row, 0), QStringLiteral("Yes"));
    }
}

TEST(VariedPropertyTables, OnlyTheFirstRefusedFieldIsReportedInTheFormsOrder) {
    Records r;
    cube(r);
    // The dialog writes through the pointer it is given, so it works on a copy and the study stays
    // as it was.
    voduzavavedur::ParamMaterial copy = r.study.ppSetup().materials()[0];
    ParamRockDlg dlg(0, &copy, &r.model, false);
    showAndWait(&dlg);
    auto& u = dlg.form();
    // Tensile strength is filled in first and is just as invalid, yet the message names UCS. The
    // checks follow the form, not the order of typing, and stop at the first failure.
    enter(u.tensileStrengthStdDevEdt, QStringLiteral("-3"));
    enter(u.ucsStdDevEdt, QStringLiteral("1.2345"));  // four decimals: UCS takes three
    dialogs().clear();
    click(u.okBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Value for UCS standard deviation may be in wrong format or outside the range 0 to 1e+20"));
    EXPECT_TRUE(dlg.isVisible());
}

TEST(VariedPropertyTables, ResetShowsTheModelsValuesAndKeepsTheChoices) {
    Records r;
    cube(r);
    voduzavavedur::ParamMaterial copy = r.study.ppSetup().materials()[0];
    // Mean 1, deviation 9 and "Uniform" all differ from what Reset should bring, so it is clear
    // afterwards which of them it touched.
    copy.setYoungs(Distribution(1.0, 9.0, "Uniform"));
    ParamRockDlg dlg(0, &copy, &r.model, false);
    showAndWait(&dlg);
    auto& u = dlg.form();
    EXPECT_EQ(u.youngsDistribCb->currentText(), QStringLiteral("Uniform"));
    EXPECT_EQ(u.youngsStdDevEdt->text(), QStringLiteral("9.00000e+00"));
    EXPECT_EQ(u.youngsModulusLb->text(), QStringLiteral("Young's modulus (Pa)"));
    click(u.resetBt);
    // Reset shows the model's mean of 1e10 and its deviation of 2.5e8, but leaves the distribution
    // choice alone. On OK the deviation and the distribution are stored while the mean is not, so
    // the record still holds 1.0.
    EXPECT_EQ(u.youngsEdt->text(), QStringLiteral("1.00000e+10"));
    EXPECT_EQ(u.youngsStdDevEdt->text(), QStringLiteral("2.50000e+08"));
    click(u.okBt);
    EXPECT_EQ(copy.youngs().stdDev(), 2.5e8);
    EXPECT_EQ(copy.youngs().val(), 1.0) << "the record keeps its mean";
    EXPECT_EQ(copy.youngs().distribution(), QStringLiteral("Uniform"));
}

TEST(VariedPropertyTables, AnUnknownDistributionShowsNoChoiceAndIsStoredEmpty) {
    Records r;
    cube(r);
    // cube() fills the rocks only, so the fluids must be filled here before the first one can be
    // taken.
    r.study.ppSetup().fillFluidsProps(r.model.fluidProperties);
    voduzavavedur::ParamFluid copy = r.study.ppSetup().fluids()[0];
    // A name the combo box does not list leaves it without a selection, index -1. OK then stores
    // the empty text in place of "Weibull", while the deviation of 0.5 survives.
    copy.setViscosity(Distribution(1.0, 0.5, "Weibull"));
    ParamFluidDlg dlg(0, &copy, &r.model, true);
    showAndWait(&dlg);
    EXPECT_EQ(dlg.form().viscosityDistribCb->currentIndex(), -1);
    EXPECT_EQ(dlg.form().viscosityLb->text(), QStringLiteral("Viscosity (cP)"));
    click(dlg.form().okBt);
    EXPECT_TRUE(copy.viscosity().distribution().isEmpty());
    EXPECT_EQ(copy.viscosity().stdDev(), 0.5);
}

// ---- Varied stress ----

voduzavavedur::ParamStress mainRockStress(Records& r) {
    // The stress list must be filled before its first entry, the main rock, can be taken. The
    // caller receives a copy, so its changes do not reach the study.
    r.study.ppSetup().fillStressProps(&r.model);
    return r.study.ppSetup().stress()[0];
}

TEST(VariedStressDialog, ANewRecordOpensWithItsDistributionOrientationAndRoll) {
    Records r;
    cube(r);
    voduzavavedur::ParamStress copy = mainRockStress(r);
    ParamStressDlg dlg(0, &copy, &r.model, false);
    auto& u = dlg.form();
    EXPECT_EQ(u.distribributionCb->currentText(), QStringLiteral("Gauss"));
    EXPECT_EQ(u.sigma1StdDevEdt->text(), QStringLiteral("0.00000e+00"));
    // The model keeps the magnitude in the x component of sigma1; the field shows it in exponent
    // form with five decimals.
    EXPECT_EQ(u.sigma1MagEdt->text(), QString::number(r.model.sigma1.x(), 'e', 5));
    EXPECT_EQ(u.magnitudeGb->title(), QStringLiteral("Magnitude (MPa)"));
    EXPECT_TRUE(u.orientationSigma1DipRb->isChecked());
    EXPECT_TRUE(u.rollSigma2Rb->isChecked());
    // The roll cannot be applied to the component that carries the orientation, so with the
    // orientation on sigma 1 that button is disabled and the roll starts on sigma 2.
    EXPECT_FALSE(u.rollSigma1Rb->isEnabled());
    EXPECT_TRUE(u.rollSigma3Rb->isEnabled());

    // The roll moves off the component the orientation is applied to.
    const struct {
        QRadioButton* Ui::ParamStressDlgClass::*orientation;
        QRadioButton* Ui::ParamStressDlgClass::*rollBefore;
        QRadioButton* Ui::ParamStressDlgClass::*rollAfter;
    } moves[] = {
        {&Ui::ParamStressDlgClass::orientationSigma2DipRb, &Ui::ParamStressDlgClass::rollSigma2Rb, &Ui::ParamStressDlgClass::rollSigma3Rb},
        {&Ui::ParamStressDlgClass::orientationSigma3DipRb, &Ui::ParamStressDlgClass::rollSigma3Rb, &Ui::ParamStressDlgClass::rollSigma1Rb},
        {&Ui::ParamStressDlgClass::orientationSigma1DipRb, &Ui::ParamStressDlgClass::rollSigma1Rb, &Ui::ParamStressDlgClass::rollSigma2Rb},
    };
    // The moves form a chain, so their order matters. Each puts the orientation on the component
    // that holds the roll, which pushes the roll to the next one: 2 to 3, 3 to 1, and 1 back to 2,
    // where the dialog started.
    for (const auto& m : moves) {
        EXPECT_TRUE((u.*m.rollBefore)->isChecked());
        (u.*m.orientation)->setChecked(true);
        EXPECT_TRUE((u.*m.rollAfter)->isChecked());
        EXPECT_FALSE((u.*m.rollBefore)->isEnabled());
    }
}

TEST(VariedStressDialog, OkStoresEveryValueUnderTheChosenDistributionAndChecksTheDeviations) {
    Records r;
    cube(r);
    voduzavavedur::ParamStress copy = mainRockStress(r);
    // The mean has more digits than the field can show, so storing it leaves a trace: an untouched
    // record still has 12.3456789.
    copy.setSigma1(Distribution(12.3456789, 0.0, "Gauss"));
    copy.setRollType(0);  // on the oriented component: opens on sigma 2
    ParamStressDlg dlg(0, &copy, &r.model, true);
    showAndWait(&dlg);
    auto& u = dlg.form();
    EXPECT_EQ(u.magnitudeGb->title(), QStringLiteral("Magnitude (psi)"));
    EXPECT_TRUE(u.rollSigma2Rb->isChecked());
    const struct {
        QLineEdit* Ui::ParamStressDlgClass::*field;
        const char* text;
        const char* refusal;  // empty when accepted
    } cases[] = {
        {&Ui::ParamStressDlgClass::sigma3StdDevEdt, "5e20", "Value for Sigma3 standard deviation may be in wrong format or outside the range 0 to 1e+20"},
        {&Ui::ParamStressDlgClass::sigma1StdDevEdt, "-2", "Value for Sigma1 standard deviation may be in wrong format or outside the range 0 to 1e+21"},
    };
    // The texts add up, since the dialog stays open. In the second case sigma 3 still holds the
    // refused 5e20, but sigma 1 is checked earlier and is the one reported.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        enter(u.*c.field, QString::fromLatin1(c.text));
        dialogs().clear();
        click(u.okBt);
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.refusal));
        EXPECT_TRUE(dlg.isVisible());
        EXPECT_EQ(copy.sigma1().val(), 12.3456789) << "nothing stored";
    }
    // The 5e20 just refused for sigma 3 is valid here, because sigma 1 goes up to 1e21 and sigma 3
    // only to 1e20.
    typeInto(u.sigma1StdDevEdt, QStringLiteral("5e20"));
    typeInto(u.sigma3StdDevEdt, QStringLiteral("2.5"));
    u.distribributionCb->setCurrentText(QStringLiteral("Uniform"));
    u.stressSigma2GradDsb->setValue(0.0126);
    dialogs().clear();
    click(u.okBt);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // The value is read back from the text 1.23457e+01, so OK rounds the mean even when nobody
    // edited it.
    EXPECT_EQ(copy.sigma1().val(), 12.3457) << "the mean as shown";
    EXPECT_EQ(copy.sigma1().stdDev(), 5e20);
    EXPECT_EQ(copy.sigma3().stdDev(), 2.5);
    // The spin box rounds 0.0126 to 0.013. The sigma 2 gradient is the y of the stored vector.
    EXPECT_EQ(copy.gradient().y(), 0.013) << "three decimals";
    // The roll type counts from 0, so 1 is sigma 2: the button chosen on opening replaces the 0
    // set above.
    EXPECT_EQ(static_cast<int>(copy.rollType()), 1);
    // One combo box serves the whole record, so its choice must reach all six distributions and
    // not just the edited ones.
    for (const Distribution* d : {&copy.sigma1(), &copy.sigma2(), &copy.sigma3(), &copy.orientationDip(),
                                  &copy.orientationDipDir(), &copy.roll()})
        EXPECT_EQ(d->distribution(), QStringLiteral("Uniform"));
}

TEST(VariedStressDialog, ResetTakesTheMagnitudesFromTheModelAndCancelKeepsTheRecord) {
    Records r;
    cube(r);
    ParametricStudyDlg study(QStringLiteral("/data/cube.xml"), &r.model, &r.batch, &r.study);
    showAndWait(&study);
    QTableView* view = study.form().stressTableView;
    // Taken after the study dialog is built, since cube() does not fill the stresses and the list
    // has no first entry before that.
    auto& record = r.study.ppSetup().stress()[0];
    record.setSigma2(Distribution(1.0, 3.0, "Uniform"));
    // A copy, because the accepted pass overwrites the record itself.
    const voduzavavedur::ParamStress before = record;
    // Cancel goes first: after an accepted Reset the deviation of 3.0 would be gone and there
    // would be nothing left to show that Cancel keeps it.
    for (bool ok : {false, true}) {
        SCOPED_TRACE(ok);
        whenModal<ParamStressDlg>([ok](ParamStressDlg& d) {
            click(d.form().resetBt);
            EXPECT_EQ(d.form().sigma2StdDevEdt->text(), QStringLiteral("0.00000e+00"));
            // Counted after Reset, so filling the list a second time would show up as more than
            // the two entries.
            EXPECT_EQ(d.form().distribributionCb->count(), 2) << "each distribution once";
            click(ok ? d.form().okBt : d.form().cancelBt);
        });
        doubleClickRow(view, 0);
        if (!ok) {
            EXPECT_EQ(r.study.ppSetup().stress()[0].sigma2().val(), before.sigma2().val());
            EXPECT_EQ(r.study.ppSetup().stress()[0].sigma2().stdDev(), 3.0);
        } else {
            // The expected number takes the same route as the stored one, printed with five
            // decimals and parsed back. Comparing with the model's own value could fail on digits
            // the field does not show.
            EXPECT_EQ(r.study.ppSetup().stress()[0].sigma2().val(), std::stod(QString::number(r.model.sigma2.x(), 'e', 5).toStdString()));
            EXPECT_EQ(r.study.ppSetup().stress()[0].sigma2().stdDev(), 0.0);
            // Column 3 is the sigma 2 deviation, next to that of sigma 1 in column 2. It shows
            // that the table is refreshed after OK.
            EXPECT_EQ(cellText(view, 0, 3), QStringLiteral("0.00000e+00"));
        }
    }
}

}  // namespace paramtables_test
