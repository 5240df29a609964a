#pragma once
// The modal dialog that imports microseismic events measured in the field from a text file (a
// header line, then one event a line: east, north, up, date, time, amplitude, stage, separated
// by blanks, commas or semicolons) into the solver facade's event list, and that shows the
// file's coordinate ranges and earliest event time without importing ("File info").
//
// The whole file is read before the list changes: a malformed line or an unreadable date or
// time gives its message and leaves the list and its reference time as they were.

#include "ostrel005_64/vect.h"

#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <QVector>

#include <memory>

class QFile;

namespace Ui {
class ImportMicroseismicEventsDlgClass;
}

namespace voduzavavedur {
class MicroseismicEvent;
}

class ImportMicroseismicEventsDlg : public QDialog {
    Q_OBJECT
public:
    // lastPath (borrowed) is the remembered directory of the file dialogs; reference is the
    // rock reference point (east, north, up), the initial translation.
    ImportMicroseismicEventsDlg(QString* lastPath, const kavoro::DVect& reference, QWidget* parent);
    ~ImportMicroseismicEventsDlg() override;

    // The date-time of a row's date ("MM-DD-YYYY" or "MM/DD/YYYY") and time ("hh:mm:sec.milsec");
    // false with the message (line number filled in) when either has the wrong form.  Impossible
    // values give an invalid date-time, which is no error.
    static bool parseDateTime(const QString& date, const QString& time, int line, QDateTime& result,
                              QString& error);

private slots:
    void on_browseBt_clicked();
    void on_okBt_clicked();
    void on_cancelBt_clicked();
    void on_infoBt_clicked();

private:
    struct Row {
        int line = 0;
        QStringList fields;
    };
    // The data rows of the named file (the header and what follows the first blank line left
    // out); false after the warning when the file is missing, empty or has a row of the wrong
    // width.  lines counts the lines read.
    bool readRows(std::vector<Row>& rows, int& lines, bool stopAtBadWidth);
    void warn(QWidget* parent, const QString& title, const QString& text);

    std::unique_ptr<Ui::ImportMicroseismicEventsDlgClass> ui_;
    QString* lastPath_;  // borrowed
};
