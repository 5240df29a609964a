#include "display.h"

#include "globaldisplayproperties.h"
#include "interactivetargetmanipulate.h"

#include "plendor005_64/modelreadguard.h"
#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QKeyEvent>
#include <QShowEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QPainter>

#include <GL/gl.h>

namespace didodave {

QSurfaceFormat Display::surfaceFormat() {
    QSurfaceFormat format;
    format.setRenderableType(QSurfaceFormat::OpenGL);
    format.setProfile(QSurfaceFormat::CompatibilityProfile);
    format.setVersion(2, 1);
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    return format;
}

Display::Display(QWidget* parent) : QOpenGLWidget(parent) {
    setFormat(surfaceFormat());
    target_.setView(&view_);
    setMinimumSize(64, 64);
    sketchTimer_ = new QTimer(this);
    sketchTimer_->setSingleShot(true);
    sketchTimer_->setInterval(kTimedSketchMs);
    connect(sketchTimer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    connect(this, &Display::contentsChanged, this, &Display::pickingOutOfDate);
    connect(this, &Display::plotItemsChanged, this, &Display::pickingOutOfDate);
}

Display::~Display() {
    // The items go with the widget; the off-screen context goes before its surface.
    offscreenContext_.reset();
    offscreenSurface_.reset();
}

void Display::adopt(PlotItem* item) {
    item->setParent(this);
    items_.append(item);
    connect(item, &PlotItem::regenerateRequired, this, qOverload<>(&QWidget::update));
    connect(item, &PlotItem::regenerateRequired, this, &Display::pickingOutOfDate);
    connect(item, &PlotItem::changed, this, &Display::contentsChanged);
}

void Display::adoptCutPlane(CutPlaneObject* plane) {
    plane->setParent(this);
    cutPlanes_.append(plane);
    connect(plane, &CutPlaneObject::renderRequested, this, qOverload<>(&QWidget::update));
    connect(plane, &CutPlaneObject::renderRequested, this, &Display::pickingOutOfDate);
    connect(plane, &CutPlaneObject::changed, this, &Display::contentsChanged);
    connect(plane, &CutPlaneObject::snapToNormal, this, [this](const kavoro::DVect& normal) {
        view_.snapToNormal(normal);
        pickingOutOfDate();
        emit contentsChanged();
        update();
    });
}

void Display::adoptClipBox(ClipBox* box) {
    box->setParent(this);
    clipBoxes_.append(box);
    connect(box, &ClipBox::renderRequested, this, qOverload<>(&QWidget::update));
    connect(box, &ClipBox::renderRequested, this, &Display::pickingOutOfDate);
    connect(box, &ClipBox::changed, this, &Display::contentsChanged);
}

void Display::addClipBox(ClipBox* box) {
    if (box == nullptr || clipBoxes_.contains(box)) return;
    adoptClipBox(box);
    emit contentsChanged();
    emit plotItemsChanged();
    emit clipBoxAdded(box);
    update();
}

void Display::removeClipBox(ClipBox* box) {
    if (!clipBoxes_.removeOne(box)) return;
    delete box;
    emit contentsChanged();
    emit plotItemsChanged();
    update();
}

void Display::addPlotItem(PlotItem* item) {
    if (item == nullptr || items_.contains(item)) return;
    adopt(item);
    emit contentsChanged();
    emit plotItemsChanged();
    emit plotItemAdded(item);
    update();
}

void Display::removePlotItem(PlotItem* item) {
    if (!items_.removeOne(item)) return;
    delete item;
    emit contentsChanged();
    emit plotItemsChanged();
    update();
}

void Display::addCutPlane(CutPlaneObject* plane) {
    if (plane == nullptr || cutPlanes_.contains(plane)) return;
    adoptCutPlane(plane);
    emit contentsChanged();
    emit plotItemsChanged();
    emit cutPlaneAdded(plane);
    update();
}

void Display::removeCutPlane(CutPlaneObject* plane) {
    if (!cutPlanes_.removeOne(plane)) return;
    delete plane;
    emit contentsChanged();
    emit plotItemsChanged();
    update();
}

std::vector<std::vector<ClipHalfSpace>> Display::clipPasses() const { return clipPassesWithout(nullptr); }

std::vector<std::vector<ClipHalfSpace>> Display::clipPassesWithout(const CutPlaneObject* skip) const {
    // OpenGL guarantees six clip planes.
    constexpr std::size_t kMaxPlanes = 6;
    std::vector<std::vector<ClipHalfSpace>> passes(1);
    for (const CutPlaneObject* plane : cutPlanes_) {
        if (!plane->getActive() || plane == skip) continue;
        std::vector<std::vector<ClipHalfSpace>> next;
        bool fits = true;
        for (const auto& pass : passes)
            for (const auto& piece : plane->keptRegions()) {
                std::vector<ClipHalfSpace> joined = pass;
                joined.insert(joined.end(), piece.begin(), piece.end());
                fits = fits && joined.size() <= kMaxPlanes;
                next.push_back(std::move(joined));
            }
        if (fits) passes = std::move(next);
    }
    // Every active box keeps its inside in every pass.  Its faces come first: a target with
    // fewer clip planes than a pass needs clips the rest (the cut planes) itself.
    const std::vector<ClipHalfSpace> faces = boxRegion();
    for (auto& pass : passes) pass.insert(pass.begin(), faces.begin(), faces.end());
    return passes;
}

std::vector<ClipHalfSpace> Display::boxRegion() const {
    std::vector<ClipHalfSpace> faces;
    for (const ClipBox* box : clipBoxes_) {
        if (!box->getActive()) continue;
        const std::vector<ClipHalfSpace> region = box->region();
        faces.insert(faces.end(), region.begin(), region.end());
    }
    return faces;
}

void Display::clear() {
    const QList<PlotItem*> items = items_;
    items_.clear();
    qDeleteAll(items);
    const QList<CutPlaneObject*> planes = cutPlanes_;
    cutPlanes_.clear();
    qDeleteAll(planes);
    const QList<ClipBox*> boxes = clipBoxes_;
    clipBoxes_.clear();
    qDeleteAll(boxes);
    emit plotItemsChanged();
    update();
}

void Display::setDisplayTarget(DisplayTarget* target) {
    if (target == displayTarget_) return;
    if (!displayTarget_.isNull()) disconnect(displayTarget_, nullptr, this, nullptr);
    displayTarget_ = target;
    if (target != nullptr) {
        connect(target, &DisplayTarget::renderRequired, this, qOverload<>(&QWidget::update));
        connect(target, &DisplayTarget::renderRequired, this, &Display::pickingOutOfDate);
    }
    pickingOutOfDate();
    update();
}

void Display::deleteDisplayTarget(DisplayTarget* target) {
    if (target != nullptr && target == displayTarget_) setDisplayTarget(nullptr);
}

void Display::setBackground(const QColor& color) {
    if (color == background_) return;
    background_ = color;
    emit contentsChanged();
    update();
}

void Display::regenerateAll() {
    for (PlotItem* item : items_) item->regenerate();
    update();
}

kavoro::Cube<double> Display::modelExtent() const {
    kavoro::Cube<double> box;
    for (PlotItem* item : items_)
        if (item->getActive()) box.expandToInclude(item->getExtent());
    return box;
}

bool Display::fitViewToModel(bool keepDirection) {
    if (displayTargetActive()) return false;
    const ModelReadClaim claim;
    const kavoro::Cube<double> box = modelExtent();
    if (box.isEmpty()) return false;
    if (keepDirection) view_.fitTo(box);
    else view_.reset(box);
    pickingOutOfDate();
    emit contentsChanged();
    update();
    return true;
}

void Display::resetView(bool resetItems) {
    if (resetItems)
        for (PlotItem* item : items_) item->reset();
    view_.reset(modelExtent());
    emit contentsChanged();
    update();
}

QRect Display::framePort(const QSize& frame) {
    // The screen's frame of a page at a scale above 1 has more pixels than the page: it is laid
    // out as the page is, in the page's pixels, and its port scaled to the frame, so that the
    // view keeps to the room the legend and the titles painted over it leave.
    const QSize own = size();
    const qreal ratio = devicePixelRatioF();
    if (own.isEmpty() || frame == own || frame != QSize(int(own.width() * ratio), int(own.height() * ratio)))
        return viewPort(frame);
    const QRect port = viewPort(own);
    const double sx = double(frame.width()) / own.width(), sy = double(frame.height()) / own.height();
    const QPoint from(qRound(port.x() * sx), qRound(port.y() * sy));
    const QPoint to(qRound((port.x() + port.width()) * sx), qRound((port.y() + port.height()) * sy));
    return QRect(from, QSize(to.x() - from.x(), to.y() - from.y()));
}

void Display::render(RenderTarget& target, const QSize& size) {
    // One model read claim over every item, so all of them show the same model state; an item
    // that cannot build for want of it draws its old primitives.
    const ModelReadClaim claim;
    if (auto* gl = dynamic_cast<RenderTargetOpenGL*>(&target)) {
        gl->setModelExtent(modelExtent());
        gl->beginFrame(size, background_, framePort(size));
    }
    if (target.getSketchMode() && target.getOnScreen() && !displayTargetActive()) {
        renderSketch(target);
        renderGuides(target);
        return;
    }
    // A cut keeps a union of convex pieces: each piece is one pass over every item that the
    // cut planes cut.  The others are drawn whole, once, inside the clip boxes only.
    const auto passes = clipPasses();
    const std::vector<ClipHalfSpace> boxes = boxRegion();
    for (std::size_t p = 0; p < passes.size(); ++p) {
        target.setClipRegion(passes[p]);
        if (displayTargetActive()) {
            displayTarget_->render(target);
            continue;
        }
        // Translucent items come after the opaque ones, so that these show through them.
        for (const bool opaque : {true, false}) {
            for (PlotItem* item : items_) {
                if ((item->getAlpha() == 255) != opaque) continue;
                if (item->cutByCutPlanes()) {
                    target.setClipRegion(passes[p]);
                } else {
                    if (p != 0) continue;
                    target.setClipRegion(boxes);
                }
                item->render(target);
            }
        }
    }
    if (!displayTargetActive()) renderSections(target);
    target.setClipRegion({});
    if (displayTargetActive()) displayTarget_->renderUncut(target);
    renderGuides(target);
}

void Display::renderSections(RenderTarget& target) {
    for (const CutPlaneObject* plane : cutPlanes_) {
        if (!plane->getActive() || !plane->getSection()) continue;
        const auto passes = clipPassesWithout(plane);
        for (PlotItem* item : items_) {
            if (!item->getActive() || !item->usesCutPlanes()) continue;
            item->regenerateIfNeeded();
            sections_.clear();
            item->addSections(plane->plane(), sections_);
            if (sections_.primitiveCount() == 0) continue;
            // The sections lie on this plane's surface: only the other cuts and the boxes clip
            // them.  They take the item's opacity.
            for (const auto& pass : passes) {
                target.setClipRegion(pass);
                sections_.draw(target, item->getAlpha());
            }
        }
    }
}

void Display::renderSketch(RenderTarget& target) {
    const bool light = background_.lightness() > 127;
    const QColor edge = light ? QColor(60, 60, 60) : QColor(200, 200, 200);
    sketch_.clear();
    for (PlotItem* item : items_) {
        if (!item->getActive()) continue;
        const kavoro::Cube<double> box = item->getExtent();
        if (box.isEmpty()) continue;
        // The corners numbered by their bits: x upper (1), y upper (2), z upper (4).
        kavoro::DVect c[8];
        for (int k = 0; k < 8; ++k)
            c[k] = kavoro::DVect((k & 1) ? box.x2() : box.x1(), (k & 2) ? box.y2() : box.y1(),
                                 (k & 4) ? box.z2() : box.z1());
        for (int k = 0; k < 8; ++k)
            for (int bit = 1; bit < 8; bit <<= 1)
                if (!(k & bit)) sketch_.addLine(c[k], c[k | bit], edge);
    }
    target.setClipRegion({});
    target.setLineWidth(1.0);
    sketch_.draw(target);
}

bool Display::sketching() const {
    const GlobalDisplayProperties* global = GlobalDisplayProperties::global_;
    const bool moving = view_.isDragRotating() || controlHeld_ || sketchTimer_->isActive();
    return moving && global != nullptr && global->getSketchMode() && sketchAllowed();
}

void Display::setSketchMode(bool on) {
    if (on == controlHeld_) return;
    controlHeld_ = on;
    update();
}

void Display::startTimedSketch() {
    sketchTimer_->start();
    update();
}

void Display::initializeGL() {}

void Display::showEvent(QShowEvent* event) {
    QOpenGLWidget::showEvent(event);
    // A display that was hidden and is shown again (its dock taken out and put back while the
    // window's layout is restored, a tab brought forward) keeps the frame it last drew, or none:
    // what was asked to be drawn while it was hidden went with it.  It is drawn anew as it shows.
    update();
}

void Display::paintGL() {
    pickingOutOfDate();
    const QSize size(int(width() * devicePixelRatioF()), int(height() * devicePixelRatioF()));
    // The painter owns the context's state: the three-dimensional view is native drawing
    // inside it, the overlays are painted over it afterwards.
    QPainter painter(this);
    painter.beginNativePainting();
    target_.setOnScreen(true);
    target_.setSketchMode(sketching());
    target_.setPixelRatio(devicePixelRatioF());
    target_.pushAll();
    render(target_, size);
    if (InteractiveTarget* t = interactiveTarget()) {
        // What the mouse's target draws (a selected cut's faces and handle, a tool's marks) is
        // an aid to editing the page: drawn over the items, never hidden inside them.
        glClear(GL_DEPTH_BUFFER_BIT);
        t->interactiveRender(&target_);
    }
    target_.popAll();
    painter.endNativePainting();
    // The overlays are laid out in the widget's own pixels, which the painter scales to the
    // screen's: its window is the widget's rectangle, not the framebuffer's (twice as large on
    // a screen at double scale), so that what is placed by the window's height lands on it.
    const QRect own(QPoint(0, 0), this->size());
    painter.setViewport(own);
    painter.setWindow(own);
    renderDevice(painter, this->size());
}

bool Display::makeAnyContextCurrent() {
    usingOffscreen_ = false;
    if (context() != nullptr && context()->isValid()) {
        makeCurrent();
        return true;
    }
    if (!offscreenContext_) {
        offscreenSurface_ = std::make_unique<QOffscreenSurface>();
        offscreenSurface_->setFormat(surfaceFormat());
        offscreenSurface_->create();
        offscreenContext_ = std::make_unique<QOpenGLContext>();
        offscreenContext_->setFormat(surfaceFormat());
        if (!offscreenContext_->create()) {
            offscreenContext_.reset();
            return false;
        }
    }
    usingOffscreen_ = offscreenContext_->makeCurrent(offscreenSurface_.get());
    return usingOffscreen_;
}

void Display::releaseContext() {
    if (usingOffscreen_) offscreenContext_->doneCurrent();
    else doneCurrent();
    usingOffscreen_ = false;
}

Display::Offscreen Display::renderOffscreen(const QSize& size,
                                            const std::function<void(QOpenGLFramebufferObject&)>& draw) {
    if (size.isEmpty() || !makeAnyContextCurrent()) return Offscreen::Unavailable;
    // Puts the target back on screen and releases the framebuffer and the context on every
    // way out, also when draw throws.
    struct Restore {
        Display* display;
        QOpenGLFramebufferObject* fbo = nullptr;
        explicit Restore(Display* d) : display(d) {}
        Restore(const Restore&) = delete;
        Restore& operator=(const Restore&) = delete;
        ~Restore() {
            if (fbo != nullptr) {
                onScreen();
                fbo->release();
            }
            display->releaseContext();
        }
        void onScreen() const {
            display->target_.setPickingMode(false);
            display->target_.setOnScreen(true);
            display->target_.popAll();
        }
    };
    QOpenGLFramebufferObjectFormat format;
    format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
    QOpenGLFramebufferObject fbo(size, format);
    Restore restore{this};
    if (!fbo.isValid() || !fbo.bind()) return Offscreen::Unavailable;
    target_.pushAll();
    target_.setOnScreen(false);
    // An image's pixels are its own: sizes in pixels are taken as they are.
    target_.setPixelRatio(1.0);
    restore.fbo = &fbo;
    draw(fbo);
    restore.fbo = nullptr;
    restore.onScreen();
    return fbo.release() ? Offscreen::Drawn : Offscreen::NotReleased;
}

QImage Display::renderImage(const QSize& size, bool overlays) {
    QImage image;
    const Offscreen drawn = renderOffscreen(size, [&](QOpenGLFramebufferObject& fbo) {
        render(target_, size);
        glFinish();
        image = fbo.toImage().convertToFormat(QImage::Format_RGB32);
    });
    // A framebuffer still bound would take the window's next drawing.
    if (drawn == Offscreen::NotReleased) throw kavoro::Exception(QStringLiteral("Failed to release frameBuffer context!"));
    if (overlays && !image.isNull()) {
        QPainter painter(&image);
        renderDevice(painter, size);
    }
    return image;
}

void Display::renderPicking(const QSize& size) {
    const ModelReadClaim claim;
    target_.setModelExtent(modelExtent());
    target_.beginFrame(size, Qt::black, viewPort(size));
    // Every pass gives each item the same indices; the last one leaves the index of each
    // item's primitives between its objects (the rest), which its sections take.
    std::vector<unsigned> rests(std::size_t(items_.size()), 0);
    const std::vector<ClipHalfSpace> boxes = boxRegion();
    for (const auto& pass : clipPasses()) {
        target_.setClipRegion(pass);
        if (displayTargetActive()) {
            displayTarget_->renderPicking(target_, 0);
        } else {
            unsigned next = 0;
            for (qsizetype i = 0; i < items_.size(); ++i) {
                // An item the cut planes do not cut is picked whole (inside the clip boxes).
                target_.setClipRegion(items_[i]->cutByCutPlanes() ? pass : boxes);
                const unsigned end = items_[i]->renderPicking(target_, next);
                rests[std::size_t(i)] = end > next ? end - 1 : next;
                next = end;
            }
        }
    }
    if (!displayTargetActive()) renderSectionsPicking(rests);
    target_.setClipRegion({});
}

void Display::renderSectionsPicking(const std::vector<unsigned>& rests) {
    // The sections close the cut solids for the pointer as they do for the eye.
    for (const CutPlaneObject* plane : cutPlanes_) {
        if (!plane->getActive() || !plane->getSection()) continue;
        const auto passes = clipPassesWithout(plane);
        for (qsizetype i = 0; i < items_.size(); ++i) {
            PlotItem* item = items_[i];
            if (!item->getActive() || !item->usesCutPlanes()) continue;
            sections_.clear();
            item->addSections(plane->plane(), sections_);
            if (sections_.primitiveCount() == 0) continue;
            for (const auto& pass : passes) {
                target_.setClipRegion(pass);
                sections_.drawPicking(target_, rests[std::size_t(i)], rests[std::size_t(i)], item->getAlpha());
            }
        }
    }
}

QList<unsigned> Display::getPIndices(const QPoint& point, int radius) {
    const QSize window = size();
    const QRect port = viewPort(window);
    bool fresh = pickingValid_ && pickingSize_ == window && pickingPort_ == port && pickingView_ == view_;
    for (const PlotItem* item : items_) fresh = fresh && !item->needsRegeneration();
    if (!fresh) {
        target_.forgetPickingPass();
        pickingValid_ = false;
        renderOffscreen(window, [&](QOpenGLFramebufferObject&) {
            target_.setPickingMode(true);
            try {
                renderPicking(window);
                target_.readPickingPass(window);
                pickingValid_ = true;
            } catch (const std::exception&) {
                // A pass that could not be drawn picks nothing.
                target_.forgetPickingPass();
            }
        });
        target_.setWindowSize(window, port);
        pickingSize_ = window;
        pickingPort_ = port;
        pickingView_ = view_;
    }
    return target_.getPIndices(point, radius);
}

std::vector<PickObject> Display::getPickObjects(const QList<unsigned>& picks) const {
    if (displayTargetActive()) return displayTarget_->getPickObjects(picks);
    std::vector<PickObject> objects;
    for (unsigned pick : picks) {
        const auto [item, object] = pickedObject(pick);
        if (item == nullptr || object < 0) continue;
        if (const PickObject p = item->pick(object); p.isValid()) objects.push_back(p);
    }
    return objects;
}

std::pair<PlotItem*, int> Display::pickedObject(unsigned pick) const {
    if (displayTargetActive()) return {nullptr, -1};
    for (PlotItem* item : items_) {
        if (!item->getActive() || !item->drewPick(pick)) continue;
        const QList<int> local = item->toLocalPick({pick});
        return {item, local.isEmpty() ? -1 : local.first()};
    }
    return {nullptr, -1};
}

void Display::setInteractiveTarget(InteractiveTarget* target, QObject* owner) {
    if (interacting_ && interactiveTarget() != nullptr) interactive_->interactiveAbort(&target_);
    interacting_ = false;
    interactive_ = owner != nullptr ? target : nullptr;
    interactiveOwner_ = interactive_ != nullptr ? owner : nullptr;
    setMouseTracking(interactive_ != nullptr || hoverTracking_);
    update();
}

void Display::setHoverTracking(bool on) {
    hoverTracking_ = on;
    setMouseTracking(interactive_ != nullptr || hoverTracking_);
}

bool Display::getSurfacePosition(const QPoint& point, kavoro::DVect* position) {
    const QSize window = size();
    if (!rect().contains(point)) return false;
    float depth = 1.0f;
    renderOffscreen(window, [&](QOpenGLFramebufferObject&) {
        render(target_, window);
        glReadPixels(point.x(), window.height() - 1 - point.y(), 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
    });
    // The view is drawn into its port (titles and the legend may take room beside it), whose
    // origin is at the window's bottom left.
    const QRect port = viewPort(window);
    target_.setWindowSize(window, port);
    if (depth >= 1.0f) return false;
    const double fromBottom = window.height() - 1 - point.y();
    if (point.x() < port.x() || point.x() >= port.x() + port.width() || fromBottom < port.y() ||
        fromBottom >= port.y() + port.height())
        return false;
    // Back from the port and depth to model coordinates through the view's matrices.
    const QMatrix4x4 toModel = (view_.projection(port.size()) * view_.modelView()).inverted();
    const QVector3D ndc(float(2.0 * (point.x() - port.x() + 0.5) / port.width() - 1.0),
                        float(2.0 * (fromBottom - port.y() + 0.5) / port.height() - 1.0), 2.0f * depth - 1.0f);
    const QVector3D p = toModel.map(ndc);
    if (position != nullptr) *position = kavoro::DVect(p.x(), p.y(), p.z());
    return true;
}

void Display::mousePressEvent(QMouseEvent* event) {
    lastMouse_ = event->position().toPoint();
    pressPos_ = lastMouse_;
    clickPending_ = event->button() == Qt::LeftButton;
    target_.setWindowSize(size(), viewPort(size()));
    if (InteractiveTarget* t = interactiveTarget(); t != nullptr && t->mousePressEvent(&target_, event)) {
        update();
        event->accept();
        return;
    }
    if (InteractiveTarget* t = interactiveTarget(); t != nullptr && event->button() == Qt::LeftButton) {
        const int mode = t->getModeFromPosition(&target_, lastMouse_);
        if (mode != 0) {
            t->setMode(mode);
            t->setStartPosWin(lastMouse_);
            t->interactiveStart(&target_, event->button(), event->modifiers());
            interacting_ = true;
            clickPending_ = false;
        }
    }
    // A left drag that no target takes turns the view.
    if (!interacting_ && !turningView_ && event->button() == Qt::LeftButton) {
        turningView_ = true;
        view_.setDragRotating(true);
    }
    event->accept();
}

void Display::mouseReleaseEvent(QMouseEvent* event) {
    // A left press and release close together that started no drag of a target is a click.
    const QPoint p = event->position().toPoint();
    const bool click = clickPending_ && event->button() == Qt::LeftButton && !interacting_ &&
                       (p - pressPos_).manhattanLength() <= kClickSlack;
    clickPending_ = false;
    if (turningView_) {
        // The drag ends: the whole picture comes back.
        turningView_ = false;
        view_.setDragRotating(false);
        update();
    }
    if (interacting_ && interactiveTarget() != nullptr) {
        interactive_->interactiveFinish(&target_);
        emit contentsChanged();
    }
    interacting_ = false;
    if (click) {
        target_.setWindowSize(size(), viewPort(size()));
        if (InteractiveTarget* t = interactiveTarget()) t->clicked(&target_, pressPos_, event->modifiers());
    }
    event->accept();
}

void Display::wheelEvent(QWheelEvent* event) {
    target_.setWindowSize(size(), viewPort(size()));
    if (InteractiveTarget* t = interactiveTarget(); t != nullptr && t->wheelEvent(&target_, event)) {
        update();
        return;
    }
    // A wheel no target takes zooms the view, as over the view pane's ball; with Ctrl in
    // finer steps.
    event->accept();
    if (event->angleDelta().y() == 0) return;
    view_.wheelZoom(event->angleDelta().y(), event->modifiers().testFlag(Qt::ControlModifier));
    pickingOutOfDate();
    emit contentsChanged();
    startTimedSketch();
}

void Display::keyPressEvent(QKeyEvent* event) {
    target_.setWindowSize(size(), viewPort(size()));
    if (InteractiveTarget* t = interactiveTarget()) {
        if (interacting_ && event->key() == Qt::Key_Escape) {
            t->interactiveAbort(&target_);
            interacting_ = false;
            update();
            event->accept();
            return;
        }
        if (t->keyPressEvent(&target_, event)) {
            update();
            return;
        }
    }
    QOpenGLWidget::keyPressEvent(event);
}

void Display::mouseMoveEvent(QMouseEvent* event) {
    target_.setWindowSize(size(), viewPort(size()));
    // A press that wandered off is a drag, whatever the release does.
    if (clickPending_ && (event->position().toPoint() - pressPos_).manhattanLength() > kClickSlack)
        clickPending_ = false;
    if (InteractiveTarget* t = interactiveTarget()) {
        const QPoint p = event->position().toPoint();
        if (interacting_) {
            t->setOffsetWin(p - t->getStartPosWin());
            t->interactiveMove(&target_);
            update();
            event->accept();
            return;
        }
        if (!(event->buttons() & Qt::LeftButton)) {
            t->getModeFromPosition(&target_, p);
            // A manipulation target without an object has nothing to say about the pointer.
            const auto* manipulate = dynamic_cast<const InteractiveTargetManipulate*>(t);
            if (manipulate == nullptr || manipulate->current() != nullptr)
                emit interactiveMessage({t->interactiveMessage()});
            return;
        }
    }
    if (!turningView_ || !(event->buttons() & Qt::LeftButton)) return;
    const QPoint p = event->position().toPoint();
    const QPoint last = lastMouse_;
    lastMouse_ = p;
    if (p == last) return;
    // As on the view pane's ball, with the page as the area: a drag across the page turns the
    // model half a turn; with Ctrl the picture turns about the screen's normal, round the
    // page's middle.
    view_.dragRotate(last, p, size(), event->modifiers().testFlag(Qt::ControlModifier));
    emit contentsChanged();
    update();
    event->accept();
}

void Display::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("Display"), 3);
    stream << quint32(background_.rgb());
    view_.save(stream);
    stream << qint32(items_.size());
    for (const PlotItem* item : items_) {
        stream << item->typeName();
        item->save(stream);
    }
    stream << qint32(cutPlanes_.size());
    for (const CutPlaneObject* plane : cutPlanes_) {
        stream << plane->getName();
        plane->save(stream);
    }
    stream << qint32(clipBoxes_.size());
    for (const ClipBox* box : clipBoxes_) box->save(stream);
}

void Display::restore(QDataStream& stream) { applyState(readState(stream)); }

Display::State Display::readState(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("Display"), 3);
    State state;
    quint32 rgb = 0;
    stream >> rgb;
    checkStream(stream, QStringLiteral("Display"));
    state.background = QColor::fromRgb(rgb);
    state.view.restore(stream);
    // Every item takes at least its type name's count and its block header.
    const qint32 count = readCheckedCount(stream, 8, QStringLiteral("Display items"));
    for (qint32 i = 0; i < count; ++i) {
        const QString type = readCheckedString(stream, QStringLiteral("Display items"));
        if (PlotItemRegistry::global_ == nullptr)
            throw kavoro::Exception(QStringLiteral("No plot item types are registered; cannot read '%1'."), type);
        std::unique_ptr<PlotItem> item(PlotItemRegistry::global_->create(type, nullptr));
        if (!item) throw kavoro::Exception(QStringLiteral("Unknown plot item type '%1'."), type);
        item->restore(stream);
        state.items.push_back(std::move(item));
    }
    if (block.version() >= 2) {
        const qint32 planes = readCheckedCount(stream, 8, QStringLiteral("Display cut planes"));
        for (qint32 i = 0; i < planes; ++i) {
            const QString kind = readCheckedString(stream, QStringLiteral("Display cut planes"));
            const CutPlaneObject* prototype =
                CutPlaneRegistry::global_ != nullptr ? CutPlaneRegistry::global_->find(kind) : nullptr;
            if (prototype == nullptr) throw kavoro::Exception(QStringLiteral("Unknown cut plane kind '%1'."), kind);
            std::unique_ptr<CutPlaneObject> plane(prototype->clone(nullptr));
            plane->restore(stream);
            state.cutPlanes.push_back(std::move(plane));
        }
    }
    if (block.version() >= 3) {
        const qint32 boxes = readCheckedCount(stream, 8, QStringLiteral("Display clip boxes"));
        for (qint32 i = 0; i < boxes; ++i) {
            auto box = std::make_unique<ClipBox>();
            box->restore(stream);
            state.clipBoxes.push_back(std::move(box));
        }
    }
    return state;
}

void Display::applyState(State&& state) {
    clear();
    for (auto& item : state.items) adopt(item.release());
    state.items.clear();
    for (auto& plane : state.cutPlanes) adoptCutPlane(plane.release());
    state.cutPlanes.clear();
    for (auto& box : state.clipBoxes) adoptClipBox(box.release());
    state.clipBoxes.clear();
    emit plotItemsChanged();
    background_ = state.background;
    // A restored page keeps the view it was saved with; what shows the view (the Control
    // Panel's fields) is told, since the page's clearing above announced an empty one.
    view_ = state.view;
    emit contentsChanged();
    update();
}

} // namespace didodave
