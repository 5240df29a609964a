// The trajectory text import driven as a user drives it: column roles dropped on the column
// pane, text pasted from the clipboard or read from a dropped file, unit conversion, the check
// of the whole text before anything is taken, Reset, Save's name checks and the page's Import.
#include "setuptesting.h"

#include "columnrolewidgets.h"
#include "editwellgeometryitem.h"
#include "ui_wellgeometryimportdlg.h"
#include "ui_zvgui.h"
#include "wellgeometryimportdlg.h"
#include "zvgui.h"

#include "modeldata/modeldata.h"

#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace wellimport_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// A dialog over its own model and record, so no segment or role passes from one test to another.
// The dialog is built from the addresses of model and record and is therefore declared last:
// members are constructed in declaration order and destroyed in reverse, so both outlive it.
struct Dialog {
    explicit Dialog(bool fieldUnits = false) : dialog(&model, &record, fieldUnits, nullptr) {
        // The window has to be up before the tests run, because isVisible() is false for any child
        // of a window that is not shown.
        setuptest::showAndWait(&dialog);
        // dialogs() is one record shared between tests. Clearing it last makes the box counts in a
        // test start from zero.
        dialogs().clear();
    }
    // Drops the role labels on the column pane in the given order.
    void roles(std::initializer_list<DragLabel*> labels) {
        // The order of the drops is the order of the columns: the first label dropped describes
        // column 1 of the text, the next one column 2.
        for (DragLabel* label : labels) pane()->dropRole(label);
    }
    DropTableView* pane() { return dialog.form().segmentTableView; }
    // Depths in record order as one vector, so a single comparison checks the count, the order and
    // the values.
    std::vector<double> measuredDepths() const {
        std::vector<double> out;
        for (const auto& s : record.segments) out.push_back(s.measuredDepth);
        return out;
    }
    ModelData model;
    WellGeometry record;
    WellGeometryImportDlg dialog;
};

// With the roles dropped as MD, TVD, Azimuth, Inclination, the line "1000 900 45 10" must give
// depth 1000, vertical depth 900, azimuth 45 and inclination 10, whatever separates the numbers.
TEST(WellTrajectoryImport, RolesFillTheirFieldsAndLengthsAreConvertedOnRequest) {
    struct Case {
        const char* what;
        const char* text;
        int conversion;  // 0 none, 1 ft to m, 2 m to ft
        double md, tvd;
    };
    // The first four cases vary only the separators and blank ends. The last two convert the two
    // lengths: 1000 ft * 0.3048 = 304.8 m, and 1000 m / 0.3048 = 3280.8399 ft. The angles are the
    // same in all of them.
    const Case cases[] = {
        {"blanks", "1000 900 45 10\n", 0, 1000, 900},
        {"tabs and a trailing blank line", "1000\t900\t45\t10\n\n", 0, 1000, 900},
        {"semicolons with blanks", " 1000 ; 900;45 ;10", 0, 1000, 900},
        {"comma and blank", "1000, 900, 45, 10", 0, 1000, 900},
        {"feet to metres", "1000 900 45 10", 1, 304.8, 274.32},
        {"metres to feet", "1000 900 45 10", 2, 3280.839895013123, 2952.7559055118107},
    };
    for (const Case& c : cases) {
        // Built anew for each case, since roles, the conversion choice and segments already taken
        // would otherwise carry over.
        Dialog d;
        auto& f = d.dialog.form();
        d.roles({f.mdLbl, f.tvdLbl, f.azimuthLbl, f.inclinationLbl});
        EXPECT_FALSE(f.mdLbl->isVisible());
        if (c.conversion == 1) click(f.convertFt2MRb);
        if (c.conversion == 2) click(f.convertM2FtRb);
        d.dialog.pasteText(QString::fromLatin1(c.text));
        // Exactly one segment also proves that the blank line after the tabbed text adds none. The
        // assertion guards the index below.
        ASSERT_EQ(d.record.segments.size(), 1u) << c.what;
        const TvdMdSegment& s = d.record.segments[0];
        // The lengths may go through a multiplication, so they are compared with a few units of
        // rounding allowed. The angles are not converted and must match exactly.
        EXPECT_DOUBLE_EQ(s.measuredDepth, c.md) << c.what;
        EXPECT_DOUBLE_EQ(s.trueVerticalDepth, c.tvd) << c.what;
        EXPECT_EQ(s.azimuth, 45.0) << c.what;
        EXPECT_EQ(s.inclination, 10.0) << c.what;
        // No column was given these roles, so the fields keep their zero.
        EXPECT_EQ(s.northing, 0.0);
        EXPECT_EQ(s.easting, 0.0);
        EXPECT_EQ(setuptest::headerTexts(d.pane()), (QStringList{"MD", "TVD", "Azimuth", "Inclination"}));
        EXPECT_EQ(cellText(d.pane(), 0, 2), QStringLiteral("45.00000")) << c.what;
        // Only unconverted cases show 1000 in the first cell; the converted depths are checked in
        // the record above.
        if (c.conversion == 0) {
            EXPECT_EQ(cellText(d.pane(), 0, 0), QStringLiteral("1000.00000"));
        }
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    }
}

