/*
 * Edits one pumping schedule through a working copy of its rows. The constructor loads the record
 * into the form and a child table, a change signal from that table recalculates the totals, and OK
 * checks the name before it writes name, fluid, rows and factor back. Cancel or a refused name
 * leaves the record untouched.
 */
#include "pumpingscheduledlg.h"

#include "pumpingscheduleitems.h"
#include "pumpingschedulevalues.h"
#include "ui_pumpingscheduledlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

PumpingScheduleDlg::PumpingScheduleDlg(voduzavavedur::ModelData* model, bool editMode,
                                       voduzavavedur::PumpingSchedule* record, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PumpingScheduleDlgClass>()), model_(model), editMode_(editMode),
      record_(record), fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    // The names must be in the box before findText below can select the record's fluid.
    ui_->fluidTypeCb->addItems(fluidNames(*model));
    rows_ = new PumpingScheduleItems(true, model, fieldUnits, this);
    rows_->rows = record->rows;
    connect(ui_->injectionRatesTableView, &QAbstractItemView::doubleClicked, rows_,
            qOverload<const QModelIndex&>(&PumpingScheduleItems::editRow));
    connect(rows_, &PumpingScheduleItems::changed, this, &PumpingScheduleDlg::onItemsChanged);
    rows_->setView(ui_->injectionRatesTableView);
    rows_->populate();
    resize(qMax(width(), rows_->fullWidth() + 50), height());
    // Called directly so that the totals cover the loaded rows as soon as the dialog opens.
    onItemsChanged();
    ui_->pumpingScheduleNameEdt->setText(record->name);
    // findText gives -1 for a fluid that is not in the box, which leaves it with nothing selected.
    ui_->fluidTypeCb->setCurrentIndex(
        ui_->fluidTypeCb->findText(record->fluidType, Qt::MatchExactly | Qt::MatchCaseSensitive));
    ui_->fluidTimeStepFactorDsb->setValue(record->fluidTimeStepFactor);
}

PumpingScheduleDlg::~PumpingScheduleDlg() = default;

void PumpingScheduleDlg::onItemsChanged() {
    // The totals of the rows as the table holds them now, before OK writes them.
    voduzavavedur::PumpingSchedule shown;
    // Only the rows are filled in, on a temporary schedule, so the sums can be formed without
    // touching the record.
    shown.rows = rows_->rows;
    double time = 0.0;
    double fluidVolume = 0.0;
    double proppantVolume = 0.0;
    shown.cumulativeValues(model_->proppantSettings.particleDensity, time, fluidVolume, proppantVolume);
    ui_->cumulativeTimeEdt->setText(QString::number(time, 'f', 3));
    ui_->cumulativeFluidVolumeEdt->setText(QString::number(fluidVolume, 'f', 3));
    ui_->cumulativeFluidProppantEdt->setText(QString::number(shownProppantVolume(proppantVolume, fieldUnits_), 'f', 3));
}

void PumpingScheduleDlg::on_cancelBt_clicked() { reject(); }

void PumpingScheduleDlg::on_okBt_clicked() {
    const QString name = ui_->pumpingScheduleNameEdt->text();
    auto refuse = [this](const QString& text) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), text);
        ui_->pumpingScheduleNameEdt->setFocus();
    };
    if (name.isEmpty()) {
        refuse(QStringLiteral("You must enter a pumping schedule name"));
        return;
    }
    if (editMode_) {
        for (const auto& [key, schedule] : model_->pumpingSchedules) {
            // The record lies in this map itself, so it is skipped by address; otherwise keeping
            // the old name would count as a clash. Both the name and the key of the others are
            // compared, since an edit here changes a schedule's name but not its key.
            if (&schedule == record_) continue;
            if (schedule.name.compare(name, Qt::CaseInsensitive) == 0 ||
                QString::fromStdString(key).compare(name, Qt::CaseInsensitive) == 0) {
                // setResult only stores the code; the dialog stays open for another name.
                setResult(QDialog::Rejected);
                refuse(QStringLiteral("There is another pumping schedule with the same name in the database.\n"
                                      "Please enter a different name or quit."));
                return;
            }
        }
    } else if (model_->pumpingSchedules.count(name.toStdString()) != 0) {
        setResult(QDialog::Rejected);
        refuse(QStringLiteral("Unable to add entry. There is another pumping schedule with the same name in the "
                              "database.\nPlease enter a different name or quit."));
        return;
    }
    // Reached only once the name has passed. In edit mode these writes go straight into the
    // model's schedule.
    record_->name = name;
    record_->fluidType = ui_->fluidTypeCb->currentText();
    record_->rows = rows_->rows;
    record_->fluidTimeStepFactor = ui_->fluidTimeStepFactorDsb->value();
    accept();
}

void PumpingScheduleDlg::on_pumpScheduleCloneBt_clicked() { rows_->cloneSelectedRows(); }
void PumpingScheduleDlg::on_pumpScheduleDeleteBt_clicked() { rows_->deleteSelectedRows(); }
void PumpingScheduleDlg::on_pumpScheduleAddBt_clicked() { rows_->add(); }
