#pragma once
// A block of text lines over the plot with the simulated time, the wall-clock time of the
// current run and an estimate of what it still needs, the program's memory use, the numbers
// of lattice nodes and springs, the fluid time step and, while a sub-lattice is active, its
// numbers of nodes and springs.  It draws nothing into the scene.  Each line has a switch and
// a colour; the first line is painted whenever any line is switched on.

#include "plendor005_64/plotitem.h"

#include <QElapsedTimer>

class PlotItemsSimulationTime : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsSimulationTime(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemsSimulationTime"); }
    QString displayName() const override { return QStringLiteral("Simulation Time"); }
    QString keyword() const override { return QStringLiteral("simulationTime"); }
    QStringList treeNames() const override { return {QStringLiteral("Simulation Time")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemsSimulationTime(parent); }

    // The lines in attribute order.
    enum Line { SimulationTime, ElapsedTime, TimeToFinish, Memory, Nodes, Springs, SubNodes, SubSprings, FluidStep, LineCount };

    void addControls(QWidget* content) override;
    // The item's heading, then the lines of the simulated time, the time to finish, the memory,
    // the node and spring counts and the fluid time step, and while a sub-lattice is active its
    // counts, each while it is switched on, in its colour.
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    // Paints the text block at the top left of the picture, right of a legend placed there.
    void renderOverlay(QPainter& painter, const QRect& area) override;
    // The font of a line: its own on the screen and in pictures; on a printed page one that
    // follows the page's reference width (didodave::PictureContext).
    static QFont lineFont(int line);

    // The texts painted now, in painting order (empty when every line is switched off).
    QStringList lines() const;
    // The colour of the first line.
    void setTextColor(const QColor& color);

    // The estimate of wall-clock seconds still needed: with span S > 0 and simulated time t,
    // r = (S - t) / S and elapsed * r / (1 - r); 0 without a span.
    static double timeToFinish(double span, double simulated, double elapsed);
    // The resident memory of this process in thousands of bytes; 0 when it cannot be read.
    static quint32 processMemory();

private slots:
    // A run of that span (s of simulated time) began, or the run ended: the clock starts or stops.
    void onSimulationStart(double time);
    void onSimulationFinished();

protected:
    void build(didodave::DisplayItem&) override {}
    bool addsToExtent() const override { return false; }
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    // Brings the elapsed time up to date while a run goes on.
    void updateElapsed() const;
    static bool subLatticeActive();
    // The lines painted over the picture now, in painting order (none when every line is
    // switched off), and the text of a line as it is painted now.
    QList<Line> paintedLines() const;
    QString lineText(Line line) const;
    // The indentation of the caption's lines below the item's heading.
    static constexpr int kCaptionLevel = 2;

    didodave::Attribute* switches_[LineCount];
    didodave::Attribute* colors_[LineCount];
    double span_ = 0.0;
    QElapsedTimer clock_;
    mutable double elapsed_ = 0.0;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemsSimulationTime;
} // namespace plotitems::clusters
