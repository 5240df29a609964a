#pragma once
// The injection-rate schedule of one borehole inside the borehole dialog, one row an
// interval in schedule order.  The item works on its own copy of the rows, which the borehole
// dialog fills when it opens and takes back on Save; rows can be moved up and down.

#include "guiitem.h"

#include "modeldata/boreholes.h"

#include <QObject>

#include <vector>

class InjectionRateHistGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    InjectionRateHistGuiItem(bool geometryEditable, voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~InjectionRateHistGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    // Move the highest fully selected row one place up or down and keep it selected.
    void moveUp();
    void moveDown();

    // The seven read-only cells of a row.
    static QList<QStandardItem*> recordRow(const voduzavavedur::InjectionRate& rate);

    std::vector<voduzavavedur::InjectionRate> rows;
    // The borehole being edited (the dialog's working record), whose stage names the row
    // dialog offers; may stay null.
    const voduzavavedur::ZvBorehole* borehole = nullptr;

public slots:
    void editRow(const QModelIndex& index) override;

private:
    void selectRow(int row);

    bool geometryEditable_;
};