// Follows one dialog through a refused paste, two accepted ones, Reset and a paste without roles.
// The steps build on each other, so their order matters.
TEST(WellTrajectoryImport, SkipColumnsMayRepeatAndPastesAppendUntilReset) {
    Dialog d;
    auto& f = d.dialog.form();
    d.roles({f.skipLbl, f.mdLbl, f.skipLbl, f.eastingLbl, f.northingLbl});
    EXPECT_EQ(d.pane()->columnRoles, (QStringList{"Skip", "MD", "Skip", "Easting", "Northing"}));
    // Unlike the MD label, which disappears once dropped, the Skip label stays available so that
    // it can be dropped again.
    EXPECT_TRUE(f.skipLbl->isVisible());
    // Through the clipboard and the Paste button.
    QGuiApplication::clipboard()->setText(QStringLiteral("a 10 b 1 2\nc 20 d 3 4\n"));
    // Letters in skipped columns are still values of the table: they are refused.
    click(f.pasteBt);
    // Both lines hold letters, yet one box is expected: the check stops at the first bad value.
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().text,
              QStringLiteral("Line 1: 'a' in column 1 (Skip) is not a number. Nothing was imported."));
    // The record and the table must agree that nothing was taken, including the numbers that did
    // parse.
    EXPECT_TRUE(d.record.segments.empty());
    EXPECT_EQ(d.pane()->model()->rowCount(), 0);

    // From here to the paste after Reset no box may appear, so the count of one near the end also
    // covers the two good pastes.
    dialogs().clear();
    QGuiApplication::clipboard()->setText(QStringLiteral("0 10 0 1 2\n0 20 0 3 4\n"));
    click(f.pasteBt);
    // The clipboard still holds the same two lines, so this second click appends 10 and 20 again
    // instead of replacing the first pair.
    click(f.pasteBt);
    EXPECT_EQ(d.measuredDepths(), (std::vector<double>{10, 20, 10, 20}));
    // The line "0 20 0 3 4" is read under Skip, MD, Skip, Easting, Northing. Easting comes first,
    // so 3 and 4 would be swapped if the roles were matched by a fixed order.
    EXPECT_EQ(d.record.segments[1].easting, 3.0);
    EXPECT_EQ(d.record.segments[1].northing, 4.0);
    EXPECT_EQ(d.pane()->model()->rowCount(), 4);

    click(f.resetBt);
    EXPECT_TRUE(d.record.segments.empty());
    EXPECT_TRUE(d.pane()->columnRoles.isEmpty());
    EXPECT_EQ(d.pane()->model()->rowCount(), 0);
    // isVisibleTo() asks whether the label itself was hidden below the dialog, so the answer does
    // not depend on the state of the window.
    EXPECT_TRUE(f.mdLbl->isVisibleTo(&d.dialog));
    EXPECT_TRUE(f.eastingLbl->isVisibleTo(&d.dialog));
    // Without roles nothing is pasted.
    click(f.pasteBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Warning"));
    EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("Please drag import items to table"));
    EXPECT_TRUE(d.record.segments.empty());
}

