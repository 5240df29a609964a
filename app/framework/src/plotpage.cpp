#include "plotpage.h"
#include "pelmar005_64/foldersavefile.h"

#include "plendor005_64/plotitemchart.h"

#include "guisettings.h"
#include "informationbox.h"
#include "kavoroapplication.h"
#include "controlpanel.h"
#include "plotmodule.h"
#include "rendertargetdxf.h"
#include "saveimagedlg.h"

#include "gravik005_64/dialogservice.h"
#include "gravik005_64/kavorodockwidget.h"
#include "plendor005_64/picturecontext.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/regularfile.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QPaintEngine>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QImageWriter>
#include <QKeyEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QSvgGenerator>
#include <QToolBar>
#include <QToolTip>

#include <climits>
#include <stdexcept>

namespace didodave {

namespace {

QMap<quint32, PlotPage*> pageRegistry;
PlotPage* currentPage = nullptr;

QString versionNumberText() {
    KavoroApplication* app = KavoroApplication::instance();
    return app != nullptr ? app->versionString() : QString();
}

// The wait cursor for the lifetime of the guard, restored on every way out.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

// A file the page may replace: not a symbolic link, so nothing is written through one.
bool isSymLink(const QString& path) { return QFileInfo(path).isSymLink(); }

// A paint device of a window's size that draws nothing: the legend is rendered into it once to
// learn the room its lines take, before it is laid out and drawn for real.
class MeasuringEngine : public QPaintEngine {
public:
    MeasuringEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {}
    void drawTiledPixmap(const QRectF&, const QPixmap&, const QPointF&) override {}
    void drawTextItem(const QPointF&, const QTextItem&) override {}
    void drawPath(const QPainterPath&) override {}
    void drawRects(const QRectF*, int) override {}
    void drawRects(const QRect*, int) override {}
    void drawLines(const QLineF*, int) override {}
    void drawLines(const QLine*, int) override {}
    void drawEllipse(const QRectF&) override {}
    void drawEllipse(const QRect&) override {}
    void drawPoints(const QPointF*, int) override {}
    void drawPoints(const QPoint*, int) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPolygon(const QPoint*, int, PolygonDrawMode) override {}
    Type type() const override { return QPaintEngine::User; }
};

class MeasuringDevice : public QPaintDevice {
public:
    explicit MeasuringDevice(const QSize& size) : size_(size) {}
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth: return size_.width();
        case PdmHeight: return size_.height();
        case PdmWidthMM: return size_.width() * 254 / 960;
        case PdmHeightMM: return size_.height() * 254 / 960;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return INT_MAX;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    QSize size_;
    mutable MeasuringEngine engine_;
};

} // namespace

PlotPage::PlotPage(quint32 number, const QString& fileName, bool base, QWidget* parent)
    : Display(parent), base_(base), properties_(this) {
    if (base_) {
        number = 1;
        fileName_ = QStringLiteral("Base");
    } else {
        fileName_ = QFileInfo(fileName).absoluteFilePath();
    }
    number_ = number;
    pageRegistry.insert(number_, this);
    if (PlotPageProperties::global_ != nullptr) properties_.copy(*PlotPageProperties::global_);
    setObjectName(QStringLiteral("PlotPage%1").arg(number_));
    setFocusPolicy(Qt::StrongFocus);
    setHoverTracking(true);
    connect(this, &Display::contentsChanged, this, [this] { setModified(true); });
    manipulate_ = new InteractiveTargetManipulate(this);
    connect(manipulate_, &InteractiveTargetManipulate::objectsPicked, this, &PlotPage::showPicked);
    connect(&properties_, &PlotPageProperties::changed, this, [this] {
        setModified(true);
        update();
    });
}

PlotPage::~PlotPage() {
    emit aboutToClose(fileName_, QStringLiteral("Plot"));
    if (pageRegistry.value(number_) == this) pageRegistry.remove(number_);
    if (currentPage == this) currentPage = nullptr;
}

const QMap<quint32, PlotPage*>& PlotPage::registry() { return pageRegistry; }

void PlotPage::setCurrentInteractiveTarget(InteractiveTarget* target) {
    if (manipulate_ != nullptr && manipulate_->setCurrent(target) && interactiveTarget() == manipulate_) update();
}

InteractiveTarget* PlotPage::activeTarget() const {
    InteractiveTarget* target = interactiveTarget();
    return target != nullptr && target == manipulate_ ? manipulate_->current() : target;
}

void PlotPage::showPicked(const QList<PickObject>& objects) {
    TypeManagerBase* types = TypeManagerBase::global_;
    if (types == nullptr) return;
    for (const PickObject& pick : objects)
        if (types->supportsQuery(pick.type)) {
            types->query(this, pick);
            return;
        }
}

PlotPage* PlotPage::current() { return currentPage; }

QString PlotPage::shortName() const { return base_ ? fileName_ : QFileInfo(fileName_).completeBaseName(); }

void PlotPage::setModified(bool modified) {
    // The Base page's contents belong to the project, which tracks their changes itself.
    if (base_ || modified == modified_) return;
    modified_ = modified;
    emit modifiedChanged(modified_);
    emit titleChanged(pageTitle());
    if (modified_) emit this->modified(fileName_, QStringLiteral("Plot"));
}

void PlotPage::setActive() {
    if (auto* dock = qobject_cast<KavoroDockWidget*>(dock_)) dock->activate(true);
    if (currentPage == this) return;
    currentPage = this;
    emit hasBeenActivated(this);
}

void PlotPage::fillToolBar(QToolBar* toolBar) {
    if (toolBar == nullptr) return;
    QList<QAction*> actions;
    emit requestActionList(&actions);
    toolBar->addActions(actions);
    toolBar->addSeparator();
    if (PlotModule::global_ != nullptr && PlotModule::global_->controlPanel() != nullptr)
        toolBar->addActions(PlotModule::global_->controlPanel()->actions());
}

QString PlotPage::pageTitle() const { return QStringLiteral("Plot %1 - %2").arg(number_).arg(shortName()); }

void PlotPage::fillExportMenu(QMenu* menu) {
    menu->addAction(QStringLiteral("Bitmap..."), this, [this] { saveImage(QString()); });
    menu->addAction(QStringLiteral("Data File..."), this, &PlotPage::exportCommandsToFile);
    menu->addAction(QStringLiteral("DXF File..."), this, &PlotPage::exportToDXF);
    menu->addAction(QStringLiteral("Poscript File..."), this, &PlotPage::exportToPostscript);
    menu->addAction(QStringLiteral("SVG File..."), this, &PlotPage::exportToSVG);
}

void PlotPage::focusInEvent(QFocusEvent* event) {
    Display::focusInEvent(event);
    // The window passes the keyboard focus on by itself, to the next widget that takes it, when
    // the widget holding it hides or a menu closes; that can be a page behind another page's tab.
    // Only a page in view becomes the current one by taking the focus.
    if (visibleRegion().isEmpty()) return;
    setActive();
}

void PlotPage::message(const QString& text, bool isCritical) const {
    QWidget* parent = const_cast<PlotPage*>(this);
    if (isCritical) critical(parent, Application::getDialogTitle(), text);
    else warning(parent, Application::getDialogTitle(), text);
}

QString PlotPage::longName() const { return QDir(QDir::currentPath()).relativeFilePath(fileName_); }

void PlotPage::setFileName(const QString& absolute) {
    const QString old = fileName_;
    fileName_ = absolute;
    emit shortNameChanged(shortName());
    emit longNameChanged(longName());
    if (old == fileName_) return;
    emit titleChanged(pageTitle());
    emit nameChanged(old, fileName_, QStringLiteral("Plot"));
}

bool PlotPage::setNumber(quint32 number) {
    if (number == number_) return true;
    if (number == 0 || pageRegistry.contains(number)) return false;
    if (pageRegistry.value(number_) == this) pageRegistry.remove(number_);
    number_ = number;
    pageRegistry.insert(number_, this);
    setObjectName(QStringLiteral("PlotPage%1").arg(number_));
    emit titleChanged(pageTitle());
    return true;
}

bool PlotPage::save() {
    if (base_) return false;
    return writePlotFile(fileName_);
}

void PlotPage::save(QDataStream& stream) const {
    Display::save(stream);
    properties_.save(stream);
    SaveBlock block(stream, QStringLiteral("PlotPage"), 2);
}

void PlotPage::restore(QDataStream& stream) {
    // Everything is read before anything of the page changes.
    State state = readState(stream);
    PlotPageProperties properties;
    properties.restore(stream);
    QString oldShortName;
    {
        RestoreBlock block(stream, QStringLiteral("PlotPage"), 2);
        if (block.version() < 2) oldShortName = readCheckedString(stream, QStringLiteral("PlotPage"));
    }
    applyState(std::move(state));
    properties_.copy(properties);
    // An older page state names its page; a name another open page holds already is not taken,
    // so that no two pages share one plot file.
    if (oldShortName.isEmpty()) return;
    for (const PlotPage* page : registry())
        if (page != this && page->shortName().compare(oldShortName, Qt::CaseInsensitive) == 0) return;
    changeShortName(oldShortName);
}

void PlotPage::copyFrom(const PlotPage& other, bool settings, bool items) {
    if (&other == this || (!settings && !items)) return;
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    other.save(out);
    buffer.seek(0);
    // Everything is read before anything of the page changes.
    State state = readState(out);
    PlotPageProperties properties;
    properties.restore(out);
    if (items) {
        clear();
        for (auto& item : state.items) addPlotItem(item.release());
        for (auto& plane : state.cutPlanes) addCutPlane(plane.release());
        for (auto& box : state.clipBoxes) addClipBox(box.release());
    }
    if (settings) {
        setBackground(state.background);
        getView() = state.view;
        properties_.copy(properties);
    }
    emit contentsChanged();
    update();
}

void PlotPage::copyFrom(const PlotPage& other) {
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QDataStream out(&buffer);
    out.setVersion(QDataStream::Qt_4_8);
    other.save(out);
    buffer.seek(0);
    restore(out);
    update();
}

bool PlotPage::writePlotFile(const QString& fileName) {
    if (base_) return false;
    const QString relative = QDir(QDir::currentPath()).relativeFilePath(fileName);
    if (isSymLink(relative)) {
        message(QStringLiteral("Failed to open file %1.").arg(fileName), true);
        return false;
    }
    kavoro::FolderSaveFile file(QFileInfo(relative).absoluteFilePath());
    if (!file.open(QIODevice::WriteOnly)) {
        message(QStringLiteral("Failed to open file %1.").arg(fileName), true);
        return false;
    }
    {
        QDataStream stream(&file.device());
        // Pinned, so the records keep their sizes whichever Qt writes them.
        stream.setVersion(QDataStream::Qt_4_8);
        stream << quint64(kMagic) << qint32(stream.version()) << KavoroApplication::currentProgramName().toUpper();
        SaveBlock block(stream, QStringLiteral("PlotPage"), 1);
        stream << versionNumberText();
        save(stream);
    }
    if (!file.commit()) {
        message(QStringLiteral("Failed to write file %1: %2").arg(fileName, file.errorString()), true);
        return false;
    }
    setFileName(QFileInfo(relative).absoluteFilePath());
    setModified(false);
    emit saved(fileName_, QStringLiteral("Plot"));
    return true;
}

bool PlotPage::readPlotFile(const QString& fileName) {
    const QString relative = QDir(QDir::currentPath()).relativeFilePath(fileName);
    QFile file(relative);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly)) {
        message(QStringLiteral("Failed to open file %1.").arg(fileName), true);
        return false;
    }
    try {
        QDataStream stream(&file);
        quint64 magic = 0;
        stream >> magic;
        if (stream.status() != QDataStream::Ok || magic != kMagic) {
            message(QStringLiteral("File %1 is not a compatible plot file.").arg(relative), true);
            return false;
        }
        qint32 version = 0;
        stream >> version;
        checkStream(stream, QStringLiteral("Plot file header"));
        if (version < QDataStream::Qt_1_0 || version > QDataStream::Qt_DefaultCompiledVersion)
            throw kavoro::Exception(QStringLiteral("The plot file's stream version %1 is unknown."), version);
        stream.setVersion(version);
        const QString storedName = readCheckedString(stream, QStringLiteral("Plot file header"));
        if (storedName != KavoroApplication::currentProgramName().toUpper()) {
            message(QStringLiteral("File %1 is not a %2 plot file.")
                        .arg(relative, KavoroApplication::currentProgramName()),
                    true);
            return false;
        }
        RestoreBlock block(stream, QStringLiteral("PlotPage"), 1);
        if (block.version() > 0) {
            const QString storedVersion = readCheckedString(stream, QStringLiteral("Plot file header"));
            if (storedVersion != versionNumberText()) {
                message(QStringLiteral("File '%1' has an incorrect application version. Correct program version is %2.")
                            .arg(relative, versionNumberText()),
                        true);
                return false;
            }
        }
        restore(stream);
    } catch (const std::exception& e) {
        message(QString::fromUtf8(e.what()), true);
        return false;
    }
    setFileName(QFileInfo(relative).absoluteFilePath());
    emit titleChanged(pageTitle());
    setModified(false);
    return true;
}

