#pragma once
// The program-wide objects of the desktop program: its one model description, which the
// kernel, the model manager and the windows work on, and the full path of the open dataset
// (empty for a dataset that has no file yet).

#include <QString>

namespace voduzavavedur {
class ModelData;
}

voduzavavedur::ModelData& globalModelData();
extern QString currentDatasetPath;
