// The seam editors driven as a user drives them: the set-up page's "Seam" tab with its table,
// the seam dialog with its enable rules and checks, delete with the history check, clone, the
// sub-lattice rule, and a dataset edited here, written and read back.
#include "rockmasstesting.h"
#include "setuppictures.h"

#include "featuretab.h"
#include "seameditdlg.h"
#include "seamguiitem.h"
#include "ui_seameditdlg.h"
#include "ui_zvgui.h"
#include "zvgui.h"

#include "facade/history.h"
#include "modeldata/seams.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace seam_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::clickRow;
using setuptest::dialogs;
using setuptest::doubleClickRow;
using setuptest::typeInto;
using setuptest::whenModal;

// Returns a new seam that the caller has to place in a model. The fixed values, such as north
// 20.5, dip 30 and thickness 2.25, are the ones the tests expect in the table and the dialog. The
// east value differs from seam to seam, so that a test can tell which ones are left after a
// deletion.
Seam* plainSeam(const char* material, int type, int shape, double east) {
    auto* seam = new Seam;
    seam->setMaterial(material);
    seam->setSeamType(type);
    seam->setShape(shape);
    seam->setOrigin(kavoro::DVect(east, 20.5, -3));
    seam->setDip(30);
    seam->setDipDirection(120);
    seam->setThickness(2.25);
    seam->setLength(40);
    seam->setWidth(10);
    seam->setSpringModel(QStringLiteral("Default Model"));
    return seam;
}

// Two rocks; seams: an infinite plane, a closed cylinder, an excavation and a DXF surface.
struct Fixture {
    // The positions are part of the contract with the tests, which open seams by row: 0 is the
    // Granite plane, 1 the Shale cylinder, 2 the excavation with the material None, which is not
    // among the rocks, and 3 the DXF surface.
    Fixture() {
        for (const char* name : {"Granite", "Shale"}) {
            RockProperty rock;
            rock.name = name;
            model.rockProperties[name] = rock;
        }
        // The seam dialog prints these in its leak-off labels: 0.0001 appears as 1.00000e-04 and
        // 0.5 as 5.00000e-01. Changing them here breaks the label checks.
        model.rockProperties["Shale"].carterLeakOffCoefficient = 0.0001;
        model.rockProperties["Shale"].carterSpurtLossCoefficient = 0.5;
        model.seams = {plainSeam("Granite", Seam::InfinitePlane, Seam::Rectangular, 1),
                       plainSeam("Shale", Seam::ClosedVolume, Seam::Cylinder, 2),
                       plainSeam("None", Seam::Excavation, Seam::Triangular, 3)};
        auto* dxf = new SeamDXF;
        dxf->setMaterial("Shale");
        dxf->fileName = QStringLiteral("/data/faults.dxf");
        // A single face, so that a count of 1 after an edit or a clone shows that the surface came
        // through.
        dxf->surface.addFace(kavoro::DVect(0, 0, 0), kavoro::DVect(1, 0, 0), kavoro::DVect(0, 1, 0));
        dxf->translation = kavoro::DVect(5, 6, 7);
        dxf->rotation = 15;
        model.seams.push_back(dxf);
        // Item ids run one ahead of the index, 1 to 4, and lastItemId holds the highest in use.
        // The next seam added must therefore get 5.
        for (int i = 0; i < 4; ++i) model.seams[i]->setItemId(i + 1);
        model.lastItemId = 4;
    }
    // The page works on this model through a pointer, so a test declares its Fixture before its
    // Page and the page is destroyed first.
    ModelData model;
};

// The set-up page with the rock-mass tabs, the seam tab current, and the page's sub-lattice
// and flat-joint switches that the seam editors consult.
struct Page {
    // Creates the two switches, with their object names, before the tabs are installed. They are
    // children of the page and are deleted with it, so the raw pointers here own nothing.
    explicit Page(ModelData& model, bool running = false) : page(&model, {}, nullptr) {
        subGrid = new QCheckBox(QStringLiteral("Sub-lattice Active"), &page);
        subGrid->setObjectName(QStringLiteral("subGridActiveChk"));
        flatJoint = new QCheckBox(QStringLiteral("Activate Flat Joint Model"), &page);
        flatJoint->setObjectName(QStringLiteral("fjModelActiveChk"));
        // The seam tab is the fourth in the returned list.
        tab = installRockMassTabs(&page, &model, {}).at(3);
        // The table gets a callable to ask, not a plain flag. The answer is captured by value, so
        // it stays the same for the life of this page.
        tab->tableAs<SeamGuiItem>()->setModelRunning([running] { return running; });
        page.resize(800, 700);
        setuptest::showAndWait(&page);
        setuptest::bringToFront(tab);
        // Drops whatever was recorded while the page was being built, so that a test's count of
        // message boxes starts at zero.
        dialogs().clear();
    }
    QTableView* view() const { return tab->view(); }
    // Returns the texts as the table displays them, one per column: 0 material, 1 type and shape,
    // 2 to 4 east, north and up, 5 dip, 6 dip direction, 7 thickness. The tests index the result
    // by these numbers.
    QStringList row(int r) const {
        QStringList cells;
        for (int c = 0; c < view()->model()->columnCount(); ++c) cells << cellText(view(), r, c);
        return cells;
    }
    ZvGui page;
    QCheckBox* subGrid;
    QCheckBox* flatJoint;
    FeatureTab* tab;
};

