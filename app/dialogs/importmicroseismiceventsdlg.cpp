/*
 * Loads events from a text table in two passes: readRows checks the shape of the file and hands
 * back split rows, then the caller converts them, so an error in either pass leaves the facade's
 * list alone. File info and OK share readRows and parseDateTime, but File info tolerates some rows
 * of the wrong width and OK none. File info also writes the earliest event time into the date
 * field, which OK stores as the reference time, so running it first changes what OK records.
 */
#include "dialogs/importmicroseismiceventsdlg.h"

#include "ui_importmicroseismiceventsdlg.h"

#include "dialogs/dialogfiles.h"
#include "facade/latticeinterface.h"
#include "facade/microseismicevent.h"
#include "gravik005_64/dialogservice.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include <limits>

namespace {

const QString kTitle = QStringLiteral("Processing microseismic events file");

// An empty column vanishes instead of holding its place: "1,,3" gives two fields, and a gap in a
// seven-column row makes it too short for readRows. Blanks separate as well, so a header title of
// two words counts as two columns.
QStringList splitRow(const QByteArray& line) {
    static const QRegularExpression separator(QStringLiteral("(\\s+)|(,)|(;)"));
    return QString::fromUtf8(line).trimmed().split(separator, Qt::SkipEmptyParts);
}

} // namespace

ImportMicroseismicEventsDlg::ImportMicroseismicEventsDlg(QString* lastPath, const kavoro::DVect& reference,
                                                         QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ImportMicroseismicEventsDlgClass>()), lastPath_(lastPath) {
    ui_->setupUi(this);
    ui_->statusPb->setValue(0);
    ui_->refEastDsb->setValue(reference.x());
    ui_->refNorthDsb->setValue(reference.y());
    ui_->refUpDsb->setValue(reference.z());
    ui_->dateTimeEdit->setDateTime(QDateTime::currentDateTime());
    ui_->infoBt->setDefault(true);
}

ImportMicroseismicEventsDlg::~ImportMicroseismicEventsDlg() = default;

void ImportMicroseismicEventsDlg::warn(QWidget* parent, const QString& title, const QString& text) {
    didodave::warning(parent, title, text);
}

bool ImportMicroseismicEventsDlg::parseDateTime(const QString& date, const QString& time, int line,
                                                QDateTime& result, QString& error) {
    QStringList parts = date.split(QLatin1Char('-'));
    if (parts.size() != 3) parts = date.split(QLatin1Char('/'));
    if (parts.size() != 3) {
        error = QStringLiteral("Invalid date format at line %1. Expecting format MM/DD/YYYY or MM-DD-YYYY").arg(line);
        return false;
    }
    const qsizetype dot = time.indexOf(QLatin1Char('.'));
    // Without a dot the list stays empty and fails the size test, so "10:20:30" is refused. The
    // tests on parts and clock also keep the indexing further down within bounds.
    const QStringList clock = dot < 0 ? QStringList() : time.left(dot).split(QLatin1Char(':'));
    if (clock.size() != 3) {
        error = QStringLiteral("Invalid time format at line %1. Expecting format hh:mm:sec.milsec").arg(line);
        return false;
    }
    // The file gives month, day, year while QDate takes year, month, day: "03-25-2021" becomes
    // QDate(2021, 3, 25). The digits after the dot are read as a whole number of milliseconds, so
    // "10:20:30.250" ends in 250.
    result = QDateTime(QDate(parts[2].toInt(), parts[0].toInt(), parts[1].toInt()),
                       QTime(clock[0].toInt(), clock[1].toInt(), clock[2].toInt(), time.mid(dot + 1).toInt()));
    return true;
}

// The count in lines takes in the header and the read that ends the data: a header and three
// events with nothing after them give 5, while the rows carry the numbers 2 to 4 for later
// messages. A blank first line gives no rows and still returns true.
bool ImportMicroseismicEventsDlg::readRows(std::vector<Row>& rows, int& lines, bool stopAtBadWidth) {
    lines = 0;
    const QString name = ui_->filenameEdt->text();
    if (name.isEmpty()) {
        warn(this, kTitle, QStringLiteral("Field 'File Name' must be populated"));
        ui_->filenameEdt->setFocus();
        return false;
    }
    QFile file(name);
    if (!QFileInfo(name).isFile() || !file.open(QIODevice::ReadOnly)) {
        warn(nullptr, kTitle, QStringLiteral("Error opening file '%1'").arg(name));
        return false;
    }
    if (file.atEnd()) {
        warn(nullptr, kTitle, QStringLiteral("File is empty"));
        return false;
    }
    // The range 0 to 0 turns a QProgressBar into a busy indicator, as the number of lines is
    // unknown until the loop ends and the real range is set.
    ui_->statusPb->setRange(0, 0);
    bool header = true;
    for (;;) {
        // The read that meets the end of the file counts as a line, as a blank line does.
        const QStringList fields = file.atEnd() ? QStringList() : splitRow(file.readLine());
        ++lines;
        if (fields.isEmpty()) break;  // a blank line ends the data
        if (fields.size() != 7) {
            warn(nullptr, kTitle,
                 QStringLiteral("Line %1 on file %2 has %3 columns. Expecting 7 columns.")
                     .arg(lines)
                     .arg(name)
                     .arg(fields.size()));
            // The header and the first data row must be whole; File info goes on past a later
            // short row that still holds a position, a date and a time.
            if (stopAtBadWidth || header || rows.empty() || fields.size() < 5) return false;
        }
        if (!header) rows.push_back({lines, fields});
        header = false;
    }
    ui_->statusPb->setRange(0, std::max(lines, 1));
    ui_->statusPb->setValue(lines);
    return true;
}

