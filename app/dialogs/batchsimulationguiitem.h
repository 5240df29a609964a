#pragma once
// The table of batch steps in the batch steps dialog: one read-only row per step of the model
// manager's batch list.  The table keeps no copy of the steps; every operation (add, edit,
// clone, delete, the three moves) works on the batch list and then rebuilds the rows it
// touched.  A double click edits a step in the step dialog.  Like every table of the program it
// is a GuiItem, whose model, view and unit flag it uses.

#include "setup/setuppageswitches.h"
#include "setup/guiitem.h"

#include <QDateTime>
#include <QModelIndex>
#include <QObject>
#include <QStringList>

#include <vector>

class QStandardItemModel;
class QTableView;

namespace voduzavavedur {
class ModelData;
struct BatchSimulation;
struct BatchSimulationData;
} // namespace voduzavavedur

class BatchSimulationGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    BatchSimulationGuiItem(voduzavavedur::ModelData* model, voduzavavedur::BatchSimulation* batch, bool fieldUnits,
                           bool matrixFlow, QObject* parent);

    // Builds the headers (the time header from fieldUnits at this moment) and column widths on
    // the table view.
    void setView(QWidget* view) override;
    // Appends one row per step, in list order, without clearing first.
    void populate() override;
    // Where the step dialog reads the set-up page's switches each time it opens.
    void setSetupPageSource(SetupPageSource source) { setupPage_ = std::move(source); }
    void setFlags(bool fieldUnits, bool matrixFlow) {
        setFieldUnits(fieldUnits);
        matrixFlow_ = matrixFlow;
    }

    // Opens the step dialog on a new step; appends it when the dialog is accepted.
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    void moveUp();
    void moveDown();
    // Moves the block from the lowest to the highest selected row before the target-th (from 1)
    // of the remaining steps.
    void moveTo(int target);
    void showDuration();
    // Rows selected over their whole width, ascending and each once.
    std::vector<int> selectedStepRows() const;

    // The local date and time of a start or end text of a batch step ("ddd MMMM d, yy h:m:s ap");
    // invalid, after a warning box, when the text does not parse.
    static QDateTime parseDateTime(const QString& text);
    // The cell texts of a step's row.
    QStringList rowTexts(const voduzavavedur::BatchSimulationData& step) const;

    QStandardItemModel* itemModel() const { return itemModel_; }

public slots:
    // Opens the step of the index's row in the step dialog; an accepted step is written back.
    void editRow(const QModelIndex& index) override;

signals:
    void noOfItemChanged(int count);
    // The batch list may have changed: a step was added, saved from the step dialog, cloned,
    // deleted or moved.
    void stepsEdited();

private:
    void appendRow(const voduzavavedur::BatchSimulationData& step);
    void setRow(int row, const voduzavavedur::BatchSimulationData& step);
    void selectRow(int row);
    int count() const;

    voduzavavedur::BatchSimulation* batch_;  // borrowed
    bool matrixFlow_;
    SetupPageSource setupPage_;
    QStandardItemModel* itemModel_ = nullptr;  // the view's model, owned by the view
};