QRect PlotPage::viewPort(const QSize& window) {
    layout_ = layoutPort(window, properties_);
    legend()->setExtent(layout_.legend);
    if (legend()->show() && !window.isEmpty()) {
        // The legend holds all of its lines: it grows where they need more than its settings give.
        const QSize content = measureLegend(window);
        const PageRect& given = layout_.legend;
        if (content.width() > given.width() || (legend()->placement() == Legend::Floating && content.height() > given.height())) {
            layout_ = layoutPort(window, properties_, content);
            legend()->setGrownExtent(layout_.legend);
        }
    }
    // Charts placed beside or below the model take their own part of the port.
    int beside = 0, below = 0;
    bool hasModel = false;
    chartParts_.clear();
    std::vector<const PlotItem*> belowCharts;
    for (const PlotItem* item : plotItems()) {
        if (item == nullptr || !item->getActive()) continue;
        const auto* chart = dynamic_cast<const PlotItemChart*>(item);
        if (chart == nullptr) {
            if (dynamic_cast<const PlotItemTwoDim*>(item) == nullptr) hasModel = true;
            continue;
        }
        // A chart on its way to a page of its own stands beside the model meanwhile.
        if (chart->place() == PlotItemChart::BelowModel) belowCharts.push_back(item);
        else if (chart->place() != PlotItemChart::OverModel) chartParts_.insert(item, beside++);
    }
    below = int(belowCharts.size());
    for (int i = 0; i < below; ++i) chartParts_.insert(belowCharts[std::size_t(i)], beside + i);
    placeCharts(layout_, beside, below, hasModel);
    const PageRect& p = layout_.model;
    return QRect(p.x1, p.y1, p.width(), p.height());
}

