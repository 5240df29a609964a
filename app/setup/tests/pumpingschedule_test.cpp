// The pumping-schedule editors driven as a user drives them: the items dialog with its table,
// the schedule dialog with its rows and totals, the row dialog, their refusals, the import of
// schedules from another dataset, and a dataset edited here, written and read back.
#include "setuptesting.h"

#include "datasetchanges.h"
#include "editpumpingscheduledlg.h"
#include "editpumpingscheduleitem.h"
#include "pumpingscheduledlg.h"
#include "pumpingscheduleitemdlg.h"
#include "pumpingscheduleitems.h"
#include "ui_editpumpingscheduledlg.h"
#include "ui_pumpingscheduledlg.h"
#include "ui_pumpingscheduleitemdlg.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QFile>
#include <QHeaderView>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pumpingschedule_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// Relies on the names a, b and where in the function that uses it, and puts the member's name in
// the failure text. It is undefined again after the last comparison function.
#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member
// Compares the numbers exactly, without a tolerance, so a value that changes in its last digit on
// the way through a file or a field is reported.
void expectSame(const InjectionRate& a, const InjectionRate& b, const std::string& where) {
    SAME(startTime);
    SAME(finishTime);
    SAME(initialRate);
    SAME(finalRate);
    SAME(initialProppantConcentration);
    SAME(finalProppantConcentration);
    SAME(fluidVolume);
    SAME(fluidType);
    SAME(proppantType);
    SAME(proppantSize);
    SAME(stageName);
}
void expectSame(const PumpingSchedule& a, const PumpingSchedule& b, const std::string& where) {
    SAME(name);
    SAME(fluidType);
    SAME(fluidTimeStepFactor);
    // A fatal failure leaves only this function, not the calling test, but it keeps the loop below
    // from reading past the shorter list.
    ASSERT_EQ(a.rows.size(), b.rows.size()) << where;
    for (size_t i = 0; i < a.rows.size(); ++i) expectSame(a.rows[i], b.rows[i], where + " row " + std::to_string(i));
}
void expectSame(const std::map<std::string, PumpingSchedule>& a, const std::map<std::string, PumpingSchedule>& b) {
    ASSERT_EQ(a.size(), b.size());
    // Walks both maps in step with one end test, which is valid because their sizes were found
    // equal above. Both are sorted by key, so a differing key shows up as a mismatch at its
    // position.
    for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j) {
        EXPECT_EQ(i->first, j->first);
        expectSame(i->second, j->second, i->first);
    }
}
#undef SAME

// The pump time goes into finishTime, which in these editors holds the duration of a row and not a
// moment on a common clock. Start time, initial rate and the text fields keep their defaults.
InjectionRate row(double pumpTime, double finalRate, double volume, double c0 = 0, double c1 = 0) {
    InjectionRate r;
    r.finishTime = pumpTime;
    r.finalRate = finalRate;
    r.fluidVolume = volume;
    r.initialProppantConcentration = c0;
    r.finalProppantConcentration = c1;
    return r;
}

// A model with fluids, a rock and three schedules, b, A and a.
struct Fixture {
    Fixture() {
        // The map's index operator creates each entry, so key and name agree from the start. These
        // are the names offered by the dialogs' lists.
        for (const char* fluid : {"Water", "brine"}) model.fluidProperties[fluid].name = fluid;
        model.rockProperties["Sand"].name = "Sand";
        model.proppantSettings.particleDensity = 2400;
        // Inserted out of order on purpose for the checks: the map sorts them as A, a, b, which
        // are rows 0, 1 and 2 of the table.
        for (const char* name : {"b", "A", "a"}) {
            PumpingSchedule s;
            s.name = QString::fromLatin1(name);
            s.fluidType = QStringLiteral("Water");
            model.pumpingSchedules[name] = s;
        }
        // The first row gives time and rate, from which the volume follows: 100 * 0.05 = 5. The
        // second gives rate and volume, from which the time follows: 20 / 0.1 = 200. The totals
        // are therefore 300 and 25.
        model.pumpingSchedules["a"].rows = {row(100, 0.05, 0, 0, 120), row(0, 0.1, 20)};
        model.pumpingSchedules["a"].fluidTimeStepFactor = 0.25;
    }
    ModelData model;
};

