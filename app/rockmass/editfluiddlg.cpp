/*
 * Joins the form's table view to a fluid table item and hands the add, delete and clone buttons on
 * to it; edits reach the model as they are made, so OK only closes the window.
 */
#include "editfluiddlg.h"

#include "editfluidguiitem.h"
#include "parentnotice.h"
#include "ui_editfluiddlg.h"

#include <QResizeEvent>

EditFluidDlg::EditFluidDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::EditFluidDlgClass>()) {
    ui_->setupUi(this);
    item_ = new EditFluidGuiItem(model, fieldUnits, this);
    connect(ui_->fluidTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&EditFluidGuiItem::editRow));
    item_->setView(ui_->fluidTableView);
    item_->populate();
    rockmass::forwardToParentSlot(item_, SIGNAL(fluidPropertyChanged()), parent, "onFluidPropertyChanged()");
    // The window widens for its table up to 1200: a table 900 wide asks for 910, one 1500 wide
    // gets 1200, and a form already wider keeps its width.
    resize(qMax(width(), qMin(item_->fullWidth() + 10, 1200)), height());
}

// Deleted here and not left to the dialog's child cleanup, because the item sends its notice from
// its destructor.
EditFluidDlg::~EditFluidDlg() { delete item_; }

void EditFluidDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    const QSize size = event->size();
    // The button row keeps the bottom 40 pixels.
    ui_->fluidTableView->resize(size.width() - 10, size.height() - 40);
    QWidget* buttons = ui_->layoutWidget;
    buttons->move(qMax(0, size.width() - buttons->width() - 10), size.height() - 35);
}

void EditFluidDlg::on_addBt_clicked() { item_->add(); }
void EditFluidDlg::on_deleteBt_clicked() { item_->deleteSelectedRows(); }
void EditFluidDlg::on_cloneBt_clicked() { item_->cloneSelectedRows(); }
void EditFluidDlg::on_okButton_clicked() { accept(); }