void PlotPage::renderGuides(RenderTarget& target) {
    if (!properties_.target() || !target.getOnScreen()) return;
    const View& view = getView();
    // A print of aspect a >= 1 shows the radius to its top and bottom and a times it to the
    // sides (a < 1: the radius to the sides); U and V are the screen's axes in the model.
    QSize print(1650, 1238);
    if (GlobalPlotPageProperties::global_ != nullptr) print = GlobalPlotPageProperties::global_->printImage();
    const double aspect = print.height() > 0 ? double(print.width()) / print.height() : 1.0;
    const double su = aspect >= 1.0 ? view.visibleRadius() * aspect : view.visibleRadius();
    const double sv = aspect >= 1.0 ? view.visibleRadius() : view.visibleRadius() / aspect;
    const QQuaternion toModel = view.rotation().conjugated();
    const QVector3D u3 = toModel.rotatedVector(QVector3D(1, 0, 0)), v3 = toModel.rotatedVector(QVector3D(0, 1, 0));
    const kavoro::DVect u(u3.x(), u3.y(), u3.z()), v(v3.x(), v3.y(), v3.z());
    const kavoro::DVect& m = view.centre();
    target.pushAll();
    try {
        target.setLineWidth(1.0);
        // Dark grey at a quarter strength over the background: faint on any background.
        const QColor bg = background();
        const auto mix = [](int b) { return (3 * b + 64) / 4; };
        target.setColor(QColor(mix(bg.red()), mix(bg.green()), mix(bg.blue())));
        target.begin(RenderTarget::LineLoop);
        target.setVertex(m + u * su - v * sv);
        target.setVertex(m + u * su + v * sv);
        target.setVertex(m - u * su + v * sv);
        target.setVertex(m - u * su - v * sv);
        target.end();
    } catch (...) {
        target.popAll();
        throw;
    }
    target.popAll();
}

