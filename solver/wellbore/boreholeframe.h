#pragma once
// Positions of one borehole of the model description in the model frame: the stored values
// are in the model's length unit (feet with oil-field units) and, for a borehole given in
// world coordinates, in the world frame.

#include "driver/coordinates.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/vect.h"

namespace voduzavavedur {

class BoreholeFrame {
public:
    BoreholeFrame(const ModelData& model, bool globalCoordinates)
        : model_(model), global_(globalCoordinates), field_(model.useFieldUnits) {}
    // A stored point, in metres in the model frame.
    kavoro::DVect point(const kavoro::DVect& stored) const { return delivered(units::Length.read(stored, field_)); }
    // A point already in metres (as the tunnel design delivers them), in the model frame.
    kavoro::DVect delivered(kavoro::DVect p) const {
        worldToModel(p, model_, global_);
        return p;
    }
    // A stored length, in metres.
    double length(double stored) const { return units::Length.read(stored, field_); }

private:
    const ModelData& model_;
    bool global_;
    bool field_;
};

} // namespace voduzavavedur
