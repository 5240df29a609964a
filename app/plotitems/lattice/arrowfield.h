#pragma once
// A field of arrows, one per node, as the displacement and velocity items draw it: a line from
// the node's position along its vector, coloured by the vector's magnitude.  The vectors are
// scaled to be seen: with an automatic scale the longest arrow is a twentieth of the diagonal
// of the drawn positions' box.

#include "ostrel005_64/vect.h"

#include <vector>

namespace didodave {
class AttContour;
class DisplayItem;
}

namespace plotitems {

struct ArrowField {
    std::vector<kavoro::DVect> positions;
    std::vector<kavoro::DVect> vectors;

    void clear() {
        positions.clear();
        vectors.clear();
    }
    // The factor from vector units to drawn length: scale when positive, else automatic.
    double drawScale(double scale) const;
    // Adds one line and one pick point per arrow, in order; the contour's data range is the
    // magnitudes (already included by the caller).
    void draw(didodave::DisplayItem& display, const didodave::AttContour& contour, double scale) const;
};

} // namespace plotitems
