// The parametric study dialog driven through its widgets: opening on the records, the fields
// written back on Close, the checks before a generation, the generation of the realisations
// and the script, the log files, the existing files, the merge-file choice and the results.

#include "studytesting.h"

#include "paramresultsdlg.h"
#include "parametricstudydlg.h"
#include "recordingoutput.h"
#include "selectcompdesignmergefilesdlg.h"
#include "ui_parametricstudydlg.h"
#include "ui_paramresultsdlg.h"
#include "ui_selectcompdesignmergefilesdlg.h"

#include "kernel/kernel.h"

#include <QDir>
#include <QMessageBox>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace studydlg_test {

using namespace setuptest;
using studytest::Records;

// Fixture for the dialog tests. Each test gets its own temporary folder, records and dialog. The
// dataset path names cube.xml inside that folder, but only the records are loaded and no such file
// is written, so a test can count the files in the folder and find just what the dialog wrote.
class StudyDialog : public ::testing::Test {
protected:
    // The recorded message boxes are shared by the whole program, not owned by the fixture, so
    // they are emptied here. Otherwise boxes from an earlier test would count in this one.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        dataset = QDir(folder.path()).filePath(QStringLiteral("cube.xml"));
        ASSERT_TRUE(studytest::load(r, studytest::cubeWithStep("0.0001")));
        dialogs().clear();
    }
    // Opens the dialog on the records, as the model manager does.
    ParametricStudyDlg& open() {
        // May be called several times in a test. The new dialog is built from the records as they
        // stand before the assignment destroys the previous one, so what an earlier Close stored
        // is what the next dialog shows. The dialog works on pointers into the fixture's records,
        // not on copies made here.
        dlg = std::make_unique<ParametricStudyDlg>(dataset, &r.model, &r.batch, &r.study);
        showAndWait(dlg.get());
        return *dlg;
    }
    Ui::ParametricStudyDlgClass& ui() { return dlg->form(); }
    // The folder with symbolic links resolved. Tests type this form into the working directory
    // field and build their expected paths from it, so both sides of a comparison spell the folder
    // alike.
    QString dir() const { return QDir(folder.path()).canonicalPath(); }
    // True if some recorded box had this title, wherever it came in the sequence. Tests that care
    // about the order or the number of boxes index the list itself.
    bool asked(const QString& title) const {
        for (const auto& a : dialogs().asked())
            if (a.title == title) return true;
        return false;
    }

    // The order of these members matters: they are destroyed from last to first, so the dialog
    // goes before the records it points into, and the folder is removed last.
    QTemporaryDir folder;
    QString dataset;
    Records r;
    std::unique_ptr<ParametricStudyDlg> dlg;
};

TEST_F(StudyDialog, OpensInTheDatasetsFolderOrTheRememberedOneAndPollsEveryTwoMinutes) {
    // A study whose stored working directory is another (the dataset was copied from there)
    // works in its dataset's folder; the base name stays as stored.
    r.study.ppRun().setWorkingDir(QStringLiteral("/somewhere/else"));
    // With an empty name stored, the dialog falls back to the dataset's file name without its
    // suffix: cube.xml gives "cube". The second opening below stores a name first and shows that
    // it is then kept.
    r.study.ppRun().setBaseFileName(QString());
    r.study.ppRun().setStatusRefreshInterval(60);
    open();
    EXPECT_EQ(ui().workingDirEdt->text(), folder.path());
    EXPECT_EQ(ui().baseFileNameEdt->text(), QStringLiteral("cube")) << "an empty base name becomes the dataset's";
    EXPECT_EQ(ui().statusRefreshIntervalSb->value(), 120) << "the stored 60 gives way to two minutes";
    EXPECT_EQ(r.study.ppRun().clusterQueue(), QStringLiteral("Default"));
    EXPECT_EQ(ui().clusterQueueCb->itemText(0), QStringLiteral("Default"));
    // No input files are known yet, so there is no job to submit or ask about. Loading log files
    // is possible at once, because it can pick up the files of an earlier run.
    EXPECT_FALSE(ui().submitBt->isEnabled());
    EXPECT_FALSE(ui().checkStatusBt->isEnabled());
    EXPECT_TRUE(ui().loadlLogFilesBt->isEnabled());
    click(ui().closeBt);
    EXPECT_EQ(r.study.ppRun().statusRefreshInterval(), 120);
    EXPECT_EQ(r.study.ppRun().workingDir(), folder.path());
    EXPECT_EQ(r.study.ppRun().baseFileName(), QStringLiteral("cube"));
    r.study.ppRun().setBaseFileName(QStringLiteral("stored"));
    open();
    EXPECT_EQ(ui().baseFileNameEdt->text(), QStringLiteral("stored"));
    // A dataset that was never saved has no folder: the stored one stays.
    r.study.ppRun().setWorkingDir(QStringLiteral("/somewhere/else"));
    dataset.clear();
    open();
    EXPECT_EQ(ui().workingDirEdt->text(), QStringLiteral("/somewhere/else"));

    // Without one, the folder of the last file dialog.
    r.study.ppRun().setWorkingDir(QString());
    // The setting lives outside the temporary folder and outlasts the test, so it is removed again
    // at the end. The check in between is an EXPECT, which does not return on failure, so the
    // removal is reached either way.
    QSettings().setValue(QStringLiteral("ZvGui/path"), QStringLiteral("/remembered/folder"));
    open();
    EXPECT_EQ(ui().workingDirEdt->text(), QStringLiteral("/remembered/folder"));
    QSettings().remove(QStringLiteral("ZvGui/path"));
}

