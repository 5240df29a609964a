#pragma once
// The stage designs of the model, one row a design in name order: adds, edits, deletes and
// clones designs in the model's map, and imports the designs of another dataset.  Deleting a
// design also removes the trajectory stages that use it.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct StageDesign;
}

class StageItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    StageItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    void appendRecordRow(const voduzavavedur::StageDesign& design);
    // Asks for a dataset file and adds its stage designs; a name the model holds already is
    // stored as a clone name.  Nothing is added from a file that does not read cleanly.
    void importStageDesigns();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> recordRow(const voduzavavedur::StageDesign& design) const;
};
