/*
 * Edits a copy of one cluster, cluster_, and puts it into the segment's list on Save. The
 * constructor takes the copy, builds the joint-set table, fills the form through loadRecord and
 * then sets which fields are enabled. The distance along the segment drives the position: a change
 * in its box runs showPosition, which recomputes the centre boxes, and storeRecord derives the
 * stored centre in the same way. The time table bypasses storeRecord, since import and erase work
 * on cluster_ directly. The segment and the model are borrowed and must outlive the dialog.
 */
#include "clusterdlg.h"

#include "ui_clusterdlg.h"

#include "datasetchanges.h"
#include "tablefileimporter.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

#include <QDoubleValidator>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStandardItemModel>
#include <QTableView>

namespace {
// Column widths of at least the given ones, wider where a header or cell needs it.
void widenToCells(QTableView* view, std::initializer_list<int> widths) {
    // The widths apply to columns 0, 1, 2 and so on. With a minimum of 100, a column whose
    // contents need 60 becomes 100 wide and one that needs 130 stays at 130. The view must already
    // have its model, or there are no columns to size.
    int column = 0;
    for (int width : widths) {
        view->resizeColumnToContents(column);
        if (view->columnWidth(column) < width) view->setColumnWidth(column, width);
        ++column;
    }
}
// The role under which a joint-set row keeps the set's item id.
constexpr int ItemIdRole = Qt::UserRole + 1;
// Each byte becomes the character with the same code, and passing the size means a zero byte does
// not end the text early.
QString latin1(const std::string& text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }
// Six significant digits, with an exponent for large values: 1234567 becomes 1.23457e+06.
QString general(double value) { return QString::number(value, 'g', 6); }
} // namespace

ClusterDlg::ClusterDlg(bool geometryEditable, voduzavavedur::ModelData* model, int row,
                       voduzavavedur::Segment* segment, const double* defaultRadius, bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ClusterDlgClass>()), model_(model), row_(row), segment_(segment),
      geometryEditable_(geometryEditable), fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    // A row of 0 or more must be a valid index, because the list is read without a range check. A
    // new cluster gets a radius of 0.2 when no default is passed.
    if (row_ < 0) {
        cluster_.radius = defaultRadius != nullptr ? *defaultRadius : 0.2;
    } else {
        cluster_ = segment_->clusters[static_cast<size_t>(row_)];
    }
    // Must come before loadRecord, which selects rows through this table's model and selection
    // model.
    fillJointSetTable();
    ui_->perforationFactorEdt->setText(QStringLiteral("0.807249"));
    ui_->perforationFactorEdt->setEnabled(false);
    perforationFactorValidator_ = new QDoubleValidator(-1e21, 1e21, 6, ui_->perforationFactorEdt);
    perforationFactorValidator_->setNotation(QDoubleValidator::ScientificNotation);
    ui_->perforationFactorEdt->setValidator(perforationFactorValidator_);
    // Runs before the boxes are connected to markChanged below, so filling the form does not flag
    // the dataset as changed.
    loadRecord();

    // From here on a move of the centre or a new radius flags the dataset at once.
    for (QDoubleSpinBox* box : {ui_->clusterEastDsb, ui_->clusterNorthDsb, ui_->clusterUpDsb, ui_->radiusDsb})
        connect(box, &QDoubleSpinBox::valueChanged, this, [] { DatasetChanges::markChanged(); });

    ui_->radiusDsb->setEnabled(geometryEditable_);
    ui_->distFromTopDsb->setEnabled(geometryEditable_);
    ui_->numberOfPerforationsSb->setEnabled(geometryEditable_);
    // Setting a button to the state it already has emits no toggled signal, so a record that
    // agrees with the form's initial state would leave these slots uncalled. Calling them directly
    // covers both cases.
    on_iniNoneRb_toggled(cluster_.initializationType == 2);
    on_cylindricalRb_toggled(cluster_.shape == 1);
    on_selectFluidNodesChk_toggled(cluster_.selectFluidNodes);
    on_pressureLossCalculationChk_toggled(cluster_.pressureLossActive);

    const QString length = fieldUnits_ ? QStringLiteral("ft") : QStringLiteral("m");
    ui_->segLocationGb->setTitle(QStringLiteral("Location (%1)").arg(length));
    ui_->segLengthLbl->setText(QStringLiteral("Length (%1)").arg(length));
    ui_->clusterGb->setTitle(QStringLiteral("Cluster (%1)").arg(length));
    // These captions also serve as the heading of the table's second column and in the import
    // title, so they must be set before setCyclicTableHeaders is called below.
    ui_->iniPressureRb->setText(fieldUnits_ ? QStringLiteral("Pressure (psi)") : QStringLiteral("Pressure (Pa)"));
    ui_->iniInjectioRateRb->setText(fieldUnits_ ? QStringLiteral("Injection rate (Bbl/min)")
                                                : QStringLiteral("Injection rate (m3/s)"));
    ui_->cylLengthLbl->setText(fieldUnits_ ? QStringLiteral("Cylinder length(ft)") : QStringLiteral("Cylinder length (m)"));
    ui_->perforationDiamterLbl->setText(fieldUnits_ ? QStringLiteral("Perforation Diameter (in)")
                                                    : QStringLiteral("Perforation Diameter (m)"));
    ui_->radiusLbl->setText(QStringLiteral("Radius (%1)").arg(length));
    setCyclicTableHeaders();
    // Comes after setCyclicTableHeaders, which makes sure that the view has a two-column model to
    // take the pairs.
    fillXYTable(cluster_.cyclicTable, ui_->cyclicValTbl);
    widenToCells(ui_->cyclicValTbl, {100, 170});
}

