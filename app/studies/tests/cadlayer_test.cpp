// The CAD layers of a DXF file: the table of layers and the "CAD Layer Properties" dialog,
// driven through their widgets: roles, enable rules, the checks of OK and what OK stores.

#include "studytesting.h"

#include "importdxfdlg.h"
#include "ui_importdxfdlg.h"

#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <gtest/gtest.h>

namespace cadlayer_test {

using namespace setuptest;
using voduzavavedur::CADLayer;

// Three layers as a read leaves them (role "None"), in a table on a view.
struct Layers {
    explicit Layers(voduzavavedur::ModelData& model, bool fieldUnits = false) : table(&model, nullptr, &list, fieldUnits) {
        list.fileName = QStringLiteral("faults.dxf");
        for (const char* name : {"FAULT_1", "SEAM_A", "LINES"}) {
            CADLayer layer(QString::fromLatin1(name), QString::fromStdString(model.material));
            // Set explicitly, because a newly constructed layer has the type LayerFree, as the
            // last test of this file shows.
            layer.type = CADLayer::LayerNone;
            list.layers.append(layer);
        }
        // Editing starts from a double click on the view, so this connection is what lets edit()
        // open the layer dialog.
        QObject::connect(&view, &QAbstractItemView::doubleClicked, &table, &ImportDXFGuiItem::editRow);
        table.setView(&view);
        table.populate();
        view.resize(400, 200);
        showAndWait(&view);
        // Forgets boxes recorded so far, so that the tests' checks of asked() count from a table
        // that is already shown.
        dialogs().clear();
    }
    QString type(int row) { return cellText(&view, row, 1); }
    // Opens the row's layer, lets act work on the dialog, then closes it by OK or Cancel.
    void edit(int row, const std::function<void(Ui::ImportDxfDlgClass&)>& act, bool ok = true) {
        // The handler is set before the double click that opens the dialog, since a modal dialog
        // holds up the caller until it is closed.
        whenModal<ImportDxfDlg>([act, ok](ImportDxfDlg& d) {
            act(d.form());
            click(ok ? d.form().okBt : d.form().cancelBt);
            // When OK is refused the dialog stays open; Cancel then closes it, so that a failing
            // expectation cannot leave the test waiting in a modal dialog.
            if (d.isVisible()) click(d.form().cancelBt);
        });
        doubleClickRow(&view, row);
    }
    // The order of these members matters. The table is built with the address of the list and
    // attached to the view, so both are declared before it; destruction runs the other way round
    // and takes the table first.
    CadLayerList list;
    QTableView view;
    ImportDXFGuiItem table;
};

class CadLayers : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(studytest::load(r, studytest::cubeWithStep("0.0001")));
        // This is the value behind the leak-off texts "1.00000e-04" that the seam and field-unit
        // tests expect.
        r.model.rockProperties["Granite"].carterLeakOffCoefficient = 0.0001;
    }
    studytest::Records r;
};

TEST_F(CadLayers, TheTableListsEachLayerWithTheTextOfItsType) {
    Layers l(r.model);
    EXPECT_EQ(headerTexts(&l.view), QStringList({"Layer Name", "Type"}));
    EXPECT_EQ(l.view.columnWidth(0), 100);
    ASSERT_EQ(l.view.model()->rowCount(), 3);
    EXPECT_EQ(cellText(&l.view, 1, 0), QStringLiteral("SEAM_A"));
    for (int row = 0; row < 3; ++row) EXPECT_EQ(l.type(row), QStringLiteral("None"));
    // Pairs of a stored type code and the text its row shows. 13 and -1 lie outside the named
    // codes and must give an empty text.
    const std::pair<int, const char*> codes[] = {{0, "Free"},    {3, "RollerY"}, {7, "Water Table"}, {9, "Exclude Joint"},
                                                 {10, "RollerZ"}, {11, "Joint"},  {12, "None"},        {13, ""},
                                                 {-1, ""}};
    for (const auto& [code, text] : codes) {
        l.list.layers[0].type = code;
        // The code was written straight into the list, behind the table's back, so the table has
        // to be told to read it again.
        l.table.refresh();
        EXPECT_EQ(l.type(0), QString::fromLatin1(text)) << code;
    }
    // The list holds exactly the file's layers.
    l.view.selectRow(1);
    // Row 1 is selected first, so that deleting and cloning have a row they could act on; the
    // counts must stay at 3 all the same.
    l.table.add();
    l.table.deleteSelectedRows();
    l.table.cloneSelectedRows();
    EXPECT_EQ(l.view.model()->rowCount(), 3);
    EXPECT_EQ(l.list.layers.size(), 3);
}

