// The model manager's slots that open the item and rock-mass tables of the Resources menu and
// the tool bar.  Each dialog edits the program's one model description in place, with the
// manager's dialog parent (the main window) as parent; none opens while a run holds the model.
#include "modelmanager.h"

#include "appglobals.h"

#include "conductivitycurvesdlg.h"
#include "dialogs/resolutioneditordlg.h"
#include "editclusterdesigndlg.h"
#include "editfluiddlg.h"
#include "editpumpingscheduledlg.h"
#include "editresourcestagedlg.h"
#include "editrockdlg.h"
#include "simsequencedlg.h"
#include "simsequenceitems.h"
#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

namespace {

// The sequence dialog edits a sequence's resolution domains with the program's resolution
// editor, which lives above the set-up library.
[[maybe_unused]] const bool resolutionEditorInstalled = [] {
    SimSequenceDlg::setResolutionEditor([](voduzavavedur::ModelData* model, bool fieldUnits,
                                           std::vector<voduzavavedur::ResolutionSpecification>* domains,
                                           QWidget* parent) {
        ResolutionEditorDlg editor(model, fieldUnits, domains, parent);
        return editor.exec() == QDialog::Accepted;
    });
    return true;
}();

bool modelFree(const ModelManager& manager, QWidget* parent) {
    if (!manager.isRunning()) return true;
    didodave::warning(parent, QStringLiteral("Program is running a simulation"),
                      QStringLiteral("Please cancel the Simulation before editing the model!"));
    return false;
}

template <class Dialog>
void runEditor(const ModelManager& manager, QWidget* parent) {
    if (!modelFree(manager, parent)) return;
    voduzavavedur::ModelData& model = globalModelData();
    Dialog dialog(&model, model.useFieldUnits, parent);
    dialog.exec();
}

} // namespace

void ModelManager::editPumpingSchedule() { runEditor<EditPumpingScheduleDlg>(*this, dialogParent_); }
void ModelManager::editClusterDesign() { runEditor<EditClusterDesignDlg>(*this, dialogParent_); }
void ModelManager::editResourceStageDesign() { runEditor<EditResourceStageDlg>(*this, dialogParent_); }
void ModelManager::editRock() { runEditor<EditRockDlg>(*this, dialogParent_); }
void ModelManager::editFluid() { runEditor<EditFluidDlg>(*this, dialogParent_); }
void ModelManager::editConductivityCurves() { runEditor<ConductivityCurvesDlg>(*this, dialogParent_); }

void ModelManager::onEditResourceSimSeqDesign() {
    if (!modelFree(*this, dialogParent_)) return;
    voduzavavedur::ModelData& model = globalModelData();
    SimSeqResourcesItemsDlg dialog(&model, model.useFieldUnits, dialogParent_);
    if (dialog.hasPumpingSchedules) dialog.exec();
}
