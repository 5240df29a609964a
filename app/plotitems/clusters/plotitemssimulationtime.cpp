#include "plotitemssimulationtime.h"

#include "common/modelread.h"

#include "plendor005_64/attributewidget.h"
#include "plendor005_64/legendbase.h"
#include "plendor005_64/picturecontext.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/savelayout.h"

#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QFile>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace plotitems::clusters {

namespace {

struct LineSpec {
    const char* name;
    bool on;
    int pointSize;
    int printSize;  // thousandths of a printed page's reference width
};
// Names, switches at construction and font sizes, in attribute order.
const LineSpec kLines[PlotItemsSimulationTime::LineCount] = {
    {"Simulation Time", true, 12, 16},
    {"Elapsed Time", false, 10, 12},
    {"Time to finish", true, 10, 12},
    {"Memory", true, 10, 12},
    {"Number of Nodes", true, 10, 12},
    {"Number of Springs", true, 10, 12},
    {"Number of Sub-Lattice Nodes", true, 10, 12},
    {"Number of Sub-Lattice Springs", true, 10, 12},
    {"Fluid Time Step", false, 10, 12},
};

// Painting order after the first line: the fluid time step comes before the sub-lattice lines.
const PlotItemsSimulationTime::Line kOrder[] = {
    PlotItemsSimulationTime::ElapsedTime, PlotItemsSimulationTime::TimeToFinish, PlotItemsSimulationTime::Memory,
    PlotItemsSimulationTime::Nodes,       PlotItemsSimulationTime::Springs,      PlotItemsSimulationTime::FluidStep,
    PlotItemsSimulationTime::SubNodes,    PlotItemsSimulationTime::SubSprings};

} // namespace

} // namespace plotitems::clusters

using plotitems::followKernel;
using plotitems::kernel;
using plotitems::modelData;
using plotitems::clusters::kLines;
using plotitems::clusters::kOrder;

PlotItemsSimulationTime::PlotItemsSimulationTime(QObject* parent) : PlotItem(parent) {
    for (int i = 0; i < LineCount; ++i) switches_[i] = addBool(QString::fromLatin1(kLines[i].name), kLines[i].on);
    for (int i = 0; i < LineCount; ++i)
        colors_[i] = addColor(QString::fromLatin1(kLines[i].name) + QStringLiteral(" colour"), QColor(Qt::black));
    // The block is painted over the picture whether or not the item writes a caption.
    setShowCaption(false);
    followKernel(this);
    if (voduzavavedur::Kernel* k = kernel()) {
        connect(k, &voduzavavedur::Kernel::cycleStarted, this, &PlotItemsSimulationTime::onSimulationStart);
        connect(k, &voduzavavedur::Kernel::cycleCompleted, this, &PlotItemsSimulationTime::onSimulationFinished);
    }
}

void PlotItemsSimulationTime::onSimulationStart(double time) {
    span_ = time;
    elapsed_ = 0.0;
    clock_.start();
}

void PlotItemsSimulationTime::onSimulationFinished() {
    // The elapsed time keeps the value of the last painting.
    span_ = 0.0;
    clock_.invalidate();
}

void PlotItemsSimulationTime::setTextColor(const QColor& color) { colors_[SimulationTime]->setValue(QVariant::fromValue(color)); }

void PlotItemsSimulationTime::updateElapsed() const {
    if (clock_.isValid()) elapsed_ = clock_.elapsed() / 1000.0;
}

double PlotItemsSimulationTime::timeToFinish(double span, double simulated, double elapsed) {
    if (!(span > 0.0)) return 0.0;
    const double r = (span - simulated) / span;
    return elapsed * r / (1.0 - r);
}

quint32 PlotItemsSimulationTime::processMemory() {
    // The resident set of the process, as the kernel reports it in kibibytes.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    // The file reports no size, so it is read whole rather than until atEnd.
    const QByteArray text = status.read(1 << 16);
    for (const QByteArray& line : text.split('\n')) {
        if (!line.startsWith("VmRSS:")) continue;
        const QList<QByteArray> parts = line.mid(6).simplified().split(' ');
        bool ok = false;
        const qulonglong kib = parts.isEmpty() ? 0 : parts.first().toULongLong(&ok);
        return ok ? quint32(kib * 1024 / 1000) : 0;
    }
    return 0;
}