TEST_F(StudyDialog, CloseStoresTheFieldsAndCancelDoesNot) {
    // Mode 2 is the one shown by the 64-bit integer button. That button is disabled here, yet the
    // mode must survive Close, which the second half of the test checks.
    r.study.ppRun().setAccMode(2);
    r.study.ppRun().setParalellEnvironment(QStringLiteral("mpi"));
    open();
    EXPECT_TRUE(ui().accumDeterministicInteger64Bt->isChecked());
    EXPECT_FALSE(ui().accumDeterministicInteger64Bt->isEnabled());
    // "mpi" is not offered for the default queue: nothing is selected.
    EXPECT_EQ(ui().parallelEnvironmentCb->currentIndex(), -1);

    ui().paramStudyTabWidget->setCurrentWidget(ui().paramStudyRun);
    typeInto(ui().projectNameEdt, QStringLiteral("proj"));
    typeInto(ui().jobNameEdt, QStringLiteral("j1$x"));  // the validator stops the "$"
    typeInto(ui().fileConnectSymbolEdt, QStringLiteral("-"));
    ui().noProcessesSb->setValue(3);
    click(ui().useMpiChk);
    EXPECT_TRUE(ui().mpiParametersGb->isEnabled());
    EXPECT_FALSE(ui().noMPINodesSb->isEnabled());
    // The node count cannot be edited; it follows from the partition. 10 x 30 x 1 would be 300,
    // but the box shows 256.
    ui().xDomainPartition->setValue(10);
    ui().yDomainPartition->setValue(30);
    ui().zDomainPartition->setValue(1);
    EXPECT_EQ(ui().noMPINodesSb->value(), 256);
    click(ui().paramStudyFilesRb);
    ui().paramStudyTabWidget->setCurrentWidget(ui().paramStudyPostProcess);
    click(ui().outputHistoriesCbx);
    click(ui().outputMicrocrackCbx);

    // Everything entered so far must be dropped: neither the typed project name nor the MPI switch
    // may reach the record.
    click(ui().cancelButton);
    EXPECT_TRUE(r.study.ppRun().projectName().isEmpty());
    EXPECT_FALSE(r.study.ppRun().useMpi());

    open();
    typeInto(ui().projectNameEdt, QStringLiteral("proj"));
    typeInto(ui().jobNameEdt, QStringLiteral("j1$x"));
    ui().xDomainPartition->setValue(4);
    // A click toggles the box, so this turns MPI on only because the cancelled dialog left it off
    // in the record. Had Cancel stored it, this click would turn it off and the check after Close
    // would fail.
    click(ui().useMpiChk);
    click(ui().paramStudyFilesRb);
    click(ui().outputHistoriesCbx);
    click(ui().closeBt);
    const auto& run = r.study.ppRun();
    EXPECT_EQ(run.projectName(), QStringLiteral("proj"));
    EXPECT_EQ(run.jobName(), QStringLiteral("j1x"));
    EXPECT_EQ(run.doms().x(), 4);
    EXPECT_TRUE(run.useMpi());
    EXPECT_FALSE(run.useExistingFiles());
    EXPECT_EQ(static_cast<int>(run.accMode()), 2);
    // The stored "mpi" could not be selected when the dialog opened, so Close replaces it with the
    // empty selection instead of keeping a value the user was never shown.
    EXPECT_TRUE(run.paralellEnvironment().isEmpty());
    EXPECT_TRUE(r.study.ppOutput().postProcess().outputHistories());
}

TEST_F(StudyDialog, MicrocrackOptionsFollowTheirSwitches) {
    // Only the grid switch is stored as on. The microcrack switch above it stays off, which is the
    // combination where a checked box must not enable its own options.
    r.study.ppOutput().postProcess().setOutputMcUsingGrid(true);
    open();
    // Microcracks off: the grid options stay disabled although the grid box is checked.
    EXPECT_TRUE(ui().outputMicrocracksUsingGridCbx->isChecked());
    EXPECT_FALSE(ui().gridFileNameEdt->isEnabled());
    EXPECT_FALSE(ui().apertureCapGb->isEnabled());
    ui().paramStudyTabWidget->setCurrentWidget(ui().paramStudyPostProcess);
    click(ui().outputMicrocrackCbx);
    EXPECT_TRUE(ui().gridFileNameEdt->isEnabled());
    EXPECT_TRUE(ui().includeNaturalFracturesCbx->isEnabled());
    // Without a set-up page the aperture cap keeps the form's state, whatever the model says.
    r.model.allowApertureChange = true;
    // Off and on again: the switch ends where it was, but its handling runs once more with the
    // changed model, so a dependence on the model would show here.
    click(ui().outputMicrocrackCbx);
    click(ui().outputMicrocrackCbx);
    EXPECT_FALSE(ui().apertureCapGb->isEnabled());
    EXPECT_FALSE(ui().connectivityThresholdDsb->isEnabled());
    click(ui().useSubGridCkb);
    EXPECT_TRUE(ui().connectivityThresholdDsb->isEnabled());
    // Switching the grid off disables the file name again, although microcracks are still on: the
    // field needs both switches.
    click(ui().outputMicrocracksUsingGridCbx);
    EXPECT_FALSE(ui().gridFileNameEdt->isEnabled());
}

