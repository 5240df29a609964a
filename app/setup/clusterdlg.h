#pragma once
// One perforation cluster of a borehole segment: its place along the segment (the centre
// follows from the distance), size and shape, initialisation with its time table, the
// perforation pressure loss, the stage and the joint sets its fluid nodes come from.  The
// dialog edits a copy and writes it into the segment's list only when Save passes.

#include "modeldata/boreholes.h"

#include <QDialog>

#include <memory>

class QDoubleValidator;

namespace Ui {
class ClusterDlgClass;
}
namespace voduzavavedur {
class ModelData;
}

class ClusterDlg : public QDialog {
    Q_OBJECT
public:
    // row -1: a new cluster, placed at the segment's end with the default radius; otherwise
    // the segment's cluster at row.
    ClusterDlg(bool geometryEditable, voduzavavedur::ModelData* model, int row, voduzavavedur::Segment* segment,
               const double* defaultRadius, bool fieldUnits, QWidget* parent);
    ~ClusterDlg() override;

    Ui::ClusterDlgClass& form() { return *ui_; }
    const voduzavavedur::Cluster& workingCluster() const { return cluster_; }

private slots:
    void on_iniNoneRb_toggled(bool checked);
    void on_distFromTopDsb_valueChanged(double distance);
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_cylindricalRb_toggled(bool checked);
    void on_selectFluidNodesChk_toggled(bool checked);
    void on_pressureLossCalculationChk_toggled(bool checked);
    void on_importCyclicValTableBt_clicked();
    void on_eraseCyclicValTableBt_clicked();
    void on_iniPressureRb_toggled(bool checked);
    void on_iniInjectioRateRb_toggled(bool checked);

private:
    // The point at a distance along the segment; the start point for a segment of length 0.
    kavoro::DVect positionAt(double distance) const;
    double segmentLength() const;
    void fillJointSetTable();
    void setCyclicTableHeaders();
    void showPosition(double distance);
    void loadRecord();
    void storeRecord();

    std::unique_ptr<Ui::ClusterDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    int row_;
    voduzavavedur::Segment* segment_;
    voduzavavedur::Cluster cluster_;
    bool geometryEditable_;
    bool fieldUnits_;
    QDoubleValidator* perforationFactorValidator_;
};
