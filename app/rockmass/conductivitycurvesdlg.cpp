/*
 * Keeps a tree of proppant names and a table of curves in step with the model's map from name to
 * curve list. The table object item_ holds a raw pointer into that map, so a path that removes or
 * renames an entry has to point it elsewhere before the table is used again. Changes from the tree
 * slots and from item_ meet in setDataChanged, and the destructor passes the news on to the
 * parent.
 */
#include "conductivitycurvesdlg.h"

#include "conductivitycurveitemdlg.h"
#include "conductivitycurvesitem.h"
#include "datasetchanges.h"
#include "datasetitemimport.h"
#include "guiitem.h"
#include "parentnotice.h"
#include "propnamedlg.h"
#include "ui_conductivitycurvesdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QCoreApplication>
#include <QTreeWidgetItem>

ConductivityCurvesDlg::ConductivityCurvesDlg(voduzavavedur::ModelData* model, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ConductivityCurvesDlgClass>()), model_(model), fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    item_ = new ConductivityCurvesItem(model, fieldUnits, this);
    connect(ui_->conductivityCurvesTableView, &QAbstractItemView::doubleClicked, item_,
            qOverload<const QModelIndex&>(&ConductivityCurvesItem::editRow));
    QTreeWidget* tree = ui_->conductivityCurvesTree;
    for (auto it = model_->conductivityCurves.cbegin(); it != model_->conductivityCurves.cend(); ++it)
        tree->addTopLevelItem(new QTreeWidgetItem(QStringList(it.key())));
    // The first proppant is chosen by hand, as no click has happened yet. This must come before
    // populate(), which adds no rows while curves is null.
    if (tree->topLevelItemCount() > 0) {
        tree->setCurrentItem(tree->topLevelItem(0));
        item_->curves = &model_->conductivityCurves[tree->topLevelItem(0)->text(0)];
        item_->proppant = tree->topLevelItem(0)->text(0);
    }
    item_->setView(ui_->conductivityCurvesTableView);
    item_->populate();
    tree->setColumnCount(1);
    tree->setHeaderLabels({QStringLiteral("Proppant name")});
    connect(tree, &QTreeWidget::itemClicked, this, &ConductivityCurvesDlg::on_condCurvesTreeItemClicked);
    connect(tree, &QTreeWidget::itemDoubleClicked, this, &ConductivityCurvesDlg::on_condCurvesTreeItemDoubleClicked);
    enableCurveButtons();
    connect(item_, &ConductivityCurvesItem::dataChanged, this, &ConductivityCurvesDlg::setDataChanged);
    rockmass::forwardToParentSlot(this, SIGNAL(permFunctionConductivityCurvesChanged()), parent,
                                  "onPermFunctionConductivityCurvesChanged()");
}

ConductivityCurvesDlg::~ConductivityCurvesDlg() {
    // Sent from the destructor, so the parent hears of the changes once, however the dialog was
    // closed.
    if (changed_) emit permFunctionConductivityCurvesChanged();
    // item_ is also a child of the dialog. Deleting it here makes it go before the form and its
    // table view, and QObject takes it off the child list, so it is not deleted twice.
    delete item_;
}

void ConductivityCurvesDlg::setDataChanged(bool changed) {
    if (!changed) return;
    changed_ = true;
    // The curves are part of the dataset: a change is unsaved work at once, whatever the
    // dialog does afterwards.
    DatasetChanges::markChanged();
}

void ConductivityCurvesDlg::showProppant(const QString& name) {
    // operator[] adds an empty entry for a name that is not in the map, so callers pass names
    // known to be there.
    item_->curves = &model_->conductivityCurves[name];
    item_->proppant = name;
    item_->refresh();
}

void ConductivityCurvesDlg::makeCurrent(QTreeWidgetItem* entry) {
    // setCurrentItem does not emit itemClicked, so the table has to be switched here as well.
    ui_->conductivityCurvesTree->setCurrentItem(entry);
    showProppant(entry->text(0));
}

void ConductivityCurvesDlg::enableCurveButtons() {
    const bool any = !model_->conductivityCurves.isEmpty();
    for (QWidget* b : {static_cast<QWidget*>(ui_->addBt), static_cast<QWidget*>(ui_->deleteBt),
                       static_cast<QWidget*>(ui_->cloneBt)})
        b->setEnabled(any);
}

void ConductivityCurvesDlg::on_condCurvesTreeItemClicked(QTreeWidgetItem* item, int) {
    if (item != nullptr && model_->conductivityCurves.contains(item->text(0))) showProppant(item->text(0));
}

void ConductivityCurvesDlg::on_condCurvesTreeItemDoubleClicked(QTreeWidgetItem* item, int) {
    if (item == nullptr) return;
    const QString oldName = item->text(0);
    PropNameDlg dialog(oldName, ui_->conductivityCurvesTree);
    if (dialog.exec() != QDialog::Accepted) return;
    const QString newName = dialog.name();
    if (newName == oldName) return;
    // Equal names returned above, so a hit here is another proppant, whose curves the rename would
    // overwrite.
    if (model_->conductivityCurves.contains(newName)) {
        didodave::warning(this, QStringLiteral("Failed to change proppant name"),
                          QStringLiteral("Proppant name must be unique"));
        return;
    }
    if (!model_->conductivityCurves.contains(oldName)) return;
    setDataChanged(true);
    item->setText(0, newName);
    // take() removes the old entry, and with it the list item_->curves points to, so showProppant
    // must follow before the table is used again.
    model_->conductivityCurves[newName] = model_->conductivityCurves.take(oldName);
    showProppant(newName);
}