// Every refusal before a generation: its title, its field with the focus, and nothing written.
TEST_F(StudyDialog, RefusedInputsAreReportedOnTheirFieldAndNothingIsWritten) {
    // One refusal: what to enter wrongly, and the title and beginning of the text of the box that
    // must answer it. The text is compared as a prefix, so a row can leave the rest of the wording
    // open.
    struct Case {
        const char* label;
        std::function<void(Ui::ParametricStudyDlgClass&)> enter;
        const char* title;
        const char* textStart;
    };
    // Returns the step that types the given base name. It keeps only the pointer, which is sound
    // because the names passed in are string literals and live as long as the program.
    const auto base = [](const char* name) {
        return [name](Ui::ParametricStudyDlgClass& u) { typeInto(u.baseFileNameEdt, QString::fromUtf8(name)); };
    };
    // Both switches are set before the path is typed, since the grid file name field is enabled
    // only while microcracks and the grid are both on.
    const auto grid = [](const char* path) {
        return [path](Ui::ParametricStudyDlgClass& u) {
            u.outputMicrocrackCbx->setChecked(true);
            u.outputMicrocracksUsingGridCbx->setChecked(true);
            typeInto(u.gridFileNameEdt, QString::fromUtf8(path));
        };
    };
    // The job name with a blank is put in with setText, which goes past the field's validator;
    // typed characters are filtered by it. The check made by Generate is thus exercised on its
    // own, not hidden behind the validator.
    const Case cases[] = {
        {"missing folder", [](auto& u) { typeInto(u.workingDirEdt, QStringLiteral("/no/such/folder")); },
         "Invalid Directory", "Directory /no/such/folder does not exist"},
        {"empty base", base(""), "Invalid file name", "Please provide a base file name."},
        {"colon in base", base("a:b"), "Invalid file name", "A file name cannot contain these charactes: \\ / : * ? \" < > |. Please provide a 'valid' base file name"},
        {"backslash in base", base("a\\b"), "Invalid file name", "A file name cannot contain"},
        {"empty grid", grid(""), "Invalid file name", "Please provide a GRID file name."},
        {"question mark in grid name", grid("c:/data/gr?d.txt"), "Invalid file name", "A file name cannot contain these charactes: \\ / : * ? \" < > |. Please provide a 'valid' GRID file name"},
        {"blank in job name", [](auto& u) { u.jobNameEdt->setText(QStringLiteral("a b")); }, "Invalid name", ""},
        {"semicolon in project", [](auto& u) { typeInto(u.projectNameEdt, QStringLiteral("p;rm")); }, "Invalid name", ""},
        {"dollar in connect symbol", [](auto& u) { typeInto(u.fileConnectSymbolEdt, QStringLiteral("$")); }, "Invalid name", ""},
        {"back-quote in environment", [](auto& u) { u.parallelEnvironmentCb->setEditText(QStringLiteral("pe`x`")); }, "Invalid name", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open();
        // Valid values go in first and the case then spoils one of them, so the single box that
        // follows can only be about that entry.
        typeInto(ui().workingDirEdt, dir());
        typeInto(ui().baseFileNameEdt, QStringLiteral("cube"));
        click(ui().paramStudyFilesRb);
        ui().noRealizationsSb->setValue(2);
        c.enter(ui());
        // Taken before Generate is pressed, whatever it is, so the comparison below shows that a
        // refused generation did not store the fields on its way.
        const QString job = r.study.ppRun().jobName();
        dialogs().clear();
        click(ui().generateBt);
        // Exactly one box: the checks stop at the first refusal. This is an ASSERT because the
        // lines below read the first entry, which would not exist if no box had appeared.
        ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
        EXPECT_EQ(dialogs().asked()[0].title, QString::fromUtf8(c.title));
        EXPECT_TRUE(dialogs().asked()[0].text.startsWith(QString::fromUtf8(c.textStart)))
            << dialogs().asked()[0].text.toStdString();
        // A missing folder: the box says how to get one.
        if (QString::fromUtf8(c.title) == QLatin1String("Invalid Directory")) {
            EXPECT_TRUE(dialogs().asked()[0].text.contains(QStringLiteral("press Browse ... to choose one")))
                << dialogs().asked()[0].text.toStdString();
        }
        // The folder is shared by all the cases and never cleaned between them, so a file written
        // by one refused case would also fail those after it.
        EXPECT_EQ(QDir(dir()).entryList(QDir::Files).size(), 0) << QDir(dir()).entryList().join(' ').toStdString();
        EXPECT_EQ(r.study.ppRun().jobName(), job) << "nothing is stored";
        EXPECT_TRUE(dlg->fileList().isEmpty());
    }
}

TEST_F(StudyDialog, TheEpsilonMustBeTwoResolutionsInTheModelsUnits) {
    r.model.useFieldUnits = true;
    // Two resolutions of 0.5 make a limit of 1.0 ft. The cases stand on either side of it: 0.9 is
    // refused, and 1.0 passes because the limit itself is allowed.
    r.model.modelResolution = 0.5;
    const struct {
        double epsilon;
        bool refused;
    } cases[] = {{0.9, true}, {1.0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.epsilon);
        open();
        EXPECT_EQ(ui().overrideCalculatedEpsilonValueUnitLbl->text(), QStringLiteral("(ft)"));
        typeInto(ui().workingDirEdt, dir());
        typeInto(ui().baseFileNameEdt, QStringLiteral("cube"));
        // Existing files with an empty list keep the test from generating realisations. The
        // accepted epsilon therefore still ends in a message box, only not the one about epsilon,
        // which is why that branch compares titles for inequality.
        ui().existingFilesRb->setChecked(true);
        ui().useMpiChk->setChecked(true);
        ui().overrideCalculatedEpsilonValueChk->setChecked(true);
        EXPECT_TRUE(ui().overrideCalculateEpsilonValueDsb->isEnabled());
        ui().overrideCalculateEpsilonValueDsb->setValue(c.epsilon);
        dialogs().clear();
        click(ui().generateBt);
        ASSERT_FALSE(dialogs().asked().empty());
        if (c.refused) {
            EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Invalid Epsilon value"));
            EXPECT_EQ(dialogs().asked()[0].text, QStringLiteral("The minimum Epsilon value is 2 resolutions (< 1 ft) "));
        } else {
            EXPECT_NE(dialogs().asked()[0].title, QStringLiteral("Invalid Epsilon value")) << dialogs().transcript().toStdString();
        }
    }
}

TEST_F(StudyDialog, GenerationWritesEveryRealisationAndTheScriptAndEnablesTheJobControls) {
    {
        // Creates the material rows from the model; without this call there is no row 0 to change
        // below.
        r.study.ppSetup().fillMaterialsProps(&r.model);
        auto& rock = r.study.ppSetup().materials()[0];
        // Mean-like 1e10 with a spread of 1e9. Both the spread and the active flag are needed: a
        // row lacking either one varies nothing, and Generate would then ask its question about
        // identical copies first.
        rock.setYoungs(voduzavavedur::Distribution(1e10, 1e9, "Uniform"));
        rock.setActive(true);
    }
    open();
    typeInto(ui().workingDirEdt, dir());
    typeInto(ui().baseFileNameEdt, QStringLiteral("cube"));
    typeInto(ui().jobNameEdt, QStringLiteral("cubejob"));
    click(ui().paramStudyFilesRb);
    ui().noRealizationsSb->setValue(3);
    click(ui().generateBt);

    // Files are numbered from 1 and named from the base name, an underscore and the number, in the
    // order in which the dialog lists them.
    const QStringList expected = {dir() + "/cube_1.xml", dir() + "/cube_2.xml", dir() + "/cube_3.xml"};
    EXPECT_EQ(dlg->fileList(), expected);
    ASSERT_EQ(dialogs().asked().size(), 1u) << dialogs().transcript().toStdString();
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Files on directory '%1'").arg(dir()));
    EXPECT_EQ(dialogs().asked()[0].text, expected.join('\n'));
    QList<double> moduli;
    // The moduli are read back from the written files, so the check covers both the drawing and
    // the writing of the value.
    for (const QString& file : expected) moduli << studytest::mainRockModulus(file);
    EXPECT_NE(moduli[0], moduli[1]) << "each realisation draws its own rock";
    EXPECT_NE(moduli[1], moduli[2]);
    // The script is named after the job, with no suffix. Its task range 1-3:1 runs from 1 to 3 in
    // steps of 1, one task for each numbered file.
    const QByteArray script = studytest::readAll(dir() + "/cubejob");
    EXPECT_TRUE(script.contains("#$ -N cubejob")) << script.toStdString();
    EXPECT_TRUE(script.contains("#$ -t 1-3:1")) << script.toStdString();
    EXPECT_TRUE(ui().submitBt->isEnabled());
    EXPECT_TRUE(ui().checkStatusBt->isEnabled());
    EXPECT_FALSE(ui().loadlLogFilesBt->isEnabled());
    ASSERT_EQ(ui().logFilesCb->count(), 3);
    EXPECT_EQ(ui().logFilesCb->itemText(2), expected[2]);

    // The same dataset gives the same realisations.
    const QByteArray first = studytest::readAll(expected[0]);
    dialogs().clear();
    click(ui().generateBt);
    EXPECT_EQ(studytest::readAll(expected[0]), first);
}

// A study in which nothing is drawn with a spread would write copies of one another: Generate
// files says so first, and No writes nothing.  A row that is active but draws without spread
// varies nothing either; a single realisation, or a row with a spread, is not asked about.
TEST_F(StudyDialog, AStudyInWhichNothingVariesAsksBeforeWritingCopiesOfOneAnother) {
    r.study.ppSetup().fillMaterialsProps(&r.model);
    ASSERT_FALSE(r.study.ppSetup().materials().isEmpty());
    // A reference into the study's own list, not a copy: each case changes this row, and the
    // dialog opened afterwards works on the changed study.
    auto& rock = r.study.ppSetup().materials()[0];
    // The number of files is part of the question. It is written as 3 here, so each case that
    // expects the question has to use three realisations.
    const QString question = QStringLiteral(
        "Nothing in the study varies: no active material, fluid or stress row draws with a spread, and there is no "
        "choice of DFN files. The 3 files would be copies of one another.\n\nWrite them all the same?");
    const struct {
        const char* what;
        bool active;
        double spread;
        int realisations;
        // Doubles as the expectation: any button other than NoButton means that the question must
        // appear and is answered with that button.
        QMessageBox::StandardButton answer;  // NoButton: not asked
        int written;
    } cases[] = {
        {"nothing active, No", false, 1e9, 3, QMessageBox::No, 0},
        {"active without spread, No", true, 0.0, 3, QMessageBox::No, 0},
        {"nothing active, Yes", false, 0.0, 3, QMessageBox::Yes, 3},
        {"a single realisation", false, 0.0, 1, QMessageBox::NoButton, 1},
        {"active with a spread", true, 1e9, 3, QMessageBox::NoButton, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the files of the previous case, so that the counts of datasets and the presence
        // of the script below belong to this case alone.
        for (const QString& name : QDir(dir()).entryList(QDir::Files)) QFile::remove(dir() + "/" + name);
        rock.setActive(c.active);
        rock.setYoungs(voduzavavedur::Distribution(1e10, c.spread, "Uniform"));
        open();
        typeInto(ui().workingDirEdt, dir());
        typeInto(ui().baseFileNameEdt, QStringLiteral("cube"));
        typeInto(ui().jobNameEdt, QStringLiteral("copies"));
        click(ui().paramStudyFilesRb);
        ui().noRealizationsSb->setValue(c.realisations);
        dialogs().clear();
        if (c.answer != QMessageBox::NoButton) dialogs().answerNext(c.answer);
        click(ui().generateBt);
        // Only the first box is looked at, since the question must come before anything is written
        // or reported. This local variable hides the fixture's function of the same name inside
        // the loop.
        const bool asked = !dialogs().asked().empty() && dialogs().asked()[0].title == QStringLiteral("Generate files");
        EXPECT_EQ(asked, c.answer != QMessageBox::NoButton) << dialogs().transcript().toStdString();
        if (asked) {
            EXPECT_EQ(dialogs().asked()[0].text, question);
        }
        QStringList datasets = QDir(dir()).entryList({QStringLiteral("*.xml")}, QDir::Files);
        EXPECT_EQ(datasets.size(), c.written) << datasets.join(' ').toStdString();
        EXPECT_EQ(dlg->fileList().size(), c.written);
        // The script goes with the files: answering No must leave neither behind.
        EXPECT_EQ(QFileInfo::exists(dir() + "/copies"), c.written > 0) << "the job script";
    }
}

TEST_F(StudyDialog, MpiWithGeneratedFilesIsRefusedAfterTheFilesAndExistingFilesNeedAList) {
    open();
    typeInto(ui().workingDirEdt, dir());
    typeInto(ui().baseFileNameEdt, QStringLiteral("cube"));
    typeInto(ui().jobNameEdt, QStringLiteral("mpijob"));
    click(ui().paramStudyFilesRb);
    ui().noRealizationsSb->setValue(2);
    // MPI does not stop the realisations from being written. The refusal comes only when the
    // script is made, so afterwards cube_2.xml exists and the script mpijob does not.
    ui().useMpiChk->setChecked(true);
    dialogs().answerNext(QMessageBox::Yes);  // copies of one another: the study varies nothing
    click(ui().generateBt);
    EXPECT_TRUE(QFileInfo::exists(dir() + "/cube_2.xml"));
    EXPECT_TRUE(asked(QStringLiteral("Error generating submit script:"))) << dialogs().transcript().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir() + "/mpijob"));

    // "Existing files" with an empty list: no input file, and the script is refused.
    dialogs().clear();
    // MPI is switched off again, so the refusal that follows comes from the empty list and not
    // from the combination tested above.
    ui().useMpiChk->setChecked(false);
    ui().existingFilesRb->setChecked(true);
    click(ui().generateBt);
    EXPECT_TRUE(dlg->fileList().isEmpty());
    EXPECT_TRUE(asked(QStringLiteral("Simulation files")));
    EXPECT_TRUE(asked(QStringLiteral("Error generating script:"))) << dialogs().transcript().toStdString();
    EXPECT_FALSE(ui().submitBt->isEnabled());
}