void ImportMicroseismicEventsDlg::on_browseBt_clicked() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    *lastPath_ = settings.value(QStringLiteral("path")).toString();
    const QString chosen = didodave::DialogService::instance().openFileName(
        this, QStringLiteral("Open File"), *lastPath_, QStringLiteral("MS events (*.csv *.dat *.txt);;All (*.*)"));
    // A cancelled choice leaves the stored setting and the file name alone, though *lastPath_ has
    // by now been refreshed from the settings.
    if (chosen.isEmpty()) return;
    *lastPath_ = QFileInfo(chosen).absolutePath();
    settings.setValue(QStringLiteral("path"), *lastPath_);
    ui_->filenameEdt->setText(chosen);
}

void ImportMicroseismicEventsDlg::on_cancelBt_clicked() { reject(); }

void ImportMicroseismicEventsDlg::on_infoBt_clicked() {
    std::vector<Row> rows;
    int lines = 0;
    if (!readRows(rows, lines, false)) return;
    constexpr double big = std::numeric_limits<double>::max();
    // The limits start at the opposite extremes so that the first row replaces both. The ranges
    // are those of the raw file coordinates, without the multiplier and reference that OK applies.
    double low[3] = {big, big, big};
    double high[3] = {-big, -big, -big};
    QDateTime earliest(QDate(2200, 1, 1), QTime(0, 0));
    for (const Row& row : rows) {
        QDateTime when;
        QString error;
        // readRows lets a short row through only if it has at least five fields, which keeps the
        // indexes 0 to 4 used in this loop valid.
        if (!parseDateTime(row.fields[3], row.fields[4], row.line, when, error)) {
            warn(this, QStringLiteral("Error parsing file"), error);
            return;
        }
        if (when < earliest) earliest = when;
        for (int axis = 0; axis < 3; ++axis) {
            const double v = row.fields[axis].toDouble();
            low[axis] = std::min(low[axis], v);
            high[axis] = std::max(high[axis], v);
        }
    }
    ui_->centroidLbl->setText(showExtent({{ui_->xFromLbl, ui_->yFromLbl, ui_->zFromLbl},
                                          {ui_->xToLbl, ui_->yToLbl, ui_->zToLbl},
                                          {ui_->xLengthLbl, ui_->yLengthLbl, ui_->zLengthLbl}},
                                         low, high));
    ui_->dateTimeEdit->setDateTime(earliest);
}

void ImportMicroseismicEventsDlg::on_okBt_clicked() {
    std::vector<Row> rows;
    int lines = 0;
    if (!readRows(rows, lines, true)) return;
    const kavoro::DVect reference(ui_->refEastDsb->value(), ui_->refNorthDsb->value(), ui_->refUpDsb->value());
    const double multiplier = ui_->locMultiplierDsb->value();
    QVector<voduzavavedur::MicroseismicEvent> events;
    events.reserve(static_cast<qsizetype>(rows.size()));
    for (const Row& row : rows) {
        voduzavavedur::MicroseismicEvent event;
        // Scaling comes before the shift, so the reference itself is not scaled: a coordinate of
        // 100 with multiplier 2 and reference 50 becomes 150.
        event.setPos(kavoro::DVect(row.fields[0].toDouble(), row.fields[1].toDouble(), row.fields[2].toDouble()) *
                         multiplier -
                     reference);
        QDateTime when;
        QString error;
        if (!parseDateTime(row.fields[3], row.fields[4], row.line, when, error)) {
            warn(this, QStringLiteral("Error parsing file"), error);
            return;
        }
        event.setDateTime(when);
        event.setAmp(row.fields[5].toDouble());
        event.setStage(row.fields[6].toInt());
        events.push_back(event);
    }
    // Every row read: only now does the facade's list change.
    voduzavavedur::LatticeInterface* facade = voduzavavedur::LatticeInterface::me_;
    if (facade == nullptr || facade->microseismicEvents() == nullptr) {
        warn(this, kTitle, QStringLiteral("There is no model to import the events into"));
        return;
    }
    QVector<voduzavavedur::MicroseismicEvent>& list = *facade->microseismicEvents();
    // Otherwise the new events are appended to those already listed, with no test for duplicates.
    if (ui_->newDataSetRb->isChecked()) list.clear();
    for (const voduzavavedur::MicroseismicEvent& e : events) list.push_back(e);
    *facade->microseismicEventReferenceTime() = ui_->dateTimeEdit->dateTime();
    warn(this, QStringLiteral("Task completed"),
         QStringLiteral("Read %1 lines and %2 MS events.\nThere are  now %3 MS events.")
             .arg(lines)
             .arg(events.size())
             .arg(list.size()));
    accept();
}
