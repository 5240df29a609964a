#pragma once
// The "Edit Fluid Items Dialog": the fluid table of the model with its add, delete and clone
// buttons.  The table announces a changed fluid table to the parent's
// onFluidPropertyChanged() slot, when the parent has one, as the dialog goes away.

#include <QDialog>

#include <memory>

namespace Ui {
class EditFluidDlgClass;
}
namespace voduzavavedur {
class ModelData;
}
class EditFluidGuiItem;

class EditFluidDlg : public QDialog {
    Q_OBJECT
public:
    EditFluidDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent);
    ~EditFluidDlg() override;

    Ui::EditFluidDlgClass& form() { return *ui_; }
    EditFluidGuiItem* table() const { return item_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_addBt_clicked();
    void on_deleteBt_clicked();
    void on_cloneBt_clicked();
    void on_okButton_clicked();

private:
    std::unique_ptr<Ui::EditFluidDlgClass> ui_;
    EditFluidGuiItem* item_ = nullptr;  // owned
};
