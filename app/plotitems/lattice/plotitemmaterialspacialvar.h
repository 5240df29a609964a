#pragma once
// Material spatial variability: one point per spring of the running lattice, at the midpoint of
// its end nodes, coloured by the mean property of the two end nodes' rock materials times the
// spring's own variability factor of that property (Young's modulus, fracture toughness,
// tensile strength or UCS), in display units.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace voduzavavedur {
class ISpring;
class ModelData;
struct MaterialRecord;
} // namespace voduzavavedur

class PlotItemMaterialSpacialVar : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemMaterialSpacialVar(QObject* parent = nullptr);
    ~PlotItemMaterialSpacialVar() override;

    static constexpr const char* kTypeName = "PlotItemMaterialSpacialVar";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Back to contouring the first property.
    void reset() override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    enum Property { YoungsModulus = 0, FractureToughness, TensileStrength, Ucs };
    static QStringList propertyTexts();
    static QStringList captionTexts(bool fieldUnits);
    // The value of property at a spring between the running model's materials first and second
    // (SI values), in the units the description's switch shows; Young's modulus is 0 when the
    // description does not know one of the two rocks.
    static double springValue(const voduzavavedur::ModelData& data, const voduzavavedur::MaterialRecord& first,
                              const voduzavavedur::MaterialRecord& second, const voduzavavedur::ISpring& spring,
                              int property);

    struct Record {
        std::int64_t point = 0;  // 1 for the first point of a build
        std::int64_t id = 0;     // the spring's identifier
        float value = 0;
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return *contour_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* contourBy_;  // owned by the item
    std::unique_ptr<didodave::AttContour> contour_;
    bool fieldUnits_ = false;  // the switch the last build saw, for the caption
    std::vector<Record> records_;
    std::vector<kavoro::DVect> points_;  // midpoints, kept between builds for their capacity

public slots:
    void setContourBy(int);

signals:
    void contourByChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemMaterialSpacialVar;
} // namespace plotitems