// Returns the map by value, so the snapshot stays as it was while a dialog works on the model.
std::map<std::string, PumpingSchedule> copyOf(const ModelData& m) { return m.pumpingSchedules; }

// Upper case sorts before lower case, so A comes before a, and b is last. A sort that ignores case
// or follows the locale could not be relied on for this order.
TEST(PumpingScheduleItems, ListsSchedulesInByteOrderWithTheirTotals) {
    Fixture f;
    // The same stored numbers are shown under both unit settings. Only the captions and the
    // proppant volume differ, since times and fluid volumes are not converted.
    for (bool fieldUnits : {false, true}) {
        EditPumpingScheduleDlg dialog(&f.model, fieldUnits, nullptr);
        QTableView* view = dialog.form().pumpingScheduleTableView;
        ASSERT_EQ(view->model()->rowCount(), 3);
        EXPECT_EQ(cellText(view, 0, 0), QStringLiteral("A"));
        EXPECT_EQ(cellText(view, 1, 0), QStringLiteral("a"));
        EXPECT_EQ(cellText(view, 2, 0), QStringLiteral("b"));
        // In oil-field units the concentrations are lb/gal and the particle density lb/ft3: the
        // proppant volume is in barrels, as the fluid volume, with the gallons of a cubic foot.
        const QStringList a{"a", "Water", "0.25", "2", "300.00000", "25.00000", fieldUnits ? "0.93506" : "0.12500"};
        // Proppant volume is fluid volume times mean concentration over particle density: 5 * 60 /
        // 2400 = 0.125. In field units this is multiplied by about 7.4805 gallons in a cubic foot,
        // which gives 0.93506. The second row has no proppant and adds nothing.
        for (int c = 0; c < 7; ++c) EXPECT_EQ(cellText(view, 1, c), a[c]) << c;
        // Schedule A never had its factor set, so this is the default, shown without trailing
        // zeros.
        EXPECT_EQ(cellText(view, 0, 2), QStringLiteral("1"));
        EXPECT_EQ(setuptest::headerTexts(view).mid(4),
                  fieldUnits ? QStringList({"Time (min)", "Fluid Volume (bbl)", "Proppant Volume (bbl)"})
                             : QStringList({"Time (sec)", "Fluid Volume (m3)", "Proppant Volume (m3)"}));
    }
    // The density is the divisor of the proppant volume; at zero the cell has to read 0 instead of
    // an infinite or undefined number.
    f.model.proppantSettings.particleDensity = 0;
    EditPumpingScheduleDlg dialog(&f.model, false, nullptr);
    EXPECT_EQ(cellText(dialog.form().pumpingScheduleTableView, 1, 6), QStringLiteral("0.00000"));
}

