#pragma once
// How one well trajectory is built into a borehole: the borehole's name, the method that
// places the stations, the origin and its coordinate system, a rotation about the vertical and
// whether the items built earlier from trajectories are removed first.  The dialog only
// collects and checks the values; the caller reads them after an accepted run.

#include <QDialog>
#include <QString>

#include <memory>

namespace Ui {
class WellBuildDlgClass;
}

class WellBuildDlg : public QDialog {
    Q_OBJECT
public:
    WellBuildDlg(bool fieldUnits, bool usesGlobalCoordinate, double east, double north, double top,
                 const QString& name);
    ~WellBuildDlg() override;

    Ui::WellBuildDlgClass& form() { return *ui_; }

    QString wellName() const;
    // True: measured depth, inclination and azimuth; false: true vertical depth, northing, easting.
    bool useMeasureDepth() const;
    bool usesGlobalCoordinate() const;
    double east() const;
    double north() const;
    double top() const;
    // Degrees, clockwise.
    double rotationAngle() const;
    bool deleteBuiltData() const;

private slots:
    void on_okBt_clicked();
    void on_cancelBt_clicked();

private:
    std::unique_ptr<Ui::WellBuildDlgClass> ui_;
};
