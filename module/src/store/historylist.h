#pragma once
// The single list of the model's histories.  It owns the registered history types (one
// prototype each) and the histories, creates histories from commands and from archives,
// prints their tables, and keeps the sampled values in its store: a temporary file of
// records, one per sampling step, each holding an entry per history in list order.
//
// The list samples nothing by itself: the host calls storeAll at the steps it chooses
// (getNStep tells it the interval), and reads series back through getData.

#include "container/flexcontainer.h"
#include "io/iodeviceerror.h"
#include "store/history.h"
#include "store/ihistory.h"

#include <QDataStream>
#include <QList>
#include <QTemporaryFile>

namespace kavoro {
class TextStream;
extern template class FlexContainer<kavoro3d::History>;
}

namespace kavoro3d {

class HistoryList : public kavoro::FlexContainer<History>, public kavoro::IHistoryList {
public:
    // Becomes the instance and reserves the notice "historylist"; the store file is made by
    // the first record.
    HistoryList();
    ~HistoryList() override;
    static HistoryList& instance() { return *global_; }
    static bool exists() { return global_ != nullptr; }

    // Takes ownership of the prototype of one history type.
    void registerHistory(History* prototype);
    int getNumberRegistered() const override { return int(registered_.size()); }
    // Null for an index beyond the registered types.
    const kavoro::IHistory* getRegistered(unsigned i) const override;
    // A new history of the registered type, id 0, in no list; throws "History type %1 not
    // found." for a type no prototype has.
    History* createFromType(const unsigned& type) const override;
    unsigned getHistoryGeneralType() const override { return History::type_; }
    // A new history from the command at the parser's position (not yet in the list), or null
    // when no registered type takes the command.
    History* parse(Parse& parse, quint64 id) const;
    // Takes ownership and appends the history; its entry in the records written from now on
    // is its place in the list.
    void addHistory(History* history);
    const kavoro::IHistory* getFirst() const override;
    const kavoro::IHistory* lookupWithID(quint64 id) const override;
    kavoro::IContainer* getIContainer() override { return this; }
    void setNStep(unsigned n) { nstep_ = n; }
    unsigned getNStep() const override { return nstep_; }
    unsigned getNotice() const override { return notice_; }

    // The tables of ids and names (with positions), of step and value ranges, and of labels.
    void print(kavoro::TextStream& stream) const;
    void printRange(kavoro::TextStream& stream) const;
    void printLabel(kavoro::TextStream& stream) const;

    // Deletes every history and empties the store; the registered types and the interval stay.
    void clear() override;
    // The record "HistoryList": the histories, the interval, the number of records and the
    // records themselves.
    void archive(kavoro::IArchive& archive) override;

    // --- the store ---
    // Samples every valid, active history and appends one record; nothing with no history.
    void storeAll(quint64 step);
    qint64 getData(qint64 position, QVector<double>* values, QVector<bool>* valid,
                   quint64* step) const override;
    // Empties the store; the histories keep their statistics.
    void purge();
    quint32 records() const { return records_; }
    qint64 endPosition() const { return endPosition_; }

private:
    void closeStore();
    void openStore();
    static bool restoring();

    static HistoryList* global_;

    QList<History*> registered_; // owned, in registration order
    quint32 nstep_ = 10;
    quint32 notice_ = 0;
    qint64 endPosition_ = 0;
    quint32 records_ = 0;
    // getData reads through the same file as storeAll writes: it moves the file position.
    mutable IODeviceError<QTemporaryFile> file_;
    mutable QDataStream stream_;
};

} // namespace kavoro3d