TEST(PumpingScheduleItems, AddsAScheduleTypedThroughTheDialogs) {
    Fixture f;
    EditPumpingScheduleDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    // Created after the dialog is shown, so that only the edits below are counted.
    QSignalSpy datasetChanged(&DatasetChanges::instance(), &DatasetChanges::changed);
    // Filled inside the handler and checked outside, because the totals can only be read while the
    // schedule dialog is open.
    QStringList totals;
    whenModal<PumpingScheduleDlg>([&](PumpingScheduleDlg& d) {
        EXPECT_EQ(d.form().cumulativeTimeEdt->text(), QStringLiteral("0.000"));
        EXPECT_EQ(d.form().fluidTypeCb->currentText(), QString());
        // The blanks around the name are deliberate: the name is stored untrimmed, and the lookups
        // below use it with the blanks.
        typeInto(d.form().pumpingScheduleNameEdt, QStringLiteral(" Main "));
        d.form().fluidTypeCb->setCurrentIndex(d.form().fluidTypeCb->findText(QStringLiteral("brine")));
        typeInto(d.form().fluidTimeStepFactorDsb, QStringLiteral("0.5"));
        // Registered before the Add click that opens the row dialog. This handler is nested
        // because that dialog opens on top of the schedule dialog.
        whenModal<PumpingScheduleItemDlg>([](PumpingScheduleItemDlg& r) {
            typeInto(r.form().pumpTimeDsb, QStringLiteral("60"));
            typeInto(r.form().finalPumpRateDsb, QStringLiteral("0.1"));
            typeInto(r.form().startProppantConcDsb, QStringLiteral("100"));
            typeInto(r.form().endProppantConcDsb, QStringLiteral("140"));
            typeInto(r.form().proppantTypeCb, QStringLiteral("Sand"));
            // The name gel is not among the model's fluids: the row's list takes free text and
            // stores it as typed.
            typeInto(r.form().fluidTypeCb, QStringLiteral("gel"));
            typeInto(r.form().proppantSizeEdt, QStringLiteral("40/70"));
            click(r.form().saveBt);
        });
        click(d.form().pumpScheduleAddBt);
        totals << d.form().cumulativeTimeEdt->text() << d.form().cumulativeFluidVolumeEdt->text()
               << d.form().cumulativeFluidProppantEdt->text();
        click(d.form().okBt);
    });
    click(dialog.form().addBt);

    // With 60 at a final rate of 0.1 the volume is 6, and the mean concentration of 120 gives 6 *
    // 120 / 2400 = 0.3.
    EXPECT_EQ(totals, (QStringList{"60.000", "6.000", "0.300"}));
    ASSERT_EQ(f.model.pumpingSchedules.count(" Main "), 1u);
    const PumpingSchedule& s = f.model.pumpingSchedules.at(" Main ");
    EXPECT_EQ(s.name, QStringLiteral(" Main "));
    EXPECT_EQ(s.fluidType, QStringLiteral("brine"));
    EXPECT_EQ(s.fluidTimeStepFactor, 0.5);
    ASSERT_EQ(s.rows.size(), 1u);
    // The stored fluid volume stays 0: the 6 shown in the totals is calculated for display and not
    // written back to the row.
    InjectionRate expected = row(60, 0.1, 0, 100, 140);
    expected.fluidType = QStringLiteral("gel");
    expected.proppantType = QStringLiteral("Sand");
    expected.proppantSize = QStringLiteral("40/70");
    expectSame(s.rows[0], expected, "added row");
    EXPECT_EQ(datasetChanged.count(), 2) << "the row saved, then the schedule added";
    // The new schedule is the last row even though its leading blank sorts before A in the map. An
    // added row is appended, and the table is not sorted again.
    EXPECT_EQ(cellText(dialog.form().pumpingScheduleTableView, 3, 0), QStringLiteral(" Main "));
    EXPECT_TRUE(dialog.table().schedulesChanged());
}

