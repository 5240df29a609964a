#pragma once
// What a display can draw in place of its plot items: while a target is set on a display and
// active, the display draws the target (and the page puts its caption in the legend) instead
// of its items.  The range editor's preview is one.

#include "plendor005_64/pickobject.h"

#include "ostrel005_64/cube.h"

#include <QList>

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QStringList>

#include <vector>

class QPainter;

namespace didodave {

class LegendBase;
class RenderTarget;

class DisplayTarget : public QObject {
    Q_OBJECT
public:
    explicit DisplayTarget(QObject* parent = nullptr) : QObject(parent) {}
    ~DisplayTarget() override;

    // Whether the display draws the target instead of its items.
    virtual bool isActive() const = 0;
    virtual void render(RenderTarget& target) = 0;
    // What the target draws whole, after render and without the page's cuts and clip boxes:
    // editing aids (a range's outlines); nothing by default.
    virtual void renderUncut(RenderTarget& target) {}
    // The box of what the target draws (empty when inactive).
    virtual kavoro::Cube<double> getExtent() = 0;
    // The target's legend lines; nothing by default.
    virtual void renderCaption(QPainter& painter, LegendBase& legend) {}

    // Picking, while the target is drawn in place of the items: its picking pass with the
    // pick indices from first on, answering the next free one (first: nothing pickable, by
    // default); the objects behind picks of that pass, in the order given, where they name
    // one; and the hover lines of the first pick that has any.
    virtual unsigned renderPicking(RenderTarget& target, unsigned first) { return first; }
    virtual std::vector<PickObject> getPickObjects(const QList<unsigned>& picks) { return {}; }
    virtual QStringList pickLines(const QList<unsigned>& picks) { return {}; }

signals:
    // What the target shows changed.
    void renderRequired();
};

} // namespace didodave
