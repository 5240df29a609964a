// The completion and pumping variants of a study, driven through the study dialog: the
// stage-design files with their entries and entry dialog, the simulation-sequence files with
// their sequence table, and the merge files they are written to and read back from.

#include "studytesting.h"

#include "param0designs.h"
#include "parametricstudydlg.h"
#include "setuppictures.h"
#include "simsequencedlg.h"
#include "simsequenceitems.h"
#include "ui_simsequenceselectiondlg.h"
#include "ui_param0simsequencedlg.h"
#include "ui_simsequencedlg.h"
#include "ui_param0stagedesigndlg.h"
#include "ui_param0wellstagedesigndlg.h"
#include "ui_parametricstudydlg.h"

#include <QDir>
#include <QIcon>
#include <QImage>
#include <QFileInfo>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

namespace param0designs_test {

using namespace setuptest;
using namespace voduzavavedur;

StageMeasureDepth stage(const char* name, const char* design, double depth) {
    StageMeasureDepth s;
    s.stageName = QString::fromLatin1(name);
    s.stageDesignName = QString::fromLatin1(design);
    s.measuredDepth = depth;
    return s;
}

SimSequence sequence(const char* name, std::initializer_list<std::pair<const char*, const char*>> wellStages,
                     double start, double pumping) {
    SimSequence s;
    s.description = QString::fromLatin1(name);
    // Without well stages no phase is made, and the start and pumping times are dropped. A
    // sequence with a phase but no well stage has to be emptied afterwards by the caller.
    if (wellStages.size() > 0) {
        InjectionSequence phase;
        for (const auto& [well, st] : wellStages) phase.wellStages.append({QString::fromLatin1(well), QString::fromLatin1(st)});
        phase.startTime = start;
        phase.pumpingTime = pumping;
        s.phases.append(phase);
    }
    return s;
}

// The texts of one row across all columns, so that a test can compare a row in one expectation and
// see every differing cell.
QStringList rowOf(QAbstractItemView* view, int row) {
    QStringList cells;
    for (int c = 0; c < view->model()->columnCount(); ++c) cells << cellText(view, row, c);
    return cells;
}

// The cube dataset with two boreholes, a trajectory of three stages, stage designs B and A,
// and three simulation sequences of its own.
class Designs : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(studytest::load(r, studytest::cubeWithStep("0.0001")));
        for (const char* name : {"A", "B"}) {
            // The boreholes A and B are what the dialogs offer by name; the stages come from the
            // trajectory W1, which is a separate record.
            ZvBorehole b;
            b.name = QString::fromLatin1(name);
            r.model.boreholes.push_back(b);
        }
        // Three stages with falling depths, of which S1 and S3 share the design D1. The tests
        // count on both the order and the depths.
        r.model.wellGeometries["W1"].stages = {stage("S1", "D1", 1000), stage("S2", "D2", 950), stage("S3", "D1", 900)};
        StageDesign d1;
        d1.name = "D1";
        d1.clusterDesignName = "CD";
        // The numbers of the design differ from each other, so that two swapped columns of the
        // entry table would show.
        d1.clusterCount = 4;
        d1.clusterSpacing = 12.5;
        d1.resolutionDomain.localResolution = 20;
        d1.resolutionDomain.length = 60;
        d1.resolutionDomain.thickness = 30;
        d1.resolutionDomain.width = 40;
        r.model.stageDesigns.insert(QStringLiteral("D1"), d1);
        // A copy of D1 that differs in its name and in the switch for variable resolution.
        StageDesign d2 = d1;
        d2.name = "D2";
        d2.installVariableResolution = false;
        r.model.stageDesigns.insert(QStringLiteral("D2"), d2);
        // m1 has one phase and shows as "m1-A-S1"; m2 and m3 have none and show as "m2-" and
        // "m3-".
        r.model.simSequences = {sequence("m1", {{"A", "S1"}}, 0, 60), sequence("m2", {}, 0, 0), sequence("m3", {}, 0, 0)};
        dialogs().clear();
    }
    ParametricStudyDlg& open() {
        // The study dialog works on the records through these pointers, so what its editors save
        // can be read from r. Files that a test wants listed at the start are put into the study
        // before open().
        dlg = std::make_unique<ParametricStudyDlg>(QDir(folder.path()).filePath(QStringLiteral("cube.xml")), &r.model,
                                                   &r.batch, &r.study);
        showAndWait(dlg.get());
        return *dlg;
    }
    Ui::ParametricStudyDlgClass& ui() { return dlg->form(); }
    // A reference into the study itself and not a copy: tests use it both to plant files and to
    // see what was saved. Appending may move the elements, so references to single files should
    // not be kept across it.
    QVector<Param0StageDesign>& stageFiles() { return r.study.ppSetup().param0StageDesigns(); }
    QVector<Param0SimSequence>& sequenceFiles() { return r.study.ppSetup().param0SimSequences(); }

    QTemporaryDir folder;
    studytest::Records r;
    // Last member, hence destroyed first, while the records it points to still exist.
    std::unique_ptr<ParametricStudyDlg> dlg;
};

