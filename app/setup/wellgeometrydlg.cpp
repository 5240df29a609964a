/*
 * Fills the trajectory form from a record, routes button clicks and table double-clicks to two
 * table helpers, and writes the form back once OK accepts the name. The two helpers differ in when
 * their changes take effect: station changes wait for OK, while stage changes are already in the
 * record by then. In the constructor each helper gets its data first, then its view, and only then
 * is populated.
 */
#include "wellgeometrydlg.h"

#include "ui_wellgeometrydlg.h"
#include "wellgeosegmentitem.h"
#include "wellstagedesignitem.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"

WellGeometryDlg::WellGeometryDlg(voduzavavedur::ModelData* model, bool editMode, voduzavavedur::WellGeometry* record,
                                 bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::WellGeometryDlgClass>()), model_(model), editMode_(editMode),
      record_(record) {
    ui_->setupUi(this);
    segments_ = new WellGeoSegmentItem(model, fieldUnits, this);
    // populate() below makes one row per entry of this list, so the copy has to be in place before
    // it runs.
    segments_->segments = record->segments;
    stages_ = new WellStageDesignItem(model, record, fieldUnits, this);

    // Names are held as Latin-1 bytes, the same encoding the OK handler writes. Passing the size
    // avoids relying on a terminating zero.
    ui_->nameEdt->setText(QString::fromLatin1(record->name.data(), static_cast<qsizetype>(record->name.size())));
    ui_->globalCordinateCkb->setChecked(record->usesGlobalCoordinate);
    ui_->radiusDsb->setValue(record->radius);
    ui_->eastStartDsb->setValue(record->locationEast);
    ui_->northStartDsb->setValue(record->locationNorth);
    ui_->upStartDsb->setValue(record->locationTop);
    ui_->radiusLbl->setText(fieldUnits ? QStringLiteral("Radius (in)") : QStringLiteral("Radius (m)"));
    ui_->startLocationGb->setTitle(fieldUnits ? QStringLiteral("Origin (ft)") : QStringLiteral("Origin (m)"));

    connect(ui_->segmentTableView, &QAbstractItemView::doubleClicked, segments_,
            qOverload<const QModelIndex&>(&WellGeoSegmentItem::editRow));
    segments_->setView(ui_->segmentTableView);
    segments_->populate();
    connect(ui_->wellStageDesignTableView, &QAbstractItemView::doubleClicked, stages_,
            qOverload<const QModelIndex&>(&WellStageDesignItem::editRow));
    stages_->setView(ui_->wellStageDesignTableView);
    stages_->populate();
    // The dialog may grow to fit the wider table but does not shrink. A width of 600 with tables
    // of 700 and 500 gives max(600, 740) = 740; the height is kept.
    resize(qMax(width(), qMax(segments_->fullWidth(), stages_->fullWidth()) + 40), height());
}

WellGeometryDlg::~WellGeometryDlg() = default;

void WellGeometryDlg::on_okBt_clicked() {
    const QString name = ui_->nameEdt->text();
    // Shows the message and puts the focus back in the name box. It does not end the handler, so
    // each caller has to return by itself.
    auto refuse = [this](const QString& text) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), text);
        ui_->nameEdt->setFocus();
    };
    if (name.isEmpty()) {
        refuse(QStringLiteral("You must enter a Well Trajectory name"));
        return;
    }
    if (name.contains(QLatin1Char('-'))) {
        refuse(QStringLiteral("Well Trajectory name cannot contain character '-'"));
        return;
    }
    const std::string key = name.toLatin1().toStdString();
    if (editMode_) {
        for (const auto& [other, well] : model_->wellGeometries) {
            // The edited record is itself in the map and is skipped by address; otherwise saving
            // it under its present name would be refused. Against the others case is ignored, so
            // "well b" is refused while another record is named "Well B".
            if (&well == record_) continue;
            if (QString::fromLatin1(well.name.data(), static_cast<qsizetype>(well.name.size()))
                    .compare(name, Qt::CaseInsensitive) == 0) {
                setResult(QDialog::Rejected);
                refuse(QStringLiteral("There is another Well Trajectory with the same name in the database.\n"
                                      "Please enter a different name or quit."));
                return;
            }
        }
    } else if (model_->wellGeometries.count(key) != 0) {
        // A new record is looked up by its exact key. setResult() only stores the result code and
        // does not close the dialog, so the user can correct the name and press OK again.
        setResult(QDialog::Rejected);
        refuse(QStringLiteral("Unable to add entry. There is another Well Trajectory with the same name in the "
                              "database.\nPlease enter a different name or quit."));
        return;
    }
    // Nothing before this point has changed these fields, so a refused name leaves them as they
    // were. The stages are not copied here because the stage table has been working on the record
    // itself.
    record_->name = key;
    record_->usesGlobalCoordinate = ui_->globalCordinateCkb->isChecked();
    record_->radius = ui_->radiusDsb->value();
    record_->locationEast = ui_->eastStartDsb->value();
    record_->locationNorth = ui_->northStartDsb->value();
    record_->locationTop = ui_->upStartDsb->value();
    record_->segments = segments_->segments;
    accept();
}

void WellGeometryDlg::on_cancelBt_clicked() { reject(); }
void WellGeometryDlg::on_segmentAddBt_clicked() { segments_->add(); }
void WellGeometryDlg::on_segmentDeleteBt_clicked() { segments_->deleteSelectedRows(); }
void WellGeometryDlg::on_segmentCloneBt_clicked() { segments_->cloneSelectedRows(); }
void WellGeometryDlg::on_stagesAddBt_clicked() { stages_->add(); }
void WellGeometryDlg::on_stagesDeleteBt_clicked() { stages_->deleteSelectedRows(); }
void WellGeometryDlg::on_stagesCloneBt_clicked() { stages_->cloneSelectedRows(); }
