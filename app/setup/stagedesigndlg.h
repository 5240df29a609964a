#pragma once
// One stage design: name, cluster design, number and spacing of clusters, the variable
// resolution domain around the clusters with its dip direction, and the nesting layers.  OK
// writes the record only after the direction choice and the name have been checked.

#include <QDialog>
#include <QMap>
#include <QString>

#include <memory>

namespace Ui {
class StageDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct StageDesign;
} // namespace voduzavavedur

class StageDesignDlg : public QDialog {
    Q_OBJECT
public:
    // editMode: record is the design inside designs; otherwise a new record that the caller
    // stores when the dialog is accepted.
    StageDesignDlg(voduzavavedur::ModelData* model, QMap<QString, voduzavavedur::StageDesign>* designs,
                   voduzavavedur::StageDesign* record, bool fieldUnits, bool editMode, QWidget* parent);
    ~StageDesignDlg() override;

    Ui::StageDlgClass& form() { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_installVarResChk_toggled(bool on);
    void on_overrideWidthChk_toggled(bool on);
    void on_dipDirUserInputRb_toggled(bool on);
    void on_numberOfResLayersSb_valueChanged(int layers);
    void on_createResLayersChk_toggled(bool on);

private:
    std::unique_ptr<Ui::StageDlgClass> ui_;
    QMap<QString, voduzavavedur::StageDesign>* designs_;
    voduzavavedur::StageDesign* record_;
    bool editMode_;
    bool stressNotSet_ = true;
    double minimumStressDipDirection_ = 0.0;  // degrees
};