bool PlotItemsSimulationTime::subLatticeActive() { return kernel() != nullptr && kernel()->isSubLatticeActive(); }

QList<PlotItemsSimulationTime::Line> PlotItemsSimulationTime::paintedLines() const {
    bool any = false;
    for (const didodave::Attribute* s : switches_) any = any || s->toBool();
    if (!any) return {};
    const bool subLattice = subLatticeActive();
    // The first line is painted whatever its own switch says.
    QList<Line> painted{SimulationTime};
    for (const Line line : kOrder)
        if (switches_[line]->toBool() && (subLattice || (line != SubNodes && line != SubSprings))) painted << line;
    return painted;
}

QString PlotItemsSimulationTime::lineText(Line line) const {
    const voduzavavedur::ModelData* data = modelData();
    const bool field = data != nullptr && data->useFieldUnits;
    const voduzavavedur::Kernel* k = kernel();
    const double minutes = field ? 60.0 : 1.0;
    switch (line) {
    case SimulationTime:
        return (field ? QStringLiteral("Simulation time (min): %1 ") : QStringLiteral("Simulation time (sec): %1 "))
            .arg((k != nullptr ? k->simulationTime() : 0.0) / minutes, 0, 'f', 7);
    case ElapsedTime:
        return (field ? QStringLiteral("Elapsed time (min): %1") : QStringLiteral("Elapsed time (sec): %1"))
            .arg(elapsed_ / minutes, 0, 'g');
    case TimeToFinish:
        return (field ? QStringLiteral("Time to finish (min): %1") : QStringLiteral("Time to finish (sec): %1"))
            .arg(timeToFinish(span_, k != nullptr ? k->simulationTime() : 0.0, elapsed_) / minutes, 0, 'g');
    case Memory: return QStringLiteral("Memory usage (Kb): %L1").arg(processMemory());
    case Nodes: return QStringLiteral("Number of nodes: %L1").arg(k != nullptr ? k->getNNodes() : 0);
    case Springs: return QStringLiteral("Number of springs: %L1").arg(k != nullptr ? k->getSpringCount() : 0);
    case FluidStep:
        return (field ? QStringLiteral("Fluid time step (min): %1") : QStringLiteral("Fluid time step (sec): %1"))
            .arg((k != nullptr ? k->getFluidTimeStep() : 0.0) / minutes, 0, 'e', 5);
    case SubNodes: return QStringLiteral("Number of sub-lattice nodes: %L1").arg(k != nullptr ? k->getSBNodeCount() : 0);
    case SubSprings:
        return QStringLiteral("Number of sub-lattice springs: %L1").arg(k != nullptr ? k->getSBSpringCount() : 0);
    default: return {};
    }
}

QStringList PlotItemsSimulationTime::lines() const {
    // The clock is read at every painting, even one that paints nothing.
    updateElapsed();
    QStringList out;
    for (const Line line : paintedLines()) out << lineText(line);
    return out;
}

void PlotItemsSimulationTime::renderCaption(QPainter& painter, didodave::LegendBase& legend) {
    PlotItem::renderCaption(painter, legend);
    updateElapsed();
    // The lines the legend lists, each while it is switched on, in its own colour: the elapsed
    // time takes no part, and the sub-lattice's counts only while a sub-lattice is active.
    QList<Line> listed{SimulationTime, TimeToFinish, Memory, Nodes, Springs, FluidStep};
    if (subLatticeActive()) listed << SubNodes << SubSprings;
    for (const Line line : listed) {
        if (!switches_[line]->toBool()) continue;
        didodave::LegendText look = legend.getCaptionAttText();
        look.color = colors_[line]->toColor();
        legend.setAttText(look);
        legend.add(painter, lineText(line), kCaptionLevel, true);
    }
}

