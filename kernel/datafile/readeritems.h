#pragma once
// Item tables that readers of different pages share.

#include "datafile/itemtable.h"

namespace voduzavavedur {

struct InjectionRate;
struct StageDesign;

// One row of a pumping schedule or of a borehole's injection-rate schedule.
const ItemTable<InjectionRate>& injectionRateItems();
// The items of a stage design that the stage-design table and a well's stages share: its name
// and its variable-resolution domain.
std::vector<ItemTable<StageDesign>::Entry> stageDesignResolutionItems();

} // namespace voduzavavedur
