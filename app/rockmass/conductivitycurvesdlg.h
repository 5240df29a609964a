#pragma once
// The proppant conductivity dialog: the proppants of the model's conductivity-curve table on
// the left, the curves of the chosen proppant on the right, and a button that adds a proppant
// with its first curve.  When it goes away after a change it tells the parent's
// onPermFunctionConductivityCurvesChanged() slot, when the parent has one.

#include <QDialog>

#include <memory>

namespace Ui {
class ConductivityCurvesDlgClass;
}
namespace voduzavavedur {
class ModelData;
}
class ConductivityCurvesItem;
class QTreeWidgetItem;

class ConductivityCurvesDlg : public QDialog {
    Q_OBJECT
public:
    ConductivityCurvesDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent);
    // Emits permFunctionConductivityCurvesChanged when the curves changed.
    ~ConductivityCurvesDlg() override;

    Ui::ConductivityCurvesDlgClass& form() { return *ui_; }
    ConductivityCurvesItem* table() const { return item_; }
    bool dataChanged() const { return changed_; }

signals:
    void permFunctionConductivityCurvesChanged();

public slots:
    void setDataChanged(bool changed) { changed_ = changed_ || changed; }

private slots:
    void on_proppantTree_itemClicked(QTreeWidgetItem* item, int column);
    void on_addProppantBt_clicked();
    void on_addBt_clicked();
    void on_deleteBt_clicked();
    void on_cloneBt_clicked();
    void on_okButton_clicked();

private:
    // Points the table at the named proppant and selects it in the list.
    void showProppant(const QString& name);

    std::unique_ptr<Ui::ConductivityCurvesDlgClass> ui_;
    voduzavavedur::ModelData* model_;        // borrowed
    bool fieldUnits_;
    ConductivityCurvesItem* item_ = nullptr;  // owned
    bool changed_ = false;
};
