/*
 * Builds the export dialogs on one frame, ExportDlg, which owns the file name, the progress
 * display and the Export and Cancel logic. A derived dialog adds its option widgets to the frame's
 * two layouts and overrides the hooks the frame calls. On Export the frame runs
 * checkBeforeFileName, the file name test, checkInput and runExport in that order, and the first
 * refusal ends the run. runExport turns the widgets' state into one kernel call and passes the
 * address of canceled_, through which a cancel reaches it.
 */
#include "dialogs/exportdialogs.h"

#include "ui_exportdlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "setup/zvgui.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>

using voduzavavedur::Kernel;

namespace {

// Returns the widget it was given, with its type kept, so that creating, naming and assigning fit
// in one expression.
template <class W>
W* named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// The order of the setters matters: QDoubleSpinBox rounds a value to its decimals and clamps it to
// its range when the value is set. With the default range, which ends at 99.99, a start value of
// 1e9 would be cut to 99.99.
QDoubleSpinBox* spinBox(const char* name, int decimals, double lo, double hi, double value, QWidget* parent) {
    auto* box = named(new QDoubleSpinBox(parent), name);
    box->setDecimals(decimals);
    box->setRange(lo, hi);
    box->setValue(value);
    return box;
}

// The aperture-cap group of the fluid-joint and microcrack exports.  With a set-up page its
// title follows the page's unit switch and it is offered only while the page allows aperture
// changes, as the boxes stand, stored or not; without a page the form's title stays.
QGroupBox* apertureCapGroup(const SetupPageSwitches& page, QCheckBox*& useCap, QDoubleSpinBox*& cap, QWidget* parent) {
    auto* group = named(new QGroupBox(QStringLiteral("Aperture cap for conductivity  computation (m)"), parent),
                        "apetureCapGb");
    auto* layout = new QHBoxLayout(group);
    // useCap and cap are references to the caller's members and are filled here; the group owns
    // both widgets.
    useCap = named(new QCheckBox(QStringLiteral("Use this aperture cap"), group), "useThisApertureCap");
    cap = spinBox("conductivityApertureCapDsb", 6, 0.0, 99.99, 0.0, group);
    layout->addWidget(useCap);
    layout->addWidget(cap);
    if (page.present) {
        group->setTitle(page.fieldUnits ? QStringLiteral("Aperture cap for conductivity computation (in)")
                                        : QStringLiteral("Aperture cap for conductivity computation (m)"));
        // Disabling the group also disables the check box and the spin box inside it, without
        // changing their values.
        group->setEnabled(page.allowApertureChange);
    }
    return group;
}

} // namespace

// ---- The common frame ----

ExportDlg::ExportDlg(const QString& title, const QString& failureTitle, QString* lastDirectory,
                     voduzavavedur::ModelData* model, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ExportDlgClass>()), lastDirectory_(lastDirectory), model_(model),
      failureTitle_(failureTitle) {
    ui_->setupUi(this);
    setWindowTitle(title);
    connect(ui_->cancelBt, &QPushButton::clicked, this, &QDialog::reject);
    // Sets the idle state of the buttons: Export and Cancel usable, cancelling an export not.
    setExporting(false);
    // A range of 0 to 0 makes QProgressBar show a busy indicator; it lasts until the kernel
    // announces a real maximum through resetProgressBar.
    ui_->statusPb->setRange(0, 0);
    ui_->statusPb->setValue(0);
    // The kernel pointer can be null, and then there is nothing to connect. With this as the
    // receiver the connections end when the dialog is destroyed, although the kernel lives on.
    if (Kernel* k = Kernel::instancePtr()) {
        connect(k, &Kernel::updateStatus, this, &ExportDlg::onUpdateStatus);
        connect(k, &Kernel::resetProgressBar, this, &ExportDlg::onResetProgressBar);
    }
}

ExportDlg::~ExportDlg() = default;

