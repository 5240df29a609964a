#pragma once
// The rock materials of the model, one row a material with its main properties; adds, edits,
// deletes and clones materials in the model's rock table through the material dialog.  When
// it goes away after having changed the table it says so once, so that the set-up page can
// refill its choice of materials.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct RockProperty;
}

class EditRockGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    EditRockGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    // Emits materialPropertyChanged once when the rock table was changed.
    ~EditRockGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // Appends the row of a material that the caller has already put into the rock table.
    void appendRecordRow(const voduzavavedur::RockProperty& rock);
    bool modified() const { return modified_; }

signals:
    void materialPropertyChanged();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::RockProperty& rock) const;
    // Remembers the change for the notice and marks the dataset changed.
    void noteChanged();

    bool modified_ = false;
};
