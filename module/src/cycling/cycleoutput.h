#pragma once
// The cycling status table: a header of fixed-width column titles and one row of values,
// handed to the terminal, which shows them and logs the last of each when cycling ends.

#include "pelmar005_64/signal2.h"

#include <QStringList>

namespace kavoro3d {

class Terminal;

class CycleOutput : public kavoro::Slot {
public:
    // Sends the header at once when it is not empty.  terminal must outlive this object.
    CycleOutput(Terminal& terminal, const QStringList& header, bool quiet);
    CycleOutput(Terminal& terminal, bool quiet);
    // Sends the end of cycling output ("quiet" when quiet: nothing is logged).
    ~CycleOutput() override;

    void setHeader(const QStringList& header);
    // Appends a title padded to width (its own length when width <= 0); answers its column.
    int addToHeader(const QString& title, int width);
    void sendHeader();
    void update(const QStringList& data);
    void clearData() { data_.clear(); }
    // Sets a field padded to its column's width; column must exist in the header.
    void addToData(int column, const QString& text);
    // The field of the first column whose stored title equals title, ignoring case.
    void addToData(const QString& title, const QString& text);
    void addToData(const QString& text) { addToData(int(data_.size()), text); }
    void addToData(int column, const double& value);
    void addToData(int column, unsigned int value) { addToData(column, quint64(value)); }
    void addToData(int column, quint64 value);
    void sendData();

private:
    Terminal& terminal_;
    QStringList header_;
    QStringList data_;
    bool quiet_;
};

} // namespace kavoro3d
