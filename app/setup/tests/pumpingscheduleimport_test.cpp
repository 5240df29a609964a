// The pumping-schedule text import driven as a user drives it: role labels dropped on the
// column pane, text pasted or read from a dropped file, unit conversions, derived times and
// volumes, the check of the whole text before anything is taken, Reset, Save's name checks
// and the schedule items dialog's "Import (text)".
#include "setuptesting.h"

#include "columnrolewidgets.h"
#include "editpumpingscheduledlg.h"
#include "editpumpingscheduleitem.h"
#include "pumpingscheduleimportdlg.h"
#include "ui_editpumpingscheduledlg.h"
#include "ui_pumpingscheduleimportdlg.h"

#include "modeldata/modeldata.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

namespace pumpingscheduleimport_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Members are built in the order declared and destroyed in reverse. The model and the record must
// stay above the dialog, which is given their addresses in its constructor.
struct Dialog {
    explicit Dialog(bool fieldUnits = false) : dialog(&model, &record, fieldUnits, nullptr) {
        setuptest::showAndWait(&dialog);
        // The message recorder is shared by all dialogs in the program, so it is emptied here and
        // asked() then counts only what happens after the window is up.
        dialogs().clear();
    }
    // The order of the labels is the order of the columns: the first label takes the first field
    // of each line, the second the next.
    void roles(std::initializer_list<DragLabel*> labels) {
        for (DragLabel* label : labels) pane()->dropRole(label);
    }
    DropTableView* pane() { return dialog.form().pumpingScheduleTableView; }
    ModelData model;
    PumpingSchedule record;
    PumpingScheduleImportDlg dialog;
};

TEST(PumpingScheduleImport, RolesConversionsAndDerivedValues) {
    // The labels belong to each dialog's own form, which does not exist yet when the table of
    // cases is built. A case therefore names its set of roles, and the switch in the loop turns
    // that into label pointers.
    enum Roles { TimeRateVolume, TimeRate, VolumeRate, RateConcentration, RateSkip };
    struct Case {
        const char* what;
        Roles roles;
        const char* conversion;  // object name of the radio button to click, or null
        const char* text;
        // These are the values expected in the record, after conversion and derivation. The cells
        // below are what the pane shows, and it has columns only for the roles dropped.
        double time, finalRate, volume;
        QStringList cells;
    };
    // Whichever of time and volume is missing comes from volume = time × rate. 2 minutes become
    // 120 s, and at 0.1 that gives 12; a volume of 10 at 0.5 gives 20 s. For mega gallons, 2 ×
    // 3785.4 = 7570.8, and dividing by 0.5 gives 15141.6 s. With neither of them given, both stay
    // 0.
    const Case cases[] = {
        {"all three given", TimeRateVolume, nullptr, "30,0.05,90", 30, 0.05, 90, {"30.00000", "0.05000", "90.00000"}},
        {"volume derived, minutes to seconds", TimeRate, "convertMin2SecRb", "2\t0.1", 120, 0.1, 12, {"120.00000", "0.10000"}},
        {"time derived", VolumeRate, nullptr, "10;0.5", 20, 0.5, 10, {"10.00000", "0.50000"}},
        {"neither time nor volume", RateConcentration, nullptr, "0.2,3", 0, 0.2, 0, {"0.20000", "3.00000"}},
        {"a barrel rate converted, a skipped column not", RateSkip, "convertBblMin2m3secRb", "10,10", 0, 0.026497882, 0,
         {"0.02650", "10.00000"}},
        {"mega gallons to m3", VolumeRate, "convertMGal2m3Rb", "2,0.5", 2 * 3785.4 / 0.5, 0.5, 2 * 3785.4,
         {"7570.80000", "0.50000"}},
    };
    for (const Case& c : cases) {
        // A new dialog for each case keeps roles, the chosen conversion and pasted rows from
        // reaching the next one.
        Dialog d;
        auto& f = d.dialog.form();
        switch (c.roles) {
        case TimeRateVolume: d.roles({f.pumpingTimeLbl, f.finalRateLbl, f.fluidVolumeLbl}); break;
        case TimeRate: d.roles({f.pumpingTimeLbl, f.finalRateLbl}); break;
        case VolumeRate: d.roles({f.fluidVolumeLbl, f.finalRateLbl}); break;
        case RateConcentration: d.roles({f.finalRateLbl, f.proppantConcEndLbl}); break;
        case RateSkip: d.roles({f.finalRateLbl, f.skipLbl}); break;
        }
        // The unit is chosen before the paste, so the values land in the record already converted.
        if (c.conversion != nullptr) click(d.dialog.findChild<QRadioButton*>(QLatin1String(c.conversion)));
        QGuiApplication::clipboard()->setText(QString::fromLatin1(c.text));
        click(f.pasteBt);
        // This has to be an ASSERT, since rows[0] is read next. On failure it leaves the whole
        // test, so later cases do not run.
        ASSERT_EQ(d.record.rows.size(), 1u) << c.what;
        const InjectionRate& r = d.record.rows[0];
        EXPECT_EQ(r.startTime, 0.0) << c.what;
        EXPECT_DOUBLE_EQ(r.finishTime, c.time) << c.what;
        EXPECT_DOUBLE_EQ(r.finalRate, c.finalRate) << c.what;
        EXPECT_DOUBLE_EQ(r.fluidVolume, c.volume) << c.what;
        EXPECT_EQ(r.initialRate, 0.0) << c.what;
        // No column supplies these two; an imported row has to carry them as defaults.
        EXPECT_TRUE(r.reservedFlag1);
        EXPECT_EQ(r.reservedFactor, 1.0);
        QStringList cells;
        // Looping to the model's own column count also catches an extra column. "2\t0.1" must show
        // two cells although the record holds a derived volume of 12.
        for (int i = 0; i < d.pane()->model()->columnCount(); ++i) cells << cellText(d.pane(), 0, i);
        EXPECT_EQ(cells, c.cells) << c.what;
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    }
}

