#pragma once
// Material properties: one point per node of the running lattice, coloured by a property of
// the node's rock material (Young's modulus, fracture toughness, tensile strength, UCS or
// density) in display units.  The same three switches as the uniform material item choose
// seam, plain and excavated nodes.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace voduzavavedur {
class ModelData;
struct RockProperty;
struct MaterialRecord;
} // namespace voduzavavedur

class PlotItemMaterialProp : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemMaterialProp(QObject* parent = nullptr);
    ~PlotItemMaterialProp() override;

    static constexpr const char* kTypeName = "PlotItemMaterialProp";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    // Back to contouring the first property.
    void reset() override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;

    enum Property { YoungsModulus = 0, FractureToughness, TensileStrength, Ucs, Density };
    static QStringList propertyTexts();
    // The caption texts in the unit system of the switch.
    static QStringList captionTexts(bool fieldUnits);
    // The value of property of a rock material of the running model (SI values) in the units
    // the description's switch shows (Pa or psi, MPa or psi for UCS, ...); Young's modulus
    // takes its Poisson's ratio from the description's rock of the same name, and is 0 when
    // the description has no such rock.
    static double propertyValue(const voduzavavedur::ModelData& data, const voduzavavedur::MaterialRecord& material,
                                int property);
    // An SI value (Pa, Pa*m^0.5, kg/m^3) in the units shown: unchanged in metric units but UCS
    // in MPa, in psi, psi*in^0.5 and lb/ft^3 in oil-field units.
    static double displayValue(int property, double si, bool fieldUnits);
    // The Poisson's ratio the solver uses with a material's Young's modulus: not below 0, at
    // most 0.499, and 0 under the use-Voronoi option.
    static double usedPoissonsRatio(double nu, bool voronoi);
    // The description's rock of that name; null (after a debug message) when it has none.
    static const voduzavavedur::RockProperty* describedRock(const voduzavavedur::ModelData& data,
                                                             const std::string& name);

    struct Record {
        std::int64_t point = 0;  // 1 for the first point of a build
        int node = 0;            // the node's index in the lattice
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
    didodave::Attribute* plotSeam_;
    didodave::Attribute* plotMaterial_;
    didodave::Attribute* plotExcavation_;
    std::unique_ptr<didodave::AttContour> contour_;
    bool fieldUnits_ = false;  // the switch the last build saw, for the caption
    std::vector<Record> records_;
    std::vector<kavoro::DVect> points_;  // positions, kept between builds for their capacity

public slots:
    void setContourBy(int);
    void setPlotSeam(bool b) { plotSeam_->setValue(b); }
    void setPlotMaterial(bool b) { plotMaterial_->setValue(b); }
    void setPlotExcavation(bool b) { plotExcavation_->setValue(b); }

signals:
    void contourByChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemMaterialProp;
} // namespace plotitems
