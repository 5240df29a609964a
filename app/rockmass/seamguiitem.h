#pragma once
// The seams of the model on the set-up page, one row per seam of the model's list in list
// order.  Seams are added and edited in the seam dialog, deleted unless a stimulated-area
// history still names them, and cloned.  After a change the set-up page's sub-lattice switch is
// offered only while no flat joint model is in use.

#include "guiitem.h"

#include <QObject>

#include <functional>

namespace voduzavavedur {
class Seam;
}

class SeamGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    SeamGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~SeamGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;

    // The cells of one seam's row.
    QList<QStandardItem*> seamRow(const voduzavavedur::Seam& seam) const;
    // Disables the page's "Sub-lattice Active" switch while its flat-joint switch is checked or
    // a seam uses the flat joint model, else enables it; nothing without a page.
    void updateSubGridAvailability(QWidget* page) const;
    // How the table learns whether the solver runs a model; while one runs the dialog cannot
    // save.  Without it, the kernel of the program is asked.
    void setModelRunning(std::function<bool()> running) { modelRunning_ = std::move(running); }

public slots:
    void editRow(const QModelIndex& index) override;

private:
    bool maySave() const;
    QWidget* page() const;

    std::function<bool()> modelRunning_;
};
