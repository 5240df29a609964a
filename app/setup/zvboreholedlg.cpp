/*
 * Edits one borehole apart from the model and stores it there on Save. The form holds the single
 * values, while two table helpers hold the segments and the injection rate rows. A negative row
 * number means a new borehole, which is appended; otherwise the one at that row is replaced. When
 * the geometry is locked, Save also hands pressure and rate to the running model. Once there are
 * rate rows they replace the single rate, both in what can be edited and in what is stored.
 */
#include "zvboreholedlg.h"

#include "ui_zvboreholedlg.h"

#include "datasetchanges.h"
#include "editlock.h"
#include "injectionratehistguiitem.h"
#include "setuppictures.h"
#include "zvboreholesegmentguiitem.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"

#include <QIcon>
#include <QTableView>

// Builds a link that asks for the kernel instance at each call instead of keeping a pointer, so it
// may be made before a kernel exists. Without an instance, exists gives false and the apply call
// does nothing.
RunningModelLink RunningModelLink::kernel() {
    RunningModelLink link;
    link.exists = [] {
        const voduzavavedur::Kernel* k = voduzavavedur::Kernel::instancePtr();
        // A kernel alone is not enough; its global object has to be there as well.
        return k != nullptr && k->getGlobal() != nullptr;
    };
    link.applyBoreholeInitCondition = [](int id, double injectionRate, double pressure) {
        if (voduzavavedur::Kernel* k = voduzavavedur::Kernel::instancePtr())
            k->applyBoreholeInitCondition(id, injectionRate, pressure);
    };
    return link;
}

// A row that is not negative has to be a valid index into the model's boreholes, since it is used
// without a range check.
ZvBoreholeDlg::ZvBoreholeDlg(bool geometryEditable, voduzavavedur::ModelData* model, int row, bool fieldUnits,
                             QWidget* parent, RunningModelLink runningModel)
    : QDialog(parent), ui_(std::make_unique<Ui::ZvBoreholeDlgClass>()), model_(model), row_(row),
      geometryEditable_(geometryEditable), runningModel_(std::move(runningModel)) {
    ui_->setupUi(this);
    ui_->injectionRateUpBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kUp)));
    ui_->injectionRateDownBt->setIcon(QIcon(QString::fromLatin1(setuppictures::kDown)));
    segmentItem_ = new ZvBoreholeSegmentGuiItem(geometryEditable_, model_, fieldUnits, this);
    injectionRateItem_ = new InjectionRateHistGuiItem(geometryEditable_, model_, fieldUnits, this);
    // For a new borehole this is skipped, so the form starts from a default record and both tables
    // start empty. Otherwise the tables get copies, which leaves the model untouched until Save.
    if (row_ >= 0) {
        borehole_ = model_->boreholes[static_cast<size_t>(row_)];
        segmentItem_->segments = borehole_.segments;
        segmentItem_->boreholeRadius = borehole_.radius;
        injectionRateItem_->rows = borehole_.injectionRates;
    }
    // Has to run before the connection below, or filling the radius box could itself mark the
    // dataset as changed.
    loadRecord(borehole_);
    // From here on a new radius flags the dataset at once.
    connect(ui_->radiusDsb, &QDoubleSpinBox::valueChanged, this, [] { DatasetChanges::markChanged(); });

    connect(ui_->hbBoreholeSegmentstableView, &QAbstractItemView::doubleClicked, segmentItem_,
            qOverload<const QModelIndex&>(&ZvBoreholeSegmentGuiItem::editRow));
    connect(ui_->InjectionRateView, &QAbstractItemView::doubleClicked, injectionRateItem_,
            qOverload<const QModelIndex&>(&InjectionRateHistGuiItem::editRow));
    segmentItem_->setView(ui_->hbBoreholeSegmentstableView);
    segmentItem_->populate();
    injectionRateItem_->setView(ui_->InjectionRateView);
    injectionRateItem_->populate();

    // These controls follow the geometry lock alone. The rate box and the up and down buttons also
    // depend on the rate rows and are left to applyScheduleRule(). Name, pressure and the
    // coordinate flag are not locked here.
    for (QWidget* w : {static_cast<QWidget*>(ui_->radiusDsb), static_cast<QWidget*>(ui_->injectionrateAddBt),
                       static_cast<QWidget*>(ui_->injectionrateDeleteBt), static_cast<QWidget*>(ui_->injectionrateCloneBt),
                       static_cast<QWidget*>(ui_->segmentAddBt), static_cast<QWidget*>(ui_->segmentDeleteBt),
                       static_cast<QWidget*>(ui_->segmentCloneBt)}) {
        w->setEnabled(geometryEditable_);
        explainEditLock(w, !geometryEditable_);
    }
    applyScheduleRule();
    // Wide enough for the wider table's columns, within a screen's width.
    const int tables = qMax(segmentItem_->fullWidth(), injectionRateItem_->fullWidth());
    // With a current width of 700, tables of 900 give 950, tables of 500 leave 700, and tables of
    // 1200 are held at 1100.
    resize(qBound(width(), tables + 50, 1100), height());
    ui_->radiusLbl->setText(fieldUnits ? QStringLiteral("Radius (in)") : QStringLiteral("Radius (m)"));
    ui_->pressureLbl->setText(fieldUnits ? QStringLiteral("Pressure (psi)") : QStringLiteral("Pressure (Pa)"));
    ui_->injectionRateLbl->setText(fieldUnits ? QStringLiteral("Injection rate (Bbl/min)")
                                              : QStringLiteral("Injection rate (m3/s)"));
}

