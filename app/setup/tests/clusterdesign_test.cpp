// The cluster-design editors driven through their widgets: the defaults of a new design, the
// enable rules, the checks of OK, edits and cancels on the stored designs, and a dataset
// edited here, written and read back.
#include "setuptesting.h"

#include "clusterdesigndlg.h"
#include "editclusterdesigndlg.h"
#include "editclusterdesignitem.h"
#include "ui_clusterdesigndlg.h"
#include "ui_editclusterdesigndlg.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace clusterdesign_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Relies on a, b and where from the function it is used in. A macro can turn the member into text,
// so a failure names the design and the field.
#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member
// Compares the listed members one by one and goes on after a mismatch, so one run reports the
// differing fields together. A member added to ClusterDesign is not compared until it is listed
// here as well.
void expectSame(const ClusterDesign& a, const ClusterDesign& b, const std::string& where) {
    SAME(name);
    SAME(cluster.shape);
    SAME(cluster.radius);
    SAME(cluster.cylinderLength);
    SAME(cluster.pressureLossActive);
    SAME(cluster.perforationCount);
    SAME(cluster.perforationDiameter);
    SAME(cluster.perforationFactor);
    SAME(cluster.dischargeCoefficient);
    SAME(installJoint);
    SAME(jointRadiusFactor);
    SAME(joint.description);
    SAME(joint.tensileStrength);
    SAME(joint.friction);
    SAME(joint.cohesion);
    // The aperture is a distribution, so its value and its spread are compared separately; the
    // spread is what changes when a design goes through the dialog.
    SAME(joint.getAperture().val());
    SAME(joint.getAperture().stdDev());
    SAME(installPressureHistory);
    SAME(installPressureDropHistory);
    SAME(installFlowRateHistory);
    SAME(installFractureAreaHistory);
    SAME(installVolumeHistory);
}
#undef SAME
// Both maps are sorted by key, so walking them side by side pairs equal names. The sizes must
// agree first because the loop tests just i against its end. ASSERT leaves this function, not the
// test that called it.
void expectSame(const std::map<std::string, ClusterDesign>& a, const std::map<std::string, ClusterDesign>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        EXPECT_EQ(i->first, j->first);
        expectSame(i->second, j->second, i->first);
    }
}

// Three designs whose names test ordering and letter case: in byte order capitals come before
// small letters, which gives Default, b, default. Two of the names differ in nothing but case.
struct Fixture {
    Fixture() {
        // These texts fill the joint description box, which adds User Defined after them. A new
        // design starts with the second one.
        model.jointConditions = {"Very weak (0.01)", "Weak= (0.10)"};
        for (const char* name : {"b", "Default", "default"}) {
            // The name is kept twice, as the map key and inside the design, and the two have to
            // agree.
            ClusterDesign d;
            d.name = name;
            model.clusterDesigns[name] = d;
        }
        // This design differs from the defaults in several fields, so a wrong column or a value
        // lost on cancel becomes visible.
        ClusterDesign& b = model.clusterDesigns["b"];
        b.cluster.shape = 1;
        b.cluster.radius = 0.25;
        b.jointRadiusFactor = 2;
        b.installVolumeHistory = true;
        // Value 0.001 with a spread of 0.5. The dialog edits the value alone, and the spread shows
        // whether a design was written back by it.
        b.joint.aperture = Distribution(0.001, 0.5, "gauss");
    }
    ModelData model;
};

