/*
 * Edits one curve by two routes: the button slots pass import, paste, add, delete and clone to
 * points_, which works on the caller's curve, while the concentration stays in its spin box until
 * OK copies it over. A new proppant's name is not stored here; the caller reads it with
 * proppantName() after an accepted run. model_ and curve_ must outlive the dialog.
 */
#include "conductivitycurveitemdlg.h"

#include "stressconductivityitem.h"
#include "ui_conductivitycurveitemdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

ConductivityCurveItemDlg::ConductivityCurveItemDlg(const QString& proppantName, bool nameLocked,
                                                   voduzavavedur::ModelData* model,
                                                   voduzavavedur::ConductivityCurve* curve, bool fieldUnits,
                                                   QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConductivityCurveItemDlgClass>()), model_(model), curve_(curve) {
    ui_->setupUi(this);
    points_ = new StressConductivityItem(model, curve, fieldUnits, this);
    connect(ui_->stressVsConductivityTableView, &QAbstractItemView::doubleClicked, points_,
            qOverload<const QModelIndex&>(&StressConductivityItem::editRow));
    points_->setView(ui_->stressVsConductivityTableView);
    points_->populate();
    ui_->concentrationDsb->setValue(curve->concentration);
    ui_->concentrationLbl->setText(fieldUnits ? QStringLiteral("Concentration (lb/sft2)")
                                              : QStringLiteral("Concentration (kg/m2)"));
    ui_->proppantNameEdt->setEnabled(!nameLocked);
    ui_->proppantNameEdt->setText(proppantName);
}

ConductivityCurveItemDlg::~ConductivityCurveItemDlg() = default;

QString ConductivityCurveItemDlg::proppantName() const { return ui_->proppantNameEdt->text(); }

void ConductivityCurveItemDlg::on_okBt_clicked() {
    // An editable name means a new proppant, so it must not be in the model's table yet. A locked
    // name belongs to a proppant that is already there and would be refused each time, so it skips
    // the test.
    if (ui_->proppantNameEdt->isEnabled() && model_->conductivityCurves.contains(ui_->proppantNameEdt->text())) {
        didodave::warning(this, QStringLiteral("Failed to add proppant"), QStringLiteral("Proppant name must be unique"));
        return;
    }
    // Written past the name check, so a refused OK leaves the concentration alone.
    curve_->concentration = ui_->concentrationDsb->value();
    accept();
}

void ConductivityCurveItemDlg::on_cancelBt_clicked() { reject(); }

void ConductivityCurveItemDlg::on_importBt_clicked() {
    const auto answer = didodave::warning(
        this, QStringLiteral("Attention"),
        QStringLiteral("Make sure that the tables are in the same unit standard! Press OK to continue or Abort to "
                       "cancel operation."),
        QMessageBox::Ok | QMessageBox::Abort);
    // Any answer other than OK leaves the points as they are.
    if (answer == QMessageBox::Ok) points_->importFile();
}

void ConductivityCurveItemDlg::on_pasteBt_clicked() { points_->paste(); }
void ConductivityCurveItemDlg::on_addBt_clicked() { points_->add(); }
void ConductivityCurveItemDlg::on_deleteBt_clicked() { points_->deleteSelectedRows(); }
void ConductivityCurveItemDlg::on_cloneBt_clicked() { points_->cloneSelectedRows(); }
