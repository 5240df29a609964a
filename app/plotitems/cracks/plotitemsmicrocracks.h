#pragma once
// The microcracks of the running model as disks: one disk per broken spring (or flat-joint
// spring with broken contacts) at the crack's position, facing along the spring, as wide as the
// spring's resolution length or, with "Use gap", scaled by the crack aperture.  Cracks are
// filtered by break time, joint type and hydraulic connection, and grouped under labels built
// from the flat-joint breakage, the crack counter, the layer and the cluster or stage; each
// label is an entry of the item's colour list with its own colour and on switch.  Labels that
// name a cluster or stage share their colour with every other item through GroupColors.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QVariant>
#include <QString>

#include <cstdint>
#include <vector>

class PlotItemsMicroCracks : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsMicroCracks(QObject* parent = nullptr);
    ~PlotItemsMicroCracks() override;

    static constexpr const char* kTypeName = "PlotItemsMicroCracks";
    static constexpr const char* kGroupChoices = "no filter, by cluster,by stage";
    static constexpr const char* kJointTypeChoices = "all,flat joints,broken springs";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Micro Cracks"); }
    QString keyword() const override { return QStringLiteral("microCracks"); }
    QStringList treeNames() const override { return {QStringLiteral("Micro Cracks/Disks")}; }
    PlotItem* clone(QObject* parent) const override;
    // Back to cracks of every joint type; the colour list stays as it is.
    void reset() override;

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // The broken spring drawn as that disk.
    didodave::PickObject getPickObject(int objectNumber) const override;
    void addControls(QWidget* content) override;
    // The centres of the cracks the last build found before the range was applied, for the
    // range editor's preview.
    QVariant getRangePlotItemData() const override { return QVariant::fromValue(rangeCandidates_); }

    // The labels the disks are drawn under.
    didodave::AttList& colorList() { return colors_; }
    const didodave::AttList& colorList() const { return colors_; }
    const didodave::AttContour& gapContour() const { return contour_; }
    // One per disk of the last build, in drawing order.
    struct Record {
        qint64 id = 0;          // 1 for the first disk of a build
        float end1[3] = {};     // first end node (display units)
        float end2[3] = {};     // second end node
        double gap = 0.0;       // the aperture shown with "Use gap" (in or m), else 0
        std::uint64_t spring = 0;  // the broken spring's identifier
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;
    void attributeChanged(didodave::Attribute* attribute) override;

private:
    // A label colour edited here goes to every item; one from another item comes back here.
    void onColorListChanged();
    void takeColorSnapshot();

    // The grouping the colour list was made for: a change of any part empties the list.
    struct ListKey {
        bool counter = false;
        bool layer = false;
        int groupBy = 2;
        int jointType = 0;
    };
    ListKey currentKey() const;

    didodave::Attribute* byLayer_;
    didodave::Attribute* usesResetCounter_;
    didodave::Attribute* lowerCreationTime_;
    didodave::Attribute* upperCreationTime_;
    didodave::Attribute* usesGap_;
    didodave::Attribute* connected_;
    didodave::Attribute* groupBy_;
    didodave::Attribute* jointType_;
    didodave::AttContour contour_;
    didodave::AttList colors_;
    ListKey listKey_;
    // The label colours as last seen, to tell which label the user recoloured.
    QMap<QString, QColor> colorSnapshot_;
    bool fieldUnits_ = false;  // the units switch of the last build, for the hover
    std::vector<Record> records_;
    QList<kavoro::DVect> rangeCandidates_;

public slots:
    void setUsesResetCounter(bool b);
    void setUsesGap(bool b);
    void setByLayer(bool b);
    void setConnected(bool b);
    void setLowerCreationTime(const double& d);
    void setUpperCreationTime(const double& d);
    void setGroupBy(int b);
    void setJointType(int);
    // A label colour edited in the colour list: it goes to every item showing that group.
    void onClusterColorChanged(const QColor& c, int index);
    // Takes over a group colour that another item or the window broadcasts.
    void regenerateClusterColors(const QColor& c, const QString& n);
    // Fills the colour list with the group name of every cluster of the model description and
    // gives each the colour stored for that name in the description's cluster colours.
    void populateColorList();

signals:
    void usesResetCounterChanged(bool b);
    void usesGapChanged(bool b);
    void byLayerChanged(bool);
    void connectedChanged(bool);
    void lowerCreationTimeChanged(const double& d);
    void upperCreationTimeChanged(const double& d);
    void groupByChanged(int);
    void jointTypeChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::cracks {
using ::PlotItemsMicroCracks;
} // namespace plotitems::cracks
