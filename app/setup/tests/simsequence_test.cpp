// The simulation-sequence editors driven as a user drives them: the sequence table of the
// set-up page with its template chooser, the sequence dialog with its injection phases and
// their well/stage pairs, the template table and dialog with phases made from pumping
// schedules; the check of overlapping phases, Cancel, a dataset edited here written and read
// back, and a sequence made here built into batch steps by the kernel.
#include "setuptesting.h"

#include "datasetchanges.h"
#include "historydlg.h"
#include "injectionsequencedlg.h"
#include "injectionsequenceitems.h"
#include "simsequencedlg.h"
#include "simsequenceitems.h"
#include "ui_historydlg.h"
#include "ui_injectionsequencedlg.h"
#include "ui_injectionsequencewellstagedlg.h"
#include "ui_pumpingschedule2simseqdlg.h"
#include "ui_simseqresourcesitemsdlg.h"
#include "ui_simsequencedlg.h"
#include "ui_simsequenceresourcedlg.h"
#include "ui_simsequenceselectiondlg.h"

#include "datafile/datafileload.h"
#include "datafile/zvdata2file.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"

#include <QFile>
#include <QLabel>
#include <QSet>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace simsequence_test {

using namespace voduzavavedur;
using setuptest::cellText;
using setuptest::click;
using setuptest::dialogs;
using setuptest::typeInto;
using setuptest::whenModal;

// The pumping time goes into finishTime. Schedule A also has a row with time 0 and a volume, whose
// length then follows from the rate: 20 m3 at 0.1 m3/s is 200 s, which with the first row's 100 s
// makes the 300 s the tests expect.
InjectionRate scheduleRow(double pumpTime, double finalRate, double volume) {
    InjectionRate r;
    r.finishTime = pumpTime;
    r.finalRate = finalRate;
    r.fluidVolume = volume;
    return r;
}

// Sets just the schedule name and the two times; the other members keep the record's defaults,
// such as fluid type "none" and timestep factor 1. The schedule is a plain name and need not exist
// in the model, which tests with a "deleted" schedule rely on.
InjectionSequence phase(double start, double pumping, const QString& schedule = QStringLiteral("A")) {
    InjectionSequence p;
    p.pumpingSchedule = schedule;
    p.startTime = start;
    p.pumpingTime = pumping;
    return p;
}

// Schedules A (total 300 s: 100 s, then 20 m3 at 0.1 m3/s; fluid Gel, factor 0.25) and B,
// two fluids, a borehole W1 whose segments and clusters carry stage names, one resolution
// domain and one template T.
struct Fixture {
    Fixture() {
        for (const char* fluid : {"Gel", "Water"}) model.fluidProperties[fluid].name = fluid;
        PumpingSchedule a;
        a.name = QStringLiteral("A");
        a.fluidType = QStringLiteral("Gel");
        a.fluidTimeStepFactor = 0.25;
        a.rows = {scheduleRow(100, 0.1, 0), scheduleRow(0, 0.1, 20)};
        model.pumpingSchedules["A"] = a;
        PumpingSchedule b;
        b.name = QStringLiteral("B");
        b.fluidType = QStringLiteral("Water");
        b.rows = {scheduleRow(60, 0.2, 0)};
        model.pumpingSchedules["B"] = b;
        ZvBorehole w;
        w.name = QStringLiteral("W1");
        // S1 occurs three times and S2 once, spread over segments and clusters, and the last
        // segment has no stage name. The stage list expected for W1 is exactly S1 and S2, so
        // repeats and unnamed segments must both drop out.
        w.segments.resize(3);
        w.segments[0].stageName = QStringLiteral("S1");
        w.segments[0].clusters.resize(2);
        w.segments[0].clusters[0].stageName = QStringLiteral("S2");
        w.segments[0].clusters[1].stageName = QStringLiteral("S1");
        w.segments[1].stageName = QStringLiteral("S1");
        model.boreholes.push_back(w);
        // W2 has no segments and so offers no stages. Being the second borehole, it is what index
        // 1 selects in the well box.
        ZvBorehole bare;
        bare.name = QStringLiteral("W2");
        model.boreholes.push_back(bare);
        ResolutionSpecification domain;
        domain.name = QStringLiteral("Near well");
        domain.localResolution = 20;
        model.resolutionSpecifications = {domain};
        // With these two values the grid edge of 200 cm is four times the resolution of 50 cm, and
        // 4 is the grid factor that new sequences and new templates are expected to open with.
        model.modelResolution = 50;  // cm
        model.gridEdge = 2;          // m
        SimSequence t;
        t.description = QStringLiteral("T");
        t.equilibrateTime = 42;
        t.phases = {phase(0, 300)};
        // Three domains here against one in the model, and factor 9 below against an expected 4,
        // make it visible whether a dialog took these values from the template or from the model.
        t.resolutionSpecifications.resize(3);
        t.relaxationGridFactor = 9;
        model.simSequenceTable.insert(t.description, t);
        view.resize(700, 300);
        // Cloning acts on fully selected rows, so a click on one cell has to select its whole row.
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
    }
    // Declared before the view and so destroyed after it. The items and dialogs under test are
    // given the address of this model, so a test must create them after its fixture.
    ModelData model;
    QTableView view;
};

// Answers the template chooser, then the sequence dialog that follows it.
void whenAdding(std::function<void(SimSequenceSelectionDlg&)> choose, std::function<void(SimSequenceDlg&)> edit) {
    // Both callbacks are captured by value, because they run later, while add() has its dialogs
    // open and this function has long returned.
    whenModal<SimSequenceSelectionDlg>([choose, edit](SimSequenceSelectionDlg& d) {
        // The answer for the sequence dialog is registered before choose() closes the chooser.
        // Done afterwards it could come too late, since add() goes straight on to open the second
        // dialog.
        whenModal<SimSequenceDlg>(edit);
        choose(d);
    });
}

// A set hides order and repeats, so this suits checks of which entries are offered. A check of
// their order has to read the box entry by entry into a list.
QSet<QString> itemsOf(QComboBox* box) {
    QSet<QString> out;
    for (int i = 0; i < box->count(); ++i) out.insert(box->itemText(i));
    return out;
}