TEST(PumpingScheduleItems, EditRenamesInPlaceAndCancelChangesNothing) {
    Fixture f;
    EditPumpingScheduleDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    QTableView* view = dialog.form().pumpingScheduleTableView;
    // Taken before the first edit, to prove that the cancelled dialog left no trace in any field
    // or row.
    const auto before = copyOf(f.model);

    // Cancel after changing every field and deleting a row.
    whenModal<PumpingScheduleDlg>([](PumpingScheduleDlg& d) {
        EXPECT_EQ(d.form().pumpingScheduleNameEdt->text(), QStringLiteral("a"));
        // The same proppant volume as in the items table, here with three decimals.
        EXPECT_EQ(d.form().cumulativeFluidProppantEdt->text(), QStringLiteral("0.125"));
        typeInto(d.form().pumpingScheduleNameEdt, QStringLiteral("renamed"));
        typeInto(d.form().fluidTimeStepFactorDsb, QStringLiteral("3"));
        setuptest::clickRow(d.form().injectionRatesTableView, 0);
        click(d.form().pumpScheduleDeleteBt);
        // Deleting the first row leaves the one whose time is calculated from its volume, 20 / 0.1
        // = 200. The totals follow at once, before anything is accepted.
        EXPECT_EQ(d.form().cumulativeTimeEdt->text(), QStringLiteral("200.000"));
        click(d.form().cancelBt);
    });
    // Double-clicks column 4 here and column 0 further down: the schedule opens from either cell.
    setuptest::doubleClickRow(view, 1, 4);
    // The deleted row is back in the comparison as well, so the dialog must work on its own copy
    // of the rows and not on those in the model.
    expectSame(copyOf(f.model), before);
    EXPECT_FALSE(dialog.table().schedulesChanged());

    // Edit a row of the schedule, then rename it.
    whenModal<PumpingScheduleDlg>([](PumpingScheduleDlg& d) {
        // The row dialog opens out of the schedule dialog, so its handler is set up from within
        // the outer one, before the double click.
        whenModal<PumpingScheduleItemDlg>([](PumpingScheduleItemDlg& r) {
            EXPECT_EQ(r.form().pumpTimeDsb->value(), 100.0);
            typeInto(r.form().pumpTimeDsb, QStringLiteral("150"));
            click(r.form().saveBt);
        });
        setuptest::doubleClickRow(d.form().injectionRatesTableView, 0);
        // The row table shows the saved value while the schedule dialog is still open.
        EXPECT_EQ(cellText(d.form().injectionRatesTableView, 0, 0), QStringLiteral("150.000"));
        typeInto(d.form().pumpingScheduleNameEdt, QStringLiteral("Z"));
        click(d.form().okBt);
    });
    setuptest::doubleClickRow(view, 1, 0);
    // A rename has to remove the old key as well as add the new one, otherwise the schedule would
    // be in the map twice.
    EXPECT_EQ(f.model.pumpingSchedules.count("a"), 0u);
    ASSERT_EQ(f.model.pumpingSchedules.count("Z"), 1u);
    const PumpingSchedule& z = f.model.pumpingSchedules.at("Z");
    EXPECT_EQ(z.name, QStringLiteral("Z"));
    EXPECT_EQ(z.rows.at(0).finishTime, 150.0);
    // The second row was not opened and must be carried over unchanged by the rename.
    EXPECT_EQ(z.rows.at(1).fluidVolume, 20.0);
    EXPECT_EQ(view->model()->rowCount(), 3);
    EXPECT_EQ(cellText(view, 1, 0), QStringLiteral("Z"));
    // The edited 150 plus the calculated 200 of the second row.
    EXPECT_EQ(cellText(view, 1, 4), QStringLiteral("350.00000"));
    EXPECT_TRUE(dialog.table().schedulesChanged());
}

// One name typed into the schedule dialog, with the reply expected to it. The texts are Latin-1
// literals and are turned into QString where they are used.
struct Refusal {
    const char* what;
    int editRow;          // the row (A, a, b) double-clicked instead of Add; -1: Add
    const char* name;     // typed into the name field
    const char* message;  // empty: accepted
};

class ScheduleNames : public ::testing::TestWithParam<Refusal> {};

// Runs one row of the table below. A refused name must leave the dialog open, show exactly one
// message and write nothing; an accepted one must close the dialog silently and reach the model
// under that name.
TEST_P(ScheduleNames, AreCheckedBeforeAnythingIsWritten) {
    const Refusal& c = GetParam();
    Fixture f;
    EditPumpingScheduleDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    const auto before = copyOf(f.model);
    // Empties the record of message boxes, so that the counts below concern this case alone.
    dialogs().clear();
    bool stayedOpen = false;
    whenModal<PumpingScheduleDlg>([&](PumpingScheduleDlg& d) {
        typeInto(d.form().pumpingScheduleNameEdt, QString::fromLatin1(c.name));
        // Changes a second field along with the name: a refusal must not let the 7 into the model,
        // and an accepted name must bring it along.
        typeInto(d.form().fluidTimeStepFactorDsb, QStringLiteral("7"));
        click(d.form().okBt);
        // Noted inside the handler, as the dialog is closed by the time the checks run.
        stayedOpen = d.isVisible();
        // After a refusal the dialog is still modal, so it has to be cancelled or the click that
        // opened it would not return.
        if (stayedOpen) click(d.form().cancelBt);
    });
    // Either action opens the same dialog, and returns once the handler has closed it.
    if (c.editRow >= 0) setuptest::doubleClickRow(dialog.form().pumpingScheduleTableView, c.editRow);
    else click(dialog.form().addBt);

    // An empty message marks a case in which the name is accepted.
    if (*c.message != '\0') {
        EXPECT_TRUE(stayedOpen) << c.what;
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Invalid Entry"));
        EXPECT_EQ(dialogs().asked().front().text, QString::fromLatin1(c.message)) << c.what;
        expectSame(copyOf(f.model), before);
        EXPECT_EQ(dialog.form().pumpingScheduleTableView->model()->rowCount(), 3);
    } else {
        EXPECT_FALSE(stayedOpen) << c.what;
        EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
        ASSERT_EQ(f.model.pumpingSchedules.count(c.name), 1u) << c.what;
        EXPECT_EQ(f.model.pumpingSchedules.at(c.name).fluidTimeStepFactor, 7.0);
    }
}