void PlotPage::paintGL() {
    // Pages are not painted while the module restores them from a project.
    if (PlotModule::global_ != nullptr && PlotModule::global_->isRestoring()) return;
    if (GuiSettings::global_ != nullptr)
        legend()->setCustomerTitles(GuiSettings::global_->getCustomerTitle1(), GuiSettings::global_->getCustomerTitle2());
    paintingWindow_ = true;
    Display::paintGL();
    paintingWindow_ = false;
}

void PlotPage::renderDevice(QPainter& painter, const QSize& size) {
    // The layout of the picture being painted (a screen, an image or a print of another size).
    viewPort(size);
    const PlotPageProperties& p = properties_;
    const QRect port = layout_.port.toPainter(size.height());
    // What the flat drawings may ask of the picture: the print width of the settings, the
    // legend's box and, within a print, the printer's page.
    PictureContext context = printContext_ != nullptr ? *printContext_ : PictureContext();
    if (GlobalPlotPageProperties::global_ != nullptr) context.printImageWidth = GlobalPlotPageProperties::global_->printImageX();
    if (legend()->show()) context.legendBox = layout_.legend.toPainter(size.height());
    const PictureContext::Scope scope(context);
    const QRect model = layout_.model.toPainter(size.height());
    for (PlotItem* item : plotItems()) {
        if (item == nullptr || !item->getActive()) continue;
        const auto part = chartParts_.constFind(item);
        if (part != chartParts_.constEnd() && std::size_t(*part) < layout_.charts.size())
            item->renderOverlay(painter, layout_.charts[std::size_t(*part)].toPainter(size.height()));
        else
            item->renderOverlay(painter, model);
    }
    if (!layout_.charts.empty() && !(layout_.model == layout_.port)) {
        // A thin line sets the model's part off from the charts'.
        painter.save();
        painter.setPen(QPen(Qt::darkGray, 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(model).adjusted(0.5, 0.5, -0.5, -0.5));
        painter.restore();
    }
    if (p.jobTitleLine().look.on || p.viewTitleLine().look.on) renderTitles(painter);
    if (p.outline().on) {
        // The outline lies inside the view's port, so that a wide pen is not cut at its edge.
        const int w = p.outline().width;
        painter.save();
        painter.setPen(QPen(p.outline().color, w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(QRectF(port).adjusted(w / 2.0, w / 2.0, -w / 2.0, -w / 2.0));
        painter.restore();
    }
    renderLegend(painter);
    // The selected legend shows its outline and handles on the screen, never in a picture.
    if (activeTarget() == legend() && paintingWindow_) legend()->interactiveRender(painter, size);
}

bool PlotPage::sketchAllowed() const { return properties_.sketch(); }

void PlotPage::renderTitles(QPainter& painter) { renderTitleBand(painter, properties_, layout_.caption); }

QSize PlotPage::measureLegend(const QSize& window) {
    MeasuringDevice device(window);
    // Columns are placed by the widths of the render before: a change of captions is measured
    // again with its own widths.
    for (int pass = 0; pass < 3; ++pass) {
        QPainter painter(&device);
        renderLegend(painter);
        if (legend()->columnsSettled()) break;
    }
    return legend()->contentSize();
}

void PlotPage::renderLegend(QPainter& painter) {
    Legend* l = legend();
    painter.save();
    // The legend keeps its lines visible against the page's background.
    painter.setBackground(background());
    l->render(painter, &getView());
    if (l->show()) {
        // First the cuts that slice the page and the boxes that clip it, each group closed by
        // a separator of half a caption line when it wrote anything.
        const int separator = QFontMetrics(l->entryFont(l->getCaptionAttText())).lineSpacing() / 2;
        bool wrote = false;
        for (const CutPlaneObject* plane : cutPlanes())
            if (plane->getActive()) wrote = plane->renderCaption(painter, *l) || wrote;
        if (wrote) l->addSeparator(painter, separator);
        wrote = false;
        for (const ClipBox* box : clipBoxes())
            if (box->getActive()) wrote = box->renderCaption(painter, *l) || wrote;
        if (wrote) l->addSeparator(painter, separator);
        // Then a range preview, whose caption stands in for the items' while it is active.
        if (displayTarget() != nullptr) displayTarget()->renderCaption(painter, *l);
        if (!displayTargetActive())
            for (PlotItem* item : plotItems())
                if (item != nullptr && item->getActive() && item->showCaption()) {
                    // A caption's title does not stand alone at the foot of a column.
                    l->keepLinesTogether(2);
                    item->renderCaption(painter, *l);
                }
    }
    l->renderTitles(painter);
    painter.restore();
}

QStringList PlotPage::hoverLines(const QPoint& point) {
    // With picking switched off the page asks nothing about what lies under the pointer.
    if (const GlobalDisplayProperties* global = GlobalDisplayProperties::global_;
        global != nullptr && !global->getPickingRender())
        return {};
    // The objects drawn near the pointer, nearest first, as the picking pass shows them: one
    // hidden behind what is drawn in front of it is not found.
    const QList<unsigned> picks = getPIndices(point, kHoverRadius);
    // A range preview in place of the items answers for what it draws.
    if (displayTargetActive()) return displayTarget()->pickLines(picks);
    for (unsigned pick : picks) {
        const auto [item, object] = pickedObject(pick);
        if (item == nullptr || object < 0) continue;
        if (const QStringList lines = item->processMouseOver(object); !lines.isEmpty()) return lines;
    }
    return {};
}

void PlotPage::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->buttons() == Qt::NoButton) {
        // The cursor tells what a press would do over the legend.
        static const Qt::CursorShape shapes[] = {Qt::ArrowCursor,    Qt::SizeAllCursor,  Qt::ArrowCursor,
                                                 Qt::SizeHorCursor,  Qt::SizeHorCursor,  Qt::SizeVerCursor,
                                                 Qt::SizeVerCursor,  Qt::SizeFDiagCursor, Qt::SizeBDiagCursor,
                                                 Qt::SizeBDiagCursor, Qt::SizeFDiagCursor};
        // Only a legend that is the page's target answers the pointer.
        const int mode = activeTarget() == legend() ? legend()->modeFromPosition(p, size()) : int(Legend::None);
        if (mode == Legend::None) {
            unsetCursor();
            // Over the view the information pane tells about the object under the pointer, and
            // so does the tool tip unless the program's tool tips are switched off.
            const KavoroApplication* app = KavoroApplication::instance();
            const QStringList lines = hoverLines(p);
            announceMouseOver(lines);
            if (!lines.isEmpty() && !(app != nullptr && app->stopToolTip()))
                QToolTip::showText(event->globalPosition().toPoint(), lines.join(QLatin1Char('\n')), this);
            else QToolTip::hideText();
        } else {
            // The legend's own message goes to the status bar as every target's does.
            setCursor(shapes[mode]);
        }
    }
    Display::mouseMoveEvent(event);
}

void PlotPage::leaveEvent(QEvent* event) {
    announceMouseOver({});
    Display::leaveEvent(event);
}

void PlotPage::announceMouseOver(const QStringList& lines) {
    if (lines == mouseOver_) return;
    mouseOver_ = lines;
    emit mouseOverMessage(lines);
}

bool PlotPage::writeImage(const QSize& size, QString fileName) {
    WaitCursor wait;
    QString format = QFileInfo(fileName).suffix().toUpper();
    if (format.isEmpty()) {
        fileName += QStringLiteral(".png");
        format = QStringLiteral("PNG");
    }
    QByteArray found;
    QStringList supported;
    for (const QByteArray& f : QImageWriter::supportedImageFormats()) {
        supported << QString::fromLatin1(f).toUpper();
        if (QString::fromLatin1(f).toUpper() == format) found = f;
    }
    if (found.isEmpty()) {
        QString text = QStringLiteral("Extension does not match any supported file format.\n\twhich include:\n\t");
        for (const QString& f : supported) text += f + QLatin1Char(' ');
        message(text, false);
        return false;
    }
    if (isSymLink(fileName)) return false;
    try {
        const QImage image = renderImage(size);
        if (image.isNull()) {
            message(QStringLiteral("Failed to generate bitmap image, the size might be too large for your system."),
                    false);
            return false;
        }
        kavoro::FolderSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly)) return false;
        if (!image.save(&file.device(), found.constData(), -1)) {
            file.cancel();
            return false;
        }
        return file.commit();
    } catch (const std::runtime_error& e) {
        message(QStringLiteral("Error generating image:\n") + QString::fromUtf8(e.what()), false);
    } catch (...) {
        message(QStringLiteral("Error generating image."), false);
    }
    return false;
}

