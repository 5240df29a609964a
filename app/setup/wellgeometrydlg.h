#pragma once
// One well trajectory: name, coordinate flag, radius and origin, with its survey stations and
// its stages in two tables.  The stations are edited on a working list that OK copies into the
// record; the stage table edits the record's stages directly, and the trajectory table restores
// them when an edit is cancelled.  OK writes the record only after the name has been checked.

#include <QDialog>

#include <memory>

namespace Ui {
class WellGeometryDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct WellGeometry;
} // namespace voduzavavedur
class WellGeoSegmentItem;
class WellStageDesignItem;

class WellGeometryDlg : public QDialog {
    Q_OBJECT
public:
    // editMode: record is the trajectory inside the model's map; otherwise a new record that
    // the caller adds to the map when the dialog is accepted.
    WellGeometryDlg(voduzavavedur::ModelData* model, bool editMode, voduzavavedur::WellGeometry* record,
                    bool fieldUnits, QWidget* parent);
    ~WellGeometryDlg() override;

    Ui::WellGeometryDlgClass& form() { return *ui_; }
    WellGeoSegmentItem& segmentTable() { return *segments_; }
    WellStageDesignItem& stageTable() { return *stages_; }

private slots:
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    void on_segmentAddBt_clicked();
    void on_segmentDeleteBt_clicked();
    void on_segmentCloneBt_clicked();
    void on_stagesAddBt_clicked();
    void on_stagesDeleteBt_clicked();
    void on_stagesCloneBt_clicked();

private:
    std::unique_ptr<Ui::WellGeometryDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    bool editMode_;
    voduzavavedur::WellGeometry* record_;
    WellGeoSegmentItem* segments_;   // child of the dialog
    WellStageDesignItem* stages_;    // child of the dialog
};
