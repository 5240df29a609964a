// The resolution-domain editors driven as a user drives them: the set-up page's tab with its
// table, the domain dialog with its type and shape layouts and checks, the nested-domain
// dialog, and the copies of the list in simulation sequences and batch steps kept in step.
#include "rockmasstesting.h"
#include "setuppictures.h"

#include "addnestseamdlg.h"
#include "featuretab.h"
#include "resolutionspecdlg.h"
#include "resolutionspecguiitem.h"
#include "ui_addnestseamdlg.h"
#include "ui_resolutionspecdlg.h"
#include "zvgui.h"

#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QTableView>

namespace resolution_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Makes a domain that passes the dialog's checks as it stands. Sizes are in metres and the
// resolution in centimetres: for "A", twice 5 cm is 0.1 m, far below the smallest dimension of 10
// m.
ResolutionSpecification box(const char* name, double resolution, int type = ResolutionSpecification::ClosedVolume,
                            int shape = ResolutionSpecification::Rectangular) {
    ResolutionSpecification r;
    r.name = QString::fromLatin1(name);
    r.seamType = type;
    r.shape = shape;
    r.length = r.width = r.thickness = 10;
    r.localResolution = resolution;
    r.dip = 90;
    return r;
}

// Four domains, model resolution 20 cm, two simulation sequences (one with a short copy) and
// two batch steps whose copies live in the test.
struct Fixture {
    Fixture() {
        // The model resolution is the upper limit for the resolution of a domain, and a new domain
        // is offered half of it, here 10. It also decides how many nested layers fit.
        model.modelResolution = 20;
        model.resolutionSpecifications = {box("A", 5), box("B", 8, ResolutionSpecification::InfinitePlane),
                                          box("C", 10, ResolutionSpecification::ClosedVolume,
                                              ResolutionSpecification::Cylinder),
                                          box("D", 12)};
        model.simSequences.resize(2);
        model.simSequences[0].resolutionSpecifications = model.resolutionSpecifications;
        // This copy has two entries against four in the model, and its values differ. Deleting the
        // model's entry 3 must therefore leave it alone while it is this short.
        model.simSequences[1].resolutionSpecifications = {box("A", 6), box("B", 9)};
        // The first list matches the model. The second has one entry with a name the model does
        // not know, which shows that copies are matched by position and not by name.
        batch = {model.resolutionSpecifications, {box("x", 1)}};
        // The functions capture the address of this fixture. It must not be copied or moved after
        // construction, and it has to outlive the page that receives them.
        copies.append = [this](const ResolutionSpecification& d) {
            for (auto& list : batch) list.push_back(d);
        };
        copies.erase = [this](int index) {
            for (auto& list : batch)
                if (static_cast<int>(list.size()) > index) list.erase(list.begin() + index);
        };
        // Reads batchActive at the time of the call, so a test can set the flag after the fixture
        // has been built.
        copies.resolutionGroupActive = [this] { return batchActive; };
    }
    ModelData model;
    std::vector<std::vector<ResolutionSpecification>> batch;
    bool batchActive = false;
    BatchDomainCopies copies;
};

// Reduces a list to its names, so that one comparison checks content, order and length together
// and a failure prints readable lists.
std::vector<QString> names(const std::vector<ResolutionSpecification>& list) {
    std::vector<QString> out;
    for (const auto& r : list) out.push_back(r.name);
    return out;
}

// The whole set-up page with the resolution tab in front. The page works on the fixture's model
// and callbacks, so the fixture must be declared before it in a test and is then destroyed after
// it.
struct Page {
    explicit Page(Fixture& f) : page(&f.model, {}, nullptr) {
        tab = installRockMassTabs(&page, &f.model, f.copies).at(2);
        tab->tableAs<ResolutionSpecGuiItem>()->setModelRunning([] { return false; });
        page.resize(700, 700);
        setuptest::showAndWait(&page);
        // Done after the page is shown, so that the rows and buttons of this tab are visible and
        // can take real mouse clicks.
        setuptest::bringToFront(tab);
    }
    ZvGui page;
    FeatureTab* tab;
};