void PlotPage::saveImage(const QString& curDirectory) {
    // The first call fixes the starting folder for the run; later ones start where the last left.
    static QString initialDirectory;
    static QString lastDirectory;
    if (initialDirectory.isEmpty()) initialDirectory = lastDirectory = curDirectory;
    if (initialDirectory.isEmpty()) initialDirectory = lastDirectory = QDir::currentPath();
    SaveImageDlg dialog(size(), this);
    dialog.setDirectory(lastDirectory);
    if (dialog.exec() != QDialog::Accepted) return;
    lastDirectory = dialog.directory().absolutePath();
    const QString file = dialog.selectedImageFile();
    if (!file.isEmpty()) writeImage(QSize(dialog.width(), dialog.height()), file);
}

bool PlotPage::writeSVG(const QSize& size, const QString& fileName) {
    if (isSymLink(fileName)) return false;
    QImage image;
    {
        WaitCursor wait;
        image = renderImage(size, false);
    }
    if (image.isNull()) return false;
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(size);
        generator.setViewBox(QRect(QPoint(0, 0), size));
        generator.setTitle(base_ ? fileName_ : longName());
        generator.setDescription(QStringLiteral("An SVG drawing created by ") + Application::getDialogTitle());
        QPainter painter(&generator);
        // The three-dimensional view as a picture, the overlays as drawing over it.
        painter.drawImage(QRect(QPoint(0, 0), size), image);
        renderDevice(painter, size);
    }
    kavoro::FolderSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.device().write(buffer.data()) != buffer.size()) return false;
    return file.commit();
}

