/*
 * Keeps the resolution domains in step across the table rows, the model's list, the simulation
 * sequences and, through optional callbacks, the batch items. Domains from add, clone and nest
 * enter the model's list first and then reach the rest through spreadAppended, while deletion
 * addresses them all by the same row number. An edit replaces the record and its row but leaves
 * sequences and batch items alone, so it ends with a reminder when these have an active resolution
 * group.
 */
#include "resolutionspecguiitem.h"

#include "addnestseamdlg.h"
#include "datasetchanges.h"
#include "fieldchecks.h"
#include "resolutionspecdlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QStandardItemModel>
#include <QTableView>

#include <algorithm>
#include <functional>

using voduzavavedur::ResolutionSpecification;

ResolutionSpecGuiItem::ResolutionSpecGuiItem(voduzavavedur::ModelData* model, bool fieldUnits, QObject* parent)
    : QObject(parent), GuiItem(model, fieldUnits) {}

ResolutionSpecGuiItem::~ResolutionSpecGuiItem() = default;

void ResolutionSpecGuiItem::setView(QWidget* view) {
    if (fieldUnits_)
        headers_ << tr("Name") << tr("Type-Shape") << tr("Res(ft)") << tr("Thick(ft)") << tr("East(ft)")
                 << tr("North(ft)") << tr("Up(ft)") << tr("Dip") << tr("DipDir");
    else
        headers_ << tr("Name") << tr("Type-Shape") << tr("Res(cm)") << tr("Thick(m)") << tr("East(mt)")
                 << tr("North(mt)") << tr("Up(m)") << tr("Dip") << tr("DipDir");
    // Headings, widths and the cells of rowCells all count nine and share one order, so a new
    // column belongs in all three.
    GuiItem::setView(view);
    setColumnWidths({30, 60, 35, 35, 35, 35, 35, 40, 40});
}

QList<QStandardItem*> ResolutionSpecGuiItem::rowCells(const ResolutionSpecification& d) const {
    // The shape code is used as the position in this list, so its order must follow the codes; a
    // code outside the list gives an empty shape text.
    static const QStringList shapes = {QStringLiteral("Retangular"), QStringLiteral("Cylinder"),
                                       QStringLiteral("Triangular")};
    const QString type = d.seamType == ResolutionSpecification::ClosedVolume
                             ? QStringLiteral("Closed volume, ") + shapes.value(d.shape)
                             : QStringLiteral("Infinite plane");
    const auto number = [](double v) { return cell(QStringLiteral("%1").arg(v, 0, 'g', 6)); };
    return {cell(d.name),          cell(type),         number(d.localResolution), number(d.thickness),
            number(d.originEast),  number(d.originNorth), number(d.originUp),  number(d.dip),
            number(d.dipDirection)};
}

bool ResolutionSpecGuiItem::noModel() const {
    if (modelRunning_) return !modelRunning_();
    const voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    return kernel == nullptr || kernel->getGlobal() == nullptr;
}

void ResolutionSpecGuiItem::populate() {
    for (const auto& domain : model_->resolutionSpecifications) tableModel()->appendRow(rowCells(domain));
    rockmass::widenToContents(view_);
}

// The domain must already be in the model's list, since this adds only the row, the sequence
// entries and the batch entry; called before the push, the table would be ahead of the list.
void ResolutionSpecGuiItem::spreadAppended(const ResolutionSpecification& domain) {
    tableModel()->appendRow(rowCells(domain));
    model_->appendToSimSequences(domain);
    if (batch_.append) batch_.append(domain);
}

