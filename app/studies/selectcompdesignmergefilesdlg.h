#pragma once
// The choice of the pairs of merge files (a stage-design file and a simulation-sequence file)
// that a study merges into datasets.  It opens no file; the caller merges the pairs.

#include <QDialog>
#include <QPair>
#include <QSet>
#include <QString>

#include <memory>

class QStandardItemModel;

namespace Ui {
class SelectCompDesignMergeFilesDlg;
}

class SelectCompDesignMergeFilesDlg : public QDialog {
    Q_OBJECT

public:
    // startFolder is where the file browsers start.
    explicit SelectCompDesignMergeFilesDlg(const QString& startFolder, QWidget* parent = nullptr);
    ~SelectCompDesignMergeFilesDlg() override;

    // The pairs (stage-design file, simulation-sequence file) accepted by OK; empty otherwise.
    const QSet<QPair<QString, QString>>& mergeFilePairs() const { return mergeFilePairs_; }
    Ui::SelectCompDesignMergeFilesDlg& form() const { return *ui_; }

private slots:
    void on_saveBt_clicked();
    void on_cancelBt_clicked();
    void on_addBt_clicked();
    void on_deleteBt_clicked();
    void on_browseStageDesignFileBt_clicked();
    void on_browseSimSequenceFileBt_clicked();

private:
    std::unique_ptr<Ui::SelectCompDesignMergeFilesDlg> ui_;
    QSet<QPair<QString, QString>> mergeFilePairs_;
    QString startFolder_;
    QStandardItemModel* files_ = nullptr;  // owned by the view
};