bool PlotPage::writePostscript(const QSize& size, const QString& fileName, bool landscape, const QSizeF& paperSize,
                               double left, double right, double bottom, double top) {
    if (isSymLink(fileName)) return false;
    QImage image;
    {
        WaitCursor wait;
        image = renderImage(size);
    }
    if (image.isNull()) return false;
    // Points (1/72 inch) of the paper and of the area inside the margins.
    const QSizeF paper = landscape ? paperSize.transposed() : paperSize;
    const double availW = (paper.width() - left - right) * 72.0;
    const double availH = (paper.height() - bottom - top) * 72.0;
    if (availW <= 0.0 || availH <= 0.0) return false;
    const double scale = std::min(availW / image.width(), availH / image.height());
    const int llx = int(std::lround(left * 72.0));
    const int lly = int(std::lround(bottom * 72.0));
    const int w = int(std::lround(image.width() * scale));
    const int h = int(std::lround(image.height() * scale));

    QByteArray eps;
    eps += "%!PS-Adobe-3.0 EPSF-3.0\n";
    eps += QStringLiteral("%%BoundingBox: %1 %2 %3 %4\n").arg(llx).arg(lly).arg(llx + w).arg(lly + h).toLatin1();
    eps += "%%Creator: " + Application::getDialogTitle().toLatin1() + "\n";
    eps += "%%Title: " + shortName().toLatin1() + "\n";
    eps += "%%Pages: 1\n%%EndComments\n";
    eps += QStringLiteral("gsave\n%1 %2 translate\n%3 %4 scale\n").arg(llx).arg(lly).arg(w).arg(h).toLatin1();
    eps += QStringLiteral("/line %1 string def\n").arg(image.width() * 3).toLatin1();
    eps += QStringLiteral("%1 %2 8 [%1 0 0 -%2 0 %2]\n").arg(image.width()).arg(image.height()).toLatin1();
    eps += "{currentfile line readhexstring pop} false 3 colorimage\n";
    static const char hex[] = "0123456789abcdef";
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    for (int y = 0; y < rgb.height(); ++y) {
        const uchar* row = rgb.constScanLine(y);
        QByteArray line;
        line.reserve(rgb.width() * 6 + 1);
        for (int x = 0; x < rgb.width() * 3; ++x) {
            line += hex[row[x] >> 4];
            line += hex[row[x] & 15];
        }
        eps += line + '\n';
    }
    eps += "grestore\nshowpage\n%%EOF\n";

    kavoro::FolderSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.device().write(eps) != eps.size()) return false;
    return file.commit();
}