// The seam dialog's picture shows the chosen shape: the box for a rectangular seam, the
// cylinder sector and the triangle.
TEST(SeamDialog, ShowsThePictureOfTheChosenShape) {
    Fixture f;
    SeamEditDlg d(true, &f.model, 1, false, nullptr);
    auto& u = d.form();
    // Reads the label afresh on each call. Both images are brought to one pixel format, because
    // QImage counts images of different formats as unequal even when they look the same.
    const auto shown = [&u] { return u.typePicture->pixmap().toImage().convertToFormat(QImage::Format_RGB32); };
    const auto picture = [](const char* path) {
        return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_RGB32);
    };
    EXPECT_EQ(shown(), picture(setuppictures::kSeamCylinder)) << "the second seam is a cylinder";
    click(u.seamClosedVolumeRbt);
    // The dialog opens on a cylinder, so starting with the triangle and ending with the cylinder
    // makes each step a real change of picture. "Retangular" is the spelling the list uses; in a
    // list that cannot be edited, setCurrentText ignores a text it does not find.
    const struct {
        const char* shape;
        const char* picture;
    } shapes[] = {{"Triangular", setuppictures::kSeamTriangle},
                  {"Retangular", setuppictures::kSeamBox},
                  {"Cylinder", setuppictures::kSeamCylinder}};
    for (const auto& c : shapes) {
        u.shapeCb->setCurrentText(QString::fromLatin1(c.shape));
        EXPECT_FALSE(u.typePicture->pixmap().isNull()) << c.shape;
        EXPECT_EQ(shown(), picture(c.picture)) << c.shape;
        EXPECT_TRUE(u.typePicture->text().isEmpty()) << c.shape;
    }
}

