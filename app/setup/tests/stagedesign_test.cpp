// The stage-design editors driven as a user drives them: the items dialog with its table, the
// design dialog with its enable rules, direction choice and name checks, deleting a design
// with the trajectory stages that use it, and the import of designs from another dataset.
#include "setuptesting.h"

#include "editresourcestagedlg.h"
#include "stagedesigndlg.h"
#include "stageitem.h"
#include "ui_editresourcestagedlg.h"
#include "ui_stagedesigndlg.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace stagedesign_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Two cluster designs, two stage designs (B and a), stresses set, and a trajectory whose
// stages use both designs.
struct Fixture {
    Fixture() {
        // operator[] creates the entry and the same text goes into its name, so the key and the
        // name field agree, as they do for the designs below.
        for (const char* name : {"CD1", "CD2"}) model.clusterDesigns[name].name = name;
        StageDesign b;
        b.name = "B";
        b.clusterDesignName = "CD2";
        b.clusterCount = 4;
        b.clusterSpacing = 12.5;
        b.overrideWidth = true;
        // Only the width of B's domain is set. The domain's other sizes stay at their defaults,
        // which the table test expects to read 0.000.
        b.resolutionDomain.width = 7;
        model.stageDesigns.insert("B", b);
        // This design names a cluster design that is not in the model and has its resolution
        // domain switched off, so the tests can open the dialog on both conditions.
        StageDesign a;
        a.name = "a";
        a.clusterDesignName = "gone";
        a.installVariableResolution = false;
        model.stageDesigns.insert("a", a);
        // Index 0 is the magnitude. The second and third stress tie at 20 with directions 120 and
        // 250, so whatever reads the minimum stress direction has to break the tie, and the tests
        // expect 120.
        model.sigma1 = kavoro::DVect(30, 10, 0);
        model.sigma2 = kavoro::DVect(20, 120, 0);
        model.sigma3 = kavoro::DVect(20, 250, 0);
        WellGeometry w;
        w.name = "W";
        // The stage using "a" stands between two using "B", so a deletion that took the wrong
        // stage or only the last one would show in the names left over.
        w.stages = {StageMeasureDepth{"S1", "B", 10}, StageMeasureDepth{"S2", "a", 20}, StageMeasureDepth{"S3", "B", 30}};
        model.wellGeometries["W"] = w;
    }
    ModelData model;
};

TEST(StageDesignItems, ListsDesignsInNameOrder) {
    // The dialog takes a pointer to the fixture's model, so the fixture is declared first and
    // destroyed last.
    Fixture f;
    for (bool fieldUnits : {false, true}) {
        EditResourceStageDlg dialog(&f.model, fieldUnits, nullptr);
        QTableView* view = dialog.form().stagesTableView;
        ASSERT_EQ(view->model()->rowCount(), 2);
        QStringList b;
        for (int c = 0; c < 10; ++c) b << cellText(view, 0, c);
        // The same texts are expected in both unit systems: the numbers are shown as stored (12.5
        // as "12.500", the width 7 as "7.000") and only the headers change. Column 4 tells whether
        // the domain is on, which is why row "a" shows "no" there.
        EXPECT_EQ(b, (QStringList{"B", "CD2", "4", "12.500", "yes", "0.000", "0.000", "0.000", "yes", "7.000"}));
        EXPECT_EQ(cellText(view, 1, 0), QStringLiteral("a"));
        EXPECT_EQ(cellText(view, 1, 4), QStringLiteral("no"));
        // The comparison starts at the sixth header. In metric the resolution is in centimetres
        // while the domain sizes beside it are in metres.
        EXPECT_EQ(setuptest::headerTexts(view).mid(5),
                  fieldUnits ? QStringList({"Resolution(ft)", "Res. Len(ft)", "Res. Hgt(ft)", "Over. wid.", "Res. Wid(ft)"})
                             : QStringList({"Resolution(cm)", "Res. Len(m)", "Res. Hgt(m)", "Over. wid.", "Res. Wid(m)"}));
    }
}

