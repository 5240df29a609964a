/*
 * Hosts a record table in a page widget and rebuilds it when the unit switch is toggled. A factory
 * makes the table item, reload swaps it in, and the button and double-click handlers look up the
 * current table at the moment of use, so they outlive such swaps. install places a tab in a tab
 * widget or in a group box and connects it to the switch. installRockMassTabs uses it four times
 * and routes the shared buttons to whichever of its two feature tables is in front.
 */
#include "featuretab.h"
#include "setuppictures.h"

#include "depletionspecguiitem.h"
#include "jointsetguiitem.h"
#include "resolutionspecguiitem.h"
#include "seamguiitem.h"
#include "zvgui.h"

#include "modeldata/modeldata.h"

#include <QCheckBox>
#include <QIcon>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

FeatureTab::FeatureTab(const QString& prefix, Factory factory, voduzavavedur::ModelData* model, bool fieldUnits,
                       QWidget* parent, const QString& buttonsGroup, const SharedButtons* shared)
    : QWidget(parent), factory_(std::move(factory)), model_(model), view_(new QTableView(this)), prefix_(prefix) {
    setObjectName(prefix + QStringLiteral("Tab"));
    view_->setObjectName(prefix + QStringLiteral("TableView"));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    auto* layout = new QVBoxLayout(this);
    // Shared buttons are only remembered here and get no connection; connecting them in every tab
    // would make one click act on several tables.
    if (shared != nullptr) {
        add_ = shared->add;
        delete_ = shared->remove;
        clone_ = shared->clone;
    } else {
        // The buttons above the table, so that they stay in sight however long the page is.
        QWidget* holder = this;
        auto* buttons = new QHBoxLayout;
        buttons->setObjectName(QStringLiteral("buttonRow"));
        if (!buttonsGroup.isEmpty()) {
            auto* group = new QGroupBox(this);
            group->setObjectName(buttonsGroup);
            group->setLayout(buttons);
            holder = group;
            // The stretch after the group keeps it at its natural width on the left; without a
            // group the stretch comes first and pushes the buttons to the right.
            auto* row = new QHBoxLayout;
            row->addWidget(group);
            row->addStretch();
            layout->addLayout(row);
        } else {
            buttons->addStretch();
            layout->addLayout(buttons);
        }
        const auto button = [holder, &prefix](const QString& text, const char* name) {
            auto* b = new QPushButton(text, holder);
            b->setObjectName(prefix + QLatin1String(name));
            // Inside a dialog this keeps the Enter key from pressing one of these buttons.
            b->setAutoDefault(false);
            return b;
        };
        add_ = button(tr("Add"), "AddBt");
        delete_ = button(tr("Delete"), "DeleteBt");
        clone_ = button(tr("Clone"), "CloneBt");
        for (QPushButton* b : {add_, delete_, clone_}) buttons->addWidget(b);
        // The handlers read table_ on each click and do not capture its value, because reload
        // replaces the table.
        connect(add_, &QPushButton::clicked, this, [this] { table_->add(); });
        connect(delete_, &QPushButton::clicked, this, [this] { table_->deleteSelectedRows(); });
        connect(clone_, &QPushButton::clicked, this, [this] { table_->cloneSelectedRows(); });
    }
    layout->addWidget(view_);
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& index) { table_->editRow(index); });
    // Comes last because it fills view_, and it makes the first table; until then item_ and table_
    // are null.
    reload(fieldUnits);
}

// The factories used below give the item no parent, so the tab has to delete it; the view, a child
// widget, still exists at this point.
FeatureTab::~FeatureTab() { delete item_; }