TEST(SeamTable, ListsEverySeamKindUnderTheHeadersOfTheUnitSystem) {
    Fixture f;
    Page p(f.model);
    QTabWidget* features = p.page.form().tabWidgetFeatures;
    EXPECT_EQ(features->tabText(features->indexOf(p.tab)), QStringLiteral("Seam"));
    EXPECT_EQ(p.view()->objectName(), QStringLiteral("featSeamTableView"));
    EXPECT_EQ(setuptest::headerTexts(p.view()), QStringList({"Material", "Type-Shape", "East(m)", "North(m)", "Up(m)", "Dip",
                                                             "Dip Dir", "Thickness(m)"}));
    ASSERT_EQ(p.view()->model()->rowCount(), 4);
    EXPECT_EQ(p.row(0), QStringList({"Granite", "Infinite plane seam, Retangular", "1", "20.5", "-3", "30", "120", "2.25"}));
    EXPECT_EQ(p.row(1)[1], QStringLiteral("Closed volume seam, Cylinder"));
    // The table words an excavation as an infinite plane, so the type has to be read from the seam
    // and not from this text.
    EXPECT_EQ(p.row(2)[1], QStringLiteral("Infinite plane seam, Triangular")) << "an excavation";
    // A DXF row fills the material and the file name and leaves the six geometry cells empty; it
    // still has eight cells.
    EXPECT_EQ(p.row(3), QStringList({"Shale", "Seam - DXF file '/data/faults.dxf'", "", "", "", "", "", ""}));
    EXPECT_EQ(p.view()->model()->index(3, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("Seam - DXF file '/data/faults.dxf'"));
    // The cells are read-only, so a value is changed through the dialog.
    EXPECT_FALSE(p.view()->model()->flags(p.view()->model()->index(0, 0)) & Qt::ItemIsEditable);
    // Ticking the page's own switch has to relabel the headers of the open table. The position and
    // thickness columns carry a length unit, the two angles do not, and the rows stay as they are.
    p.page.form().useFieldUnitsChk->setChecked(true);
    EXPECT_EQ(setuptest::headerTexts(p.view()).mid(2, 3), QStringList({"East(ft)", "North(ft)", "Up(ft)"}));
    EXPECT_EQ(setuptest::headerTexts(p.view())[7], QStringLiteral("Thickness(ft)"));
    EXPECT_EQ(p.view()->model()->rowCount(), 4);
}

// A new seam: its defaults, the material check, then a closed cylinder with pore pressure.
TEST(SeamDialog, AddsASeamWithTheNextItemIdOnceAMaterialIsChosen) {
    Fixture f;
    Page p(f.model);
    // Set up before the click that opens the dialog, because that click does not return until the
    // modal dialog has closed. The checks after the click therefore see the finished result in the
    // model.
    whenModal<SeamEditDlg>([](SeamEditDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Seam Properties"));
        EXPECT_TRUE(u.seamInfinitePlaneRbt->isChecked());
        // No material is preselected, and that is what makes the first Save fail.
        EXPECT_EQ(u.seamMaterialCb->currentIndex(), -1);
        EXPECT_EQ(u.springModelCb->itemText(u.springModelCb->count() - 1), QStringLiteral("Flat Joint Model"));
        // The default directions have to be orthogonal already, since Save checks them even when
        // the stresses are switched off. Here sigma1 points towards 90 and sigma3 stands vertical.
        EXPECT_EQ(u.stressSigma1DDDsb->value(), 90.0);
        EXPECT_EQ(u.stressSigma3DipDsb->value(), 90.0);
        EXPECT_FALSE(u.widthDsb->isEnabled());
        EXPECT_FALSE(u.shapeCb->isEnabled());
        EXPECT_FALSE(u.constPresDsb->isEnabled());
        EXPECT_EQ(u.fjNumberContactPointsSb->value(), 3);
        // This Save is refused and the same dialog stays in use. The rest of the callback corrects
        // the entries and saves again.
        click(u.seamSaveBt);
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("MATERIAL"));
        EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("You must select a Seam Material"));
        EXPECT_TRUE(d.isVisible());

        click(u.seamClosedVolumeRbt);
        EXPECT_TRUE(u.shapeCb->isEnabled());
        u.seamMaterialCb->setCurrentText(QStringLiteral("Shale"));
        u.shapeCb->setCurrentText(QStringLiteral("Cylinder"));
        // For a cylinder the same boxes take on other meanings. The 3.5 typed as thickness comes
        // back from getDiameter, and the 270 typed as width comes back from getArc, which is why
        // the limit is 360.
        EXPECT_EQ(u.heightLbl->text(), QStringLiteral("Diameter (D)"));
        EXPECT_EQ(u.widthLbl->text(), QStringLiteral("Arc (a)"));
        EXPECT_EQ(u.widthDsb->maximum(), 360.0);
        typeInto(u.widthDsb, QStringLiteral("270"));
        typeInto(u.seamThicknessDsb, QStringLiteral("3.5"));
        typeInto(u.lengthDsb, QStringLiteral("12"));
        typeInto(u.seamRefEastDsb, QStringLiteral("-7.25"));
        click(u.pressureActiveChk);
        EXPECT_TRUE(u.constPresDsb->isEnabled());
        // The pressure switch opens the constant pressure alone; the gradient box waits for its
        // own tick.
        EXPECT_FALSE(u.gradientPresDsb->isEnabled());
        click(u.gradientPressureChk);
        EXPECT_TRUE(u.gradientPresDsb->isEnabled());
        click(u.resetMatrixPressureChk);
        typeInto(u.constPresDsb, QStringLiteral("12.5"));
        click(u.leakoffActiveChk);
        EXPECT_TRUE(u.carterLeakOffCoefLbl->isEnabled());
        EXPECT_EQ(u.carterLeakOffCoefLbl->text(), QStringLiteral("Carter leak-off coefficient:    1.00000e-04 m/sqrt(sec)"));
        EXPECT_EQ(u.carterSpurrLossCoefLbl->text(), QStringLiteral("Carter spurr-loss coefficient:  5.00000e-01 m"));
        click(u.seamSaveBt);
    });
    click(p.tab->addButton());
    ASSERT_EQ(f.model.seams.size(), 5u);
    const Seam& s = *f.model.seams.back();
    EXPECT_EQ(s.getItemId(), 5);
    EXPECT_EQ(f.model.lastItemId, 5);
    EXPECT_EQ(s.getMaterial(), "Shale");
    EXPECT_EQ(s.getSeamType(), Seam::ClosedVolume);
    // getShape has to be given an int variable; the test compares just the returned value.
    int shape = -1;
    EXPECT_EQ(s.getShape(shape), Seam::Cylinder);
    EXPECT_EQ(s.getArc(), 270.0);
    EXPECT_EQ(s.getDiameter(), 3.5);
    EXPECT_EQ(s.getLength(), 12.0);
    EXPECT_EQ(s.getOrigin().x(), -7.25);
    EXPECT_TRUE(s.getPressureActive());
    // The gradient and the matrix reset were clicked, the joints reset was not, and the result is
    // 4. The plane test below clicks both resets without the gradient and gets 5.
    EXPECT_EQ(s.getPressureType(), 4);
    EXPECT_TRUE(s.getApplyPressureGradient());
    EXPECT_EQ(s.getConstantPressure(), 12.5);
    EXPECT_TRUE(s.getCarterLeakoffActive());
    // The triple is magnitude, dip direction and dip, so this is the untouched default: no stress,
    // towards 90, level.
    EXPECT_EQ(s.getSigma1(), kavoro::DVect(0, 90, 0));
    EXPECT_EQ(p.row(4)[1], QStringLiteral("Closed volume seam, Cylinder"));
}

