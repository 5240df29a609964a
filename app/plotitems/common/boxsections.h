#pragma once
// The section of a box by a cut plane's surface, for the plot items that draw zones as boxes.

#include "plendor005_64/cutplane.h"
#include "plendor005_64/displayitem.h"

#include "ostrel005_64/vect.h"

#include <QColor>

namespace plotitems {

// Adds, in colour, the faces where the plane's cut surface passes through the box with those
// eight corners, whose six faces are given as corner numbers; nothing when it does not cross.
void addBoxSections(const didodave::CPPlane& plane, const kavoro::DVect (&corners)[8], const int (&faces)[6][4],
                    const QColor& color, didodave::DisplayItem& sections);
// The same sections as closed outlines, for items that draw their boxes as outlines.
void addBoxSectionOutlines(const didodave::CPPlane& plane, const kavoro::DVect (&corners)[8],
                           const int (&faces)[6][4], const QColor& color, didodave::DisplayItem& sections);

} // namespace plotitems
