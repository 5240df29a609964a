/*
 * Gives plot items null-checked access to the running model and its description. ModelRead::begin
 * reaches both through the kernel singleton, and allowed() later asks the same global again during
 * the pass. The lookups that take an IGlobal downcast it to the concrete Global, so a null pointer
 * or another implementation yields null.
 */
#include "modelread.h"

#include "driver/global.h"
#include "driver/iglobal.h"
#include "facade/modelaccess.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "plendor005_64/plotitem.h"

namespace plotitems {

KernelModelReadGuard::KernelModelReadGuard() { global_ = this; }

bool KernelModelReadGuard::tryAcquire(int timeoutMs) { return voduzavavedur::ModelAccess::tryBeginRead(timeoutMs); }

void KernelModelReadGuard::release() { voduzavavedur::ModelAccess::endRead(); }

const voduzavavedur::IFJointContainer* fluidNetwork(const voduzavavedur::IGlobal* global) {
    const auto* model = dynamic_cast<const voduzavavedur::Global*>(global);
    return model != nullptr ? model->getFJointContainer() : nullptr;
}

const voduzavavedur::IGrid* exportGrid(const voduzavavedur::IGlobal* global) {
    const auto* model = dynamic_cast<const voduzavavedur::Global*>(global);
    return model != nullptr ? model->getExportGrid() : nullptr;
}

const voduzavavedur::IHistoryContainer* historyRecords(const voduzavavedur::IGlobal* global) {
    const auto* model = dynamic_cast<const voduzavavedur::Global*>(global);
    return model != nullptr ? &model->getHistoryContainer() : nullptr;
}

const voduzavavedur::MaterialRecord* runningMaterial(const voduzavavedur::IGlobal* global, int index) {
    const auto* model = dynamic_cast<const voduzavavedur::Global*>(global);
    // The range is checked while index is still signed, since the cast below would turn -1 into a
    // huge position. With 3 materials, 0 to 2 pass and 3 gives null.
    if (model == nullptr || index < 0 || index >= model->materialCount()) return nullptr;
    return &model->materials()[std::size_t(index)];
}

voduzavavedur::Kernel* kernel() { return voduzavavedur::Kernel::instancePtr(); }

const voduzavavedur::ModelData* modelData() {
    const voduzavavedur::Kernel* k = kernel();
    return k != nullptr ? k->modelData() : nullptr;
}

bool ModelRead::begin() {
    data = modelData();
    // Cleared before the early return, so a reused object keeps no earlier model and allowed()
    // answers false.
    global = nullptr;
    fieldUnits = false;
    if (data == nullptr) return false;
    fieldUnits = data->useFieldUnits;
    global = kernel()->getGlobal();
    return global != nullptr && global->allowGuiAcess();
}

bool ModelRead::allowed() const { return global != nullptr && global->allowGuiAcess(); }

void followKernel(didodave::PlotItem* item, bool sketch) {
    voduzavavedur::Kernel* k = kernel();
    if (k == nullptr || item == nullptr) return;
    // The item is the connection's context object, so Qt drops the connection when the item is
    // destroyed and the captured pointer is not used afterwards.
    QObject::connect(k, &voduzavavedur::Kernel::updatePlot, item, [item] { item->requestRegeneration(); });
    if (sketch)
        QObject::connect(k, &voduzavavedur::Kernel::updateSketch, item, [item] { item->requestRegeneration(); });
}

GroupColors& GroupColors::instance() {
    static GroupColors colors;
    return colors;
}

} // namespace plotitems