QVBoxLayout* ExportDlg::optionsLayout() const { return ui_->optionsLayout; }
QVBoxLayout* ExportDlg::extraLayout() const { return ui_->extraLayout; }
QCheckBox* ExportDlg::globalCoordinatesBox() const { return ui_->usesGlobalCoordinatesCbx; }

// The three buttons switch together: while an export runs only its cancel button is enabled, so
// the dialog's own Export and Cancel buttons cannot be clicked.
void ExportDlg::setExporting(bool exporting) {
    ui_->exportBt->setEnabled(!exporting);
    ui_->cancelExportBt->setEnabled(exporting);
    ui_->cancelBt->setEnabled(!exporting);
}

// Returns false in every case, so that a check can show its message, move the focus and fail in a
// single return statement. The focus widget may be null.
bool ExportDlg::refuse(const QString& text, QWidget* focus) {
    didodave::warning(nullptr, QStringLiteral("Invalid entry"), text);
    if (focus != nullptr) focus->setFocus();
    return false;
}

// The folder stored in the settings takes precedence over what the caller's string held.
// fileFilter is virtual, so the file types offered follow the format chosen at this moment.
// Cancelling the file dialog leaves the file name and the stored folder as they were.
void ExportDlg::on_browseBt_clicked() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    *lastDirectory_ = settings.value(QStringLiteral("path")).toString();
    const QString chosen =
        didodave::DialogService::instance().saveFileName(nullptr, QStringLiteral("Save As"), *lastDirectory_, fileFilter());
    if (chosen.isEmpty()) return;
    *lastDirectory_ = QFileInfo(chosen).absolutePath();
    settings.setValue(QStringLiteral("path"), *lastDirectory_);
    ui_->filenameEdt->setText(chosen);
}

// Log and cancel flag are reset first, so a cancel from an earlier run cannot stop this one.
void ExportDlg::on_exportBt_clicked() {
    ui_->resultsEdt->clear();
    canceled_ = false;
    setExporting(true);
    // A name typed without an extension takes the file type's, as the Browse dialog gives it.
    QString fileName = ui_->filenameEdt->text();
    // The name "run.1" already has the suffix "1" and is left alone, while "run1" gets the
    // extension of the current filter. An empty name stays empty, so that the test for a missing
    // name below still catches it instead of seeing a bare extension.
    if (!fileName.isEmpty() && QFileInfo(fileName).suffix().isEmpty()) {
        const QString extension = didodave::filterExtension(fileFilter());
        if (!extension.isEmpty()) {
            fileName += QLatin1Char('.') + extension;
            ui_->filenameEdt->setText(fileName);
        }
    }
    // The order decides which message the user sees when several entries are wrong: the early
    // check comes first, then the missing name, then the dialog's own checkInput.
    if (!checkBeforeFileName()) {
        // The member has said why.
    } else if (ui_->filenameEdt->text().isEmpty()) {
        refuse(QStringLiteral("Please enter a file name"), ui_->filenameEdt);
    } else if (checkInput()) {
        // The kernel is looked up on each click and not kept from the constructor. runExport gets
        // it by reference, so the overrides need no null test.
        Kernel* kernel = Kernel::instancePtr();
        try {
            if (kernel != nullptr) runExport(*kernel, fileName);
        } catch (const kavoro::Exception& e) {
            // failureTitle_ is the text each derived dialog gave the constructor, so the overrides
            // can let a kavoro::Exception pass through and still be reported under their own
            // title.
            didodave::warning(nullptr, failureTitle_, e.message());
        }
    }
    // Reached after a refusal, a caught failure and a finished export alike, so the buttons return
    // to idle in each case.
    setExporting(false);
}

void ExportDlg::on_cancelBt_clicked() { reject(); }

// Only sets the flag; the runExport call is not ended here but returns by itself. The flag stays
// set until the next click on Export clears it.
void ExportDlg::on_cancelExportBt_clicked(bool) {
    setExporting(false);
    canceled_ = true;
}