TEST(PumpingScheduleImport, TextRolesCaseOfRolesAndSeparators) {
    Dialog d;
    auto& f = d.dialog.form();
    // A role named in other letter case still matches.
    f.proppantConcStartLbl->setText(QStringLiteral("initial prop CONC"));
    d.roles({f.fluidTypelLbl, f.proppantConcStartLbl, f.propTypelLbl, f.propSizelLbl});
    // A label leaves the form once its role is on the pane; Reset brings it back.
    EXPECT_FALSE(f.fluidTypelLbl->isVisible());
    // The closing line break must not add a second, empty row, and the slash in 40/70 must not
    // split the field.
    d.dialog.pasteText(QStringLiteral("Slick water\t1.5\tSand 40/70\t40/70\n"));
    ASSERT_EQ(d.record.rows.size(), 1u);
    const InjectionRate& r = d.record.rows[0];
    // Blanks are not separators: the texts keep theirs.
    EXPECT_EQ(r.fluidType, QStringLiteral("Slick water"));
    EXPECT_EQ(r.proppantType, QStringLiteral("Sand 40/70"));
    EXPECT_EQ(r.proppantSize, QStringLiteral("40/70"));
    EXPECT_EQ(r.initialProppantConcentration, 1.5);
    EXPECT_EQ(cellText(d.pane(), 0, 0), QStringLiteral("Slick water"));
    // An empty field is dropped, so the next value moves one column to the left.
    Dialog two;
    two.roles({two.dialog.form().pumpingTimeLbl, two.dialog.form().finalRateLbl});
    two.dialog.pasteText(QStringLiteral("1,,2"));
    ASSERT_EQ(two.record.rows.size(), 1u);
    EXPECT_EQ(two.record.rows[0].finishTime, 1.0);
    EXPECT_EQ(two.record.rows[0].finalRate, 2.0);
}

// The concentrations are read in the units of the program's own switch (lbm per US gallon):
// an imported row turned to the other system by the switch holds the numbers of the text.
TEST(PumpingScheduleImport, ConcentrationsConvertAsTheUnitSwitchDoes) {
    struct Case {
        const char* conversion;
        // It is the opposite of the direction of the import: text in lbm per gallon is stored as
        // kg per cubic metre, so the switch back goes to field units (true).
        bool switchToFieldUnits;  // the switch that turns the imported numbers back
        double initial, final;
        const char* cell;
    };
    const Case cases[] = {
        {"convertlbmgal2kgm3Rb", true, 1.0, 2.5, "119.82643"},
        {"convertkgm32lbmgalRb", false, 119.826427, 299.5660675, "1.00000"},
    };
    for (const Case& c : cases) {
        Dialog d;
        auto& f = d.dialog.form();
        d.roles({f.pumpingTimeLbl, f.finalRateLbl, f.proppantConcStartLbl, f.proppantConcEndLbl});
        click(d.dialog.findChild<QRadioButton*>(QLatin1String(c.conversion)));
        // Twelve significant digits carry 299.5660675 into the text whole. Six would cut it to
        // 299.566, far outside the tolerance used below.
        d.dialog.pasteText(QStringLiteral("60,0.1,%1,%2").arg(c.initial, 0, 'g', 12).arg(c.final, 0, 'g', 12));
        ASSERT_EQ(d.record.rows.size(), 1u) << c.conversion;
        EXPECT_EQ(cellText(d.pane(), 0, 2), QLatin1String(c.cell)) << c.conversion;
        d.record.name = QStringLiteral("P");
        // The flag has to state the system the imported row is in now, before the switch is asked
        // for the other one. In the first case 1.0 is stored as about 119.826, the flag is false,
        // and convertTables(true) must bring back 1.0.
        d.model.useFieldUnits = !c.switchToFieldUnits;
        d.model.pumpingSchedules[d.record.name.toStdString()] = d.record;
        d.model.convertTables(c.switchToFieldUnits);
        const InjectionRate& back = d.model.pumpingSchedules["P"].rows[0];
        // The tolerance is relative, because the two cases differ in size by a factor of about
        // 120.
        EXPECT_NEAR(back.initialProppantConcentration, c.initial, 1e-9 * c.initial) << c.conversion;
        EXPECT_NEAR(back.finalProppantConcentration, c.final, 1e-9 * c.final) << c.conversion;
    }
}

