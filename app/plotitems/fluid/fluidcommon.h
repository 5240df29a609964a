#pragma once
// What the fluid plot items share: the running model's fluid network and the few lattice
// answers the element interfaces do not carry, the number formats of the hover lines, and a
// base for the items that show one contour-coloured point (or marker) per model element.

#include "common/modelread.h"
#include "common/pickdescribers.h"

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <QString>

#include <memory>
#include <vector>

namespace voduzavavedur {
class IFJointContainer;
class IGlobal;
class IGrid;
class ILattice;
class ISpring;
} // namespace voduzavavedur

namespace plotitems {

// The proppant particle density: kg/m3, or lb/ft3 with imperial; 0 without a model.
double proppantDensity(const voduzavavedur::IGlobal* global, bool imperial);
// True for a crack of the lattice whose fluid joint belongs to a perforation cluster
// (Lattice::isFluidSpring); false for any other lattice or spring.
bool isFluidSpring(const voduzavavedur::ILattice* lattice, const voduzavavedur::ISpring* spring);
// True when either end node of the spring lies on a connectivity path.
bool onConnectivityPath(const voduzavavedur::ILattice* lattice, const voduzavavedur::ISpring* spring);

// A number as the hover lines show it: exponent form, 3 digits after the point.
inline QString exponentText(double value) { return QStringLiteral("%1").arg(value, 0, 'e', 3); }

// The length of a box's diagonal (0 for an empty box).
double extentDiagonal(const kavoro::Cube<double>& box);
// The factor that draws the longest of the vectors at a twentieth of the diagonal of their box
// (1 when either is 0): rates and pressures are not lengths and need a scale to be seen.
double arrowScale(double longest, double diagonal);

// A plot item that colours one object per model element by a value over its contour.  A
// build collects the elements (position, value, id), then draws them in one pass once the
// value range is known; object i of the display item (and its pick point) is element i.
class ContourPointsItem : public didodave::PlotItem {
public:
    explicit ContourPointsItem(QObject* parent = nullptr) : PlotItem(parent) {}

    // The elements of the last build.
    int recordCount() const { return int(values_.size()); }
    double recordValue(int i) const { return values_[std::size_t(i)]; }
    qint64 recordId(int i) const { return ids_[std::size_t(i)]; }
    const kavoro::DVect& recordPosition(int i) const { return positions_[std::size_t(i)]; }
    const didodave::AttContour& contour() const { return *contour_; }
    // The model element drawn as that object, for items whose elements' ids are of a pick
    // type (setPickType); none otherwise.
    didodave::PickObject getPickObject(int objectNumber) const override {
        if (pickType_ == 0 || objectNumber < 0 || objectNumber >= recordCount()) return {};
        return pickOf(recordId(objectNumber), pickType_);
    }
    // The points stand for nodes and springs, not for solids: the page's cut planes leave them
    // whole (the clip boxes still apply).
    bool cutByCutPlanes() const override { return false; }

protected:
    // The pick type of the elements' ids (0: they name nothing that can be picked).
    void setPickType(uint type) { pickType_ = type; }
    // Declares the contour's attributes, then the coordinate map's; call after the item's own
    // attributes, so the item's rows come first in the control panel.
    void addContour() {
        contour_ = std::make_unique<didodave::AttContour>(*this);
        map_ = new didodave::AttMap(*this);
    }
    // Forgets the elements of the previous build (the storage stays).
    void beginElements();
    // An element at a model position: it is kept, drawn and picked at its mapped position.
    void addElement(const kavoro::DVect& position, double value, qint64 id = 0) {
        positions_.push_back(map_ != nullptr ? map_->transform(position) : position);
        values_.push_back(value);
        ids_.push_back(id);
    }
    // Colours every element over the contour and draws it as a point, with its pick point.
    void drawPoints(didodave::DisplayItem& display);
    // The caption's colour bar with the unit.
    void renderContourLegend(QPainter& painter, didodave::LegendBase& legend, const QString& unit) const;
    didodave::AttContour& contourRef() { return *contour_; }

private:
    std::unique_ptr<didodave::AttContour> contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item
    std::vector<kavoro::DVect> positions_;
    std::vector<double> values_;
    std::vector<qint64> ids_;
    std::vector<QRgb> colors_;  // the colours of the last drawPoints, kept for its storage
    uint pickType_ = 0;
};

} // namespace plotitems
