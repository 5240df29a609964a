#pragma once
// The conductivity curves of one proppant, one row per curve with its concentration and its
// points.  The host dialog points the table at a proppant's curve list and refreshes it; with
// no proppant chosen every operation does nothing.  Each change is announced by dataChanged.

#include "guiitem.h"

#include <QObject>
#include <QVector>

namespace voduzavavedur {
struct ConductivityCurve;
}

class ConductivityCurvesItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    ConductivityCurvesItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~ConductivityCurvesItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The curve list shown (borrowed from the model's table; null for none) and its proppant.
    QVector<voduzavavedur::ConductivityCurve>* curves = nullptr;
    QString proppant;

signals:
    void dataChanged(bool changed);

public slots:
    void editRow(const QModelIndex& index) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::ConductivityCurve& curve) const;
};
