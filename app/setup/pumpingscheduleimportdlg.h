#pragma once
// A new pumping schedule from a text table that is pasted, read from a file or dropped: the
// user drags role labels onto the column pane in the order of the text's columns, and each
// line becomes one row of the schedule.  Times, rates, volumes and proppant concentrations
// can be converted between oil-field and SI units while the text is read; a missing pump
// time or fluid volume is derived from the other columns.  The whole text is checked before
// anything is taken: a value that is no number in a numeric column is reported with its line
// and nothing of that text is imported.

#include <QDialog>

#include <memory>

namespace Ui {
class PumpingScheduleImportDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct PumpingSchedule;
} // namespace voduzavavedur
class QStandardItemModel;

class PumpingScheduleImportDlg : public QDialog {
    Q_OBJECT
public:
    // record: the caller's new schedule (borrowed); the rows are added to it while pasting,
    // the name on Save.  The unit flag changes nothing: captions and conversions are the same.
    PumpingScheduleImportDlg(voduzavavedur::ModelData* model, voduzavavedur::PumpingSchedule* record, bool fieldUnits,
                             QWidget* parent);
    ~PumpingScheduleImportDlg() override;

    Ui::PumpingScheduleImportDlgClass& form() { return *ui_; }
    // Imports the text as Paste does with the clipboard's text.
    void pasteText(const QString& text);

public slots:
    // Puts the file's text on the clipboard, then pastes.
    void readFileToClipboard(const QString& filename);

private slots:
    void on_cancelBt_clicked();
    void on_saveBt_clicked();
    void on_importBt_clicked();
    void on_pasteBt_clicked();
    void on_resetBt_clicked();

private:
    bool rolesPlaced();

    std::unique_ptr<Ui::PumpingScheduleImportDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    voduzavavedur::PumpingSchedule* record_;
    bool fieldUnits_;
    QStandardItemModel* rows_;  // child of the column pane
};