// An empty message moves the bar without adding a blank line to the log.
void ExportDlg::onUpdateStatus(const QString& msg, int perc) {
    if (!msg.isEmpty()) ui_->resultsEdt->appendPlainText(msg);
    ui_->statusPb->setValue(perc);
}

// Also ends the busy display, since a maximum above 0 gives the bar a real range.
void ExportDlg::onResetProgressBar(int maximum) {
    ui_->statusPb->setRange(0, maximum);
    ui_->statusPb->setValue(0);
}

// ---- Histories ----

ExportHistoryDlg::ExportHistoryDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent)
    : ExportDlg(QStringLiteral("Export HistoryDialog"), QStringLiteral("Error exporting history data"), lastDirectory,
                model, parent) {
    setObjectName(QStringLiteral("ExportHistoryDlg"));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("Select a Stages"), this));
    stagesCb_ = named(new QComboBox(this), "stagesCb");
    // Each entry carries its start time in seconds as item data, and runExport reads that instead
    // of the text. "All" carries 0.
    stagesCb_->addItem(QStringLiteral("All"), 0.0);
    // The export compares the stage's start with the records' times, which are seconds; an
    // oil-field description holds the schedule's times in minutes.
    if (model != nullptr) {
        // A stage that starts at 2.5 minutes is stored as 150 seconds; without field units the
        // factor is 1 and the time stays as it is.
        const double toSeconds = model->useFieldUnits ? 60.0 : 1.0;
        for (const auto& [stage, time] : model->stageStartTimes()) stagesCb_->addItem(stage, time * toSeconds);
    }
    row->addWidget(stagesCb_, 1);
    optionsLayout()->addLayout(row);
}

// The data of the selected entry is the start time put in by the constructor, so no lookup by
// stage name is needed.
void ExportHistoryDlg::runExport(Kernel& kernel, const QString& fileName) {
    kernel.exportHistory(QStringLiteral("Export History"), fileName, stagesCb_->currentData().toDouble(),
                         globalCoordinatesBox()->isChecked(), &canceled_);
}

// ---- Microseismic events ----

ExportMicroseismicityDlg::ExportMicroseismicityDlg(QString* lastDirectory, voduzavavedur::ModelData* model,
                                                   QWidget* parent)
    : ExportDlg(QStringLiteral("Export Microseismicity events Dialog"), QStringLiteral("Error exporting microseismicity events"),
                lastDirectory, model, parent) {
    setObjectName(QStringLiteral("ExportMicroseismicityDlg"));
}

// This export has no options of its own; the frame's file name, coordinates box and cancel flag
// are all it needs.
void ExportMicroseismicityDlg::runExport(Kernel& kernel, const QString& fileName) {
    kernel.exportAcousticEmissions(fileName, globalCoordinatesBox()->isChecked(), &canceled_);
}

// ---- Pre-existing joints ----