// Builds a file from pairs of borehole name and stage; an empty list gives a file with an id and
// no entries.
Param0StageDesign stageFile(const char* id, std::initializer_list<std::pair<const char*, StageMeasureDepth>> entries) {
    Param0StageDesign f;
    f.setFileId(QString::fromLatin1(id));
    for (const auto& [borehole, s] : entries) {
        Param0BoreholeStageDesign e;
        e.setBoreholeName(QString::fromLatin1(borehole));
        e.stageMeasureDepth() = s;
        f.boreholeStageDesign().append(e);
    }
    return f;
}

TEST_F(Designs, StageDesignFilesAreListedWithBoreholesStagesAndTop) {
    stageFiles() = {stageFile("7", {{"A", stage("S1", "D1", 1000)}, {"A", stage("S2", "D2", 950)}}), stageFile("8", {})};
    open();
    QTableView* v = ui().stageDesignTableView;
    EXPECT_EQ(headerTexts(v), QStringList({"File ID", "Borehole name", "Stage Name-Design", "Top"}));
    // The borehole is named once although two entries use it, while the stages are joined by
    // commas. A file without entries shows 0 as its top.
    EXPECT_EQ(rowOf(v, 0), QStringList({"7", "A", "S1-D1,S2-D2", "1000"}));
    EXPECT_EQ(rowOf(v, 1), QStringList({"8", "", "", "0"}));
    EXPECT_TRUE(ui().stageDesignAddBt->isEnabled());
}