TEST(ResolutionTable, ShowsTypeShapeAndValuesAsHeld) {
    Fixture f;
    Page p(f);
    QTableView* v = p.tab->view();
    EXPECT_EQ(v->objectName(), QStringLiteral("resolutionSpecTableView"));
    // Headings and cell texts are compared letter for letter, so a change of wording in the editor
    // has to be made here as well.
    EXPECT_EQ(setuptest::headerTexts(v), QStringList({"Name", "Type-Shape", "Res(cm)", "Thick(m)", "East(mt)",
                                                      "North(mt)", "Up(m)", "Dip", "DipDir"}));
    EXPECT_EQ(cellText(v, 0, 1), QStringLiteral("Closed volume, Retangular"));
    // A plane shows no shape, although the fixture stores Rectangular for it: the shape is
    // displayed for closed volumes.
    EXPECT_EQ(cellText(v, 1, 1), QStringLiteral("Infinite plane"));
    EXPECT_EQ(cellText(v, 2, 1), QStringLiteral("Closed volume, Cylinder"));
    EXPECT_EQ(cellText(v, 3, 2), QStringLiteral("12"));
    EXPECT_EQ(cellText(v, 3, 7), QStringLiteral("90"));
    // The nesting button is particular to this tab and is found by its object name, which the
    // nesting test uses again. ASSERT_NE reports a missing button here instead of letting a later
    // click fail on null.
    ASSERT_NE(p.tab->findChild<QPushButton*>(QStringLiteral("resolutionSpecNestBt")), nullptr);
}