// The table is filled when the dialog is constructed, so it can be read without showing it. Row 1
// is b, the design with values of its own.
TEST(ClusterDesigns, ListInByteOrderWithUnitHeaders) {
    Fixture f;
    for (bool fieldUnits : {false, true}) {
        EditClusterDesignDlg dialog(&f.model, fieldUnits, nullptr);
        QTableView* view = dialog.form().clusterDesignTableView;
        ASSERT_EQ(view->model()->rowCount(), 3);
        EXPECT_EQ(cellText(view, 0, 0), QStringLiteral("Default"));
        EXPECT_EQ(cellText(view, 1, 0), QStringLiteral("b"));
        EXPECT_EQ(cellText(view, 2, 0), QStringLiteral("default"));
        // Numbers are shown with five decimals and switches as yes or no. The first yes is the
        // joint, which is on by default; the last is the volume history set in the fixture.
        const QStringList b{"b", "Cylinder", "0.25000", "yes", "2.00000", "no", "no", "no", "yes"};
        for (int c = 0; c < 9; ++c) EXPECT_EQ(cellText(view, 1, c), b[c]) << c;
        EXPECT_EQ(cellText(view, 0, 1), QStringLiteral("Sphere"));
        const QStringList headers = setuptest::headerTexts(view);
        EXPECT_EQ(headers[2], fieldUnits ? QStringLiteral("Radius(ft)") : QStringLiteral("Radius(m)"));
        // The last header changes its wording with the unit system and not just a unit.
        EXPECT_EQ(headers[8], fieldUnits ? QStringLiteral("Vol. Hist.") : QStringLiteral("Fract. Vol."));
    }
}

// Add opens a modal dialog, so the lambda runs inside the click on the Add button, and the code
// after that click sees the finished result.
TEST(ClusterDesigns, ANewDesignOpensWithItsDefaultsAndIsAddedAsTyped) {
    Fixture f;
    EditClusterDesignDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    whenModal<ClusterDesignDlg>([](ClusterDesignDlg& d) {
        auto& ui = d.form();
        EXPECT_EQ(ui.clusterDesignNameEdt->text(), QString());
        EXPECT_EQ(ui.numberOfPerforationsSb->value(), 12);
        EXPECT_TRUE(ui.sphericalRb->isChecked());
        EXPECT_FALSE(ui.cylLengthDsb->isEnabled());
        EXPECT_FALSE(ui.pressureLossCalculationChk->isChecked());
        EXPECT_FALSE(ui.perforationFactorEdt->isEnabled());
        EXPECT_EQ(ui.perforationFactorEdt->text(), QStringLiteral("0.807249"));
        EXPECT_EQ(ui.perforationDiamterDsb->value(), 0.01);
        EXPECT_EQ(ui.dischargeCoefficientDsb->value(), 0.89);
        EXPECT_TRUE(ui.installJointChk->isChecked());
        EXPECT_EQ(ui.descriptionCb->currentText(), QStringLiteral("Weak= (0.10)"));
        // The two descriptions of the model plus User Defined make three entries.
        EXPECT_EQ(ui.descriptionCb->count(), 3);
        EXPECT_EQ(ui.descriptionCb->itemText(2), QStringLiteral("User Defined"));
        // The strength belongs to the chosen description and can be typed once User Defined is
        // selected, as happens further down.
        EXPECT_FALSE(ui.tensileStrengthDsb->isEnabled());
        EXPECT_EQ(ui.jointRadiusFactorDsb->value(), 1.0);
        EXPECT_EQ(ui.radiusLbl->text(), QStringLiteral("Radius (m)"));

        typeInto(ui.clusterDesignNameEdt, QStringLiteral("Wide"));
        typeInto(ui.radiusDsb, QStringLiteral("1.5"));
        click(ui.cylindricalRb);
        EXPECT_TRUE(ui.cylLengthDsb->isEnabled());
        typeInto(ui.cylLengthDsb, QStringLiteral("3.25"));
        click(ui.pressureLossCalculationChk);
        EXPECT_TRUE(ui.perforationFactorEdt->isEnabled());
        // The factor is free text read as a number, and exponents are accepted: 0.5e1 is stored as
        // 5.
        typeInto(ui.perforationFactorEdt, QStringLiteral("0.5e1"));
        typeInto(ui.numberOfPerforationsSb, QStringLiteral("6"));
        click(ui.installFlowRateHistoryChk);
        // Index 2 is User Defined; this must come before the strength is typed, since that field
        // is disabled until then.
        ui.descriptionCb->setCurrentIndex(2);
        EXPECT_TRUE(ui.tensileStrengthDsb->isEnabled());
        typeInto(ui.tensileStrengthDsb, QStringLiteral("2.5"));
        typeInto(ui.apertureDsb, QStringLiteral("0.0002"));
        click(ui.okBt);
    });
    click(dialog.form().addBt);
    ASSERT_EQ(f.model.clusterDesigns.count("Wide"), 1u);
    const ClusterDesign& w = f.model.clusterDesigns.at("Wide");
    // Starts from a default design and changes just what was typed, so the comparison also proves
    // that untouched fields keep their defaults.
    ClusterDesign expected;
    expected.name = "Wide";
    expected.cluster.radius = 1.5;
    expected.cluster.shape = 1;
    expected.cluster.cylinderLength = 3.25;
    expected.cluster.pressureLossActive = true;
    expected.cluster.perforationFactor = 5;
    expected.cluster.perforationCount = 6;
    expected.installFlowRateHistory = true;
    expected.joint.description = "User Defined";
    expected.joint.tensileStrength = 2.5;
    // An aperture typed in the dialog is stored as a plain value, with spread 0 and no
    // distribution name.
    expected.joint.aperture = Distribution(0.0002, 0, QString());
    expectSame(w, expected, "added");
    // A new design is put at the end of the table. By byte order Wide would stand between Default
    // and b, so the sorting seen on opening is not repeated after an add.
    EXPECT_EQ(cellText(dialog.form().clusterDesignTableView, 3, 0), QStringLiteral("Wide"));
    EXPECT_TRUE(dialog.table().designsChanged());
}

