#pragma once
// The traces of the pre-existing joints of the main lattice: a point at the middle of every
// spring that crosses a joint, grouped into labelled colour classes by the joint set, by the
// slip state or by the open state.  Each class can be switched off in the item's label list.

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemsJointTrace : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsJointTrace(QObject* parent = nullptr);
    ~PlotItemsJointTrace() override;

    static constexpr const char* kTypeName = "PlotItemsJointTrace";
    static constexpr const char* kPropertyChoices = "Uniform,Slip state,Open state";
    // Spring flag bits: the joint has slipped; the joint is open.
    static constexpr quint32 kSlippedFlag = 0x20;
    static constexpr quint32 kOpenFlag = 0x1000000;
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Joint Trace"); }
    QString keyword() const override { return QStringLiteral("jointTrace"); }
    QStringList treeNames() const override { return {QStringLiteral("Joint Trace")}; }
    PlotItem* clone(QObject* parent) const override;

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;
    // Cut planes leave the trace points whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }

    didodave::AttList& labelList() { return labels_; }
    const didodave::AttList& labelList() const { return labels_; }
    // One per drawn point: a running number from 1 and the index of the point's label.
    struct Record {
        qint32 key = 0;
        qint32 label = 0;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;
    void attributeChanged(didodave::Attribute* attribute) override;

private:
    didodave::Attribute* usesColor_;
    didodave::Attribute* property_;
    didodave::AttList labels_;
    // The property the label list was made for: a change empties the list.
    int listProperty_ = 0;
    std::vector<Record> records_;

public slots:
    void setUsesColor(bool b);
    void setProperty(int);

signals:
    void usesColorChanged(bool);
    void propertyChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::cracks {
using ::PlotItemsJointTrace;
} // namespace plotitems::cracks
