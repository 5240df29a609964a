#pragma once
// The FRACMAN fracture sets a study varies: a table of label, file and description, and the
// dialog of one set with its joint properties, the overrides of values read from the file
// and its placement.  Each realisation installs one set of the list, drawn at random.

#include "guiitem.h"

#include <QDialog>
#include <QObject>

#include <memory>

namespace Ui {
class ParamDfnDlgClass;
}
namespace voduzavavedur {
class ParamDfn;
class ParametricStudyData;
} // namespace voduzavavedur

class ParamDfnDlg : public QDialog {
    Q_OBJECT
public:
    // Edits record (borrowed, the table's copy); the file browser starts in datasetPath's folder.
    ParamDfnDlg(voduzavavedur::ParamDfn* record, voduzavavedur::ModelData* model, const QString& datasetPath,
                bool fieldUnits, QWidget* parent = nullptr);
    ~ParamDfnDlg() override;
    Ui::ParamDfnDlgClass& form() const { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();
    void on_descriptionCb_currentIndexChanged(int index);
    void on_browseBt_clicked();

private:
    std::unique_ptr<Ui::ParamDfnDlgClass> ui_;
    voduzavavedur::ParamDfn* record_;
    voduzavavedur::ModelData* model_;
    QString datasetPath_;
};

class ParamDfnGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    ParamDfnGuiItem(voduzavavedur::ParametricStudyData* study, voduzavavedur::ModelData* model,
                    const QString& datasetPath, bool fieldUnits, QObject* parent);
    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowOf(const voduzavavedur::ParamDfn& record) const;

    voduzavavedur::ParametricStudyData* study_;  // borrowed
    QString datasetPath_;
};