void ResolutionSpecGuiItem::add() {
    ResolutionSpecDlg dialog(noModel(), model_, -1, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    const ResolutionSpecification domain = model_->resolutionSpecifications.back();
    spreadAppended(domain);
}

void ResolutionSpecGuiItem::editRow(const QModelIndex& idx) {
    const int row = idx.row();
    if (row < 0 || row >= static_cast<int>(model_->resolutionSpecifications.size())) return;
    ResolutionSpecDlg dialog(noModel(), model_, row, fieldUnits_, view_);
    if (dialog.exec() != QDialog::Accepted) return;
    tableModel()->insertRow(row, rowCells(model_->resolutionSpecifications[row]));
    tableModel()->removeRow(row + 1);
    QStringList others;
    // One sequence with an active resolution group is enough, so the name is listed once however
    // many there are. If the batch reports one too, the message names "Simulation Sequence and
    // Batch Items".
    for (const auto& sequence : model_->simSequenceTable)
        if (sequence.resolutionGroupActive) {
            others << QStringLiteral("Simulation Sequence");
            break;
        }
    if (batch_.resolutionGroupActive && batch_.resolutionGroupActive()) others << QStringLiteral("Batch Items");
    if (!others.isEmpty())
        didodave::warning(nullptr, QStringLiteral("Attention"),
                          QStringLiteral("You changed the resolution for this domain. You may also need to edit "
                                         "Domain Resolution for %1.")
                              .arg(others.join(QStringLiteral(" and "))));
}

void ResolutionSpecGuiItem::deleteSelectedRows() {
    QList<int> selected = selectedRows();
    // Descending order matters for the table, the list, the sequences and the batch alike: with 1
    // and 3 selected, 3 goes first and 1 still means the same domain. In ascending order, deleting
    // 1 would turn the old 3 into 2.
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    auto& list = model_->resolutionSpecifications;
    for (int row : selected) {
        if (row >= static_cast<int>(list.size())) continue;
        tableModel()->removeRow(row);
        list.erase(list.begin() + row);
        model_->deleteVARFromSimSequences(row);
        if (batch_.erase) batch_.erase(row);
    }
    DatasetChanges::markChanged();
}

void ResolutionSpecGuiItem::cloneSelectedRows() {
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end(), std::greater<int>());
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    auto& list = model_->resolutionSpecifications;
    for (int row : selected) {
        if (row >= static_cast<int>(list.size())) continue;
        // A value is taken instead of a reference, because growing the list may move its records
        // before spreadAppended reads the copy. Copies land at the end, so lower selected rows do
        // not shift; selecting 0 and 2 appends the copy of 2 first.
        const ResolutionSpecification copy = list[row];
        list.push_back(copy);
        spreadAppended(copy);
    }
    DatasetChanges::markChanged();
}

void ResolutionSpecGuiItem::nestSelected() {
    const QString selecting = QStringLiteral("Error selecting resolution specification");
    QList<int> selected = selectedRows();
    std::sort(selected.begin(), selected.end());
    // Duplicates are dropped before counting, so a row reported twice still passes as a single
    // selection.
    selected.erase(std::unique(selected.begin(), selected.end()), selected.end());
    if (selected.isEmpty()) {
        didodave::warning(nullptr, selecting, QStringLiteral("Please select a resolution specification record"));
        return;
    }
    if (selected.size() > 1) {
        didodave::warning(nullptr, selecting,
                          QStringLiteral("No support for selecting multiple resolution specification. Please select "
                                         "only a resolution specification record"));
        return;
    }
    const int row = selected.front();
    if (row >= static_cast<int>(model_->resolutionSpecifications.size())) return;
    const ResolutionSpecification base = model_->resolutionSpecifications[row];
    if (base.seamType != ResolutionSpecification::ClosedVolume || base.shape != ResolutionSpecification::Rectangular) {
        didodave::warning(nullptr, QStringLiteral("Unable to nest resolution specification"),
                          QStringLiteral("The selected resolution specification record in not a closed volume "
                                         "rectangulat seam."));
        return;
    }
    AddNestSeamDlg dialog(fieldUnits_, nullptr);
    if (dialog.exec() != QDialog::Accepted) return;
    // The layers are collected in a separate vector and then added one at a time, list first, so
    // each row is appended at the position its record has. If no layer results, the dataset is not
    // marked as changed.
    std::vector<ResolutionSpecification> layers;
    model_->addNestDomains(layers, base, dialog.resolutionFactor(), dialog.dimensionFactor(), dialog.layers(),
                           dialog.firstLayerThickness());
    for (const ResolutionSpecification& layer : layers) {
        model_->resolutionSpecifications.push_back(layer);
        spreadAppended(layer);
    }
    if (!layers.empty()) DatasetChanges::markChanged();
}