FeatureTab* FeatureTab::install(ZvGui* page, const QString& title, const QString& prefix, Factory factory,
                                voduzavavedur::ModelData* model, QWidget* where, int index,
                                const QString& buttonsGroup, const SharedButtons* shared) {
    // The check box gives the units for the first table, and its toggled signal gives them for
    // later ones.
    auto* units = page->findChild<QCheckBox*>(QStringLiteral("useFieldUnitsChk"));
    Q_ASSERT(units != nullptr && where != nullptr);
    FeatureTab* tab = nullptr;
    if (auto* tabs = qobject_cast<QTabWidget*>(where)) {
        tab = new FeatureTab(prefix, std::move(factory), model, units->isChecked(), tabs, buttonsGroup, shared);
        tabs->insertTab(index, tab, title);
    } else {
        // Any place that is not a tab widget must already have a layout, since the box is appended
        // to it; index is not used here.
        auto* box = new QGroupBox(title, where);
        tab = new FeatureTab(prefix, std::move(factory), model, units->isChecked(), box, buttonsGroup, shared);
        (new QVBoxLayout(box))->addWidget(tab);
        where->layout()->addWidget(box);
    }
    connect(units, &QCheckBox::toggled, tab, &FeatureTab::reload);
    return tab;
}

void FeatureTab::refresh() { table_->refresh(); }

QPushButton* FeatureTab::addActionButton(const QString& text, const char* name, std::function<void()> action) {
    // The row is found by the object name given in the constructor. A tab with shared buttons has
    // no such row, so it cannot take an action button.
    auto* row = findChild<QHBoxLayout*>(QStringLiteral("buttonRow"));
    Q_ASSERT(row != nullptr);
    // The parent of the Add button is the group box or the tab itself, so the new button lands in
    // the same container as the others.
    auto* b = new QPushButton(text, add_->parentWidget());
    b->setObjectName(prefix_ + QLatin1String(name));
    b->setAutoDefault(false);
    row->addWidget(b);
    connect(b, &QPushButton::clicked, this, std::move(action));
    return b;
}

void FeatureTab::reload(bool fieldUnits) {
    // From here until table_ is set again it points to a deleted item, so nothing in between may
    // use it.
    delete item_;
    // A Qt view does not own its model, so the old one is remembered here and deleted once setView
    // has given the view another. On the first call it is null, and deleting null does nothing.
    QAbstractItemModel* old = view_->model();
    item_ = factory_(model_, fieldUnits);
    // The factory returns a QObject, and GuiItem is a separate base class, so only a dynamic cast
    // can cross over; an item without that base gives null.
    table_ = dynamic_cast<GuiItem*>(item_);
    Q_ASSERT(table_ != nullptr);
    table_->setView(view_);
    table_->populate();
    delete old;
}