// Follows one add() through four nested dialogs: chooser, sequence, phase and well/stage pair. The
// checks inside the handlers look at what each dialog proposes, those after add() at what reached
// the model and the table.
TEST(SimSequenceTable, AddsASequenceFromATemplateTypedThroughTheDialogs) {
    Fixture f;
    SimSequenceItem item(&f.model, false, nullptr);
    QPushButton up, down;
    // The buttons are handed over before populate(), which leaves them disabled while the list is
    // empty, as the check below shows.
    item.moveUpBt = &up;
    item.moveDownBt = &down;
    item.setView(&f.view);
    item.populate();
    EXPECT_FALSE(up.isEnabled());
    setuptest::showAndWait(&f.view);
    // Created after populate(), so the count at the end covers add() alone. The whole addition,
    // with its extra phase and pair, must announce itself once.
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);

    whenAdding([](SimSequenceSelectionDlg& d) {
        EXPECT_EQ(itemsOf(d.form().simSequenceCb), QSet<QString>{"T"});
        click(d.form().okBt);
    },
               [](SimSequenceDlg& d) {
        auto& w = d.form();
        // The template's values arrive under the default name, with the model's domains.
        EXPECT_EQ(w.nameEdt->text(), QStringLiteral("1"));
        EXPECT_EQ(w.equilibriumTimePhase2Dsb->value(), 42.0);
        // The template brings three domains, but the dialog works on the model's single one.
        EXPECT_EQ(d.workingDomains().size(), 1u);
        EXPECT_EQ(w.interGridFactorDsb->value(), 4.0);
        EXPECT_EQ(w.pumpTimeLbl->text(), QStringLiteral("300.000000"));
        typeInto(w.nameEdt, QStringLiteral("Frac 1"));
        click(w.elasticFlagPhase2Cbx);
        // A second phase after the template's: the dialog proposes its end as start.
        whenModal<InjectionSequenceDlg>([](InjectionSequenceDlg& p) {
            auto& q = p.form();
            // The template's phase runs from 0 to 300 s. Its end is both the proposed start and
            // the smallest one the box accepts, so an overlap with the phase before cannot be
            // entered here.
            EXPECT_EQ(q.startTimeDsb->value(), 300.0);
            EXPECT_EQ(q.startTimeDsb->minimum(), 300.0);
            q.pumpingScheduleCb->setCurrentIndex(q.pumpingScheduleCb->findText(QStringLiteral("B")));
            // Choosing a schedule only refreshes the labels that show its defaults. This button
            // copies them into the fields: B has a single row of 60 s with Water.
            click(q.applyPumpingDefaultBt);
            EXPECT_EQ(q.pumpingTimeDsb->value(), 60.0);
            EXPECT_EQ(q.fluidTypeCb->currentText(), QStringLiteral("Water"));
            whenModal<InjectionSequenceWellStageDlg>([](InjectionSequenceWellStageDlg& s) {
                EXPECT_EQ(s.form().wellNameCb->currentText(), QStringLiteral("W1"));
                EXPECT_EQ(itemsOf(s.form().stageNameCb), (QSet<QString>{"S1", "S2"}));
                // The first well is preselected but no stage is, so the stage has to be picked
                // before saving for the pair to be W1-S2.
                EXPECT_EQ(s.form().stageNameCb->currentIndex(), -1);
                s.form().stageNameCb->setCurrentIndex(s.form().stageNameCb->findText(QStringLiteral("S2")));
                click(s.form().saveBt);
            });
            click(q.wellStageAddBt);
            // The table shows the ball count only for a phase whose plugging flag is set and 0
            // otherwise, so the 12 expected in the table below needs this click as well as the
            // number.
            click(q.plugMostProducingClustersChk);
            typeInto(q.totalInjectedBallsSb, QStringLiteral("12"));
            click(q.saveBt);
        });
        // The click returns only once the phase dialog has closed, so the label and table checks
        // that follow already see the new phase. The handler for that dialog therefore had to be
        // registered first.
        click(w.timeAddBt);
        EXPECT_EQ(w.pumpTimeLbl->text(), QStringLiteral("360.000000"));
        EXPECT_EQ(cellText(w.injectionTableView, 1, 1), QStringLiteral("W1-S2"));
        EXPECT_EQ(cellText(w.injectionTableView, 1, 7), QStringLiteral("12"));
        click(w.saveBt);
    });
    // Blocks until the chooser and the sequence dialog have been answered. The handlers registered
    // above have run by the time it returns.
    item.add();

    ASSERT_EQ(f.model.simSequences.size(), 1);
    const SimSequence& s = f.model.simSequences[0];
    EXPECT_EQ(s.description, QStringLiteral("Frac 1"));
    EXPECT_EQ(s.equilibrateTime, 42.0);
    EXPECT_TRUE(s.elasticModePhase2);
    EXPECT_EQ(s.resolutionSpecifications.size(), 1u);
    EXPECT_EQ(s.relaxationGridFactor, 4.0);
    ASSERT_EQ(s.phases.size(), 2);
    const InjectionSequence& p = s.phases[1];
    EXPECT_EQ(p.pumpingSchedule, QStringLiteral("B"));
    EXPECT_EQ(p.startTime, 300.0);
    EXPECT_EQ(p.pumpingTime, 60.0);
    EXPECT_EQ(p.fluidType, QStringLiteral("Water"));
    EXPECT_EQ(p.wellStages, (QVector<QPair<QString, QString>>{{"W1", "S2"}}));
    EXPECT_TRUE(p.addPluggingBalls);
    EXPECT_EQ(p.pluggingBallCount, 12);
    EXPECT_TRUE(item.sequencesChanged);
    EXPECT_EQ(changed.count(), 1);
    // The first phase of the template has no pair.
    EXPECT_EQ(cellText(&f.view, 0, 0), QStringLiteral("Frac 1-No well-stage defined"));
    EXPECT_EQ(cellText(&f.view, 0, 1), QStringLiteral("360.000000"));
    // One row is enough to enable both buttons, although it can move neither way. They do not
    // depend on the row's position; moveUp() and moveDown() themselves ignore a move past either
    // end.
    EXPECT_TRUE(up.isEnabled());
    EXPECT_TRUE(down.isEnabled());
}

// The default name is the number of sequences plus one, not the first free name. Two sequences
// give "3"; after one is deleted the next is "2", even though a "2" is still in the list.
TEST(SimSequenceTable, CancelledDialogsChangeNothingAndTheNameCountsTheSequences) {
    Fixture f;
    // Without templates the chooser has nothing to offer, so the sequence dialog opens on a
    // default record whichever button closes the chooser.
    f.model.simSequenceTable.clear();
    f.model.simSequences = {SimSequence(), SimSequence()};
    f.model.simSequences[0].description = QStringLiteral("1");
    f.model.simSequences[1].description = QStringLiteral("2");
    SimSequenceItem item(&f.model, false, nullptr);
    item.setView(&f.view);
    item.populate();
    setuptest::showAndWait(&f.view);
    const QVector<SimSequence> before = f.model.simSequences;

    // Cancel in the chooser still opens the sequence dialog on the defaults.
    whenAdding([](SimSequenceSelectionDlg& d) {
        EXPECT_EQ(d.form().simSequenceCb->count(), 0);
        click(d.form().cancelBt);
    },
               [](SimSequenceDlg& d) {
        EXPECT_EQ(d.form().nameEdt->text(), QStringLiteral("3"));
        typeInto(d.form().nameEdt, QStringLiteral("changed"));
        click(d.form().cancelBt);
    });
    item.add();
    whenModal<SimSequenceDlg>([](SimSequenceDlg& d) {
        typeInto(d.form().nameEdt, QStringLiteral("changed"));
        // Toggles a flag that is on by default. It must still be on in the model after Cancel,
        // which shows that checkboxes, like the name, are written back only by Save.
        click(d.form().resolutionGroupApplyChk);
        click(d.form().cancelBt);
    });
    // The item does not connect itself to the double-click here, so the test does. qOverload picks
    // the editRow that takes a model index from among its overloads.
    QObject::connect(&f.view, &QAbstractItemView::doubleClicked, &item, qOverload<const QModelIndex&>(&SimSequenceItem::editRow));
    setuptest::doubleClickRow(&f.view, 1);
    ASSERT_EQ(f.model.simSequences.size(), 2);
    EXPECT_EQ(f.model.simSequences[1].description, QStringLiteral("2"));
    EXPECT_TRUE(f.model.simSequences[1].resolutionGroupActive);
    EXPECT_FALSE(item.sequencesChanged);

    // After deleting the first of two, the next default name is "2" again.
    f.view.selectRow(0);
    item.deleteSelectedRows();
    whenAdding([](SimSequenceSelectionDlg& d) { click(d.form().okBt); },
               [](SimSequenceDlg& d) { click(d.form().saveBt); });
    item.add();
    ASSERT_EQ(f.model.simSequences.size(), 2);
    // Both sequences are now called "2". Names in this list need not be unique, unlike those in
    // the template table, which is keyed by name.
    EXPECT_EQ(f.model.simSequences[0].description, QStringLiteral("2"));
    EXPECT_EQ(f.model.simSequences[1].description, QStringLiteral("2"));
    // The cell joins the name and the well/stage label with a dash. A sequence without phases has
    // an empty label, so only the dash follows the name.
    EXPECT_EQ(cellText(&f.view, 1, 0), QStringLiteral("2-"));
}

