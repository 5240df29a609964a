#pragma once
// The plot item of the range preview: it draws the geometry of the range being edited (each
// element's outline, negated elements in red) and, of the object positions the edited item
// handed over, those the range selects as blue points and the others as faint grey ones, so
// the user sees what the range picks while editing it.  It is made by the range preview, never
// by the plot-item menu.

#include "plotitem.h"
#include "range.h"

#include <QList>
#include <QPointer>

namespace didodave {

class PlotItemRange : public PlotItem {
    Q_OBJECT
public:
    explicit PlotItemRange(QObject* parent = nullptr);
    ~PlotItemRange() override;

    QString typeName() const override { return QStringLiteral("PlotItemRange"); }
    QString displayName() const override { return QStringLiteral("Range"); }
    PlotItem* clone(QObject* parent) const override;

    // The range drawn (not owned; forgotten when it is destroyed).
    void setEditedRange(Range* range);
    Range* editedRange() const { return range_; }
    // The positions to test: a QList<kavoro::DVect> (anything else: none).
    void setRangePlotItemData(const QVariant& data);
    int candidateCount() const { return int(candidates_.size()); }
    // How many of the positions the range selected at the last build.
    int selectedCount() const { return selected_; }
    // The range changed: build again.
    void scanRequired() { requestRegeneration(); }

    void renderCaption(QPainter& painter, LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // The elements' outlines of the last build, drawn apart from the objects: they are an
    // editing aid, which the page draws whole, outside its cuts.
    void renderOutlines(RenderTarget& target);
    const DisplayItem& outlines() const { return outlines_; }

protected:
    void build(DisplayItem& display) override;

private:
    QPointer<Range> range_;
    DisplayItem outlines_;
    QList<kavoro::DVect> candidates_;
    QList<int> picked_;  // candidate index of each pick point
    int selected_ = 0;
};

} // namespace didodave