TEST(ResolutionTable, AddCloneAndDeleteKeepEveryCopyInStep) {
    Fixture f;
    Page p(f);
    QTableView* v = p.tab->view();
    // Registered before the add button is pressed, since the click does not return until the modal
    // dialog has closed.
    whenModal<ResolutionSpecDlg>([](ResolutionSpecDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Resolution Domain Property Dialog"));
        // With four domains in the list, the name offered for the new one is 5.
        EXPECT_EQ(u.resolutionDomainNameEdt->text(), QStringLiteral("5"));
        EXPECT_EQ(u.resolutionDsb->value(), 10);  // half the model resolution
        EXPECT_EQ(u.resolutionDsb->maximum(), 20);
        // A new domain does not start as a closed volume, so its length is locked. Choosing the
        // closed volume below opens length and width, which must happen before they are typed.
        EXPECT_FALSE(u.lengthDsb->isEnabled());
        click(u.closedVolumeRbt);
        EXPECT_EQ(u.shapeCb->currentText(), QStringLiteral("Retangular"));
        EXPECT_TRUE(u.lengthDsb->isEnabled());
        EXPECT_TRUE(u.widthDsb->isEnabled());
        // The blanks at both ends are dropped on saving, as the stored name "Stage 1" shows. The
        // blank inside the name stays.
        typeInto(u.resolutionDomainNameEdt, QStringLiteral(" Stage 1 "));
        // The smallest of the three sizes is the thickness of 2 m. The resolution ends up at 20
        // cm, and twice that is 0.4 m, so the size check is passed.
        typeInto(u.lengthDsb, QStringLiteral("4"));
        typeInto(u.widthDsb, QStringLiteral("3"));
        typeInto(u.thicknessDsb, QStringLiteral("2"));
        u.resolutionDsb->setValue(25);  // clamped to the model resolution
        typeInto(u.refUpDsb, QStringLiteral("-100"));
        click(u.saveBt);
    });
    click(p.tab->addButton());
    ASSERT_EQ(f.model.resolutionSpecifications.size(), 5u);
    const ResolutionSpecification& added = f.model.resolutionSpecifications.back();
    EXPECT_EQ(added.name, QStringLiteral("Stage 1"));
    EXPECT_EQ(added.seamType, ResolutionSpecification::ClosedVolume);
    EXPECT_EQ(added.length, 4);
    EXPECT_EQ(added.localResolution, 20);
    EXPECT_EQ(added.originUp, -100);
    // A new domain is appended to each copy whatever its length. It becomes entry 4 of the model's
    // list, but entry 2 of the short sequence copy and entry 1 of the second batch list, so
    // positions no longer agree from here on.
    EXPECT_EQ(names(f.model.simSequences[0].resolutionSpecifications).back(), QStringLiteral("Stage 1"));
    EXPECT_EQ(names(f.model.simSequences[1].resolutionSpecifications).back(), QStringLiteral("Stage 1"));
    EXPECT_EQ(names(f.batch[1]).back(), QStringLiteral("Stage 1"));
    EXPECT_EQ(v->model()->rowCount(), 5);

    // Clone rows 0 and 2: copies of C then A, under their own names.
    setuptest::clickRow(v, 0);
    setuptest::clickRow(v, 2, true);
    click(p.tab->cloneButton());
    EXPECT_EQ(names(f.model.resolutionSpecifications),
              std::vector<QString>({"A", "B", "C", "D", "Stage 1", "C", "A"}));
    // The short sequence copy had 2 entries, gained 1 by the addition and 2 by the clones. The
    // first batch list goes from 4 to 7 in the same way.
    EXPECT_EQ(f.model.simSequences[1].resolutionSpecifications.size(), 5u);
    EXPECT_EQ(f.batch[0].size(), 7u);

    // Delete rows 1 and 3: every copy long enough loses its entries 3 and 1.
    v->clearSelection();
    setuptest::clickRow(v, 3);
    setuptest::clickRow(v, 1, true);
    // Rows are removed from the highest down. In {A, B, C, D, Stage 1, C, A} entry 3 is D and
    // entry 1 is B. Taking entry 1 first would move Stage 1 to position 3, and it would be lost in
    // place of D.
    click(p.tab->deleteButton());
    EXPECT_EQ(names(f.model.resolutionSpecifications), std::vector<QString>({"A", "C", "Stage 1", "C", "A"}));
    EXPECT_EQ(names(f.model.simSequences[0].resolutionSpecifications),
              std::vector<QString>({"A", "C", "Stage 1", "C", "A"}));
    // {A, B, Stage 1, C, A} loses C, then B.
    EXPECT_EQ(names(f.model.simSequences[1].resolutionSpecifications), std::vector<QString>({"A", "Stage 1", "A"}));
    // {x, Stage 1, C, A} loses A, then Stage 1.
    EXPECT_EQ(names(f.batch[1]), std::vector<QString>({"x", "C"}));
    EXPECT_EQ(v->model()->rowCount(), 5);
}

