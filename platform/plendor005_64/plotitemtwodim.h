#pragma once
// The base of plot items drawn flat over their page rather than in the model's space: such an
// item paints into the page's view port (renderOverlay) and takes no part in the page's extent,
// so adding it never moves the view.

#include "plotitem.h"

namespace didodave {

class PlotItemTwoDim : public PlotItem {
public:
    using PlotItem::PlotItem;

protected:
    bool addsToExtent() const override { return false; }
};

} // namespace didodave
