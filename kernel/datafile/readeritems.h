#pragma once
// Item tables that readers of different pages share.

#include "datafile/itemtable.h"

namespace voduzavavedur {

struct InjectionRate;

// One row of a pumping schedule or of a borehole's injection-rate schedule.
const ItemTable<InjectionRate>& injectionRateItems();

} // namespace voduzavavedur
