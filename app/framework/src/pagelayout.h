#pragma once
// How a plot page divides its window: the legend's column or floating box, the band of the job
// and view titles along the top of the view, and the view port that remains for the
// three-dimensional picture; and the drawing of the titles band.

#include "legend.h"
#include "plotpageproperties.h"

#include <QSize>

class QPainter;

namespace didodave {

struct PortLayout {
    PageRect port;     // the three-dimensional view
    PageRect caption;  // the titles band (empty when no title is shown)
    PageRect legend;   // the legend's extent
};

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
