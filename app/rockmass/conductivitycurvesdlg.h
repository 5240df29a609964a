#pragma once
// The proppant conductivity dialog: the proppants of the model's conductivity-curve table in a
// tree on the left, the curves of the current proppant on the right.  Proppants are added,
// deleted, cloned, renamed (double click) and imported from another dataset; curves are
// added, deleted and cloned.  Every change goes into the model at once.  When the dialog goes
// away after a change it tells the parent's onPermFunctionConductivityCurvesChanged() slot,
// when the parent has one.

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
    // A change of the curves is remembered for the notice and marks the dataset changed.
    void setDataChanged(bool changed);

private slots:
    void on_okButton_clicked();
    void on_cloneBt_clicked();
    void on_deleteBt_clicked();
    void on_addBt_clicked();
    void on_importBt_clicked();
    void on_cloneProppantBt_clicked();
    void on_deleteProppantBt_clicked();
    void on_addProppantBt_clicked();

private:
    // The tree's signals, connected by the constructor (their names match no widget).
    void on_condCurvesTreeItemClicked(QTreeWidgetItem* item, int column);
    void on_condCurvesTreeItemDoubleClicked(QTreeWidgetItem* item, int column);
    // Points the table at the named proppant's curves and refreshes it.
    void showProppant(const QString& name);
    // Makes the entry current and shows its proppant.
    void makeCurrent(QTreeWidgetItem* entry);
    // The curve buttons work only while the model holds a proppant.
    void enableCurveButtons();

    std::unique_ptr<Ui::ConductivityCurvesDlgClass> ui_;
    voduzavavedur::ModelData* model_;        // borrowed
    bool fieldUnits_;
    ConductivityCurvesItem* item_ = nullptr;  // owned
    bool changed_ = false;
};
