#pragma once
// The acoustic-emission events the running model recorded (joint slips, broken springs or
// both) as spheres at the event positions: the radius grows with the magnitude, the colour
// follows the magnitude or the start time, and a magnitude window hides events outside it.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/plotitem.h"

#include <vector>

class PlotItemsAcousticEmission : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsAcousticEmission(QObject* parent = nullptr);
    ~PlotItemsAcousticEmission() override;

    static constexpr const char* kTypeName = "PlotItemsAcousticEmission";
    static constexpr const char* kColorByChoices = "magnitude,start time";
    static constexpr const char* kEmissionChoices = "all,joint slip,broken spring";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Predicted Microseismicity"); }
    QString keyword() const override { return QStringLiteral("pae"); }
    QStringList treeNames() const override { return {QStringLiteral("Microseismicity/Predicted")}; }
    PlotItem* clone(QObject* parent) const override;
    // Back to colouring by magnitude and to events of both kinds; the magnitude window stays.
    void reset() override;

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // Cut planes leave the event spheres whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }

    const didodave::AttContour& contour() const { return contour_; }
    // The factor that multiplied the sphere radii (10 + magnitude) in the last build.
    double scaleFactor() const { return scale_; }
    // One per sphere: a sequence number from 1, the magnitude and the start time (s).
    struct Record {
        qint32 key = 0;
        float magnitude = 0.0f;
        float startTime = 0.0f;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;

private:
    didodave::Attribute* colorBy_;
    didodave::Attribute* minRange_;
    didodave::Attribute* maxRange_;
    didodave::Attribute* emissionType_;
    didodave::Attribute* autoScale_;
    didodave::Attribute* scaleFactor_;
    didodave::AttContour contour_;
    double scale_ = 1.0;
    std::vector<Record> records_;

public slots:
    void setColorBy(int);
    void setEmissionType(int);
    void setMaxRange(const double& d);
    void setMinRange(const double& d);

signals:
    void colorByChanged(int);
    void emissionTypeChanged(int);
    void minRangeChanged(const double&);
    void maxRangeChanged(const double&);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::cracks {
using ::PlotItemsAcousticEmission;
} // namespace plotitems::cracks
