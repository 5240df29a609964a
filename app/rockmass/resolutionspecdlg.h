#pragma once
// The "Resolution Domain Property Dialog": one domain of local lattice resolution of the
// model's list, an infinite plane or a closed volume (a box or a cylinder sector; a triangle
// read from a data file is shown with its points), its reference point, orientation,
// dimensions and resolution.  Values are edited in the model's units.  Save checks the name
// and that the smallest dimension spans more than two resolutions, then writes the record
// into the list itself.  It saves whether or not a lattice model exists.

#include <QDialog>

#include <memory>

namespace Ui {
class ResolutionSpec;
}
namespace voduzavavedur {
class ModelData;
}

class ResolutionSpecDlg : public QDialog {
    Q_OBJECT
public:
    // index: -1 for a new domain, else its position in the model's resolution-domain list.
    ResolutionSpecDlg(bool noModel, voduzavavedur::ModelData* model, int index, bool fieldUnits, QWidget* parent);
    ~ResolutionSpecDlg() override;

    Ui::ResolutionSpec& form() { return *ui_; }

public slots:
    // 0 infinite plane, 1 closed volume.
    void resolutionSpecificationTypeChanged(int type);

private slots:
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_closedVolumeRbt_toggled(bool checked);
    void on_infinitePlaneRbt_toggled(bool checked);
    void on_shapeCb_currentIndexChanged(int index);
    void on_flatJointChk_toggled(bool checked);

private:
    // Labels, enabled fields and picture of a shape code; widthEnabled only for a box.
    void applyShapeLayout(int shape, bool widthEnabled);
    int shapeCode() const;

    std::unique_ptr<Ui::ResolutionSpec> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    int index_;
    bool fieldUnits_;
};