TEST_F(CadLayers, AJointRoleShowsInItsRowAndCancelLeavesTheLayer) {
    Layers l(r.model);
    // This first pass chooses the joint role and then cancels: the false after the lambda picks
    // the Cancel button.
    l.edit(0, [](Ui::ImportDxfDlgClass& u) {
        EXPECT_EQ(u.layerName->text(), QStringLiteral("FAULT_1"));
        EXPECT_TRUE(u.noneBt->isChecked());
        EXPECT_FALSE(u.seamGb->isEnabled());
        EXPECT_FALSE(u.jointGb->isEnabled());
        click(u.jointBt);
    }, false);
    EXPECT_EQ(l.type(0), QStringLiteral("None"));
    EXPECT_EQ(l.list.layers[0].type, CADLayer::LayerNone);
    l.edit(0, [](Ui::ImportDxfDlgClass& u) {
        click(u.jointBt);
        EXPECT_TRUE(u.jointGb->isEnabled());
        EXPECT_FALSE(u.seamGb->isEnabled());
        EXPECT_EQ(u.jointConditionCb->currentText(), QStringLiteral("Weak= (0.10)"));
        EXPECT_FALSE(u.jointFrictionAngleDsb->isEnabled()) << "strengths come from the condition";
        // The strength fields are locked while a condition from the table is chosen. "User
        // Defined" has to be set before the friction angle is typed, or the field would not take
        // the input.
        u.jointConditionCb->setCurrentText(QStringLiteral("User Defined"));
        EXPECT_TRUE(u.jointFrictionAngleDsb->isEnabled());
        EXPECT_TRUE(u.zeroDilationSlipDsb->isEnabled());
        typeInto(u.jointFrictionAngleDsb, QStringLiteral("32.5"));
        typeInto(u.jointApertureDsb, QStringLiteral("0.00025"));
        typeInto(u.jointNormalStiffnessDsb, QStringLiteral("40"));
        click(u.jointImpermeableCkb);
    });
    EXPECT_EQ(l.type(0), QStringLiteral("Joint"));
    const CADLayer& layer = l.list.layers[0];
    EXPECT_EQ(layer.type, CADLayer::LayerJoint);
    EXPECT_EQ(layer.jointCondition, QStringLiteral("User Defined"));
    // Exact comparisons: in these units the layer must receive the numbers as typed, with no
    // conversion on the way.
    EXPECT_EQ(layer.frictionAngle, 32.5);
    EXPECT_EQ(layer.aperture, 0.00025);
    EXPECT_EQ(layer.normalStiffness, 40.0);
    EXPECT_TRUE(layer.impermeable);
    EXPECT_EQ(layer.name, QStringLiteral("FAULT_1"));
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
}

// Each refusal: its box, the dialog left open, the layer unchanged.
TEST_F(CadLayers, OkRefusesAMissingMaterialCrossedStressesAndNoFriction) {
    // Each case brings the dialog into a state that OK must refuse, and names the title and text
    // of the box it expects.
    const struct {
        const char* label;
        bool withoutRocks;
        std::function<void(Ui::ImportDxfDlgClass&)> act;
        const char* title;
        const char* text;
    } cases[] = {
        {"seam without rocks", true, [](Ui::ImportDxfDlgClass& u) { click(u.seamBt); }, "Error",
         "Please select a Seam material"},
        {"sigma2 turned, layer of no role", false,
         [](Ui::ImportDxfDlgClass& u) {
             // The seam role is taken only to type the stress direction, then given up again. The
             // stresses are checked even though the layer ends with no role.
             click(u.seamBt);
             typeInto(u.stressSigma2DDDsb, QStringLiteral("10"));
             click(u.noneBt);
         },
         "STRESS DATA",
         "The model contains invalid stress information. The directions for the stresses must be orthogonal."},
        {"user-defined joint without friction", false,
         [](Ui::ImportDxfDlgClass& u) {
             click(u.jointBt);
             u.jointConditionCb->setCurrentText(QStringLiteral("User Defined"));
         },
         "Invalid entry", "Please enter a value greater that ZERO for 'Friction'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        voduzavavedur::ModelData& model = r.model;
        // The model belongs to the fixture, so the rocks stay cleared for the cases that follow; a
        // new case that needs a rock has to stand before the first one that clears them.
        if (c.withoutRocks) model.rockProperties.clear();
        Layers l(model);
        bool stayedOpen = false;
        // The handler is written out here instead of using edit(), because the visibility must be
        // read between the click on OK and the one on Cancel.
        whenModal<ImportDxfDlg>([&](ImportDxfDlg& d) {
            c.act(d.form());
            click(d.form().okBt);
            stayedOpen = d.isVisible();
            click(d.form().cancelBt);
        });
        doubleClickRow(&l.view, 1);
        // Exactly one box: the refusal comes alone, and the Cancel that follows asks nothing.
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.text));
        EXPECT_TRUE(stayedOpen);
        EXPECT_EQ(l.list.layers[1].type, CADLayer::LayerNone);
        // The 10 typed for the second stress in the second case must not have reached the layer.
        EXPECT_EQ(l.list.layers[1].sigma2, kavoro::DVect(0, 0, 0));
        EXPECT_EQ(l.type(1), QStringLiteral("None"));
    }
}