// The steps share one dialog, and each relies on the rows and roles the step before it left, so
// their order matters.
TEST(PumpingScheduleImport, MalformedTextNamesItsLine) {
    Dialog d;
    auto& f = d.dialog.form();
    // With no roles on the pane there is nothing to match fields to, so the paste ends in this one
    // warning.
    click(f.pasteBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Warning"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Please drag import items to table"));
    d.roles({f.pumpingTimeLbl, f.finalRateLbl, f.fluidVolumeLbl});

    // A word in a numeric column: the line is named and nothing is taken.
    dialogs().clear();
    d.dialog.pasteText(QStringLiteral("10,0.1,1\n20,fast,2\n30,0.3,9\n"));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    // Line and column are counted from 1, and the name in brackets is the role dropped on that
    // column.
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Line 2: 'fast' in column 2 (Final Pump Rate) is not a number. Nothing was imported."));
    EXPECT_TRUE(d.record.rows.empty());
    EXPECT_EQ(d.pane()->model()->rowCount(), 0);

    // A short line in the middle asks; No keeps the rows before it.
    dialogs().clear();
    // Answers are queued before the paste, because the question is put and answered inside that
    // call.
    dialogs().answerNext(QMessageBox::No);
    d.dialog.pasteText(QStringLiteral("10,0.1,1\n20,0.2\n30,0.3,9\n"));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Error reading data"));
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Line 2: 20,0.2.\nExpecting 3 values, read 2 values. Do you want to continue?"));
    ASSERT_EQ(d.record.rows.size(), 1u);
    EXPECT_EQ(d.record.rows[0].finishTime, 10.0);
    EXPECT_EQ(d.pane()->model()->rowCount(), 1);
    click(f.resetBt);
    // Reset clears the roles along with the rows, so they must be dropped again before the next
    // paste.
    d.roles({f.pumpingTimeLbl, f.finalRateLbl, f.fluidVolumeLbl});

    // Yes takes the short line with the values it has; an empty line in the middle gives a
    // row of defaults; a short last line is dropped without a question.
    dialogs().clear();
    dialogs().answerNext(QMessageBox::Yes);
    dialogs().answerNext(QMessageBox::Yes);
    d.dialog.pasteText(QStringLiteral("10,0.1,1\n20,0.2\n\n30,0.3,9\n40\n"));
    EXPECT_EQ(dialogs().asked().size(), 2u);
    ASSERT_EQ(d.record.rows.size(), 4u);
    EXPECT_EQ(d.record.rows[1].finishTime, 20.0);
    // The missing volume is derived as if the column did not exist: 20 × 0.2 = 4.
    EXPECT_DOUBLE_EQ(d.record.rows[1].fluidVolume, 4.0);
    EXPECT_EQ(d.record.rows[2].finishTime, 0.0);
    EXPECT_EQ(d.record.rows[2].fluidVolume, 0.0);
    EXPECT_EQ(d.record.rows[3].finishTime, 30.0);
    EXPECT_EQ(d.pane()->model()->rowCount(), 4);

    // A second paste appends; Reset empties and shows every label again.
    dialogs().clear();
    d.dialog.pasteText(QStringLiteral("50,0.5,5"));
    EXPECT_EQ(d.record.rows.size(), 5u);
    click(f.resetBt);
    EXPECT_TRUE(d.record.rows.empty());
    EXPECT_TRUE(d.pane()->columnRoles.isEmpty());
    EXPECT_EQ(d.pane()->model()->rowCount(), 0);
    EXPECT_TRUE(f.pumpingTimeLbl->isVisible());
}