TEST_F(StudyDialog, LogFilesAreFoundForTheRealisationsThatExistAndShownFromTheirOutput) {
    // Numbers 2 and 4 are left out and number 3 has its suffix in capitals, so the search has to
    // step over gaps without stopping at the first one.
    for (const char* name : {"cube_1.xml", "cube_3.XML", "cube_5.xml"})
        ASSERT_TRUE(studytest::writeFile(dir() + "/" + name, "<x/>"));
    ASSERT_TRUE(studytest::writeFile(dir() + "/cube_3.out", "realisation three ran\n"));
    open();
    typeInto(ui().workingDirEdt, dir());
    typeInto(ui().baseFileNameEdt, QStringLiteral("cube"));
    click(ui().paramStudyFilesRb);
    // The count sets how far the search goes: numbers 1 to 5 are tried, so cube_5.xml is just
    // within reach.
    ui().noRealizationsSb->setValue(5);
    click(ui().loadlLogFilesBt);
    // Only exact names count: cube_3.XML is not the third realisation's input file.
    EXPECT_EQ(dlg->fileList(), (QStringList{dir() + "/cube_1.xml", dir() + "/cube_5.xml"}));
    EXPECT_TRUE(ui().submitBt->isEnabled());

    // "Existing files": every entry whose path holds ".xml" in any case, after the rows listed.
    dlg.reset();
    open();
    typeInto(ui().workingDirEdt, dir());
    ui().existingFilesRb->setChecked(true);
    click(ui().loadlLogFilesBt);
    EXPECT_EQ(dlg->loadedFiles(), (QStringList{dir() + "/cube_1.xml", dir() + "/cube_3.XML", dir() + "/cube_5.xml"}));
    // The count follows the list: three files were found, so the 5 entered in the earlier dialog
    // plays no part here.
    EXPECT_EQ(ui().noRealizationsSb->value(), 3);

    // Entry 1 is cube_3.XML. Its output file is found by replacing the suffix, whatever its case,
    // which gives cube_3.out. Entry 0 leads in the same way to cube_1.out, which was never
    // written, so the error text appears in place of the log.
    ui().logFilesCb->setCurrentIndex(1);
    click(ui().showLogFileBt);
    EXPECT_EQ(ui().logEdt->toPlainText(), QStringLiteral("realisation three ran\n"));
    ui().logFilesCb->setCurrentIndex(0);
    click(ui().showLogFileBt);
    EXPECT_EQ(ui().logEdt->toPlainText(), QStringLiteral("Unable to open file %1/cube_1.out. Error:There is no such file").arg(dir()));
}

