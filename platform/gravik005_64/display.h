#pragma once
// Base of a plot page: an OpenGL view (QOpenGLWidget, compatibility profile) that owns its
// camera, its plot items and its OpenGL render target.  It draws the items into the window,
// or at any size into an off-screen frame buffer, and paints two-dimensional overlays over
// the three-dimensional picture through renderDevice.  Dragging with the left mouse button
// turns the view (with Ctrl about the screen's normal); a picking pass drawn off screen tells
// which objects lie under a point.  save and restore carry the view and the items; a damaged
// stream leaves the display as it was.

#include "plendor005_64/clipbox.h"
#include "displaytarget.h"

#include "plendor005_64/cutplaneobject.h"
#include "plendor005_64/interactivetarget.h"
#include "plendor005_64/plotitem.h"
#include "plendor005_64/rendertargetopengl.h"
#include "plendor005_64/view.h"

#include <QColor>
#include <QDataStream>
#include <QImage>
#include <QList>
#include <QOpenGLWidget>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <vector>

class QOffscreenSurface;
class QOpenGLFramebufferObject;
class QOpenGLContext;
class QPainter;

namespace didodave {

class Display : public QOpenGLWidget {
    Q_OBJECT
public:
    explicit Display(QWidget* parent = nullptr);
    ~Display() override;

    // A page wants room: a quarter of a typical screen.
    QSize sizeHint() const override { return QSize(640, 480); }

    // The surface format every display asks for: compatibility profile with depth buffer.
    static QSurfaceFormat surfaceFormat();

    View& getView() { return view_; }
    const View& getView() const { return view_; }
    RenderTargetOpenGL& renderTarget() { return target_; }

    // Takes the item (the display becomes its parent) and draws it from the next paint on.
    void addPlotItem(PlotItem* item);
    // Removes and deletes one item, or every item.
    void removePlotItem(PlotItem* item);
    void clear();
    const QList<PlotItem*>& plotItems() const { return items_; }

    // Takes the cut plane (the display becomes its parent); the view is cut from the next paint.
    void addCutPlane(CutPlaneObject* plane);
    // Removes and deletes one cut plane.
    void removeCutPlane(CutPlaneObject* plane);
    const QList<CutPlaneObject*>& cutPlanes() const { return cutPlanes_; }
    // Takes the clip box (the display becomes its parent); from the next paint only what lies
    // inside every active box is drawn.
    void addClipBox(ClipBox* box);
    // Removes and deletes one clip box.
    void removeClipBox(ClipBox* box);
    const QList<ClipBox*>& clipBoxes() const { return clipBoxes_; }
    // The clip regions the view is drawn through, one drawing pass each: the intersection of
    // what every active cut plane keeps, as disjoint convex pieces (one empty region when
    // nothing is cut).  Cut planes that would need more than six half-spaces in one pass are
    // left out; the faces of every active clip box are added to every pass.
    std::vector<std::vector<ClipHalfSpace>> clipPasses() const;
    // The clip regions as clipPasses makes them, without the cut plane skip (null: none
    // skipped): the sections on skip's surface are drawn through them.
    std::vector<std::vector<ClipHalfSpace>> clipPassesWithout(const CutPlaneObject* skip) const;
    // The faces of every active clip box, without any cut plane: the region through which the
    // items that cut planes do not cut are drawn.
    std::vector<ClipHalfSpace> boxRegion() const;

    // The object that receives the page's mouse, wheel and key events first and draws its
    // handles over the items (null: none; the drag then turns the view).  owner is the
    // target's QObject side: the page lets go of the target when it is destroyed.
    void setInteractiveTarget(InteractiveTarget* target, QObject* owner);
    InteractiveTarget* interactiveTarget() const { return interactiveOwner_.isNull() ? nullptr : interactive_; }
    // How far (pixels, summed over both axes) the pointer may move between a left press and
    // its release for the two to be a click of the interactive target.
    static constexpr int kClickSlack = 3;
    // The model point drawn at a window position (pixels, y down), found in the depth of a
    // picture of the page at its size; false where nothing is drawn.
    bool getSurfacePosition(const QPoint& point, kavoro::DVect* position);

