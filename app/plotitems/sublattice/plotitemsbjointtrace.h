#pragma once
// Where pre-existing joints cross the sub-lattice: a point at the middle of every sub-lattice
// spring that crosses a joint, labelled by joint set when "Use color" is on (one colour per
// set), else all under one label.  The hover line names the label of the point.

#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemSbJointTrace : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSbJointTrace(QObject* parent = nullptr);

    static constexpr const char* kTypeName = "PlotItemSbJointTrace";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("SB-Joint Trace"); }
    QString keyword() const override { return QStringLiteral("sb-jointTrace"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Joint Trace")}; }
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    // One drawn point: its running number (from 1) and its label's index in the colour list.
    struct Record {
        int number = 0;
        int label = 0;
    };
    const std::vector<Record>& records() const { return records_; }
    didodave::AttList& colors() { return colors_; }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList colors_;
    didodave::Attribute* usesColor_;  // owned by the item
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;

public slots:
    void setUsesColor(bool b);

signals:
    void usesColorChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSbJointTrace;
} // namespace plotitems
