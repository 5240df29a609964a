#pragma once
// The export dialogs: each collects an output file and a few options, checks them and calls one
// export of the kernel, which writes the file (through a temporary that replaces the target only
// when complete) and reports its progress into the dialog's status area.  They share one frame:
// output file with Browse, status lines and progress, Export, Cancel (of a running export) and
// Done.  Each dialog is modal and lives for one run on the stack of the model manager's slot.

#include "export/exportgrid.h"

#include <QDialog>
#include <QVector>

#include <memory>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QRadioButton;
class QVBoxLayout;

namespace Ui {
class ExportDlgClass;
}

namespace voduzavavedur {
class Kernel;
class ModelData;
} // namespace voduzavavedur

class ExportDlg : public QDialog {
    Q_OBJECT
public:
    ~ExportDlg() override;

protected:
    // lastDirectory (borrowed) holds the folder of the last file chosen in any file dialog.
    ExportDlg(const QString& title, const QString& failureTitle, QString* lastDirectory,
              voduzavavedur::ModelData* model, QWidget* parent);

    // The member's checks before the file-name check; false after its warning (focus set).
    virtual bool checkBeforeFileName() { return true; }
    // The member's checks after the common ones; false after its warning (focus set).
    virtual bool checkInput() { return true; }
    // The member's kernel export.
    virtual void runExport(voduzavavedur::Kernel& kernel, const QString& fileName) = 0;
    // The filter of the save dialog.
    virtual QString fileFilter() const { return QStringLiteral("Fraxo v3.0 (*.csv)"); }

    // A warning titled "Invalid entry"; focus to the field; returns false.
    bool refuse(const QString& text, QWidget* focus);
    // Where the members add their options: inside the output-file group and below it.
    QVBoxLayout* optionsLayout() const;
    QVBoxLayout* extraLayout() const;
    QCheckBox* globalCoordinatesBox() const;

    std::unique_ptr<Ui::ExportDlgClass> ui_;
    QString* lastDirectory_;           // borrowed
    voduzavavedur::ModelData* model_;  // borrowed
    bool canceled_ = false;            // read by the kernel during an export

private slots:
    void on_browseBt_clicked();
    void on_exportBt_clicked();
    void on_cancelBt_clicked();
    void on_cancelExportBt_clicked(bool);
    // The kernel's status line and progress value; the range of its progress.
    void onUpdateStatus(const QString& msg, int perc);
    void onResetProgressBar(int maximum);

private:
    void setExporting(bool exporting);
    QString failureTitle_;
};

// Histories of the run, from the start of a chosen stage or of the whole run.
class ExportHistoryDlg : public ExportDlg {
    Q_OBJECT
public:
    ExportHistoryDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent);

protected:
    void runExport(voduzavavedur::Kernel& kernel, const QString& fileName) override;

private:
    QComboBox* stagesCb_;
};

// The microseismic events recorded by the run.
class ExportMicroseismicityDlg : public ExportDlg {
    Q_OBJECT
public:
    ExportMicroseismicityDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent);

protected:
    void runExport(voduzavavedur::Kernel& kernel, const QString& fileName) override;
};

// The pre-existing joints (fluid elements): CSV with an aperture cap and a creation-time
// filter, or a fracture file.
class ExportFluidJointDlg : public ExportDlg {
    Q_OBJECT
public:
    ExportFluidJointDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent);

protected:
    bool checkInput() override;
    void runExport(voduzavavedur::Kernel& kernel, const QString& fileName) override;
    QString fileFilter() const override;

private slots:
    void on_formatCSVBt_clicked(bool checked);
    void on_fracmanFormatBt_clicked(bool checked);

private:
    QRadioButton* fracmanFormatBt_;
    QRadioButton* formatCSVBt_;
    QGroupBox* apetureCapGb_;
    QCheckBox* useThisApertureCap_;
    QDoubleSpinBox* conductivityApertureCapDsb_;
    QGroupBox* filterByTimeGb_;
    QDoubleSpinBox* filterInitialTimeDsb_;
    QDoubleSpinBox* filterFinalTimeDsb_;
};

// What the microcrack and matrix exports share: the export grid, whose blocks the rows can be
// averaged over.
class ExportGridDlg : public ExportDlg {
    Q_OBJECT
protected:
    ExportGridDlg(const QString& title, const QString& failureTitle, QString* lastDirectory,
                  voduzavavedur::ModelData* model, QWidget* parent);
    // The multiplier check, which runs first, whether the grid is used or not.
    bool checkBeforeFileName() override;
    // The grid checks (when the grid is used); false after the warning.
    bool checkGrid();
    // Reads the grid's blocks; false when the kernel could not (it said why in the status area).
    bool readGrid(voduzavavedur::Kernel& kernel, QVector<voduzavavedur::GridCentroid>& zones);

    QGroupBox* exportGridGb_;
    QCheckBox* usesExportGridCbx_;
    QLineEdit* filenameGridEdt_;
    QDoubleSpinBox* explortGridMultilierDsb_;

private slots:
    void on_browseGridBt_clicked();
};

class ExportMicrocracksDlg : public ExportGridDlg {
    Q_OBJECT
public:
    ExportMicrocracksDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent);

protected:
    bool checkInput() override;
    void runExport(voduzavavedur::Kernel& kernel, const QString& fileName) override;
    QString fileFilter() const override;

private slots:
    void on_formatCSVBt_clicked(bool checked);
    void on_fracmanFormatBt_clicked(bool checked);
    void on_usesExportGridCbx_clicked(bool on);
    void on_subGridActiveChk_clicked(bool checked);

private:
    QRadioButton* fracmanFormatBt_;
    QRadioButton* formatCSVBt_;
    QCheckBox* connectedCkb_;
    QCheckBox* proppedCkb_;
    QGroupBox* apetureCapGb_;
    QCheckBox* useThisApertureCap_;
    QDoubleSpinBox* conductivityApertureCapDsb_;
    QCheckBox* useQuotesInTextChk_;
    QCheckBox* includeNaturalFracturesCbx_;
    QCheckBox* includeOpenFracturesCbx_;
    QCheckBox* subGridActiveChk_;
    QLabel* connectivityThresholdLbl_;
    QDoubleSpinBox* connectivityThresholdDsb_;
};

class ExportMatrixDlg : public ExportGridDlg {
    Q_OBJECT
public:
    ExportMatrixDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent);

protected:
    bool checkInput() override;
    void runExport(voduzavavedur::Kernel& kernel, const QString& fileName) override;

private slots:
    void on_usesExportGridCbx_clicked(bool on);
};