ExportFluidJointDlg::ExportFluidJointDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent)
    : ExportDlg(QStringLiteral("Export Pre-Existing Joints (fluid elements) Dialog"),
                QStringLiteral("Error exporting pre-existing joints"), lastDirectory, model, parent) {
    setObjectName(QStringLiteral("ExportFluidJointDlg"));
    auto* format = named(new QGroupBox(QStringLiteral("Format"), this), "groupBox_2");
    auto* formatLayout = new QVBoxLayout(format);
    fracmanFormatBt_ = named(new QRadioButton(QStringLiteral("Pre-existing joints (Fracman format)"), format), "fracmanFormatBt");
    formatCSVBt_ = named(new QRadioButton(QStringLiteral("Pre-existing joints and microcracks (CSV format)"), format), "formatCSVBt");
    formatLayout->addWidget(fracmanFormatBt_);
    formatLayout->addWidget(formatCSVBt_);
    optionsLayout()->addWidget(format);

    // The switches are read once, when the dialog is built; a later change on the set-up page does
    // not alter an open dialog.
    const SetupPageSwitches page = ZvGui::switches();
    apetureCapGb_ = apertureCapGroup(page, useThisApertureCap_, conductivityApertureCapDsb_, this);
    extraLayout()->addWidget(apetureCapGb_);
    filterByTimeGb_ = named(new QGroupBox(page.present && page.fieldUnits
                                              ? QStringLiteral("Filter by crack creation simulation time (minutes)")
                                              : QStringLiteral("Filter by crack creation simulation time (secs)"),
                                          this),
                            "filterByTimeGb");
    auto* filter = new QGridLayout(filterByTimeGb_);
    filter->addWidget(named(new QLabel(QStringLiteral("Minimum"), filterByTimeGb_), "label"), 0, 0);
    // The two limits start at the ends of the allowed range, 0 and 1e9, so the filter spans
    // everything that can be entered until the user narrows it.
    filterInitialTimeDsb_ = spinBox("filterInitialTimeDsb", 5, 0.0, 1e9, 0.0, filterByTimeGb_);
    filter->addWidget(filterInitialTimeDsb_, 0, 1);
    filter->addWidget(named(new QLabel(QStringLiteral("Maximum"), filterByTimeGb_), "label_2"), 1, 0);
    filterFinalTimeDsb_ = spinBox("filterFinalTimeDsb", 5, 0.0, 1e9, 1e9, filterByTimeGb_);
    filter->addWidget(filterFinalTimeDsb_, 1, 1);
    extraLayout()->addWidget(filterByTimeGb_);

    // setChecked does not emit clicked, so the slots below would not run for this initial choice;
    // the matching enabled states are therefore set by hand.
    formatCSVBt_->setChecked(true);
    globalCoordinatesBox()->setEnabled(false);
    filterByTimeGb_->setEnabled(true);
    // These buttons are created after the frame's setupUi has made its connections by name, so
    // they have to be connected explicitly.
    connect(formatCSVBt_, &QRadioButton::clicked, this, &ExportFluidJointDlg::on_formatCSVBt_clicked);
    connect(fracmanFormatBt_, &QRadioButton::clicked, this, &ExportFluidJointDlg::on_fracmanFormatBt_clicked);
}

// Evaluated on each call, so both Browse and the extension added on Export follow the radio button
// as it stands.
QString ExportFluidJointDlg::fileFilter() const {
    return fracmanFormatBt_->isChecked() ? QStringLiteral("FRACMAN (*.fab)") : ExportDlg::fileFilter();
}

// A clicked radio button is checked, so this turns the time filter on and the coordinates box off;
// the CSV call in runExport takes the filter's limits and no coordinates choice.
void ExportFluidJointDlg::on_formatCSVBt_clicked(bool checked) {
    globalCoordinatesBox()->setEnabled(!checked);
    filterByTimeGb_->setEnabled(checked);
}

void ExportFluidJointDlg::on_fracmanFormatBt_clicked(bool checked) { globalCoordinatesBox()->setEnabled(checked); }

// Equal times pass: 10 to 10 is accepted, 10 to 5 is refused with the focus on the end time.
bool ExportFluidJointDlg::checkInput() {
    if (filterFinalTimeDsb_->value() < filterInitialTimeDsb_->value())
        return refuse(QStringLiteral("End time cannot be less than initial time"), filterFinalTimeDsb_);
    return true;
}

void ExportFluidJointDlg::runExport(Kernel& kernel, const QString& fileName) {
    // The Fracman call takes neither the aperture cap nor the time limits, so it is made before
    // they are read.
    if (fracmanFormatBt_->isChecked()) {
        kernel.exportFluidElementsToFracman(fileName, globalCoordinatesBox()->isChecked(), &canceled_);
        return;
    }
    // -1 tells that the cap is not ticked. The spin box starts at 0, so no entered cap can be
    // mistaken for it, and a ticked cap of 0 is passed as 0.
    const double cap = useThisApertureCap_->isChecked() ? conductivityApertureCapDsb_->value() : -1.0;
    kernel.exportFluidElementsCSV(fileName, cap, filterInitialTimeDsb_->value(), filterFinalTimeDsb_->value(),
                                  &canceled_);
}

