/*
 * Shows one schedule row in a form and, on Save, checks the form and writes it back into the
 * caller's row. The combo boxes are filled before anything is selected in them, because a name can
 * only be found once it is listed. The row pointer is kept until Save, so the row must stay in
 * place while the dialog is open. Both checks come before the first assignment, so a refused form
 * leaves the row untouched and the dialog open.
 */
#include "pumpingscheduleitemdlg.h"

#include "datasetchanges.h"
#include "pumpingschedulevalues.h"
#include "ui_pumpingscheduleitemdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

namespace {

// A text that is not in the list, or differs in case, gives index -1, which leaves the box without
// a selection instead of on its first entry.
void selectExact(QComboBox* box, const QString& text) { box->setCurrentIndex(box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive)); }

} // namespace

PumpingScheduleItemDlg::PumpingScheduleItemDlg(voduzavavedur::ModelData* model, bool editable,
                                               voduzavavedur::InjectionRate* row, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PumpingScheduleItemDlgClass>()), row_(row) {
    ui_->setupUi(this);
    ui_->fluidTypeCb->addItems(fluidNames(*model));
    ui_->proppantTypeCb->addItems(rockNames(*model));

    // A spin box rounds to its decimals and clamps to its range, so Save stores what the box
    // holds, even for fields the user never touched.
    ui_->pumpTimeDsb->setValue(row->finishTime);
    ui_->initialPumpRateDsb->setValue(row->initialRate);
    ui_->finalPumpRateDsb->setValue(row->finalRate);
    ui_->fluidVolumeDsb->setValue(row->fluidVolume);
    ui_->startProppantConcDsb->setValue(row->initialProppantConcentration);
    ui_->endProppantConcDsb->setValue(row->finalProppantConcentration);
    selectExact(ui_->fluidTypeCb, row->fluidType);
    selectExact(ui_->proppantTypeCb, row->proppantType);
    ui_->proppantSizeEdt->setText(row->proppantSize);

    // The casts give the braced list one element type, without which the loop could not deduce it.
    for (QWidget* field : {static_cast<QWidget*>(ui_->pumpTimeDsb), static_cast<QWidget*>(ui_->initialPumpRateDsb),
                           static_cast<QWidget*>(ui_->finalPumpRateDsb), static_cast<QWidget*>(ui_->fluidVolumeDsb),
                           static_cast<QWidget*>(ui_->startProppantConcDsb), static_cast<QWidget*>(ui_->endProppantConcDsb),
                           static_cast<QWidget*>(ui_->fluidTypeCb), static_cast<QWidget*>(ui_->proppantTypeCb),
                           static_cast<QWidget*>(ui_->proppantSizeEdt)})
        field->setEnabled(editable);

    const QString time = fieldUnits ? QStringLiteral("min.") : QStringLiteral("sec.");
    const QString rate = fieldUnits ? QStringLiteral("Bbl/min") : QStringLiteral("m3/sec");
    const QString volume = fieldUnits ? QStringLiteral("bbl") : QStringLiteral("m3");
    const QString concentration = fieldUnits ? QStringLiteral("lbm/gal") : QStringLiteral("Kg/m3");
    ui_->pumpTimeLbl->setText(QStringLiteral("Pump Time (%1)").arg(time));
    ui_->initialPumpRateLbl->setText(QStringLiteral("Initial pump rate (%1)").arg(rate));
    ui_->finalPumpRateLbl->setText(QStringLiteral("Final pump rate (%1)").arg(rate));
    ui_->fluidVolumeLbl->setText(QStringLiteral("Fluid Volume (%1)").arg(volume));
    ui_->startProppantConcetrationLbl->setText(QStringLiteral("Start proppant concetration (%1)").arg(concentration));
    ui_->endProppantConcetrationLbl->setText(QStringLiteral("End proppant concetration (%1)").arg(concentration));
}

PumpingScheduleItemDlg::~PumpingScheduleItemDlg() = default;

void PumpingScheduleItemDlg::on_cancelBt_clicked() { reject(); }

void PumpingScheduleItemDlg::on_saveBt_clicked() {
    if (ui_->pumpTimeDsb->value() == 0.0) {
        didodave::warning(nullptr, QStringLiteral("Error"), QStringLiteral("'Pump Time' must be greater than Zero"));
        return;
    }
    // Refused only when all three are zero: rates of 0 and 0 with a volume of 50 pass, and so does
    // a single non-zero rate.
    if (ui_->initialPumpRateDsb->value() == 0.0 && ui_->finalPumpRateDsb->value() == 0.0 &&
        ui_->fluidVolumeDsb->value() == 0.0) {
        didodave::warning(nullptr, QStringLiteral("Error"),
                          QStringLiteral("'Please enter a value for 'Pump Rate' or /Fluid Volume'"));
        return;
    }
    // The row holds a duration: the start becomes 0 whatever it was, so finishTime equals the pump
    // time.
    row_->startTime = 0.0;
    row_->finishTime = ui_->pumpTimeDsb->value();
    row_->initialRate = ui_->initialPumpRateDsb->value();
    row_->finalRate = ui_->finalPumpRateDsb->value();
    row_->fluidVolume = ui_->fluidVolumeDsb->value();
    row_->initialProppantConcentration = ui_->startProppantConcDsb->value();
    row_->finalProppantConcentration = ui_->endProppantConcDsb->value();
    row_->fluidType = ui_->fluidTypeCb->currentText();
    row_->proppantType = ui_->proppantTypeCb->currentText();
    row_->proppantSize = ui_->proppantSizeEdt->text();
    accept();
    // accept() returns here, so the mark is set before exec() hands control back to the caller.
    DatasetChanges::markChanged();
}
