#pragma once
// The model set-up page: the scalar values of the program's one model description shown in
// the fields of a form of tabs.  resetGui fills the fields from the model; updateModelData
// writes them back, and the model manager calls it before every save, check and run.  The
// unit switch converts the model's tables at once and relabels the fields; the numbers in the
// fields are kept as typed, in the unit system the switch selects.
//
// This page holds the main rock (geometry, stresses and calibration), the proppant settings
// with their two look-up tables, and the notes.

#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace Ui {
class ZvGuiClass;
}
namespace voduzavavedur {
class ModelData;
}
class QDoubleValidator;

class ZvGui : public QWidget {
    Q_OBJECT
public:
    // springModels: the spring-model names the kernel offers, in its order.
    ZvGui(voduzavavedur::ModelData* model, const QStringList& springModels, QWidget* parent);
    ~ZvGui() override;

    // The one page, while it exists.
    static ZvGui* global_;

    Ui::ZvGuiClass& form() { return *ui_; }

    // Fills every field from the model.
    void resetGui();
    // Writes every field into the model; nothing while resetGui runs.
    void updateModelData();
    // How the page learns whether the solver holds a model built from the description; the
    // main rock stays locked while one exists.  Without it no model is taken to exist.
    void setModelExists(std::function<bool()> modelExists) { modelExists_ = std::move(modelExists); }

signals:
    // The dataset was modified.
    void setChanged();

public slots:
    void guiChanged() { emit setChanged(); }
    // Relabels the unit-bearing texts.
    void loadLabels(bool fieldUnits);
    // Switches the calibration fields against the stress fields.
    void onCalibrationModeChanged(bool on);
    // The calibration and unit switches follow enable; the main rock pages are enabled only
    // when enable holds and no model exists in the solver.
    void onEnableSimulationVariables(bool enable);

private slots:
    void on_springModelCb_currentIndexChanged(int index);
    void on_rockMaterialCb_currentIndexChanged(int index);
    void on_useFieldUnitsChk_toggled(bool fieldUnits);
    void on_calibBendingTestChkBox_toggled(bool on);
    void on_permFunctionConductivityCurveNameCb_currentIndexChanged(int index);
    void on_permFunctionStressChk_toggled(bool on);
    void on_propEffectSlurryViscActiveChk_toggled(bool on);
    void on_propImportConductivityVsStressTableBt_clicked();
    void on_propImportVelVsConcentrationTableBt_clicked();
    void on_propEraseConductivityVsStressTableBt_clicked();
    void on_propEraseVelVsConcentrationTableBt_clicked();

private:
    void fillRockCombos();
    void loadMainRock();
    void loadProppant();
    // Headers of the two proppant tables for the unit system the switch shows.
    void populateProppantProp();

    std::unique_ptr<Ui::ZvGuiClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    QStringList springModels_;
    bool resetting_ = false;
    std::function<bool()> modelExists_;
};
