// Writes PNG images of the parametric study editors into the folder given as the first
// argument: every tab of the study dialog, the record dialogs of the rock and fluid tables,
// the results and the merge-file choice, on the small cube with a study of its own.  Each
// image is checked to have its widget's size and more than one colour; the exit status says
// whether all of them passed.
#include "guitesting.h"
#include "studytesting.h"

#include "importdxfitemsdlg.h"
#include "paramdfn.h"
#include "paramresultsdlg.h"
#include "parametricstudydlg.h"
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

int failures = 0;

// Each image through the shared check; the widget is hidden again for the next one.
void shoot(QWidget* widget, const QString& folder, const QString& name) {
    if (!fraxotest::shoot(widget, folder, name)) ++failures;
    widget->hide();
}

int takeAll(const QString& folder) {
    QDir().mkpath(folder);
    studytest::Records r;
    if (!studytest::load(r, studytest::cubeWithStep("0.0001"))) return 1;
    r.model.rockProperties["Granite"].youngsModulusStdDev = 2.5e8;
    r.model.fluidProperties["Slickwater"] = r.model.fluidProperties["Water"];
    r.study.ppRun().setJobName(QStringLiteral("cubestudy"));
    r.study.ppRun().setWorkingDir(QStringLiteral("/data/studies"));
    {
        ParametricStudyDlg dlg(QStringLiteral("/data/studies/cube.xml"), &r.model, &r.batch, &r.study);
        const char* names[] = {"study_completion_design", "study_field_conditions", "study_existing_files",
                               "study_post_process", "study_job_definition", "study_job_status"};
        for (int tab = 0; tab < 6; ++tab) {
            dlg.form().paramStudyTabWidget->setCurrentIndex(tab);
            shoot(&dlg, folder, QString::fromLatin1(names[tab]));
        }
    }
    r.study.ppSetup().fillMaterialsProps(&r.model);
    r.study.ppSetup().fillFluidsProps(r.model.fluidProperties);
    for (bool fieldUnits : {false, true}) {
        const QString suffix = fieldUnits ? QStringLiteral("_field") : QString();
        voduzavavedur::ParamMaterial rock = r.study.ppSetup().materials()[0];
        ParamRockDlg rockDlg(0, &rock, &r.model, fieldUnits);
        shoot(&rockDlg, folder, QStringLiteral("study_rock_record") + suffix);
        voduzavavedur::ParamFluid fluid = r.study.ppSetup().fluids()[0];
        ParamFluidDlg fluidDlg(0, &fluid, &r.model, fieldUnits);
        shoot(&fluidDlg, folder, QStringLiteral("study_fluid_record") + suffix);
    }
    voduzavavedur::ParamDfn dfn;
    dfn.setLabel(QStringLiteral("Natural set A"));
    dfn.setFilename(QStringLiteral("/data/studies/setA.fab"));
    ParamDfnDlg dfnDlg(&dfn, &r.model, QStringLiteral("/data/studies/cube.xml"), false);
    shoot(&dfnDlg, folder, QStringLiteral("study_dfn_record"));
    ParamResultsDlg results(&r.study, QStringLiteral("/data/studies"));
    results.form().resultsEdt->setPlainText(QStringLiteral("No statistics found."));
    shoot(&results, folder, QStringLiteral("study_results"));
    SelectCompDesignMergeFilesDlg merge(QStringLiteral("/data/studies"));
    shoot(&merge, folder, QStringLiteral("study_merge_files"));
    QString lastPath;
    ImportDXFItemsDlg dxf(nullptr, &lastPath, &r.model, false);
    dxf.form().filenameEdt->setText(QStringLiteral("/data/studies/faults.dxf"));
    shoot(&dxf, folder, QStringLiteral("import_dxf_layers"));
    voduzavavedur::CADLayer layer(QStringLiteral("FAULT_1"), QStringLiteral("Granite"));
    layer.type = voduzavavedur::CADLayer::LayerJoint;
    ImportDxfDlg layerDlg(&layer, r.model);
    shoot(&layerDlg, folder, QStringLiteral("import_dxf_layer_properties"));
    return failures == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    int provided = 0;
    MPI_Init_thread(nullptr, nullptr, MPI_THREAD_SERIALIZED, &provided);
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int result = setuptest::runWithApplication(argc, argv, [&] {
        auto kernel = std::make_unique<voduzavavedur::Kernel>();
        return takeAll(folder);
    });
    MPI_Finalize();
    return result;
}