bool PlotPage::writeDXF(const QString& fileName, bool interactive) {
    try {
        {
            WaitCursor wait;
            if (isSymLink(fileName)) throw kavoro::Exception(QStringLiteral("Error opening file %1."), fileName);
            kavoro::FolderSaveFile file(fileName);
            if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
                throw kavoro::Exception(QStringLiteral("Error opening file %1."), fileName);
            {
                RenderTargetDXF target(&file.device(), &getView(), modelExtent());
                render(target, QSize(1024, 768));
            }
            if (!file.commit()) throw kavoro::Exception(QStringLiteral("Error opening file %1."), fileName);
        }
        if (interactive && GlobalPlotPageProperties::global_ != nullptr && GlobalPlotPageProperties::global_->dxfWarning()) {
            DXFWarningDialog note(this);
            note.exec();
        }
        return true;
    } catch (const std::runtime_error& e) {
        message(QStringLiteral("Error generating DXF file:\n") + QString::fromUtf8(e.what()), false);
    } catch (...) {
        message(QStringLiteral("Error generating DXF file."), false);
    }
    return false;
}

QImage PlotPage::printPicture(const QRect& page, int resolution, const QSize& size) {
    const int width = size.width();
    if (page.width() <= 0 || page.height() <= 0 || width <= 0) return {};
    const int height = int(float(width) * float(page.height()) / float(page.width()));
    // Text that follows the printed page is sized for the printer's page, not the picture's.
    PictureContext context;
    context.printerPageWidth = page.width();
    context.printerResolution = resolution;
    context.pictureWidth = width;
    printContext_ = &context;
    QImage image;
    try {
        image = renderImage(QSize(width, height));
    } catch (...) {
        printContext_ = nullptr;
        throw;
    }
    printContext_ = nullptr;
    return image;
}

void PlotPage::printImage(QPrinter& printer, const QSize& size) {
    WaitCursor wait;
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const QImage image = printPicture(page, printer.resolution(), size);
    if (image.isNull()) return;
    QPainter painter(&printer);
    const QRect target(0, 0, page.width() - 1, page.height() - 1);
    painter.setClipRect(target);
    // The image already carries the overlays, drawn at its own size.
    painter.drawImage(target, image);
}

QString PlotPage::movieFrameFileName(QString directory, const QString& extension) const {
    // A folder named without its closing separator still holds the frame: the name is never
    // glued onto the folder's own name beside it.
    if (!directory.isEmpty() && !directory.endsWith(QLatin1Char('/')) && !directory.endsWith(QLatin1Char('\\')))
        directory += QLatin1Char('/');
    const QString number = QStringLiteral("%1").arg(properties_.nextMovieIndex(), 4, 10, QLatin1Char('0'));
    const QString prefix =
        GlobalPlotPageProperties::global_ != nullptr ? GlobalPlotPageProperties::global_->movieFilePrefix() : QString();
    const QString name = prefix + shortName() + number;
    QString candidate = directory + name + QLatin1Char('.') + extension;
    for (int k = 2; QFileInfo::exists(candidate); ++k)
        candidate = directory + name + QLatin1Char('_') + QString::number(k) + QLatin1Char('.') + extension;
    return candidate;
}

bool PlotPage::createMovieImage(const QString& directory, const QSize& size) {
    const GlobalPlotPageProperties* global = GlobalPlotPageProperties::global_;
    const QString extension = global != nullptr && !global->movieFileExtension().isEmpty()
                                  ? global->movieFileExtension()
                                  : QStringLiteral("png");
    const QString name = movieFrameFileName(directory, extension);
    for (PlotItem* item : plotItems()) item->requestRegeneration();
    if (!writeImage(size, name)) return false;
    // The frame number moves on without marking the page changed: frames are no edit.
    const bool wasModified = modified_;
    properties_.advanceMovieIndex();
    setModified(wasModified);
    return true;
}

QSize PlotPage::printSize() const {
    return GlobalPlotPageProperties::global_ != nullptr ? GlobalPlotPageProperties::global_->printImage()
                                                        : QSize(1650, 1238);
}

namespace {
// The folder an export dialog starts in: the working directory at its first use, then the
// folder of the last chosen file.
QString& exportDirectory(int which) {
    static QString directories[2];
    QString& d = directories[which];
    if (d.isEmpty()) d = QDir::currentPath();
    return d;
}

QString withExtension(QString name, const QString& extension) {
    if (QFileInfo(name).suffix().isEmpty()) name += QLatin1Char('.') + extension;
    return name;
}
} // namespace