// Each refusal of Save shows its box, keeps the dialog open and leaves the seam as it was.
TEST(SeamDialog, RefusesCrossedStressesAndAMissingMaterialAndChangesNothing) {
    // Each case alters the form through enter and then tries to save. The second one leaves the
    // stress switch alone, which shows that the directions are checked whatever its state.
    const struct {
        const char* label;
        std::function<void(Ui::seamEditDlgClass&)> enter;
        const char* title;
        const char* text;
    } cases[] = {
        {"sigma2 turned by 45 degrees",
         [](Ui::seamEditDlgClass& u) {
             // Sigma1 is made vertical and sigma3 level towards 90. Sigma2 towards 45 is then just
             // 45 degrees away from sigma3 instead of 90, so the three are not orthogonal.
             typeInto(u.stressSigma1MagDsb, QStringLiteral("10"));
             typeInto(u.stressSigma1DDDsb, QStringLiteral("0"));
             typeInto(u.stressSigma1DipDsb, QStringLiteral("90"));
             typeInto(u.stressSigma2DDDsb, QStringLiteral("45"));
             typeInto(u.stressSigma3DDDsb, QStringLiteral("90"));
             typeInto(u.stressSigma3DipDsb, QStringLiteral("0"));
         },
         "STRESS DATA",
         "The model contains invalid in-situ stress information. The directions of the stresses must be orthogonal."},
        {"stresses inactive but still crossed",
         [](Ui::seamEditDlgClass& u) { typeInto(u.stressSigma2DipDsb, QStringLiteral("10")); }, "STRESS DATA",
         "The model contains invalid in-situ stress information. The directions of the stresses must be orthogonal."},
        {"material gone from the list", [](Ui::seamEditDlgClass& u) { u.seamMaterialCb->setCurrentIndex(-1); }, "MATERIAL",
         "You must select a Seam Material"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        Page p(f.model);
        // A copy by value; a reference would follow any change the dialog made and the comparison
        // below would pass regardless.
        const Seam before = *f.model.seams[0];
        bool stayedOpen = false;
        // The name, not the widget: the dialog and its widgets are gone once it is cancelled.
        QString focused;
        whenModal<SeamEditDlg>([&](SeamEditDlg& d) {
            c.enter(d.form());
            click(d.form().seamSaveBt);
            // Has to be read between Save and Cancel, since Cancel closes the dialog in any case.
            stayedOpen = d.isVisible();
            // Without a focused widget the name stays empty, and the comparison below reports it.
            if (QWidget* w = d.focusWidget()) focused = w->objectName();
            click(d.form().seamCancelBt);
        });
        doubleClickRow(p.view(), 0);
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.text));
        EXPECT_TRUE(stayedOpen);
        // The focus goes to the field to correct: the material list, or the direction box of
        // sigma1. Sigma1 gets it even though the crossed stress in these cases is sigma2.
        EXPECT_EQ(focused, QString::fromLatin1(c.title) == QStringLiteral("MATERIAL")
                                             ? QStringLiteral("seamMaterialCb")
                                             : QStringLiteral("stressSigma1DDDsb"));
        const Seam& after = *f.model.seams[0];
        // Both stress cases alter sigma2 and the third alters the material, so these two
        // comparisons cover a change from each case.
        EXPECT_EQ(after.getSigma2(), before.getSigma2());
        EXPECT_EQ(after.getMaterial(), before.getMaterial());
        EXPECT_EQ(p.row(0)[0], QStringLiteral("Granite"));
    }
}

