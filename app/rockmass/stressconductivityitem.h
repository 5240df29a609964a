#pragma once
// The points of one proppant conductivity curve, one row per (stress, conductivity) pair in
// entry order.  Every operation changes the curve's points at once; the curve dialog decides
// whether the curve is kept.  Whole lists of points come from the clipboard or a text file:
// one point a line, stress then conductivity, separated by a tab, a comma or a semicolon.

#include "guiitem.h"

#include <QObject>

namespace voduzavavedur {
struct ConductivityCurve;
}

class StressConductivityItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    StressConductivityItem(voduzavavedur::ModelData* model, voduzavavedur::ConductivityCurve* curve, bool fieldUnits,
                           QObject* parent);
    ~StressConductivityItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    // Asks for a text file, puts its text on the clipboard and pastes it.
    void importFile();

public slots:
    void editRow(const QModelIndex& index) override;
    // Appends the points of the clipboard's text; a line with other than two fields is
    // reported (the last line silently dropped), and the user may go on or stop.
    void paste();

private:
    QList<QStandardItem*> rowCells(const QPair<double, double>& point) const;
    void append(const QPair<double, double>& point);

    voduzavavedur::ConductivityCurve* curve_;  // borrowed
};