TEST(PumpingScheduleImport, DroppedAndChosenFilesArePasted) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("schedule.csv"));
    {
        // The inner block closes the file, which flushes it to disk before the import reads it.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
        file.write("60,0.1\n120,0.2\n");
    }
    Dialog d;
    auto& f = d.dialog.form();
    d.roles({f.pumpingTimeLbl, f.finalRateLbl});
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    d.pane()->dropFiles(&data);
    ASSERT_EQ(d.record.rows.size(), 2u);
    // 120 × 0.2 = 24, the same derivation as for pasted text.
    EXPECT_DOUBLE_EQ(d.record.rows[1].fluidVolume, 24.0);
    dialogs().answerFile(path);
    click(f.importBt);
    EXPECT_EQ(d.record.rows.size(), 4u);
    // A null path stands for a cancelled file dialog; the four rows must stay as they are.
    dialogs().answerFile(QString());
    click(f.importBt);
    EXPECT_EQ(d.record.rows.size(), 4u);
    // Two captions for three imports: the dropped file was read without a file dialog.
    EXPECT_EQ(dialogs().fileCaptions(), (QStringList{"Open File", "Open File"}));
}

TEST(PumpingScheduleImport, SaveChecksTheNameAndTheItemsDialogAddsTheSchedule) {
    ModelData model;
    PumpingSchedule existing;
    existing.name = QStringLiteral("Main");
    model.pumpingSchedules["Main"] = existing;
    EditPumpingScheduleDlg items(&model, false, nullptr);
    setuptest::showAndWait(&items);
    dialogs().clear();
    // The handler is registered before the click on generateBt, because that click does not return
    // until the modal import dialog has closed.
    whenModal<PumpingScheduleImportDlg>([](PumpingScheduleImportDlg& d) {
        auto& f = d.form();
        EXPECT_EQ(f.nameEdt->text(), QString());
        f.pumpingScheduleTableView->dropRole(f.pumpingTimeLbl);
        f.pumpingScheduleTableView->dropRole(f.finalRateLbl);
        d.pasteText(QStringLiteral("100\t0.05\n"));
        click(f.saveBt);
        typeInto(f.nameEdt, QStringLiteral("Main"));
        click(f.saveBt);
        // A refused Save leaves the dialog open with its rows, so the name can be corrected
        // without a new paste.
        EXPECT_TRUE(d.isVisible());
        // Names are compared with letter case, so "main" is free although "Main" is taken.
        typeInto(f.nameEdt, QStringLiteral("main"));
        click(f.saveBt);
    });
    click(items.form().generateBt);
    ASSERT_EQ(dialogs().asked().size(), 2u);
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("You must enter a Pumping Schedule name"));
    EXPECT_EQ(dialogs().asked()[1].title, QStringLiteral("Invalid Entry"));
    EXPECT_EQ(dialogs().asked()[1].text,
              QStringLiteral("Unable to add entry. There is another Pumping Schedule with the same name in the "
                             "database.\nPlease enter a different name or quit."));
    ASSERT_EQ(model.pumpingSchedules.count("main"), 1u);
    const PumpingSchedule& s = model.pumpingSchedules.at("main");
    EXPECT_EQ(s.fluidType, QString());
    EXPECT_EQ(s.fluidTimeStepFactor, 1.0);
    ASSERT_EQ(s.rows.size(), 1u);
    EXPECT_DOUBLE_EQ(s.rows[0].fluidVolume, 5.0);
    EXPECT_EQ(items.form().pumpingScheduleTableView->model()->rowCount(), 2);
    // The refused Save under "Main" must not have overwritten the existing schedule, which has no
    // rows.
    EXPECT_TRUE(model.pumpingSchedules.at("Main").rows.empty());

    // Cancel discards the pasted rows with the record.
    whenModal<PumpingScheduleImportDlg>([](PumpingScheduleImportDlg& d) {
        d.form().pumpingScheduleTableView->dropRole(d.form().pumpingTimeLbl);
        d.pasteText(QStringLiteral("5\n"));
        // The name is free and would pass the check, so only Cancel keeps this schedule out of the
        // model.
        typeInto(d.form().nameEdt, QStringLiteral("other"));
        click(d.form().cancelBt);
    });
    click(items.form().generateBt);
    EXPECT_EQ(model.pumpingSchedules.size(), 2u);
}

}  // namespace pumpingscheduleimport_test
