#pragma once
// The well trajectories of the model on the set-up page, one row a trajectory in name order.
// Adds, edits, deletes and clones trajectories in the model's map and builds selected
// trajectories into boreholes with their clusters, histories, joints and resolution domains.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct WellGeometry;
} // namespace voduzavavedur

class EditWellGeometryItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    EditWellGeometryItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    // Emits wellGeometryPropertyChanged when a trajectory was changed.
    ~EditWellGeometryItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // Appends the row of a trajectory that the caller has already put into the model's map.
    void appendRecordRow(const voduzavavedur::WellGeometry& well);
    // Builds a copy of each fully selected trajectory, highest row first, with the options the
    // build dialog asks for; the stored trajectories are not changed.
    void buildSelected();
    bool trajectoriesChanged() const { return changed_; }

signals:
    void wellGeometryPropertyChanged();
    // At the end of a build run that built at least one borehole.
    void updateZvPage();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::WellGeometry& well) const;
    void markChanged();

    bool changed_ = false;
};

// Display name of a domain shape code: "Retangular", "Cylinder", "Triangular", else empty.
QString shapeName(const int& shape);

// Drops the joint sets, histories and resolution domains that trajectory builds made, keeping
// the order of the others.
void removeWellTrajectoryBuiltData(voduzavavedur::ModelData* model);
