#pragma once
// How a plot page divides its window: the legend's column or floating box, the band of the job
// and view titles along the top of the view, and the view port that remains for the
// three-dimensional picture; and the drawing of the titles band.

#include "legend.h"
#include "plotpageproperties.h"

#include <QSize>

#include <vector>

class QPainter;

namespace didodave {

struct PortLayout {
    PageRect port;     // the three-dimensional view
    PageRect caption;  // the titles band (empty when no title is shown)
    PageRect legend;   // the legend's extent
    // Where the model is drawn: the port, less the parts given to charts beside or below it.
    PageRect model;
    // The part of each chart placed beside the model (top to bottom), then of each placed
    // below it (left to right).
    std::vector<PageRect> charts;
};

// The share of the port's width (beside) or height (below) that charts take from the model.
inline constexpr int kChartSharePercent = 45;
// Gives the charts placed beside the model a column on the right of the port, one above the
// other, and those placed below it a row under the model, side by side; the model keeps the
// rest.  A page without a model (hasModel false) gives the whole port to the charts, one above
// the other.  Sets layout.model and layout.charts from layout.port.
void placeCharts(PortLayout& layout, int beside, int below, bool hasModel);

// percent of a window dimension, the product in single precision, truncated.
int percentOf(int dimension, int percent);
// The height of the titles band for a view port width pixels wide (0 when no title is shown).
int titleBandHeight(const PlotPageProperties& properties, int width);
// The layout of a window; the legend's extent is not written here.  A shown legend is at least
// content large (within the window): a column widens, a floating box widens and grows
// downwards, moving inside the window where it would leave it.
PortLayout layoutPort(const QSize& window, const PlotPageProperties& properties, const QSize& content = QSize());
// The job and view titles in the band, in a painter whose window is the page window.
void renderTitleBand(QPainter& painter, const PlotPageProperties& properties, const PageRect& caption);

} // namespace didodave