// With field units the design's resolution is held in feet, as the lattice builder and the
// model's finest resolution read a domain's resolution: the dialog asks for feet.
TEST(StageDesignItems, TheDialogAsksForTheResolutionInTheUnitTheModelReads) {
    Fixture f;
    StageDesign design = f.model.stageDesigns["B"];
    design.resolutionDomain.localResolution = 0.5;
    // The domain has to be among the model's specifications for smallestResolution to see it. The
    // model's own resolution is set coarser, at 2.0, so the 0.5 of the domain decides the result.
    f.model.resolutionSpecifications.push_back(design.resolutionDomain);
    f.model.modelResolution = 2.0;
    for (bool fieldUnits : {false, true}) {
        StageDesignDlg d(&f.model, &f.model.stageDesigns, &design, fieldUnits, true, nullptr);
        const QString label = d.form().resolutionLbl->text();
        // 0.5 of the unit shown is the finest resolution in metres the model reads.
        EXPECT_EQ(d.form().resolutionDsb->value(), 0.5);
        // The stored 0.5 is never converted by the dialog, only read differently: 0.5 ft is 0.1524
        // m and 0.5 cm is 0.005 m.
        EXPECT_DOUBLE_EQ(f.model.smallestResolution(fieldUnits), fieldUnits ? 0.5 * 0.3048 : 0.5 * 0.01);
        EXPECT_EQ(label, fieldUnits ? QStringLiteral("Resolution (ft)") : QStringLiteral("Resolution (cm)"));
    }
}

TEST(StageDesignItems, AddsADesignTypedThroughTheDialog) {
    Fixture f;
    EditResourceStageDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    // Filled inside the callback and compared after the click that opens the dialog, so it has to
    // outlive the callback.
    QStringList shown;
    // The callback is handed over before the click on Add, because the checks after that click
    // already rely on the callback having filled in and closed the dialog.
    whenModal<StageDesignDlg>([&](StageDesignDlg& d) {
        // A new design names no cluster design: the second of the list is offered.
        shown << d.form().clusterDesignCb->currentText() << d.form().sigma3DipDirectionEdt->text()
              << QString::number(d.form().resolutionDsb->value());
        EXPECT_TRUE(d.form().dipDirMinStressRb->isChecked());
        EXPECT_FALSE(d.form().dipDirDsb->isEnabled());
        EXPECT_FALSE(d.form().widthDsb->isEnabled());
        EXPECT_FALSE(d.form().dimensionFactorDsb->isEnabled());
        typeInto(d.form().nameEdt, QStringLiteral("New"));
        typeInto(d.form().noOfClustersSb, QStringLiteral("5"));
        typeInto(d.form().spacingBetweenClusterDsb, QStringLiteral("8.25"));
        typeInto(d.form().lengthDsb, QStringLiteral("40"));
        typeInto(d.form().heightDsb, QStringLiteral("6"));
        // The width box is disabled until the override is ticked, so the tick has to come before
        // the width is typed.
        click(d.form().overrideWidthChk);
        EXPECT_TRUE(d.form().widthDsb->isEnabled());
        typeInto(d.form().widthDsb, QStringLiteral("3"));
        // The dimension factor was disabled at the start; entering three layers is what enables
        // it.
        typeInto(d.form().numberOfResLayersSb, QStringLiteral("3"));
        EXPECT_TRUE(d.form().dimensionFactorDsb->isEnabled());
        // The user's direction box is disabled: the stress direction is stored instead.
        click(d.form().okBt);
    });
    click(dialog.form().stagesAddBt);
    // Ties go to the lower-numbered stress; an unset resolution shows the box's lowest value.
    EXPECT_EQ(shown, (QStringList{"CD2", "120.00000", "0.001"}));
    ASSERT_TRUE(f.model.stageDesigns.contains("New"));
    const StageDesign& d = f.model.stageDesigns["New"];
    EXPECT_EQ(d.name, "New");
    EXPECT_EQ(d.clusterDesignName, "CD2");
    EXPECT_EQ(d.clusterCount, 5);
    EXPECT_EQ(d.clusterSpacing, 8.25);
    EXPECT_EQ(d.resolutionDomain.length, 40.0);
    EXPECT_EQ(d.resolutionDomain.thickness, 6.0);
    EXPECT_EQ(d.resolutionDomain.width, 3.0);
    EXPECT_TRUE(d.overrideWidth);
    EXPECT_EQ(d.resolutionLayerCount, 3);
    // The stored choice is FromSigma3 even though the tie gives the direction of the second
    // stress, 120. The type records the option chosen, not which stress supplied the number.
    EXPECT_EQ(d.resolutionDipDirectionType, StageDesign::FromSigma3);
    EXPECT_EQ(d.resolutionDomain.dipDirection, 120.0);
    EXPECT_EQ(dialog.form().stagesTableView->model()->rowCount(), 3);
    // A new design is appended to the table, not sorted in: by character code "New" would stand
    // between "B" and "a".
    EXPECT_EQ(cellText(dialog.form().stagesTableView, 2, 0), QStringLiteral("New"));
}