TEST(SimSequenceTable, DeleteCloneAndMoveKeepRowsAndListInStep) {
    Fixture f;
    for (const char* name : {"a", "b", "c", "d"}) {
        SimSequence s;
        s.description = QString::fromLatin1(name);
        // Only b has this flag off. Its clone can then be recognised by the "No" in column 3,
        // which shows that the new row was filled from the copied record.
        s.equilibrateActive = name[0] != 'b';
        f.model.simSequences.append(s);
    }
    SimSequenceItem item(&f.model, false, nullptr);
    item.setView(&f.view);
    item.populate();
    setuptest::showAndWait(&f.view);
    // Reads the order from the model, while the next helper reads it from the view. Comparing the
    // two after an operation shows that the table and the list were changed in the same way.
    const auto names = [&f] {
        QStringList out;
        for (const SimSequence& s : f.model.simSequences) out << s.description;
        return out;
    };
    const auto rows = [&f] {
        QStringList out;
        // These sequences have no phases, so a cell reads "a-"; dropping the last character leaves
        // the bare name.
        for (int r = 0; r < f.view.model()->rowCount(); ++r) out << cellText(&f.view, r, 0).chopped(1);
        return out;
    };
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);

    // Nothing selected: each move asks for a selection; delete still notifies.
    dialogs().clear();
    item.moveUp();
    item.moveDown();
    ASSERT_EQ(dialogs().asked().size(), 2u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Move item up"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Please select a 'Simulation Sequence' item to move up"));
    EXPECT_EQ(dialogs().asked()[1].title, QStringLiteral("Move item down"));
    item.deleteSelectedRows();
    EXPECT_EQ(changed.count(), 1);
    // The notification and this flag are independent: an empty delete emits changed() but leaves
    // the flag false, as no sequence was removed.
    EXPECT_FALSE(item.sequencesChanged);

    // Clone rows 1 and 3: the copy of 3 comes first, names kept.
    setuptest::clickRow(&f.view, 1);
    // The third argument adds the row to the selection instead of replacing it.
    setuptest::clickRow(&f.view, 3, true);
    item.cloneSelectedRows();
    EXPECT_EQ(names(), (QStringList{"a", "b", "c", "d", "d", "b"}));
    EXPECT_EQ(rows(), names());
    EXPECT_EQ(cellText(&f.view, 5, 3), QStringLiteral("No"));

    // Only the highest selected row moves; the first row does not move up.
    setuptest::clickRow(&f.view, 0);
    setuptest::clickRow(&f.view, 2, true);
    item.moveUp();
    // Rows 0 and 2 were selected. Row 2, holding c, changes places with b in row 1, and a stays
    // where it is.
    EXPECT_EQ(names(), (QStringList{"a", "c", "b", "d", "d", "b"}));
    // The current row follows the moved item, so pressing the button again would go on moving the
    // same sequence.
    EXPECT_EQ(f.view.currentIndex().row(), 1);
    setuptest::clickRow(&f.view, 0);
    // Row 0 cannot go up and row 5, the last of six, cannot go down. Both calls must leave the
    // order as it was.
    item.moveUp();
    setuptest::clickRow(&f.view, 5);
    item.moveDown();
    EXPECT_EQ(names(), (QStringList{"a", "c", "b", "d", "d", "b"}));
    setuptest::clickRow(&f.view, 0);
    item.moveDown();
    EXPECT_EQ(names(), (QStringList{"c", "a", "b", "d", "d", "b"}));
    EXPECT_EQ(rows(), names());
    EXPECT_EQ(f.view.currentIndex().row(), 1);

    setuptest::clickRow(&f.view, 0);
    setuptest::clickRow(&f.view, 2, true);
    // Rows 0 and 2 of c, a, b, d, d, b are c and b, which leaves a, d, d, b. Removing row 0 first
    // and then whatever had become row 2 would take a d instead, so the order of removal matters.
    item.deleteSelectedRows();
    EXPECT_EQ(names(), (QStringList{"a", "d", "d", "b"}));
    EXPECT_EQ(rows(), names());
    EXPECT_TRUE(item.sequencesChanged);
    QSignalSpy propertyChanged(&item, &SimSequenceItem::simSequencePropertyChanged);
    EXPECT_EQ(propertyChanged.count(), 0);
}

TEST(SimSequenceDialog, SaveRefusesOverlappingPhasesAndLeavesTheRecordAlone) {
    // One row per start time of the second phase, with a text that names the case when a check
    // fails. The last two bracket the tolerance: starting 5e-7 s early is accepted, 1e-5 s early
    // is not.
    struct Case {
        const char* what;
        double secondStart;
        bool passes;
    };
    // The first phase ends at 600 + 1200 = 1800.
    const Case cases[] = {{"starts at the end", 1800.0, true},
                          {"within the tolerance", 1800.0 - 5e-7, true},
                          {"overlaps", 1800.0 - 1e-5, false}};
    Fixture f;
    for (const Case& c : cases) {
        // Each case gets its own record, since an accepted Save writes the new name into it.
        SimSequence record;
        record.description = QStringLiteral("S");
        record.phases = {phase(600, 1200), phase(c.secondStart, 10)};
        const SimSequence before = record;
        SimSequenceDlg dialog(true, false, &f.model, &record, nullptr);
        setuptest::showAndWait(&dialog);
        // Forgets the messages of the case before, so that the counts below belong to this Save
        // alone.
        dialogs().clear();
        typeInto(dialog.form().nameEdt, QStringLiteral("renamed"));
        click(dialog.form().saveBt);
        if (c.passes) {
            EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
            EXPECT_EQ(record.description, QStringLiteral("renamed")) << c.what;
            EXPECT_TRUE(dialogs().asked().empty()) << c.what;
            continue;
        }
        // A refused Save must keep the dialog open and the record unchanged, including the name,
        // which has nothing to do with the overlap.
        EXPECT_TRUE(dialog.isVisible()) << c.what;
        EXPECT_EQ(record.description, before.description) << c.what;
        ASSERT_EQ(dialogs().asked().size(), 1u) << c.what;
        EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid Injection Sequence"));
        // The item number counts from 0 and names the earlier phase, the one whose end of 600 +
        // 1200 = 1800 s the next phase fails to respect.
        EXPECT_EQ(dialogs().asked()[0].text,
                  QStringLiteral("'Start time' must be greater or equal to 'start time' plus 'pumping time' of item 0"));
    }
}

// Checks the enabled state twice: as the constructor derives it from the record, and again after
// clicks. The Save at the end shows that a disabled field still writes its value.
TEST(SimSequenceDialog, FlagsSetTheEnabledWidgetsAndSaveStoresDisabledValues) {
    Fixture f;
    SimSequence record;
    record.resolutionGroupActive = true;
    record.relaxationGridFactorActive = true;
    record.relaxationGridFactor = 3.5;
    record.fluidNodesSearchFactor = 0.4;
    record.equilibrateActivePhase4 = true;
    record.resetPressure = true;
    record.uniformPressure = 12;
    record.saveStatePhase3 = false;
    SimSequenceDlg dialog(true, false, &f.model, &record, nullptr);
    auto& w = dialog.form();
    EXPECT_TRUE(w.interGridFactorDsb->isEnabled());
    EXPECT_TRUE(w.fluidNodeSearchDsb->isEnabled());
    EXPECT_TRUE(w.editDomainResolutionBt->isEnabled());
    EXPECT_TRUE(w.pressurePhase4Dsb->isEnabled());
    EXPECT_FALSE(w.savedStateSameNamePhase3Chk->isEnabled());
    // The record has no phases, and the total is then zero, not blank.
    EXPECT_EQ(w.pumpTimeLbl->text(), QStringLiteral("0.000000"));
    EXPECT_EQ(w.resetPressurePhase4Box->text(), QStringLiteral("Pressure (MPa)"));
    EXPECT_EQ(w.pumpTimeGb->title(), QStringLiteral("Total pump time (sec)"));

    setuptest::showAndWait(&dialog);
    // Turns the resolution group off, and the widgets listed next must go grey with it. The grid
    // factor has a flag of its own and is not among them.
    click(w.resolutionGroupApplyChk);
    for (QWidget* phaseOne : std::initializer_list<QWidget*>{w.editDomainResolutionBt, w.fluidNodeSearchDsb, w.resolutionGroupGridChk,
                                                             w.saveStatePhase1Chk, w.incrementCrackCounterBox})
        EXPECT_FALSE(phaseOne->isEnabled()) << phaseOne->objectName().toStdString();
    click(w.equilibrateModelPhase4Chk);
    EXPECT_FALSE(w.resetPressurePhase4Box->isEnabled());
    // The phase-4 rule leaves the pressure field alone.
    EXPECT_TRUE(w.pressurePhase4Dsb->isEnabled());
    click(w.saveStatePhase3Chk);
    EXPECT_TRUE(w.savedStateSameNamePhase3Chk->isEnabled());
    click(w.saveBt);
    EXPECT_FALSE(record.resolutionGroupActive);
    EXPECT_TRUE(record.relaxationGridFactorActive);
    EXPECT_EQ(record.relaxationGridFactor, 3.5);
    // The field was disabled when Save was clicked, yet its 0.4 is stored. Turning a group off
    // therefore loses none of its numbers, and turning it on again brings them back.
    EXPECT_EQ(record.fluidNodesSearchFactor, 0.4);
    EXPECT_FALSE(record.equilibrateActivePhase4);
    EXPECT_EQ(record.uniformPressure, 12.0);
    EXPECT_TRUE(record.saveStatePhase3);

    // Field units change only the texts.
    SimSequenceDlg field(false, true, &f.model, &record, nullptr);
    EXPECT_EQ(field.form().resetPressurePhase4Box->text(), QStringLiteral("Pressure (psi)"));
    EXPECT_EQ(field.form().equilibrateModelPhase2Chk->text(), QStringLiteral("Equilibrate model- Time (min)"));
    EXPECT_EQ(field.form().pumpTimeGb->title(), QStringLiteral("Total pump Time (min)"));
    EXPECT_EQ(field.form().pressurePhase4Dsb->value(), 12.0);
    // The first constructor argument decides whether Save is available; the second selects field
    // units.
    EXPECT_FALSE(field.form().saveBt->isEnabled());
}