// The two paths compare names differently. Adding looks for the exact name, so B is new beside b.
// Editing ignores case and skips only the schedule being edited: b may keep its name, but a is
// refused even its own because A exists. The cases are named by their index, since GoogleTest does
// not allow blanks or punctuation in these names.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScheduleNames,
    ::testing::Values(
        Refusal{"empty name", -1, "", "You must enter a pumping schedule name"},
        Refusal{"empty name on edit", 1, "", "You must enter a pumping schedule name"},
        Refusal{"a name taken, on add", -1, "A",
                "Unable to add entry. There is another pumping schedule with the same name in the database.\n"
                "Please enter a different name or quit."},
        Refusal{"another schedule's name in other letter case, on edit", 1, "B",
                "There is another pumping schedule with the same name in the database.\n"
                "Please enter a different name or quit."},
        Refusal{"a name differing only in case is new on add", -1, "B", ""},
        Refusal{"its own name on edit", 2, "b", ""},
        Refusal{"its own name, while another differs only in case", 1, "a",
                "There is another pumping schedule with the same name in the database.\n"
                "Please enter a different name or quit."}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

// A row needs a pump time above zero, and besides that a rate or a volume; either of the two is
// enough, as the last two cases show.
TEST(PumpingScheduleRows, RefuseARowWithoutPumpTimeOrRateAndVolume) {
    struct Case {
        // Kept as text because the values are typed into the fields as a user would, not set
        // through the widgets' functions.
        const char* pumpTime;
        const char* initialRate;
        const char* volume;
        const char* message;  // empty: saved
    };
    const Case cases[] = {{"0", "1", "1", "'Pump Time' must be greater than Zero"},
                          {"10", "0", "0", "'Please enter a value for 'Pump Rate' or /Fluid Volume'"},
                          {"10", "0", "5", ""},
                          {"10", "2", "0", ""}};
    for (const Case& c : cases) {
        Fixture f;
        PumpingSchedule schedule;
        // The dialog is given the address of a local schedule, which is declared first so that it
        // outlives the dialog.
        PumpingScheduleDlg d(&f.model, false, &schedule, false, nullptr);
        setuptest::showAndWait(&d);
        dialogs().clear();
        bool stayedOpen = false;
        whenModal<PumpingScheduleItemDlg>([&](PumpingScheduleItemDlg& r) {
            typeInto(r.form().pumpTimeDsb, QString::fromLatin1(c.pumpTime));
            typeInto(r.form().initialPumpRateDsb, QString::fromLatin1(c.initialRate));
            typeInto(r.form().fluidVolumeDsb, QString::fromLatin1(c.volume));
            click(r.form().saveBt);
            stayedOpen = r.isVisible();
            // A refusal leaves the row dialog open, and only Cancel ends its modal loop.
            if (stayedOpen) click(r.form().cancelBt);
        });
        click(d.form().pumpScheduleAddBt);
        if (*c.message != '\0') {
            EXPECT_TRUE(stayedOpen);
            ASSERT_EQ(dialogs().asked().size(), 1u);
            EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Error"));
            EXPECT_EQ(dialogs().asked().front().text, QString::fromLatin1(c.message));
            // Checks the list and the table separately, so that a refused row can neither be
            // stored unseen nor be shown without being stored.
            EXPECT_TRUE(d.rowsTable().rows.empty());
            EXPECT_EQ(d.form().injectionRatesTableView->model()->rowCount(), 0);
        } else {
            EXPECT_FALSE(stayedOpen);
            // A fatal check, because the next line reads the first element.
            ASSERT_EQ(d.rowsTable().rows.size(), 1u);
            EXPECT_EQ(d.rowsTable().rows[0].finishTime, 10.0);
        }
    }
}

TEST(PumpingScheduleRows, FieldUnitsChangeCaptionsAndKeepTypedNumbers) {
    Fixture f;
    PumpingSchedule schedule;
    // The fourth argument switches this dialog to oil-field units, and the row dialog opened from
    // it takes over the setting.
    PumpingScheduleDlg d(&f.model, false, &schedule, true, nullptr);
    setuptest::showAndWait(&d);
    EXPECT_EQ(setuptest::headerTexts(d.form().injectionRatesTableView).mid(0, 2),
              (QStringList{"Pump Time(min)", "Ini. Pump Rate(Bbl/min)"}));
    QStringList captions;
    whenModal<PumpingScheduleItemDlg>([&](PumpingScheduleItemDlg& r) {
        // Read while the row dialog is open, and compared after it has closed. The four captions
        // cover time, rate, volume and concentration.
        captions << r.form().pumpTimeLbl->text() << r.form().finalPumpRateLbl->text()
                 << r.form().fluidVolumeLbl->text() << r.form().endProppantConcetrationLbl->text();
        typeInto(r.form().pumpTimeDsb, QStringLiteral("30"));
        typeInto(r.form().finalPumpRateDsb, QStringLiteral("80"));
        click(r.form().saveBt);
    });
    click(d.form().pumpScheduleAddBt);
    EXPECT_EQ(captions, (QStringList{"Pump Time (min.)", "Final pump rate (Bbl/min)", "Fluid Volume (bbl)",
                                     "End proppant concetration (lbm/gal)"}));
    ASSERT_EQ(d.rowsTable().rows.size(), 1u);
    // The typed 30 is stored as 30 and not as 1800 seconds: units are a matter of captions, and
    // the number belongs to whichever unit was shown.
    EXPECT_EQ(d.rowsTable().rows[0].finishTime, 30.0);
    EXPECT_EQ(d.rowsTable().rows[0].finalRate, 80.0);
}

// Works through the mouse and the buttons, with a gap between the two deleted rows, so that an
// index left stale by the first removal would take the wrong schedule.
TEST(PumpingScheduleItems, DeleteAndCloneTheClickedRows) {
    Fixture f;
    EditPumpingScheduleDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    QTableView* view = dialog.form().pumpingScheduleTableView;
    setuptest::clickRow(view, 0);
    setuptest::clickRow(view, 2, true);
    click(dialog.form().deleteBt);
    ASSERT_EQ(f.model.pumpingSchedules.size(), 1u);
    // Rows 0 and 2 were A and b, so a is left, and has moved up to row 0 for the next click.
    EXPECT_EQ(f.model.pumpingSchedules.begin()->first, "a");
    setuptest::clickRow(view, 0);
    click(dialog.form().cloneBt);
    EXPECT_EQ(f.model.pumpingSchedules.size(), 2u);
    EXPECT_EQ(view->model()->rowCount(), 2);
    EXPECT_TRUE(cellText(view, 1, 0).endsWith(QStringLiteral("-clone")));
    // The copy has both rows of a, not only its name and fluid.
    EXPECT_EQ(cellText(view, 1, 3), QStringLiteral("2"));
}

// A dataset file holding the given schedules, written by the dataset writer.
QString writeDataset(const QTemporaryDir& dir, const QString& name, const std::vector<PumpingSchedule>& schedules) {
    ModelData model;
    // Receives the batch settings from the loaded file, and hands them to the writer unchanged.
    BatchSimulation batch;
    const DataFileReport report =
        loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &model, batch, nullptr);
    // Not a fatal check, because GoogleTest allows those only in functions that return nothing,
    // and this one returns the path.
    EXPECT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
    // The loaded file serves as a complete dataset around the schedules. Its own schedules are
    // removed, so that the new file holds exactly those passed in, or none at all.
    model.pumpingSchedules.clear();
    for (const auto& s : schedules) model.pumpingSchedules[s.name.toStdString()] = s;
    const QString path = dir.filePath(name);
    QFile file(path);
    // The writer gets the file object unopened, and reads from the model at the given address, so
    // the schedules must be in place before it runs.
    ZvData2File writer(&model);
    EXPECT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    return path;
}

