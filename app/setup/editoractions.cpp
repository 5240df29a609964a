// The model manager's slots that open the item dialogs of the Edit menu.  Each dialog edits
// the program's one model description in place, so none opens while a run holds the model.
#include "modelmanager.h"

#include "appglobals.h"
#include "zvmainwindow.h"

#include "editclusterdesigndlg.h"
#include "editpumpingscheduledlg.h"
#include "editresourcestagedlg.h"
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

void ModelManager::editPumpingSchedule() {
    if (!modelFree(*this, mainWindow_)) return;
    voduzavavedur::ModelData& model = globalModelData();
    EditPumpingScheduleDlg dialog(&model, model.useFieldUnits, mainWindow_);
    dialog.exec();
}

void ModelManager::editClusterDesign() {
    if (!modelFree(*this, mainWindow_)) return;
    voduzavavedur::ModelData& model = globalModelData();
    EditClusterDesignDlg dialog(&model, model.useFieldUnits, mainWindow_);
    dialog.exec();
}

void ModelManager::editResourceStageDesign() {
    if (!modelFree(*this, mainWindow_)) return;
    voduzavavedur::ModelData& model = globalModelData();
    EditResourceStageDlg dialog(&model, model.useFieldUnits, mainWindow_);
    dialog.exec();
}