    // Picking.  The pick indices drawn within radius pixels of a window point (widget pixels,
    // y down), nearest first: what the page shows is drawn off screen as a picking pass, each
    // active item taking its indices in drawing order (PlotItem::renderPicking), or the display
    // target while it is active.  The pass is drawn again only when what the page shows may
    // have changed since the last one (a paint, a change of an item, a cut or a box, another
    // view or size); none without an OpenGL context.
    QList<unsigned> getPIndices(const QPoint& point, int radius);
    // The objects behind picks of the last pass, in the order given, where they name one.
    std::vector<PickObject> getPickObjects(const QList<unsigned>& picks) const;
    // The item that drew a pick of the last pass and the object number it names there (-1:
    // the item's primitives between its objects); a null item when none drew it (or while the
    // display target is drawn in place of the items).
    std::pair<PlotItem*, int> pickedObject(unsigned pick) const;

    // What the display draws in place of its items while it is active (null: none).  The
    // display does not own it and forgets it when it is destroyed.
    void setDisplayTarget(DisplayTarget* target);
    DisplayTarget* displayTarget() const { return displayTarget_; }
    // True while a target is set and active.
    bool displayTargetActive() const { return !displayTarget_.isNull() && displayTarget_->isActive(); }

    const QColor& background() const { return background_; }
    void setBackground(const QColor& color);

    // Rebuilds every item's primitives and repaints.
    void regenerateAll();
    // The box of every active item's primitives.
    kavoro::Cube<double> modelExtent() const;
    // Looks at every item from the front; with resetItems every item is first put back to its
    // reset values (PlotItem::reset).
    void resetView(bool resetItems = false);
    // Looks at the whole model from the front when the active items have something to show
    // (builds them for their extent); whether it did.  Without a model the view stays.  With
    // keepDirection the view keeps the direction the user turned it to.
    bool fitViewToModel(bool keepDirection = false);

    // Draws the three-dimensional view (background and items) into the current context.  A
    // target in sketch mode that draws on screen gets each active item's box outline instead.
    void render(RenderTarget& target, const QSize& size);
    // True while the shared sketch mode is on and the user turns the view (with the mouse, with
    // a control held, or for a moment after a step of a control): the window then shows the
    // sketch.
    bool sketching() const;
    // Whether this display takes part in the shared sketch mode (a page may keep its whole
    // picture while the view turns).
    virtual bool sketchAllowed() const { return true; }
    // A control that moves the view is held (on) or let go (off).
    void setSketchMode(bool on);
    // A control moved the view by a step: the window shows the sketch for kTimedSketchMs and then
    // the whole picture; a further step within that time starts the time again.
    void startTimedSketch();
    static constexpr int kTimedSketchMs = 500;
    // The view (with its overlays unless overlays is false) rendered off screen at that
    // size; a null image when no frame buffer of that size can be made.  Throws
    // kavoro::Exception when the frame buffer cannot be released after drawing.
    QImage renderImage(const QSize& size, bool overlays = true);

    // Writes and reads the display's block "Display": background, view, the items by type
    // name, the cut planes by kind name, the clip boxes.  restore throws kavoro::Exception on damage and then changes nothing.
    virtual void save(QDataStream& stream) const;
    virtual void restore(QDataStream& stream);

    // What restore reads, held apart from the display until all of it was read.
    struct State {
        QColor background;
        View view;
        std::vector<std::unique_ptr<PlotItem>> items;
        std::vector<std::unique_ptr<CutPlaneObject>> cutPlanes;
        std::vector<std::unique_ptr<ClipBox>> clipBoxes;
    };
    // Reads the block "Display" into a state (throws kavoro::Exception on damage).
    static State readState(QDataStream& stream);
    // Replaces the background, view and items by the state's.
    void applyState(State&& state);

public slots:
    // Forgets the target when it is the one set.
    void deleteDisplayTarget(DisplayTarget* target);

signals:
    // The view was turned or the items changed: what the page shows is no longer what was saved.
    void contentsChanged();
    // The list of items or cut planes changed.
    void plotItemsChanged();
    // An object joined the page (after plotItemsChanged).
    void plotItemAdded(PlotItem* item);
    void cutPlaneAdded(CutPlaneObject* plane);
    void clipBoxAdded(ClipBox* box);
    // What the current interactive target says about the pointer's position.
    void interactiveMessage(const QStringList& lines);

protected:
    // Keeps mouse moves without a button coming in whether or not an interactive target is set
    // (a page that answers hovering needs them).
    void setHoverTracking(bool on);