TEST(SimSequenceDialog, WorkingCopiesReachTheRecordOnlyOnSave) {
    Fixture f;
    // The second phase starts inside the first, while the third leaves a gap. That lets the
    // start-time update show both of its outcomes.
    const QVector<InjectionSequence> phases = {phase(0, 10), phase(0, 20), phase(100, 30)};
    // The program's resolution editor stands in here as one that halves every resolution.
    SimSequenceDlg::setResolutionEditor([](ModelData*, bool, std::vector<ResolutionSpecification>* domains, QWidget*) {
        // The editor changes the list through the pointer it is given. That list must be the
        // dialog's working copy, or the halving would reach the record before Save.
        for (auto& d : *domains) d.localResolution /= 2;
        return true;
    });
    // Cancel, and a Save refused because the clone at the end starts at 0: both leave the
    // record as it was.
    for (bool save : {false, true}) {
        SimSequence record;
        record.phases = phases;
        record.resolutionSpecifications = f.model.resolutionSpecifications;
        SimSequenceDlg dialog(true, false, &f.model, &record, nullptr);
        setuptest::showAndWait(&dialog);
        dialogs().clear();
        auto& w = dialog.form();
        click(w.updateStartTimeBt);
        // The second phase started at 0, before the first one's end, and is moved to 0 + 10 = 10.
        // The third keeps its 100, which is later than 10 + 20 = 30: the update only pushes
        // overlapping starts back and does not close gaps.
        EXPECT_EQ(cellText(w.injectionTableView, 1, 3), QStringLiteral("10.000000"));
        EXPECT_EQ(cellText(w.injectionTableView, 2, 3), QStringLiteral("100.000000"));
        // The total is the latest end of a phase, 100 + 30 = 130, and not the sum of the pumping
        // times, which would be 60.
        EXPECT_EQ(w.pumpTimeLbl->text(), QStringLiteral("130.000000"));
        click(w.editDomainResolutionBt);
        EXPECT_EQ(dialog.workingDomains()[0].localResolution, 10.0);
        w.injectionTableView->selectRow(0);
        // The copy of the first phase is put at the end with its start of 0 unchanged, before the
        // end of the phase above it. That is what makes the Save in the second round fail.
        click(w.timeCloneBt);
        EXPECT_EQ(w.injectionTableView->model()->rowCount(), 4);
        click(save ? w.saveBt : w.cancelBt);
        // Cancel closes without checking the phases, so the message about the overlap appears only
        // when saving.
        EXPECT_EQ(dialogs().asked().size(), save ? 1u : 0u);
        EXPECT_EQ(record.phases.size(), 3);
        EXPECT_EQ(record.phases[1].startTime, 0.0);
        EXPECT_EQ(record.resolutionSpecifications[0].localResolution, 20.0);
    }
    // The editor is a static setting shared by all sequence dialogs in the program. It is cleared
    // here so that later tests do not inherit the halving one.
    SimSequenceDlg::setResolutionEditor({});
}

// The counterpart of the test before: the same kinds of edit, this time accepted, must all arrive
// in the record.
TEST(SimSequenceDialog, SavedPhaseListAndDomainsAfterEdits) {
    Fixture f;
    SimSequence record;
    record.phases = {phase(0, 10), phase(0, 20)};
    record.resolutionSpecifications = f.model.resolutionSpecifications;
    SimSequenceDlg::setResolutionEditor([](ModelData*, bool, std::vector<ResolutionSpecification>* domains, QWidget*) {
        for (auto& d : *domains) d.localResolution /= 2;
        return true;
    });
    SimSequenceDlg dialog(true, false, &f.model, &record, nullptr);
    setuptest::showAndWait(&dialog);
    click(dialog.form().updateStartTimeBt);
    click(dialog.form().editDomainResolutionBt);
    dialog.form().injectionTableView->selectRow(0);
    click(dialog.form().timeDeleteBt);
    // The update made the phases 0 to 10 and 10 to 30. Deleting the first leaves the other at its
    // start of 10, so the total stays at 30 although only 20 s are pumped.
    EXPECT_EQ(dialog.form().pumpTimeLbl->text(), QStringLiteral("30.000000"));
    click(dialog.form().saveBt);
    // Cleared before the ASSERT below, because a failing ASSERT leaves the test at once and would
    // keep the editor installed for the tests that follow.
    SimSequenceDlg::setResolutionEditor({});
    ASSERT_EQ(record.phases.size(), 1);
    EXPECT_EQ(record.phases[0].startTime, 10.0);
    EXPECT_EQ(record.phases[0].pumpingTime, 20.0);
    EXPECT_EQ(record.resolutionSpecifications[0].localResolution, 10.0);
}

TEST(InjectionPhases, RowsShowPairsKindTimesAndBalls) {
    Fixture f;
    InjectionSequenceItem item(&f.model, false, nullptr);
    InjectionSequence a = phase(0, 1);
    // The first pair is there twice. The label must show it once, while the record keeps all three
    // entries.
    a.wellStages = {{"W1", "S1"}, {"W1", "S1"}, {"W1", "S2"}};
    a.toughnessDominatedRegime = false;
    // The gradient option counts only together with the simplified regime. Phase a has it without
    // that regime and reads "Full Flow"; b has only the regime and reads "Simplified"; c has both.
    a.approximatePressureGradient = true;
    // A count without the plugging flag: phase a must show 0, whereas b, with the same 5 and the
    // flag set, shows 5.
    a.pluggingBallCount = 5;
    InjectionSequence b = phase(2, 3);
    b.toughnessDominatedRegime = true;
    b.addPluggingBalls = true;
    b.pluggingBallCount = 5;
    InjectionSequence c = b;
    c.approximatePressureGradient = true;
    item.injectionSequences = {a, b, c};
    item.setView(&f.view);
    item.populate();
    EXPECT_EQ(setuptest::headerTexts(&f.view),
              (QStringList{"Pumping Sched.", "Wells,Stages", "Fluid computation", "Start time (sec)", "Pumping Time(sec)",
                           "Fluid Type", "Fluid timestep factor", "Div. Balls"}));
    const QStringList labels = cellText(&f.view, 0, 1).split(QLatin1Char(','));
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()), (QSet<QString>{"W1-S1", "W1-S2"}));
    // The comparison as sets above would miss a repeated label, so the number of labels is checked
    // as well.
    EXPECT_EQ(labels.size(), 2);
    EXPECT_EQ(cellText(&f.view, 0, 2), QStringLiteral("Full Flow"));
    EXPECT_EQ(cellText(&f.view, 1, 2), QStringLiteral("Simplified"));
    EXPECT_EQ(cellText(&f.view, 2, 2), QStringLiteral("Simpl. with grad."));
    EXPECT_EQ(cellText(&f.view, 0, 3), QStringLiteral("0.000000"));
    EXPECT_EQ(cellText(&f.view, 0, 5), QStringLiteral("none"));
    EXPECT_EQ(cellText(&f.view, 0, 6), QStringLiteral("1.000000"));
    EXPECT_EQ(cellText(&f.view, 0, 7), QStringLiteral("0"));
    EXPECT_EQ(cellText(&f.view, 1, 7), QStringLiteral("5"));
    EXPECT_EQ(cellText(&f.view, 1, 1), QStringLiteral("No well-stage defined"));

    // Clone rows 0 and 2: the copy of row 2 first; without a full-row selection nothing.
    setuptest::showAndWait(&f.view);
    item.cloneSelectedRows();
    EXPECT_EQ(item.injectionSequences.size(), 3);
    setuptest::clickRow(&f.view, 0);
    setuptest::clickRow(&f.view, 2, true);
    item.cloneSelectedRows();
    ASSERT_EQ(item.injectionSequences.size(), 5);
    EXPECT_TRUE(item.injectionSequences[3].approximatePressureGradient);
    // Only phase a has pairs, so three of them at index 4 show that its copy came last. They also
    // show that a clone keeps the repeated pair that the label leaves out.
    EXPECT_EQ(item.injectionSequences[4].wellStages.size(), 3);
    EXPECT_EQ(f.view.model()->rowCount(), 5);
}

