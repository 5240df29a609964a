#pragma once
// The resolution domains of the model on the set-up page, one row per domain in list order.
// Adds and edits them through the resolution-domain dialog, deletes and clones them, and nests
// coarser layers around one closed-volume box.  Every simulation sequence and every batch step
// holds its own copy of the list: what the table appends it appends to every copy, what it
// deletes by position it deletes from every copy at that position.

#include "guiitem.h"

#include <QObject>

#include <functional>

namespace voduzavavedur {
struct ResolutionSpecification;
}

// The batch steps' copies of the domain list, kept by the program's model manager.
struct BatchDomainCopies {
    std::function<void(const voduzavavedur::ResolutionSpecification&)> append;
    std::function<void(int index)> erase;
    // Whether any batch step applies its own domain resolutions.
    std::function<bool()> resolutionGroupActive;
};

class ResolutionSpecGuiItem : public QObject, public GuiItem {
    Q_OBJECT
public:
    ResolutionSpecGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent);
    ~ResolutionSpecGuiItem() override;

    void setView(QWidget* view) override;
    void populate() override;
    void add() override;
    void deleteSelectedRows() override;
    void cloneSelectedRows() override;
    // Builds nested layers of coarser resolution around the one selected closed-volume box.
    void nestSelected();

    void setBatchCopies(BatchDomainCopies copies) { batch_ = std::move(copies); }
    void setModelRunning(std::function<bool()> running) { modelRunning_ = std::move(running); }

public slots:
    void editRow(const QModelIndex& idx) override;

private:
    QList<QStandardItem*> rowCells(const voduzavavedur::ResolutionSpecification& domain) const;
    // Appends the domain to the model's copies and its row to the table (the model's own list
    // already holds it).
    void spreadAppended(const voduzavavedur::ResolutionSpecification& domain);
    bool noModel() const;

    BatchDomainCopies batch_;
    std::function<bool()> modelRunning_;
};