TEST_F(StudyDialog, ExistingFilesAreListedRemovedAndCopiedIntoTheWorkingDirectory) {
    QTemporaryDir elsewhere;
    const QString a = elsewhere.filePath(QStringLiteral("a.xml"));
    ASSERT_TRUE(studytest::writeFile(a, "<a/>"));
    const QString inPlace = dir() + "/here.xml";
    ASSERT_TRUE(studytest::writeFile(inPlace, "<h/>"));
    // This file is never created. It may still be added to the list, since existence is checked
    // only when copying.
    const QString gone = elsewhere.filePath(QStringLiteral("gone.xml"));
    open();
    typeInto(ui().workingDirEdt, dir());
    ui().paramStudyTabWidget->setCurrentWidget(ui().tab);
    // Several files chosen in one file dialog are given as one text with line breaks between them.
    dialogs().answerFile(a + "\n" + a);
    click(ui().loadFilesBt);
    EXPECT_EQ(ui().noRealizationsSb->value(), 2) << "a file chosen twice counts twice";
    dialogs().answerFile(inPlace + "\n" + gone);
    click(ui().loadFilesBt);
    EXPECT_EQ(dlg->loadedFiles(), (QStringList{a, a, inPlace, gone}));

    // Row 1 is the second of the two equal entries. Removing it leaves the first, so rows are
    // removed by position and not by file name.
    clickRow(ui().loadedFilesTableView, 1);
    click(ui().removeFilesBt);
    EXPECT_EQ(dlg->loadedFiles(), (QStringList{a, inPlace, gone}));
    EXPECT_EQ(ui().noRealizationsSb->value(), 3);
    EXPECT_TRUE(QFileInfo::exists(a)) << "removing a row leaves the file";

    dialogs().clear();
    click(ui().copyFilesBt);
    // After a copy that succeeded for at least one file, the list holds the copies only. Here one
    // file is copied; the one already in the working directory and the missing one are reported
    // and drop out, so the count goes from 3 to 1.
    EXPECT_EQ(dlg->loadedFiles(), QStringList{dir() + "/a.xml"});
    EXPECT_EQ(ui().noRealizationsSb->value(), 1);
    EXPECT_EQ(studytest::readAll(dir() + "/a.xml"), QByteArray("<a/>"));
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Copy files"));
    // Both paths are passed to a single arg call, which fills the places in one pass, so a percent
    // sign inside a path is not taken for another place.
    EXPECT_EQ(dialogs().asked()[0].text,
              QStringLiteral("Copied 1 files to directory %1\nFailed to copy the following (2) file(s): \n"
                             "Source directory '%1' is the same as destinaton directory '%1'\n"
                             "File '%2' does not exist")
                  .arg(dir(), gone));
}