// The well/stage labels of a phase and the stages a borehole offers come in name order, each
// once, whatever order the pairs, segments and clusters hold them in.
TEST(InjectionPhases, LabelsAndStageListsComeInNameOrder) {
    Fixture f;
    const QStringList scrambled = {"S5", "S2", "S8", "S1", "S7", "S3", "S6", "S4", "S2"};
    // The expected list is derived from the scrambled one: nine entries with S2 twice become S1 to
    // S8.
    QStringList sorted = scrambled;
    sorted.removeDuplicates();
    sorted.sort();
    InjectionSequence p = phase(0, 1);
    // Most of these stages do not exist in the fixture's W1. They are labelled all the same, so
    // the label comes from the pairs alone and is not checked against the borehole.
    for (const QString& stage : scrambled) p.wellStages.append({QStringLiteral("W1"), stage});
    InjectionSequenceItem item(&f.model, false, nullptr);
    item.injectionSequences = {p};
    item.setView(&f.view);
    item.populate();
    QStringList labels;
    for (const QString& stage : sorted) labels << QStringLiteral("W1-") + stage;
    EXPECT_EQ(cellText(&f.view, 0, 1), labels.join(QLatin1Char(',')));

    ZvBorehole many;
    many.name = QStringLiteral("Many");
    many.segments.resize(2);
    // The last entry is S2, which the clusters of the other segment hold twice more. Names have to
    // be made unique across the whole borehole, not just within one segment.
    many.segments[0].stageName = scrambled.back();
    for (const QString& stage : scrambled) {
        Cluster c;
        c.stageName = stage;
        many.segments[1].clusters.push_back(c);
    }
    f.model.boreholes.push_back(many);
    InjectionSequenceWellStageDlg dialog(true, &f.model, QStringLiteral("Many"), QString(), nullptr);
    QStringList listed;
    for (int i = 0; i < dialog.form().stageNameCb->count(); ++i) listed << dialog.form().stageNameCb->itemText(i);
    EXPECT_EQ(listed, sorted);
}

TEST(InjectionPhaseDialog, DefaultsFollowTheScheduleAndTheStartCannotMoveEarlier) {
    Fixture f;
    // A record naming a deleted schedule opens blank with the defaults 0, empty, 0.
    InjectionSequence gone = phase(600, 1.234567, QStringLiteral("deleted"));
    // The record has a fluid of its own although its schedule is gone. The label for the default
    // fluid is blank all the same, because it describes the schedule and not the record.
    gone.fluidType = QStringLiteral("Gel");
    InjectionSequenceDlg dialog(true, &f.model, &gone, 1800, nullptr);
    auto& w = dialog.form();
    EXPECT_EQ(w.pumpingScheduleCb->currentIndex(), -1);
    EXPECT_EQ(w.defaultPumpingLbl->text(), QStringLiteral("0"));
    EXPECT_EQ(w.defaultFluidTypeLbl->text(), QString());
    // The record starts at 600, but the dialog was opened with 1800 as the earliest start, so the
    // box shows 1800 and Save will store it.
    EXPECT_EQ(w.startTimeDsb->value(), 1800.0);
    EXPECT_EQ(w.startTimeLbl->text(), QStringLiteral("Start time (sec)"));
    setuptest::showAndWait(&dialog);
    typeInto(w.startTimeDsb, QStringLiteral("1799"));
    // Checked as a bound: whatever the box makes of the typed 1799, the value must not fall below
    // the minimum.
    EXPECT_GE(w.startTimeDsb->value(), 1800.0);
    w.pumpingScheduleCb->setCurrentIndex(w.pumpingScheduleCb->findText(QStringLiteral("A")));
    EXPECT_EQ(w.defaultPumpingLbl->text(), QStringLiteral("300"));
    EXPECT_EQ(w.defaultFluidTypeLbl->text(), QStringLiteral("Gel"));
    EXPECT_EQ(w.defaultFluidTimeStepFactorLbl->text(), QStringLiteral("0.25"));
    click(w.simplifiedFlagCbx);
    click(w.simplifiedPresGradFlagCbx);
    // The third click turns the simplified regime off again. The gradient box goes grey but keeps
    // its check mark, so the record ends with the regime false and the gradient flag true.
    click(w.simplifiedFlagCbx);
    EXPECT_FALSE(w.simplifiedPresGradFlagCbx->isEnabled());
    click(w.saveBt);
    EXPECT_EQ(gone.pumpingSchedule, QStringLiteral("A"));
    EXPECT_EQ(gone.startTime, 1800.0);
    // The pumping time was not replaced by A's 300, since the apply button was not clicked. It is
    // rounded to the five decimals of the box, so merely opening and saving a phase turns 1.234567
    // into 1.23457.
    EXPECT_EQ(gone.pumpingTime, 1.23457);
    EXPECT_EQ(gone.fluidType, QStringLiteral("Gel"));
    EXPECT_FALSE(gone.toughnessDominatedRegime);
    EXPECT_TRUE(gone.approximatePressureGradient);

    // Without schedules: the defaults keep their texts; Apply Default sets 0, "none", 0.
    ModelData empty;
    InjectionSequence fresh;
    InjectionSequenceDlg bare(true, &empty, &fresh, 0, nullptr);
    EXPECT_EQ(bare.form().defaultPumpingLbl->text(), QStringLiteral("Default Pumping time "));
    // A value other than 0 is set first, so that the 0 checked below can only come from the apply
    // button.
    bare.form().fluidTimeStepFactorDsb->setValue(3);
    // This dialog is never shown, so the button's own click() is called; it needs no visible
    // window.
    bare.form().applyPumpingDefaultBt->click();
    EXPECT_EQ(bare.form().fluidTypeCb->currentText(), QStringLiteral("none"));
    EXPECT_EQ(bare.form().fluidTimeStepFactorDsb->value(), 0.0);
    bare.form().saveBt->click();
    EXPECT_EQ(fresh.pumpingSchedule, QString());

    // Save disabled: the pair buttons work on the copy and Cancel drops it.
    InjectionSequence locked = phase(0, 5);
    InjectionSequenceDlg readOnly(false, &f.model, &locked, 0, nullptr);
    EXPECT_FALSE(readOnly.form().saveBt->isEnabled());
    whenModal<InjectionSequenceWellStageDlg>([](InjectionSequenceWellStageDlg& s) { click(s.form().saveBt); });
    readOnly.form().wellStageAddBt->click();
    // The pair is in the dialog's working copy, although saving is disabled for this dialog. The
    // caller's record must stay without pairs after Cancel.
    EXPECT_EQ(readOnly.pairs().wellStages.size(), 1);
    readOnly.form().cancelBt->click();
    EXPECT_TRUE(locked.wellStages.isEmpty());
}

// The pair dialog is built from a well and a stage name and hands back its choice in its members
// well and stage. These three cases cover a well that no longer exists, a change of well, and a
// model without boreholes.
TEST(WellStagePairs, StagesComeFromTheChosenBoreholeAndAMissingWellOpensBlank) {
    Fixture f;
    InjectionSequenceWellStageDlg missing(true, &f.model, QStringLiteral("gone"), QStringLiteral("S1"), nullptr);
    EXPECT_EQ(missing.form().wellNameCb->currentIndex(), -1);
    // The stage list is still that of the first borehole, where S1 is found.
    EXPECT_EQ(missing.form().stageNameCb->currentText(), QStringLiteral("S1"));
    missing.form().saveBt->click();
    // The well box has no selection, so saving returns an empty well name and not that of the
    // borehole whose stages are listed.
    EXPECT_EQ(missing.well, QString());

    InjectionSequenceWellStageDlg dialog(true, &f.model, QStringLiteral("W1"), QStringLiteral("S2"), nullptr);
    EXPECT_EQ(dialog.form().stageNameCb->currentText(), QStringLiteral("S2"));
    // Changing the well refills the stage list. W2 has no stages, so the S2 the dialog was opened
    // with is dropped and an empty stage is returned.
    dialog.form().wellNameCb->setCurrentIndex(1);
    EXPECT_EQ(dialog.form().stageNameCb->count(), 0);
    dialog.form().saveBt->click();
    EXPECT_EQ(dialog.well, QStringLiteral("W2"));
    EXPECT_EQ(dialog.stage, QString());

    ModelData none;
    InjectionSequenceWellStageDlg empty(true, &none, QString(), QString(), nullptr);
    EXPECT_EQ(empty.form().wellNameCb->count(), 0);
    empty.form().saveBt->click();
    EXPECT_EQ(empty.well, QString());
    EXPECT_EQ(empty.stage, QString());
}

