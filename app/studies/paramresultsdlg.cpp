/*
 * Shows the post-processing summary in a modal dialog: the results button builds a file prefix,
 * hands it with the two check boxes to the kernel and prints the lines it gets back.
 */
#include "paramresultsdlg.h"

#include "ui_paramresultsdlg.h"

#include "kernel/kernel.h"
#include "studies/parametricstudy.h"
#include "studies/postprocess.h"

ParamResultsDlg::ParamResultsDlg(voduzavavedur::ParametricStudyData* study, const QString& workingDir, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ParamResultsDlgClass>()), study_(study), workingDir_(workingDir) {
    ui_->setupUi(this);
}

ParamResultsDlg::~ParamResultsDlg() = default;

void ParamResultsDlg::on_cancelBt_clicked() { reject(); }

void ParamResultsDlg::on_resultsBt_clicked() {
    // The three parts are joined with no separator added, so they must bring their own slashes.
    const QString prefix = workingDir_ + QLatin1String(voduzavavedur::PostProcess::postProcDirNamedir()) +
                           study_->ppRun().getBaseFileName();
    // Without a kernel the list is empty, which clears the text of an earlier click.
    voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    const QStringList lines = kernel != nullptr ? kernel->createParamResults(prefix, ui_->peakPressureCBx->isChecked(),
                                                                             ui_->fractureAreaCBx->isChecked())
                                                : QStringList();
    ui_->resultsEdt->setPlainText(lines.join(QLatin1Char('\n')));
}