// A word where a number belongs refuses the whole text; a line of the wrong count asks, and No
// keeps the lines before it.
TEST(WellTrajectoryImport, ABadTableNamesItsLine) {
    struct Case {
        const char* what;
        const char* text;
        QMessageBox::StandardButton answer;  // to the count question, when asked
        const char* message;                 // expected box text; empty: none
        // Only what this paste adds; the segment put in beforehand is not listed.
        std::vector<double> depths;          // measured depths taken
    };
    const Case cases[] = {
        {"an unparsable value", "10 1\n20 x\n30 3\n", QMessageBox::NoButton,
         "Line 2: 'x' in column 2 (TVD) is not a number. Nothing was imported.", {}},
        {"a decimal comma splits a value; No keeps the lines before it", "10 1\n20,5 2\n30 3\n", QMessageBox::No,
         "Line 2: 20,5,2.\nExpecting 2 values, read 3 values. Do you want to continue?", {10}},
        {"No on the first line keeps nothing", "10\n20 2\n", QMessageBox::No,
         "Line 1: 10.\nExpecting 2 values, read 1 values. Do you want to continue?", {}},
        {"a short middle line taken on Yes", "10 1\n20\n30 3\n", QMessageBox::Yes,
         "Line 2: 20.\nExpecting 2 values, read 1 values. Do you want to continue?", {10, 20, 30}},
        {"a short last line is left out", "10 1\n20 2\n30\n", QMessageBox::NoButton, "", {10, 20}},
    };
    for (const Case& c : cases) {
        Dialog d;
        auto& f = d.dialog.form();
        d.roles({f.mdLbl, f.tvdLbl});
        // Pushed straight into the record, not through the pane, so the table has no row for it.
        d.record.segments.push_back(TvdMdSegment{});  // what an earlier paste brought stays
        // Queued before the paste, because the question is asked and answered inside pasteText().
        if (c.answer != QMessageBox::NoButton) dialogs().answerNext(c.answer);
        d.dialog.pasteText(QString::fromLatin1(c.text));
        if (*c.message != '\0') {
            ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
            EXPECT_EQ(dialogs().asked().front().text, QString::fromLatin1(c.message)) << c.what;
        } else {
            EXPECT_TRUE(dialogs().asked().empty()) << c.what;
        }
        // The leading 0 is the depth of the segment that was already there. For the decimal comma
        // case the record must read 0, 10.
        std::vector<double> expected{0};
        expected.insert(expected.end(), c.depths.begin(), c.depths.end());
        EXPECT_EQ(d.measuredDepths(), expected) << c.what;
        // The table counts pasted rows alone, one fewer than the record holds.
        EXPECT_EQ(d.pane()->model()->rowCount(), static_cast<int>(c.depths.size())) << c.what;
    }
}

// A drag from outside the program entering the pane and dropped on it.
void dropOn(DropTableView* pane, QMimeData& data) {
    // Enter, move and drop are sent in the order Qt delivers them in a real drag. They go to the
    // viewport, the widget of a scroll area that receives drag events. sendEvent() returns after
    // handling, so the events can live on the stack.
    const QPointF at(10, 10);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &enter);
    QDragMoveEvent move(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &move);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(pane->viewport(), &drop);
}

TEST(WellTrajectoryImport, ADroppedFileIsReadAndPasted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("survey.txt"));
    {
        // The inner scope closes the file, which flushes the text to disk before the drop reads
        // it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("0 0\n150 149.5\n");
    }
    Dialog d;
    auto& f = d.dialog.form();
    QMimeData data;
    // The second file is never created. The checks expect the text of the first one alone, so
    // further files in the same drop add nothing.
    data.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dir.filePath(QStringLiteral("other.txt")))});
    // Before any role: the text reaches the clipboard, then the role warning; nothing is taken.
    dropOn(d.pane(), data);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("0 0\n150 149.5\n"));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().text, QStringLiteral("Please drag import items to table"));
    EXPECT_TRUE(d.record.segments.empty());

    // The same drop is repeated, now with roles. The earlier refusal must leave nothing behind
    // that adds to the two segments.
    d.roles({f.mdLbl, f.tvdLbl});
    dropOn(d.pane(), data);
    ASSERT_EQ(d.record.segments.size(), 2u);
    EXPECT_EQ(d.record.segments[1].trueVerticalDepth, 149.5);
}

// The set-up page on a model, shown at its Hydraulic Fracturing tab, whose Import opens the
// trajectory text import.
struct TrajectoryPage {
    // The page takes the address of the model, so the model has to be created before this object.
    // The tab is brought forward first, so that its Import button is on screen when it is clicked.
    explicit TrajectoryPage(ModelData& model) : page(&model, {QStringLiteral("Default Model")}, nullptr) {
        page.form().mainTab->setCurrentWidget(page.form().tabClusters);
        page.resize(700, 600);
        setuptest::showAndWait(&page);
        dialogs().clear();
    }
    // Register the whenModal handler before calling this: the click opens the dialog that the
    // handler works in.
    void import() { click(page.form().importWellTrajectoryBt); }
    ZvGui page;
};

