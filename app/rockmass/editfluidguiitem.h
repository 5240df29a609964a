#pragma once
// The fluids of the model, one row a fluid with its main properties; adds, edits, deletes and
// clones fluids in the model's fluid table through the fluid dialog.  When it goes away after
// having changed the table it says so once, so that the set-up page can refill its fluid
// choices.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct FluidProperty;
}

class EditFluidGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    EditFluidGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    // Emits fluidPropertyChanged once when the fluid table was changed.
    ~EditFluidGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    bool modified() const { return modified_; }

signals:
    void fluidPropertyChanged();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::FluidProperty& fluid) const;
    // Remembers the change for the notice and marks the dataset changed.
    void noteChanged();
    void appendRecordRow(const voduzavavedur::FluidProperty& fluid);

    bool modified_ = false;
};
