// The model manager's slots that open the rock, fluid and proppant conductivity-curve tables.  Each edits the program's one
// model description in place, with the main window as parent so that the window hears of a
// changed table; neither opens while a run holds the model.
#include "modelmanager.h"

#include "appglobals.h"
#include "zvmainwindow.h"

#include "conductivitycurvesdlg.h"
#include "editfluiddlg.h"
#include "editrockdlg.h"
#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

namespace {

bool modelFree(const ModelManager& manager, QWidget* parent) {
    if (!manager.isRunning()) return true;
    didodave::warning(parent, QStringLiteral("Program is running a simulation"),
                      QStringLiteral("Please cancel the Simulation before editing the model!"));
    return false;
}

} // namespace

void ModelManager::editRock() {
    if (!modelFree(*this, mainWindow_)) return;
    voduzavavedur::ModelData& model = globalModelData();
    EditRockDlg dialog(&model, model.useFieldUnits, mainWindow_);
    dialog.exec();
}

void ModelManager::editFluid() {
    if (!modelFree(*this, mainWindow_)) return;
    voduzavavedur::ModelData& model = globalModelData();
    EditFluidDlg dialog(&model, model.useFieldUnits, mainWindow_);
    dialog.exec();
}

void ModelManager::editConductivityCurves() {
    if (!modelFree(*this, mainWindow_)) return;
    voduzavavedur::ModelData& model = globalModelData();
    ConductivityCurvesDlg dialog(&model, model.useFieldUnits, mainWindow_);
    dialog.exec();
}
