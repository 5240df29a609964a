#pragma once
// The "Joint Set" dialog: one statistical joint set of the model with its reference point, its
// distributed orientation, spacing, size and aperture, its strength and stiffness and its
// switches; or the joint properties of a set made from a DXF layer, whose geometry stays
// locked.  Values are shown and stored as the model holds them.  Save checks the entries and
// then writes the set into the model's joint-set list; with a running model it is disabled.

#include <QDialog>

#include <memory>

namespace Ui {
class JointsetDlgClass;
}
namespace voduzavavedur {
class JointSet;
class JointSetStat;
class ModelData;
} // namespace voduzavavedur

class JointsetDlg : public QDialog {
    Q_OBJECT
public:
    // index: -1 for a new set, else the position of the set in the model's joint-set list.
    JointsetDlg(bool maySave, voduzavavedur::ModelData* model, int index, bool fieldUnits, QWidget* parent);
    ~JointsetDlg() override;

    Ui::JointsetDlgClass& form() { return *ui_; }

    // Fills the widgets from a set; the geometry only from a statistical set.
    void loadJointSet(const voduzavavedur::JointSet& set);
    // Writes the widgets into a set freshly made with the statistical defaults.
    void readJointSet(voduzavavedur::JointSetStat& set) const;

private slots:
    void on_jointSetDescriptionCb_currentIndexChanged(int index);
    void on_jointSetCancelBt_clicked();
    void on_jointSetSaveBt_clicked();
    void on_shapeCircularBt_toggled(bool checked);

private:
    // The strength fields are typed only for a "User Defined" description.
    void applyStrengthRule();
    void setUnitTexts(bool fieldUnits);
    // The first failed check of Save, after its message; true when every check passed.
    bool entriesAccepted();

    std::unique_ptr<Ui::JointsetDlgClass> ui_;
    voduzavavedur::ModelData* model_;  // borrowed
    int index_;
    bool dxf_ = false;                 // the edited set was made from a DXF layer
};
