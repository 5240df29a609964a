#pragma once
// The range preview: while a plot item's range is edited, the page can show, in place of its
// plot items, a plot item that draws the range being edited and the objects it selects.  The
// range dialog makes one for the range it edits; the plot module sets it on the page.  It is
// also where the preview's colouring is asked: it passes the question on to the editor of the
// selected range element.

#include "gravik005_64/displaytarget.h"
#include "gravik005_64/guirangeelement.h"

#include <QPointer>
#include <QVariant>

namespace didodave {

class GuiRangeElement;
class PlotItemRange;
class Range;

class DisplayTargetRange : public DisplayTarget {
    Q_OBJECT
public:
    DisplayTargetRange(Range* range, const QVariant& rangePlotItemData, QObject* parent = nullptr);
    ~DisplayTargetRange() override;

    // The preview's plot item (owned; exists for the preview's whole life).
    PlotItemRange* plotItem() const { return item_; }
    bool usePlotItem() const { return usePlotItem_; }
    GuiRangeElement* guiRangeElement() const { return editor_; }

    // The range changed: the plot item builds again.
    void scanRequired();

    // ---- DisplayTarget: shown while the plot toggle is on and the plot item exists ----
    bool isActive() const override;
    void render(RenderTarget& target) override;
    // The range's outlines, which no cut or clip box hides.
    void renderUncut(RenderTarget& target) override;
    kavoro::Cube<double> getExtent() override;
    void renderCaption(QPainter& painter, LegendBase& legend) override;
    unsigned renderPicking(RenderTarget& target, unsigned first) override;
    std::vector<PickObject> getPickObjects(const QList<unsigned>& picks) override;
    QStringList pickLines(const QList<unsigned>& picks) override;

    // The colouring of the preview: the current editor's, "Uniform" and an empty text without one.
    QString getFilterName() const;
    QString getFilterText(const QString& argument) const;

public slots:
    void setGuiRangeElement(GuiRangeElement* editor);
    // Switches the preview on and off; usePlotItemChanged only on a real change.
    void setUsePlotItem(bool on);

signals:
    void usePlotItemChanged(bool on);

private:
    QPointer<GuiRangeElement> editor_;
    QPointer<Range> range_;
    bool usePlotItem_ = true;
    PlotItemRange* item_ = nullptr;  // Qt child
};

} // namespace didodave
