/*
 * Turns delimited text into pumping schedule rows, guided by the roles the user has dragged onto
 * the table's columns. A dropped or chosen file is put on the clipboard and then takes the same
 * path as a paste. pasteText reads and converts the lines into temporary lists and only then
 * appends them to the table and to the record, so the rows are in the record before Save, which
 * adds the name. Roles must therefore be placed before any text is read.
 */
#include "pumpingscheduleimportdlg.h"

#include "columnrolewidgets.h"
#include "ui_pumpingscheduleimportdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "modeldata/unitconversion.h"
#include "ostrel005_64/regularfile.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>

#include <vector>

using voduzavavedur::InjectionRate;

namespace {

// Six roles carry numbers, three carry text, and Skip marks a column that is shown but fills no
// field.
enum class Role { FluidVolume, InitialRate, FinalRate, PumpingTime, InitialConcentration, FinalConcentration,
                  FluidType, ProppantType, ProppantSize, Skip };

// The first role whose label the text contains, ignoring case; anything else is skipped.
Role roleOf(const QString& text) {
    const auto has = [&text](const char* part) { return text.contains(QLatin1String(part), Qt::CaseInsensitive); };
    if (has("Fluid Volume")) return Role::FluidVolume;
    if (has("Initial Pump Rate")) return Role::InitialRate;
    if (has("Final Pump Rate")) return Role::FinalRate;
    if (has("Pumping Time")) return Role::PumpingTime;
    if (has("Initial Prop Conc")) return Role::InitialConcentration;
    if (has("Final Prop Conc")) return Role::FinalConcentration;
    if (has("Fluid Type")) return Role::FluidType;
    if (has("Proppant Type")) return Role::ProppantType;
    if (has("Proppant Size")) return Role::ProppantSize;
    return Role::Skip;
}

bool isText(Role role) { return role == Role::FluidType || role == Role::ProppantType || role == Role::ProppantSize; }

// The C locale is tried first, so 1.500 is read as one and a half even where the user's locale
// groups digits with dots. The user's locale gets its turn only when that fails.
bool readNumber(const QString& text, double& value) {
    bool ok = false;
    value = QLocale::c().toDouble(text, &ok);
    if (!ok) value = QLocale().toDouble(text, &ok);
    return ok;
}

// The five decimals concern the table only; the record keeps the value unrounded.
QString numberCell(double value) { return QStringLiteral("%0").arg(value, 0, 'f', 5); }

} // namespace

PumpingScheduleImportDlg::PumpingScheduleImportDlg(voduzavavedur::ModelData* model,
                                                   voduzavavedur::PumpingSchedule* record, bool fieldUnits,
                                                   QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::PumpingScheduleImportDlgClass>()), model_(model), record_(record),
      fieldUnits_(fieldUnits) {
    ui_->setupUi(this);
    rows_ = new QStandardItemModel(0, 0, ui_->pumpingScheduleTableView);
    ui_->pumpingScheduleTableView->setModel(rows_);
    connect(ui_->pumpingScheduleTableView, &DropTableView::readFile, this, &PumpingScheduleImportDlg::readFileToClipboard);
    ui_->nameEdt->setText(record->name);
}

PumpingScheduleImportDlg::~PumpingScheduleImportDlg() = default;

bool PumpingScheduleImportDlg::rolesPlaced() {
    // With no roles the column count would be zero and no value of a line would be read.
    if (!ui_->pumpingScheduleTableView->columnRoles.isEmpty()) return true;
    didodave::warning(this, QStringLiteral("Warning"), QStringLiteral("Please drag import items to table"));
    return false;
}

void PumpingScheduleImportDlg::on_pasteBt_clicked() {
    if (!rolesPlaced()) return;
    pasteText(QGuiApplication::clipboard()->text());
}

