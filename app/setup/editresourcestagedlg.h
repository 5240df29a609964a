#pragma once
// The stage designs of the model in one table: add, edit (double click), delete, clone and
// the import of designs from another dataset.  Every change goes straight into the model
// description; "Close" only closes.

#include <QDialog>

#include <memory>

namespace Ui {
class EditResourceStageDlgClass;
}
namespace voduzavavedur {
class ModelData;
}
class StageItem;

class EditResourceStageDlg : public QDialog {
    Q_OBJECT
public:
    EditResourceStageDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent);
    ~EditResourceStageDlg() override;

    Ui::EditResourceStageDlgClass& form() { return *ui_; }
    StageItem& table() { return *item_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_okButton_clicked();
    void on_stagesCloneBt_clicked();
    void on_stagesDeleteBt_clicked();
    void on_stagesAddBt_clicked();
    void on_stagesImportBt_clicked();

private:
    std::unique_ptr<Ui::EditResourceStageDlgClass> ui_;
    StageItem* item_ = nullptr;  // owned
};
