#include "rendertargetopengl.h"

#include <algorithm>
#include <cmath>

#include "view.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <GL/gl.h>

namespace didodave {

namespace {
constexpr std::size_t kGLClipPlanes = 6;

// Faces sit slightly behind the lines drawn on their edges, so outlines stay visible.
// Translucent faces sit further back still: one that lies on an opaque face (the sketch's
// model box over a contour on the model's surface) would otherwise be in front of it at some
// pixels and behind it at others, in stripes that move with the view; behind it everywhere,
// it leaves the opaque face's colours as they are, in the picture and for the pointer alike.
void setFaceOffset(bool translucent) {
    if (translucent) glPolygonOffset(2.0f, 4.0f);
    else glPolygonOffset(1.0f, 1.0f);
}
} // namespace

void RenderTargetOpenGL::beginFrame(const QSize& window, const QColor& background) {
    beginFrame(window, background, QRect(QPoint(0, 0), window));
}

void RenderTargetOpenGL::beginFrame(const QSize& window, const QColor& background, const QRect& port) {
    window_ = window;
    port_ = QRect(port.x(), port.y(), std::max(1, port.width()), std::max(1, port.height()));
    glViewport(0, 0, window.width(), window.height());
    if (picking_) {
        // Every pixel must keep the exact colour of the index drawn there.
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        for (GLenum mixing : {GLenum(GL_BLEND), GLenum(GL_DITHER), GLenum(GL_LINE_SMOOTH), GLenum(GL_POINT_SMOOTH),
                              GLenum(GL_POLYGON_SMOOTH), GLenum(GL_MULTISAMPLE), GLenum(GL_TEXTURE_2D), GLenum(GL_FOG)})
            glDisable(mixing);
    } else {
        glClearColor(GLfloat(background.redF()), GLfloat(background.greenF()), GLfloat(background.blueF()), 1.0f);
    }
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(port.x(), port.y(), std::max(1, port.width()), std::max(1, port.height()));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_LIGHTING);
    glDisable(GL_CULL_FACE);
    glDisable(GL_LINE_STIPPLE);
    glShadeModel(GL_FLAT);
    glEnable(GL_POLYGON_OFFSET_FILL);
    setFaceOffset(alpha() < 255);
    glMatrixMode(GL_PROJECTION);
    const View fallback;
    const View& view = view_ != nullptr ? *view_ : fallback;
    glLoadMatrixf(view.projection(QSize(std::max(1, port.width()), std::max(1, port.height()))).constData());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(view.modelView().constData());
}

void RenderTargetOpenGL::setColor(const QColor& color) {
    if (picking_) {
        glColor4ub(GLubyte(color.red()), GLubyte(color.green()), GLubyte(color.blue()), 255);
        return;
    }
    glColor4ub(GLubyte(color.red()), GLubyte(color.green()), GLubyte(color.blue()),
               GLubyte((color.alpha() * alpha() + 127) / 255));
}

void RenderTargetOpenGL::onAlphaChanged() {
    // Translucent primitives blend over what is behind them and leave the depth buffer alone,
    // so what is drawn after them still shows through.  They leave the frame buffer's alpha
    // alone too: the picture stays opaque, as images of the page read it.  A picking pass
    // draws everything opaque.
    setFaceOffset(alpha() < 255);
    if (alpha() < 255 && !picking_) {
        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    } else {
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    }
}

void RenderTargetOpenGL::setLineWidth(double width) { glLineWidth(GLfloat(width)); }

void RenderTargetOpenGL::setPointSize(double size) { glPointSize(GLfloat(size)); }

void RenderTargetOpenGL::setLineStipple(int factor, quint16 pattern) {
    if (pattern == 0xFFFF) {
        glDisable(GL_LINE_STIPPLE);
        return;
    }
    glLineStipple(GLint(std::clamp(factor, 1, 256)), GLushort(pattern));
    glEnable(GL_LINE_STIPPLE);
}

void RenderTargetOpenGL::begin(Object kind) { glBegin(GLenum(kind)); }

void RenderTargetOpenGL::setVertex(const kavoro::DVect& p) {
    glVertex3d(p.x(), p.y(), p.z());
    ++verticesDrawn_;
}