// One case of the parameterized test below. An accepted case must end with a design stored under
// exactly the given name.
struct Refusal {
    const char* what;
    int editRow;         // -1: Add; else the row (B, a) double-clicked
    const char* name;
    bool zeroStress;     // all magnitudes 0
    bool userDirection;  // choose "User input" before OK
    const char* message; // empty: accepted
};

class StageDesignChecks : public ::testing::TestWithParam<Refusal> {};

// Each case types a cluster count of 9, which differs from B's 4, so a value written before the
// check refuses would be noticed when the designs are compared with their earlier copy.
TEST_P(StageDesignChecks, RefuseBeforeAnythingIsWritten) {
    const Refusal& c = GetParam();
    Fixture f;
    // Only the magnitudes are zeroed and the directions stay, so the dialog has to recognise an
    // unset stress from the magnitudes.
    if (c.zeroStress) f.model.sigma1[0] = f.model.sigma2[0] = f.model.sigma3[0] = 0;
    EditResourceStageDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    // A copy by value, not a reference, so it keeps the state from before the dialog opens.
    const auto before = f.model.stageDesigns;
    // Forgets earlier messages, so that the counts below cover this case alone.
    dialogs().clear();
    bool stayedOpen = false;
    QString direction;
    whenModal<StageDesignDlg>([&](StageDesignDlg& d) {
        direction = d.form().sigma3DipDirectionEdt->text();
        typeInto(d.form().nameEdt, QString::fromLatin1(c.name));
        typeInto(d.form().noOfClustersSb, QStringLiteral("9"));
        // The direction option is clicked in both cases, so the outcome does not depend on the
        // option the edited design had stored.
        if (c.userDirection) click(d.form().dipDirUserInputRb);
        else click(d.form().dipDirMinStressRb);
        click(d.form().okBt);
        // OK leaves the dialog open when it refuses. It must then be cancelled, or the click that
        // opened it would not return and the test would hang.
        stayedOpen = d.isVisible();
        if (stayedOpen) click(d.form().cancelBt);
    });
    if (c.editRow >= 0) setuptest::doubleClickRow(dialog.form().stagesTableView, c.editRow);
    else click(dialog.form().stagesAddBt);
    if (c.zeroStress) {
        EXPECT_EQ(direction, QStringLiteral("Stress not initialized"));
    }
    if (*c.message != '\0') {
        EXPECT_TRUE(stayedOpen) << c.what;
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Invalid Entry"));
        EXPECT_EQ(dialogs().asked().front().text, QString::fromLatin1(c.message)) << c.what;
        // The keys are asserted first because operator[] in the loop would insert a default design
        // for a missing key and hide the loss.
        ASSERT_EQ(f.model.stageDesigns.keys(), before.keys());
        for (const QString& k : before.keys()) {
            EXPECT_EQ(f.model.stageDesigns[k].clusterCount, before[k].clusterCount) << c.what;
            EXPECT_EQ(f.model.stageDesigns[k].name, before[k].name) << c.what;
        }
    } else {
        EXPECT_FALSE(stayedOpen) << c.what;
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        // Asserted before the lookup below, which would otherwise create the missing entry.
        ASSERT_TRUE(f.model.stageDesigns.contains(QString::fromLatin1(c.name))) << c.what;
        EXPECT_EQ(f.model.stageDesigns[QString::fromLatin1(c.name)].clusterCount, 9);
    }
}

