#include "appglobals.h"

#include "modeldata/modeldata.h"

voduzavavedur::ModelData& globalModelData() {
    // Made on first use and kept to the end of the process, after the main window is gone.
    static voduzavavedur::ModelData model;
    return model;
}

QString currentDatasetPath;
