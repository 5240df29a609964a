#pragma once
// The dialog of one history definition: one radio button per history type and, for the
// checked type, exactly the inputs that type needs (a point and an axis, a cluster, a stage,
// the stimulated-area options, a layer).  Save writes the record into the model's history
// list: appended for row -1, else over the record at row.  While a simulation model exists
// Save is disabled.  The once-only whole-model types that the model holds already cannot be
// chosen again.

#include "facade/history.h"

#include <QDialog>

#include <memory>

namespace Ui {
class HistoryDlgClass;
}
namespace voduzavavedur {
class ModelData;
}
class QRadioButton;

class HistoryDlg : public QDialog {
    Q_OBJECT
public:
    HistoryDlg(bool editable, voduzavavedur::ModelData* model, int row, QWidget* parent);
    ~HistoryDlg() override;

    Ui::HistoryDlgClass& form() { return *ui_; }

    void loadRecord(const voduzavavedur::History& record);
    void storeRecord(voduzavavedur::History& record) const;

private slots:
    void on_historyApertureRbt_toggled(bool on);
    void on_historyCalibrationForceRbt_toggled(bool on);
    void on_historyClustAvgFluidVelocityRbt_toggled(bool on);
    void on_historyClusterFlowRateRbt_toggled(bool on);
    void on_historyMacrocrackAreaRbt_toggled(bool on);
    void on_historyClusterPlacedProppantRbt_toggled(bool on);
    void on_historyClusterPressureRbt_toggled(bool on);
    void on_historyClusterPressureDropRbt_toggled(bool on);
    void on_historyClusterVolumeRbt_toggled(bool on);
    void on_historyClusterVolumeChangeRbt_toggled(bool on);
    void on_historyCracksRbt_toggled(bool on);
    void on_historyDisplacementRbt_toggled(bool on);
    void on_historyFlowRateRbt_toggled(bool on);
    void on_historyFluidPressureRbt_toggled(bool on);
    void on_historyFluidSubStepCountRbt_toggled(bool on);
    void on_historyFluidTimeStepRbt_toggled(bool on);
    void on_historyMatrixPorePressureRbt_toggled(bool on);
    void on_historyShearVolumeRbt_toggled(bool on);
    void on_historyStageInjectedVolumeRbt_toggled(bool on);
    void on_historyStageInjectedProppantRbt_toggled(bool on);
    void on_historyStagePlacedProppantRbt_toggled(bool on);
    void on_historyStageRelUbalVolRbt_toggled(bool on);
    void on_historyStageUbalVolRbt_toggled(bool on);
    void on_historyStageVolumeRbt_toggled(bool on);
    void on_historyStageFeVolumeChangeRbt_toggled(bool on);
    void on_historystimulatedAreaTensionRbt_toggled(bool on);
    void on_historystimulatedAreaShearRbt_toggled(bool on);
    void on_historystimulatedAreaTotalRbt_toggled(bool on);
    void on_historyTemperatureRbt_toggled(bool on);
    void on_historyTimeFluidCycleRbt_toggled(bool on);
    void on_historyTimeMechanicalCycleRbt_toggled(bool on);
    void on_historyTotalCarterLeakoffClusterRbt_toggled(bool on);
    void on_historyTotalCarterLeakoffStageRbt_toggled(bool on);
    void on_historyTotalDisplacementRbt_toggled(bool on);
    void on_historyInflowRbt_toggled(bool on);
    void on_historyOutflowRbt_toggled(bool on);
    void on_historyTotalVolumeRbt_toggled(bool on);
    void on_historyVelocityRbt_toggled(bool on);
    void on_saByLayerChb_toggled(bool on);
    void on_historySaveBt_clicked();
    void on_historyCancelBt_clicked();

private:
    struct TypeButton;
    // The buttons with their codes and categories, in screen order.
    std::vector<TypeButton> typeButtons() const;
    // Enables the group boxes of the checked type's category.
    void showGroups();
    void buildClusterAndStageLists();
    void buildLayerList();

    std::unique_ptr<Ui::HistoryDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    int row_;
    // The code of a loaded record whose type has no button of its own; kept by Save unless
    // the user picks a type.
    int unlistedCode_ = 0;
};