void PlotPage::exportToPostscript() {
    QString& directory = exportDirectory(0);
    const QString file = DialogService::instance().saveFileName(this, Application::getDialogTitle(), directory,
                                                                QStringLiteral("Postscript Files (*.eps,*.ps)"));
    if (file.isEmpty()) return;
    directory = QFileInfo(file).absolutePath();
    if (!writePostscript(printSize(), withExtension(file, QStringLiteral("eps")), true, QSizeF(8.5, 11.0), 0.25, 0.25,
                         0.25, 0.25))
        message(QStringLiteral("Unable to write file %1.").arg(file), false);
}

void PlotPage::exportToSVG() {
    QString& directory = exportDirectory(1);
    const QString file = DialogService::instance().saveFileName(this, Application::getDialogTitle(), directory,
                                                                QStringLiteral("Scalable Vector Graphics Files (*.svg)"));
    if (file.isEmpty()) return;
    directory = QFileInfo(file).absolutePath();
    if (!writeSVG(printSize(), withExtension(file, QStringLiteral("svg"))))
        message(QStringLiteral("Unable to write file %1.").arg(file), false);
}

void PlotPage::exportToDXF() {
    // The dialog opens at the last DXF file of the run, unless the working directory has moved
    // since: then it opens in the new working directory.
    static QString lastFile;
    static QString workingDirectory;
    if (QDir::currentPath() != workingDirectory) lastFile = workingDirectory = QDir::currentPath();
    const QString file = DialogService::instance().saveFileName(this, QStringLiteral("Specify DXF file to output..."),
                                                                lastFile, QStringLiteral("DXF Files: (*.dxf);;All Files (*.*)"));
    if (file.isEmpty()) return;
    lastFile = withExtension(file, QStringLiteral("dxf"));
    writeDXF(lastFile, true);
}

void PlotPage::executePrint(bool interactive) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (interactive) {
        QPrintDialog dialog(&printer, this);
        if (dialog.exec() != QDialog::Accepted) return;
    }
    printImage(printer, printSize());
}

void PlotPage::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    QList<QAction*> actions;
    emit requestActionList(&actions);
    if (!actions.isEmpty()) {
        menu.addActions(actions);
        menu.addSeparator();
    }
    QAction* legendSwitch = menu.addAction(QStringLiteral("Show Legend"));
    legendSwitch->setCheckable(true);
    legendSwitch->setChecked(legend()->show());
    connect(legendSwitch, &QAction::toggled, legend(), &Legend::setShow);
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("Export PostScript...")), &QAction::triggered, this, &PlotPage::exportToPostscript);
    connect(menu.addAction(QStringLiteral("Export SVG...")), &QAction::triggered, this, &PlotPage::exportToSVG);
    connect(menu.addAction(QStringLiteral("Export DXF...")), &QAction::triggered, this, &PlotPage::exportToDXF);
    menu.addSeparator();
    // The Base page keeps its name.
    if (!base_) connect(menu.addAction(QStringLiteral("Rename...")), &QAction::triggered, this, &PlotPage::renameInteractive);
    // The switches every page shares; their boxes follow the settings while the menu is open.
    if (GlobalDisplayProperties* global = GlobalDisplayProperties::global_) {
        QAction* picking = menu.addAction(QStringLiteral("Picking"));
        picking->setCheckable(true);
        picking->setChecked(global->getPickingRender());
        connect(picking, &QAction::toggled, global, &GlobalDisplayProperties::setPickingRender);
        connect(global, &GlobalDisplayProperties::pickingRenderChanged, picking, &QAction::setChecked);
        QAction* sketch = menu.addAction(QStringLiteral("Sketch Mode"));
        sketch->setCheckable(true);
        sketch->setChecked(global->getSketchMode());
        connect(sketch, &QAction::toggled, global, &GlobalDisplayProperties::setSketchMode);
        connect(global, &GlobalDisplayProperties::sketchModeChanged, sketch, &QAction::setChecked);
    }
    menu.addSeparator();
    connect(menu.addAction(QStringLiteral("System Info")), &QAction::triggered, this, &PlotPage::showSystemInfo);
    menu.exec(event->globalPos());
    event->accept();
}

void PlotPage::showSystemInfo() {
    QString text;
    makeCurrent();
    if (QOpenGLContext* gl = context(); gl != nullptr && gl->functions() != nullptr) {
        QOpenGLFunctions* f = gl->functions();
        const auto string = [f](GLenum name) {
            const auto* value = reinterpret_cast<const char*>(f->glGetString(name));
            return value != nullptr ? QString::fromLatin1(value) : QStringLiteral("unknown");
        };
        text = QStringLiteral("OpenGL vendor: %1\nOpenGL renderer: %2\nOpenGL version: %3\n")
                   .arg(string(GL_VENDOR), string(GL_RENDERER), string(GL_VERSION));
    } else {
        text = QStringLiteral("No OpenGL context.\n");
    }
    doneCurrent();
    text += QStringLiteral("Qt version: %1").arg(QString::fromLatin1(qVersion()));
    information(this, QStringLiteral("System Info"), text);
}

} // namespace didodave