// Unlike the phase dialog of a sequence, this one has no apply button in use: picking a schedule
// and saving is enough for the phase to get its pumping time, fluid and factor.
TEST(SequenceTemplates, PhasesTakeTheirValuesFromTheSchedule) {
    Fixture f;
    PumpingSchedule2SimSeqItem item(&f.model, true, nullptr);
    item.injectionSequences = {phase(600, 1200, QStringLiteral("deleted"))};
    item.setView(&f.view);
    item.populate();
    // The start time is column 2 here and column 3 in the phase table of a sequence, which has the
    // well/stage pairs as an extra column.
    EXPECT_EQ(setuptest::headerTexts(&f.view)[2], QStringLiteral("Start time (min)"));
    EXPECT_EQ(setuptest::headerTexts(&f.view)[3], QStringLiteral("Pumping Time (min)"));
    setuptest::showAndWait(&f.view);
    whenModal<PumpingSchedule2SimSeqDlg>([](PumpingSchedule2SimSeqDlg& d) {
        auto& w = d.form();
        // A new phase opens on the first schedule, after the last phase.
        EXPECT_EQ(w.pumpingScheduleCb->currentText(), QStringLiteral("A"));
        // The phase already in the list ends at 600 + 1200 = 1800. Its schedule is missing, but
        // the times stored in the phase are enough to work this out.
        EXPECT_EQ(w.startTimeDsb->value(), 1800.0);
        EXPECT_EQ(w.defaultPumpingLbl->text(), QStringLiteral("300.00000"));
        EXPECT_EQ(w.defaultFluidTimeStepFactorLbl->text(), QStringLiteral("0.250000"));
        click(w.saveBt);
    });
    item.add();
    // Editing a phase whose schedule is gone selects the first schedule.
    whenModal<PumpingSchedule2SimSeqDlg>([](PumpingSchedule2SimSeqDlg& d) {
        EXPECT_EQ(d.form().pumpingScheduleCb->currentText(), QStringLiteral("A"));
        // The first phase has none before it, and the limit is its own start: it can be moved
        // later but not earlier than 600.
        EXPECT_EQ(d.form().startTimeDsb->minimum(), 600.0);
        d.form().pumpingScheduleCb->setCurrentIndex(1);
        click(d.form().saveBt);
    });
    QObject::connect(&f.view, &QAbstractItemView::doubleClicked, &item, qOverload<const QModelIndex&>(&PumpingSchedule2SimSeqItem::editRow));
    setuptest::doubleClickRow(&f.view, 0);
    ASSERT_EQ(item.injectionSequences.size(), 2);
    const InjectionSequence& added = item.injectionSequences[1];
    EXPECT_EQ(added.pumpingSchedule, QStringLiteral("A"));
    // Still 1800, although the phase before it has since been cut from 1200 s to 60 s. Editing one
    // phase does not shift the ones after it.
    EXPECT_EQ(added.startTime, 1800.0);
    EXPECT_EQ(added.pumpingTime, 300.0);
    EXPECT_EQ(added.fluidType, QStringLiteral("Gel"));
    EXPECT_EQ(added.fluidTimeStepFactor, 0.25);
    const InjectionSequence& edited = item.injectionSequences[0];
    EXPECT_EQ(edited.pumpingSchedule, QStringLiteral("B"));
    EXPECT_EQ(edited.pumpingTime, 60.0);
    EXPECT_EQ(edited.fluidType, QStringLiteral("Water"));
    EXPECT_EQ(cellText(&f.view, 0, 0), QStringLiteral("B"));
    EXPECT_EQ(cellText(&f.view, 0, 3), QStringLiteral("60.000000"));

    // Without schedules the phase keeps the record's defaults.
    ModelData empty;
    InjectionSequence fresh;
    PumpingSchedule2SimSeqDlg bare(true, &empty, &fresh, 0, nullptr);
    EXPECT_EQ(bare.form().defaultPumpingLbl->text(), QStringLiteral("Default Pumping time "));
    bare.form().saveBt->click();
    EXPECT_EQ(fresh.pumpingSchedule, QString());
    EXPECT_EQ(fresh.fluidType, QStringLiteral("none"));
    EXPECT_EQ(fresh.fluidTimeStepFactor, 1.0);
}

// The table identifies templates by the name in the first column, and the model's map is keyed by
// that name. The steps build on each other: the row added first is then renamed, cloned, and its
// clone deleted.
TEST(SequenceTemplates, TableAddsRenamesClonesAndDeletesByTheShownName) {
    Fixture f;
    SimSequenceIResourcetem item(&f.model, false, nullptr);
    item.setView(&f.view);
    item.populate();
    setuptest::showAndWait(&f.view);
    QObject::connect(&f.view, &QAbstractItemView::doubleClicked, &item, qOverload<const QModelIndex&>(&SimSequenceIResourcetem::editRow));
    EXPECT_EQ(cellText(&f.view, 0, 1), QStringLiteral("A"));
    // %L1 formats with the default locale, so the expected text uses the same decimal separator as
    // the machine that runs the test.
    EXPECT_EQ(cellText(&f.view, 0, 2), QStringLiteral("%L1").arg(300.0, 0, 'f', 6));

    // Adding under an existing name replaces that template and appends a second row.
    whenModal<SimSequenceResourceDlg>([](SimSequenceResourceDlg& d) {
        EXPECT_EQ(d.form().interGridFactorDsb->value(), 4.0);
        typeInto(d.form().nameEdt, QStringLiteral("T"));
        click(d.form().saveBt);
    });
    item.add();
    EXPECT_EQ(f.model.simSequenceTable.size(), 1);
    // The old T had one phase and three domains. No phases here and one domain below show that the
    // whole record was replaced and not merged with the old one.
    EXPECT_EQ(f.model.simSequenceTable.value(QStringLiteral("T")).phases.size(), 0);
    EXPECT_EQ(f.model.simSequenceTable.value(QStringLiteral("T")).resolutionSpecifications.size(), 1u);
    EXPECT_EQ(f.view.model()->rowCount(), 2);
    EXPECT_EQ(cellText(&f.view, 1, 1), QString());
    EXPECT_TRUE(item.resourcesChanged);

    // Renaming stores the record under its new name.
    whenModal<SimSequenceResourceDlg>([](SimSequenceResourceDlg& d) {
        typeInto(d.form().nameEdt, QStringLiteral("U"));
        click(d.form().saveBt);
    });
    setuptest::doubleClickRow(&f.view, 1);
    // The record must have moved, not been copied: T may not remain as a key beside U.
    EXPECT_EQ(f.model.simSequenceTable.keys(), QStringList{"U"});
    EXPECT_EQ(cellText(&f.view, 1, 0), QStringLiteral("U"));

    setuptest::clickRow(&f.view, 1);
    item.cloneSelectedRows();
    ASSERT_EQ(f.model.simSequenceTable.size(), 2);
    // The keys are kept sorted, and "U" sorts before any longer name that starts with it, so the
    // clone is the last key.
    const QString clone = f.model.simSequenceTable.lastKey();
    // The clone's name contains the time of day down to milliseconds, so the test can only check
    // it against a pattern.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^U-\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d-clone$")).match(clone).hasMatch())
        << clone.toStdString();
    // The key and the description inside the record must agree, since rows are matched to
    // templates by the name they show.
    EXPECT_EQ(f.model.simSequenceTable.value(clone).description, clone);
    EXPECT_EQ(cellText(&f.view, 2, 0), clone);

    // Deleting the clone's row removes exactly that template.
    QSignalSpy changed(&DatasetChanges::instance(), &DatasetChanges::changed);
    setuptest::clickRow(&f.view, 2);
    item.deleteSelectedRows();
    EXPECT_EQ(f.model.simSequenceTable.keys(), QStringList{"U"});
    EXPECT_EQ(changed.count(), 1);
}