// One attempt to store a design: what is typed, whether it goes through Add or a double click on a
// row, and the message expected in return.
struct Refusal {
    const char* what;
    int editRow;         // the row (Default, b, default) double-clicked instead of Add; -1: Add
    const char* name;
    const char* factor;  // typed into the perforation factor (pressure loss switched on)
    const char* message; // empty: accepted
};

// Carries the parameter and no state; the test body builds its own designs, so one case cannot
// affect the next.
class ClusterDesignChecks : public ::testing::TestWithParam<Refusal> {};

// Types a name, a radius and a factor, presses OK and then compares the stored designs with a copy
// taken beforehand. The radius 9 marks a write: it must be absent after a refusal and present
// after an acceptance.
TEST_P(ClusterDesignChecks, ComeBeforeAnythingIsWritten) {
    const Refusal& c = GetParam();
    Fixture f;
    const auto before = f.model.clusterDesigns;
    EditClusterDesignDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    dialogs().clear();
    bool stayedOpen = false;
    whenModal<ClusterDesignDlg>([&](ClusterDesignDlg& d) {
        typeInto(d.form().clusterDesignNameEdt, QString::fromLatin1(c.name));
        typeInto(d.form().radiusDsb, QStringLiteral("9"));
        // A click toggles the box, so it is clicked just when it is off; otherwise a design with
        // pressure loss already on would lose it.
        if (!d.form().pressureLossCalculationChk->isChecked()) click(d.form().pressureLossCalculationChk);
        d.form().perforationFactorEdt->setText(QString::fromLatin1(c.factor));
        click(d.form().okBt);
        // Still being visible after OK means the entry was refused. The dialog must then be
        // cancelled, or the modal call that opened it would not return and the test would hang.
        stayedOpen = d.isVisible();
        if (stayedOpen) click(d.form().cancelBt);
    });
    if (c.editRow >= 0) setuptest::doubleClickRow(dialog.form().clusterDesignTableView, c.editRow, 3);
    else click(dialog.form().addBt);
    // An empty message marks a case that must be accepted without a dialog being asked.
    if (*c.message != '\0') {
        EXPECT_TRUE(stayedOpen) << c.what;
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Invalid Entry"));
        EXPECT_EQ(dialogs().asked().front().text, QString::fromLatin1(c.message)) << c.what;
        // The comparison covers the whole map, so it also catches a design stored under a new
        // name.
        expectSame(f.model.clusterDesigns, before);
        EXPECT_FALSE(dialog.table().designsChanged());
    } else {
        EXPECT_FALSE(stayedOpen) << c.what;
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        ASSERT_EQ(f.model.clusterDesigns.count(c.name), 1u) << c.what;
        EXPECT_EQ(f.model.clusterDesigns.at(c.name).cluster.radius, 9.0);
    }
}

