/*
 * Shows a list of domains as a table with one row per entry, in list order; that order is the only
 * link between a row and its entry. Edits stay as text in the table until saving parses and checks
 * them from the top row down, while resetting rewrites the list at once and refills the table from
 * it. Values are shown and compared as stored; the unit setting changes only the labels.
 */
#include "dialogs/resolutioneditordlg.h"

#include "ui_resolutioneditordlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QStandardItemModel>

#include <set>

namespace {

// Saving reads this text back, so a stored 0.1234567 is shown as 0.12346 and saved as that.
QString fixed5(double v) { return QString::number(v, 'f', 5); }

} // namespace

ResolutionEditorDlg::ResolutionEditorDlg(voduzavavedur::ModelData* model, bool fieldUnits,
                                         std::vector<voduzavavedur::ResolutionSpecification>* domains,
                                         QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ResolutionEditorDlgClass>()), domains_(domains), model_(model) {
    ui_->setupUi(this);
    ui_->setSelectedDsb->setValue(model->modelResolution);
    const QString unit = fieldUnits ? QStringLiteral("ft") : QStringLiteral("cm");
    ui_->modelResolutionLbl->setText(QStringLiteral("Model resolution is %1 %2").arg(fixed5(model->modelResolution), unit));
    table_ = new QStandardItemModel(0, 2, ui_->resolutionTableView);
    table_->setHorizontalHeaderLabels({QStringLiteral("Name"), QStringLiteral("Resolution (%1)").arg(unit)});
    ui_->resolutionTableView->setModel(table_);
    populate(domains_);
}

ResolutionEditorDlg::~ResolutionEditorDlg() = default;

void ResolutionEditorDlg::populate(std::vector<voduzavavedur::ResolutionSpecification>* domains) {
    // Only rows are removed, so the headings set in the constructor survive a refill.
    table_->removeRows(0, table_->rowCount());
    for (const voduzavavedur::ResolutionSpecification& d : *domains) {
        auto* name = new QStandardItem(d.name);
        // Only the resolution can be edited; saving does not read the name column.
        name->setEditable(false);
        table_->appendRow({name, new QStandardItem(fixed5(d.localResolution))});
    }
}

void ResolutionEditorDlg::on_cancelBt_clicked() { reject(); }

void ResolutionEditorDlg::on_okBt_clicked() {
    // Rows are written from the top until one exceeds the model resolution; the caller holds a
    // copy that it takes back only when the editor is accepted.
    for (int row = 0; row < table_->rowCount(); ++row) {
        const double value = table_->item(row, 1)->text().toDouble();  // not a number: 0
        // A value equal to the model resolution passes.
        if (value > model_->modelResolution) {
            didodave::warning(this, QStringLiteral("Error"),
                              QStringLiteral("Please make sure that the resolution size is not greater that the model "
                                             "resolution"));
            return;
        }
        if (static_cast<std::size_t>(row) < domains_->size()) (*domains_)[static_cast<std::size_t>(row)].localResolution = value;
    }
    accept();
}

void ResolutionEditorDlg::on_setSelectedBt_clicked() {
    std::set<int> rows;
    for (const QModelIndex& index : ui_->resolutionTableView->selectionModel()->selectedRows()) rows.insert(index.row());
    if (rows.empty()) {
        didodave::warning(this, QStringLiteral("Error"), QStringLiteral("Please select rows!"));
        return;
    }
    for (int row : rows) table_->item(row, 1)->setText(fixed5(ui_->setSelectedDsb->value()));
}

// The list itself is overwritten here, before any save, and resolutions typed but not yet saved
// are dropped from the table.
void ResolutionEditorDlg::on_resetBt_clicked() {
    *domains_ = model_->resolutionSpecifications;
    populate(domains_);
}
