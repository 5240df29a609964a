/*
 * Connects the buttons and double clicks of the cluster design window to the table item that does
 * the editing. The import is handled here: it copies designs into the model's map, adds a row for
 * each and marks the dataset changed once at the end.
 */
#include "editclusterdesigndlg.h"

#include "datasetchanges.h"
#include "datasetitemimport.h"
#include "editclusterdesignitem.h"
#include "ui_editclusterdesigndlg.h"

#include "modeldata/modeldata.h"

#include <QResizeEvent>

EditClusterDesignDlg::EditClusterDesignDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ClusterDesignItemsDlgClass>()), model_(model) {
    ui_->setupUi(this);
    item_ = new EditClusterDesignItem(model, fieldUnits, this);
    connect(ui_->clusterDesignTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&EditClusterDesignItem::editRow));
    // The view is attached before rows are added, and the full width is read after both.
    item_->setView(ui_->clusterDesignTableView);
    item_->populate();
    // Wide enough for every column; the table follows the dialog's width.
    resize(qMax(width(), item_->fullWidth() + 10), height());
}

// The item is also a child of the dialog. Deleting it here makes it go before the form and the
// child widgets do, and takes it off the child list, so it is not deleted twice.
EditClusterDesignDlg::~EditClusterDesignDlg() { delete item_; }

void EditClusterDesignDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (item_ != nullptr && item_->view() != nullptr)
        item_->view()->resize(event->size().width() - 10, event->size().height());
    // The buttons stay at the right edge.
    QWidget* buttons = ui_->layoutWidget;
    // At a width of 800 with buttons 80 wide, x is 800 - 80 - 9 = 711; a window narrower than the
    // buttons gives 0.
    buttons->move(qMax(0, event->size().width() - buttons->width() - 9), buttons->y());
}

void EditClusterDesignDlg::on_okButton_clicked() { accept(); }
void EditClusterDesignDlg::on_cloneBt_clicked() { item_->cloneSelectedRows(); }
void EditClusterDesignDlg::on_deleteBt_clicked() { item_->deleteSelectedRows(); }
void EditClusterDesignDlg::on_addBt_clicked() { item_->add(); }

void EditClusterDesignDlg::on_importBt_clicked() {
    bool added = false;
    importFromDataset(this, model_->useFieldUnits, [this, &added](voduzavavedur::ModelData& read) {
        copyNamedItems(
            read.clusterDesigns, model_->clusterDesigns,
            [](const std::string& key) { return QString::fromStdString(key); },
            [](voduzavavedur::ClusterDesign& d, const QString& name) { d.name = name.toStdString(); },
            [this, &added](const voduzavavedur::ClusterDesign& d) {
                // The record passed in is the stored one, already renamed if its name was taken,
                // so the row's name matches the map key.
                item_->appendRecordRow(d);
                added = true;
            });
    });
    // The designs taken in are part of the dataset now; a dataset without designs adds none.
    if (added) DatasetChanges::markChanged();
}
