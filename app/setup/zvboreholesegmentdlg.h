#pragma once
// One straight segment of a borehole: its ends, its type (plain piece with liner and
// clusters, open-hole completion, perforation tunnels with the optional inclined-tunnel
// design), the stage and the perforation clusters.  The segment given is edited in place:
// Save checks the entries by type and only then writes them and orders the clusters along
// the segment; the cluster buttons change the segment's cluster list at once, so the caller
// hands the dialog a copy it keeps only on Accepted.

#include <QDialog>

#include <memory>

namespace Ui {
class ZvBoreholeSegmentDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct Segment;
} // namespace voduzavavedur
class ClusterGuiItem;

class ZvBoreholeSegmentDlg : public QDialog {
    Q_OBJECT
public:
    ZvBoreholeSegmentDlg(bool geometryEditable, voduzavavedur::ModelData* model, voduzavavedur::Segment* segment,
                         const double* boreholeRadius, bool fieldUnits, QWidget* parent);
    ~ZvBoreholeSegmentDlg() override;

    Ui::ZvBoreholeSegmentDlgClass& form() { return *ui_; }

    // The checks of the type chosen, then the question about moved ends of a segment with
    // clusters; false when the segment may not be saved (a box has said why).
    bool validateInput();
    // Writes every widget into the segment, whatever the type; depth and clusters stay.
    void storeRecord();

private slots:
    void on_clusterCloneBt_clicked();
    void on_clusterDeleteBt_clicked();
    void on_clusterAddBt_clicked();
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_boreholeRbt_clicked(bool checked);
    void on_openHoleCompletionRbt_clicked(bool checked);
    void on_perforationTunnelsRbt_clicked(bool checked);
    void on_linerInstallInterfaceChk_clicked(bool checked);
    void on_linerThicknessLbDsb_valueChanged(double value);
    void on_linerInstallCementChk_clicked(bool checked);
    void on_vorstalDesignActiveCkb_clicked(bool checked);

private:
    // The enable states and the tab of a type (0, 1, 2); on false each state is inverted.
    void applyType(int type, bool on);
    void enableTypeButtons();

    std::unique_ptr<Ui::ZvBoreholeSegmentDlgClass> ui_;
    voduzavavedur::Segment* segment_;
    ClusterGuiItem* clusterItem_ = nullptr;
    double boreholeRadius_;
    bool geometryEditable_;
    voduzavavedur::ModelData* model_;
};