TEST(ResolutionDialog, RefusesANameOfBlanksAndAResolutionAsLargeAsHalfTheSmallestDimension) {
    // The rule tested is that twice the resolution must be strictly below the smallest dimension.
    // In metric units the resolution is in centimetres and the size in metres; in field units both
    // are in feet, so no factor of 100 applies there.
    const struct {
        const char* what;
        const char* name;
        bool fieldUnits;
        double length;
        double resolution;
        const char* message;  // null: accepted
    } cases[] = {
        {"blank name", "   ", false, 1, 1, "Please provide a name for the resolution domain."},
        {"2 x 0.5 m is not below 1 m", "A", false, 1, 50, "The smallest resolution specification dimension must be "
                                                     "at least two \u2018local resolution specification\u2019 long."},
        {"2 x 0.49 m is below 1 m", "A", false, 1, 49, nullptr},
        {"2 x 0.5 ft is not below 1 ft", "A", true, 1, 0.5, "The smallest resolution specification dimension must be "
                                                       "at least two \u2018local resolution specification\u2019 long."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Fixture f;
        // Raised from 20 because the resolution box is limited to the model resolution. With the
        // old limit an entry of 50 would become 20, and twice 0.2 m is below 1 m, so the refusal
        // would not occur.
        f.model.modelResolution = 100;
        ResolutionSpecDlg d(true, &f.model, 0, c.fieldUnits, nullptr);
        setuptest::showAndWait(&d);
        auto& u = d.form();
        u.lengthDsb->setValue(c.length);
        // Width and thickness are held at 5 so that the length from the table is the smallest
        // dimension and decides the outcome.
        u.widthDsb->setValue(5);
        u.thicknessDsb->setValue(5);
        u.resolutionDsb->setValue(c.resolution);
        u.resolutionDomainNameEdt->setText(QString::fromLatin1(c.name));
        dialogs().clear();
        click(u.saveBt);
        // The accepted case ends here after checking that 49 was stored. The lines after this
        // block expect one message and unchanged values.
        if (c.message == nullptr) {
            EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
            EXPECT_EQ(f.model.resolutionSpecifications[0].localResolution, c.resolution);
            continue;
        }
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("LOCAL RESOLUTION"));
        // The message contains curly quotation marks, which Latin-1 does not have, so the text is
        // decoded as UTF-8 here and not with fromLatin1 as elsewhere.
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromUtf8(c.message));
        // These are the values the fixture gave domain A. A refused save must not have written the
        // entered resolution or length.
        EXPECT_EQ(f.model.resolutionSpecifications[0].localResolution, 5);
        EXPECT_EQ(f.model.resolutionSpecifications[0].length, 10);
    }
}

TEST(ResolutionDialog, ShapeLayoutsAndAPlaneStoredWithoutLengthAndWidth) {
    Fixture f;
    {
        // Domain 2 is the cylinder, opened in field units. For this shape the width box holds the
        // arc instead of a length, and its upper limit is therefore 360.
        ResolutionSpecDlg d(true, &f.model, 2, true, nullptr);
        auto& u = d.form();
        EXPECT_EQ(u.heightLbl->text(), QStringLiteral("Diameter (D)"));
        EXPECT_EQ(u.widthLbl->text(), QStringLiteral("Arc (a)"));
        EXPECT_EQ(u.widthDsb->maximum(), 360);
        EXPECT_FALSE(u.point1X->isEnabled());
        EXPECT_EQ(u.resolutionLbl->text(), QStringLiteral("Resolution (ft)"));
        EXPECT_EQ(u.geometryGb->title(), QStringLiteral("Geometry (ft)"));
    }
    // The triangle is set directly in the model, because the dialog's shape list has no entry for
    // it. The dialog then opens with nothing selected in that list, and the point coordinates are
    // enabled in place of thickness and width.
    f.model.resolutionSpecifications[3].shape = ResolutionSpecification::Triangular;
    {
        ResolutionSpecDlg d(true, &f.model, 3, false, nullptr);
        auto& u = d.form();
        EXPECT_EQ(u.shapeCb->currentIndex(), -1);
        EXPECT_TRUE(u.point2Z->isEnabled());
        EXPECT_FALSE(u.thicknessDsb->isEnabled());
        EXPECT_FALSE(u.widthDsb->isEnabled());
        u.resolutionDsb->setValue(1);
        click(u.saveBt);
        // Saving with no entry selected in the shape list stores Rectangular, so an edited
        // triangle does not remain one.
        EXPECT_EQ(f.model.resolutionSpecifications[3].shape, ResolutionSpecification::Rectangular);
    }
    {
        ResolutionSpecDlg d(true, &f.model, 1, false, nullptr);
        auto& u = d.form();
        EXPECT_TRUE(u.infinitePlaneRbt->isChecked());
        EXPECT_FALSE(u.widthDsb->isEnabled());
        EXPECT_TRUE(u.thicknessDsb->isEnabled());
        EXPECT_EQ(u.heightLbl->text(), QStringLiteral("Thickenss/Height (H)"));
        // A thickness of 1 m is enough for the largest resolution allowed: twice 20 cm is 0.4 m.
        u.thicknessDsb->setValue(1);
        u.resolutionDsb->setValue(20);  // 0.4 m against a thickness of 1 m
        click(u.saveBt);
        EXPECT_EQ(d.result(), QDialog::Accepted);
        // The fixture gave this plane a length and a width of 10 as well. Saving replaces both
        // with 0, because a plane is described by its thickness alone.
        EXPECT_EQ(f.model.resolutionSpecifications[1].length, 0);
        EXPECT_EQ(f.model.resolutionSpecifications[1].width, 0);
    }
}

