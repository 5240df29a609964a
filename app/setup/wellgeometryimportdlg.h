#pragma once
// A new well trajectory from a text table that is pasted, read from a file or dropped: the
// user drags role labels onto the column pane in the order of the text's columns, and each
// line becomes one survey station.  The whole text is checked before anything is taken: a
// value that is no number is reported with its line and nothing of that text is imported.

#include <QDialog>

#include <memory>

namespace Ui {
class WellGeometryImportDlgClass;
}
namespace voduzavavedur {
class ModelData;
struct WellGeometry;
} // namespace voduzavavedur
class QStandardItemModel;

class WellGeometryImportDlg : public QDialog {
    Q_OBJECT
public:
    WellGeometryImportDlg(voduzavavedur::ModelData* model, voduzavavedur::WellGeometry* record, bool fieldUnits,
                          QWidget* parent);
    ~WellGeometryImportDlg() override;

    Ui::WellGeometryImportDlgClass& form() { return *ui_; }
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

    std::unique_ptr<Ui::WellGeometryImportDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    voduzavavedur::WellGeometry* record_;
    QStandardItemModel* rows_;  // child of the column pane
};
