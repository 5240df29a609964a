#pragma once
// The guarded start of every plot-item build that reads the running model, and what items share
// to follow it.  A build runs on the GUI thread while the page holds a ModelReadClaim (the model
// runs on the kernel's thread, which waits between steps while a page reads); the model's own
// access flag (IGlobal::allowGuiAcess, false while the solver rebuilds its data) is asked before
// the loop and before every element, and the pass ends quietly at the first refusal.

#include "plendor005_64/modelreadguard.h"

#include <QColor>
#include <QObject>
#include <QString>

namespace didodave {
class PlotItem;
}

namespace voduzavavedur {
class IFJointContainer;
class IGlobal;
class IGrid;
class IHistoryContainer;
class ModelData;
class Kernel;
struct MaterialRecord;
}

namespace plotitems {

// Display conversions shared by the items.
constexpr double kFeetPerMetre = 3.280839895013123;
constexpr double kPsiPerPascal = 1.0 / 6894.757293168361;
constexpr double kLbfPerNewton = 0.2248089;
constexpr double kLbPerFt3PerKgPerM3 = 0.062427961;
constexpr double kMilliDarcyPerM2 = 1.013249966e15;

struct ModelRead {
    const voduzavavedur::ModelData* data = nullptr;  // the model description
    const voduzavavedur::IGlobal* global = nullptr;  // the running model
    bool fieldUnits = false;                          // the description's oil-field switch

    // Steps of every build: the description (null: nothing to draw), its units switch, the
    // running model (none: nothing) and its access flag.  True when the item may read.
    bool begin();
    // Before every element: false when the model's data are being rebuilt (end the pass).
    bool allowed() const;
    // A length in metres as the display shows it (feet with the switch).
    double length(double metres) const { return fieldUnits ? metres * kFeetPerMetre : metres; }
    // Picks the label of the unit system in force.
    QString unit(const QString& si, const QString& field) const { return fieldUnits ? field : si; }
};

// The program's read guard: plot pages read the running model between the kernel thread's
// steps (the thread that runs the model holds it as writer for the whole run).  Constructing
// one installs it for the program; it uninstalls itself when destroyed.
class KernelModelReadGuard : public didodave::ModelReadGuard {
public:
    KernelModelReadGuard();
    bool tryAcquire(int timeoutMs) override;
    void release() override;
};

// Parts of the running model that IGlobal does not offer; null without a model or the part.
// The fracture fluid network.
const voduzavavedur::IFJointContainer* fluidNetwork(const voduzavavedur::IGlobal* global);
// The regular grid of zones over which the model averages its results.
const voduzavavedur::IGrid* exportGrid(const voduzavavedur::IGlobal* global);
// The history records.
const voduzavavedur::IHistoryContainer* historyRecords(const voduzavavedur::IGlobal* global);
// The rock material of index (a node's material index) as the running model holds it, in SI
// units whatever the description's unit switch shows; null for an index outside its table.
const voduzavavedur::MaterialRecord* runningMaterial(const voduzavavedur::IGlobal* global, int index);

// The kernel singleton, or null.
voduzavavedur::Kernel* kernel();
// The model description the kernel holds, or null.
const voduzavavedur::ModelData* modelData();

// Connects the kernel's updatePlot (and with sketch also updateSketch) to the item's
// regeneration; nothing when no kernel exists.
void followKernel(didodave::PlotItem* item, bool sketch = false);

// The program-wide group colours: an item whose user changes the colour of a group (cluster,
// stage) calls setGroupColor; every item showing group colours follows groupColorChanged.  The
// main window stores the colours in the model description.
class GroupColors : public QObject {
    Q_OBJECT
public:
    static GroupColors& instance();
    void setGroupColor(const QColor& color, const QString& name) { emit groupColorChanged(color, name); }
    // Another dataset replaced the description: its clusters and stages are the groups now.
    void announceNewDataset() { emit datasetReplaced(); }

signals:
    void groupColorChanged(QColor color, QString name);
    void datasetReplaced();
};

} // namespace plotitems