void ConductivityCurvesDlg::on_addProppantBt_clicked() {
    voduzavavedur::ConductivityCurve curve;
    // The curve stays local until the dialog is accepted, so a cancel leaves the model alone. The
    // name is unlocked, so the dialog refuses one already in the map and the assignment below
    // replaces no proppant.
    ConductivityCurveItemDlg dialog(QString(), false, model_, &curve, fieldUnits_, ui_->conductivityCurvesTree);
    if (dialog.exec() != QDialog::Accepted) return;
    setDataChanged(true);
    const QString name = dialog.proppantName();
    auto* entry = new QTreeWidgetItem(QStringList(name));
    ui_->conductivityCurvesTree->addTopLevelItem(entry);
    model_->conductivityCurves[name] = {curve};
    enableCurveButtons();
    makeCurrent(entry);
}

void ConductivityCurvesDlg::on_deleteProppantBt_clicked() {
    QTreeWidget* tree = ui_->conductivityCurvesTree;
    QTreeWidgetItem* entry = tree->currentItem();
    if (entry == nullptr) return;
    setDataChanged(true);
    model_->conductivityCurves.remove(entry->text(0));
    // Let go of the list before the entry goes, so the table never shows a removed list.
    item_->curves = nullptr;
    item_->proppant.clear();
    delete entry;
    // Deleting the entry takes it out of the tree, which may make a neighbour current. That one is
    // shown through the click handler; in an emptied tree curves stays null for the refresh.
    if (tree->currentItem() != nullptr) {
        on_condCurvesTreeItemClicked(tree->currentItem(), 0);
    } else {
        item_->proppant = QString();
        item_->refresh();
    }
    enableCurveButtons();
}

void ConductivityCurvesDlg::on_cloneProppantBt_clicked() {
    QTreeWidgetItem* entry = ui_->conductivityCurvesTree->currentItem();
    if (entry == nullptr) return;
    setDataChanged(true);
    const QString name = entry->text(0);
    if (model_->conductivityCurves.contains(name)) {
        // Clones made within one millisecond would share a name: a count keeps them apart.
        QString copyName = GuiItem::cloneName(name);
        // The count starts at 2: if the clone name of "A" is taken, the loop tries the one for
        // "A-2", then "A-3", until one is free.
        for (int n = 2; model_->conductivityCurves.contains(copyName); ++n)
            copyName = GuiItem::cloneName(name + QLatin1Char('-') + QString::number(n));
        model_->conductivityCurves[copyName] = model_->conductivityCurves.value(name);
        auto* copy = new QTreeWidgetItem(QStringList(copyName));
        ui_->conductivityCurvesTree->addTopLevelItem(copy);
        makeCurrent(copy);
    }
    enableCurveButtons();
}

void ConductivityCurvesDlg::on_importBt_clicked() {
    const auto answer = didodave::warning(
        this, QStringLiteral("Attention"),
        QStringLiteral("Make sure that the tables are in the same unit standard! Press OK to continue or Abort to "
                       "cancel operation."),
        QMessageBox::Ok | QMessageBox::Abort, QMessageBox::NoButton);
    if (answer == QMessageBox::Abort) return;
    QTreeWidget* tree = ui_->conductivityCurvesTree;
    QTreeWidgetItem* last = nullptr;
    importFromDatasetFile(this, model_->useFieldUnits, [&](voduzavavedur::ModelData& read, const QString& path) {
        for (auto it = read.conductivityCurves.cbegin(); it != read.conductivityCurves.cend(); ++it) {
            QCoreApplication::processEvents();
            // A proppant already in the model keeps its own curves; the user is told and the
            // import goes on with the next one.
            if (model_->conductivityCurves.contains(it.key())) {
                didodave::warning(this, QStringLiteral("Unable to import proppant conductivity curves"),
                                  QStringLiteral("Database '%1' has proppant with the same name '%2'").arg(path, it.key()));
                continue;
            }
            setDataChanged(true);
            model_->conductivityCurves[it.key()] = it.value();
            last = new QTreeWidgetItem(QStringList(it.key()));
            tree->addTopLevelItem(last);
            if (tree->currentItem() == nullptr) tree->setCurrentItem(last);
        }
    });
    // last is set by the callback above and stays null when nothing was added, in which case the
    // current proppant is kept.
    if (last != nullptr) makeCurrent(last);
    enableCurveButtons();
}

void ConductivityCurvesDlg::on_addBt_clicked() { item_->add(); }

void ConductivityCurvesDlg::on_deleteBt_clicked() {
    item_->deleteSelectedRows();
    // The click handler points the table at the current proppant again before it refreshes.
    if (QTreeWidgetItem* current = ui_->conductivityCurvesTree->currentItem())
        on_condCurvesTreeItemClicked(current, 0);
    else
        item_->refresh();
}

void ConductivityCurvesDlg::on_cloneBt_clicked() { item_->cloneSelectedRows(); }
void ConductivityCurvesDlg::on_okButton_clicked() { accept(); }
