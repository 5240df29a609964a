#pragma once
// What a picked model object is: the kinds of model object that plot items name in their picks
// (springs, cracks among them, and fluid nodes) and the describers that fill an information
// box for one of them from the running model.  A pick names a spring by its identifier plus 1
// and a fluid node likewise (identifiers start at 0, a pick's ID never does).

#include "plendor005_64/pickobject.h"

#include <QtGlobal>

#include <cstdint>

namespace plotitems {

// The type numbers of picks: the model interfaces' own type numbers.
uint springPickType();
uint fluidNodePickType();

// The pick of a model identifier of that type.
inline didodave::PickObject pickOf(std::int64_t modelId, uint type) {
    return modelId < 0 ? didodave::PickObject{} : didodave::PickObject{quint64(modelId) + 1, type};
}

// Makes the spring and fluid-node describers known to the type manager (once is enough).
void registerPickDescribers();

} // namespace plotitems
