#pragma once
// The depletion domains of the model on the set-up page, one row per domain in list order;
// adds and edits them through the depletion-domain dialog, deletes and clones them.  Only the
// model's own list changes: simulation sequences hold no copies of depletion domains.

#include "guiitem.h"

#include <QObject>

#include <functional>

namespace voduzavavedur {
struct DepletionSpecification;
}

class DepletionSpecGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    DepletionSpecGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~DepletionSpecGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // How the table learns whether the solver holds a model; while it does the dialog cannot
    // save.  Without it, the kernel of the program is asked.
    void setModelRunning(std::function<bool()> running) { modelRunning_ = std::move(running); }

public slots:
    void editRow(const QModelIndex& idx) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::DepletionSpecification& domain) const;
    bool noModel() const;

    std::function<bool()> modelRunning_;
};