// A new file: its proposed id, stages taken over twice from the trajectory, slid, then saved.
TEST_F(Designs, ANewStageDesignFileTakesStagesFromATrajectoryAndSlidesThem) {
    open();
    // The handler is set before the click on Add further down, because that click does not return
    // until the editor is closed.
    whenModal<Param0StageDesignDlg>([](Param0StageDesignDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Stage Design - File Dialog"));
        EXPECT_EQ(u.fileIDEdt->text(), QStringLiteral("1"));
        EXPECT_EQ(u.boreholesCb->currentText(), QStringLiteral("A"));
        EXPECT_EQ(u.slideMeasureDepthLbl->text(), QStringLiteral("meters"));
        EXPECT_TRUE(u.getStageDesignBt->isEnabled());
        click(u.getStageDesignBt);
        // A second click appends the three stages again instead of replacing them, which makes 6
        // rows.
        click(u.getStageDesignBt);
        QTableView* v = u.param0wellStageDesignTableView;
        ASSERT_EQ(v->model()->rowCount(), 6);
        EXPECT_EQ(headerTexts(v)[3], QStringLiteral("Measuerd Depth (m)"));
        // Row 1 is S2 with the design D2; its cluster and resolution values are those copied from
        // D1 in SetUp().
        EXPECT_EQ(rowOf(v, 1), QStringList({"A", "S2", "D2", "950.000", "CD", "4", "12.500", "no", "20.000", "60.000",
                                           "30.000", "no", "40.000"}));
        // Sliding by 0, or with nothing selected, changes nothing.
        typeInto(u.slideMeasureDepthDsb, QStringLiteral("-50"));
        // Nothing is selected yet, so the -50 has no row to act on.
        click(u.stagesSlideBt);
        EXPECT_EQ(cellText(v, 0, 3), QStringLiteral("1000.000"));
        clickRow(v, 0);
        // The true adds row 2 to the selection and keeps row 0. Row 1 between them stays
        // unselected, to show that sliding does not fill the gap.
        clickRow(v, 2, true);
        typeInto(u.slideMeasureDepthDsb, QStringLiteral("0"));
        click(u.stagesSlideBt);
        EXPECT_EQ(cellText(v, 0, 3), QStringLiteral("1000.000"));
        typeInto(u.slideMeasureDepthDsb, QStringLiteral("-50"));
        // The selection has survived the slide by 0, so the same two rows move: 1000 - 50 = 950
        // and 900 - 50 = 850. Row 1 shows 950 because that is its own depth.
        click(u.stagesSlideBt);
        EXPECT_EQ(cellText(v, 0, 3), QStringLiteral("950.000"));
        EXPECT_EQ(cellText(v, 1, 3), QStringLiteral("950.000"));
        EXPECT_EQ(cellText(v, 2, 3), QStringLiteral("850.000"));
        typeInto(u.fileIDEdt, QStringLiteral("base"));
        click(u.saveBt);
    });
    click(ui().stageDesignAddBt);
    ASSERT_EQ(stageFiles().size(), 1);
    const Param0StageDesign& f = stageFiles()[0];
    EXPECT_EQ(f.fileId(), QStringLiteral("base"));
    ASSERT_EQ(f.boreholeStageDesign().size(), 6);
    // Entry 2 carries the slid depth into the saved file; entry 5 is the last of the second copy.
    EXPECT_EQ(f.boreholeStageDesign()[2].stageMeasureDepth().measuredDepth, 850.0);
    EXPECT_EQ(f.boreholeStageDesign()[5].stageMeasureDepth().stageName, QStringLiteral("S3"));
    EXPECT_EQ(rowOf(ui().stageDesignTableView, 0)[1], QStringLiteral("A"));

    // Cancel after changes leaves the file as it was.
    whenModal<Param0StageDesignDlg>([](Param0StageDesignDlg& d) {
        clickRow(d.form().param0wellStageDesignTableView, 0);
        // The row disappears from the editor's table, which goes from 6 to 5, while the stored
        // file must still have 6 after Cancel.
        click(d.form().stagesDeleteBt);
        EXPECT_EQ(d.form().param0wellStageDesignTableView->model()->rowCount(), 5);
        click(d.form().cancelButton);
    });
    doubleClickRow(ui().stageDesignTableView, 0);
    EXPECT_EQ(stageFiles()[0].boreholeStageDesign().size(), 6);
}

TEST_F(Designs, StageDesignFilesCloneWithTheNextIdsAndADeletedIdIsProposedAgain) {
    stageFiles() = {stageFile("1", {}), stageFile("2", {{"B", stage("S", "D1", 5)}}), stageFile("3", {})};
    open();
    clickRow(ui().stageDesignTableView, 0);
    // Rows 0 and 2 are selected, leaving out the middle file, so two clones are expected.
    clickRow(ui().stageDesignTableView, 2, true);
    click(ui().stageDesignCloneItemsBt);
    ASSERT_EQ(stageFiles().size(), 5);
    // The clones are appended at the end and numbered onwards from the three files, not named
    // after the ids 1 and 3 of their sources.
    EXPECT_EQ(stageFiles()[3].fileId(), QStringLiteral("4"));
    EXPECT_EQ(stageFiles()[4].fileId(), QStringLiteral("5"));
    clickRow(ui().stageDesignTableView, 0);
    click(ui().stageDesignDeleteBt);
    EXPECT_EQ(stageFiles()[0].fileId(), QStringLiteral("2"));
    whenModal<Param0StageDesignDlg>([](Param0StageDesignDlg& d) {
        EXPECT_EQ(d.form().fileIDEdt->text(), QStringLiteral("5"));
        click(d.form().cancelButton);
    });
    click(ui().stageDesignAddBt);
    // Five files less the deleted one; the cancelled editor adds none.
    EXPECT_EQ(stageFiles().size(), 4);
    EXPECT_EQ(ui().stageDesignTableView->model()->rowCount(), 4);
}

