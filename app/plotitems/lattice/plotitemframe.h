#pragma once
// What every plot item of the lattice and sub-lattice families shares: the object map that
// keeps one hover record per drawn object beside the display item's pick points, the number
// format of hover and caption lines, and the legend levels of their caption lines.

#include "plendor005_64/displayitem.h"

#include "ostrel005_64/vect.h"

#include <QString>

#include <vector>

namespace plotitems {

// Legend levels of the items' own caption lines: contour lines, and unit lines (both at the
// legend's second level, so that the longest contour names fit beside the colour bar).
constexpr int kContourCaptionLevel = 2;
constexpr int kUnitCaptionLevel = 2;

// A number as hover and caption lines show it: Qt's default 'g' format (six digits).
inline QString formatValue(double value) { return QString::number(value, 'g', 6); }

// One record per drawn object in drawing order, added together with the object's pick point,
// so that the object number the page reports (the pick point's index) is the record's index.
// Emptied at the start of every build.
template <class Record>
class ObjectMap {
public:
    ObjectMap() { records_.reserve(32); }

    // Adds the object's pick point and its record; answers the object number.
    int add(didodave::DisplayItem& display, const kavoro::DVect& pick, const Record& record) {
        display.addPickPoint(pick);
        records_.push_back(record);
        return int(records_.size()) - 1;
    }
    void clear() { records_.clear(); }
    int size() const { return int(records_.size()); }
    bool empty() const { return records_.empty(); }
    // The record of an object number, or null outside the map (a negative number included).
    const Record* find(int objectNumber) const {
        return objectNumber >= 0 && objectNumber < size() ? &records_[size_t(objectNumber)] : nullptr;
    }
    const std::vector<Record>& records() const { return records_; }

private:
    std::vector<Record> records_;
};

} // namespace plotitems
