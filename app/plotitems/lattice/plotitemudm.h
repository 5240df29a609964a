#pragma once
// User-defined model variable: one point at the midpoint of every spring that runs a
// spring-model plug-in, coloured by one per-spring variable of the plug-in that the model
// description names, for the values inside a range.  The plug-in names its variables; the
// item offers them in a list once it has met the plug-in.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include "ostrel005_64/vect.h"

#include <QMap>

#include <cstdint>
#include <memory>
#include <vector>

namespace voduzavavedur {
class ISpringModel;
}

class PlotItemUDM : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemUDM(QObject* parent = nullptr);
    ~PlotItemUDM() override;

    static constexpr const char* kTypeName = "PlotItemUDM";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override;
    QString keyword() const override;
    QStringList treeNames() const override;
    PlotItem* clone(QObject* parent) const override;
    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // The limits, then the variable list when names are known (else its number).
    void addControls(QWidget* content) override;

    // Takes the variable names of the plug-in that the model description names (the text split
    // at every ",", empty parts kept), replacing the names of the same indices; names of higher
    // indices met before stay.  Nothing without a description or plug-in.
    void readVariableNames();
    // The plug-in named by the model description, or null.
    static voduzavavedur::ISpringModel* describedModel();
    const QMap<int, QString>& variableNames() const { return names_; }
    int variableIndex() const;

    struct Record {
        std::int64_t sequence = 0;     // 1 for the first point of a build
        float x1 = 0, y1 = 0, z1 = 0;  // first end node
        float x2 = 0, y2 = 0, z2 = 0;  // second end node
        double value = 0.0;
    };
    const std::vector<Record>& records() const { return records_; }
    const didodave::AttContour& contour() const { return *contour_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;
    void restoreEarlierContents(QDataStream& stream) override;

private:
    didodave::Attribute* lowerLimit_;  // owned by the item
    didodave::Attribute* upperLimit_;
    didodave::Attribute* variable_;
    std::unique_ptr<didodave::AttContour> contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    QMap<int, QString> names_;
    std::vector<Record> records_;
    std::vector<kavoro::DVect> points_;  // midpoints, kept between builds for their capacity

public slots:
    void setVariableIndex(int);
    void setLowerLimit(const double&);
    void setUpperLimit(const double&);

signals:
    void variableIndexChanged(int);
    void lowerLimitChanged(const double&);
    void upperLimitChanged(const double&);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems {
using ::PlotItemUDM;
} // namespace plotitems
