#pragma once
// Sub-lattice materials: one point per node of the active sub-lattice zones, coloured by the
// node's rock material (each name an entry of the colour list), chosen and labelled as the
// lattice's uniform materials choose them.  "zone" draws every node of every active zone;
// "face" draws the nodes that the zone's six faces list for it, optionally only the boundary
// faces ("active") or only the others ("inactive").

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemSbMaterial : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSbMaterial(QObject* parent = nullptr);
    ~PlotItemSbMaterial() override;

    static constexpr const char* kTypeName = "PlotItemSbMaterial";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("SB-materials"); }
    QString keyword() const override { return QStringLiteral("sb-materials"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Materials")}; }
    PlotItem* clone(QObject* parent) const override { return new PlotItemSbMaterial(parent); }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;

    enum DisplayType { Zone = 0, Face = 1 };
    enum FaceSelection { AllFaces = 0, BoundaryFaces = 1, InnerFaces = 2 };

    struct Record {
        int zone = 0;      // the zone's index in the sub-lattice grid
        int node = 0;      // "zone": the node's place in the zone's list; "face": its grid index
        float x = 0, y = 0, z = 0;  // the drawn position (display length unit)
        QString material;  // the node's material name (also for excavated nodes)
    };
    const std::vector<Record>& records() const { return records_; }
    didodave::AttList& labels() { return labels_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* displayActive_;  // owned by the item, as are the other attributes
    didodave::Attribute* displayType_;
    didodave::Attribute* plotSeam_;
    didodave::Attribute* plotMaterial_;
    didodave::Attribute* plotExcavation_;
    didodave::AttList labels_;
    std::vector<Record> records_;

public slots:
    void setPlotSeam(bool b) { plotSeam_->setValue(b); }
    void setPlotMaterial(bool b) { plotMaterial_->setValue(b); }
    void setPlotExcavation(bool b) { plotExcavation_->setValue(b); }
    void setDisplayType(int);
    void setDisplayActive(int);

signals:
    void displayTypeChanged(int);
    void displayActiveChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSbMaterial;
} // namespace plotitems