    // Paints the two-dimensional overlays over a picture of that size; nothing by default.
    virtual void renderDevice(QPainter& painter, const QSize& size) {}
    // Drawn into the three-dimensional scene after the items; nothing by default.
    virtual void renderGuides(RenderTarget& target) {}
    // The part of a window of that size the three-dimensional view takes (pixels, origin at
    // the bottom left); the whole window by default.
    virtual QRect viewPort(const QSize& window) { return QRect(QPoint(0, 0), window); }
    // The port of a frame of the given size: viewPort's, except for the screen's frame of a page
    // at a scale above 1, whose port is the page's own scaled to it.
    QRect framePort(const QSize& frame);

    void initializeGL() override;
    void paintGL() override;
    // A display shown again is drawn again (see the definition).
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Closes the solids of the items that use cut planes with their sections on the surface of
    // every active cut plane.
    void renderSections(RenderTarget& target);
    // The edges of each active item's box, in a colour that stands out from the background.
    void renderSketch(RenderTarget& target);
    // Makes a GL context current: the window's once it exists, else a private off-screen one.
    bool makeAnyContextCurrent();
    void releaseContext();
    // Draws into a framebuffer of that size with depth and stencil: makes a context current,
    // binds the framebuffer, puts the target off screen inside a pushAll, calls draw with the
    // bound framebuffer and undoes all of it on every way out (exceptions of draw pass on).
    // Unavailable, without calling draw, when no context or framebuffer can be had; NotReleased
    // when draw ran but the framebuffer could not be let go afterwards.
    enum class Offscreen { Unavailable, Drawn, NotReleased };
    Offscreen renderOffscreen(const QSize& size, const std::function<void(QOpenGLFramebufferObject&)>& draw);
    void adopt(PlotItem* item);
    // Draws the picking pass into the current context.
    void renderPicking(const QSize& size);
    // The section faces of the picking pass, each in the pick index of the item's rest.
    void renderSectionsPicking(const std::vector<unsigned>& rests);
    void pickingOutOfDate() { pickingValid_ = false; }
    void adoptCutPlane(CutPlaneObject* plane);
    void adoptClipBox(ClipBox* box);

    View view_;
    RenderTargetOpenGL target_;
    QList<PlotItem*> items_;  // owned (Qt children), in drawing order
    QList<CutPlaneObject*> cutPlanes_;  // owned (Qt children)
    QList<ClipBox*> clipBoxes_;         // owned (Qt children)
    DisplayItem sections_;              // the section faces of one cut plane, rebuilt per drawing
    DisplayItem sketch_;                // the box edges of a sketch, rebuilt per drawing
    QColor background_{Qt::white};
    QPoint lastMouse_;
    QPoint pressPos_;            // where the last left press was
    bool clickPending_ = false;  // a left press that may still end as a click
    std::unique_ptr<QOpenGLContext> offscreenContext_;
    std::unique_ptr<QOffscreenSurface> offscreenSurface_;
    bool usingOffscreen_ = false;
    InteractiveTarget* interactive_ = nullptr;  // borrowed; valid while interactiveOwner_ lives
    QPointer<QObject> interactiveOwner_;
    QPointer<DisplayTarget> displayTarget_;
    bool interacting_ = false;
    bool turningView_ = false;  // a left drag on the page itself is turning the view
    bool controlHeld_ = false;  // a control that moves the view is held
    QTimer* sketchTimer_;       // runs while a step's sketch is shown
    bool hoverTracking_ = false;
    // What the last picking pass was drawn for.
    bool pickingValid_ = false;
    View pickingView_;
    QSize pickingSize_;
    QRect pickingPort_;
};

} // namespace didodave
