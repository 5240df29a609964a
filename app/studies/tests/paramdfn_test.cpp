// The varied DFN sets of a study, driven through the study dialog's table and buttons and the
// set's dialog.

#include "studytesting.h"

#include "paramdfn.h"
#include "parametricstudydlg.h"
#include "ui_paramdfndlg.h"
#include "ui_parametricstudydlg.h"

#include <QTableView>

#include <gtest/gtest.h>

namespace paramdfn_test {

using namespace setuptest;
using studytest::Records;
using voduzavavedur::ParamDfn;

// Fixture for tests that drive the set table of the study dialog. Sets are seeded straight into
// r.study with addSets, then open() builds the dialog over those same records, so seeding comes
// first and the view has its rows from the start. Results are read back from r.study as well as
// from the view, which shows whether the record and the table agree.
class DfnTable : public ::testing::Test {
protected:
    // A fatal failure here makes the test body be skipped, so no test runs on a half-loaded study.
    // The dialog log is shared between tests and must start empty for the counts of asked() to
    // hold.
    void SetUp() override {
        ASSERT_TRUE(studytest::load(r, studytest::cubeWithStep("0.0001")));
        dialogs().clear();
    }
    // Must run before view() or any use of dlg, which is null until then. The set-up page is made
    // current so that the table and its buttons are on screen to be clicked.
    ParametricStudyDlg& open() {
        dlg = std::make_unique<ParametricStudyDlg>(QStringLiteral("/data/cube.xml"), &r.model, &r.batch, &r.study);
        showAndWait(dlg.get());
        dlg->form().paramStudyTabWidget->setCurrentWidget(dlg->form().paramStudySetup);
        return *dlg;
    }
    QTableView* view() const { return dlg->form().dfnTableView; }
    QStringList labels() const {
        QStringList out;
        for (const ParamDfn& d : r.study.ppSetup().dfn()) out << d.label();
        return out;
    }
    // Labels count from 1 while rows count from 0, so row 1 holds set2. Even numbers are active:
    // addSets(5) gives active sets in rows 1 and 3.
    void addSets(int count) {
        for (int i = 1; i <= count; ++i) {
            ParamDfn d;
            d.setLabel(QStringLiteral("set%1").arg(i));
            d.setFilename(QStringLiteral("/data/set%1.fab").arg(i));
            d.setActive(i % 2 == 0);
            r.study.ppSetup().dfn().append(d);
        }
    }

    Records r;
    // Declared after r so that it is destroyed first: the dialog holds pointers into r.
    std::unique_ptr<ParametricStudyDlg> dlg;
};

TEST_F(DfnTable, ANewSetOpensEmptyAndIsAppendedAsAccepted) {
    open();
    EXPECT_EQ(headerTexts(view()), (QStringList{"Label", "File Name", "Description"}));
    // The handler is installed before the click, because the click opens the modal dialog and the
    // handler has to act while it is up.
    whenModal<ParamDfnDlg>([](ParamDfnDlg& d) {
        auto& u = d.form();
        EXPECT_TRUE(u.labelEdt->text().isEmpty());
        EXPECT_EQ(u.descriptionCb->currentIndex(), -1);
        EXPECT_EQ(u.descriptionCb->itemText(u.descriptionCb->count() - 1), QStringLiteral("User Defined"));
        EXPECT_FALSE(u.frictionDsb->isEnabled());
        EXPECT_EQ(u.tensileStrengthLbl->text(), QStringLiteral("Tensile strength (MPa)"));
        click(u.okBt);
    });
    click(dlg->form().dfnAddBt);
    ASSERT_EQ(r.study.ppSetup().dfn().size(), 1);
    // With no description chosen, a friction of zero is accepted; the check belongs to "User
    // Defined" alone among the cases tested here.
    EXPECT_TRUE(r.study.ppSetup().dfn()[0].description().isEmpty());
    EXPECT_EQ(r.study.ppSetup().dfn()[0].friction(), 0.0);
    EXPECT_EQ(view()->model()->rowCount(), 1);

    // Cancel adds nothing.
    whenModal<ParamDfnDlg>([](ParamDfnDlg& d) { click(d.form().cancelBt); });
    click(dlg->form().dfnAddBt);
    EXPECT_EQ(r.study.ppSetup().dfn().size(), 1);
}

TEST_F(DfnTable, AUserDefinedSetNeedsAFrictionAngle) {
    addSets(1);
    open();
    const struct {
        const char* description;
        double friction;
        bool refused;
    } cases[] = {{"User Defined", 0.0, true}, {"User Defined", 0.001, false}, {"Weak= (0.10)", 0.0, false}};
    // The first and third cases share a friction of 0.0 and differ in the description, which shows
    // that the refusal depends on both.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        SCOPED_TRACE(c.friction);
        bool stayedOpen = false;
        dialogs().clear();
        whenModal<ParamDfnDlg>([&c, &stayedOpen](ParamDfnDlg& d) {
            auto& u = d.form();
            u.descriptionCb->setCurrentText(QString::fromUtf8(c.description));
            u.frictionDsb->setValue(c.friction);
            typeInto(u.labelEdt, QStringLiteral("edited"));
            click(u.okBt);
            stayedOpen = d.isVisible();
            // A refused OK leaves the dialog modal, so it is cancelled here to let the
            // double-click below finish.
            if (stayedOpen) click(u.cancelBt);
        });
        doubleClickRow(view(), 0);
        EXPECT_EQ(stayedOpen, c.refused);
        if (c.refused) {
            ASSERT_EQ(dialogs().asked().size(), 1u);
            EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid entry"));
            EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Please enter a value greater that ZERO for 'Friction Angle'"));
            // "edited" was typed before the refused OK, so the old label proves that nothing is
            // written until the entry passes.
            EXPECT_EQ(r.study.ppSetup().dfn()[0].label(), QStringLiteral("set1"));
        } else {
            EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
            EXPECT_EQ(r.study.ppSetup().dfn()[0].description(), QString::fromUtf8(c.description));
            EXPECT_EQ(r.study.ppSetup().dfn()[0].friction(), c.friction);
            EXPECT_EQ(cellText(view(), 0, 0), QStringLiteral("edited"));
        }
        // The cases share one record; restoring the label keeps the check for "set1" independent
        // of their order.
        r.study.ppSetup().dfn()[0].setLabel(QStringLiteral("set1"));
    }
}

