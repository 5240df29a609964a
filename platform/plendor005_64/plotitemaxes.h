#pragma once
// The base of plot items that show three axes as arrows standing at the low corner of what the
// page shows, a fifth of its largest side long.  The item says which directions and colours its
// axes have (by default the model's x, y and z) and may add marks beside them.  Axes take no
// part in the page's extent, so showing them never moves the view.

#include "plotitem.h"

#include <QColor>

#include <array>

namespace didodave {

class PlotItemAxes : public PlotItem {
public:
    using PlotItem::PlotItem;

    struct Axis {
        kavoro::DVect direction;  // unit length
        QColor color;
    };
    using AxisSet = std::array<Axis, 3>;

    // The model's x, y and z axes in red, green and blue.
    static AxisSet modelAxes();
    // An arrow of the given length from origin along each axis, in the axis' colour.
    static void addAxes(DisplayItem& display, const kavoro::DVect& origin, double length, const AxisSet& axes);

protected:
    // The axes to show now; false shows nothing.
    virtual bool currentAxes(AxisSet& axes) const {
        axes = modelAxes();
        return true;
    }
    // Marks beside axes drawn at origin with that length (labels, say); nothing by default.
    virtual void addMarks(DisplayItem& display, const kavoro::DVect& origin, double length,
                          const AxisSet& axes) const {}
    void renderMore(RenderTarget& target) override;
    bool addsToExtent() const override { return false; }
};

} // namespace didodave