TEST(PumpingScheduleItems, ImportFromAnotherDatasetRenamesTakenNames) {
    // Deletes the folder and the files in it when the test ends.
    QTemporaryDir dir;
    PumpingSchedule a;
    a.name = QStringLiteral("A");
    a.fluidType = QStringLiteral("imported");
    a.rows = {row(5, 1, 0)};
    // Differs from a in name only; the fluid type and the row are the same.
    PumpingSchedule b = a;
    b.name = QStringLiteral("B");
    const QString both = writeDataset(dir, QStringLiteral("both.xml"), {a, b});
    const QString none = writeDataset(dir, QStringLiteral("none.xml"), {});

    Fixture f;
    // A copy and not a reference, so that it still holds the old content if the import overwrites
    // the entry.
    const PumpingSchedule oldA = f.model.pumpingSchedules.at("A");
    EditPumpingScheduleDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    QTableView* view = dialog.form().pumpingScheduleTableView;
    dialogs().clear();
    // Sets the answer to the file dialog in advance; it has to be there before the Import click
    // asks for a file.
    dialogs().answerFile(none);
    click(dialog.form().importBt);
    // A dataset without schedules is no error: nothing is added and no message appears.
    EXPECT_EQ(f.model.pumpingSchedules.size(), 3u);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();

    dialogs().answerFile(both);
    click(dialog.form().importBt);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // Three schedules from before plus the two imported. None is replaced, although the name A
    // occurs on both sides.
    ASSERT_EQ(f.model.pumpingSchedules.size(), 5u);
    expectSame(f.model.pumpingSchedules.at("A"), oldA, "kept A");
    expectSame(f.model.pumpingSchedules.at("B"), b, "imported B");
    ASSERT_EQ(view->model()->rowCount(), 5);
    // The imported schedules are appended below the three old rows in the order of their source,
    // so the renamed A is row 3 and B is row 4.
    const QString clone = cellText(view, 3, 0);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^A-\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d-clone$")).match(clone).hasMatch())
        << clone.toStdString();
    EXPECT_EQ(cellText(view, 4, 0), QStringLiteral("B"));
    ASSERT_EQ(f.model.pumpingSchedules.count(clone.toStdString()), 1u);
    // Apart from the new name the renamed schedule must equal the one in the file, since the name
    // is both a field and the key.
    PumpingSchedule expectedClone = a;
    expectedClone.name = clone;
    expectSame(f.model.pumpingSchedules.at(clone.toStdString()), expectedClone, "renamed A");
    // Importing does not set the changed mark, unlike adding, editing or cloning in the table.
    EXPECT_FALSE(dialog.table().schedulesChanged());
}

