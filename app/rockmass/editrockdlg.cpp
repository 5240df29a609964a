/*
 * Sets up the material table in its dialog and passes the buttons on to the table item. Import is
 * the exception: the dialog itself copies records from another dataset into the model and has the
 * item append their rows, so it also marks the dataset itself.
 */
#include "editrockdlg.h"

#include "datasetchanges.h"
#include "datasetitemimport.h"
#include "editrockguiitem.h"
#include "parentnotice.h"
#include "ui_editrockdlg.h"

#include "modeldata/modeldata.h"

#include <QResizeEvent>

EditRockDlg::EditRockDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::EditMaterialsDlgClass>()), model_(model) {
    ui_->setupUi(this);
    item_ = new EditRockGuiItem(model, fieldUnits, this);
    connect(ui_->materialTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&EditRockGuiItem::editRow));
    // The view is set before populate, which appends rows to the view's table and then widens its
    // columns.
    item_->setView(ui_->materialTableView);
    item_->populate();
    rockmass::forwardToParentSlot(item_, SIGNAL(materialPropertyChanged()), parent, "onRockPropertyChanged()");
    resize(qMax(width(), qMin(item_->fullWidth() + 10, 1200)), height());
}

EditRockDlg::~EditRockDlg() { delete item_; }

void EditRockDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const QSize size = event->size();
    ui_->materialTableView->resize(size.width() - 10, size.height() - 40);
    QWidget* buttons = ui_->layoutWidget;
    // At a height of 500 the table ends at 460 and the buttons start at 465; the lower bound of 0
    // keeps their left edge visible in a narrow window.
    buttons->move(qMax(0, size.width() - buttons->width() - 10), size.height() - 35);
}

void EditRockDlg::on_importBt_clicked() {
    // Captured by reference in the nested callbacks, so they have to finish before this method
    // returns.
    bool added = false;
    importFromDataset(this, model_->useFieldUnits, [this, &added](voduzavavedur::ModelData& read) {
        copyNamedItems(
            read.rockProperties, model_->rockProperties, [](const std::string& key) { return QString::fromStdString(key); },
            [](voduzavavedur::RockProperty& r, const QString& name) { r.name = name.toStdString(); },
            [this, &added](const voduzavavedur::RockProperty& r) {
                // Runs for a record that is taken in and shows it without going through the item's
                // noteChanged, which leaves the item's modified flag as it was.
                item_->appendRecordRow(r);
                added = true;
            });
    });
    // The materials taken in are part of the dataset now (the set-up page hears of them only
    // from the table's own changes); a dataset without materials adds none.
    if (added) DatasetChanges::markChanged();
}

void EditRockDlg::on_addBt_clicked() { item_->add(); }
void EditRockDlg::on_deleteBt_clicked() { item_->deleteSelectedRows(); }
void EditRockDlg::on_cloneBt_clicked() { item_->cloneSelectedRows(); }
void EditRockDlg::on_okButton_clicked() { accept(); }
