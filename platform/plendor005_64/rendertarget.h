#pragma once
// The drawing interface of plot items.  A plot item draws through a RenderTarget and never
// learns whether the calls reach the screen, an off-screen image or a file: the OpenGL target
// paints, the DXF target writes entities.  Primitive kinds are numbered as OpenGL numbers its
// modes.  Bulk geometry goes through drawArray in one call per batch; a target without vertex
// arrays receives the same batch vertex by vertex through begin, setVertex and end.

#include "cutplane.h"

#include "ostrel005_64/cube.h"
#include "ostrel005_64/vect.h"

#include <QColor>
#include <QFont>
#include <QList>
#include <QPoint>
#include <QPointF>
#include <QRect>
#include <QSize>
#include <QSizeF>
#include <QString>

namespace didodave {

class View;

class RenderTarget {
public:
    enum Object {
        Points = 0,
        Lines = 1,
        LineLoop = 2,
        LineStrip = 3,
        Triangles = 4,
        TriangleStrip = 5,
        TriangleFan = 6,
        Quads = 7,
        QuadStrip = 8,
        Polygon = 9
    };

    virtual ~RenderTarget();

    // ---- state ----
    virtual void setColor(const QColor& color) = 0;
    virtual void setLineWidth(double width) = 0;
    virtual void setPointSize(double size) = 0;
    // The dash pattern of the lines drawn from now on: bit i of pattern says whether pixel
    // i mod 16 along a line is drawn, each bit stretched over factor pixels; 0xFFFF draws solid
    // (the start of every frame).  Targets that draw no patterns ignore it; nothing by default.
    virtual void setLineStipple(int factor, quint16 pattern) {}
    // The name the following primitives belong to (a DXF layer); screens ignore it.
    virtual void setLabel(const QString& label) = 0;

    // ---- primitives one vertex at a time ----
    virtual void begin(Object kind) = 0;
    virtual void setVertex(const kavoro::DVect& p) = 0;
    virtual void end() = 0;

    // ---- primitives in batches ----
    // Draws count vertices of the given kind: xyz holds 3 floats a vertex, rgba (may be null:
    // the current colour) 4 bytes a vertex.  The default hands the vertices to begin,
    // setVertex and end, switching colour where it changes.
    virtual void drawArray(Object kind, const float* xyz, const unsigned char* rgba, int count);

    // ---- text ----
    // Writes text in font and color with its box beside the window point of position, on the
    // side away from the window point of anchor (centred on position when the two coincide),
    // always upright and readable.  Text whose position lies outside the clip region is left
    // out.  Targets that cannot write text leave it out; nothing by default.
    virtual void drawText(const kavoro::DVect& position, const kavoro::DVect& anchor, const QString& text,
                          const QFont& font, const QColor& color) {}
    // Where the box of a text size pixels wide and high goes: its centre, for the window points
    // of position and anchor (same axes as the points).  The box touches position with the side
    // or corner that faces anchor.
    static QPointF textBoxCentre(const QPointF& position, const QPointF& anchor, const QSizeF& size);
    // Whether a point lies inside every half-space of the clip region.
    bool insideClipRegion(const kavoro::DVect& p) const;

    // ---- what the target is ----
    virtual bool getVertexArraysOK() const = 0;
    // Whether two-dimensional overlays (legend, titles) are drawn into this target.
    virtual bool getSupports2D() const = 0;
    // False while the target draws anywhere but the window on screen.
    virtual bool getOnScreen() const = 0;
    virtual QSize getWindowSize() const = 0;
    // The part of the window the view is drawn into (window pixels, origin at the bottom
    // left); the whole window unless titles or a legend take room beside it.
    virtual QRect getViewPort() const { return QRect(QPoint(0, 0), getWindowSize()); }
    virtual const View* getView() const = 0;
    virtual kavoro::Cube<double> getModelExtent() const = 0;
    // True while the target draws a quick sketch of the page (outlines in place of the
    // items' primitives) as the user turns the view; files and images are never sketched.
    virtual bool getSketchMode() const { return false; }
    // The target's pixels per pixel of the page's own layout: 2 for the window of a page on a
    // screen at double scale, 1 for images and files.  Sizes given in pixels (a label's text)
    // are multiplied by it, so that they keep their size on the screen.
    virtual double getPixelRatio() const { return 1.0; }

    // ---- clipping ----
    // From now on only what lies inside every half-space is drawn (an empty region clips
    // nothing).  Cut planes reach every item this way.  Targets that clip themselves (OpenGL)
    // override onClipRegionChanged; the others get the batches of independent lines,
    // triangles and quads clipped here before begin, setVertex and end see them.
    void setClipRegion(const std::vector<ClipHalfSpace>& region);
    const std::vector<ClipHalfSpace>& clipRegion() const { return clip_; }

    // ---- translucency ----
    // The opacity (0 to 255) of what is drawn from now on: below 255 each colour's alpha is
    // scaled by it and the primitives are blended over what lies behind them without hiding
    // what is drawn later; 255 (the default) draws opaque.  Targets that cannot blend ignore it.
    void setAlpha(int alpha);
    int alpha() const { return alpha_; }

    // ---- picking ----
    // A picking pass draws every pickable object flat and opaque in the colour of its pick
    // index (pickColor), over a background of colour 0, so that the indices drawn near a
    // window point can be read back.  True while the target draws one; files never do.
    virtual bool getPickingMode() const { return false; }
    // The pick indices drawn within radius pixels of a window point (pixels, y down) in the
    // target's last picking pass, nearest first (equals by index), each once; none from a
    // target that draws no picking pass.
    virtual QList<unsigned> getPIndices(const QPoint& point, int radius) { return {}; }
    // The colour a picking pass draws index i in: i + 1 in the red, green and blue bytes,
    // red the highest, opaque; and back from a colour read (0 and below: no index).
    static QColor pickColor(unsigned index);
    static long long pickIndexOf(unsigned char red, unsigned char green, unsigned char blue);

    // Saves and restores the target's whole state; the pairs nest.
    void pushAll();
    void popAll();
    int pushDepth() const { return pushDepth_; }

protected:
    // Called by pushAll and popAll around the nesting count.
    virtual void onPushAll() {}
    virtual void onPopAll() {}
    virtual void onClipRegionChanged() {}
    virtual void onAlphaChanged() {}

private:
    void drawClipped(Object kind, const float* xyz, const unsigned char* rgba, int count);

    int pushDepth_ = 0;
    int alpha_ = 255;
    std::vector<ClipHalfSpace> clip_;
};

// Number of vertices one primitive of the kind takes in a batch of independent primitives
// (lines 2, triangles 3, quads 4), 1 for points and 0 for the joined kinds.
int verticesPerPrimitive(RenderTarget::Object kind);

} // namespace didodave