// The stress is checked only when the direction is taken from it, so zero magnitudes pass with a
// user direction. Adding compares names exactly, so "b" is accepted beside "B"; editing ignores
// letter case, so renaming B to "A" collides with "a". The edited design does not collide with
// itself. Tests are named by index because the descriptions hold spaces and commas, which test
// names do not allow.
INSTANTIATE_TEST_SUITE_P(
    Cases, StageDesignChecks,
    ::testing::Values(
        Refusal{"stress not set with the stress direction", -1, "N", true, false,
                "You selected 'Minimum Stress direction' but it seems that the stress tensor was not set on tab "
                "'MainRock/Stress'.\nPlease populate the stress tensor before making this selection."},
        Refusal{"stress not set with a user direction", -1, "N", true, true, ""},
        Refusal{"empty name", -1, "", false, false, "You must enter a Stage name"},
        Refusal{"a name taken, on add", -1, "B", false, false,
                "Unable to add entry. There is another Stage with the same name in the database.\n"
                "Please enter a different name or quit."},
        Refusal{"other letter case is new on add", -1, "b", false, false, ""},
        Refusal{"another design's name in other letter case, on edit", 0, "A", false, false,
                "There is another Stage with the same name in the database.\nPlease enter a different name or quit."},
        Refusal{"its own name on edit", 1, "a", false, true, ""}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// One items dialog serves all the steps, and each step counts on the rows left by the one before:
// row 0 turns from B into Zed, the clone becomes row 2, and "a" stays in row 1 until it is
// deleted.
TEST(StageDesignItems, EditCancelRenameDeleteAndClone) {
    Fixture f;
    EditResourceStageDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    QTableView* view = dialog.form().stagesTableView;
    // Set after the table was built; the edit dialog opened later must still show it.
    f.model.stageDesigns["a"].overrideWidth = true;
    // A design whose cluster design is gone opens with the second one chosen; Cancel keeps it.
    // Its width to override stays editable while its domain is off.
    whenModal<StageDesignDlg>([](StageDesignDlg& d) {
        EXPECT_EQ(d.form().clusterDesignCb->currentText(), QStringLiteral("CD2"));
        EXPECT_FALSE(d.form().resolutionDsb->isEnabled());
        EXPECT_FALSE(d.form().overrideWidthChk->isEnabled());
        EXPECT_TRUE(d.form().widthDsb->isEnabled());
        click(d.form().installVarResChk);
        EXPECT_TRUE(d.form().dipDirDsb->isEnabled()) << "turning the domain on enables the direction box";
        // Typed only to be thrown away: after Cancel the design must still be found under "a".
        typeInto(d.form().nameEdt, QStringLiteral("zz"));
        click(d.form().cancelBt);
    });
    setuptest::doubleClickRow(view, 1);
    EXPECT_TRUE(f.model.stageDesigns.contains("a"));
    EXPECT_EQ(f.model.stageDesigns["a"].clusterDesignName, "gone");

    whenModal<StageDesignDlg>([](StageDesignDlg& d) {
        typeInto(d.form().nameEdt, QStringLiteral("Zed"));
        click(d.form().dipDirUserInputRb);
        typeInto(d.form().dipDirDsb, QStringLiteral("33"));
        click(d.form().okBt);
    });
    setuptest::doubleClickRow(view, 0);
    // Renaming moves the design to a new key, so the old key must be gone, while the row keeps its
    // place in the table.
    EXPECT_FALSE(f.model.stageDesigns.contains("B"));
    ASSERT_TRUE(f.model.stageDesigns.contains("Zed"));
    EXPECT_EQ(f.model.stageDesigns["Zed"].resolutionDomain.dipDirection, 33.0);
    EXPECT_EQ(f.model.stageDesigns["Zed"].resolutionDipDirectionType, StageDesign::UserInput);
    EXPECT_EQ(cellText(view, 0, 0), QStringLiteral("Zed"));
    // Stages keep the old name.
    EXPECT_EQ(f.model.wellGeometries["W"].stages[0].stageDesignName, QStringLiteral("B"));

    // Clone and Delete work on the selected row, so a row is clicked before either button.
    setuptest::clickRow(view, 0);
    click(dialog.form().stagesCloneBt);
    ASSERT_EQ(f.model.stageDesigns.size(), 3);
    const QString clone = cellText(view, 2, 0);
    // The name carries a stamp shaped like a time with milliseconds, as in
    // "Zed-14:05:09.123-clone", so only its pattern can be checked.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Zed-\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d-clone$")).match(clone).hasMatch());
    EXPECT_EQ(f.model.stageDesigns[clone].name, clone.toStdString());

    // Deleting "a" takes the stage that used it off the trajectory.
    setuptest::clickRow(view, 1);
    click(dialog.form().stagesDeleteBt);
    EXPECT_FALSE(f.model.stageDesigns.contains("a"));
    // S1 and S3 remain although they still name "B", which no longer exists since the rename.
    // Deleting removes just the stages that name the deleted design.
    ASSERT_EQ(f.model.wellGeometries["W"].stages.size(), 2);
    EXPECT_EQ(f.model.wellGeometries["W"].stages[1].stageName, QStringLiteral("S3"));
    EXPECT_EQ(view->model()->rowCount(), 2);
}

TEST(StageDesignItems, ImportsDesignsOfAnotherDatasetRenamingTakenNames) {
    Fixture f;
    QTemporaryDir dir;
    const QString other = dir.filePath(QStringLiteral("other.xml"));
    {
        // Starting from a complete dataset gives the writer a full model; only its stage designs
        // are replaced. The block ends before the import so that the file is closed by then.
        ModelData source;
        BatchSimulation batch;
        ASSERT_FALSE(loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &source, batch,
                                  nullptr)
                         .failed());
        source.stageDesigns.clear();
        // "B" is taken in the fixture's model and "C" is free. The count of 6 tells the imported
        // designs from the model's own B with 4.
        for (const char* name : {"B", "C"}) {
            StageDesign d;
            d.name = name;
            d.clusterDesignName = "CD1";
            d.clusterCount = 6;
            source.stageDesigns.insert(name, d);
        }
        QFile file(other);
        ZvData2File writer(&source);
        ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    }
    EditResourceStageDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    dialogs().clear();
    // The answer to the file dialog is queued before the click, since the import asks for the file
    // during it.
    dialogs().answerFile(other);
    click(dialog.form().stagesImportBt);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    ASSERT_EQ(f.model.stageDesigns.size(), 4);
    EXPECT_EQ(f.model.stageDesigns["C"].clusterCount, 6);
    EXPECT_EQ(f.model.stageDesigns["B"].clusterCount, 4) << "the model's own B stays";
    QTableView* view = dialog.form().stagesTableView;
    ASSERT_EQ(view->model()->rowCount(), 4);
    // The imported B gets a longer name starting with "B-" and is appended after the model's own
    // designs. Only the start is checked, and the full name is then read back from the cell to
    // look the design up.
    EXPECT_TRUE(cellText(view, 2, 0).startsWith(QStringLiteral("B-")));
    EXPECT_EQ(f.model.stageDesigns[cellText(view, 2, 0)].clusterCount, 6);
    EXPECT_EQ(cellText(view, 3, 0), QStringLiteral("C"));

    // A file that does not read adds nothing.
    const QString broken = dir.filePath(QStringLiteral("broken.xml"));
    {
        QFile file(broken);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The text ends with its elements still open, so it is not well-formed XML.
        file.write("<zv version=\"9.9.9\"><unclosed>");
    }
    dialogs().clear();
    dialogs().answerFile(broken);
    click(dialog.form().stagesImportBt);
    // Some message has to appear, but its wording is not fixed here.
    EXPECT_FALSE(dialogs().asked().empty());
    EXPECT_EQ(f.model.stageDesigns.size(), 4);
    EXPECT_EQ(view->model()->rowCount(), 4);
}

}  // namespace stagedesign_test