TEST(WellTrajectoryImport, ThePageImportAddsATrajectoryWithAFreeName) {
    ModelData model;
    // Occupies the name W1, so that Save can be refused for a duplicate.
    model.wellGeometries["W1"].name = "W1";
    TrajectoryPage shown(model);
    ZvGui& page = shown.page;
    QStringList asked;
    whenModal<WellGeometryImportDlg>([&](WellGeometryImportDlg& d) {
        auto& f = d.form();
        EXPECT_EQ(f.radiusLbl->text(), QStringLiteral("Radius (m)"));
        f.segmentTableView->dropRole(f.mdLbl);
        d.pasteText(QStringLiteral("5\n10\n"));
        // Both refused names must leave the dialog open with the cursor in the name field, ready
        // for another try.
        for (const char* name : {"", "W1"}) {
            typeInto(f.nameEdt, QString::fromLatin1(name));
            click(f.saveBt);
            EXPECT_TRUE(d.isVisible());
            EXPECT_EQ(d.focusWidget(), f.nameEdt);
        }
        // Copied out before the accepted name is typed, so the list holds the two refusals in
        // order and can be checked after the dialog has closed.
        for (const auto& a : dialogs().asked()) asked << a.text;
        // Names are compared with regard to case: w1 is free although W1 exists.
        typeInto(f.nameEdt, QStringLiteral("w1"));
        typeInto(f.radiusDsb, QStringLiteral("0.2"));
        click(f.saveBt);
    });
    click(page.form().importWellTrajectoryBt);
    EXPECT_EQ(asked, (QStringList{"You must enter a Well Trajectory name",
                                  "Unable to add entry. There is another Well Trajectory with the same name in the "
                                  "database.\nPlease enter a different name or quit."}));
    // Asserted first because at() throws when the name is missing.
    ASSERT_EQ(model.wellGeometries.count("w1"), 1u);
    EXPECT_EQ(model.wellGeometries.at("w1").radius, 0.2);
    ASSERT_EQ(model.wellGeometries.at("w1").segments.size(), 2u);
    EXPECT_EQ(model.wellGeometries.at("w1").segments[1].measuredDepth, 10.0);
    ASSERT_EQ(page.form().wellGeometryTableView->model()->rowCount(), 2);
    EXPECT_EQ(cellText(page.form().wellGeometryTableView, 1, 0), QStringLiteral("w1"));

    // Cancel adds nothing.
    whenModal<WellGeometryImportDlg>([](WellGeometryImportDlg& d) { click(d.form().cancelBt); });
    // Two trajectories remain, W1 and w1, as before the dialog was opened.
    click(page.form().importWellTrajectoryBt);
    EXPECT_EQ(model.wellGeometries.size(), 2u);
}

// A survey pasted through the page's Import whose third line holds a value too many: No to the
// question keeps the two stations before it, and Save adds the trajectory with them.
TEST(WellTrajectoryImport, NoToTheLineCountQuestionKeepsTheStationsReadBeforeIt) {
    ModelData model;
    TrajectoryPage page(model);
    QStringList asked;
    // No row count can be -1, so the check below fails if the handler never runs.
    int rows = -1;
    whenModal<WellGeometryImportDlg>([&](WellGeometryImportDlg& d) {
        auto& f = d.form();
        f.segmentTableView->dropRole(f.mdLbl);
        f.segmentTableView->dropRole(f.tvdLbl);
        QGuiApplication::clipboard()->setText(QStringLiteral("0 0\n100 99.5\n200 198 7\n300 296\n"));
        dialogs().answerNext(QMessageBox::No);
        click(f.pasteBt);
        for (const auto& a : dialogs().asked()) asked << a.text;
        // Read while the dialog is open, since its table belongs to it.
        rows = f.segmentTableView->model()->rowCount();
        // The dialog is still usable after No: the stations kept so far can be named and saved.
        typeInto(f.nameEdt, QStringLiteral("Survey"));
        click(f.saveBt);
    });
    page.import();
    EXPECT_EQ(asked, QStringList{"Line 3: 200,198,7.\nExpecting 2 values, read 3 values. Do you want to continue?"});
    EXPECT_EQ(rows, 2);
    ASSERT_EQ(model.wellGeometries.count("Survey"), 1u);
    const auto& segments = model.wellGeometries.at("Survey").segments;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_EQ(segments[1].measuredDepth, 100.0);
    EXPECT_EQ(segments[1].trueVerticalDepth, 99.5);
}

}  // namespace wellimport_test