// ---- The export grid of the microcrack and matrix exports ----

ExportGridDlg::ExportGridDlg(const QString& title, const QString& failureTitle, QString* lastDirectory,
                             voduzavavedur::ModelData* model, QWidget* parent)
    : ExportDlg(title, failureTitle, lastDirectory, model, parent) {
    // The coordinates box of the frame is moved into this group further down. It becomes a child
    // of the group, so disabling the group disables it as well.
    exportGridGb_ = named(new QGroupBox(QStringLiteral("Export Grid"), this), "exportGridGb");
    auto* grid = new QGridLayout(exportGridGb_);
    usesExportGridCbx_ = named(new QCheckBox(QStringLiteral("Use export grid"), exportGridGb_), "usesExportGridCbx");
    grid->addWidget(usesExportGridCbx_, 0, 0, 1, 3);
    grid->addWidget(named(new QLabel(QStringLiteral("Grid file name"), exportGridGb_), "label"), 1, 0);
    filenameGridEdt_ = named(new QLineEdit(exportGridGb_), "filenameGridEdt");
    grid->addWidget(filenameGridEdt_, 1, 1);
    auto* browse = named(new QPushButton(QStringLiteral("Browse ..."), exportGridGb_), "browseGridBt");
    grid->addWidget(browse, 1, 2);
    grid->addWidget(named(new QLabel(QStringLiteral("Multiplier"), exportGridGb_), "label_2"), 2, 0);
    // The start value 1 leaves coordinates unscaled. Negative factors cannot be entered, which
    // leaves 0 as the one value checkBeforeFileName has to refuse.
    explortGridMultilierDsb_ = spinBox("explortGridMultilierDsb", 5, 0.0, 1e9, 1.0, exportGridGb_);
    grid->addWidget(explortGridMultilierDsb_, 2, 1);
    // The global-coordinates box of the frame belongs to the grid here.
    grid->addWidget(globalCoordinatesBox(), 3, 0, 1, 3);
    extraLayout()->addWidget(exportGridGb_);
    usesExportGridCbx_->setChecked(true);
    connect(browse, &QPushButton::clicked, this, &ExportGridDlg::on_browseGridBt_clicked);
}

// Starts in the folder the frame keeps but does not update it, so picking a grid leaves the folder
// for the export file alone.
void ExportGridDlg::on_browseGridBt_clicked() {
    const QString chosen = didodave::DialogService::instance().openFileName(nullptr, QStringLiteral("Open file"),
                                                                            *lastDirectory_,
                                                                            QStringLiteral("Export grid (*.*)"));
    if (!chosen.isEmpty()) filenameGridEdt_->setText(chosen);
}

// Runs before the file name is looked at, so this message comes first when both are wrong. The
// exact comparison works because the box rounds to five decimals: an entry of 0.000001 is already
// 0 here.
bool ExportGridDlg::checkBeforeFileName() {
    if (explortGridMultilierDsb_->value() == 0.0)
        return refuse(QStringLiteral("Multiplier is set to 0.0. This will cause all vertices in the grig to be set to 0.0"),
                      explortGridMultilierDsb_);
    return true;
}

// An unticked grid passes at once, whatever its name field holds. Otherwise the path must lead to
// an existing file with content; isFile also turns down a directory. What the file contains is not
// examined here but left to readGrid.
bool ExportGridDlg::checkGrid() {
    if (!usesExportGridCbx_->isChecked()) return true;
    if (filenameGridEdt_->text().isEmpty())
        return refuse(QStringLiteral("Please enter a export grid file name"), filenameGridEdt_);
    const QFileInfo grid(filenameGridEdt_->text());
    if (!grid.isFile() || grid.size() == 0)
        return refuse(QStringLiteral("Export grid file is invalid, has size 0 or may not exist"), filenameGridEdt_);
    return true;
}

