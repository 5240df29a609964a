#pragma once
// The "Edit Materials Dialog": the rock table of the model with its add, delete, clone and
// import buttons.  The table announces a changed rock table to the parent's
// onRockPropertyChanged() slot, when the parent has one, as the dialog goes away.

#include <QDialog>

#include <memory>

namespace Ui {
class EditMaterialsDlgClass;
}
namespace voduzavavedur {
class ModelData;
}
class EditRockGuiItem;

class EditRockDlg : public QDialog {
    Q_OBJECT
public:
    EditRockDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent);
    ~EditRockDlg() override;

    Ui::EditMaterialsDlgClass& form() { return *ui_; }
    EditRockGuiItem* table() const { return item_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_importBt_clicked();
    void on_addBt_clicked();
    void on_deleteBt_clicked();
    void on_cloneBt_clicked();
    void on_okButton_clicked();

private:
    std::unique_ptr<Ui::EditMaterialsDlgClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    EditRockGuiItem* item_ = nullptr;  // owned; deleted first, so that its notice finds the dialog whole
};