ZvBoreholeDlg::~ZvBoreholeDlg() = default;

void ZvBoreholeDlg::loadRecord(const voduzavavedur::ZvBorehole& record) {
    ui_->radiusDsb->setValue(record.radius);
    ui_->pressureDsb->setValue(record.pressure);
    ui_->injectionRateDsb->setValue(record.injectionRate);
    ui_->globalCordinateCkb->setChecked(record.usesGlobalCoordinate);
    ui_->nameEdt->setText(record.name);
    // The rate table gets the dialog's own borehole_, not the record passed in, so the pointer
    // stays valid as long as the dialog lives.
    injectionRateItem_->borehole = &borehole_;
}

// Collects the form and both tables into the record without touching the model, so it can fill a
// temporary one.
void ZvBoreholeDlg::storeRecord(voduzavavedur::ZvBorehole& record) const {
    record.radius = ui_->radiusDsb->value();
    record.pressure = ui_->pressureDsb->value();
    record.injectionRate = ui_->injectionRateDsb->value();
    record.usesGlobalCoordinate = ui_->globalCordinateCkb->isChecked();
    record.name = ui_->nameEdt->text();
    record.segments = segmentItem_->segments;
    record.injectionRates = injectionRateItem_->rows;
    // Has to come after the rate box has been read: with a box value of 0.05 and two rate rows,
    // the stored single rate is 0.0 and the rows alone count.
    if (!record.injectionRates.empty()) record.injectionRate = 0.0;
}

// With rate rows the order buttons are enabled and the single rate is not; without rows it is the
// other way round. With locked geometry all three are disabled. It has to run after anything that
// can make the row list empty or give it its first row.
void ZvBoreholeDlg::applyScheduleRule() {
    const bool hasRows = !injectionRateItem_->rows.empty();
    ui_->injectionRateUpBt->setEnabled(geometryEditable_ && hasRows);
    ui_->injectionRateDownBt->setEnabled(geometryEditable_ && hasRows);
    ui_->injectionRateDsb->setEnabled(geometryEditable_ && !hasRows);
}

void ZvBoreholeDlg::on_injectionrateAddBt_clicked() {
    injectionRateItem_->add();
    // The add may have brought the first row, which disables the single rate.
    applyScheduleRule();
}

void ZvBoreholeDlg::on_injectionrateDeleteBt_clicked() {
    injectionRateItem_->deleteSelectedRows();
    // Removing the last row gives the single rate back to the user.
    applyScheduleRule();
}

// Cloning needs a row to copy and moving only reorders, so neither changes whether there are rows,
// and the rule need not run again.
void ZvBoreholeDlg::on_injectionrateCloneBt_clicked() { injectionRateItem_->cloneSelectedRows(); }
void ZvBoreholeDlg::on_injectionRateUpBt_clicked() { injectionRateItem_->moveUp(); }
void ZvBoreholeDlg::on_injectionRateDownBt_clicked() { injectionRateItem_->moveDown(); }
void ZvBoreholeDlg::on_segmentAddBt_clicked() { segmentItem_->add(); }
void ZvBoreholeDlg::on_segmentDeleteBt_clicked() { segmentItem_->deleteSelectedRows(); }
void ZvBoreholeDlg::on_segmentCloneBt_clicked() { segmentItem_->cloneSelectedRows(); }
void ZvBoreholeDlg::on_cancelBt_clicked() { reject(); }

void ZvBoreholeDlg::on_saveBt_clicked() {
    if (ui_->nameEdt->text().contains(QLatin1Char('-'))) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), QStringLiteral("Borehole name cannot contain character '-'"));
        ui_->nameEdt->setFocus();
        return;
    }
    if (ui_->radiusDsb->value() == 0.0) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), QStringLiteral("Borehole radius must be greater tham ZERO"));
        ui_->radiusDsb->setFocus();
        return;
    }
    // The record is put together only after the checks, so a refused entry leaves the model as it
    // was.
    voduzavavedur::ZvBorehole record;
    storeRecord(record);
    if (row_ < 0) {
        model_->boreholes.push_back(record);
    } else {
        voduzavavedur::ZvBorehole& stored = model_->boreholes[static_cast<size_t>(row_)];
        if (!geometryEditable_) {
            // The running model's borehole of the stored id takes the new pressure and rate.
            record.id = stored.id;
            // With rate rows present the rate handed over is 0.0, because storeRecord() has
            // already cleared it. A link without this function skips the running model, and the
            // record is still stored below.
            if (runningModel_.applyBoreholeInitCondition)
                runningModel_.applyBoreholeInitCondition(record.id, record.injectionRate, record.pressure);
        }
        stored = record;
    }
    accept();
    // Save marks the dataset and its stages as changed without comparing old and new values.
    // Cancel does not come here, though a radius edited before it has already marked the dataset.
    DatasetChanges::markChanged();
    DatasetChanges::markStagesChanged();
}
