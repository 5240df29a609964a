/*
 * Holds the program's one notifier, created at the first call.
 */
#include "datasetchanges.h"

DatasetChanges& DatasetChanges::instance() {
    static DatasetChanges notices;
    return notices;
}