TEST(SequenceTemplates, TheDialogKeepsTheDomainsAndNamesItsOwnFailure) {
    Fixture f;
    SimSequence t = f.model.simSequenceTable.value(QStringLiteral("T"));
    // The phases run from 0 to 100 and from 50 to 60. The overlap makes the first Save fail, and
    // the latest end belongs to the first phase, so the total below is 100 and not the last row's
    // 60.
    t.phases = {phase(0, 100), phase(50, 10)};
    SimSequenceResourceDlg dialog(true, false, &f.model, &t, nullptr);
    setuptest::showAndWait(&dialog);
    EXPECT_EQ(dialog.findChild<QWidget*>(QStringLiteral("editDomainResolutionBt")), nullptr);
    EXPECT_EQ(dialog.form().pumpTimeLbl->text(), QStringLiteral("100.000000"));
    dialogs().clear();
    click(dialog.form().saveBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid Injection Sequence in Pumping Schedule"));
    // Moves the second phase to 100, the end of the first, after which Save accepts the list.
    click(dialog.form().updateStartTimeBt);
    click(dialog.form().saveBt);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(t.phases[1].startTime, 100.0);
    // All three domains and the factor of 9 survive an edit. The model's own values are used only
    // when a template or a sequence is created.
    EXPECT_EQ(t.resolutionSpecifications.size(), 3u);
    EXPECT_EQ(t.relaxationGridFactor, 9.0);
}

TEST(SequenceTemplates, TheItemsDialogNeedsPumpingSchedules) {
    ModelData empty;
    dialogs().clear();
    {
        // The constructor itself shows the message and leaves hasPumpingSchedules false, which a
        // caller has to check before running the dialog.
        SimSeqResourcesItemsDlg dialog(&empty, false, nullptr);
        EXPECT_FALSE(dialog.hasPumpingSchedules);
    }
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Unable to open Simulation Sequence Resource Dialog"));
    EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("You must populate the model with 'Pumping Schedule' resources"));
    Fixture f;
    SimSeqResourcesItemsDlg dialog(&f.model, false, nullptr);
    ASSERT_TRUE(dialog.hasPumpingSchedules);
    EXPECT_EQ(dialog.form().simSequenceresourceTableView->model()->rowCount(), 1);
}

TEST(SequenceTemplates, ImportFromAnotherDatasetRenamesTakenNames) {
    QTemporaryDir dir;
    ModelData source;
    BatchSimulation batch;
    ASSERT_FALSE(loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &source, batch, nullptr).failed());
    // The reader also offers a file's sequences as templates, so any left here would turn up as
    // extra entries in the import.
    source.simSequences.clear();
    source.simSequenceTable.clear();
    for (const char* name : {"T", "V"}) {
        SimSequence t;
        t.description = QString::fromLatin1(name);
        // The times 11 and 22 differ from the 42 of the fixture's T, so each template can be
        // traced to its origin after the import.
        t.equilibrateTime = name[0] == 'T' ? 11 : 22;
        source.simSequenceTable.insert(t.description, t);
    }
    const QString path = dir.filePath(QStringLiteral("templates.xml"));
    {
        // The file object lives only in this block and is closed at its end, before the import
        // opens the same path.
        QFile file(path);
        ZvData2File writer(&source);
        ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    }
    Fixture f;
    SimSeqResourcesItemsDlg dialog(&f.model, false, nullptr);
    setuptest::showAndWait(&dialog);
    dialogs().clear();
    // The answer for the file chooser has to be waiting before the click, because the chooser
    // opens during it.
    dialogs().answerFile(path);
    click(dialog.form().importBt);
    EXPECT_TRUE(dialogs().asked().empty()) << dialogs().transcript().toStdString();
    // The model's own T stays; the imported T is stored under a clone name, V as it is.
    ASSERT_EQ(f.model.simSequenceTable.size(), 3);
    EXPECT_EQ(f.model.simSequenceTable.value(QStringLiteral("T")).equilibrateTime, 42.0);
    EXPECT_EQ(f.model.simSequenceTable.value(QStringLiteral("V")).equilibrateTime, 22.0);
    // "T" sorts before "T-" with anything after it, and both sort before "V", so the clone is the
    // second of the three keys.
    const QString clone = f.model.simSequenceTable.firstKey() == QStringLiteral("T")
                              ? f.model.simSequenceTable.keys()[1]
                              : f.model.simSequenceTable.firstKey();
    EXPECT_TRUE(clone.startsWith(QStringLiteral("T-")) && clone.endsWith(QStringLiteral("-clone"))) << clone.toStdString();
    EXPECT_EQ(f.model.simSequenceTable.value(clone).description, clone);
    EXPECT_EQ(f.model.simSequenceTable.value(clone).equilibrateTime, 11.0);
    auto* table = dialog.form().simSequenceresourceTableView;
    ASSERT_EQ(table->model()->rowCount(), 3);
    EXPECT_EQ(cellText(table, 1, 0), clone);
    EXPECT_EQ(cellText(table, 2, 0), QStringLiteral("V"));
}

// ---- the whole road: a dataset edited here, written, read back, and built by the kernel ----

#define SAME(member) EXPECT_EQ(a.member, b.member) << where << ": " #member
// Uses EXPECT for each member, so one run reports every difference and not just the first. The
// text in where tells which record and phase a failure belongs to.
void expectSame(const InjectionSequence& a, const InjectionSequence& b, const std::string& where) {
    SAME(wellStages);
    SAME(pumpingSchedule);
    SAME(fluidType);
    SAME(fluidTimeStepFactor);
    SAME(startTime);
    SAME(pumpingTime);
    SAME(toughnessDominatedRegime);
    SAME(approximatePressureGradient);
    SAME(addPluggingBalls);
    SAME(pluggingBallCount);
}
void expectSame(const SimSequence& a, const SimSequence& b, const std::string& where) {
    SAME(description);
    SAME(resetSubGrid);
    SAME(saveStatePhase3);
    SAME(saveStateProjectNamePhase3);
    SAME(saveStateResultsFilePhase3);
    SAME(resolutionGroupActive);
    SAME(relaxationGridFactorActive);
    SAME(fluidNodesSearchFactor);
    SAME(relaxationGridFactor);
    SAME(incrementCrackCounter);
    SAME(saveStatePhase1);
    SAME(saveStateProjectNamePhase1);
    SAME(saveStateResultsFilePhase1);
    SAME(equilibrateActive);
    SAME(elasticModePhase2);
    SAME(equilibrateTime);
    SAME(resetNodeDisplacement);
    SAME(saveStatePhase2);
    SAME(saveStateProjectNamePhase2);
    SAME(saveStateResultsFilePhase2);
    SAME(resetSubGridPhase2);
    SAME(equilibrateActivePhase4);
    SAME(elasticModePhase4);
    SAME(equilibrateTimePhase4);
    SAME(resetNodeDisplacementPhase4);
    SAME(resetPressure);
    SAME(uniformPressure);
    SAME(saveStatePhase4);
    SAME(saveStateProjectNamePhase4);
    SAME(saveStateResultsFilePhase4);
    SAME(allowApertureChange);
    SAME(resetSubGridPhase4);
    // The sizes are asserted before the loops index both lists. A failing ASSERT leaves only this
    // function, so the calling test goes on with its remaining checks.
    ASSERT_EQ(a.resolutionSpecifications.size(), b.resolutionSpecifications.size()) << where;
    for (std::size_t i = 0; i < a.resolutionSpecifications.size(); ++i) {
        EXPECT_EQ(a.resolutionSpecifications[i].name, b.resolutionSpecifications[i].name) << where;
        EXPECT_EQ(a.resolutionSpecifications[i].localResolution, b.resolutionSpecifications[i].localResolution) << where;
    }
    ASSERT_EQ(a.phases.size(), b.phases.size()) << where;
    for (qsizetype i = 0; i < a.phases.size(); ++i) expectSame(a.phases[i], b.phases[i], where + " phase " + std::to_string(i));
}
#undef SAME

// Builds, through the dialogs only, a sequence with two phases into W1 of the small cube.
void editSequence(ModelData& model) {
    SimSequenceItem item(&model, false, nullptr);
    QTableView view;
    item.setView(&view);
    item.populate();
    // Cancelling the chooser starts from a default record, so what the sequence contains comes
    // from the entries below and from those defaults.
    whenAdding([](SimSequenceSelectionDlg& d) { click(d.form().cancelBt); },
               [](SimSequenceDlg& d) {
        auto& w = d.form();
        typeInto(w.nameEdt, QStringLiteral("Main"));
        // The resolution group is on by default, so this click turns it off.
        click(w.resolutionGroupApplyChk);
        typeInto(w.equilibriumTimePhase2Dsb, QStringLiteral("5"));
        click(w.elasticFlagPhase2Cbx);
        click(w.resetPressurePhase4Box);
        typeInto(w.pressurePhase4Dsb, QStringLiteral("2"));
        typeInto(w.equilibriumTimePhase4Dsb, QStringLiteral("7.5"));
        click(w.saveStateResultsFilePhase4Chk);
        for (const char* schedule : {"A", "B"}) {
            // The handler is registered anew in each round, directly before the click that opens
            // the dialog. In the second round the dialog proposes the end of A's phase, 300 s, as
            // the start, so the two phases do not overlap.
            whenModal<InjectionSequenceDlg>([schedule](InjectionSequenceDlg& p) {
                auto& q = p.form();
                q.pumpingScheduleCb->setCurrentIndex(q.pumpingScheduleCb->findText(QString::fromLatin1(schedule)));
                click(q.applyPumpingDefaultBt);
                whenModal<InjectionSequenceWellStageDlg>([](InjectionSequenceWellStageDlg& s) {
                    s.form().stageNameCb->setCurrentIndex(s.form().stageNameCb->findText(QStringLiteral("S1")));
                    click(s.form().saveBt);
                });
                click(q.wellStageAddBt);
                click(q.saveBt);
            });
            click(w.timeAddBt);
        }
        click(w.saveBt);
    });
    item.add();
}

