#pragma once
// The boreholes of the model on the set-up page, one row a borehole in list order.  Adds,
// edits, deletes and clones boreholes in the model's list; the borehole dialog checks and
// writes an edited record.  Whether a simulation model exists is asked when a dialog opens:
// while one exists the dialogs lock the geometry.

#include "guiitem.h"

#include "zvboreholedlg.h"

#include <QObject>

class ZvBoreholeGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    ZvBoreholeGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~ZvBoreholeGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The five read-only cells of a borehole's row.
    static QList<QStandardItem*> recordRow(const voduzavavedur::ZvBorehole& borehole);
    // Appends the row of a borehole that the caller has already put into the model's list.
    void appendRecordRow(const voduzavavedur::ZvBorehole& borehole);

    // The kernel unless replaced (the page passes its own question on).
    RunningModelLink runningModel = RunningModelLink::kernel();

public slots:
    void editRow(const QModelIndex& index) override;

private:
    bool geometryEditable() const { return !(runningModel.exists && runningModel.exists()); }
};