QList<FeatureTab*> installRockMassTabs(ZvGui* page, voduzavavedur::ModelData* model,
                                       const BatchDomainCopies& batchCopies) {
    // On the page: joint sets and seams as the first tabs of its features, resolution domains
    // as its second tab, and the built-in depletion domains at the foot of its fluid tab.
    auto* features = page->findChild<QTabWidget*>(QStringLiteral("tabWidgetFeatures"));
    auto* mainTabs = page->findChild<QTabWidget*>(QStringLiteral("mainTab"));
    auto* fluid = page->findChild<QWidget*>(QStringLiteral("tabFluid"));
    Q_ASSERT(features != nullptr && mainTabs != nullptr && fluid != nullptr);
    // The joint sets and the seams share the buttons above the features' tabs, which act on the
    // table of the tab in front and on neither while the Fluid or Proppant page is.
    FeatureTab::SharedButtons shared;
    shared.add = page->findChild<QPushButton*>(QStringLiteral("featureAddBt"));
    shared.remove = page->findChild<QPushButton*>(QStringLiteral("featureDeleteBt"));
    shared.clone = page->findChild<QPushButton*>(QStringLiteral("featureCloneBt"));
    Q_ASSERT(shared.add != nullptr && shared.remove != nullptr && shared.clone != nullptr);
    FeatureTab* joints = FeatureTab::install(
        page, FeatureTab::tr("Joints"), QStringLiteral("featJointSet"),
        [](voduzavavedur::ModelData* m, bool fieldUnits) { return new JointsetGuiItem(m, fieldUnits, nullptr); }, model,
        features, 0, QString(), &shared);
    FeatureTab* seams = FeatureTab::install(
        page, FeatureTab::tr("Seam"), QStringLiteral("featSeam"),
        [](voduzavavedur::ModelData* m, bool fieldUnits) { return new SeamGuiItem(m, fieldUnits, nullptr); }, model,
        features, 1, QString(), &shared);
    // Asks the tab for its table on each click, as a unit switch replaces it. Null for other pages
    // makes the shared buttons do nothing there.
    const auto inFront = [features, joints, seams]() -> GuiItem* {
        if (features->currentWidget() == joints) return joints->table();
        if (features->currentWidget() == seams) return seams->table();
        return nullptr;
    };
    QObject::connect(shared.add, &QPushButton::clicked, features, [inFront] {
        if (GuiItem* table = inFront()) table->add();
    });
    QObject::connect(shared.remove, &QPushButton::clicked, features, [inFront] {
        if (GuiItem* table = inFront()) table->deleteSelectedRows();
    });
    QObject::connect(shared.clone, &QPushButton::clicked, features, [inFront] {
        if (GuiItem* table = inFront()) table->cloneSelectedRows();
    });
    // The two pages carry the names of the features tab's pages.
    joints->setObjectName(QStringLiteral("tabJointSets"));
    // Replaces the page name built from the prefix; the table view keeps its prefixed name,
    // featSeamTableView.
    seams->setObjectName(QStringLiteral("tabSeams"));
    features->setTabIcon(features->indexOf(joints), ZvGui::tabIcon(*features, setuppictures::kJointsTab));
    features->setTabIcon(features->indexOf(seams), ZvGui::tabIcon(*features, setuppictures::kSeamTab));
    // Inserting tabs ahead of the current page leaves that page in front, so the joint sets have
    // to be selected explicitly.
    features->setCurrentIndex(0);
    // The factory holds its own copy of batchCopies because it runs again on each unit switch,
    // long after this function's reference argument may be gone. Each new item gets the copies
    // before reload fills it.
    FeatureTab* resolution = FeatureTab::install(
        page, FeatureTab::tr("Resolution"), QStringLiteral("resolutionSpec"),
        [batchCopies](voduzavavedur::ModelData* m, bool fieldUnits) {
            auto* item = new ResolutionSpecGuiItem(m, fieldUnits, nullptr);
            item->setBatchCopies(batchCopies);
            return item;
        },
        model, mainTabs, 1, QStringLiteral("resoltionButtonsGb"));
    resolution->setObjectName(QStringLiteral("resolutionTab"));
    mainTabs->setTabIcon(1, ZvGui::tabIcon(*mainTabs, setuppictures::kResolutionTab));
    // The table is fetched inside the handler, so the button works on the item made by the latest
    // reload.
    resolution->addActionButton(FeatureTab::tr("Nest"), "NestBt",
                                [resolution] { resolution->tableAs<ResolutionSpecGuiItem>()->nestSelected(); });
    QPushButton* perfTunnels = resolution->addActionButton(FeatureTab::tr("Perf. Tunnels"), "PerfTunnelsBt",
                                                           [page] { page->onAddPerfTunnelResolution(); });
    // Overrides the name resolutionSpecPerfTunnelsBt that addActionButton has just given.
    perfTunnels->setObjectName(QStringLiteral("resolutionAddPerfTunnelResBt"));
    perfTunnels->setToolTip(FeatureTab::tr("Add resolution around perfurated tunnels"));
    perfTunnels->setWhatsThis(FeatureTab::tr("Add resolution around perfurated tunnels"));
    FeatureTab* depletion = FeatureTab::install(
        page, FeatureTab::tr("Built-in Depletion Domains"), QStringLiteral("depletion"),
        [](voduzavavedur::ModelData* m, bool fieldUnits) { return new DepletionSpecGuiItem(m, fieldUnits, nullptr); },
        model, fluid);
    // The fluid page is handled as a plain page, so the tab's parent is the group box that install
    // made, and that box gets the name.
    depletion->parentWidget()->setObjectName(QStringLiteral("groupBox_13"));
    // The order differs from the order of creation above; whoever picks a tab by position depends
    // on it.
    return {joints, depletion, resolution, seams};
}
