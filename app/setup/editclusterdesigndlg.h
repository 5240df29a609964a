#pragma once
// The cluster designs of the model in one table: add, edit (double click), delete, clone and
// the import of designs from another dataset.  Every change goes straight into the
// model description and marks the dataset changed; "Close" only closes.

#include <QDialog>

#include <memory>

namespace Ui {
class ClusterDesignItemsDlgClass;
}
namespace voduzavavedur {
class ModelData;
}
class EditClusterDesignItem;

class EditClusterDesignDlg : public QDialog {
    Q_OBJECT
public:
    EditClusterDesignDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent);
    ~EditClusterDesignDlg() override;

    Ui::ClusterDesignItemsDlgClass& form() { return *ui_; }
    EditClusterDesignItem& table() { return *item_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_okButton_clicked();
    void on_cloneBt_clicked();
    void on_deleteBt_clicked();
    void on_addBt_clicked();
    void on_importBt_clicked();

private:
    std::unique_ptr<Ui::ClusterDesignItemsDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    EditClusterDesignItem* item_ = nullptr;  // owned
};