TEST(SimSequenceDataset, SequencesAndTemplatesEditedHereReadBackTheSame) {
    QTemporaryDir dir;
    Fixture f;
    ModelData& model = f.model;
    // Removes the fixture's T, so that the table holds nothing but the template made through the
    // dialog below.
    model.simSequenceTable.clear();
    editSequence(model);
    {
        SimSeqResourcesItemsDlg dialog(&model, false, nullptr);
        setuptest::showAndWait(&dialog);
        whenModal<SimSequenceResourceDlg>([](SimSequenceResourceDlg& d) {
            typeInto(d.form().nameEdt, QStringLiteral("Template"));
            whenModal<PumpingSchedule2SimSeqDlg>([](PumpingSchedule2SimSeqDlg& p) {
                click(p.form().simplifiedFlagCbx);
                click(p.form().saveBt);
            });
            click(d.form().pumpingScheduleAddBt);
            click(d.form().saveBt);
        });
        click(dialog.form().addBt);
    }
    ASSERT_EQ(model.simSequences.size(), 1);
    ASSERT_EQ(model.simSequenceTable.size(), 1);
    // Two histories through their dialog: a point velocity and a named stimulated area by layer.
    {
        // The index -1 opens the dialog for a new history; after both saves the model holds two.
        HistoryDlg velocity(true, &model, -1, nullptr);
        setuptest::showAndWait(&velocity);
        click(velocity.form().historyYDirectionRbt);
        typeInto(velocity.form().historyRefEastEdt, QStringLiteral("12.5"));
        // Exponent notation must be understood as -1000. The third coordinate is not typed and
        // stays 0, which gives the point (12.5, 0, -1000) checked further down.
        typeInto(velocity.form().historyRefUpEdt, QStringLiteral("-1e3"));
        click(velocity.form().historySaveBt);
        HistoryDlg area(true, &model, -1, nullptr);
        setuptest::showAndWait(&area);
        click(area.form().historystimulatedAreaTotalRbt);
        click(area.form().saProppedRbt);
        click(area.form().saByLayerChb);
        typeInto(area.form().historyNameTxt, QStringLiteral("SRV"));
        click(area.form().historySaveBt);
    }
    ASSERT_EQ(model.histories.size(), 2u);

    // The small cube supplies the pages the writer needs; the records edited here join it.
    ModelData cube;
    BatchSimulation batch;
    ASSERT_FALSE(loadDataFile(setuptest::kernelTestData(QStringLiteral("smallcube.xml")), nullptr, &cube, batch, nullptr).failed());
    // Sequences refer to schedules, wells and stages by name only, so the records they name have
    // to be copied along with them.
    cube.pumpingSchedules = model.pumpingSchedules;
    cube.boreholes = model.boreholes;
    cube.resolutionSpecifications = model.resolutionSpecifications;
    cube.simSequences = model.simSequences;
    cube.simSequenceTable = model.simSequenceTable;
    cube.histories = model.histories;
    const QString path = dir.filePath(QStringLiteral("sequences.xml"));
    QFile file(path);
    ZvData2File writer(&cube);
    ASSERT_TRUE(writer.writeBd(&file, batch, nullptr)) << writer.errorString().toStdString();
    ModelData reread;
    BatchSimulation rereadBatch;
    const DataFileReport report = loadDataFile(path, nullptr, &reread, rereadBatch, nullptr);
    ASSERT_FALSE(report.failed()) << report.errors.join(QLatin1Char('\n')).toStdString();
    ASSERT_EQ(reread.simSequences.size(), 1);
    // The record read back comes first, so in a failure message the first value is the one from
    // the file.
    expectSame(reread.simSequences[0], cube.simSequences[0], "sequence");
    ASSERT_EQ(reread.histories.size(), cube.histories.size());
    for (std::size_t i = 0; i < cube.histories.size(); ++i) {
        const History& a = reread.histories[i];
        const History& b = cube.histories[i];
        EXPECT_EQ(a.type, b.type) << i;
        EXPECT_EQ(a.name, b.name) << i;
        EXPECT_EQ(a.referencePoint, b.referencePoint) << i;
        EXPECT_EQ(a.clusterIndex, b.clusterIndex) << i;
        EXPECT_EQ(a.stageName, b.stageName) << i;
        EXPECT_EQ(a.stimulatedAreaType, b.stimulatedAreaType) << i;
        EXPECT_EQ(a.stimulatedAreaLayer, b.stimulatedAreaLayer) << i;
        EXPECT_EQ(a.accumulateByLayer, b.accumulateByLayer) << i;
        EXPECT_EQ(a.includePreExistingJoints, b.includePreExistingJoints) << i;
        EXPECT_EQ(a.macrocrackAreaMethod, b.macrocrackAreaMethod) << i;
    }
    // Comparing both sides alone would also pass if the dialog had stored the wrong values. These
    // checks tie the histories to what was typed.
    EXPECT_EQ(cube.histories[0].type, History::YVelocity);
    EXPECT_EQ(cube.histories[0].referencePoint, kavoro::DVect(12.5, 0, -1000));
    EXPECT_EQ(cube.histories[1].stimulatedAreaType, 1);
    EXPECT_TRUE(cube.histories[1].accumulateByLayer);
    // The reader also offers the page's sequences as templates; the template made here is
    // read back as it was written.
    // A template's resolution domains are not kept in the data file: a sequence made from a
    // template takes the model's domains anyway.
    ASSERT_TRUE(reread.simSequenceTable.contains(QStringLiteral("Template")));
    // A copy, so clearing its domains for the comparison leaves the record in the model as it was.
    SimSequence written = cube.simSequenceTable.first();
    EXPECT_EQ(written.resolutionSpecifications.size(), 1u);
    written.resolutionSpecifications.clear();
    expectSame(reread.simSequenceTable.value(QStringLiteral("Template")), written, "template");
}

TEST(SimSequenceDataset, TheKernelBuildsASequenceMadeInTheEditors) {
    Fixture f;
    ModelData& model = f.model;
    editSequence(model);
    ASSERT_EQ(model.simSequences.size(), 1);
    const SimSequence& s = model.simSequences[0];
    // The result -1 means that no phase overlaps the one before it.
    EXPECT_EQ(Kernel::validateInjectionSequence(s.phases), -1);
    auto kernel = std::make_unique<Kernel>();
    BatchSimulation batch;
    QSet<QString> wells;
    QStringList messages, errors;
    ASSERT_TRUE(kernel->buildSimulationSequence(&model, batch, wells, false, messages, errors, model.simSequences))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join(QLatin1Char('\n')).toStdString();
    // The set is filled with the wells the sequence injects into. W2 is in the model but in no
    // phase, so it must not appear.
    EXPECT_EQ(wells, QSet<QString>{"W1"});
    // The two phases pumped their schedules' rows into W1, one after the other.
    const ZvBorehole& w1 = model.boreholes[0];
    // A gives two rows and B one, which puts B's row at index 2, the one examined below.
    ASSERT_GE(w1.injectionRates.size(), 3u);
    // The schedules name no stage; the S1 on each rate comes from the well/stage pair of its
    // phase.
    for (const InjectionRate& r : w1.injectionRates) EXPECT_EQ(r.stageName, QStringLiteral("S1"));
    // Schedule B's row runs after schedule A's 300 s.
    EXPECT_EQ(w1.injectionRates[2].finishTime - w1.injectionRates[2].startTime, 60.0);
    EXPECT_FALSE(batch.items.empty());
    EXPECT_TRUE(messages.join(QLatin1Char('\n')).contains(QStringLiteral("Main"))) << messages.join(QLatin1Char('\n')).toStdString();
}

}  // namespace simsequence_test