// Stresses (10, 0, 90), (5, 0, 0), (3, 90, 0) are orthogonal; an infinite plane stores no
// width and length; the values the dialog does not show stay with the seam.
TEST(SeamDialog, EditingAPlaneStoresTheWidgetsAndKeepsTheHiddenValues) {
    Fixture f;
    Page p(f.model);
    // A resolution of 20 and a top elevation of -12 are set on the seam before the dialog opens. A
    // Save that built a fresh seam from the widgets would lose them.
    f.model.seams[0]->setUsesDefaultResolution(false);
    f.model.seams[0]->setResolution(20);
    f.model.seams[0]->updateTopElevation(-12);
    whenModal<SeamEditDlg>([](SeamEditDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(u.seamMaterialCb->currentText(), QStringLiteral("Granite"));
        // The stored length is still shown here, so the zero found after saving is the work of
        // Save.
        EXPECT_EQ(u.lengthDsb->value(), 40.0);
        EXPECT_EQ(u.refPointAndOrientationGb->title(), QStringLiteral("Reference point (m) and orientation (degree)"));
        const std::pair<QDoubleSpinBox*, const char*> entries[] = {
            {u.stressSigma1MagDsb, "10"}, {u.stressSigma1DDDsb, "0"}, {u.stressSigma1DipDsb, "90"},
            {u.stressSigma2MagDsb, "5"},  {u.stressSigma2DDDsb, "0"}, {u.stressSigma2DipDsb, "0"},
            {u.stressSigma3MagDsb, "3"},  {u.stressSigma3DDDsb, "90"}, {u.stressSigma3DipDsb, "0"},
            {u.stressSigma2GradDsb, "0.025"}, {u.seamDipDsb, "45"}};
        // The directions may be crossed for a moment while the boxes are filled one by one. That
        // does no harm, because the check comes with Save, and the empty list of boxes below
        // confirms it.
        for (const auto& [box, text] : entries) typeInto(box, QString::fromLatin1(text));
        click(u.stressActiveChk);
        click(u.pressureActiveChk);
        click(u.resetJointsPresureChk);
        click(u.resetMatrixPressureChk);
        u.seamMaterialCb->setCurrentText(QStringLiteral("Shale"));
        click(u.seamSaveBt);
    });
    doubleClickRow(p.view(), 0);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    const Seam& s = *f.model.seams[0];
    EXPECT_EQ(s.getSigma1(), kavoro::DVect(10, 0, 90));
    EXPECT_EQ(s.getSigma3(), kavoro::DVect(3, 90, 0));
    EXPECT_EQ(s.getSigma2Gradient(), 0.025);
    EXPECT_TRUE(s.getStressActive());
    EXPECT_EQ(s.getDip(), 45.0);
    EXPECT_EQ(s.getPressureType(), 5);
    EXPECT_EQ(s.getMaterial(), "Shale");
    EXPECT_EQ(s.getWidth(), 0.0);
    EXPECT_EQ(s.getLength(), 0.0);
    EXPECT_EQ(s.getSeamType(), Seam::InfinitePlane);
    // An edit keeps the item id and the place in the list; it neither draws a new id nor appends a
    // seam.
    EXPECT_EQ(s.getItemId(), 1);
    EXPECT_FALSE(s.getUsesDefaultResolution());
    EXPECT_EQ(s.getResolution(), 20.0);
    EXPECT_EQ(s.getTopElevation(), -12.0);
    EXPECT_EQ(p.row(0)[0], QStringLiteral("Shale"));
    EXPECT_EQ(p.row(0)[5], QStringLiteral("45"));
    EXPECT_EQ(f.model.seams.size(), 4u);
}

// An excavation read from a data file shows neither type button: saved, it stays an
// excavation with its length and width (the typed width taken), which only a plane gives up.
TEST(SeamDialog, AnExcavationKeepsItsTypeAndItsLengthAndWidth) {
    // Both shapes are tried because the dialog can give the width box another label and range for
    // a cylinder. The typed 12 must end up as the width either way.
    for (const int shape : {int(Seam::Rectangular), int(Seam::Cylinder)}) {
        Fixture f;
        f.model.seams[2]->setShape(shape);
        Page p(f.model);
        whenModal<SeamEditDlg>([](SeamEditDlg& d) {
            auto& u = d.form();
            // With neither button ticked the form offers no type to store, so Save has to leave
            // the stored one alone. Treating an unticked plane button as a closed volume would
            // fail here.
            EXPECT_FALSE(u.seamInfinitePlaneRbt->isChecked());
            EXPECT_FALSE(u.seamClosedVolumeRbt->isChecked());
            EXPECT_EQ(u.lengthDsb->value(), 40.0);
            typeInto(u.widthDsb, QStringLiteral("12"));
            click(u.seamSaveBt);
        });
        doubleClickRow(p.view(), 2);
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        const Seam& s = *f.model.seams[2];
        EXPECT_EQ(s.getSeamType(), Seam::Excavation) << shape;
        EXPECT_EQ(s.getLength(), 40.0) << shape;
        EXPECT_EQ(s.getWidth(), 12.0) << shape;
        EXPECT_EQ(s.getItemId(), 3) << shape;
    }
}

