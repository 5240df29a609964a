#pragma once
// The tables of the properties a study varies: rock materials, fluids and in-situ stresses.
// Their lists belong to the study's set-up and follow the model: a table never adds, deletes
// or clones a record, and each populate first brings its list up to date with the model.
// Rows show the active flag, the name and the standard deviations; a double-click opens the
// record in its dialog on a copy that replaces the record only when accepted.

#include "guiitem.h"

#include <QDialog>
#include <QObject>

#include <memory>

class QComboBox;
class QDoubleValidator;
class QLineEdit;
class QStandardItem;

namespace Ui {
class ParamMaterialsDlgClass;
class ParamFluidDlgClass;
class ParamStressDlgClass;
} // namespace Ui

namespace voduzavavedur {
class Distribution;
class ParamFluid;
class ParamMaterial;
class ParamStress;
class ParametricStudyData;
} // namespace voduzavavedur

// One varied property in a record dialog: the mean shown read-only, the standard deviation
// checked by its validator, and the distribution chosen from the model's table.
struct DistributionFields {
    QLineEdit* mean;
    QLineEdit* stdDev;
    QComboBox* distribution;
    QString name;       // the field's name in the refusal
    double top;         // validator range is 0 .. top
    int decimals;
    QDoubleValidator* meanValidator = nullptr;    // child of mean
    QDoubleValidator* stdDevValidator = nullptr;  // child of stdDev
};

// What the rock and fluid dialogs share: validators, loading and the ordered checks.
class ParamRecordDlg : public QDialog {
    Q_OBJECT
public:
    using QDialog::QDialog;

protected:
    // Attaches the validators and fills the fields from the distributions (same order).
    void loadFields(const voduzavavedur::ModelData& model, const QList<const voduzavavedur::Distribution*>& values);
    // Writes value and deviation into the row's fields in the row's number format.
    void showValues(DistributionFields& row, double value, double stdDev);
    // The first standard deviation its validator refuses is reported and focused: false.
    bool checkFields();
    // Stores deviations and distribution names into the distributions (same order).
    void storeFields(const QList<voduzavavedur::Distribution*>& values) const;

    QList<DistributionFields> rows_;
};

class ParamRockDlg : public ParamRecordDlg {
    Q_OBJECT
public:
    // Edits record (borrowed, the table's copy); row is kept for the caller.
    ParamRockDlg(int row, voduzavavedur::ParamMaterial* record, voduzavavedur::ModelData* model, bool fieldUnits,
                 QWidget* parent = nullptr);
    ~ParamRockDlg() override;
    Ui::ParamMaterialsDlgClass& form() const { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_resetBt_clicked();

private:
    std::unique_ptr<Ui::ParamMaterialsDlgClass> ui_;
    int row_;
    voduzavavedur::ParamMaterial* record_;
    voduzavavedur::ModelData* model_;
};

class ParamFluidDlg : public ParamRecordDlg {
    Q_OBJECT
public:
    ParamFluidDlg(int row, voduzavavedur::ParamFluid* record, voduzavavedur::ModelData* model, bool fieldUnits,
                  QWidget* parent = nullptr);
    ~ParamFluidDlg() override;
    Ui::ParamFluidDlgClass& form() const { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_resetBt_clicked();

private:
    std::unique_ptr<Ui::ParamFluidDlgClass> ui_;
    int row_;
    voduzavavedur::ParamFluid* record_;
    voduzavavedur::ModelData* model_;
};

// The varied in-situ stress of the main rock or of one seam: one distribution name for all its
// values, the deviations of the three magnitudes, the gradients, and a varied orientation of
// one principal stress with the roll given for another.
class ParamStressDlg : public QDialog {
    Q_OBJECT
public:
    // Edits record (borrowed, the table's copy); row 0 is the main rock, row n the n-th seam.
    ParamStressDlg(int row, voduzavavedur::ParamStress* record, voduzavavedur::ModelData* model, bool fieldUnits,
                   QWidget* parent = nullptr);
    ~ParamStressDlg() override;
    Ui::ParamStressDlgClass& form() const { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_resetBt_clicked();
    void on_orientationSigma1DipRb_toggled(bool on);
    void on_orientationSigma2DipRb_toggled(bool on);
    void on_orientationSigma3DipRb_toggled(bool on);

private:
    void loadRecord();
    // The roll is never given for the component the orientation is applied to.
    void orientationChosen(int component);

    std::unique_ptr<Ui::ParamStressDlgClass> ui_;
    int row_;
    voduzavavedur::ParamStress* record_;
    voduzavavedur::ModelData* model_;
    QDoubleValidator* validators_[3] = {};  // children of the deviation fields
};

// The common part of the three tables: no add, delete or clone.
class ParamTableItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    ParamTableItem(voduzavavedur::ParametricStudyData* study, voduzavavedur::ModelData* model, bool fieldUnits,
                   QObject* parent);
    void add() override {}
    void deleteSelectedRows() override {}
    void cloneSelectedRows() override {}

public slots:
    void editRow(const QModelIndex& index) override = 0;

protected:
    // Replaces row r by cells: the new row is inserted at r and the old one removed below it.
    void replaceRow(int r, const QList<QStandardItem*>& cells);
    // Widens every column that is too narrow for its numbers, so that no cell wraps.
    void fitColumns();
    voduzavavedur::ParametricStudyData* study_;  // borrowed
};

class ParamRockGuiItem : public ParamTableItem {
    Q_OBJECT
public:
    using ParamTableItem::ParamTableItem;
    void setView(QWidget* view) override;
    // Brings the material list up to date with the model (which throws for a material the
    // rock table lacks), then appends one row per record.
    void populate() override;
public slots:
    void editRow(const QModelIndex& index) override;
private:
    QList<QStandardItem*> rowOf(const voduzavavedur::ParamMaterial& record) const;
};

class ParamFluidGuiItem : public ParamTableItem {
    Q_OBJECT
public:
    using ParamTableItem::ParamTableItem;
    void setView(QWidget* view) override;
    void populate() override;
public slots:
    void editRow(const QModelIndex& index) override;
private:
    QList<QStandardItem*> rowOf(const voduzavavedur::ParamFluid& record) const;
};

// Lists the stress records: the main rock, then one per seam.
class ParamStressGuiItem : public ParamTableItem {
    Q_OBJECT
public:
    using ParamTableItem::ParamTableItem;
    void setView(QWidget* view) override;
    void populate() override;
public slots:
    void editRow(const QModelIndex& index) override;
private:
    QList<QStandardItem*> rowOf(const voduzavavedur::ParamStress& record) const;
};
