#pragma once
// The simulation sequences of the model and their templates:
//  - SimSequenceItem: the model's ordered list of sequences on the set-up page; a new
//    sequence starts from a template chosen in SimSequenceSelectionDlg; rows move up and down.
//  - SimSequenceIResourcetem: the model's named sequence templates (resources), shown by
//    SimSeqResourcesItemsDlg, which also imports templates from another dataset.
// Each record is edited in its dialog on a copy that is kept only when the dialog saves.

#include "guiitem.h"

#include <QDialog>
#include <QObject>

#include <memory>

namespace Ui {
class SimSequenceSelectionDlg;
class SimSeqResourcesItemsDlgClass;
} // namespace Ui
namespace voduzavavedur {
struct SimSequence;
}
class QStandardItem;

// The defaults of a new sequence: the model's resolution domains and a relaxation grid
// factor that makes the interpolation grid as coarse as the model's grid edge.
void prepareNewSequence(const voduzavavedur::ModelData& model, voduzavavedur::SimSequence& sequence);

class SimSequenceItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    SimSequenceItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    // Emits simSequencePropertyChanged when a sequence was added, edited or deleted.
    ~SimSequenceItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    void moveUp();
    void moveDown();

    bool sequencesChanged = false;
    QWidget* moveUpBt = nullptr;    // the page's button, not owned
    QWidget* moveDownBt = nullptr;  // likewise

signals:
    void simSequencePropertyChanged();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::SimSequence& sequence) const;
    void enableMoves();
    void selectRow(int row);
};

class SimSequenceSelectionDlg : public QDialog {
    Q_OBJECT
public:
    SimSequenceSelectionDlg(voduzavavedur::ModelData* model, voduzavavedur::SimSequence* target, QWidget* parent);
    ~SimSequenceSelectionDlg() override;

    Ui::SimSequenceSelectionDlg& form() { return *ui_; }

private slots:
    void on_cancelBt_clicked();
    void on_okBt_clicked();

private:
    std::unique_ptr<Ui::SimSequenceSelectionDlg> ui_;
    voduzavavedur::ModelData* model_;
    voduzavavedur::SimSequence* target_;
};

class SimSequenceIResourcetem : public QObject, public GuiItem {
    Q_OBJECT
public:
    SimSequenceIResourcetem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    // Emits simSequencePropertyChanged when a template was added, edited or deleted.
    ~SimSequenceIResourcetem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    // Appends the row of a template that the caller has already stored in the model's map.
    void appendRecordRow(const voduzavavedur::SimSequence& sequence);

    bool resourcesChanged = false;

signals:
    void simSequencePropertyChanged();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::SimSequence& sequence) const;
};

class SimSeqResourcesItemsDlg : public QDialog {
    Q_OBJECT
public:
    // Without pumping schedules in the model nothing is built: a warning says so and
    // hasPumpingSchedules is false, and the caller does not show the dialog.
    SimSeqResourcesItemsDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent);
    ~SimSeqResourcesItemsDlg() override;

    bool hasPumpingSchedules = false;

    Ui::SimSeqResourcesItemsDlgClass& form() { return *ui_; }
    SimSequenceIResourcetem& table() { return *item_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void on_okButton_clicked();
    void on_cloneBt_clicked();
    void on_deleteBt_clicked();
    void on_addBt_clicked();
    void on_importBt_clicked();

private:
    std::unique_ptr<Ui::SimSeqResourcesItemsDlgClass> ui_;
    voduzavavedur::ModelData* model_;
    SimSequenceIResourcetem* item_ = nullptr;  // owned
    bool fieldUnits_;
};
