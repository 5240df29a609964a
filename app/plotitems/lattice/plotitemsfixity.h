#pragma once
// Fixity: one point per node of the running lattice, coloured by which of its velocity
// components the solver holds fixed, spelled as three letters ("X_Z" for x and z fixed, "___"
// for a free node).  Each label is an entry of the colour list.

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <cstdint>
#include <vector>

class PlotItemsFixity : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsFixity(QObject* parent = nullptr);
    ~PlotItemsFixity() override;

    static constexpr const char* kTypeName = "PlotItemsFixity";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    void addControls(QWidget* content) override;

    // The label of a node flag word: "X" or "_", "Y" or "_", "Z" or "_".
    static QString fixityLabel(std::uint64_t flags);

    // The fixity label of every drawn node, in drawing order.
    const std::vector<QString>& records() const { return records_; }
    didodave::AttList& labels() { return labels_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::AttList labels_;
    std::vector<QString> records_;
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsFixity;
} // namespace plotitems