// Has the kernel fill zones from the grid file, with the same cancel flag as the export itself.
// The callers end their export when this returns false, so no export call is made with zones from
// a failed read.
bool ExportGridDlg::readGrid(Kernel& kernel, QVector<voduzavavedur::GridCentroid>& zones) {
    return kernel.getExportGridCentroids(globalCoordinatesBox()->isChecked(), filenameGridEdt_->text(),
                                         explortGridMultilierDsb_->value(), zones, &canceled_);
}

// ---- Microcracks ----

ExportMicrocracksDlg::ExportMicrocracksDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent)
    : ExportGridDlg(QStringLiteral("Export Microcracks Dialog"), QStringLiteral("Error exporting microcracks"),
                    lastDirectory, model, parent) {
    setObjectName(QStringLiteral("ExportMicrocracksDlg"));
    auto* row = new QHBoxLayout;
    auto* format = named(new QGroupBox(QStringLiteral("Format"), this), "groupBox_2");
    auto* formatLayout = new QVBoxLayout(format);
    fracmanFormatBt_ = named(new QRadioButton(QStringLiteral("Fracman"), format), "fracmanFormatBt");
    formatCSVBt_ = named(new QRadioButton(QStringLiteral("CSV"), format), "formatCSVBt");
    formatLayout->addWidget(fracmanFormatBt_);
    formatLayout->addWidget(formatCSVBt_);
    auto* filter = named(new QGroupBox(QStringLiteral("Filter"), this), "groupBox_5");
    auto* filterLayout = new QVBoxLayout(filter);
    connectedCkb_ = named(new QCheckBox(QStringLiteral("Connected"), filter), "connectedCkb");
    connectedCkb_->setToolTip(QStringLiteral("Export connected microcracks"));
    proppedCkb_ = named(new QCheckBox(QStringLiteral("Propped"), filter), "proppedCkb");
    proppedCkb_->setToolTip(QStringLiteral("Export propped microcracks"));
    filterLayout->addWidget(connectedCkb_);
    filterLayout->addWidget(proppedCkb_);
    row->addWidget(format);
    row->addWidget(filter);
    optionsLayout()->addLayout(row);
    // One reading of the set-up page serves both the cap group and the sub-grid switch below, so
    // the two agree with each other.
    const SetupPageSwitches page = ZvGui::switches();
    apetureCapGb_ = apertureCapGroup(page, useThisApertureCap_, conductivityApertureCapDsb_, this);
    optionsLayout()->addWidget(apetureCapGb_);
    useQuotesInTextChk_ = named(new QCheckBox(QStringLiteral("Use quotes for text fields on output file "), this),
                                "useQuotesInTextChk");
    useQuotesInTextChk_->setChecked(true);
    optionsLayout()->addWidget(useQuotesInTextChk_);

    // Relies on ExportGridDlg having given the group a QGridLayout; with another layout type the
    // cast would yield null. The base fills rows 0 to 3, so the two boxes go into rows 4 and 5,
    // and a new row in the base would have to shift them.
    auto* gridLayout = qobject_cast<QGridLayout*>(exportGridGb_->layout());
    includeNaturalFracturesCbx_ = named(new QCheckBox(QStringLiteral("Include natural fractures"), exportGridGb_),
                                        "includeNaturalFracturesCbx");
    includeNaturalFracturesCbx_->setChecked(true);
    includeOpenFracturesCbx_ = named(new QCheckBox(QStringLiteral("Include open fractures"), exportGridGb_),
                                     "includeOpenFracturesCbx");
    gridLayout->addWidget(includeNaturalFracturesCbx_, 4, 0, 1, 3);
    gridLayout->addWidget(includeOpenFracturesCbx_, 5, 0, 1, 3);

    auto* subGrid = new QHBoxLayout;
    subGridActiveChk_ = named(new QCheckBox(QStringLiteral("Export using sub-grid"), this), "subGridActiveChk");
    connectivityThresholdLbl_ = named(new QLabel(QStringLiteral("Connectivity threshold"), this), "connectivityThresholdLbl");
    connectivityThresholdDsb_ = spinBox("connectivityThresholdDsb", 6, -1.0, 1.0, 0.5, this);
    subGrid->addWidget(subGridActiveChk_);
    subGrid->addWidget(connectivityThresholdLbl_);
    subGrid->addWidget(connectivityThresholdDsb_);
    extraLayout()->addLayout(subGrid);
    // The sub-grid export needs a sub-lattice: the set-up page's switch as it stands.
    if (page.present) subGridActiveChk_->setEnabled(page.subGridActive);
    // The threshold matters only with the sub-grid, whose box starts unticked, so label and value
    // start disabled and follow that box through its slot.
    connectivityThresholdLbl_->setEnabled(false);
    connectivityThresholdDsb_->setEnabled(false);

    // The format has to be chosen before the grid slot is called below, because that slot reads
    // this button to decide about the quotes box.
    formatCSVBt_->setChecked(true);
    exportGridGb_->setEnabled(true);
    // The dialog opens on the listing per grid block; unticking the grid lists every spring.
    usesExportGridCbx_->setChecked(true);
    // Called directly because setChecked does not emit clicked; otherwise the fields would open in
    // a state that does not match the ticked box.
    on_usesExportGridCbx_clicked(true);
    connect(formatCSVBt_, &QRadioButton::clicked, this, &ExportMicrocracksDlg::on_formatCSVBt_clicked);
    connect(fracmanFormatBt_, &QRadioButton::clicked, this, &ExportMicrocracksDlg::on_fracmanFormatBt_clicked);
    connect(usesExportGridCbx_, &QCheckBox::clicked, this, &ExportMicrocracksDlg::on_usesExportGridCbx_clicked);
    connect(subGridActiveChk_, &QCheckBox::clicked, this, &ExportMicrocracksDlg::on_subGridActiveChk_clicked);
}

