// Writes PNG images of the parametric study editors into the folder given as the first
// argument: every tab of the study dialog, the record dialogs of the rock, fluid and stress tables,
// the results and the merge-file choice, on the small cube with a study of its own, and the tabs
// a user fills for the study shipped in examples/parametric-study.  Each
// image is checked to have its widget's size and more than one colour; the exit status says
// whether all of them passed.
#include "guitesting.h"
#include "studytesting.h"

#include "importdxfitemsdlg.h"
#include "param0designs.h"
#include "paramdfn.h"
#include "paramresultsdlg.h"
#include "parametricstudydlg.h"
#include "zvgui.h"
#include "paramtables.h"
#include "selectcompdesignmergefilesdlg.h"
#include "ui_parametricstudydlg.h"
#include "ui_importdxfitemsdlg.h"
#include "ui_paramresultsdlg.h"

#include "kernel/kernel.h"

#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include <cstdio>
#include <memory>
#include <mpi.h>

namespace {

// Number of images that failed the shared check so far, added up across the helpers below. A
// failed image only raises this count, so the remaining images are still written, and the total
// decides the result at the end of takeAll().
int failures = 0;

// Each image through the shared check; the widget is hidden again for the next one.
void shoot(QWidget* widget, const QString& folder, const QString& name) {
    if (!fraxotest::shoot(widget, folder, name)) ++failures;
    widget->hide();
}

// The CAD-layer dialog on a joint layer and on a seam layer with pore pressure and leak-off.
void shootCadLayers(studytest::Records& r, const QString& folder) {
    // Both dialogs below receive the address of this one list, so it is declared ahead of them and
    // is destroyed after them.
    CadLayerList list;
    list.fileName = QStringLiteral("/data/studies/faults.dxf");
    voduzavavedur::CADLayer joint(QStringLiteral("FAULT_1"), QStringLiteral("Granite"));
    joint.type = voduzavavedur::CADLayer::LayerJoint;
    joint.aperture = 0.0005;
    joint.normalStiffness = 25;
    // The seam takes the dataset's own main rock by name, so it follows whatever dataset was
    // loaded.
    voduzavavedur::CADLayer seam(QStringLiteral("SEAM_A"), QString::fromStdString(r.model.material));
    seam.type = voduzavavedur::CADLayer::LayerSeam;
    seam.stressActive = true;
    seam.sigma1 = kavoro::DVect(30, 90, 0);
    seam.usesFlatJointModel = true;
    seam.setPorePressureActive(1);
    seam.setPressureResetMode(5);
    seam.setConstantPressure(12.5);
    seam.setLeakOffActive(true);
    // The order matters: the joint sits at position 0 and the seam at position 1, the numbers
    // handed to the two dialogs that follow.
    list.layers = {joint, seam};
    ImportDxfDlg jointDlg(&r.model, &list, 0, false, nullptr);
    shoot(&jointDlg, folder, QStringLiteral("import_dxf_layer_properties"));
    ImportDxfDlg seamDlg(&r.model, &list, 1, true, nullptr);
    shoot(&seamDlg, folder, QStringLiteral("import_dxf_layer_properties_seam"));
}


// The stage-design and simulation-sequence file dialogs on files with entries.
void shootDesignFiles(studytest::Records& r, const QString& folder) {
    voduzavavedur::ModelData& m = r.model;
    // The wells, the design and the stages are written into the caller's model and stay there
    // after the return. No other image is affected, because takeAll() calls this function last.
    for (const char* name : {"Well-1", "Well-2"}) {
        voduzavavedur::ZvBorehole b;
        b.name = QString::fromLatin1(name);
        m.boreholes.push_back(b);
    }
    voduzavavedur::StageDesign design;
    design.name = "Four clusters";
    design.clusterDesignName = "Standard";
    design.clusterCount = 4;
    design.clusterSpacing = 15;
    design.resolutionDomain.localResolution = 20;
    design.resolutionDomain.length = 60;
    design.resolutionDomain.thickness = 30;
    design.resolutionDomain.width = 40;
    // The key repeats the design's name, and both stages below refer to the design by that same
    // text. Change one and the others have to change with it.
    m.stageDesigns.insert(QStringLiteral("Four clusters"), design);
    // Only Well-1 gets stages; Well-2 stays without any. The two depths lie 3200 - 3140 = 60
    // apart, the same number as the design's domain length.
    m.wellGeometries["Well-1"].stages = {{QStringLiteral("Stage 1"), QStringLiteral("Four clusters"), 3200},
                                         {QStringLiteral("Stage 2"), QStringLiteral("Four clusters"), 3140}};
    voduzavavedur::Param0StageDesign file;
    file.setFileId(QStringLiteral("1"));
    // One entry is appended for each stage of Well-1, so the file ends up with two, and the index
    // 1 used further down is valid.
    for (const auto& stage : m.wellGeometries["Well-1"].stages) {
        voduzavavedur::Param0BoreholeStageDesign entry;
        entry.setBoreholeName(QStringLiteral("Well-1"));
        entry.stageMeasureDepth() = stage;
        file.boreholeStageDesign().append(entry);
    }
    Param0StageDesignDlg stages(&file, &m, false, nullptr);
    shoot(&stages, folder, QStringLiteral("study_stage_design_file"));
    // A copy of the second entry, the one for Stage 2: the entry dialog works on this local object
    // and not on the one inside the file.
    voduzavavedur::Param0BoreholeStageDesign entry = file.boreholeStageDesign()[1];
    Param0WellStageDesignDlg entryDlg(&m, &entry, false, nullptr);
    shoot(&entryDlg, folder, QStringLiteral("study_stage_design_entry"));
    voduzavavedur::SimSequence seq;
    seq.description = QStringLiteral("Main treatment");
    voduzavavedur::InjectionSequence phase;
    // The phase refers to its well and stage by name, and both names were entered into the model
    // above.
    phase.wellStages = {{QStringLiteral("Well-1"), QStringLiteral("Stage 1")}};
    phase.pumpingTime = 1800;
    seq.phases.append(phase);
    voduzavavedur::Param0SimSequence sequences;
    sequences.setFileId(QStringLiteral("1"));
    // Two copies of the same sequence; the lines below change only the second, so the first
    // remains "Main treatment" with its settings untouched.
    sequences.simSequenceVect() = {seq, seq};
    sequences.simSequenceVect()[1].description = QStringLiteral("Flush");
    sequences.simSequenceVect()[1].equilibrateActivePhase4 = false;
    Param0SimSequenceDlg sequenceDlg(&sequences, &m, false, nullptr);
    shoot(&sequenceDlg, folder, QStringLiteral("study_sim_sequence_file"));
}

// Returns 1 at once when either dataset fails to load, leaving the later images unwritten;
// otherwise the failure count decides. The records are declared before the dialogs that hold
// pointers into them, so they outlive every dialog.
int takeAll(const QString& folder) {
    QDir().mkpath(folder);
    studytest::Records r;
    if (!studytest::load(r, studytest::cubeWithStep("0.0001"))) return 1;
    // The model is completed before the first dialog is built and before the fill calls further
    // down read its rocks and fluids.
    r.model.rockProperties["Granite"].youngsModulusStdDev = 2.5e8;
    r.model.fluidProperties["Slickwater"] = r.model.fluidProperties["Water"];
    r.study.ppRun().setJobName(QStringLiteral("cubestudy"));
    r.study.ppRun().setWorkingDir(QStringLiteral("/data/studies"));
    {
        // The page is declared before the dialog, so it exists for the dialog's whole life. The
        // block ends both before the next pair is built on the other dataset.
        ZvGui page(&r.model, {QStringLiteral("Default Model")}, nullptr);
        ParametricStudyDlg dlg(QStringLiteral("/data/studies/cube.xml"), &r.model, &r.batch, &r.study);
        // The names are matched to the tabs by position: names[0] belongs to tab 0 and names[5] to
        // tab 5. Moving or adding a tab in the form means changing this list and the loop's bound
        // together.
        const char* names[] = {"study_completion_design", "study_field_conditions", "study_existing_files",
                               "study_post_process", "study_job_definition", "study_job_status"};
        for (int tab = 0; tab < 6; ++tab) {
            dlg.form().paramStudyTabWidget->setCurrentIndex(tab);
            shoot(&dlg, folder, QString::fromLatin1(names[tab]));
        }
    }
    // The study shipped in examples/parametric-study with what its guide has the user type.
    {
        // Records of its own, so that loading the example leaves r as it is for the record dialogs
        // below.
        studytest::Records example;
        if (!studytest::load(example, studytest::readAll(QStringLiteral(FRAXO_EXAMPLES_DIR
                                                                        "/parametric-study/study.xml"))))
            return 1;
        // The study dialog follows the set-up page's switches, as in the program.
        ZvGui page(&example.model, {QStringLiteral("Default Model")}, nullptr);
        ParametricStudyDlg dlg(QStringLiteral("/home/you/radialstudy/study.xml"), &example.model, &example.batch,
                               &example.study);
        auto& u = dlg.form();
        u.workingDirEdt->setText(QStringLiteral("/home/you/radialstudy"));
        u.baseFileNameEdt->setText(QStringLiteral("study"));
        // The queue is put in as text, so it need not be among the box's entries; setEditText()
        // works only on an editable combo box.
        u.clusterQueueCb->setEditText(QStringLiteral("all.q"));
        // Here the tabs are picked by widget, so their order in the form does not matter.
        const struct {
            QWidget* tab;
            const char* name;
        } tabs[] = {{u.paramStudySetup, "study_example_field_conditions"},
                    {u.paramStudyPostProcess, "study_example_post_process"},
                    {u.paramStudyRun, "study_example_job_definition"}};
        for (const auto& t : tabs) {
            u.paramStudyTabWidget->setCurrentWidget(t.tab);
            shoot(&dlg, folder, QString::fromLatin1(t.name));
        }
    }
    // These calls must precede the loop, which reads the first material and the first fluid by
    // index.
    r.study.ppSetup().fillMaterialsProps(&r.model);
    r.study.ppSetup().fillFluidsProps(r.model.fluidProperties);
    for (bool fieldUnits : {false, true}) {
        const QString suffix = fieldUnits ? QStringLiteral("_field") : QString();
        // A fresh copy in each pass, so nothing the first dialog does to its record shows in the
        // second image. The passes write study_rock_record and then study_rock_record_field, and
        // likewise for the fluid.
        voduzavavedur::ParamMaterial rock = r.study.ppSetup().materials()[0];
        ParamRockDlg rockDlg(0, &rock, &r.model, fieldUnits);
        shoot(&rockDlg, folder, QStringLiteral("study_rock_record") + suffix);
        voduzavavedur::ParamFluid fluid = r.study.ppSetup().fluids()[0];
        ParamFluidDlg fluidDlg(0, &fluid, &r.model, fieldUnits);
        shoot(&fluidDlg, folder, QStringLiteral("study_fluid_record") + suffix);
    }
    r.study.ppSetup().fillStressProps(&r.model);
    voduzavavedur::ParamStress stress = r.study.ppSetup().stress()[0];
    ParamStressDlg stressDlg(0, &stress, &r.model, false);
    shoot(&stressDlg, folder, QStringLiteral("study_stress_record"));
    voduzavavedur::ParamDfn dfn;
    dfn.setLabel(QStringLiteral("Natural set A"));
    dfn.setFilename(QStringLiteral("/data/studies/setA.fab"));
    ParamDfnDlg dfnDlg(&dfn, &r.model, QStringLiteral("/data/studies/cube.xml"), false);
    shoot(&dfnDlg, folder, QStringLiteral("study_dfn_record"));
    ParamResultsDlg results(&r.study, QStringLiteral("/data/studies"));
    // The text is set directly, so the image does not depend on any results being present in the
    // folder.
    results.form().resultsEdt->setPlainText(QStringLiteral("No statistics found."));
    shoot(&results, folder, QStringLiteral("study_results"));
    SelectCompDesignMergeFilesDlg merge(QStringLiteral("/data/studies"));
    shoot(&merge, folder, QStringLiteral("study_merge_files"));
    // The dialog keeps to the address of this string, so it is declared first and outlives the
    // dialog.
    QString lastPath;
    ImportDXFItemsDlg dxf(nullptr, &lastPath, &r.model, false);
    dxf.form().filenameEdt->setText(QStringLiteral("/data/studies/faults.dxf"));
    shoot(&dxf, folder, QStringLiteral("import_dxf_layers"));
    shootCadLayers(r, folder);
    shootDesignFiles(r, folder);
    // The count is reduced to 0 or 1 because an exit status may keep only its low eight bits: 256
    // failures would otherwise read as success.
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    // Checked before MPI is started, so this exit needs no MPI_Finalize(). Status 2 tells a wrong
    // call apart from failed images, which give 1.
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int result = setuptest::runWithApplication(argc, argv, [&] {
        // The kernel is created before the first dialog and destroyed when the lambda returns,
        // still ahead of MPI_Finalize().
        auto kernel = std::make_unique<voduzavavedur::Kernel>();
        return takeAll(folder);
    });
    MPI_Finalize();
    return result;
}