void RenderTargetOpenGL::end() { glEnd(); }

void RenderTargetOpenGL::drawArray(Object kind, const float* xyz, const unsigned char* rgba, int count) {
    if (count <= 0 || xyz == nullptr) return;
    // OpenGL clips with six planes; the half-spaces beyond them cut the batch here: the base
    // target clips a batch by its region, so for this batch the region is only the rest,
    // while the OpenGL planes keep the first six.
    if (clipRegion().size() > kGLClipPlanes && verticesPerPrimitive(kind) >= 1 && !clippingRest_) {
        const std::vector<ClipHalfSpace> full = clipRegion();
        clippingRest_ = true;
        setClipRegion(std::vector<ClipHalfSpace>(full.begin() + kGLClipPlanes, full.end()));
        RenderTarget::drawArray(kind, xyz, rgba, count);
        setClipRegion(full);
        clippingRest_ = false;
        return;
    }
    if (alpha() < 255 && rgba != nullptr && !picking_) {
        // The batch's colours with their alpha scaled by the target's opacity.
        translucent_.assign(rgba, rgba + std::size_t(count) * 4);
        for (std::size_t i = 3; i < translucent_.size(); i += 4)
            translucent_[i] = (unsigned char)((int(translucent_[i]) * alpha() + 127) / 255);
        rgba = translucent_.data();
    }
    glEnableClientState(GL_VERTEX_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, xyz);
    if (rgba != nullptr) {
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, 0, rgba);
    }
    glDrawArrays(GLenum(kind), 0, count);
    if (rgba != nullptr) glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    verticesDrawn_ += count;
}

namespace {

// The window point (pixels, origin at the bottom left) of a model point under the current
// matrices and viewport; false when it lies behind the eye.
bool toWindow(const kavoro::DVect& p, const GLdouble modelView[16], const GLdouble projection[16],
              const GLint viewport[4], QPointF* window) {
    GLdouble eye[4], clip[4];
    const GLdouble in[4] = {p.x(), p.y(), p.z(), 1.0};
    for (int r = 0; r < 4; ++r) eye[r] = modelView[r] * in[0] + modelView[4 + r] * in[1] + modelView[8 + r] * in[2] + modelView[12 + r] * in[3];
    for (int r = 0; r < 4; ++r)
        clip[r] = projection[r] * eye[0] + projection[4 + r] * eye[1] + projection[8 + r] * eye[2] + projection[12 + r] * eye[3];
    if (!(clip[3] > 0.0)) return false;
    *window = QPointF(viewport[0] + (clip[0] / clip[3] + 1.0) * 0.5 * viewport[2],
                      viewport[1] + (clip[1] / clip[3] + 1.0) * 0.5 * viewport[3]);
    return true;
}

} // namespace