// The entry dialog: its preselection, its three refusals, and a depth brought into its range.
TEST_F(Designs, TheEntryDialogChecksBoreholeStageAndDesignAndShowsMissingDesigns) {
    // Inserted as B before A, so that finding A preselected further down shows an order by name
    // and not by insertion.
    r.model.stageDesigns.insert(QStringLiteral("B"), StageDesign());
    r.model.stageDesigns.insert(QStringLiteral("A"), StageDesign());
    // This entry is wrong in three ways: its borehole is not in the model, its design does not
    // exist, and its depth is negative.
    stageFiles() = {stageFile("1", {{"Gone", stage("S9", "Nope", -40)}})};
    open();
    whenModal<Param0StageDesignDlg>([](Param0StageDesignDlg& d) {
        QTableView* v = d.form().param0wellStageDesignTableView;
        // A missing design is replaced by a notice, and the depth cell stays empty.
        EXPECT_EQ(rowOf(v, 0).mid(0, 4), QStringList({"Gone", "S9", "Invalid stage design name", ""}));
        // The dialogs are nested, so the handler for the inner one is set while the outer one is
        // open, just before the double click that opens it.
        whenModal<Param0WellStageDesignDlg>([](Param0WellStageDesignDlg& e) {
            auto& u = e.form();
            EXPECT_EQ(e.windowTitle(), QStringLiteral("Stage-Borehole Dialog"));
            EXPECT_EQ(u.measureDepthLbl->text(), QStringLiteral("Measure depth (m)"));
            // Neither name of the entry is on offer, so both boxes open without a choice instead
            // of falling back to their first item.
            EXPECT_EQ(u.wellStageDesignCb->currentIndex(), -1);
            EXPECT_EQ(u.boreholesCb->currentIndex(), -1);
            EXPECT_EQ(u.measureDepthDsb->value(), 0.0) << "a negative depth shows as 0";
            // The steps build on each other: each fix cures the refusal before it, which brings
            // the next check to light. The order of the rows is therefore the order in which OK
            // checks borehole, stage and design.
            const struct {
                std::function<void()> fix;
                const char* title;
                const char* text;
            } refusals[] = {
                {[] {}, "Borehole name", "Please select a borehole"},
                {[&u] { u.boreholesCb->setCurrentIndex(1); }, "Stage name", "Must have a valid name for 'stage name'"},
                {[&u] {
                     u.stageNameEdt->clear();
                     typeInto(u.stageNameEdt, QStringLiteral("S10"));
                 },
                 "Stage design name", "Must have a valid name for 'stage design name'"},
            };
            // The entry came with the name S9; without clearing it the stage check would pass and
            // the second refusal would never appear.
            u.stageNameEdt->clear();
            for (const auto& c : refusals) {
                c.fix();
                // Cleared in each round, so that the single box counted after OK belongs to this
                // round.
                dialogs().clear();
                click(u.okBt);
                ASSERT_EQ(dialogs().asked().size(), 1u);
                EXPECT_EQ(dialogs().asked()[0].title, QString::fromLatin1(c.title));
                EXPECT_EQ(dialogs().asked()[0].text, QString::fromLatin1(c.text));
                EXPECT_TRUE(e.isVisible());
            }
            // The last thing missing. With a valid design chosen, OK now closes the dialog.
            u.wellStageDesignCb->setCurrentText(QStringLiteral("D2"));
            click(u.okBt);
        });
        doubleClickRow(v, 0);
        // The borehole at index 1 is B, and the depth is stored as the 0 that was shown, not as
        // the original -40.
        EXPECT_EQ(rowOf(v, 0).mid(0, 4), QStringList({"B", "S10", "D2", "0.000"}));
        // A new entry preselects the first design by name.
        whenModal<Param0WellStageDesignDlg>([](Param0WellStageDesignDlg& e) {
            EXPECT_EQ(e.form().wellStageDesignCb->currentText(), QStringLiteral("A"));
            click(e.form().cancelBt);
        });
        click(d.form().stagesAddBt);
        // The cancelled new entry leaves the one existing row.
        EXPECT_EQ(v->model()->rowCount(), 1);
        click(d.form().saveBt);
    });
    doubleClickRow(ui().stageDesignTableView, 0);
    const Param0BoreholeStageDesign& e = stageFiles()[0].boreholeStageDesign()[0];
    EXPECT_EQ(e.boreholeName(), QStringLiteral("B"));
    EXPECT_EQ(e.stageMeasureDepth().measuredDepth, 0.0);
    EXPECT_EQ(rowOf(ui().stageDesignTableView, 0)[2], QStringLiteral("S10-D2"));
}