// Add compares names exactly, so B is accepted beside b. Edit ignores letter case and looks at the
// other designs: Default is refused even under its own name because default exists, while b
// passes. 2e22 lies beyond the limit of 1e21. The test names are built from the index, since the
// texts contain blanks, which googletest does not allow in a name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClusterDesignChecks,
    ::testing::Values(
        Refusal{"empty name", -1, "", "1", "You must enter a cluster design name"},
        Refusal{"a name taken, on add", -1, "b", "1",
                "Unable to add entry. There is another cluster design with the same name in the database.\n"
                "Please enter a different name or quit."},
        Refusal{"another design's name in other letter case, on edit", 0, "DEFAULT", "1",
                "There is another cluster design with the same name in the database.\n"
                "Please enter a different name or quit."},
        Refusal{"a perforation factor that is no number", -1, "New", "abc",
                "Value for 'Perforation Factor' may be in wrong format or outside the range -1e+21 to 1e+21"},
        Refusal{"a perforation factor out of range", -1, "New", "2e22",
                "Value for 'Perforation Factor' may be in wrong format or outside the range -1e+21 to 1e+21"},
        Refusal{"a name differing only in case is new on add", -1, "B", "1", ""},
        Refusal{"its own name on edit", 1, "b", "1", ""},
        Refusal{"its own name, while another differs only in case", 0, "Default", "1",
                "There is another cluster design with the same name in the database.\n"
                "Please enter a different name or quit."}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// Edits row 1, the design b, twice: once cancelled, once renamed with OK. The same row can be used
// again because the cancel changed nothing.
TEST(ClusterDesigns, CancelLeavesTheStoredDesignAndRenameKeepsTheRowInPlace) {
    Fixture f;
    const auto before = f.model.clusterDesigns;
    EditClusterDesignDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    QTableView* view = dialog.form().clusterDesignTableView;
    whenModal<ClusterDesignDlg>([](ClusterDesignDlg& d) {
        EXPECT_TRUE(d.form().cylindricalRb->isChecked());
        EXPECT_EQ(d.form().apertureDsb->value(), 0.001);
        typeInto(d.form().clusterDesignNameEdt, QStringLiteral("x"));
        click(d.form().installJointChk);
        click(d.form().sphericalRb);
        click(d.form().cancelBt);
    });
    setuptest::doubleClickRow(view, 1);
    // The comparison includes the spread of 0.5, so it also shows that opening the dialog does not
    // alter the stored aperture.
    expectSame(f.model.clusterDesigns, before);

    whenModal<ClusterDesignDlg>([](ClusterDesignDlg& d) {
        typeInto(d.form().clusterDesignNameEdt, QStringLiteral("y"));
        click(d.form().okBt);
    });
    setuptest::doubleClickRow(view, 1);
    // A rename moves the design to a new key: the old key is gone and the name inside the design
    // follows.
    EXPECT_EQ(f.model.clusterDesigns.count("b"), 0u);
    ASSERT_EQ(f.model.clusterDesigns.count("y"), 1u);
    EXPECT_EQ(f.model.clusterDesigns.at("y").name, "y");
    // The aperture is stored without its spread.
    EXPECT_EQ(f.model.clusterDesigns.at("y").joint.getAperture().stdDev(), 0.0);
    EXPECT_EQ(f.model.clusterDesigns.at("y").joint.getAperture().val(), 0.001);
    // The row stays where it was, although y would come last in byte order.
    EXPECT_EQ(cellText(view, 1, 0), QStringLiteral("y"));
    EXPECT_EQ(view->model()->rowCount(), 3);
}

// Opens the dialog directly on a design with the joint switched off, a user-defined description
// and an unknown shape code, then works the joint switch.
TEST(ClusterDesigns, EnableRulesFollowTheSwitches) {
    Fixture f;
    ClusterDesign design;
    design.installJoint = false;
    design.joint.description = "User Defined";
    design.cluster.shape = 7;
    ClusterDesignDlg d(&f.model, false, &design, true, nullptr);
    setuptest::showAndWait(&d);
    auto& ui = d.form();
    EXPECT_FALSE(ui.sphericalRb->isChecked());
    EXPECT_FALSE(ui.cylindricalRb->isChecked());
    // On opening, the strength follows the User Defined description and the aperture follows the
    // joint switch, so one is enabled and the other is not.
    EXPECT_TRUE(ui.tensileStrengthDsb->isEnabled());
    EXPECT_FALSE(ui.apertureDsb->isEnabled());
    EXPECT_EQ(ui.apertureLbl->text(), QStringLiteral("Aperture (in)"));
    EXPECT_EQ(ui.cohesionLbl->text(), QStringLiteral("Cohesion (psi)"));
    click(ui.installJointChk);
    EXPECT_TRUE(ui.apertureDsb->isEnabled());
    // The second click switches the joint off again, and from then on strength and friction are
    // disabled too, whatever the description says.
    click(ui.installJointChk);
    EXPECT_FALSE(ui.tensileStrengthDsb->isEnabled());
    EXPECT_FALSE(ui.frictionDsb->isEnabled());
    typeInto(ui.clusterDesignNameEdt, QStringLiteral("odd shape"));
    click(ui.okBt);
    // Neither shape button was checked, and OK stores that as a cylinder: 7 becomes 1.
    EXPECT_EQ(design.cluster.shape, 1);
}

// Adds, clones and deletes designs in a loaded dataset, writes it to a file and reads it into a
// fresh model. The two maps must then agree, which covers writer and reader together.
TEST(ClusterDesigns, DeleteCloneAndARoundTripThroughTheDatasetFile) {
    QTemporaryDir dir;
    ModelData model;
    BatchSimulation batch;
    ASSERT_FALSE(
        loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &model, batch, nullptr).failed());
    {
        // The dialog lives in its own block, so it is gone before the model is written.
        EditClusterDesignDlg dialog(&model, false, nullptr);
        setuptest::showAndWait(&dialog);
        QTableView* view = dialog.form().clusterDesignTableView;
        whenModal<ClusterDesignDlg>([](ClusterDesignDlg& d) {
            typeInto(d.form().clusterDesignNameEdt, QStringLiteral("Edited"));
            typeInto(d.form().radiusDsb, QStringLiteral("0.75"));
            click(d.form().cylindricalRb);
            typeInto(d.form().cylLengthDsb, QStringLiteral("2"));
            click(d.form().installClusterPressureHistoryChk);
            click(d.form().installVolumeHistoryChk);
            typeInto(d.form().jointRadiusFactorDsb, QStringLiteral("1.25"));
            click(d.form().okBt);
        });
        click(dialog.form().addBt);
        const int rows = view->model()->rowCount();
        ASSERT_GE(rows, 1);
        // The number of designs in the loaded dataset is not assumed, so the new row is found by
        // its name; -1 means it was not found.
        int edited = -1;
        for (int r = 0; r < rows; ++r)
            if (cellText(view, r, 0) == QStringLiteral("Edited")) edited = r;
        ASSERT_GE(edited, 0);
        setuptest::clickRow(view, edited);
        click(dialog.form().cloneBt);
        EXPECT_EQ(view->model()->rowCount(), rows + 1);
        // The count was taken before cloning, so more than one row means the dataset brought a
        // design of its own that can be deleted. With one row this step is skipped.
        if (rows > 1) {
            // Picks a row other than the edited design, so that Edited is still there for the
            // round trip. The name is read before the delete, because the row is gone afterwards.
            const std::string first = cellText(view, edited == 0 ? 1 : 0, 0).toStdString();
            setuptest::clickRow(view, edited == 0 ? 1 : 0);
            click(dialog.form().deleteBt);
            EXPECT_EQ(model.clusterDesigns.count(first), 0u);
        }
    }
    const QString path = dir.filePath(QStringLiteral("designs.xml"));
    // The file is handed over unopened, and it is loaded again while this object still exists, so
    // writeBd() has to have the content on disk when it returns.
    QFile file(path);
    ZvData2File writer(&model);
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    ModelData reread;
    BatchSimulation rereadBatch;
    ASSERT_FALSE(loadDataFile(path, nullptr, &reread, rereadBatch, nullptr).failed());
    // The clone is part of this comparison, under the name it was given, as is the switched-on
    // history of Edited.
    expectSame(reread.clusterDesigns, model.clusterDesigns);
}

}  // namespace clusterdesign_test