void RenderTargetOpenGL::drawText(const kavoro::DVect& position, const kavoro::DVect& anchor, const QString& text,
                                  const QFont& font, const QColor& color) {
    if (picking_ || text.isEmpty() || !insideClipRegion(position)) return;
    GLdouble modelView[16], projection[16];
    GLint viewport[4];
    glGetDoublev(GL_MODELVIEW_MATRIX, modelView);
    glGetDoublev(GL_PROJECTION_MATRIX, projection);
    glGetIntegerv(GL_VIEWPORT, viewport);
    QPointF at, from;
    if (!toWindow(position, modelView, projection, viewport, &at) || !toWindow(anchor, modelView, projection, viewport, &from))
        return;
    const QFontMetricsF metrics(font);
    const QSizeF size(std::ceil(metrics.horizontalAdvance(text)) + 2.0, std::ceil(metrics.height()) + 2.0);
    const QPointF centre = textBoxCentre(at, from, size);
    // The lower left corner in whole pixels.
    const int x = int(std::lround(centre.x() - size.width() / 2.0));
    const int y = int(std::lround(centre.y() - size.height() / 2.0));
    QImage image(int(size.width()), int(size.height()), QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::TextAntialiasing);
        painter.setFont(font);
        QColor ink = color;
        ink.setAlphaF(color.alphaF() * alpha() / 255.0);
        painter.setPen(ink);
        painter.drawText(QRectF(QPointF(0, 0), size), Qt::AlignCenter, text);
    }
    // OpenGL's rows go upwards.
    image = image.mirrored(false, true);
    glPushAttrib(GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_PIXEL_MODE_BIT | GL_CURRENT_BIT);
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(viewport[0], viewport[0] + viewport[2], viewport[1], viewport[1] + viewport[3], -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    // A text stays readable in front of whatever lies near it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    for (int i = 0; i < int(kGLClipPlanes); ++i) glDisable(GLenum(GL_CLIP_PLANE0 + i));
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_FALSE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
    // The raster position must lie inside the viewport to be valid; from there an empty
    // bitmap moves it to the corner, which may lie outside, so a text at the border is cut
    // rather than dropped.
    glRasterPos2d(viewport[0] + 0.5, viewport[1] + 0.5);
    glBitmap(0, 0, 0.0f, 0.0f, GLfloat(x - viewport[0]) - 0.5f, GLfloat(y - viewport[1]) - 0.5f, nullptr);
    glDrawPixels(image.width(), image.height(), GL_RGBA, GL_UNSIGNED_BYTE, image.constBits());
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

void RenderTargetOpenGL::readPickingPass(const QSize& window) {
    pickWindow_ = QSize(std::max(0, window.width()), std::max(0, window.height()));
    pickBuffer_.assign(std::size_t(pickWindow_.width()) * std::size_t(pickWindow_.height()) * 4, 0);
    if (pickBuffer_.empty()) return;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, pickWindow_.width(), pickWindow_.height(), GL_RGBA, GL_UNSIGNED_BYTE, pickBuffer_.data());
}

QList<unsigned> RenderTargetOpenGL::getPIndices(const QPoint& point, int radius) {
    QList<unsigned> found;
    if (pickBuffer_.empty() || radius < 0) return found;
    const int w = pickWindow_.width(), h = pickWindow_.height();
    // Each index with its smallest squared distance from the point.
    std::vector<std::pair<long long, unsigned>> near;
    for (int dy = -radius; dy <= radius; ++dy) {
        const int y = point.y() + dy;
        if (y < 0 || y >= h) continue;
        const std::size_t row = std::size_t(h - 1 - y) * std::size_t(w);  // the buffer's rows go up
        for (int dx = -radius; dx <= radius; ++dx) {
            const int x = point.x() + dx;
            const long long d2 = (long long)dx * dx + (long long)dy * dy;
            if (x < 0 || x >= w || d2 > (long long)radius * radius) continue;
            const unsigned char* p = &pickBuffer_[(row + std::size_t(x)) * 4];
            const long long index = pickIndexOf(p[0], p[1], p[2]);
            if (index >= 0) near.emplace_back(d2, unsigned(index));
        }
    }
    std::sort(near.begin(), near.end());
    for (const auto& n : near)
        if (!found.contains(n.second)) found.append(n.second);
    return found;
}

void RenderTargetOpenGL::onClipRegionChanged() {
    // The planes are given in model coordinates: OpenGL takes them through the model-view
    // matrix loaded by beginFrame.
    if (clippingRest_) return;  // the OpenGL planes stay while a batch is cut by the rest
    const auto& region = clipRegion();
    for (int i = 0; i < int(kGLClipPlanes); ++i) {
        const GLenum id = GLenum(GL_CLIP_PLANE0 + i);
        if (i < int(region.size())) {
            const ClipHalfSpace& h = region[std::size_t(i)];
            const GLdouble equation[4] = {h.normal.x(), h.normal.y(), h.normal.z(), h.offset};
            glClipPlane(id, equation);
            glEnable(id);
        } else {
            glDisable(id);
        }
    }
}

void RenderTargetOpenGL::onPushAll() {
    glPushAttrib(GL_ALL_ATTRIB_BITS);
    glPushClientAttrib(GL_CLIENT_ALL_ATTRIB_BITS);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
}

void RenderTargetOpenGL::onPopAll() {
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    glPopClientAttrib();
    glPopAttrib();
}

} // namespace didodave
