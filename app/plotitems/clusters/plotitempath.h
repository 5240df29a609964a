#pragma once
// The connectivity paths on the lattice nodes: one marker per node, coloured by the label of
// its path index ("Path=<index>") in the item's colour list, so each path can be coloured and
// hidden on its own.  By default only nodes connected to a cluster are drawn.

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemPath : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemPath(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemPath"); }
    QString displayName() const override { return QStringLiteral("Path"); }
    QString keyword() const override { return QStringLiteral("path"); }
    QStringList treeNames() const override { return {QStringLiteral("Monitor/Path")}; }
    // Cut planes leave the node markers whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemPath(parent); }

    void addControls(QWidget* content) override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    bool hasCluster() const;
    didodave::AttList& paths() { return paths_; }

    struct Record {
        qint32 node = 0;  // the node's index in the lattice
        qint32 path = 0;  // its path index
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* hasCluster_;
    didodave::AttList paths_;
    std::vector<Record> records_;
    bool building_ = false;

public slots:
    void setHasCluster(bool);

signals:
    void hasClusterChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemPath;
} // namespace plotitems::clusters
