/*
 * Builds the header and the current row of the cycling table and passes them to the terminal with
 * a code: 0 for the header, 1 for a row, 2 for the end. The stored titles set the column widths,
 * so a column must be in the header before its field is set.
 */
#include "cycling/cycleoutput.h"

#include "ostrel005_64/strings.h"
#include "parse/terminal.h"

namespace kavoro3d {

CycleOutput::CycleOutput(Terminal& terminal, const QStringList& header, bool quiet)
    : terminal_(terminal), header_(header), quiet_(quiet) {
    if (!header_.isEmpty()) sendHeader();
}

CycleOutput::CycleOutput(Terminal& terminal, bool quiet) : terminal_(terminal), quiet_(quiet) {}

CycleOutput::~CycleOutput() {
    terminal_.cyclingOutput(2, quiet_ ? QStringList{QStringLiteral("quiet")} : QStringList());
}

void CycleOutput::setHeader(const QStringList& header) {
    header_ = header;
    sendHeader();
}

// Only stores the title; sendHeader must follow for the terminal to get it.
int CycleOutput::addToHeader(const QString& title, int width) {
    if (width <= 0) width = int(title.size());
    header_ << kavoro::toQString(title, width, QLatin1Char(' '));
    return int(header_.size()) - 1;
}

void CycleOutput::sendHeader() { terminal_.cyclingOutput(0, header_); }

void CycleOutput::update(const QStringList& data) {
    data_ = data;
    sendData();
}

// Skipped columns are filled with empty strings. Sending does not clear the row, so a field that
// is not set again keeps its last text until clearData or update.
void CycleOutput::addToData(int column, const QString& text) {
    while (data_.size() <= column) data_ << QString();
    data_[column] = kavoro::toQString(text, int(header_[column].size()), QLatin1Char(' '));
}

void CycleOutput::addToData(const QString& title, const QString& text) {
    for (int i = 0; i < header_.size(); ++i)
        if (header_[i].compare(title, Qt::CaseInsensitive) == 0) {
            addToData(i, text);
            return;
        }
}

void CycleOutput::addToData(int column, const double& value) {
    // Seven characters go to the sign, first digit, point and four-character exponent. Width 12
    // leaves precision 5, as in -1.23450e+03; widths below 7 get precision 0.
    const int width = int(header_[column].size());
    const int precision = width - 7 >= 0 ? width - 7 : 0;
    addToData(column, kavoro::toQString(value, width, 'e', precision, QLatin1Char(' ')));
}

void CycleOutput::addToData(int column, quint64 value) {
    addToData(column, kavoro::toQString(static_cast<unsigned long long>(value), int(header_[column].size()),
                                        QLatin1Char(' ')));
}

void CycleOutput::sendData() { terminal_.cyclingOutput(1, data_); }

} // namespace kavoro3d
