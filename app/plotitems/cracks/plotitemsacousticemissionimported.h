#pragma once
// The microseismic events imported from a field measurement, as spheres: the radius follows
// the amplitude, the colour the amplitude, the time after a reference date and time, or the
// stage.  The events belong to the solver facade, not to the running model, so they are drawn
// with or without a model.

#include "plendor005_64/attcontour.h"
#include "plendor005_64/attmap.h"
#include "plendor005_64/plotitem.h"

#include <QDateTime>

#include <vector>

class PlotItemsAcousticEmissionImported : public didodave::PlotItem {
    Q_OBJECT
public:
    explicit PlotItemsAcousticEmissionImported(QObject* parent = nullptr);
    ~PlotItemsAcousticEmissionImported() override;

    static constexpr const char* kTypeName = "PlotItemsAcousticEmissionImported";
    static constexpr const char* kColorByChoices = "amplitude,date/time,stage";
    // How the reference date and time is written and read.
    static constexpr const char* kDateTimeFormat = "MM-dd-yyyy hh:mm:ss.zzz";
    QString typeName() const override { return QString::fromLatin1(kTypeName); }
    QString displayName() const override { return QStringLiteral("Imported Microseismic Events"); }
    QString keyword() const override { return QStringLiteral("iae"); }
    QStringList treeNames() const override { return {QStringLiteral("Microseismicity/Imported")}; }
    PlotItem* clone(QObject* parent) const override;
    // Back to colouring by amplitude; the reference date and time stays.
    void reset() override;

    void renderCaption(QPainter& painter, didodave::LegendBase& legend) override;
    QStringList processMouseOver(int objectNumber) const override;
    // Cut planes leave the event spheres whole; the clip boxes still apply.
    bool cutByCutPlanes() const override { return false; }
    // The attribute rows; the reference date and time is edited in a date and time field.
    void addControls(QWidget* content) override;

    // The reference the colour by date/time counts from (invalid when the text does not parse).
    QDateTime referenceDateTime() const;
    const didodave::AttContour& contour() const { return contour_; }
    double scaleFactor() const { return scale_; }
    // One per sphere: a sequence number from 1, the amplitude and the milliseconds from the
    // reference to the event.
    struct Record {
        qint32 key = 0;
        float amplitude = 0.0f;
        qint64 offset = 0;
    };
    const std::vector<Record>& records() const { return records_; }

protected:
    void build(didodave::DisplayItem& display) override;
    void describeLayout(didodave::SaveLayout& layout) override;

private:
    didodave::Attribute* reference_;
    didodave::Attribute* colorBy_;
    didodave::Attribute* autoScale_;
    didodave::Attribute* scaleFactor_;
    didodave::AttContour contour_;
    didodave::AttMap* map_ = nullptr;  // Qt child of the item: where model positions are drawn
    double scale_ = 1.0;
    std::vector<Record> records_;

public slots:
    void setColorBy(int);
    void setReferenceDateTime(const QDateTime&);

signals:
    void colorByChanged(int);
};

// These classes are declared outside the namespace so that their meta-objects name them
// without it; the namespace still names them for the code that uses them.
namespace plotitems::cracks {
using ::PlotItemsAcousticEmissionImported;
} // namespace plotitems::cracks