TEST_F(Designs, WithoutTrajectoriesStagesCannotBeTakenOver) {
    // With no trajectory in the model there is nothing to take stages from, so the button must be
    // locked from the start.
    r.model.wellGeometries.clear();
    r.model.useFieldUnits = true;
    open();
    whenModal<Param0StageDesignDlg>([](Param0StageDesignDlg& d) {
        EXPECT_FALSE(d.form().getStageDesignBt->isEnabled());
        EXPECT_EQ(d.form().slideMeasureDepthLbl->text(), QStringLiteral("feet"));
        EXPECT_EQ(headerTexts(d.form().param0wellStageDesignTableView)[8], QStringLiteral("Resolution(ft)"));
        // Cancelling a new file must not leave an empty one behind, which the last line checks.
        click(d.form().cancelButton);
    });
    click(ui().stageDesignAddBt);
    EXPECT_TRUE(stageFiles().isEmpty());
}

TEST_F(Designs, SimulationSequenceFilesListTheirSequencesAndTotalPumpingTime) {
    Param0SimSequence f;
    f.setFileId(QStringLiteral("x"));
    // The second sequence passes an empty pair because the helper makes no phase for an empty
    // list; clearing the pair on the next line leaves a phase that has a time but no well stage.
    f.simSequenceVect() = {sequence("a", {{"W2", "S2"}, {"W1", "S1"}}, 30, 90), sequence("b", {{"", ""}}, 0, 15.5)};
    f.simSequenceVect()[1].phases[0].wellStages.clear();
    // The second file is entirely default: no id, no sequences and a total of 0.
    sequenceFiles() = {f, Param0SimSequence()};
    // This table of the model supplies the template that the selection dialog offers when a
    // sequence is added.
    r.model.simSequenceTable.insert(QStringLiteral("T"), sequence("T", {{"W1", "S2"}}, 0, 45));
    open();
    QTableView* v = ui().simSequenceDesignTableView;
    EXPECT_EQ(headerTexts(v), QStringList({"File ID", "No sim. seqs", "Total pumping time (sec)"}));
    // The start time counts as well: 30 + 90 for the first sequence and 0 + 15.5 for the second
    // make 135.5.
    EXPECT_EQ(rowOf(v, 0), QStringList({"x", "2", "135.5"}));
    EXPECT_EQ(rowOf(v, 1), QStringList({"", "0", "0"}));
    whenModal<Param0SimSequenceDlg>([](Param0SimSequenceDlg& d) {
        auto& u = d.form();
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Sim. Sequence Design - File  Dialog"));
        // The move buttons carry the arrows drawn for the set-up page's sequence buttons.
        for (const auto& [button, path] : {std::pair{u.simSequenceUpBt, setuppictures::kUp},
                                           std::pair{u.simSequenceDownBt, setuppictures::kDown}}) {
            const QImage drawn(QString::fromLatin1(path));
            // Two empty pictures would compare equal, so the resource is first shown to load.
            ASSERT_FALSE(drawn.isNull()) << path;
            // Both icons are drawn at the same size and brought to the same pixel format, because
            // images of different formats differ even when they look alike.
            EXPECT_EQ(button->icon().pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
                      QIcon(QString::fromLatin1(path)).pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32))
                << path;
        }
        QTableView* s = u.simSequenceTableView;
        EXPECT_EQ(headerTexts(s), QStringList({"Name", "Pumping Time", "VAR", "Equi. Ph (2)", "Equi. Ph (4)"}));
        // The name lists the well stages sorted, W1 before W2, although they were stored the other
        // way round. The time is 30 + 90.
        EXPECT_EQ(rowOf(s, 0), QStringList({"a-W1-S1,W2-S2", "120.000000", "Yes", "Yes", "Yes"}));
        // A phase without well stages is worded differently from a sequence without phases, which
        // shows just its name and a dash.
        EXPECT_EQ(cellText(s, 1, 0), QStringLiteral("b-No well-stage defined"));
        // A sequence opens in the set-up page's sequence dialog; one added there joins the list.
        ASSERT_TRUE(u.simSequenceAddBt->isEnabled());
        whenModal<SimSequenceDlg>([](SimSequenceDlg& e) {
            EXPECT_EQ(e.form().nameEdt->text(), QStringLiteral("b"));
            click(e.form().cancelBt);
        });
        doubleClickRow(s, 1);
        // Add starts from the template chosen first, or from the defaults when the choice is
        // cancelled; the new sequence is named by its place in the list.
        for (const bool fromTemplate : {true, false}) {
            SCOPED_TRACE(fromTemplate ? "from the template" : "choice cancelled");
            // The list grows with each pass, so the expected name is worked out from the current
            // count: 3 in the first pass and 4 in the second.
            const int before = s->model()->rowCount();
            whenModal<SimSequenceSelectionDlg>([fromTemplate, before](SimSequenceSelectionDlg& c) {
                EXPECT_EQ(c.form().simSequenceCb->currentText(), QStringLiteral("T"));
                // Closing the choice opens the sequence dialog, so its handler must be in place
                // before OK or Cancel is clicked there.
                whenModal<SimSequenceDlg>([before](SimSequenceDlg& e) {
                    EXPECT_EQ(e.form().nameEdt->text(), QString::number(before + 1));
                    typeInto(e.form().nameEdt, QStringLiteral("c"));
                    click(e.form().saveBt);
                });
                click(fromTemplate ? c.form().okBt : c.form().cancelBt);
            });
            click(u.simSequenceAddBt);
            ASSERT_EQ(s->model()->rowCount(), before + 1);
            // The template brings its well stage and 0 + 45 seconds; the defaults bring no phase,
            // hence the bare dash and a time of 0.
            EXPECT_EQ(rowOf(s, before).mid(0, 2),
                      fromTemplate ? QStringList({"c-W1-S2", "45.000000"}) : QStringList({"c-", "0.000000"}));
        }
        click(u.cancelBt);
    });
    doubleClickRow(v, 0);
}