TEST(SeamDialog, ADxfSeamKeepsItsSurfaceAndOnlyItsPropertiesChange) {
    Fixture f;
    Page p(f.model);
    whenModal<SeamEditDlg>([](SeamEditDlg& d) {
        auto& u = d.form();
        EXPECT_TRUE(u.fileNameLbl->isVisible());
        EXPECT_EQ(u.fileNameLbl->text(), QStringLiteral("Seam read from DXF file '/data/faults.dxf'"));
        EXPECT_FALSE(u.seamInfinitePlaneRbt->isVisible());
        // The geometry belongs to the file, so its boxes are shut, while the material and the
        // joint model stay open.
        EXPECT_FALSE(u.refPointAndOrientationGb->isEnabled());
        EXPECT_FALSE(u.shapeCb->isEnabled());
        EXPECT_FALSE(u.seamThicknessDsb->isEnabled());
        EXPECT_TRUE(u.seamMaterialCb->isEnabled());
        u.seamMaterialCb->setCurrentText(QStringLiteral("Granite"));
        u.springModelCb->setCurrentText(QStringLiteral("Flat Joint Model"));
        // Choosing the flat-joint model opens its group, so the contact points are typed after
        // that.
        EXPECT_TRUE(u.flatJointModelGb->isEnabled());
        typeInto(u.fjNumberContactPointsSb, QStringLiteral("7"));
        click(u.seamSaveBt);
    });
    doubleClickRow(p.view(), 3);
    // Checks the kind of object as well as its values. If Save had put a plain Seam in its place,
    // the cast would give null, and the ASSERT stops the test before the pointer is used.
    const auto* dxf = dynamic_cast<const SeamDXF*>(f.model.seams[3]);
    ASSERT_NE(dxf, nullptr);
    EXPECT_EQ(dxf->getSeamType(), Seam::DxfSurface);
    EXPECT_EQ(dxf->fileName, QStringLiteral("/data/faults.dxf"));
    EXPECT_EQ(dxf->surface.count(), 1);
    EXPECT_EQ(dxf->translation, kavoro::DVect(5, 6, 7));
    EXPECT_EQ(dxf->rotation, 15.0);
    EXPECT_EQ(dxf->getMaterial(), "Granite");
    EXPECT_EQ(dxf->getSpringModel(), QStringLiteral("Flat Joint Model"));
    EXPECT_EQ(dxf->getContactPoints(), 7);
    EXPECT_FALSE(p.subGrid->isEnabled()) << "a flat-joint seam takes the sub-lattice away";
}

TEST(SeamDialog, WhileAModelRunsTheSeamIsShownAndCannotBeSaved) {
    Fixture f;
    Page p(f.model, true);
    whenModal<SeamEditDlg>([](SeamEditDlg& d) {
        EXPECT_FALSE(d.form().seamSaveBt->isEnabled());
        EXPECT_EQ(d.form().seamMaterialCb->currentText(), QStringLiteral("Shale"));
        // The list still takes a change while the model runs; just Save is shut. The change has to
        // vanish with Cancel, so the seam is expected to be Shale at the end.
        d.form().seamMaterialCb->setCurrentText(QStringLiteral("Granite"));
        click(d.form().seamCancelBt);
    });
    doubleClickRow(p.view(), 1);
    // The first dialog has closed by now, so this callback serves the one that the Add button
    // opens.
    whenModal<SeamEditDlg>([](SeamEditDlg& d) {
        EXPECT_FALSE(d.form().seamSaveBt->isEnabled());
        click(d.form().seamCancelBt);
    });
    click(p.tab->addButton());
    // A cancelled Add leaves no seam behind and uses up no item id: lastItemId is still 4.
    EXPECT_EQ(f.model.seams.size(), 4u);
    EXPECT_EQ(f.model.seams[1]->getMaterial(), "Shale");
    EXPECT_EQ(f.model.lastItemId, 4);
}

TEST(SeamDialog, WithTheSubLatticeOnTheFlatJointModelIsNotOffered) {
    Fixture f;
    f.model.seams[0]->setSpringModel(QStringLiteral("Flat Joint Model"));
    Page p(f.model);
    // Switched on after the page is built, so the dialog has to look at the switch when it opens.
    p.subGrid->setChecked(true);
    whenModal<SeamEditDlg>([](SeamEditDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(u.springModelCb->findText(QStringLiteral("Flat Joint Model")), -1);
        EXPECT_EQ(u.springModelCb->currentIndex(), -1) << "a model not offered selects nothing";
        EXPECT_FALSE(u.flatJointModelGb->isEnabled());
        // Unlike a missing material, a missing spring model does not stop Save. The stored
        // flat-joint name finds no entry in the list, and the empty selection is written back in
        // its place.
        click(u.seamSaveBt);
    });
    doubleClickRow(p.view(), 0);
    EXPECT_EQ(f.model.seams[0]->getSpringModel(), QString()) << "saved with an empty spring model";
}

