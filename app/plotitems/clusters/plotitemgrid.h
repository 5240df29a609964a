#pragma once
// Grids of hexahedral blocks drawn as outlined faces: the running model's export grid
// ("Internal Grid"), the solver's relaxation grid ("Relaxation Grid") and the blocks of a
// grid-block text file ("External Grid").  Each grid is a label of the colour list, which
// switches it on and off and colours it.  Every face is an object the mouse can hover; the
// hover names the block it belongs to.
//
// The external file is read outside the drawing, once after its name changed (or after a
// failed read, again at a later build); its corners are shifted by the position and scaled
// by the conversion mode at each build.

#include "gridfile.h"

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <vector>

namespace voduzavavedur {
class IGrid;
}

class PlotItemGrid : public didodave::PlotItem {
    Q_OBJECT
public:
    using DVect = kavoro::DVect;

    explicit PlotItemGrid(QObject* parent = nullptr);

    QString typeName() const override { return QStringLiteral("PlotItemGrid"); }
    QString displayName() const override { return QStringLiteral("Grid"); }
    QString keyword() const override { return QStringLiteral("grid"); }
    QStringList treeNames() const override { return {QStringLiteral("Monitor/Grid")}; }
    didodave::PlotItem* clone(QObject* parent) const override { return new PlotItemGrid(parent); }

    void addControls(QWidget* content) override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // A cut plane's surface shows where it passes through the blocks drawn, as outlines.
    bool usesCutPlanes() const override { return true; }
    void addSections(const didodave::CPPlane& plane, didodave::DisplayItem& sections) const override;

    enum GridKind : quint8 { Internal = 1, External = 2, Relaxation = 3 };
    // One record per face drawn: the block's identifier (the zone containing a zone's centre,
    // or 2, 3, ... for the blocks of the file), the grid and the block's i, j, k.
    struct GridPick {
        qint64 identifier = 0;
        quint8 kind = 0;
        qint32 i = 0, j = 0, k = 0;
    };
    const std::vector<GridPick>& picks() const { return picks_; }

    QString filename() const;
    kavoro::DVect position() const;
    int conversionMode() const;
    didodave::AttList& grids() { return grids_; }
    const std::vector<plotitems::clusters::GridBlock>& blocks() const { return blocks_; }
    bool loaded() const { return loaded_; }

    // Reads the file named by filename into blocks behind a progress dialog; false (after a
    // warning, unless it was cancelled or the name is empty) when no block could be read.
    bool readGridFile();

protected:
    void build(didodave::DisplayItem& display) override;
    void attributeChanged(didodave::Attribute* attribute) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    void generateZones(didodave::DisplayItem& display, const voduzavavedur::IGrid& grid, bool fieldUnits,
                       const QColor& color, GridKind kind);
    void generateExternal(didodave::DisplayItem& display, const QColor& color);
    void addBlock(didodave::DisplayItem& display, const kavoro::DVect corners[8], const QColor& color,
                  const GridPick& pick);
    void scheduleRead();

    didodave::Attribute* filename_;
    didodave::Attribute* position_;
    didodave::Attribute* conversionMode_;
    didodave::AttList grids_;
    bool loaded_ = false;
    bool readPending_ = false;
    QString lastMessage_;  // the last read failure shown, so a failing file is reported once
    std::vector<plotitems::clusters::GridBlock> blocks_;
    std::vector<GridPick> picks_;
    // The corners of every block drawn in the last build, for the cut plane's sections, which
    // take the colour of the "Internal Grid" label whatever grid the block belongs to.
    struct DrawnBlock {
        kavoro::DVect corners[8];
    };
    std::vector<DrawnBlock> drawnBlocks_;
    QColor sectionColor_;

public slots:
    // Asks for the external grid file, starting at the item's file, else at the file an item
    // was last told to read, else in the current folder.
    void fileButtonPressed();
    void setFilename(const QString& txt);
    void setPosition(const DVect& d);
    void setConversionMode(int);

signals:
    void filenameChanged(const QString& filename);
    void positionChanged(const DVect& d);
    void conversionModeChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::clusters {
using ::PlotItemGrid;
} // namespace plotitems::clusters