ClusterDlg::~ClusterDlg() = default;

double ClusterDlg::segmentLength() const { return (segment_->end() - segment_->start()).mag(); }

// Scales the start-to-end direction to length 1 and walks the distance from the start. From (0, 0,
// 0) to (0, 0, -50), a distance of 10 gives (0, 0, -10). The length test avoids a division by
// zero. The distance is not limited here: a value beyond the segment's length gives a point past
// its end, which the maximum set in loadRecord prevents for the box.
kavoro::DVect ClusterDlg::positionAt(double distance) const {
    kavoro::DVect direction = segment_->end() - segment_->start();
    const double length = direction.mag();
    if (length != 0.0) direction /= length;
    return segment_->start() + direction * distance;
}

void ClusterDlg::fillJointSetTable() {
    auto* items = new QStandardItemModel(0, 6, ui_->jointSetExcludeTableView);
    items->setHorizontalHeaderLabels({QStringLiteral("Description"), QStringLiteral("Label"), QStringLiteral("East"),
                                      QStringLiteral("North"), QStringLiteral("Up"), QStringLiteral("Aperture")});
    for (const voduzavavedur::JointSet* set : model_->jointSets) {
        QList<QStandardItem*> row;
        for (const QString& text : {latin1(set->description), set->label, general(set->referencePoint.x()),
                                    general(set->referencePoint.y()), general(set->referencePoint.z()),
                                    general(set->getAperture().val())}) {
            auto* cell = new QStandardItem(text);
            cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            row << cell;
        }
        // The id sits on the cell in column 0, where loadRecord and storeRecord look it up.
        // Selections are therefore matched by set, not by row number.
        row.first()->setData(set->itemId, ItemIdRole);
        items->appendRow(row);
    }
    // Setting a model gives the view a new, empty selection model, so rows can be selected only
    // after this.
    ui_->jointSetExcludeTableView->setModel(items);
    ui_->jointSetExcludeTableView->setAlternatingRowColors(true);
    widenToCells(ui_->jointSetExcludeTableView, {55, 65, 35, 35, 35, 35});
}

void ClusterDlg::setCyclicTableHeaders() {
    const QString time = fieldUnits_ ? QStringLiteral("Time (min)") : QStringLiteral("Time (sec)");
    QString value;
    if (ui_->iniPressureRb->isChecked())
        value = ui_->iniPressureRb->text();
    else if (ui_->iniInjectioRateRb->isChecked())
        value = ui_->iniInjectioRateRb->text();
    // The model is made on first use, because the radio buttons can trigger this method while
    // loadRecord is still running. Later calls reuse it and change just the headings, so the rows
    // already shown remain.
    auto* items = qobject_cast<QStandardItemModel*>(ui_->cyclicValTbl->model());
    if (items == nullptr) {
        // Two columns always, so that the pairs have their cells; the second is untitled while
        // the cluster takes the borehole's schedule.
        items = new QStandardItemModel(0, 2, ui_->cyclicValTbl);
        ui_->cyclicValTbl->setModel(items);
        ui_->cyclicValTbl->setAlternatingRowColors(true);
    }
    items->setHorizontalHeaderLabels({time, value});
    widenToCells(ui_->cyclicValTbl, {100, 170});
}

void ClusterDlg::showPosition(double distance) {
    const kavoro::DVect p = positionAt(distance);
    ui_->clusterEastDsb->setValue(p.x());
    ui_->clusterNorthDsb->setValue(p.y());
    ui_->clusterUpDsb->setValue(p.z());
}

