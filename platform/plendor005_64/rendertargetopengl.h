#pragma once
// The render target that draws into the current OpenGL context (compatibility profile):
// single primitives in immediate mode, batches through client vertex and colour arrays in one
// glDrawArrays call each.  The owner (a page) makes its context current, tells the target the
// window, view and extent, and calls beginFrame before the items draw.  A clip region is
// handed to OpenGL's clip planes, so batches stay batches under a cut.

#include "rendertarget.h"

#include <QRect>

#include <vector>

namespace didodave {

class RenderTargetOpenGL : public RenderTarget {
public:
    RenderTargetOpenGL() = default;

    // Viewport, cleared background and depth, and the view's matrices for a window of that size.
    void beginFrame(const QSize& window, const QColor& background);
    // The same, with the view drawn into port (window pixels, origin at the bottom left) and
    // the rest of the window cleared to the background.
    void beginFrame(const QSize& window, const QColor& background, const QRect& port);

    void setView(const View* view) { view_ = view; }
    void setModelExtent(const kavoro::Cube<double>& extent) { extent_ = extent; }
    // The window and the part of it the view is drawn into, for work between frames (picking
    // and the mouse); port is in window pixels with its origin at the bottom left.
    void setWindowSize(const QSize& size) { setWindowSize(size, QRect(QPoint(0, 0), size)); }
    void setWindowSize(const QSize& size, const QRect& port) {
        window_ = size;
        port_ = port;
    }
    void setOnScreen(bool on) { onScreen_ = on; }
    void setSketchMode(bool on) { sketchMode_ = on; }
    // The window's device pixels per layout pixel (the screen's scale); 1 off screen.
    void setPixelRatio(double ratio) { pixelRatio_ = ratio > 0.0 ? ratio : 1.0; }
    // Picking pass: beginFrame clears to colour 0 and switches off what would mix colours
    // (blending, dithering, smoothing), and colours are drawn opaque whatever the target's
    // opacity.  readPickingPass keeps what the pass drew in the window of that size (call it
    // with the pass's context current) for getPIndices.
    void setPickingMode(bool on) { picking_ = on; }
    void readPickingPass(const QSize& window);
    void forgetPickingPass() { pickBuffer_.clear(); }

    void setColor(const QColor& color) override;
    void setLineWidth(double width) override;
    void setPointSize(double size) override;
    void setLineStipple(int factor, quint16 pattern) override;
    void setLabel(const QString&) override {}
    void begin(Object kind) override;
    void setVertex(const kavoro::DVect& p) override;
    void end() override;
    void drawArray(Object kind, const float* xyz, const unsigned char* rgba, int count) override;
    // The text is painted into an image and copied into the frame over everything drawn
    // before it; picking passes leave texts out.
    void drawText(const kavoro::DVect& position, const kavoro::DVect& anchor, const QString& text, const QFont& font,
                  const QColor& color) override;

    bool getVertexArraysOK() const override { return true; }
    bool getSupports2D() const override { return true; }
    bool getOnScreen() const override { return onScreen_; }
    QSize getWindowSize() const override { return window_; }
    QRect getViewPort() const override { return port_; }
    const View* getView() const override { return view_; }
    kavoro::Cube<double> getModelExtent() const override { return extent_; }
    bool getSketchMode() const override { return sketchMode_; }
    double getPixelRatio() const override { return pixelRatio_; }
    bool getPickingMode() const override { return picking_; }
    QList<unsigned> getPIndices(const QPoint& point, int radius) override;

    // Vertices handed to the context since the counter was last reset (for measurements).
    qint64 verticesDrawn() const { return verticesDrawn_; }
    void resetCounters() { verticesDrawn_ = 0; }

protected:
    void onPushAll() override;
    void onPopAll() override;
    // Up to six half-spaces become OpenGL clip planes in model coordinates.
    void onClipRegionChanged() override;
    void onAlphaChanged() override;

private:
    const View* view_ = nullptr;  // borrowed from the page
    kavoro::Cube<double> extent_;
    std::vector<unsigned char> translucent_;  // the colours of a batch drawn below full opacity
    QSize window_{1, 1};
    QRect port_{0, 0, 1, 1};
    bool onScreen_ = true;
    bool sketchMode_ = false;
    double pixelRatio_ = 1.0;
    bool picking_ = false;
    std::vector<unsigned char> pickBuffer_;  // RGBA rows of the last picking pass, bottom row first
    QSize pickWindow_;
    qint64 verticesDrawn_ = 0;
    bool clippingRest_ = false;  // a batch is being cut by the half-spaces beyond OpenGL's six
};

} // namespace didodave