// Deletion: rows are taken highest first; a stimulated-area history by layer that names a
// selected seam stops the whole deletion, every other history lets it pass.
TEST(SeamTable, DeletesSelectedSeamsUnlessAStimulatedAreaHistoryCountsByThem) {
    // Sets the fields that the cases vary, plus a name that the refusal text has to quote.
    const auto history = [](History::HistType type, bool byLayer, int layer) {
        History h;
        h.type = type;
        h.name = QStringLiteral("area");
        h.accumulateByLayer = byLayer;
        h.stimulatedAreaLayer = layer;
        return h;
    };
    // Layers count seams from 0, so 2 is the excavation and 0 the Granite plane, both selected
    // below. Layer 1 is the cylinder, which is not selected, and -1 stands for the main rock.
    const struct {
        const char* label;
        History h;
        bool blocks;
    } cases[] = {
        {"tension area by layer 2", history(History::StimulatedAreaTension, true, 2), true},
        {"fracture area by layer 0", history(History::FractureArea, true, 0), true},
        {"layer flag off", history(History::StimulatedAreaShear, false, 2), false},
        {"main rock", history(History::StimulatedAreaReturn, true, -1), false},
        {"another seam", history(History::StimulatedAreaTension, true, 1), false},
        {"displacement history", history(History::XDisplacement, true, 2), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Fixture f;
        // A fifth seam behind the deleted ones shows whether the indexes shift as they should.
        f.model.seams.push_back(plainSeam("Granite", Seam::ClosedVolume, Seam::Rectangular, 5));
        // The case's history comes second, behind one that does not block, so the message has to
        // give its position counted from 1: "2-area".
        f.model.histories = {history(History::XDisplacement, false, -1), c.h};
        Page p(f.model);
        // Selects rows 2 and 0. Removing 2 first leaves 0 valid; removing 0 first would move the
        // DXF seam to index 2, and it would be deleted instead of the excavation.
        clickRow(p.view(), 2);
        clickRow(p.view(), 0, true);
        click(p.tab->deleteButton());
        if (c.blocks) {
            ASSERT_EQ(dialogs().asked().size(), 1u);
            EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Unable to deleting selected seam(s)"));
            const int layer = c.h.stimulatedAreaLayer;
            // For layer 2 the text begins "Seam (3-None)", for layer 0 "Seam (1-Granite)". The two
            // spaces after the bracket are part of the expected text.
            EXPECT_EQ(dialogs().asked()[0].text,
                      QStringLiteral("Seam (%1-%2)  is used in history (2-area)\nYou must delete/change the history record "
                                     "before deleting seam records")
                          .arg(layer + 1)
                          .arg(layer == 0 ? QStringLiteral("Granite") : QStringLiteral("None")));
            // One blocked seam keeps the other selected one as well; the deletion is all or
            // nothing.
            EXPECT_EQ(f.model.seams.size(), 5u);
            EXPECT_EQ(p.view()->model()->rowCount(), 5);
        } else {
            EXPECT_TRUE(dialogs().asked().empty());
            ASSERT_EQ(f.model.seams.size(), 3u);
            std::vector<double> easts;
            for (const Seam* s : f.model.seams) easts.push_back(s->getOrigin().x());
            // What is left is the cylinder at 2, the DXF seam and the added seam at 5. The DXF
            // seam in the middle was given no origin, so its value is not checked.
            EXPECT_EQ(easts[0], 2.0);
            EXPECT_EQ(easts[2], 5.0);
            EXPECT_EQ(p.row(0)[2], QStringLiteral("2"));
            EXPECT_EQ(p.view()->model()->rowCount(), 3);
        }
    }
}

TEST(SeamTable, ClonesAppendCopiesHighestRowFirstWithNewItemIds) {
    Fixture f;
    Page p(f.model);
    clickRow(p.view(), 0);
    clickRow(p.view(), 3, true);
    click(p.tab->cloneButton());
    ASSERT_EQ(f.model.seams.size(), 6u);
    // Row 3 is cloned before row 0, so the DXF copy lands at index 4 with id 5 and the Granite
    // copy at index 5 with id 6. Copying through the base class would drop the surface, and the
    // cast would give null.
    const auto* dxfCopy = dynamic_cast<const SeamDXF*>(f.model.seams[4]);
    ASSERT_NE(dxfCopy, nullptr) << "a DXF seam is copied with its surface";
    EXPECT_EQ(dxfCopy->fileName, QStringLiteral("/data/faults.dxf"));
    EXPECT_EQ(dxfCopy->surface.count(), 1);
    EXPECT_EQ(dxfCopy->getItemId(), 5);
    EXPECT_EQ(f.model.seams[5]->getMaterial(), "Granite");
    EXPECT_EQ(f.model.seams[5]->getItemId(), 6);
    EXPECT_EQ(f.model.lastItemId, 6);
    // The copy has to be an object of its own; sharing the pointer would let an edit of one row
    // change the other.
    EXPECT_NE(f.model.seams[5], f.model.seams[0]);
    EXPECT_EQ(p.row(5), p.row(0));
    EXPECT_EQ(p.row(4)[1], QStringLiteral("Seam - DXF file '/data/faults.dxf'"));
}

TEST(SeamTable, TheSubLatticeSwitchIsOfferedOnlyWithoutFlatJointSeams) {
    Fixture f;
    f.model.seams[1]->setSpringModel(QStringLiteral("Flat Joint Model"));
    Page p(f.model);
    clickRow(p.view(), 1);
    click(p.tab->deleteButton());
    // The deleted seam was the last one with a flat joint, so the deletion has to give the switch
    // back.
    EXPECT_TRUE(p.subGrid->isEnabled());
    p.flatJoint->setChecked(true);
    // Deletes a seam without a flat joint, just to have the rule applied again now that the page's
    // own switch is on.
    clickRow(p.view(), 0);
    click(p.tab->deleteButton());
    EXPECT_FALSE(p.subGrid->isEnabled()) << "the page's own flat-joint switch counts";
    p.flatJoint->setChecked(false);
    whenModal<SeamEditDlg>([](SeamEditDlg& d) {
        d.form().seamMaterialCb->setCurrentText(QStringLiteral("Granite"));
        d.form().springModelCb->setCurrentText(QStringLiteral("Flat Joint Model"));
        click(d.form().seamSaveBt);
    });
    // The switch was left disabled by the step before. Enabling it by hand means that the disabled
    // state after the Add must come from the new flat-joint seam.
    p.subGrid->setEnabled(true);
    click(p.tab->addButton());
    EXPECT_FALSE(p.subGrid->isEnabled());
}

TEST(SeamDialog, OilFieldTextsAndStoredValuesUnconverted) {
    Fixture f;
    // The unit system is set on the model and on the page's switch, so the two agree when the
    // dialog opens.
    f.model.useFieldUnits = true;
    Page p(f.model);
    p.page.form().useFieldUnitsChk->setChecked(true);
    whenModal<SeamEditDlg>([](SeamEditDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(u.geometryGb->title(), QStringLiteral("Geometry (ft)"));
        EXPECT_EQ(u.stressGb->title(), QStringLiteral("In-situ stress (psi) - Gradient (psi/f)"));
        EXPECT_EQ(u.constantPressureLbl->text(), QStringLiteral("Constant pressure (psi)"));
        EXPECT_EQ(u.gradientPressureChk->text(), QStringLiteral("Gradient pressure (psi/ft)"));
        EXPECT_EQ(u.presGradElevationLbl->text(), QStringLiteral("Elevation of ref. point (ft) *"));
        EXPECT_EQ(u.trianglePointsGb->title(), QStringLiteral("Triangle points (ft). Counter-clockwise direction"));
        // The stored number is taken to be in the chosen unit already: 20.5 stays 20.5 and just
        // the label says feet. The leak-off coefficient likewise keeps its 1.00000e-04 from the
        // metric text.
        EXPECT_EQ(u.seamRefNorthDsb->value(), 20.5);
        EXPECT_EQ(u.carterLeakOffCoefLbl->text(), QStringLiteral("Carter leak-off coefficient:   1.00000e-04  ft/sqrt(sec)"));
        click(u.seamCancelBt);
    });
    doubleClickRow(p.view(), 1);
}

TEST(SeamTable, ASeamAddedInTheDialogReadsBackFromTheDataset) {
    ModelData model;
    BatchSimulation batch;
    rockmasstest::loadSmallCube(model, batch);
    // A failed load ends just the helper, so this stops the test before begin() is read on an
    // empty map.
    ASSERT_FALSE(model.rockProperties.empty());
    // The dialog picks its material by index 0, so the list has to begin with the same rock as the
    // map for the check after the reload to hold.
    const std::string rock = model.rockProperties.begin()->first;
    const std::size_t before = model.seams.size();
    {
        // The page is confined to this block, so it is gone before the model is written.
        Page p(model);
        whenModal<SeamEditDlg>([](SeamEditDlg& d) {
            auto& u = d.form();
            u.seamMaterialCb->setCurrentIndex(0);
            click(u.seamClosedVolumeRbt);
            u.shapeCb->setCurrentText(QStringLiteral("Triangular"));
            // A triangle is described by its two points, so they open and the thickness box
            // closes.
            EXPECT_TRUE(u.seamPoint2Z->isEnabled());
            EXPECT_FALSE(u.seamThicknessDsb->isEnabled());
            // One coordinate is typed for each point and the others stay at zero, which gives (4,
            // 0, 0) and (0, 0, -2.5) after the reload.
            typeInto(u.seamPoint1X, QStringLiteral("4"));
            typeInto(u.seamPoint2Z, QStringLiteral("-2.5"));
            typeInto(u.seamRefUpDsb, QStringLiteral("11"));
            click(u.leakoffActiveChk);
            click(u.seamSaveBt);
        });
        click(p.tab->addButton());
    }
    ASSERT_EQ(model.seams.size(), before + 1);
    ModelData reread;
    rockmasstest::writeAndRead(model, batch, reread);
    // Covers a round trip that failed inside the helper too: the test stops here before back() is
    // read. The new seam was appended, so it is also expected last in the model read back.
    ASSERT_EQ(reread.seams.size(), before + 1);
    const Seam& s = *reread.seams.back();
    EXPECT_EQ(s.getMaterial(), rock);
    EXPECT_EQ(s.getSeamType(), Seam::ClosedVolume);
    int shape = -1;
    EXPECT_EQ(s.getShape(shape), Seam::Triangular);
    EXPECT_EQ(s.getPoint1(), kavoro::DVect(4, 0, 0));
    EXPECT_EQ(s.getPoint2(), kavoro::DVect(0, 0, -2.5));
    EXPECT_EQ(s.getOrigin().z(), 11.0);
    EXPECT_TRUE(s.getCarterLeakoffActive());
}

}  // namespace seam_test
