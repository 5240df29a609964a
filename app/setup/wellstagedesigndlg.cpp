/*
 * Edits one stage through the caller's pointer: its name, its depth and one of the model's stage
 * designs. The form is filled in the constructor, and the stage is written only after both checks
 * in the OK handler pass, so Cancel leaves it unchanged.
 */
#include "wellstagedesigndlg.h"

#include "ui_wellstagedesigndlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

WellStageDesignDlg::WellStageDesignDlg(voduzavavedur::ModelData* model, voduzavavedur::StageMeasureDepth* stage,
                                       bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::WellStageDesignDlgClass>()), stage_(stage) {
    ui_->setupUi(this);
    ui_->measureDepthLbl->setText(fieldUnits ? QStringLiteral("Measure depth (ft)") : QStringLiteral("Measure depth (m)"));
    ui_->wellStageDesignCb->addItems(model->stageDesigns.keys());
    ui_->stageNameEdt->setText(stage->stageName);
    QString design = stage->stageDesignName;
    // A stage without a design, such as a new one, starts with the first design of the model. If
    // the model has none, the name stays empty.
    if (design.isEmpty() && !model->stageDesigns.isEmpty()) design = model->stageDesigns.firstKey();
    // If the stage names a design that is no longer in the model, findText() gives -1 and nothing
    // is selected, rather than another design being put in its place.
    ui_->wellStageDesignCb->setCurrentIndex(
        ui_->wellStageDesignCb->findText(design, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui_->measureDepthDsb->setValue(stage->measuredDepth);
}

WellStageDesignDlg::~WellStageDesignDlg() = default;

void WellStageDesignDlg::on_okBt_clicked() {
    if (ui_->stageNameEdt->text().isEmpty()) {
        didodave::warning(this, QStringLiteral("Stage name"), QStringLiteral("Must have a valid name for 'stage name'"));
        ui_->stageNameEdt->setFocus();
        return;
    }
    // Catches the case in which no design is selected, so that a stage is not stored without one.
    if (ui_->wellStageDesignCb->currentText().isEmpty()) {
        didodave::warning(this, QStringLiteral("Stage design name"),
                          QStringLiteral("Must have a valid name for 'stage design name'"));
        ui_->wellStageDesignCb->setFocus();
        return;
    }
    stage_->stageDesignName = ui_->wellStageDesignCb->currentText();
    stage_->measuredDepth = ui_->measureDepthDsb->value();
    stage_->stageName = ui_->stageNameEdt->text();
    accept();
}

void WellStageDesignDlg::on_cancelBt_clicked() { reject(); }