// Until a format is clicked the CSV button is checked, so the frame's own filter applies.
QString ExportMicrocracksDlg::fileFilter() const {
    return fracmanFormatBt_->isChecked() ? QStringLiteral("FRACMAN (*.fab)") : ExportDlg::fileFilter();
}

// Switches between the options of the two CSV listings: the grid fields and fracture kinds for the
// listing per grid block, the connected and propped filters for the one per spring. Quotes are
// passed only to the spring listing, so their box needs the grid off and the CSV format on.
void ExportMicrocracksDlg::on_usesExportGridCbx_clicked(bool on) {
    // The casts give the braced list one element type; pointers to different widget classes would
    // not let the compiler deduce it.
    for (QWidget* w : {static_cast<QWidget*>(filenameGridEdt_), static_cast<QWidget*>(explortGridMultilierDsb_),
                       static_cast<QWidget*>(globalCoordinatesBox()), static_cast<QWidget*>(includeNaturalFracturesCbx_),
                       static_cast<QWidget*>(includeOpenFracturesCbx_)})
        w->setEnabled(on);
    connectedCkb_->setEnabled(!on);
    proppedCkb_->setEnabled(!on);
    useQuotesInTextChk_->setEnabled(!on && formatCSVBt_->isChecked());
}

// Enabling the group brings back only those fields that were not disabled one by one, so the state
// set for an unticked grid survives a change of format and back.
void ExportMicrocracksDlg::on_formatCSVBt_clicked(bool checked) {
    exportGridGb_->setEnabled(checked);
    useQuotesInTextChk_->setEnabled(checked && !usesExportGridCbx_->isChecked());
}

// Takes the whole grid group out of use, since the Fracman call gets neither zones nor a
// coordinates choice.
void ExportMicrocracksDlg::on_fracmanFormatBt_clicked(bool checked) { exportGridGb_->setEnabled(!checked); }

void ExportMicrocracksDlg::on_subGridActiveChk_clicked(bool checked) {
    connectivityThresholdLbl_->setEnabled(checked);
    connectivityThresholdDsb_->setEnabled(checked);
}

