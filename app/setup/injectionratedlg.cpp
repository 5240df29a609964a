/*
 * Edits one injection-rate row in input widgets and copies them to the caller's record only when
 * Save accepts the times. The constructor collects the stage names, loads the record and picks the
 * unit texts; the units change the labels alone, and the numbers are shown and stored without
 * conversion. The record is held by pointer, so it must outlive the dialog.
 */
#include "injectionratedlg.h"

#include "ui_injectionratedlg.h"

#include "datasetchanges.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/boreholes.h"

InjectionRateDlg::InjectionRateDlg(bool geometryEditable, const voduzavavedur::ZvBorehole* borehole,
                                   voduzavavedur::InjectionRate* rate, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::InjectionRateDlgClass>()), rate_(rate) {
    ui_->setupUi(this);
    if (borehole != nullptr) {
        // Adds a stage name once. Empty names and exact repeats are skipped, and case counts: S1,
        // S1 and s1 give two entries.
        auto offer = [this](const QString& stage) {
            if (stage.isEmpty() || ui_->stageNameCb->findText(stage, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
                return;
            ui_->stageNameCb->addItem(stage);
        };
        for (const voduzavavedur::Segment& s : borehole->segments) {
            offer(s.stageName);
            for (const voduzavavedur::Cluster& c : s.clusters) offer(c.stageName);
        }
    }
    // In an editable combo box this shows the record's stage even when the borehole does not list
    // it.
    ui_->stageNameCb->setEditText(rate->stageName);
    ui_->startTimeDsb->setValue(rate->startTime);
    ui_->endTimeDsb->setValue(rate->finishTime);
    ui_->startInjectionrateDsb->setValue(rate->initialRate);
    ui_->endInjectionrateDsb->setValue(rate->finalRate);
    ui_->startProppantConcDsb->setValue(rate->initialProppantConcentration);
    ui_->endProppantConcDsb->setValue(rate->finalProppantConcentration);
    // The casts give all list elements one type, without which the loop could not deduce the list.
    for (QWidget* w : {static_cast<QWidget*>(ui_->stageNameCb), static_cast<QWidget*>(ui_->startTimeDsb),
                       static_cast<QWidget*>(ui_->endTimeDsb), static_cast<QWidget*>(ui_->startInjectionrateDsb),
                       static_cast<QWidget*>(ui_->endInjectionrateDsb), static_cast<QWidget*>(ui_->startProppantConcDsb),
                       static_cast<QWidget*>(ui_->endProppantConcDsb)})
        w->setEnabled(geometryEditable);
    const QString time = fieldUnits ? QStringLiteral("(min)") : QStringLiteral("(sec)");
    const QString flow = fieldUnits ? QStringLiteral("(Bbl/min)") : QStringLiteral("(m3/sec)");
    const QString concentration = fieldUnits ? QStringLiteral("(lbm/gal)") : QStringLiteral("(Kg/m3)");
    ui_->startTimeLbl->setText(QStringLiteral("Start time %1").arg(time));
    ui_->endTimeLbl->setText(QStringLiteral("End time %1").arg(time));
    ui_->startInjectionRateLbl->setText(QStringLiteral("Start injection rate %1").arg(flow));
    ui_->endInjectionRateLbl->setText(QStringLiteral("End injection rate %1").arg(flow));
    ui_->startProppantConcetrationLbl->setText(QStringLiteral("Start proppant concetration %1").arg(concentration));
    ui_->endProppantConcetrationLbl->setText(QStringLiteral("End proppant concetration %1").arg(concentration));
}

InjectionRateDlg::~InjectionRateDlg() = default;

// Equal times are refused as well: 10 to 10 fails, 10 to 10.5 passes. After the warning the dialog
// stays open with its inputs unchanged.
void InjectionRateDlg::on_saveBt_clicked() {
    // Checked before anything is written, so a refused row keeps its values.
    if (!(ui_->startTimeDsb->value() < ui_->endTimeDsb->value())) {
        didodave::warning(nullptr, QStringLiteral("Error"), QStringLiteral("'Finish time' must be greater that 'Start Time'"));
        return;
    }
    rate_->stageName = ui_->stageNameCb->currentText();
    rate_->startTime = ui_->startTimeDsb->value();
    rate_->finishTime = ui_->endTimeDsb->value();
    rate_->initialRate = ui_->startInjectionrateDsb->value();
    rate_->finalRate = ui_->endInjectionrateDsb->value();
    rate_->initialProppantConcentration = ui_->startProppantConcDsb->value();
    rate_->finalProppantConcentration = ui_->endProppantConcDsb->value();
    accept();
    // accept() does not leave this slot, so the line still runs. The change is therefore marked
    // before exec() returns and the caller copies the row into its own list.
    DatasetChanges::markChanged();
}

void InjectionRateDlg::on_cancelBt_clicked() { reject(); }