TEST_F(StudyDialog, CopyingIntoAMissingFolderIsRefusedAndALinkInTheWayIsNotFollowed) {
    QTemporaryDir elsewhere;
    const QString a = elsewhere.filePath(QStringLiteral("a.xml"));
    ASSERT_TRUE(studytest::writeFile(a, "<a/>"));
    const QString target = elsewhere.filePath(QStringLiteral("target.txt"));
    ASSERT_TRUE(studytest::writeFile(target, "keep"));
    // The name the copy would take is already a link to a file outside the working directory.
    // Writing through it would replace the contents of that file, which the comparison with "keep"
    // would show.
    ASSERT_TRUE(QFile::link(target, dir() + "/a.xml"));
    open();
    dialogs().answerFile(a);
    click(ui().loadFilesBt);
    typeInto(ui().workingDirEdt, dir() + "/missing");
    click(ui().copyFilesBt);
    EXPECT_TRUE(asked(QStringLiteral("Unable to copy files")));
    typeInto(ui().workingDirEdt, dir());
    dialogs().clear();
    click(ui().copyFilesBt);
    EXPECT_EQ(studytest::readAll(target), QByteArray("keep"));
    // With no file copied the old list is kept, unlike after a partial success, so the user can
    // choose another folder and try again.
    EXPECT_EQ(dlg->loadedFiles(), QStringList{a}) << "nothing copied: the list stays";
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_TRUE(dialogs().asked()[0].text.startsWith(QStringLiteral("Copied 0 files"))) << dialogs().asked()[0].text.toStdString();
}

TEST_F(StudyDialog, CheckingTheStatusStartsThePollingAtTheIntervalShown) {
    open();
    ui().statusRefreshIntervalSb->setValue(30);
    // No status button is pressed here: setting the interval is followed by a running timer. The
    // box counts seconds and the timer milliseconds, so 30 becomes 30000.
    EXPECT_TRUE(dlg->statusTimer()->isActive());
    EXPECT_EQ(dlg->statusTimer()->interval(), 30000);
}

TEST_F(StudyDialog, ResetEmptiesTheStudyButCloseKeepsTheFieldsShown) {
    r.study.ppRun().setProjectName(QStringLiteral("kept"));
    r.study.ppSetup().fillMaterialsProps(&r.model);
    r.study.ppSetup().materials()[0].setActive(true);
    voduzavavedur::Param0StageDesign design;
    design.setFileId(QStringLiteral("1"));
    r.study.ppSetup().param0StageDesigns().append(design);
    voduzavavedur::Param0SimSequence pumping;
    pumping.setFileId(QStringLiteral("1"));
    r.study.ppSetup().param0SimSequences().append(pumping);
    open();
    ASSERT_EQ(ui().stageDesignTableView->model()->rowCount(), 1);
    ASSERT_EQ(ui().simSequenceDesignTableView->model()->rowCount(), 1);
    EXPECT_TRUE(ui().resetBt->isEnabled());
    // Reset belongs to the first page: it is disabled on the second and must be available again on
    // returning, or the click below would have no effect.
    ui().paramStudyTabWidget->setCurrentIndex(1);
    EXPECT_FALSE(ui().resetBt->isEnabled());
    ui().paramStudyTabWidget->setCurrentIndex(0);
    click(ui().resetBt);
    // The active row is gone, but the list is not left empty: one row comes back from the model
    // with its default state, inactive.
    ASSERT_EQ(r.study.ppSetup().materials().size(), 1);
    EXPECT_FALSE(r.study.ppSetup().materials()[0].active()) << "the table is filled again from the model";
    EXPECT_EQ(cellText(ui().materialPropertiesTableView, 0, 0), QStringLiteral("No"));
    // The completion and pumping variants are gone from the study and from their tables.
    EXPECT_TRUE(r.study.ppSetup().param0StageDesigns().isEmpty());
    EXPECT_EQ(ui().stageDesignTableView->model()->rowCount(), 0);
    EXPECT_EQ(ui().simSequenceDesignTableView->model()->rowCount(), 0);
    // Reset empties the record but not the project name field on the form. Close then writes the
    // fields back, and so the name returns to the study.
    click(ui().closeBt);
    EXPECT_EQ(r.study.ppRun().projectName(), QStringLiteral("kept"));
}

// ---- Merge-file choice ----

TEST(MergeFileChoice, PairsAreHandedOverOnceAndAnEmptyTableAsksAgain) {
    SelectCompDesignMergeFilesDlg dlg(QStringLiteral("/start"));
    showAndWait(&dlg);
    auto& u = dlg.form();
    dialogs().clear();
    // The answer is queued before Save is pressed, because the warning is answered while the click
    // is still being handled.
    dialogs().answerNext(QMessageBox::Ok);
    click(u.saveBt);
    EXPECT_TRUE(dlg.isVisible()) << "OK in the warning keeps the dialog open";
    EXPECT_EQ(dialogs().asked().back().title, QStringLiteral("There are no rows of selected files added."));

    dialogs().answerFile(QStringLiteral("/m/sd_1.xml"));
    click(u.browseStageDesignFileBt);
    typeInto(u.simSequenceFileNameEdt, QStringLiteral("/m/ss_1.xml"));
    click(u.addBt);
    // Adding a row clears both fields. That is why the pair is typed again for the second row, and
    // why the third press adds a row of two empty texts.
    EXPECT_TRUE(u.stageDesignFileNameEdt->text().isEmpty());
    typeInto(u.stageDesignFileNameEdt, QStringLiteral("/m/sd_1.xml"));
    typeInto(u.simSequenceFileNameEdt, QStringLiteral("/m/ss_1.xml"));
    click(u.addBt);
    click(u.addBt);  // two empty texts
    // Three rows were added, two of them equal. Deleting the first leaves one real pair and the
    // empty one.
    clickRow(u.filesTableView, 0);
    click(u.deleteBt);
    EXPECT_EQ(u.filesTableView->model()->rowCount(), 2);
    click(u.saveBt);
    EXPECT_EQ(dlg.result(), QDialog::Accepted);
    // The pairs come back as a set, so the order of the rows is not part of the result and equal
    // rows would count once.
    const QSet<QPair<QString, QString>> expected = {{QStringLiteral("/m/sd_1.xml"), QStringLiteral("/m/ss_1.xml")},
                                                    {QString(), QString()}};
    EXPECT_EQ(dlg.mergeFilePairs(), expected);
}