TEST(PumpingScheduleItems, AnUnreadableDatasetImportsNothing) {
    Fixture f;
    // The whole map is compared afterwards, because a file that is read halfway must not leave
    // some of its schedules behind.
    const auto before = copyOf(f.model);
    EditPumpingScheduleDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    dialogs().clear();
    const QString broken = setuptest::kernelTestData(QStringLiteral("broken_number.xml"));
    dialogs().answerFile(broken);
    click(dialog.form().importBt);
    expectSame(copyOf(f.model), before);
    // Both faults of the file go into a single box, not one box for each.
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Error"));
    // The box lists the reader's messages, which name the file, each on a line of its own.
    EXPECT_EQ(dialogs().asked().front().text,
              QStringLiteral("Error reading config file: File '%1', line 9: item 'density' holds '2,650', which is not a "
                             "number.\nFile '%1', line 37: item 'seed value' holds '12 345', which is not a whole "
                             "number.\n")
                  .arg(broken));
    EXPECT_EQ(dialog.form().pumpingScheduleTableView->model()->rowCount(), 3);

    QTemporaryDir dir;
    // Lies in a fresh temporary folder and is never created, so opening it is bound to fail.
    const QString missing = dir.filePath(QStringLiteral("missing.xml"));
    dialogs().clear();
    dialogs().answerFile(missing);
    click(dialog.form().importBt);
    expectSame(copyOf(f.model), before);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    // A file that cannot be opened is reported under a different title from one that opens but
    // holds bad values.
    EXPECT_EQ(dialogs().asked().front().title, QStringLiteral("Failure"));
}

