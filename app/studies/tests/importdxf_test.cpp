// The import of a DXF file's layers as joint sets and seams, driven through the dialog: read,
// give roles in the layer editor, import, and the refusals that leave the model unchanged.

#include "studytesting.h"

#include "datasetchanges.h"
#include "importdxfitemsdlg.h"
#include "ui_importdxfdlg.h"
#include "ui_importdxfitemsdlg.h"

#include "modeldata/jointsets.h"
#include "modeldata/seams.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace importdxf_test {

using namespace setuptest;
using studytest::Records;

// One DXF entity: its type, then group code and value pairs.
QByteArray entity(const char* type, std::initializer_list<std::pair<int, const char*>> groups) {
    // DXF is text with a group code on one line and its value on the next; code 0 starts an
    // entity. entity("LINE", {{8, "LINES"}}) gives "0\nLINE\n8\nLINES\n".
    QByteArray text = QByteArray("0\n") + type + "\n";
    for (const auto& [code, value] : groups) text += QByteArray::number(code) + "\n" + value + "\n";
    return text;
}

QByteArray dxf(const QByteArray& entities) {
    // The smallest frame used here: a single ENTITIES section, closed and followed by the end
    // mark.
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nEOF\n";
}

// A unit square in the layer JOINTS at height 5, a triangle in Seams (the reader names layers in upper case), a line in LINES.
const QByteArray layered = dxf(
    entity("3DFACE", {{8, "JOINTS"}, {10, "1"}, {20, "0"}, {30, "5"}, {11, "1"}, {21, "1"}, {31, "5"},
                      {12, "0"}, {22, "1"}, {32, "5"}, {13, "0"}, {23, "0"}, {33, "5"}}) +
    entity("3DFACE", {{8, "Seams"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "2"}, {21, "0"}, {31, "0"},
                      {12, "0"}, {22, "2"}, {32, "0"}}) +
    entity("LINE", {{8, "LINES"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "1"}, {21, "1"}, {31, "0"}}));

class DxfImport : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(studytest::load(r, studytest::cubeWithStep("0.0001")));
        // The loaded dataset may bring joint sets and seams of its own, so the tests compare
        // against these counts and not against zero.
        joints = r.model.jointSets.size();
        seams = r.model.seams.size();
        dlg = std::make_unique<ImportDXFItemsDlg>(nullptr, &lastPath, &r.model, false);
        showAndWait(dlg.get());
        dialogs().clear();
    }
    QString write(const char* name, const QByteArray& bytes) {
        const QString path = QDir(folder.path()).filePath(QString::fromLatin1(name));
        // EXPECT and not ASSERT, because an ASSERT returns without a value and so cannot stand in
        // a function that returns one.
        EXPECT_TRUE(studytest::writeFile(path, bytes));
        return path;
    }
    void browseAndRead(const QString& path) {
        // The answer is queued before the click, since the browse button asks for the file at
        // once.
        dialogs().answerFile(path);
        click(dlg->form().browseBt);
        click(dlg->form().readBt);
    }
    // Gives the layer of the row a role through the layer editor.
    void giveRole(int row, const QString& role, double aperture = 0.0) {
        whenModal<ImportDxfDlg>([role, aperture](ImportDxfDlg& d) {
            auto& u = d.form();
            // Any text other than "Joint" or "Seam" picks the role "None".
            click(role == QStringLiteral("Joint") ? u.jointBt : role == QStringLiteral("Seam") ? u.seamBt : u.noneBt);
            // The aperture is set where the joint group is open; for the other roles the argument
            // is ignored. A joint without the argument gets 0.
            if (u.jointApertureDsb->isEnabled() && u.jointGb->isEnabled()) u.jointApertureDsb->setValue(aperture);
            click(u.okBt);
        });
        doubleClickRow(dlg->form().cadLayerTableView, row);
    }
    QString log() const { return dlg->form().resultsTxt->toPlainText(); }

    QTemporaryDir folder;
    QString lastPath;
    Records r;
    std::size_t joints = 0;
    std::size_t seams = 0;
    // Declared last and so destroyed first: the dialog holds pointers to lastPath and to the model
    // above.
    std::unique_ptr<ImportDXFItemsDlg> dlg;
};

