#pragma once
// The microcracks of the sub-lattice as small disks: one disk halfway between the end nodes of
// every sub-lattice spring that the joint type selects ("all": broken springs and springs with
// partly broken flat-joint contacts; "flat joints": the latter only; "broken springs": the
// former only), facing along the spring and sized by the spring's resolution.  Disks of partly
// broken flat joints are labelled with their broken share; the hover lines name the spring and
// its end points.

#include "plendor005_64/attlist.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemSbMicroCracks : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSbMicroCracks(QObject* parent = nullptr);

    static constexpr const char* kTypeName = "PlotItemSbMicroCracks";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("SB-Micro Cracks"); }
    QString keyword() const override { return QStringLiteral("sb-microCracks"); }
    QStringList treeNames() const override { return {QStringLiteral("Sub-lattice/Microcracks/Disks")}; }
    PlotItem* clone(QObject* parent) const override;
    // The joint type goes back to all cracks.
    void reset() override;

    struct Record {
        int number = 0;
        qint64 springId = 0;
        float end1[3] = {0, 0, 0};
        float end2[3] = {0, 0, 0};
    };
    const std::vector<Record>& records() const { return records_; }
    didodave::AttList& colors() { return colors_; }
    // The label of a spring with b of its n flat-joint contacts broken (empty when none is).
    static QString flatJointLabel(int broken, int contacts);

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList colors_;
    didodave::Attribute* jointType_;  // owned by the item: 0 all, 1 flat joints, 2 broken springs
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    std::vector<Record> records_;

public slots:
    void setJointType(int);

signals:
    void jointTypeChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSbMicroCracks;
} // namespace plotitems
