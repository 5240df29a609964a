#pragma once
// A tab of the set-up page that holds one record table with its Add, Delete and Clone buttons.
// The table is made anew when the page's unit switch changes, so that its headers name the
// units in force, and refreshed whenever the model description is reloaded.  The rock-mass
// tabs are the joint sets ("Joints") and the seams ("Seam"), which share the Features page's
// buttons, the depletion domains (at the foot of the Fluid page) and the resolution domains
// ("Resolution", with the Nest and Perf. Tunnels buttons).

#include "resolutionspecguiitem.h"

#include <QWidget>

#include <functional>

namespace voduzavavedur {
class ModelData;
}
class GuiItem;
class QPushButton;
class QTableView;
class ZvGui;

class FeatureTab : public QWidget {
    Q_OBJECT
public:
    // Makes the table item (a QObject that is also a GuiItem) for the model and unit flag.
    using Factory = std::function<QObject*(voduzavavedur::ModelData* model, bool fieldUnits)>;

    // Buttons that a tab shares with others, and that its host connects: the tab makes none.
    struct SharedButtons {
        QPushButton* add = nullptr;
        QPushButton* remove = nullptr;
        QPushButton* clone = nullptr;
    };

    // prefix names the widgets: prefix + "TableView", "AddBt", "DeleteBt", "CloneBt".  With
    // buttonsGroup the tab's buttons stand in an untitled group box of that name; with shared
    // buttons the tab has no buttons of its own.
    FeatureTab(const QString& prefix, Factory factory, voduzavavedur::ModelData* model, bool fieldUnits,
               QWidget* parent, const QString& buttonsGroup = QString(), const SharedButtons* shared = nullptr);
    ~FeatureTab() override;

    // Puts the table on the set-up page and has it follow the page's unit switch: as a tab with
    // the given title at index of `where` when that is a tab widget, else in a group box with
    // the title at the foot of the page `where`.
    static FeatureTab* install(ZvGui* page, const QString& title, const QString& prefix, Factory factory,
                               voduzavavedur::ModelData* model, QWidget* where, int index = -1,
                               const QString& buttonsGroup = QString(), const SharedButtons* shared = nullptr);

    GuiItem* table() const { return table_; }
    template <typename T>
    T* tableAs() const {
        return qobject_cast<T*>(item_);
    }
    QTableView* view() const { return view_; }
    QPushButton* addButton() const { return add_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cloneButton() const { return clone_; }
    // A further button after Clone, named prefix + name, that runs action (a tab with buttons of
    // its own only).
    QPushButton* addActionButton(const QString& text, const char* name, std::function<void()> action);

public slots:
    // Rows rebuilt from the model description.
    void refresh();
    // The table made anew with the headers of the unit system.
    void reload(bool fieldUnits);

private:
    Factory factory_;
    voduzavavedur::ModelData* model_;  // borrowed
    QObject* item_ = nullptr;          // owned
    GuiItem* table_ = nullptr;         // the GuiItem part of item_
    QTableView* view_;
    QPushButton* add_;
    QPushButton* delete_;
    QPushButton* clone_;
    QString prefix_;
};

// Adds the joint-set, seam, resolution-domain and depletion-domain tabs to the set-up page and
// returns them as joint sets, depletion domains, resolution domains, seams; the resolution-domain
// table keeps the batch steps' copies through batchCopies.
QList<FeatureTab*> installRockMassTabs(ZvGui* page, voduzavavedur::ModelData* model,
                                       const BatchDomainCopies& batchCopies);