TEST_F(DxfImport, ReadListsEveryLayerWithoutARoleAndImportSkipsThem) {
    browseAndRead(write("layers.dxf", layered));
    auto* view = dlg->form().cadLayerTableView;
    ASSERT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(cellText(view, 0, 0), QStringLiteral("JOINTS"));
    EXPECT_EQ(cellText(view, 1, 1), QStringLiteral("None"));
    // A read locks its own button; an import opens it again, as the end of the next test shows.
    EXPECT_FALSE(dlg->form().readBt->isEnabled());
    // The dialog writes the folder of the chosen file back through the pointer it was given.
    EXPECT_EQ(lastPath, QDir(folder.path()).absolutePath());
    click(dlg->form().okBt);
    // The layers are reported in the order of the file, and "Seams" appears as SEAMS, the way the
    // reader names it.
    EXPECT_EQ(log(), QStringLiteral("\nProcessing layer 'JOINTS'\n\tLayer was skipped.\nProcessing layer 'SEAMS'\n\tLayer was "
                                    "skipped.\nProcessing layer 'LINES'\n\tLayer was skipped.\n\t****Task completed****"));
    EXPECT_EQ(r.model.jointSets.size(), joints);
    EXPECT_EQ(r.model.seams.size(), seams);
}

TEST_F(DxfImport, JointAndSeamLayersBecomeRecordsOfTheirFacesTurnedAndShifted) {
    browseAndRead(write("layers.dxf", layered));
    giveRole(0, QStringLiteral("Joint"), 0.002);
    giveRole(1, QStringLiteral("Seam"));
    // The layer LINES gets a role on purpose although it holds no surface: the import must report
    // it and add no record.
    giveRole(2, QStringLiteral("Seam"));
    EXPECT_EQ(cellText(dlg->form().cadLayerTableView, 0, 1), QStringLiteral("Joint"));
    dlg->form().rotateDipDirectionDsb->setValue(90.0);
    dlg->form().refEastDsb->setValue(10.0);
    dlg->form().refNorthDsb->setValue(20.0);
    dlg->form().refUpDsb->setValue(30.0);
    // The spy has to exist before the click. One import emits one change, even though it adds two
    // records.
    QSignalSpy datasetChanged(&DatasetChanges::instance(), &DatasetChanges::changed);
    click(dlg->form().okBt);
    EXPECT_EQ(datasetChanged.count(), 1) << "the imported records must make the dataset ask to be saved";
    EXPECT_EQ(log(), QStringLiteral("\nProcessing layer 'JOINTS'\n\tAdded joint with 2 faces."
                                    "\nProcessing layer 'SEAMS'\n\tAdded seam (Granite) with 1 faces."
                                    "\nProcessing layer 'LINES'\n\tNo support for polylines\n\tLayer 'LINES' does not have "
                                    "a valid surfaces.\n\t****Task completed****"));
    ASSERT_EQ(r.model.jointSets.size(), joints + 1);
    ASSERT_EQ(r.model.seams.size(), seams + 1) << "the layer of lines adds nothing";
    const auto* joint = dynamic_cast<const voduzavavedur::JointSetDXF*>(r.model.jointSets.back());
    ASSERT_NE(joint, nullptr);
    // The square has four corners and is split into two triangles; the three-cornered face of the
    // seam layer stays one.
    EXPECT_EQ(joint->faces.count(), 2);
    EXPECT_EQ(joint->getAperture().val(), 0.002);
    EXPECT_EQ(joint->rotation, 90.0);
    // Clockwise by 90 degrees: (1, 0) goes to (0, -1) and (1, 1) to (1, -1); then shifted.
    const auto& first = joint->faces.facets.front();
    // The turn takes (x, y) to (y, -x), and the shift adds (10, 20, 30). The third corner (0, 1,
    // 5) thus goes to (1, 0, 5) and ends at (11, 20, 35). The tolerance absorbs the rounding of
    // sine and cosine.
    const kavoro::DVect expected[] = {{10.0, 19.0, 35.0}, {11.0, 19.0, 35.0}, {11.0, 20.0, 35.0}};
    const kavoro::DVect corners[] = {first.v1, first.v2, first.v3};
    for (int i = 0; i < 3; ++i)
        for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(corners[i][k], expected[i][k], 1e-12) << i << " " << k;
    const auto* seam = dynamic_cast<const voduzavavedur::SeamDXF*>(r.model.seams.back());
    ASSERT_NE(seam, nullptr);
    EXPECT_EQ(seam->surface.count(), 1);
    EXPECT_EQ(seam->getSpringModel(), QStringLiteral("Default Model"));
    EXPECT_TRUE(dlg->form().readBt->isEnabled());
}