// Copy from model, moves with and without a selection, clone and delete act on the working
// list; Save writes it, Cancel forgets it.
TEST_F(Designs, TheSequenceTableCopiesMovesClonesAndDeletesOnAWorkingList) {
    Param0SimSequence f;
    f.setFileId(QStringLiteral("1"));
    f.simSequenceVect() = {sequence("f1", {}, 0, 0), sequence("f2", {}, 0, 0)};
    sequenceFiles() = {f};
    open();
    const auto names = [](QTableView* s) {
        QStringList n;
        for (int row = 0; row < s->model()->rowCount(); ++row) n << cellText(s, row, 0);
        return n;
    };
    // Cancel comes first and Save second, on the same file. The second pass expects the same names
    // throughout, which holds only if the cancelled one left nothing behind.
    for (bool save : {false, true}) {
        whenModal<Param0SimSequenceDlg>([&names, save](Param0SimSequenceDlg& d) {
            auto& u = d.form();
            QTableView* s = u.simSequenceTableView;
            // The answer to whether a model runs is supplied by the test, since a running model
            // locks the move buttons.
            d.sequenceTable().setModelRunning([] { return false; });
            click(u.simSequenceGetSequenceBt);
            // The model's three sequences are appended behind the file's own two.
            EXPECT_EQ(names(s), QStringList({"f1-", "f2-", "m1-A-S1", "m2-", "m3-"}));
            dialogs().clear();
            click(u.simSequenceUpBt);
            ASSERT_EQ(dialogs().asked().size(), 1u);
            EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Move item up"));
            EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("Please select a 'Simulation Sequence' item to move up"));
            click(u.simSequenceDownBt);
            // The box from Up is still recorded, so the newest one is looked at.
            EXPECT_EQ(dialogs().asked().back().title, QStringLiteral("Move item down"));
            // Rows 1 and 3 selected: Up moves the highest only, which stays selected where it
            // went; the other selected row stays selected.
            clickRow(s, 1);
            clickRow(s, 3, true);
            click(u.simSequenceUpBt);
            // Row 3 held m2, which changes places with m1 in row 2; f2 in row 1 does not move
            // although it was selected.
            EXPECT_EQ(names(s), QStringList({"f1-", "f2-", "m2-", "m1-A-S1", "m3-"}));
            QList<int> selected = d.sequenceTable().selectedRows();
            // The selection is compared as a set of rows, so the order in which the rows are
            // reported does not matter.
            std::sort(selected.begin(), selected.end());
            EXPECT_EQ(selected, QList<int>({1, 2}));
            EXPECT_EQ(s->selectionModel()->currentIndex().row(), 2);
            clickRow(s, 4);
            click(u.simSequenceDownBt);
            EXPECT_EQ(names(s).last(), QStringLiteral("m3-")) << "the last row stays";
            clickRow(s, 0);
            // The first row has nowhere to go, so the order stays; the row also stays selected,
            // and the Down that follows moves it without a new click.
            click(u.simSequenceUpBt);
            EXPECT_EQ(names(s).first(), QStringLiteral("f1-"));
            click(u.simSequenceDownBt);
            EXPECT_EQ(names(s).mid(0, 2), QStringList({"f2-", "f1-"}));
            clickRow(s, 0);
            clickRow(s, 2, true);
            click(u.simSequenceCloneBt);
            // The clones of rows 0 and 2 are appended from the lower row to the upper, so m2 comes
            // before f2.
            EXPECT_EQ(names(s).mid(5), QStringList({"m2-", "f2-"}));
            EXPECT_FALSE(d.sequenceTable().changed()) << "moves and clones do not count as changes";
            clickRow(s, 1);
            click(u.simSequenceDeleteBt);
            EXPECT_TRUE(d.sequenceTable().changed());
            // Row 1 held f1. What is left is the list that Save must store.
            EXPECT_EQ(names(s), QStringList({"f2-", "m2-", "m1-A-S1", "m3-", "m2-", "f2-"}));
            click(save ? u.saveBt : u.cancelBt);
        });
        doubleClickRow(ui().simSequenceDesignTableView, 0);
        const QVector<SimSequence>& kept = sequenceFiles()[0].simSequenceVect();
        if (!save) {
            ASSERT_EQ(kept.size(), 2) << "cancel leaves the file as it was";
            EXPECT_EQ(kept[0].description, QStringLiteral("f1"));
        } else {
            // Three from the model, one of the file's own two and two clones make 6; entry 2 is m1
            // with its pumping time intact.
            ASSERT_EQ(kept.size(), 6);
            EXPECT_EQ(kept[2].description, QStringLiteral("m1"));
            EXPECT_EQ(kept[2].phases[0].pumpingTime, 60.0);
            EXPECT_EQ(rowOf(ui().simSequenceDesignTableView, 0)[1], QStringLiteral("6"));
        }
    }
}