TEST(PumpingScheduleItems, ADatasetEditedInTheDialogsReadsBackTheSame) {
    QTemporaryDir dir;
    ModelData model;
    BatchSimulation batch;
    ASSERT_FALSE(
        loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &model, batch, nullptr).failed());
    {
        // The dialog lives in a block of its own, so it is destroyed before the model is written,
        // and nothing it does on closing can be missed.
        EditPumpingScheduleDlg dialog(&model, false, nullptr);
        setuptest::showAndWait(&dialog);
        whenModal<PumpingScheduleDlg>([](PumpingScheduleDlg& d) {
            typeInto(d.form().pumpingScheduleNameEdt, QStringLiteral("Ramp up"));
            typeInto(d.form().fluidTypeCb, QStringLiteral("Water"));
            typeInto(d.form().fluidTimeStepFactorDsb, QStringLiteral("0.125"));
            // Each pass registers a handler and then clicks Add, so each row dialog finds its own
            // handler with its own pump time.
            for (const char* time : {"30", "45.5"}) {
                whenModal<PumpingScheduleItemDlg>([time](PumpingScheduleItemDlg& r) {
                    typeInto(r.form().pumpTimeDsb, QString::fromLatin1(time));
                    // The number 0.01 has no exact binary form, so the exact comparison at the end
                    // also proves that the file stores enough digits to restore it.
                    typeInto(r.form().initialPumpRateDsb, QStringLiteral("0.01"));
                    typeInto(r.form().finalPumpRateDsb, QStringLiteral("0.0625"));
                    typeInto(r.form().fluidVolumeDsb, QStringLiteral("2.5"));
                    typeInto(r.form().endProppantConcDsb, QStringLiteral("240"));
                    typeInto(r.form().fluidTypeCb, QStringLiteral("Water"));
                    typeInto(r.form().proppantTypeCb, QStringLiteral("quartz"));
                    typeInto(r.form().proppantSizeEdt, QStringLiteral("100 mesh"));
                    click(r.form().saveBt);
                });
                click(d.form().pumpScheduleAddBt);
            }
            click(d.form().okBt);
        });
        click(dialog.form().addBt);
        dialog.form().pumpingScheduleTableView->selectRow(0);
        // The copy brings a name with colons, dots and a dash into the file, besides the blank in
        // the original's name.
        click(dialog.form().cloneBt);
    }
    ASSERT_EQ(model.pumpingSchedules.size(), 2u);
    const QString path = dir.filePath(QStringLiteral("edited.xml"));
    QFile file(path);
    ZvData2File writer(&model);
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    // An empty model, so that everything compared at the end can only have come from the file.
    ModelData reread;
    BatchSimulation rereadBatch;
    const DataFileReport report = loadDataFile(path, nullptr, &reread, rereadBatch, nullptr);
    ASSERT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
    // Compares the maps in full: keys, schedule fields and both rows of each schedule.
    expectSame(reread.pumpingSchedules, model.pumpingSchedules);
}

}  // namespace pumpingschedule_test

namespace pumpingschedule_test {

TEST(PumpingScheduleItems, TheTableFollowsTheDialogsWidthUpToItsMaximumHeight) {
    Fixture f;
    EditPumpingScheduleDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    QTableView* view = dialog.form().pumpingScheduleTableView;
    // Opened wide enough for every column.
    EXPECT_GE(view->width(), view->horizontalHeader()->length() + view->verticalHeader()->width());
    // The new size is larger than the table may become in height, so width and height limits are
    // seen in one step.
    dialog.resize(900, 700);
    // A resize may take effect only after the window system has answered, so the test waits up to
    // two seconds for the width before it measures.
    setuptest::waitFor([&] { return dialog.width() == 900; }, 2000);
    // The table takes the width of 900 less 10 for the margins, but stops at its maximum height of
    // 480 although the dialog is 700 high.
    EXPECT_EQ(view->size(), QSize(890, 480));
    // The layout widget has to follow the width too: its right edge may end at most 20 short of
    // the dialog's 900.
    EXPECT_GE(dialog.form().layoutWidget->x() + dialog.form().layoutWidget->width(), 880);
}

}  // namespace pumpingschedule_test