// The picture beside the geometry shows the shape of the domain: the box for a plane and a
// rectangular volume, the cylinder sector, and the triangle of a domain read from a file.
TEST(ResolutionDialog, ShowsThePictureOfTheShape) {
    Fixture f;
    f.model.resolutionSpecifications[3].shape = ResolutionSpecification::Triangular;
    // Both sides are brought to the same pixel format before they are compared. A picture that has
    // passed through a QPixmap may come back in another format, and QImage would then report a
    // difference although it looks the same.
    const auto image = [](const QPixmap& p) { return p.toImage().convertToFormat(QImage::Format_RGB32); };
    const auto picture = [](const char* path) {
        return QImage(QString::fromLatin1(path)).convertToFormat(QImage::Format_RGB32);
    };
    const struct {
        int domain;
        const char* picture;
    } opened[] = {{0, setuppictures::kSeamBox},
                  {1, setuppictures::kSeamBox},
                  {2, setuppictures::kSeamCylinder},
                  {3, setuppictures::kSeamTriangle}};
    for (const auto& c : opened) {
        ResolutionSpecDlg d(true, &f.model, c.domain, false, nullptr);
        QLabel* shown = d.form().typePicture;
        // Checked before the comparison because two null images count as equal. Without this line
        // a picture missing from the resources would pass unnoticed.
        ASSERT_FALSE(shown->pixmap().isNull()) << "domain " << c.domain;
        EXPECT_EQ(image(shown->pixmap()), picture(c.picture)) << "domain " << c.domain;
        EXPECT_TRUE(shown->text().isEmpty()) << "domain " << c.domain;
    }
    // The second half changes the shape while the dialog is open. The picture must follow the list
    // in both directions, not just be right at the start.
    ResolutionSpecDlg d(true, &f.model, 0, false, nullptr);
    auto& u = d.form();
    u.shapeCb->setCurrentText(QStringLiteral("Cylinder"));
    EXPECT_EQ(image(u.typePicture->pixmap()), picture(setuppictures::kSeamCylinder));
    u.shapeCb->setCurrentText(QStringLiteral("Retangular"));
    EXPECT_EQ(image(u.typePicture->pixmap()), picture(setuppictures::kSeamBox));
}

TEST(ResolutionTable, AnEditNamesTheCopiesThatMayNeedTheirResolutionEdited) {
    // The four combinations of the two flags. Each flag adds its own name to the notice, "and"
    // joins them when both are set, and with neither set no notice appears.
    const struct {
        bool sequenceActive, batchActive;
        const char* names;  // null: no notice
    } cases[] = {{false, false, nullptr},
                 {true, false, "Simulation Sequence"},
                 {false, true, "Batch Items"},
                 {true, true, "Simulation Sequence and Batch Items"}};
    for (const auto& c : cases) {
        Fixture f;
        // The notice depends on the entries of simSequenceTable. The fixture's two sequences in
        // simSequences do not trigger it, as the first case shows, where both flags are off.
        SimSequence resource;
        resource.resolutionGroupActive = c.sequenceActive;
        f.model.simSequenceTable[QStringLiteral("template")] = resource;
        f.batchActive = c.batchActive;
        Page p(f);
        // The dialog is saved without touching any value, so the notice follows from a completed
        // edit and not from a comparison of old and new resolution.
        whenModal<ResolutionSpecDlg>([](ResolutionSpecDlg& d) { click(d.form().saveBt); });
        dialogs().clear();
        // The double click lands in column 4 and still opens the domain of the row, so any column
        // will not have to be the name.
        setuptest::doubleClickRow(p.tab->view(), 0, 4);
        if (c.names == nullptr) {
            EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
            continue;
        }
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Attention"));
        EXPECT_EQ(dialogs().asked()[0].text,
                  QStringLiteral("You changed the resolution for this domain. You may also need to edit Domain "
                                 "Resolution for %1.")
                      .arg(QString::fromLatin1(c.names)));
    }
}