TEST_F(Designs, WhileAModelRunsSequencesCannotBeMoved) {
    Param0SimSequence empty;
    sequenceFiles() = {empty};
    open();
    whenModal<Param0SimSequenceDlg>([](Param0SimSequenceDlg& d) {
        // With no sequences there is nothing to move, so the button is locked even before a model
        // is said to run.
        EXPECT_FALSE(d.form().simSequenceUpBt->isEnabled()) << "an empty file";
        d.sequenceTable().setModelRunning([] { return false; });
        click(d.form().simSequenceGetSequenceBt);
        EXPECT_TRUE(d.form().simSequenceUpBt->isEnabled());
        d.sequenceTable().setModelRunning([] { return true; });
        // Copying also makes the table look at the buttons again, which is how the new answer
        // takes effect here. It adds the three sequences a second time, giving the 6 rows.
        click(d.form().simSequenceGetSequenceBt);
        EXPECT_FALSE(d.form().simSequenceUpBt->isEnabled());
        EXPECT_FALSE(d.form().simSequenceDownBt->isEnabled());
        EXPECT_EQ(d.form().simSequenceTableView->model()->rowCount(), 6) << "copy still works";
        click(d.form().cancelBt);
    });
    doubleClickRow(ui().simSequenceDesignTableView, 0);
}

