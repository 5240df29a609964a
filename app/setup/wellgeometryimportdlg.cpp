/*
 * Turns text whose columns the user has labelled into survey stations. A chosen or dropped file
 * goes through the clipboard, so files and Paste share one path that ends in pasteText(), which
 * reads every line before it adds table rows and stations. Stations enter the record at import,
 * whereas the name, coordinate flag, radius and origin are written on Save. Reset empties both the
 * table and the record's stations, so that the two start again together.
 */
#include "wellgeometryimportdlg.h"

#include "columnrolewidgets.h"
#include "ui_wellgeometryimportdlg.h"

#include "gravik005_64/dialogservice.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/regularfile.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QSettings>
#include <QStandardItemModel>

#include <vector>

namespace {

// The two factors are inverses of each other: 100 ft becomes 30.48 m, and 30.48 m becomes 100 ft
// again within rounding.
constexpr double kFootInMetres = 0.3048;
constexpr double kMetreInFeet = 3.280839895013123;

// Skip stands for a column that is read and shown in the table but stored in no station field.
enum class Role { MeasuredDepth, Azimuth, Inclination, TrueVerticalDepth, Northing, Easting, Skip };

// Finds the role from a part of the label, ignoring case, and the first match wins. A label with
// none of these parts becomes Skip, so rewording a label in the form can silently drop its column
// from the stations.
Role roleOf(const QString& text) {
    const auto has = [&text](const char* part) { return text.contains(QLatin1String(part), Qt::CaseInsensitive); };
    if (has("MD")) return Role::MeasuredDepth;
    if (has("azimuth")) return Role::Azimuth;
    if (has("Inclination")) return Role::Inclination;
    if (has("TVD")) return Role::TrueVerticalDepth;
    if (has("Northing")) return Role::Northing;
    if (has("Easting")) return Role::Easting;
    return Role::Skip;
}

// Angles are taken as read; lengths and skipped columns get the chosen conversion.
bool converted(Role role) { return role != Role::Azimuth && role != Role::Inclination; }

// Gives the address of the station field for a role, or null for Skip, which the caller has to
// test. The pointer leads into s and is valid only as long as s is.
double* fieldOf(voduzavavedur::TvdMdSegment& s, Role role) {
    switch (role) {
    case Role::MeasuredDepth: return &s.measuredDepth;
    case Role::Azimuth: return &s.azimuth;
    case Role::Inclination: return &s.inclination;
    case Role::TrueVerticalDepth: return &s.trueVerticalDepth;
    case Role::Northing: return &s.northing;
    case Role::Easting: return &s.easting;
    case Role::Skip: return nullptr;
    }
    // Every enumerator returns above; this covers a value outside the enumeration.
    return nullptr;
}

} // namespace

// Only the form fields are filled from the record; the preview table starts empty. fieldUnits
// chooses label texts and nothing else: the conversion of imported lengths depends on the radio
// buttons alone.
WellGeometryImportDlg::WellGeometryImportDlg(voduzavavedur::ModelData* model, voduzavavedur::WellGeometry* record,
                                             bool fieldUnits, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::WellGeometryImportDlgClass>()), model_(model), record_(record) {
    ui_->setupUi(this);
    rows_ = new QStandardItemModel(0, 0, ui_->segmentTableView);
    ui_->segmentTableView->setModel(rows_);
    // A file name coming from the column pane takes the same way as one chosen with the import
    // button.
    connect(ui_->segmentTableView, &DropTableView::readFile, this, &WellGeometryImportDlg::readFileToClipboard);
    ui_->nameEdt->setText(QString::fromLatin1(record->name.data(), static_cast<qsizetype>(record->name.size())));
    ui_->globalCordinateCkb->setChecked(record->usesGlobalCoordinate);
    ui_->radiusDsb->setValue(record->radius);
    ui_->eastStartDsb->setValue(record->locationEast);
    ui_->northStartDsb->setValue(record->locationNorth);
    ui_->upStartDsb->setValue(record->locationTop);
    ui_->radiusLbl->setText(fieldUnits ? QStringLiteral("Radius (in)") : QStringLiteral("Radius (m)"));
    ui_->startLocationGb->setTitle(fieldUnits ? QStringLiteral("Origin (ft)") : QStringLiteral("Origin (m)"));
}

WellGeometryImportDlg::~WellGeometryImportDlg() = default;

// Warns and returns false while no column has a role. pasteText() does not call this itself, so
// whoever calls it directly has to see that roles are placed.
bool WellGeometryImportDlg::rolesPlaced() {
    if (!ui_->segmentTableView->columnRoles.isEmpty()) return true;
    didodave::warning(this, QStringLiteral("Warning"), QStringLiteral("Please drag import items to table"));
    return false;
}

void WellGeometryImportDlg::on_pasteBt_clicked() {
    if (!rolesPlaced()) return;
    pasteText(QGuiApplication::clipboard()->text());
}

