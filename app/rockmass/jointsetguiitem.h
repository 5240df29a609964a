#pragma once
// The joint sets of the model on the set-up page, one row per set of the model's list in list
// order, whatever its kind.  Sets made in the joint-set dialog and sets made from DXF layers
// are edited and cloned there; imported sets are only shown and deleted.  Deleting a set
// also takes its identifier out of the clusters that list it.

#include "guiitem.h"

#include <QObject>

#include <functional>

namespace voduzavavedur {
class JointSet;
}

class JointsetGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    JointsetGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~JointsetGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The cells of one set's row.
    QList<QStandardItem*> jointSetRow(const voduzavavedur::JointSet& set) const;
    // Whether the set may be edited or cloned; an imported set is refused with a warning.
    static bool mayEditOrClone(const voduzavavedur::JointSet& set);
    // How the table learns whether the solver runs a model; while one runs the dialog cannot
    // save.  Without it, the kernel of the program is asked.
    void setModelRunning(std::function<bool()> running) { modelRunning_ = std::move(running); }

public slots:
    void editRow(const QModelIndex& index) override;

private:
    bool maySave() const;

    std::function<bool()> modelRunning_;
};