QFont PlotItemsSimulationTime::lineFont(int line) {
    const QFont own(QStringLiteral("Times New Roman"), kLines[line].pointSize, QFont::Bold, false);
    const didodave::PictureContext& context = didodave::PictureContext::current();
    if (!context.printing()) return own;
    // On a printed page the line is size thousandths of the print's reference width high, in
    // printer pixels, painted into a picture that is then scaled over the page.
    QFont printed = own;
    const double pagePixels = kLines[line].printSize * context.printReferenceWidth() / 1000.0;
    printed.setPixelSize(qMax(1, int(std::lround(pagePixels * context.pictureScale()))));
    return printed;
}

void PlotItemsSimulationTime::renderOverlay(QPainter& painter, const QRect&) {
    const QStringList texts = lines();
    if (texts.isEmpty()) return;
    const didodave::PictureContext& context = didodave::PictureContext::current();
    painter.save();
    // The page's window stays (a reset of the whole transform would bring back the
    // framebuffer's pixels on a screen at double scale).
    painter.setWorldTransform(QTransform());
    painter.setClipping(false);
    const double width = painter.window().width();
    double x = 0.05 * context.printImageWidth;
    // The lines that lines() wrote, matched to their attributes in painting order.
    const QList<Line> attributes = paintedLines();
    // The block keeps clear of the legend: beside it, on the side of the picture's wider part.
    const QRect& legend = context.legendBox;
    double blockWidth = 0.0, blockHeight = 2.0;
    for (int i = 0; i < texts.size() && i < attributes.size(); ++i) {
        const QFontMetrics m(lineFont(attributes[i]), painter.device());
        blockWidth = std::max(blockWidth, double(m.horizontalAdvance(texts[i])));
        blockHeight += m.height();
    }
    if (!legend.isEmpty() && QRectF(x, 0.0, blockWidth, blockHeight).intersects(QRectF(legend))) {
        const double gap = 0.02 * width;
        if (legend.center().x() < 0.5 * width) x = legend.right() + 1 + gap;
        else x = std::max(0.0, legend.left() - gap - blockWidth);
    }
    double y = 0.0;
    for (int i = 0; i < texts.size() && i < attributes.size(); ++i) {
        const QFont font = lineFont(attributes[i]);
        const int h = QFontMetrics(font, painter.device()).height();
        y += i == 0 ? h + 2 : 0;
        painter.setPen(colors_[attributes[i]]->toColor());
        painter.setFont(font);
        painter.drawText(QPointF(x, y), texts[i]);
        y += h;
    }
    painter.restore();
}

void PlotItemsSimulationTime::addControls(QWidget* content) {
    // Rows of the lines after the first; those of the sub-lattice only while it is active.
    QList<int> shown{ElapsedTime, TimeToFinish, Memory, Nodes, Springs, FluidStep};
    if (kernel() != nullptr && kernel()->isSubLatticeActive()) shown << SubNodes << SubSprings;
    for (const int line : shown) {
        didodave::AttributeWidget::forAttribute(switches_[line], content);
        didodave::AttributeWidget::forAttribute(colors_[line], content);
    }
    didodave::AttributeWidget::forAttribute(colors_[SimulationTime], content);
}

void PlotItemsSimulationTime::describeLayout(didodave::SaveLayout& layout) {
    // Each line's text attribute keeps its switch and its colour; the lines came with the
    // versions: the first always, then the second to fifth, the sixth, the sub-lattice's two and
    // the fluid time step.
    static const qint32 since[LineCount] = {0, 1, 1, 1, 1, 2, 3, 3, 4};
    layout.block(QStringLiteral("PlotItemsSimulationTime"), 4);
    for (int i = 0; i < LineCount; ++i)
        layout.state(QStringLiteral("AttText"), {switches_[i], colors_[i]}, nullptr, since[i]);
}

void PlotItemsSimulationTime::restoreEarlierContents(QDataStream& stream) {
    didodave::RestoreBlock block(stream, QStringLiteral("PlotItemsSimulationTime"), 4);
}
