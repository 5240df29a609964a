#pragma once
// The debug lines in which the decomposition reports its shrinks: every item is followed by a
// blank, a line break by nothing, and the line goes out as one debug message when the object
// does, at the end of the statement that made it.

#include <QDebug>
#include <QString>
#include <QtGlobal>

namespace didodave {

struct LineBreak {};
inline constexpr LineBreak kBreak;

class ReportLine {
public:
    ReportLine() = default;
    ReportLine(const ReportLine&) = delete;
    ReportLine& operator=(const ReportLine&) = delete;
    ~ReportLine() { qDebug().noquote() << text_; }

    ReportLine& operator<<(const char* item) { return append(QLatin1String(item)); }
    ReportLine& operator<<(qint64 item) { return append(QString::number(item)); }
    ReportLine& operator<<(int item) { return append(QString::number(item)); }
    // Six significant digits, as a debug stream writes a double.
    ReportLine& operator<<(double item) { return append(QString::number(item, 'g', 6)); }
    ReportLine& operator<<(LineBreak) {
        text_ += u'\n';
        return *this;
    }

private:
    ReportLine& append(const QString& item) {
        text_ += item;
        text_ += u' ';
        return *this;
    }
    QString text_;
};

// (total - real) * 100 / real, truncated; 0 for a model without such elements.
inline qint64 percentOver(qint64 total, qint64 real) { return real == 0 ? 0 : (total - real) * 100 / real; }

} // namespace didodave