TEST_F(CadLayers, AJointOfATableConditionNeedsNoFriction) {
    Layers l(r.model);
    // Nothing but the role is chosen. The condition stays at the first table entry, so the
    // friction check that stops a user-defined joint does not apply.
    l.edit(2, [](Ui::ImportDxfDlgClass& u) { click(u.jointBt); });
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    EXPECT_EQ(l.list.layers[2].jointCondition, QStringLiteral("Weak= (0.10)"));
    EXPECT_EQ(l.type(2), QStringLiteral("Joint"));
}

// The seam values: pore-pressure bits, the leak-off texts of the chosen rock, and the values
// kept when the role goes back to "None".
TEST_F(CadLayers, SeamValuesAreStoredWhateverTheRoleBecomes) {
    Layers l(r.model);
    // The mode is a sum of bits: fractures add 1 and the matrix adds 4, so both give 5, the matrix
    // alone 4, and neither 0.
    const struct {
        bool fractures, matrix;
        int type;
    } bits[] = {{true, true, 5}, {false, true, 4}, {false, false, 0}, {true, false, 1}};
    for (const auto& b : bits) {
        l.edit(1, [&b](Ui::ImportDxfDlgClass& u) {
            // All passes edit the same layer, so from the second on it opens with the seam role
            // and active pressure already set. A blind click on the check box would switch the
            // pressure off again.
            if (!u.seamBt->isChecked()) click(u.seamBt);
            if (!u.pressureActiveChk->isChecked()) click(u.pressureActiveChk);
            EXPECT_TRUE(u.resetMatrixPressureChk->isEnabled());
            u.resetJointsPresureChk->setChecked(b.fractures);
            u.resetMatrixPressureChk->setChecked(b.matrix);
        });
        EXPECT_EQ(l.list.layers[1].pressureResetMode(), b.type);
    }
    l.edit(1, [](Ui::ImportDxfDlgClass& u) {
        EXPECT_TRUE(u.seamGb->isEnabled()) << "opened as a seam layer";
        EXPECT_EQ(u.seamMaterialTypeCb->currentText(), QStringLiteral("Granite"));
        EXPECT_EQ(u.carterLeakOffCoefLbl->text(), QStringLiteral("Carter leak-off coefficient:    1.00000e-04 m/sqrt(sec)"));
        EXPECT_FALSE(u.carterLeakOffCoefLbl->isEnabled());
        // From here on, each option is seen to unlock its own field: leak-off the coefficient
        // label, the flat joint its radius multiplier, and the gradient its pressure.
        click(u.leakoffActiveChk);
        EXPECT_TRUE(u.carterLeakOffCoefLbl->isEnabled());
        EXPECT_FALSE(u.fjDiskRadiusMultiplierDsb->isEnabled());
        click(u.flatJointChk);
        EXPECT_TRUE(u.fjDiskRadiusMultiplierDsb->isEnabled());
        typeInto(u.fjDiskRadiusMultiplierDsb, QStringLiteral("0.75"));
        EXPECT_FALSE(u.gradientPresDsb->isEnabled());
        click(u.gradientPressureChk);
        EXPECT_TRUE(u.gradientPresDsb->isEnabled());
        typeInto(u.gradientPresDsb, QStringLiteral("0.0105"));
        typeInto(u.stressSigma1MagDsb, QStringLiteral("25"));
        // The role is dropped last, after the values were typed. The seam group is locked again,
        // yet its fields keep their contents and OK stores them.
        click(u.noneBt);
        EXPECT_FALSE(u.seamGb->isEnabled());
        EXPECT_EQ(u.stressSigma1MagDsb->value(), 25.0);
    });
    const CADLayer& layer = l.list.layers[1];
    EXPECT_EQ(layer.type, CADLayer::LayerNone);
    EXPECT_EQ(l.type(1), QStringLiteral("None"));
    EXPECT_TRUE(layer.leakOffActive());
    EXPECT_TRUE(layer.usesFlatJointModel);
    EXPECT_EQ(layer.diskRadiusMultiplier, 0.75);
    EXPECT_TRUE(layer.useGradientPressure());
    EXPECT_EQ(layer.gradientPressure(), 0.0105);
    // The typed magnitude 25 is the first component; 90 and 0 are the two components that nobody
    // typed here.
    EXPECT_EQ(layer.sigma1, kavoro::DVect(25, 90, 0));
    EXPECT_EQ(layer.seamMaterial, QStringLiteral("Granite"));
    // The elevation is not typed in this test, so it is compared with that of a fresh layer rather
    // than with a number.
    EXPECT_EQ(layer.runningMaximum(), CADLayer().runningMaximum()) << "the hidden elevation keeps its value";
}