TEST(ResolutionTable, NestsLayersAroundOneClosedBoxOnly) {
    const struct {
        const char* what;
        std::vector<int> rows;
        const char* title;
        const char* message;
    } refusals[] = {
        {"nothing selected", {}, "Error selecting resolution specification",
         "Please select a resolution specification record"},
        {"two selected", {0, 3}, "Error selecting resolution specification",
         "No support for selecting multiple resolution specification. Please select only a resolution specification record"},
        {"a plane", {1}, "Unable to nest resolution specification",
         "The selected resolution specification record in not a closed volume rectangulat seam."},
        {"a cylinder", {2}, "Unable to nest resolution specification",
         "The selected resolution specification record in not a closed volume rectangulat seam."},
    };
    for (const auto& c : refusals) {
        SCOPED_TRACE(c.what);
        Fixture f;
        Page p(f);
        // Each click adds to the selection, so {0, 3} selects two rows and an empty list leaves
        // nothing selected. Rows 0 and 3 are both boxes that could be nested one at a time, so the
        // refusal is due to their number.
        for (int row : c.rows) setuptest::clickRow(p.tab->view(), row, true);
        dialogs().clear();
        // Called directly here, while the successful case below goes through the button, so both
        // ways into the function are covered.
        p.tab->tableAs<ResolutionSpecGuiItem>()->nestSelected();
        ASSERT_EQ(dialogs().asked().size(), 1u);
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title));
        EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.message));
        EXPECT_EQ(f.model.resolutionSpecifications.size(), 4u);
    }
    // Box A (5 cm) with factor 1.5: 7.5, 11.25 and 16.875 cm fit below 20 cm, a fourth would not.
    Fixture f;
    Page p(f);
    setuptest::clickRow(p.tab->view(), 0);
    whenModal<AddNestSeamDlg>([](AddNestSeamDlg& d) {
        auto& u = d.form();
        // The dimension factor has no role with a single layer and is locked. Asking for five
        // layers opens it.
        EXPECT_FALSE(u.dimensionFactorDsb->isEnabled());
        typeInto(u.numberOfLayersSb, QStringLiteral("5"));
        EXPECT_TRUE(u.dimensionFactorDsb->isEnabled());
        typeInto(u.firstLayerDimensionDsb, QStringLiteral("2"));
        click(u.okButton);
    });
    click(p.tab->findChild<QPushButton*>(QStringLiteral("resolutionSpecNestBt")));
    // Five layers were asked for and three were added: 16.875 x 1.5 is 25.3125, above the model
    // resolution of 20, so the series ends there without an error.
    ASSERT_EQ(f.model.resolutionSpecifications.size(), 7u);
    EXPECT_DOUBLE_EQ(f.model.resolutionSpecifications[4].localResolution, 7.5);
    EXPECT_DOUBLE_EQ(f.model.resolutionSpecifications[6].localResolution, 16.875);
    // The first layer is 2 m thick and is added on both sides of the 10 m box.
    EXPECT_DOUBLE_EQ(f.model.resolutionSpecifications[4].length, 14);  // 10 + 2 x 2
    // The three layers go into the copies too: 2 + 3 entries in the short sequence and 4 + 3 in
    // the first batch list.
    EXPECT_EQ(f.model.simSequences[1].resolutionSpecifications.size(), 5u);
    EXPECT_EQ(f.batch[0].size(), 7u);
    EXPECT_EQ(p.tab->view()->model()->rowCount(), 7);
}

