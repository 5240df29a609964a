#pragma once
// What the cluster, wellbore and monitoring plot items share: the parts of the running model
// that IGlobal does not hand out itself (fluid network, wellbore flow, export grid), the
// markers coloured by value that several of them draw, and small drawing helpers.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/displayitem.h"

#include "ostrel005_64/vect.h"

#include <QString>

#include <vector>

namespace voduzavavedur {
class IFBoreholeContainer;
class IFJointContainer;
class IGlobal;
class IGrid;
} // namespace voduzavavedur

namespace plotitems::clusters {

// The containers of the running model that the items read; each null when the model has none.
struct RunningParts {
    const voduzavavedur::IFJointContainer* fluid = nullptr;
    const voduzavavedur::IFBoreholeContainer* wellbore = nullptr;
    const voduzavavedur::IGrid* exportGrid = nullptr;
};
// The parts of the kernel's running model (all null without a kernel or a model).
RunningParts runningParts();

// One marker of a value: where, what value, and its own half size.
struct ValueMark {
    kavoro::DVect position;
    double value = 0.0;
    double size = 0.0;
};

// Draws the marks as crosses coloured by value over the contour's range (the data range of
// these marks when automatic), one pick point per mark in the same order.  With sameSize every
// cross takes the mean of the marks' sizes; a size of 0 or less draws a point instead.
void drawValueMarks(didodave::DisplayItem& display, didodave::AttContour& contour, const std::vector<ValueMark>& marks,
                    bool sameSize);

// A cone frustum from a (radius ra) to b (radius rb), its side made of segments quads.
void addCone(didodave::DisplayItem& display, const kavoro::DVect& a, const kavoro::DVect& b, double ra, double rb,
             const QColor& color, int segments = 8);

// A value as hover lines write it: exponent form, three decimals.
QString hoverNumber(double value);

} // namespace plotitems::clusters