// Files made in the editors are written as merge files and read back equal; a file id that
// would leave the folder or a link in a file's place is refused and writes nothing there.
TEST_F(Designs, DesignFilesEditedHereAreWrittenAndReadBackEqual) {
    open();
    // The canonical path has no symbolic link in it, so the link planted below is the one the
    // writer meets.
    typeInto(ui().workingDirEdt, QDir(folder.path()).canonicalPath());
    whenModal<Param0StageDesignDlg>([](Param0StageDesignDlg& d) {
        // One click takes over the three stages, and the file keeps its proposed id 1; that gives
        // the name sd_1.xml read back below.
        click(d.form().getStageDesignBt);
        click(d.form().saveBt);
    });
    click(ui().stageDesignAddBt);
    whenModal<Param0SimSequenceDlg>([](Param0SimSequenceDlg& d) {
        click(d.form().simSequenceGetSequenceBt);
        click(d.form().saveBt);
    });
    click(ui().simSeqDesignDesignAddBt);
    // A second pair whose ids are refused: one leaves the folder, one is a link.
    stageFiles().append(stageFile("../out", {}));
    Param0SimSequence linked;
    linked.setFileId(QStringLiteral("link"));
    sequenceFiles().append(linked);
    const QString dir = QDir(folder.path()).canonicalPath();
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("keep.xml"));
    // The link points to a file in another folder with known contents, so that a write through the
    // link would show.
    ASSERT_TRUE(studytest::writeFile(target, "keep"));
    ASSERT_TRUE(QFile::link(target, dir + QStringLiteral("/ss_link.xml")));
    dialogs().clear();
    click(ui().createMergeFilesBt);
    // All failures are gathered in one box, whose text is searched for both refusals.
    ASSERT_EQ(dialogs().asked().size(), 1u);
    const QString report = dialogs().asked()[0].text;
    EXPECT_TRUE(report.contains(QStringLiteral("Fail to create 'Competion Design Merge File"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("is a symbolic link"))) << report.toStdString();
    EXPECT_EQ(studytest::readAll(target), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo::exists(QDir(dir).filePath(QStringLiteral("../sd_out.xml"))));

    ParametricStudySetup back;
    QString error;
    // The first pair must be on disk although the second was refused. It is read into a fresh
    // setup, so nothing can come from memory.
    ASSERT_TRUE(back.readMergeFiles(dir + QStringLiteral("/sd_1.xml"), dir + QStringLiteral("/ss_1.xml"), error))
        << error.toStdString();
    const Param0StageDesign& sd = back.param0StageDesigns().at(0);
    ASSERT_EQ(sd.boreholeStageDesign().size(), 3);
    for (int i = 0; i < 3; ++i) {
        const auto& a = sd.boreholeStageDesign()[i];
        const auto& b = stageFiles()[0].boreholeStageDesign()[i];
        EXPECT_EQ(a.boreholeName(), b.boreholeName());
        EXPECT_EQ(a.stageMeasureDepth().stageName, b.stageMeasureDepth().stageName);
        EXPECT_EQ(a.stageMeasureDepth().stageDesignName, b.stageMeasureDepth().stageDesignName);
        // Compared exactly: writing a depth and reading it back must not round it.
        EXPECT_EQ(a.stageMeasureDepth().measuredDepth, b.stageMeasureDepth().measuredDepth);
    }
    const Param0SimSequence& ss = back.param0SimSequences().at(0);
    EXPECT_EQ(ss.fileId(), QStringLiteral("1"));
    ASSERT_EQ(ss.simSequenceVect().size(), 3);
    EXPECT_EQ(ss.simSequenceVect()[0].description, QStringLiteral("m1"));
    ASSERT_EQ(ss.simSequenceVect()[0].phases.size(), 1);
    // The comparison is with the model from which the sequences were copied, so it covers the
    // copy, the write and the read together.
    EXPECT_EQ(ss.simSequenceVect()[0].phases[0].wellStages, r.model.simSequences[0].phases[0].wellStages);
    EXPECT_EQ(ss.simSequenceVect()[0].phases[0].pumpingTime, 60.0);

    // A malformed sequence file next to a good stage-design file imports neither.
    ASSERT_TRUE(studytest::writeFile(dir + QStringLiteral("/ss_bad.xml"), "<VERivaderad version=\"2.0.0\"><group name="));
    ParametricStudySetup refused;
    EXPECT_FALSE(refused.readMergeFiles(dir + QStringLiteral("/sd_1.xml"), dir + QStringLiteral("/ss_bad.xml"), error));
    EXPECT_TRUE(error.contains(QStringLiteral("ss_bad.xml"))) << error.toStdString();
    // The stage-design file is the good one from above, yet its contents must not appear either: a
    // pair is taken over whole or not at all.
    EXPECT_TRUE(refused.param0StageDesigns().isEmpty());
    EXPECT_TRUE(refused.param0SimSequences().isEmpty());
}

}  // namespace param0designs_test
