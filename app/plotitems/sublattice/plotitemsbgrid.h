#pragma once
// The zones of the sub-lattice grid as outlined boxes, coloured by whether each zone is active.
// In the display type "zone" a zone's box comes from its extent; in "face" the four corners of
// each of its six faces come from the zone itself.  The hover line names the zone under the
// mouse with its grid indices.

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <QColor>

#include <vector>

class PlotItemSbGrid : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSbGrid(QObject* parent = nullptr);

    static constexpr const char* kTypeName = "PlotItemSbGrid";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Sub-Grid"); }
    QString keyword() const override { return QStringLiteral("subgrid"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Grid")}; }
    PlotItem* clone(QObject* parent) const override;

    // What the hover line tells of one drawn polygon.
    struct Record {
        quint64 zone = 0;
        int i = 0, j = 0, k = 0;
    };
    const std::vector<Record>& records() const { return records_; }
    // 0 "zone", 1 "face".
    int displayType() const;
    didodave::AttList& colors() { return colors_; }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;
    // In the display type "zone" a cut plane closes every cut zone with its section, in the
    // zone's colour and the item's transparency.
    bool usesCutPlanes() const override { return true; }
    void addSections(const didodave::CPPlane& plane, didodave::DisplayItem& sections) const override;

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList colors_;
    int active_ = 0;    // label index of "Active"
    int inactive_ = 1;  // label index of "Inactive"
    didodave::Attribute* displayType_;  // owned by the item
    std::vector<Record> records_;
    // The zone boxes the last build drew in the display type "zone", for sections.
    struct DrawnZone {
        kavoro::DVect corners[8];
        QColor color;
    };
    std::vector<DrawnZone> drawnZones_;

public slots:
    void setDisplayType(int);

signals:
    void displayTypeChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSbGrid;
} // namespace plotitems