bool ExportMicrocracksDlg::checkInput() {
    // A fracture file needs no grid.
    if (fracmanFormatBt_->isChecked()) return true;
    return checkGrid();
}

// Chooses one of three kernel calls: Fracman first, whatever the grid box says, then CSV per grid
// block, then CSV per spring. Cap, sub-grid flag and threshold go into all three; the other
// options go only to the calls that take them.
void ExportMicrocracksDlg::runExport(Kernel& kernel, const QString& fileName) {
    const bool subGrid = subGridActiveChk_->isChecked();
    const bool openFractures = includeOpenFracturesCbx_->isChecked();
    const double threshold = connectivityThresholdDsb_->value();
    // As in the fluid-joint export, -1 lies outside the spin box's range and stands for a cap that
    // is not ticked.
    const double cap = useThisApertureCap_->isChecked() ? conductivityApertureCapDsb_->value() : -1.0;
    if (fracmanFormatBt_->isChecked()) {
        kernel.exportMicrocracksToFracman(fileName, connectedCkb_->isChecked(), proppedCkb_->isChecked(), cap, subGrid,
                                          threshold, &canceled_);
        return;
    }
    if (usesExportGridCbx_->isChecked()) {
        // The zones are local to this run, so a grid file changed between two exports is read
        // afresh. They must be complete before the export call, which takes them as its blocks.
        QVector<voduzavavedur::GridCentroid> zones;
        if (!readGrid(kernel, zones)) return;
        kernel.exportMicrocracksCSVGrid(fileName, zones, includeNaturalFracturesCbx_->isChecked(), cap, subGrid,
                                        threshold, openFractures, &canceled_);
        return;
    }
    // Here the connected and propped boxes choose what is listed, and the two boxes for natural
    // and open fractures are not passed.
    kernel.exportMicrocracksCSVSprings(globalCoordinatesBox()->isChecked(), fileName, connectedCkb_->isChecked(),
                                       proppedCkb_->isChecked(), cap, subGrid, threshold,
                                       useQuotesInTextChk_->isChecked(), &canceled_);
}

// ---- Matrix ----

ExportMatrixDlg::ExportMatrixDlg(QString* lastDirectory, voduzavavedur::ModelData* model, QWidget* parent)
    : ExportGridDlg(QStringLiteral("Export Matrix Dialog"), QStringLiteral("Error exporting matrix"), lastDirectory,
                    model, parent) {
    setObjectName(QStringLiteral("ExportMatrixDlg"));
    // The base constructor has already ticked the grid box, which emits no clicked signal, so the
    // slot is called once by hand before it is connected.
    on_usesExportGridCbx_clicked(true);
    connect(usesExportGridCbx_, &QCheckBox::clicked, this, &ExportMatrixDlg::on_usesExportGridCbx_clicked);
}

// The grid's Browse button is not switched and stays usable; choosing a file fills the name field
// but does not tick the box.
void ExportMatrixDlg::on_usesExportGridCbx_clicked(bool on) {
    filenameGridEdt_->setEnabled(on);
    explortGridMultilierDsb_->setEnabled(on);
    globalCoordinatesBox()->setEnabled(on);
}

// There is no choice of format here, so the grid check applies to each matrix export; it passes at
// once when the grid is not ticked.
bool ExportMatrixDlg::checkInput() { return checkGrid(); }

// With the grid ticked, the zones are read first and a failed read ends the run before the export
// call.
void ExportMatrixDlg::runExport(Kernel& kernel, const QString& fileName) {
    if (usesExportGridCbx_->isChecked()) {
        QVector<voduzavavedur::GridCentroid> zones;
        if (!readGrid(kernel, zones)) return;
        kernel.exportMatrixCSVGrid(fileName, zones, &canceled_);
        return;
    }
    // The listing per spring needs only the file name and the cancel flag; the coordinates box is
    // disabled in this case and is not passed.
    kernel.exportMatrixCSVSprings(fileName, &canceled_);
}
