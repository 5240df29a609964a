#pragma once
// One stage placed on a well trajectory: its name, the stage design it uses and the measured
// depth of its top.  OK writes the stage only with a name and a chosen design.

#include <QDialog>

#include <memory>

namespace Ui {
class WellStageDesignDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct StageMeasureDepth;
} // namespace voduzavavedur

class WellStageDesignDlg : public QDialog {
    Q_OBJECT
public:
    WellStageDesignDlg(voduzavavedur::ModelData* model, voduzavavedur::StageMeasureDepth* stage, bool fieldUnits,
                       QWidget* parent);
    ~WellStageDesignDlg() override;

    Ui::WellStageDesignDlgClass& form() { return *ui_; }

private slots:
    void on_okBt_clicked();
    void on_cancelBt_clicked();

private:
    std::unique_ptr<Ui::WellStageDesignDlgClass> ui_;
    voduzavavedur::StageMeasureDepth* stage_;
};
