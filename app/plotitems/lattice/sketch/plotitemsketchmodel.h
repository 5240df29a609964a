#pragma once
// The sketch of the model description: the rock box, the origin, joint sets, seams, resolution
// and depletion domains, the sub-lattice region, history locations, boreholes with their
// segments and perforation tunnels, and the perforation clusters.  It reads the description
// only, so it shows the set-up before any lattice exists and keeps showing it while a model
// runs; it follows the kernel's updateSketch.  Every drawn group is an entry of the item's
// "Elements" list, through which the user hides groups and chooses their colours; cluster
// colours are shared with the other plot items through the program-wide group colours.

#include "sketchshapes.h"

#include "plendor005_64/attlist.h"
#include "plendor005_64/plotitem.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QMap>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <vector>

class PlotItemSketchModel : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemSketchModel(QObject* parent = nullptr);
    ~PlotItemSketchModel() override;

    static constexpr const char* kTypeName = "PlotItemSketchModel";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Sketch Model"); }
    QString keyword() const override { return QStringLiteral("sketch"); }
    QStringList treeNames() const override { return {QStringLiteral("Sketch Model")}; }
    // A new sketch with the default settings.
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

    // The "Elements" list: one entry per drawn group.
    didodave::AttList& legendList() { return legend_; }
    const didodave::AttList& legendList() const { return legend_; }
    // The shapes of the last regeneration, in drawing order (pick numbers are polygon indices).
    const plotitems::SketchShapes& shapes() const { return shapes_; }
    // Polygons [0, rockFaces()) are the rock box's faces.
    int rockFaces() const { return rockFaces_; }
    bool displayResDomain() const;
    bool displayHistory() const;
    // The boxes the texts of shapes() took in the last drawing, in that order, in window pixels
    // from the top left; an empty box for a text that drawing could not place (it had no view,
    // or the text's point lay behind the eye).
    const std::vector<QRectF>& drawnTextBoxes() const { return textBoxes_; }

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    void addControls(QWidget* content) override;

public slots:
    // An entry colour edited in the legend list: it goes to every item showing that group.
    void onClusterColorChanged(const QColor& c, int index);
    // Takes over a group colour that the program broadcasts, when this list has that entry and
    // shows it in another colour.
    void regenerateClusterColors(const QColor& c, const QString& n);

protected:
    void build(didodave::DisplayItem& display) override;
    void renderMore(didodave::RenderTarget& target) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;
    void attributeChanged(didodave::Attribute* attribute) override;

private:
    // A colour the user gave an entry goes to every item that shows an entry of that name.
    void onLegendChanged();
    void rememberColors();
    QColor entryColor(int entry) const;
    // Glyph outlines of a text, one em high, y up.
    const QList<QPolygonF>& outline(const QString& text);

    didodave::AttList legend_;
    plotitems::SketchShapes shapes_;
    int rockFaces_ = 0;
    didodave::Attribute* displayResDomain_;  // owned by the item
    didodave::Attribute* displayHistory_;    // owned by the item
    QMap<QString, QColor> knownColors_;      // entry colours as last seen, by entry name
    bool quietLegend_ = false;               // list changes made by the item itself
    QString lastWarning_;                    // the last message shown, so it is not repeated
    QHash<QString, QList<QPolygonF>> glyphs_;
    std::vector<QRectF> textBoxes_;  // where the last drawing wrote each text

public slots:
    void setDisplayResDomain(bool);
    void setDisplayHistory(bool);

signals:
    void displayResDomainChanged(bool);
    void displayHistoryChanged(bool);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemSketchModel;
} // namespace plotitems