void ClusterDlg::loadRecord() {
    const voduzavavedur::Cluster& c = cluster_;
    const double length = segmentLength();
    ui_->segEastDsb->setValue(segment_->startEast);
    ui_->segNorthDsb->setValue(segment_->startNorth);
    ui_->segUpDsb->setValue(segment_->startUp);
    ui_->segLengthDsb->setValue(length);
    const double distance = row_ < 0 ? length : c.distanceFromSegmentStart;
    // The maximum has to be raised before the value is set, since a spin box cuts a value to its
    // range: with a limit of 100 still in place, a distance of 120 would become 100.
    ui_->distFromTopDsb->setMaximum(length);
    ui_->clusterEastDsb->setValue(c.originEast);
    ui_->clusterNorthDsb->setValue(c.originNorth);
    ui_->clusterUpDsb->setValue(c.originUp);
    ui_->radiusDsb->setValue(c.radius);
    // Set after the centre boxes on purpose: a changed value runs showPosition, which overwrites
    // them with the centre computed from the distance.
    ui_->distFromTopDsb->setValue(distance);

    // A code outside the known ones checks no button.
    QRadioButton* init[] = {ui_->iniPressureRb, ui_->iniInjectioRateRb, ui_->iniNoneRb};
    for (QRadioButton* b : init) b->setAutoExclusive(false);
    // The order of the array is the code: 0 pressure, 1 injection rate, 2 none. storeRecord writes
    // the same codes back.
    for (int i = 0; i < 3; ++i) init[i]->setChecked(c.initializationType == i);
    for (QRadioButton* b : init) b->setAutoExclusive(true);

    ui_->pressureLossCalculationChk->setChecked(c.pressureLossActive);
    ui_->numberOfPerforationsSb->setValue(c.perforationCount);
    ui_->perforationDiamterDsb->setValue(c.perforationDiameter);
    ui_->perforationFactorEdt->setText(general(c.perforationFactor));
    ui_->dischargeCoefficientDsb->setValue(c.dischargeCoefficient);
    ui_->sphericalRb->setAutoExclusive(false);
    ui_->cylindricalRb->setAutoExclusive(false);
    ui_->sphericalRb->setChecked(c.shape == 0);
    ui_->cylindricalRb->setChecked(c.shape == 1);
    ui_->sphericalRb->setAutoExclusive(true);
    ui_->cylindricalRb->setAutoExclusive(true);
    ui_->cylLengthDsb->setValue(c.cylinderLength);
    ui_->selectFluidNodesChk->setChecked(c.selectFluidNodes);

    QAbstractItemModel* sets = ui_->jointSetExcludeTableView->model();
    QItemSelectionModel* selection = ui_->jointSetExcludeTableView->selectionModel();
    // Despite the view's name, the selected rows are the sets that are included. An id without a
    // row in the table selects nothing, and as storeRecord rebuilds the list from the selection,
    // it is no longer there after Save.
    for (int id : c.jointSetIncludeList) {
        for (int r = 0; r < sets->rowCount(); ++r) {
            if (sets->index(r, 0).data(ItemIdRole).toInt() != id) continue;
            // Select adds to the rows already selected instead of replacing them. Rows extends the
            // selection over the full width, which selectedRows in storeRecord relies on, as it
            // reports just the rows selected in every column.
            selection->select(sets->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
            break;
        }
    }
    ui_->stageEdt->setText(c.stageName);
}

void ClusterDlg::storeRecord() {
    voduzavavedur::Cluster& c = cluster_;
    c.distanceFromSegmentStart = ui_->distFromTopDsb->value();
    // Recomputed from the distance rather than read from the centre boxes, which round to their
    // number of decimals.
    const kavoro::DVect centre = positionAt(c.distanceFromSegmentStart);
    c.originEast = centre.x();
    c.originNorth = centre.y();
    c.originUp = centre.z();
    c.radius = ui_->radiusDsb->value();
    c.initializationType = ui_->iniPressureRb->isChecked() ? 0 : ui_->iniInjectioRateRb->isChecked() ? 1 : 2;
    c.shape = ui_->sphericalRb->isChecked() ? 0 : 1;
    c.cylinderLength = ui_->cylLengthDsb->value();
    c.pressureLossActive = ui_->pressureLossCalculationChk->isChecked();
    c.perforationCount = ui_->numberOfPerforationsSb->value();
    c.perforationDiameter = ui_->perforationDiamterDsb->value();
    // Read in the validator's locale, the one by which the text was accepted. Where that locale
    // uses a decimal comma, "0,8" is read as 0.8.
    c.perforationFactor = perforationFactorValidator_->locale().toDouble(ui_->perforationFactorEdt->text());
    c.dischargeCoefficient = ui_->dischargeCoefficientDsb->value();
    c.selectFluidNodes = ui_->selectFluidNodesChk->isChecked();
    c.jointSetIncludeList.clear();
    // The selection is stored even while the table is disabled, so switching off the fluid-node
    // option does not lose the chosen sets.
    for (const QModelIndex& index : ui_->jointSetExcludeTableView->selectionModel()->selectedRows())
        c.jointSetIncludeList.insert(static_cast<int>(index.siblingAtColumn(0).data(ItemIdRole).toUInt()));
    c.stageName = ui_->stageEdt->text();
}

void ClusterDlg::on_iniNoneRb_toggled(bool checked) {
    for (QWidget* w : {static_cast<QWidget*>(ui_->importCyclicValTableBt), static_cast<QWidget*>(ui_->eraseCyclicValTableBt),
                       static_cast<QWidget*>(ui_->cyclicValTbl), static_cast<QWidget*>(ui_->tableNoteLbl)})
        w->setEnabled(!checked);
}

void ClusterDlg::on_distFromTopDsb_valueChanged(double distance) { showPosition(distance); }

void ClusterDlg::on_cancelBt_clicked() { reject(); }

// The factor is checked before anything is stored, so a refused Save leaves the segment's list as
// it was and the dialog open.
void ClusterDlg::on_saveBt_clicked() {
    QString factor = ui_->perforationFactorEdt->text();
    int position = 0;
    if (perforationFactorValidator_->validate(factor, position) != QValidator::Acceptable) {
        didodave::warning(ui_->perforationFactorEdt, QStringLiteral("Invalid Entry"),
                          QStringLiteral("Value for %1 may be in wrong format or outside the range %2 to %3")
                              .arg(QStringLiteral("'Perforation Factor'"))
                              .arg(perforationFactorValidator_->bottom(), 0, 'g', 6)
                              .arg(perforationFactorValidator_->top(), 0, 'g', 6));
        ui_->perforationFactorEdt->setFocus();
        return;
    }
    storeRecord();
    // A new cluster goes to the end of the list; ClusterGuiItem::add relies on that when it reads
    // the last element after acceptance.
    if (row_ < 0)
        segment_->clusters.push_back(cluster_);
    else
        segment_->clusters[static_cast<size_t>(row_)] = cluster_;
    DatasetChanges::markChanged();
    accept();
}

void ClusterDlg::on_cylindricalRb_toggled(bool checked) {
    ui_->cylLengthLbl->setEnabled(checked);
    ui_->cylLengthDsb->setEnabled(checked);
}

void ClusterDlg::on_selectFluidNodesChk_toggled(bool checked) { ui_->jointSetExcludeTableView->setEnabled(checked); }

void ClusterDlg::on_pressureLossCalculationChk_toggled(bool checked) {
    ui_->perforationDiamterDsb->setEnabled(checked);
    ui_->dischargeCoefficientDsb->setEnabled(checked);
    ui_->perforationFactorEdt->setEnabled(checked);
}

void ClusterDlg::on_importCyclicValTableBt_clicked() {
    const QString time = fieldUnits_ ? QStringLiteral("Time (min)") : QStringLiteral("Time (s)");
    const QString value = ui_->iniPressureRb->isChecked() ? ui_->iniPressureRb->text() : ui_->iniInjectioRateRb->text();
    // The importer gets the working copy's table and no further call is made on it; the view is
    // refilled from that table right after construction.
    TableFileImporter importer(this, &cluster_.cyclicTable, QStringLiteral("%1 versus %2").arg(time, value), 0);
    fillXYTable(cluster_.cyclicTable, ui_->cyclicValTbl);
    widenToCells(ui_->cyclicValTbl, {100, 170});
}

void ClusterDlg::on_eraseCyclicValTableBt_clicked() {
    // Clears the working copy only. The segment's cluster keeps its table until Save, so Cancel
    // undoes the erase.
    cluster_.cyclicTable.clear();
    fillXYTable(cluster_.cyclicTable, ui_->cyclicValTbl);
}

// Handles switching off as well as on. Going from pressure to none toggles this button off, and
// that call is what empties the heading of the second column.
void ClusterDlg::on_iniPressureRb_toggled(bool) { setCyclicTableHeaders(); }

void ClusterDlg::on_iniInjectioRateRb_toggled(bool) { setCyclicTableHeaders(); }
