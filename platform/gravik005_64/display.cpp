#include "display.h"

#include "plendor005_64/saveblock.h"
#include "plendor005_64/streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QMouseEvent>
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
    connect(item, &PlotItem::changed, this, &Display::contentsChanged);
}

void Display::addPlotItem(PlotItem* item) {
    if (item == nullptr || items_.contains(item)) return;
    adopt(item);
    emit contentsChanged();
    update();
}

void Display::removePlotItem(PlotItem* item) {
    if (!items_.removeOne(item)) return;
    delete item;
    emit contentsChanged();
    update();
}

void Display::clear() {
    const QList<PlotItem*> items = items_;
    items_.clear();
    qDeleteAll(items);
    update();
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

void Display::resetView() {
    view_.reset(modelExtent());
    emit contentsChanged();
    update();
}

void Display::render(RenderTarget& target, const QSize& size) {
    if (auto* gl = dynamic_cast<RenderTargetOpenGL*>(&target)) {
        gl->setModelExtent(modelExtent());
        gl->beginFrame(size, background_, viewPort(size));
    }
    for (PlotItem* item : items_) item->render(target);
    renderGuides(target);
}

void Display::initializeGL() {}

void Display::paintGL() {
    const QSize size(int(width() * devicePixelRatioF()), int(height() * devicePixelRatioF()));
    // The painter owns the context's state: the three-dimensional view is native drawing
    // inside it, the overlays are painted over it afterwards.
    QPainter painter(this);
    painter.beginNativePainting();
    target_.setOnScreen(true);
    target_.pushAll();
    render(target_, size);
    target_.popAll();
    painter.endNativePainting();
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

QImage Display::renderImage(const QSize& size, bool overlays) {
    if (size.isEmpty() || !makeAnyContextCurrent()) return QImage();
    QImage image;
    {
        QOpenGLFramebufferObjectFormat format;
        format.setAttachment(QOpenGLFramebufferObject::CombinedDepthStencil);
        QOpenGLFramebufferObject fbo(size, format);
        if (fbo.isValid() && fbo.bind()) {
            target_.pushAll();
            target_.setOnScreen(false);
            try {
                render(target_, size);
            } catch (...) {
                target_.setOnScreen(true);
                target_.popAll();
                fbo.release();
                releaseContext();
                throw;
            }
            target_.setOnScreen(true);
            target_.popAll();
            glFinish();
            fbo.release();
            image = fbo.toImage().convertToFormat(QImage::Format_RGB32);
        }
    }
    releaseContext();
    if (overlays && !image.isNull()) {
        QPainter painter(&image);
        renderDevice(painter, size);
    }
    return image;
}

void Display::mousePressEvent(QMouseEvent* event) {
    lastMouse_ = event->position().toPoint();
    event->accept();
}

void Display::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPoint p = event->position().toPoint();
    const QPoint d = p - lastMouse_;
    lastMouse_ = p;
    // Half a degree a pixel: a drag across a typical page turns the model about once.
    view_.rotate(0.5 * d.x(), 0.5 * d.y());
    emit contentsChanged();
    update();
    event->accept();
}

void Display::save(QDataStream& stream) const {
    SaveBlock block(stream, QStringLiteral("Display"), 1);
    stream << quint32(background_.rgb());
    view_.save(stream);
    stream << qint32(items_.size());
    for (const PlotItem* item : items_) {
        stream << item->typeName();
        item->save(stream);
    }
}

void Display::restore(QDataStream& stream) { applyState(readState(stream)); }

Display::State Display::readState(QDataStream& stream) {
    RestoreBlock block(stream, QStringLiteral("Display"), 1);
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
    return state;
}

void Display::applyState(State&& state) {
    clear();
    for (auto& item : state.items) adopt(item.release());
    state.items.clear();
    background_ = state.background;
    view_ = state.view;
    update();
}

} // namespace didodave