void PumpingScheduleImportDlg::pasteText(const QString& text) {
    if (text.isEmpty()) return;
    // The roles are copied once, so the columns, the warning text and the headers of this paste
    // all use the same list.
    const QStringList roles = ui_->pumpingScheduleTableView->columnRoles;
    const int count = static_cast<int>(roles.size());
    // The factor multiplies the value as read: with minutes to seconds checked, 2 becomes 120.
    // With neither button checked it is 1.0 and the value stays as typed.
    const double timeFactor = ui_->convertMin2SecRb->isChecked()   ? 60.0
                              : ui_->convertSec2MinRb->isChecked() ? 1.0 / 60.0
                                                                   : 1.0;
    // The two volume factors are reciprocals of each other up to rounding, as are the two rate
    // factors below, so converting there and back returns the starting value.
    const double volumeFactor = ui_->convertMGal2m3Rb->isChecked()  ? 3785.4
                                : ui_->convertm3MGalRb->isChecked() ? 0.000264172875
                                                                    : 1.0;
    const double rateFactor = ui_->convertBblMin2m3secRb->isChecked()   ? 0.0026497882
                              : ui_->convertm3sec2BblminRb->isChecked() ? 377.38864623
                                                                        : 1.0;
    // The concentrations go between kg/m3 and lbm per US gallon as the unit switch converts
    // the schedules' rows, so that an imported row holds what the switch would make of it.
    const bool toKgPerM3 = ui_->convertlbmgal2kgm3Rb->isChecked();
    const bool toLbmPerGal = ui_->convertkgm32lbmgalRb->isChecked();
    // The second argument of convert picks the direction, true being towards lbm per gallon. With
    // neither button checked the concentration passes through unchanged.
    const auto concentration = [toKgPerM3, toLbmPerGal](double value) {
        return toKgPerM3 || toLbmPerGal ? voduzavavedur::units::FluidDensity.convert(value, toLbmPerGal) : value;
    };
    static const QRegularExpression separators(QStringLiteral("(\t)|(,)|(;)"));

    // The whole text is read and checked first, so that a value that is no number adds nothing;
    // a No to the question about a line's count keeps the lines before it.
    const std::vector<TextTableLine> lines = readTextTable(this, text, count, separators);
    // rows and cells run in parallel, one entry per line. The items in cells have no owner until
    // appendRow hands them to the table model, so an early return has to delete them.
    std::vector<InjectionRate> rows;
    std::vector<QList<QStandardItem*>> cells;
    const auto dropCells = [&cells] {
        for (auto& row : cells) qDeleteAll(row);
    };
    for (const TextTableLine& line : lines) {
        const QStringList& values = line.values;
        InjectionRate row;
        QList<QStandardItem*> rowCells;
        // These record whether this line supplied a time or a volume, because a value of 0 that
        // was entered must not be taken for a missing one.
        bool hasTime = false;
        bool hasVolume = false;
        // Stops at the shorter of roles and values: surplus values are ignored, and a short line
        // leaves the remaining fields at their defaults.
        for (int i = 0; i < count && i < values.size(); ++i) {
            const Role role = roleOf(roles[i]);
            QString shown;
            if (isText(role)) {
                shown = values[i];
                if (role == Role::FluidType) row.fluidType = values[i];
                if (role == Role::ProppantType) row.proppantType = values[i];
                if (role == Role::ProppantSize) row.proppantSize = values[i];
            } else {
                double value = 0.0;
                if (!readNumber(values[i], value)) {
                    if (role == Role::Skip) {
                        // A skipped column is disregarded, whatever it holds.
                        shown = values[i];
                    } else {
                        // The cells of the current line are not in the list yet, so they are
                        // deleted apart from those of the finished lines.
                        qDeleteAll(rowCells);
                        dropCells();
                        warnNotANumber(this, line, i, roles[i]);
                        return;
                    }
                }
                // The converted number is assigned back to value as well as to the row, so the
                // cell shows what the record will hold. A pumping time of 2 with minutes to
                // seconds checked gives start 0, finish 120 and the cell 120.00000.
                switch (role) {
                case Role::FluidVolume: row.fluidVolume = value *= volumeFactor; hasVolume = true; break;
                case Role::InitialRate: row.initialRate = value *= rateFactor; break;
                case Role::FinalRate: row.finalRate = value *= rateFactor; break;
                case Role::PumpingTime:
                    row.startTime = 0.0;
                    row.finishTime = value *= timeFactor;
                    hasTime = true;
                    break;
                case Role::InitialConcentration: row.initialProppantConcentration = value = concentration(value); break;
                case Role::FinalConcentration: row.finalProppantConcentration = value = concentration(value); break;
                default: break;
                }
                if (shown.isEmpty()) shown = numberCell(value);
            }
            auto* item = new QStandardItem(shown);
            // Cells are read-only because an edit in the table would not reach the row kept in the
            // record.
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            rowCells << item;
        }
        // A missing pump time comes from the volume and the final rate; a missing volume from
        // the pump time and the final rate.
        if (!hasTime) {
            // Works on values already converted: a volume of 30 at a final rate of 0.5 gives a
            // finish time of 60. A zero rate gives 0 instead of a division by zero.
            row.startTime = 0.0;
            row.finishTime = row.finalRate != 0.0 ? row.fluidVolume / row.finalRate : 0.0;
        }
        // Comes after the time has been settled, since it needs finishTime: 60 at a final rate of
        // 0.5 gives 30. A volume that was read is kept even if it does not match time and rate.
        if (!hasVolume) row.fluidVolume = (row.finishTime - row.startTime) * row.finalRate;
        rows.push_back(row);
        cells.push_back(rowCells);
    }
    // From here nothing can be refused. Rows are added below those of earlier pastes, and
    // appendRow takes over the items.
    for (std::size_t i = 0; i < rows.size(); ++i) {
        rows_->appendRow(cells[i]);
        record_->rows.push_back(rows[i]);
    }
    // Set on each paste because clear() in the reset handler drops the headers together with the
    // rows.
    rows_->setHorizontalHeaderLabels(roles);
}