TEST_F(DfnTable, ANamedDescriptionKeepsTheValuesTypedBefore) {
    addSets(1);
    open();
    whenModal<ParamDfnDlg>([](ParamDfnDlg& d) {
        auto& u = d.form();
        u.descriptionCb->setCurrentText(QStringLiteral("User Defined"));
        EXPECT_TRUE(u.cohesionDsb->isEnabled());
        u.cohesionDsb->setValue(2.5);
        // Choosing a named description disables the cohesion field but leaves its 2.5, which OK
        // then stores.
        u.descriptionCb->setCurrentText(QStringLiteral("Weak= (0.10)"));
        EXPECT_FALSE(u.cohesionDsb->isEnabled());
        // The spin box clamps to its maximum, so 5e8 becomes 1e8 and is stored as the y of the
        // translation.
        u.refNorthDsb->setValue(5e8);
        EXPECT_EQ(u.refNorthDsb->value(), 1e8) << "north stops at 1e8";
        u.apertureOverrideFileCbx->setChecked(true);
        // The value has twelve decimals. A spin box rounds to its own number of decimals, so fewer
        // than twelve would lose digits here.
        u.apertureDsb->setValue(0.000123456789);
        click(u.okBt);
    });
    doubleClickRow(view(), 0);
    const ParamDfn& d = r.study.ppSetup().dfn()[0];
    EXPECT_EQ(d.cohesion(), 2.5);
    EXPECT_EQ(d.translation().y(), 1e8);
    EXPECT_TRUE(d.overrideApert());
    EXPECT_DOUBLE_EQ(d.aperture(), 0.000123456789);
}

TEST_F(DfnTable, ClonesFollowTheLowerRowFirstAndDeletionRemovesExactlyTheSelectedSets) {
    addSets(5);
    open();
    // Rows 1 and 3 are set2 and set4. Removing row 1 first shifts set4 up to row 2, so a deletion
    // that went on using the old index 3 would take set5 instead.
    clickRow(view(), 1);
    clickRow(view(), 3, true);
    click(dlg->form().dfnDeleteBt);
    EXPECT_EQ(labels(), (QStringList{"set1", "set3", "set5"}));
    EXPECT_EQ(view()->model()->rowCount(), 3);

    // The rows now hold set1, set3 and set5, so the selection is set1 and set5. Their clones go to
    // the end, set5 at row 3 and set1 at row 4.
    clickRow(view(), 0);
    clickRow(view(), 2, true);
    click(dlg->form().dfnCloneItemsBt);
    ASSERT_EQ(labels().size(), 5);
    // Just the start and the end of a clone's label are fixed here; what stands between them is
    // left open.
    EXPECT_TRUE(labels()[3].startsWith(QStringLiteral("set5-"))) << labels().join(' ').toStdString();
    EXPECT_TRUE(labels()[3].endsWith(QStringLiteral("-clone")));
    EXPECT_TRUE(labels()[4].startsWith(QStringLiteral("set1-")));
    EXPECT_EQ(r.study.ppSetup().dfn()[4].active(), r.study.ppSetup().dfn()[0].active());
    EXPECT_EQ(cellText(view(), 4, 1), QStringLiteral("/data/set1.fab"));
}

TEST_F(DfnTable, FieldUnitsShowTheSameNumbersUnderOilFieldLabels) {
    ParamDfn record;
    record.setZeroDilationSlip(1.5);
    r.model.useFieldUnits = true;
    ParamDfnDlg d(&record, &r.model, QStringLiteral("/data/cube.xml"), true);
    EXPECT_EQ(d.form().zeroDilationSlipLbl->text(), QStringLiteral("Zero dilation slip (inch)"));
    EXPECT_EQ(d.form().cohesionLbl->text(), QStringLiteral("Cohesion (psi)"));
    EXPECT_EQ(d.form().stiffnessGb->title(), QStringLiteral("Stiffness (psi/ft)"));
    EXPECT_EQ(d.form().apertureGb->title(), QStringLiteral("Aperture (fluid) (in)"));
    // The record's 1.5 appears unconverted although the label now says inch: the unit choice
    // changes texts, not values.
    EXPECT_EQ(d.form().zeroDilationSlipDsb->value(), 1.5);
    // The answer is queued before the click, since Browse asks for the file as soon as it is
    // pressed.
    dialogs().answerFile(QStringLiteral("/data/fractures.fab"));
    click(d.form().browseBt);
    EXPECT_EQ(d.form().fileNameEdt->text(), QStringLiteral("/data/fractures.fab"));
}

}  // namespace paramdfn_test
