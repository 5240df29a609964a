#pragma once
// The "Conductivity Curve Dialog": one conductivity curve of a proppant (its concentration and
// its stress-conductivity points), or the first curve of a new proppant whose name the user
// types.  The points are edited on the curve at once, so callers hand the dialog a copy or a
// new curve and keep it only on an accepted result; the concentration is written on OK.

#include <QDialog>

#include <memory>

namespace Ui {
class ConductivityCurveItemDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct ConductivityCurve;
} // namespace voduzavavedur
class StressConductivityItem;

class ConductivityCurveItemDlg : public QDialog {
    Q_OBJECT
public:
    // nameLocked: a curve of an existing proppant; otherwise the name of a new proppant is typed.
    ConductivityCurveItemDlg(const QString& proppantName, bool nameLocked, voduzavavedur::ModelData* model,
                             voduzavavedur::ConductivityCurve* curve, bool fieldUnits, QWidget* parent);
    ~ConductivityCurveItemDlg() override;

    QString proppantName() const;
    Ui::ConductivityCurveItemDlgClass& form() { return *ui_; }
    StressConductivityItem* points() const { return points_; }

private slots:
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    void on_importBt_clicked();
    void on_pasteBt_clicked();
    void on_addBt_clicked();
    void on_deleteBt_clicked();
    void on_cloneBt_clicked();

private:
    std::unique_ptr<Ui::ConductivityCurveItemDlgClass> ui_;
    voduzavavedur::ModelData* model_;           // borrowed
    voduzavavedur::ConductivityCurve* curve_;   // borrowed
    StressConductivityItem* points_;            // a child of the dialog
};