// The file's text is decoded as UTF-8 and replaces the clipboard contents. The paste handler then
// checks the roles, which covers dropped files too.
void PumpingScheduleImportDlg::readFileToClipboard(const QString& filename) {
    QFile file(filename);
    if (kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text))
        QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
    on_pasteBt_clicked();
}

void PumpingScheduleImportDlg::on_importBt_clicked() {
    // Asked before the file dialog opens, so the user does not pick a file that has no columns to
    // go to.
    if (!rolesPlaced()) return;
    const QString start = QSettings().value(QStringLiteral("ZvGui/path")).toString();
    const QString path = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), start, QStringLiteral("text files (*.csv *.dat *.txt);;All (*.*)"));
    // An empty path means that the file dialog was cancelled.
    if (!path.isEmpty()) readFileToClipboard(path);
}

void PumpingScheduleImportDlg::on_resetBt_clicked() {
    for (QLabel* label : std::initializer_list<QLabel*>{
             ui_->fluidVolumeLbl, ui_->initialRateLbl, ui_->finalRateLbl, ui_->pumpingTimeLbl, ui_->proppantConcStartLbl,
             ui_->proppantConcEndLbl, ui_->fluidTypelLbl, ui_->propTypelLbl, ui_->propSizelLbl, ui_->skipLbl})
        label->show();
    // The record's rows are cleared along with the table, as a paste appends to both and they have
    // to keep matching.
    record_->rows.clear();
    ui_->pumpingScheduleTableView->clear();
    rows_->clear();
}

void PumpingScheduleImportDlg::on_saveBt_clicked() {
    const QString name = ui_->nameEdt->text();
    if (name.isEmpty()) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), QStringLiteral("You must enter a Pumping Schedule name"));
        ui_->nameEdt->setFocus();
        return;
    }
    if (model_->pumpingSchedules.count(name.toStdString()) != 0) {
        // Stores the result code without closing, so another name can be tried with the imported
        // rows still in place.
        setResult(QDialog::Rejected);
        didodave::warning(this, QStringLiteral("Invalid Entry"),
                          QStringLiteral("Unable to add entry. There is another Pumping Schedule with the same name in "
                                         "the database.\nPlease enter a different name or quit."));
        ui_->nameEdt->setFocus();
        return;
    }
    // Only the name is still to be written. The model's map is read for the check above but not
    // changed here.
    record_->name = name;
    accept();
}

void PumpingScheduleImportDlg::on_cancelBt_clicked() { reject(); }