TEST_F(DxfImport, ASecondImportOfTheSameLayersBuildsTheSameFaces) {
    browseAndRead(write("layers.dxf", layered));
    giveRole(0, QStringLiteral("Joint"), 0.002);
    dlg->form().rotateDipDirectionDsb->setValue(90.0);
    dlg->form().refEastDsb->setValue(10.0);
    click(dlg->form().okBt);
    // The second import must start from the corners as read. If the first had changed them in
    // place, (10, -1) would be turned and shifted once more and land at (9, -10).
    click(dlg->form().okBt);
    ASSERT_EQ(r.model.jointSets.size(), joints + 2);
    const auto* first = dynamic_cast<const voduzavavedur::JointSetDXF*>(r.model.jointSets[joints]);
    const auto* second = dynamic_cast<const voduzavavedur::JointSetDXF*>(r.model.jointSets[joints + 1]);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(first->faces.count(), second->faces.count());
    // The faces are compared pairwise by index, so their order must agree as well as their
    // corners.
    for (qsizetype f = 0; f < first->faces.facets.size(); ++f) {
        const auto& a = first->faces.facets[f];
        const auto& b = second->faces.facets[f];
        for (const auto& [p, q] : {std::pair{a.v1, b.v1}, std::pair{a.v2, b.v2}, std::pair{a.v3, b.v3}})
            for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(p[k], q[k], 1e-12) << "face " << f << " axis " << k;
    }
    // Turned once and shifted once: (1, 0, 5) lies at (10, -1, 5).
    EXPECT_NEAR(second->faces.facets.front().v1.x(), 10.0, 1e-12);
    EXPECT_NEAR(second->faces.facets.front().v1.y(), -1.0, 1e-12);
}

// Every refusal: its message, and neither records nor offered layers.
TEST_F(DxfImport, BadFilesAndMissingStepsAreRefusedAndImportNothing) {
    // The truncated file ends right after group code 10, with no value for it, so the reader runs
    // out of text in the middle of a pair.
    const struct {
        const char* label;
        std::function<void()> act;
        const char* message;
    } cases[] = {
        {"import before a read", [] {}, "You must read the file first and assign joints and seams properties."},
        {"no file name", [&] { click(dlg->form().readBt); }, "Field 'File Name' must be populated."},
        {"missing file",
         [&] {
             dlg->form().filenameEdt->setText(QDir(folder.path()).filePath(QStringLiteral("none.dxf")));
             click(dlg->form().readBt);
         },
         "Error opening file '"},
        {"truncated entity",
         [&] { browseAndRead(write("broken.dxf", "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n8\nJOINTS\n10\n")); },
         "Error reading file '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Makes the click on Read count in each case, whatever state the case before left the
        // button in.
        dlg->form().readBt->setEnabled(true);
        dialogs().clear();
        c.act();
        // OK follows in each case. The first box is therefore the refusal of the case itself and
        // the last one that of the import; in the case without a read they are the same box.
        click(dlg->form().okBt);
        ASSERT_FALSE(dialogs().asked().empty());
        EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Error"));
        // Only the start is compared, since the messages about files go on with details that
        // depend on the temporary folder.
        EXPECT_TRUE(dialogs().asked().front().text.startsWith(QString::fromLatin1(c.message)))
            << dialogs().asked().front().text.toStdString();
        EXPECT_EQ(dialogs().asked().back().text,
                  QStringLiteral("You must read the file first and assign joints and seams properties."));
        EXPECT_EQ(dlg->form().cadLayerTableView->model()->rowCount(), 0);
        EXPECT_EQ(r.model.jointSets.size(), joints);
        EXPECT_EQ(r.model.seams.size(), seams);
    }
}

}  // namespace importdxf_test
