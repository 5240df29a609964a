#pragma once
// The cluster designs of the model, one row a design; adds, edits, deletes and clones designs
// in the model's map.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct ClusterDesign;
}

class EditClusterDesignItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    EditClusterDesignItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    // Emits clusterDesignPropertyChanged when a design was changed.  Every change marks the
    // dataset changed as it is made.
    ~EditClusterDesignItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The nine read-only cells of a design's row.
    static QList<QStandardItem*> recordRow(const voduzavavedur::ClusterDesign& design);
    // Appends the row of a design that the caller has already put into the model's map.
    void appendRecordRow(const voduzavavedur::ClusterDesign& design);
    bool designsChanged() const { return changed_; }

signals:
    void clusterDesignPropertyChanged();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    void noteChanged();

    bool changed_ = false;
};