TEST(MergeFileChoice, CancelInTheEmptyTableWarningCancelsTheDialog) {
    SelectCompDesignMergeFilesDlg dlg(QStringLiteral("/start"));
    showAndWait(&dlg);
    dialogs().answerNext(QMessageBox::Cancel);
    click(dlg.form().saveBt);
    // Cancel in the warning ends the whole dialog as rejected and hands over no pairs, whereas OK
    // only returns to the table.
    EXPECT_EQ(dlg.result(), QDialog::Rejected);
    EXPECT_TRUE(dlg.mergeFilePairs().isEmpty());
}

// ---- Results ----

TEST(StudyResults, TheSummaryListsTheStatisticsFilesAskedFor) {
    QTemporaryDir folder;
    const QString post = folder.filePath(QStringLiteral("post_process"));
    ASSERT_TRUE(QDir().mkpath(post));
    // Three files with the same header and the values 10, 20 and 30, so the summary shows whether
    // the rows are joined in file order under a single header.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(studytest::writeFile(post + QStringLiteral("/cube_%1_fracArea.csv").arg(i),
                                         QStringLiteral("cluster,area\nC1,%1\n").arg(i * 10).toUtf8()));
    ASSERT_TRUE(studytest::writeFile(post + "/cube_1_peakPress.csv", "cluster,pressure\nC1,7\n"));
    Records r;
    r.study.ppRun().setBaseFileName(QStringLiteral("cube"));
    ParamResultsDlg dlg(&r.study, folder.path());
    showAndWait(&dlg);
    auto& u = dlg.form();
    const struct {
        bool pressure, area;
        QString summary;
    } cases[] = {
        {true, true, "Fracture area for clusters:\ncluster,area\nC1,10\nC1,20\nC1,30\nPeak pressure for clusters:\ncluster,pressure\nC1,7"},
        {true, false, "Peak pressure for clusters:\ncluster,pressure\nC1,7"},
        {false, false, "No statistics found."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.summary.toStdString());
        // The same dialog serves all the cases, so each one also shows that the text of the case
        // before was replaced and not added to.
        u.peakPressureCBx->setChecked(c.pressure);
        u.fractureAreaCBx->setChecked(c.area);
        click(u.resultsBt);
        click(u.resultsBt);  // a second press shows the summary once
        EXPECT_EQ(u.resultsEdt->toPlainText(), c.summary);
    }
}

// The files take part in the order of their names without regard to case, and the header
// comes from the first: "a" before "B".  An entry that is no file is reported, not skipped.
TEST(StudyResults, TheFilesAreTakenInNameOrderIgnoringCase) {
    QTemporaryDir folder;
    const QString post = folder.filePath(QStringLiteral("post_process"));
    // A directory with the name of a statistics file, which cannot be opened as one. Creating it
    // also creates the folder above, which the two files written next need.
    ASSERT_TRUE(QDir().mkpath(post + QStringLiteral("/c_fracArea.csv")));
    ASSERT_TRUE(studytest::writeFile(post + "/B_fracArea.csv", "header B\nC1,2\n"));
    ASSERT_TRUE(studytest::writeFile(post + "/a_fracArea.csv", "header a\nC1,1\n"));
    Records r;
    ParamResultsDlg dlg(&r.study, folder.path());
    showAndWait(&dlg);
    click(dlg.form().resultsBt);
    const QStringList lines = dlg.form().resultsEdt->toPlainText().split(QLatin1Char('\n'));
    // One line for the entry that cannot be opened, the heading, the header of "a" and one data
    // row from each file make five. Sorting by character code would put "B" first and show its
    // header instead.
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Unable to open test file %1/c_fracArea.csv. Error:").arg(post)))
        << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"Fracture area for clusters:", "header a", "C1,1", "C1,2"}));
}

