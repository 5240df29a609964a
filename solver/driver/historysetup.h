#pragma once
// Turning the model description's history requests into the histories of a running model.
// The container receives the time history first (initialisation adds it), then exactly one
// history per request whose type has a history kind, in request order; a request that cannot
// be served adds its history inactive (its column stays 0) and informs the output sink.

#include "driver/historymodel.h"

#include <QString>

namespace voduzavavedur {

class HistContainer;
class History;
class ModelData;

// The cluster key of a request: the text cut at "-" into at most three decimal numbers, each
// less 1 (text that is no number reads as 0, so gives -1); missing parts give -1.
HistoryClusterKey parseClusterKey(const QString& text);
// The request's location in metres (the description stores feet with field units).
kavoro::DVect historyLocationInMetres(const History& request, bool fieldUnits);
// True when a request of this type adds a history (types 1 to 51 except 14, 15, 18, 24, 45
// and 46).
bool requestAddsHistory(int type);

// Adds the time history; initialisation calls it before any request is set up.
void addTimeHistory(HistContainer& container, IHistoryModel& model);
// Adds one history per request of data, in request order, then lets the lattice prepare the
// per-layer records the requests need.
void setUpHistories(HistContainer& container, IHistoryModel& model, const ModelData& data);
// Adds the history of request index (not a node history); refusals as described above.
void addRequestedHistory(HistContainer& container, IHistoryModel& model, int index, const History& request,
                         const ModelData& data);
// Once a model that every process set up for its own box is cut to the boxes: lets every
// history that follows a node, a spring or a pipe find its element again, as the set-up finds
// it over the processes (the element of the whole model nearest to the request's place, on
// the one process that follows it).  Collective.
void reselectHistoryElements(HistContainer& container, IHistoryModel& model, const ModelData& data);

} // namespace voduzavavedur
