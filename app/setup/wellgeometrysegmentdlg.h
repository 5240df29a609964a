#pragma once
// One survey station of a well trajectory: measured depth, azimuth and inclination, true
// vertical depth, northing and easting.  Save writes the six boxes into the station; the
// boxes' ranges are the only limits.  Values are shown and stored as typed.

#include <QDialog>

#include <memory>

namespace Ui {
class WellGeometrySegmentDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct TvdMdSegment;
} // namespace voduzavavedur

class WellGeometrySegmentDlg : public QDialog {
    Q_OBJECT
public:
    WellGeometrySegmentDlg(voduzavavedur::ModelData* model, voduzavavedur::TvdMdSegment* segment, bool fieldUnits,
                           QWidget* parent);
    ~WellGeometrySegmentDlg() override;

    Ui::WellGeometrySegmentDlgClass& form() { return *ui_; }

private slots:
    void on_saveBt_clicked();
    void on_cancelBt_clicked();

private:
    std::unique_ptr<Ui::WellGeometrySegmentDlgClass> ui_;
    voduzavavedur::TvdMdSegment* segment_;
};