TEST(NestedDomainDialog, RefusesAZeroDimensionFactorAndReturnsItsValues) {
    AddNestSeamDlg d(true, nullptr);
    setuptest::showAndWait(&d);
    auto& u = d.form();
    EXPECT_EQ(u.firstLayerDimensionLbl->text(), QStringLiteral("First layer thickness (ft)"));
    // The factor is set by code, which works although the box is locked for a single layer. OK
    // checks it all the same.
    u.dimensionFactorDsb->setValue(0);
    dialogs().clear();
    click(u.okButton);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Please enter a value greater than 0.0 for 'Dimension Factor' field'"));
    // The results are taken over when OK succeeds. After a refusal layers() still gives 0, which a
    // caller can tell from the 1 returned after acceptance.
    EXPECT_EQ(d.layers(), 0);
    u.dimensionFactorDsb->setValue(1);
    click(u.okButton);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // Thickness, resolution factor and layer count were not entered, so these are the values the
    // dialog starts with.
    EXPECT_EQ(d.firstLayerThickness(), 1.0);
    EXPECT_EQ(d.resolutionFactor(), 1.5);
    EXPECT_EQ(d.dimensionFactor(), 1.0);
    EXPECT_EQ(d.layers(), 1);
}

TEST(ResolutionTable, ADatasetEditedOnThePageReadsBackTheSame) {
    ModelData model;
    BatchSimulation batch;
    rockmasstest::loadSmallCube(model, batch);
    {
        ZvGui page(&model, {}, nullptr);
        // No batch copies are passed here, so adding a domain has to work without those functions
        // being set.
        FeatureTab* tab = installRockMassTabs(&page, &model, {}).at(2);
        tab->tableAs<ResolutionSpecGuiItem>()->setModelRunning([] { return false; });
        whenModal<ResolutionSpecDlg>([](ResolutionSpecDlg& d) {
            auto& u = d.form();
            click(u.closedVolumeRbt);
            // Entry 1 of the shape list is the cylinder, for which the width set below is the arc,
            // 180 out of at most 360.
            u.shapeCb->setCurrentIndex(1);
            typeInto(u.resolutionDomainNameEdt, QStringLiteral("Well"));
            u.lengthDsb->setValue(30);
            u.widthDsb->setValue(180);
            u.thicknessDsb->setValue(8);
            u.dipDsb->setValue(45);
            // Taken as a quarter of the limit instead of a fixed number, because the limit comes
            // from the loaded dataset. A fixed value could be cut down silently by the box.
            u.resolutionDsb->setValue(u.resolutionDsb->maximum() / 4);
            click(u.saveBt);
        });
        click(tab->addButton());
    }
    ModelData reread;
    rockmasstest::writeAndRead(model, batch, reread);
    // Guards the two back() calls: with a domain missing, the last entries would be different
    // domains.
    ASSERT_EQ(reread.resolutionSpecifications.size(), model.resolutionSpecifications.size());
    const ResolutionSpecification& a = model.resolutionSpecifications.back();
    const ResolutionSpecification& b = reread.resolutionSpecifications.back();
    // The name and, further down, the shape are also compared with what was entered. Comparing the
    // two models alone would pass if the edit had been lost before writing.
    EXPECT_EQ(a.name, QStringLiteral("Well"));
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.shape, ResolutionSpecification::Cylinder);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.seamType, b.seamType);
    EXPECT_EQ(a.length, b.length);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.thickness, b.thickness);
    EXPECT_EQ(a.dip, b.dip);
    EXPECT_EQ(a.localResolution, b.localResolution);
}

}  // namespace resolution_test
