#pragma once
// J-integral: evaluates the J-integral of the running lattice at the intact, joint-free springs
// in tension whose end nodes lie inside a box, over the neighbourhood within a radius, and marks
// the springs whose value lies between two cut-offs.  The evaluation is costly, so it does not
// follow the running model: it runs when the user presses "Refresh" and whenever the page
// rebuilds the item (opened from a file, copied, the page regenerated, its colours changed);
// changing the radius, a cut-off or the box alone changes nothing on screen.

#include "attrange.h"

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <memory>
#include <vector>

class PlotItemsJintegral : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsJintegral(QObject* parent = nullptr);
    ~PlotItemsJintegral() override;

    static constexpr const char* kTypeName = "PlotItemsJintegral";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Drawn whole whatever the page's cut planes keep (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // The "Refresh" button first, then the settings.
    void addControls(QWidget* content) override;

    struct Record {
        std::int64_t sequence = 0;     // 1 for the first marker of an evaluation
        float x1 = 0, y1 = 0, z1 = 0;  // first end node
        float x2 = 0, y2 = 0, z2 = 0;  // second end node
        float value = 0;               // the J-integral
    };
    const std::vector<Record>& records() const { return records_; }
    AttRange& range() { return *range_; }
    const didodave::AttContour& contour() const { return *contour_; }

public slots:
    // Evaluates anew at the next regeneration (and asks for it).
    void refreshPlot();

protected:
    void build(didodave::DisplayItem& display) override;
    void attributeChanged(didodave::Attribute* attribute) override;
    // A setting stored quietly (by a restore) waits for the refresh as an edit does.
    void attributeReset(didodave::Attribute* attribute) override { attributeChanged(attribute); }
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    void evaluate();

    didodave::Attribute* radius_;  // owned by the item
    didodave::Attribute* minCutoff_;
    didodave::Attribute* maxCutoff_;
    std::unique_ptr<AttRange> range_;
    std::unique_ptr<didodave::AttContour> contour_;
    // The last evaluation; a build without a positive radius keeps it.
    std::vector<Record> records_;
    std::vector<kavoro::DVect> midpoints_;
    double markerSize_ = 0.0;

public slots:
    void setRadius(const double& d);
    void setMinCutoff(const double& d);
    void setMaxCutoff(const double& d);

signals:
    void radiusChanged(const double&);
    void minCutoffChanged(const double&);
    void maxCutoffChanged(const double&);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemsJintegral;
} // namespace plotitems