TEST_F(CadLayers, OilFieldTextsNameTheUnitsAndTheValuesStayAsStored) {
    // The units are given twice, once in the model and once to the table, and both must say the
    // same.
    r.model.useFieldUnits = true;
    Layers l(r.model, true);
    l.list.layers[0].type = CADLayer::LayerJoint;
    // The 150 must come back as 150 below: field units change the labels and not the numbers. The
    // leak-off coefficient likewise keeps its 1.00000e-04 while its unit changes from metres to
    // feet.
    l.list.layers[0].cohesion = 150;
    l.edit(0, [](Ui::ImportDxfDlgClass& u) {
        EXPECT_EQ(u.stressGb->title(), QStringLiteral("In-situ stress (psi) - Gradient (psi/f)"));
        EXPECT_EQ(u.stiffnessGb->title(), QStringLiteral("Stiffness (psi/ft)"));
        EXPECT_EQ(u.tensileStrengthLbl->text(), QStringLiteral("Tensile strength (psi)"));
        EXPECT_EQ(u.cohesionLbl->text(), QStringLiteral("Cohesion (psi)"));
        EXPECT_EQ(u.zeroDilationSlipLbl->text(), QStringLiteral("Zero dilation slip (inch)"));
        EXPECT_EQ(u.apertureLbl->text(), QStringLiteral("Aperture (fluid) (in)"));
        EXPECT_EQ(u.gradientPressureChk->text(), QStringLiteral("Gradient pressure (psi/ft)"));
        EXPECT_EQ(u.presGradElevationLbl->text(), QStringLiteral("Elevation of ref. point (ft) *"));
        EXPECT_EQ(u.carterLeakOffCoefLbl->text(), QStringLiteral("Carter leak-off coefficient:   1.00000e-04  ft/sqrt(sec)"));
        EXPECT_EQ(u.jointCohesionDsb->value(), 150.0);
    }, false);
}

TEST_F(CadLayers, ADialogWithoutALayerSavesNothing) {
    CadLayerList list;
    list.layers.append(CADLayer(QStringLiteral("ONLY")));
    // The index -1 stands for no layer at all, although the list does hold one. That layer must
    // not be picked up in its place.
    ImportDxfDlg dlg(&r.model, &list, -1, false, nullptr);
    showAndWait(&dlg);
    // Orthogonal stresses, so that the missing layer is what OK reports.
    click(dlg.form().seamBt);
    typeInto(dlg.form().stressSigma1DDDsb, QStringLiteral("90"));
    typeInto(dlg.form().stressSigma3DipDsb, QStringLiteral("90"));
    // Cleared right before OK, so that the one box counted afterwards is the answer to this click.
    dialogs().clear();
    click(dlg.form().okBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Invalid CAD layer index. Data was not saved"));
    // Unlike the other refusals, this one closes the dialog, and with the result of a cancel
    // although OK was pressed.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(list.layers[0].type, CADLayer::LayerFree);
}

}  // namespace cadlayer_test