void WellGeometryImportDlg::pasteText(const QString& text) {
    if (text.isEmpty()) return;
    const QStringList roles = ui_->segmentTableView->columnRoles;
    const int count = static_cast<int>(roles.size());
    // With neither conversion button checked the factor is 1.0 and lengths stay as read. With feet
    // to metres, a depth of 1000 becomes 304.8.
    const double factor = ui_->convertFt2MRb->isChecked()   ? kFootInMetres
                          : ui_->convertM2FtRb->isChecked() ? kMetreInFeet
                                                            : 1.0;
    // A run of white space is one match, while each comma or semicolon is a match of its own. The
    // expression is static so that it is built only once.
    static const QRegularExpression separators(QStringLiteral("(\\s+)|(,)|(;)"));
    // The whole text is read and checked first, so that a value that is no number adds nothing;
    // a No to the question about a line's count keeps the lines before it.
    const std::vector<TextTableLine> lines = readTextTable(this, text, count, separators);
    // The two lists run in parallel: entry i of both comes from line i. Until appendRow() takes
    // them, the cells belong to nobody but this function, so an early return has to free them with
    // dropCells().
    std::vector<voduzavavedur::TvdMdSegment> segments;
    std::vector<QList<QStandardItem*>> cells;
    const auto dropCells = [&cells] {
        for (auto& row : cells) qDeleteAll(row);
    };
    for (const TextTableLine& line : lines) {
        const QStringList& values = line.values;
        voduzavavedur::TvdMdSegment segment;
        QList<QStandardItem*> row;
        // A line may hold fewer values than there are roles; the fields without a value keep the
        // station's defaults. Values beyond the last role are ignored.
        for (int i = 0; i < count && i < values.size(); ++i) {
            bool ok = false;
            // The user's locale is tried first and the C locale only if that fails, so the order
            // decides how a text that is valid in both is read.
            double value = QLocale().toDouble(values[i], &ok);
            if (!ok) value = QLocale::c().toDouble(values[i], &ok);
            if (!ok) {
                // The unfinished row is not yet in cells, so dropCells() would miss it and it is
                // freed separately.
                qDeleteAll(row);
                dropCells();
                warnNotANumber(this, line, i, roles[i]);
                return;
            }
            const Role role = roleOf(roles[i]);
            if (converted(role)) value *= factor;
            // A skipped column still has to hold a number, because the check comes before the role
            // is looked at. The station keeps the full value, while the cell shows it with five
            // decimals, such as 304.80000.
            if (double* field = fieldOf(segment, role)) *field = value;
            auto* item = new QStandardItem(QStringLiteral("%1").arg(value, 0, 'f', 5));
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            row << item;
        }
        segments.push_back(segment);
        cells.push_back(row);
    }
    // From here nothing can be refused. The model takes ownership of the cells, and the stations
    // are added behind those already in the record, so several pastes add up.
    for (size_t i = 0; i < segments.size(); ++i) {
        rows_->appendRow(cells[i]);
        record_->segments.push_back(segments[i]);
    }
    rows_->setHorizontalHeaderLabels(roles);
}

void WellGeometryImportDlg::readFileToClipboard(const QString& filename) {
    QFile file(filename);
    // Text mode turns Windows line ends into plain newlines, and the bytes are read as UTF-8. The
    // user's former clipboard content is replaced.
    if (kavoro::openRegularFile(file, QIODevice::ReadOnly | QIODevice::Text)) QGuiApplication::clipboard()->setText(QString::fromUtf8(file.readAll()));
    on_pasteBt_clicked();
}

void WellGeometryImportDlg::on_importBt_clicked() {
    // Asked before the file dialog opens, so that the user does not pick a file in vain. The paste
    // step asks again because a dropped file does not pass through here.
    if (!rolesPlaced()) return;
    const QString start = QSettings().value(QStringLiteral("ZvGui/path")).toString();
    const QString path = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), start, QStringLiteral("text files (*.csv *.dat *.txt);;All (*.*)"));
    if (!path.isEmpty()) readFileToClipboard(path);
}

void WellGeometryImportDlg::on_resetBt_clicked() {
    // The casts give the list one element type, which the loop needs to deduce it. Showing the
    // labels makes all six roles available again.
    for (QLabel* label : {static_cast<QLabel*>(ui_->mdLbl), static_cast<QLabel*>(ui_->azimuthLbl),
                          static_cast<QLabel*>(ui_->inclinationLbl), static_cast<QLabel*>(ui_->tvdLbl),
                          static_cast<QLabel*>(ui_->northingLbl), static_cast<QLabel*>(ui_->eastingLbl)})
        label->show();
    // The stations have to go together with the rows; otherwise Save would keep stations that the
    // table no longer shows.
    record_->segments.clear();
    ui_->segmentTableView->clear();
    rows_->clear();
}

void WellGeometryImportDlg::on_saveBt_clicked() {
    const QString name = ui_->nameEdt->text();
    if (name.isEmpty()) {
        didodave::warning(this, QStringLiteral("Invalid Entry"), QStringLiteral("You must enter a Well Trajectory name"));
        ui_->nameEdt->setFocus();
        return;
    }
    const std::string key = name.toLatin1().toStdString();
    if (model_->wellGeometries.count(key) != 0) {
        // Only the result code is set; the dialog stays open with its imported stations, so
        // another name can be tried.
        setResult(QDialog::Rejected);
        didodave::warning(this, QStringLiteral("Invalid Entry"),
                          QStringLiteral("Unable to add entry. There is another Well Trajectory with the same name in "
                                         "the database.\nPlease enter a different name or quit."));
        ui_->nameEdt->setFocus();
        return;
    }
    // The stations are missing from this list because pasteText() has already put them into the
    // record.
    record_->name = key;
    record_->usesGlobalCoordinate = ui_->globalCordinateCkb->isChecked();
    record_->radius = ui_->radiusDsb->value();
    record_->locationEast = ui_->eastStartDsb->value();
    record_->locationNorth = ui_->northStartDsb->value();
    record_->locationTop = ui_->upStartDsb->value();
    accept();
}

// The record is not emptied here: stations imported so far stay in it, and only the dialog's
// result tells the caller that the user gave up.
void WellGeometryImportDlg::on_cancelBt_clicked() { reject(); }
