/*
 * Keeps the seam table and the model's seam list in step: row n shows seam n, and a change goes to
 * the same position in both. Adding and editing run the modal seam dialog, which writes the model
 * itself; the row is then built from the stored seam. Deleting and cloning take the selected rows
 * from the highest down and mark the dataset changed. Adding, editing and deleting also refresh
 * the sub-lattice switch and, when there is a kernel, have it regenerate its sketch.
 */
#include "seamguiitem.h"

#include "datasetchanges.h"
#include "editwellgeometryitem.h"
#include "fieldchecks.h"
#include "seameditdlg.h"
#include "zvgui.h"

#include "facade/history.h"
#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "modeldata/seams.h"

#include <QCheckBox>
#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using rockmass::generalForm;
using namespace voduzavavedur;

namespace {

// The highest row comes first, so that removing one leaves the rows still to be handled at their
// places; 1, 3, 3 becomes 3, 1. unique drops only equal neighbours, so it needs the sort before
// it.
QList<int> descendingUnique(QList<int> rows) {
    std::sort(rows.begin(), rows.end(), std::greater<int>());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool isStimulatedAreaHistory(const History& h) {
    return h.type == History::StimulatedAreaTension || h.type == History::StimulatedAreaShear ||
           h.type == History::StimulatedAreaReturn || h.type == History::FractureArea;
}

} // namespace

SeamGuiItem::SeamGuiItem(ModelData* model, bool fieldUnits, QObject* parent) : QObject(parent), GuiItem(model, fieldUnits) {}

SeamGuiItem::~SeamGuiItem() = default;

void SeamGuiItem::setView(QWidget* view) {
    const QString unit = fieldUnits_ ? QStringLiteral("(ft)") : QStringLiteral("(m)");
    // These eight headings, the eight widths and the cells of seamRow share one order. The unit
    // only labels a column; no value is converted here.
    headers_ << tr("Material") << tr("Type-Shape") << tr("East") + unit << tr("North") + unit << tr("Up") + unit
             << tr("Dip") << tr("Dip Dir") << tr("Thickness") + unit;
    GuiItem::setView(view);
    setColumnWidths({60, 60, 35, 35, 35, 35, 40, 40});
}

QList<QStandardItem*> SeamGuiItem::seamRow(const Seam& seam) const {
    const QString material = QString::fromStdString(seam.getMaterial());
    // A DXF seam gets two cells in place of eight. The tip repeats the text, which may be wider
    // than its column.
    if (const auto* dxf = dynamic_cast<const SeamDXF*>(&seam)) {
        QStandardItem* file = cell(tr("Seam - DXF file '%1'").arg(dxf->fileName));
        file->setToolTip(file->text());
        return {cell(material), file};
    }
    int shape = 0;
    const QString kind = seam.getSeamType() == Seam::ClosedVolume ? tr("Closed volume seam, ") : tr("Infinite plane seam, ");
    const kavoro::DVect& origin = seam.getOrigin();
    return {cell(material),
            cell(kind + shapeName(seam.getShape(shape))),
            cell(generalForm(origin.x())),
            cell(generalForm(origin.y())),
            cell(generalForm(origin.z())),
            cell(generalForm(seam.getDip())),
            cell(generalForm(seam.getDipDirection())),
            cell(generalForm(seam.getThickness()))};
}

bool SeamGuiItem::maySave() const {
    // A predicate given through setModelRunning decides alone; otherwise a kernel that holds a
    // global counts as a running model.
    if (modelRunning_) return !modelRunning_();
    const Kernel* kernel = Kernel::instancePtr();
    return kernel == nullptr || kernel->getGlobal() == nullptr;
}

// The set-up page that holds the table's view, else the program's page.
QWidget* SeamGuiItem::page() const {
    for (QWidget* w = view_; w != nullptr; w = w->parentWidget())
        if (qobject_cast<ZvGui*>(w) != nullptr) return w;
    return ZvGui::global_;
}

void SeamGuiItem::updateSubGridAvailability(QWidget* page) const {
    if (page == nullptr) return;
    const auto* flatJoint = page->findChild<QCheckBox*>(QStringLiteral("fjModelActiveChk"));
    bool inUse = flatJoint != nullptr && flatJoint->isChecked();
    for (const Seam* seam : model_->seams) {
        if (inUse) break;
        inUse = seam->getSpringModel() == QStringLiteral("Flat Joint Model");
    }
    if (auto* subGrid = page->findChild<QCheckBox*>(QStringLiteral("subGridActiveChk"))) subGrid->setEnabled(!inUse);
}

void SeamGuiItem::populate() {
    for (const Seam* seam : model_->seams) tableModel()->appendRow(seamRow(*seam));
    rockmass::widenToContents(view_);
}

void SeamGuiItem::add() {
    SeamEditDlg dialog(maySave(), model_, -1, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // An accepted dialog has put the new seam at the end of the list, so back() is the one to
    // show.
    tableModel()->appendRow(seamRow(*model_->seams.back()));
    updateSubGridAvailability(page());
    if (Kernel* kernel = Kernel::instancePtr()) kernel->regenerateSketch();
}

void SeamGuiItem::editRow(const QModelIndex& index) {
    const int row = index.row();
    if (row < 0 || row >= static_cast<int>(model_->seams.size())) return;
    SeamEditDlg dialog(maySave(), model_, row, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    // The new row goes in above the old one, which moves to row + 1 and is removed there: for row
    // 2 the old cells leave from row 3.
    tableModel()->insertRow(row, seamRow(*model_->seams[row]));
    tableModel()->removeRow(row + 1);
    updateSubGridAvailability(page());
    if (Kernel* kernel = Kernel::instancePtr()) kernel->regenerateSketch();
}

void SeamGuiItem::deleteSelectedRows() {
    const QList<int> selected = descendingUnique(selectedRows());
    // Nothing is deleted while a stimulated-area history counts by one of the seams.
    for (int row : selected) {
        if (row >= static_cast<int>(model_->seams.size())) continue;
        for (std::size_t j = 0; j < model_->histories.size(); ++j) {
            const History& h = model_->histories[j];
            // Only a history that accumulates by layer, has one of the four area types and names
            // exactly this row blocks the deletion; -1 names no seam. The first match ends the
            // call before anything is removed.
            if (!h.accumulateByLayer || h.stimulatedAreaLayer == -1 || !isStimulatedAreaHistory(h) ||
                h.stimulatedAreaLayer != row)
                continue;
            didodave::warning(nullptr, tr("Unable to deleting selected seam(s)"),
                              tr("Seam (%1-%2)  is used in history (%3-%4)\nYou must delete/change the history record "
                                 "before deleting seam records")
                                  .arg(row + 1)
                                  .arg(QString::fromStdString(model_->seams[row]->getMaterial()))
                                  .arg(j + 1)
                                  .arg(h.name));
            return;
        }
    }
    for (int row : selected) {
        if (row >= static_cast<int>(model_->seams.size())) continue;
        tableModel()->removeRow(row);
        // The list holds plain pointers and owns the seams: erase drops only the pointer, so it is
        // kept aside for the delete.
        Seam* seam = model_->seams[row];
        model_->seams.erase(model_->seams.begin() + row);
        delete seam;
    }
    updateSubGridAvailability(page());
    DatasetChanges::markChanged();
    if (Kernel* kernel = Kernel::instancePtr()) kernel->regenerateSketch();
}

void SeamGuiItem::cloneSelectedRows() {
    for (int row : descendingUnique(selectedRows())) {
        if (row >= static_cast<int>(model_->seams.size())) continue;
        const Seam& source = *model_->seams[row];
        // A DXF seam is copied whole, so that every seam of type 3 keeps its surface and file.
        Seam* copy = nullptr;
        // The copy must be made through the real type: assigning a SeamDXF to a Seam would carry
        // over only the base part.
        if (const auto* dxf = dynamic_cast<const SeamDXF*>(&source)) {
            auto* dxfCopy = new SeamDXF;
            *dxfCopy = *dxf;
            copy = dxfCopy;
        } else {
            copy = new Seam;
            *copy = source;
        }
        // The clone takes a fresh id from the model's counter, so it does not share one with its
        // source.
        copy->setItemId(++model_->lastItemId);
        model_->seams.push_back(copy);
        tableModel()->appendRow(seamRow(*copy));
    }
    DatasetChanges::markChanged();
}