TEST_F(StudyDialog, MergeFilesAreWrittenAndMergedIntoDatasetsAndACancelledChoiceWritesNothing) {
    voduzavavedur::Param0StageDesign design;
    design.setFileId(QStringLiteral("A"));
    r.study.ppSetup().param0StageDesigns().append(design);
    voduzavavedur::Param0SimSequence sequence;
    sequence.setFileId(QStringLiteral("B"));
    r.study.ppSetup().param0SimSequences().append(sequence);
    open();
    typeInto(ui().workingDirEdt, dir());
    click(ui().createMergeFilesBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title,
              QStringLiteral("Results for generating 'merge' files completion design and simulation sequence"));
    // The identifiers of the variants become part of the file names: "A" gives sd_A.xml for the
    // completion design and "B" gives ss_B.xml for the pumping sequence.
    EXPECT_TRUE(QFileInfo::exists(dir() + "/sd_A.xml")) << dialogs().transcript().toStdString();
    EXPECT_TRUE(QFileInfo::exists(dir() + "/ss_B.xml"));

    // Cancelled in the choice of pairs: not even the temporary dataset is written.
    const QStringList before = QDir(dir()).entryList(QDir::Files);
    // The reaction to the choice dialog is set up before the click, because the click does not
    // return until that modal dialog has been closed.
    whenModal<SelectCompDesignMergeFilesDlg>([](SelectCompDesignMergeFilesDlg& d) { click(d.form().cancelBt); });
    click(ui().mergeFilesBt);
    EXPECT_EQ(QDir(dir()).entryList(QDir::Files), before);

    // A link in the place of the scratch copy is neither written through nor removed.
    QTemporaryDir elsewhere;
    const QString target = elsewhere.filePath(QStringLiteral("keep.xml"));
    ASSERT_TRUE(studytest::writeFile(target, "keep"));
    ASSERT_TRUE(QFile::link(target, dir() + "/temp.xml"));
    dialogs().clear();
    whenModal<SelectCompDesignMergeFilesDlg>([](SelectCompDesignMergeFilesDlg& d) {
        // Adding with both fields empty still makes a row. That is enough for Save to be accepted,
        // so the merge gets as far as the scratch copy that the link stands in for.
        click(d.form().addBt);
        click(d.form().saveBt);
    });
    click(ui().mergeFilesBt);
    ASSERT_EQ(dialogs().asked().size(), 1u);
    EXPECT_EQ(dialogs().asked()[0].title, QStringLiteral("Unable create merged files"));
    EXPECT_EQ(studytest::readAll(target), QByteArray("keep"));
    EXPECT_TRUE(QFileInfo(dir() + "/temp.xml").isSymLink());
    // Removes the link itself, not the file it points to, which frees the name temp.xml for the
    // merge that is meant to succeed.
    ASSERT_TRUE(QFile::remove(dir() + "/temp.xml"));

    dialogs().clear();
    const QString sd = dir() + "/sd_A.xml";
    const QString ss = dir() + "/ss_B.xml";
    // The paths are captured by value, so the reaction does not depend on local variables when it
    // runs later.
    whenModal<SelectCompDesignMergeFilesDlg>([sd, ss](SelectCompDesignMergeFilesDlg& d) {
        typeInto(d.form().stageDesignFileNameEdt, sd);
        typeInto(d.form().simSequenceFileNameEdt, ss);
        click(d.form().addBt);
        click(d.form().saveBt);
    });
    click(ui().mergeFilesBt);
    ASSERT_FALSE(dialogs().asked().empty());
    EXPECT_EQ(dialogs().asked().back().title,
              QStringLiteral("Results for merging files completion design and simulation sequence"))
        << dialogs().transcript().toStdString();
    EXPECT_FALSE(QFileInfo::exists(dir() + "/temp.xml")) << "the temporary dataset is removed";
    // The name of the merged dataset joins "cube" and the names of the two merge files without
    // their suffixes.
    EXPECT_TRUE(QFileInfo::exists(dir() + "/cube_sd_A_ss_B.xml")) << dialogs().transcript().toStdString()
                                                                  << QDir(dir()).entryList().join(' ').toStdString();
}

TEST_F(StudyDialog, TheGenerationReportsAWaitNoticeAndItsProgressPerRealisation) {
    kavoro::RecordingOutput sink;
    // The kernel is one shared instance and keeps a pointer to this local sink, so the pointer
    // must be taken back before the test returns. No ASSERT stands in between, as a failing one
    // would leave early with the pointer still set.
    voduzavavedur::Kernel::instance().setOutput(&sink);
    open();
    typeInto(ui().workingDirEdt, dir());
    typeInto(ui().baseFileNameEdt, QStringLiteral("cube"));
    typeInto(ui().jobNameEdt, QStringLiteral("five"));
    click(ui().paramStudyFilesRb);
    ui().noRealizationsSb->setValue(5);
    dialogs().answerNext(QMessageBox::Yes);  // copies of one another: the study varies nothing
    dialogs().answerNext(QMessageBox::Yes);  // and the same answer for a second series, were one started
    // Pending events run once per realisation, before it is read back: an event waiting when
    // Generate is pressed runs after the first realisation was announced.  A press of Generate
    // meanwhile starts no second series inside the first.
    const auto progressReports = [&sink] {
        int n = 0;
        for (const auto& e : sink.entries()) n += e.kind == kavoro::RecordingOutput::Kind::Progress ? 1 : 0;
        return n;
    };
    // Stays at -1 if the waiting event never runs, which the check below would then report.
    int reportsWhenEventsRan = -1;
    // A timer of zero fires as soon as events are processed. It notes how far the generation has
    // come and presses Generate a second time from inside it.
    QTimer::singleShot(0, dlg.get(), [&] {
        reportsWhenEventsRan = progressReports();
        ui().generateBt->click();
    });
    // Pressed through the button itself, which runs the handler at once, so the waiting timer
    // event is first reached from within the generation.
    ui().generateBt->click();
    // Runs whatever is still pending, so a second series that had merely been put off would start
    // here and show up in the progress list.
    QCoreApplication::processEvents();
    EXPECT_EQ(reportsWhenEventsRan, 2) << "after -1 and 0, before the second realisation";
    voduzavavedur::Kernel::instance().setOutput(nullptr);
    QList<int> progress;
    QStringList notices;
    for (const auto& e : sink.entries()) {
        if (e.kind == kavoro::RecordingOutput::Kind::Progress) progress << e.value;
        if (e.kind == kavoro::RecordingOutput::Kind::WaitNotice && e.value == 1) notices << e.text;
    }
    // -1 opens the series and 101 ends it. Between them comes the share done before each
    // realisation: with five files 0/5, 1/5 and so on, giving 0, 20, 40, 60 and 80. A second
    // series would add its own reports.
    EXPECT_EQ(progress, (QList<int>{-1, 0, 20, 40, 60, 80, 101}));
    EXPECT_EQ(notices, QStringList{QStringLiteral("Please wait, generating 5 files at %1").arg(dir())});
    EXPECT_FALSE(sink.waitNoticeShown());
    EXPECT_EQ(dlg->fileList().size(), 5);
}

}  // namespace studydlg_test
