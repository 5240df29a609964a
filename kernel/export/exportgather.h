#pragma once
// Fixed-size records of every MPI process gathered to process 0 for a listing that process 0
// alone writes.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <cstring>
#include <map>
#include <type_traits>
#include <vector>

namespace voduzavavedur {

// Collective over the world communicator: every process passes its own records (a whole
// number of recordSize bytes).  Process 0 receives every process's records in rank order;
// the others receive nothing.  False on every process (with reason set) when the records
// would exceed what one gather can carry; an MPI failure ends the job after saying so.
bool gatherRecordsToRankZero(const QByteArray& local, int recordSize, QByteArray& gathered, QString& reason);

// Appends one plain record to the bytes a process hands to gatherRecordsToRankZero.
template <typename Record>
void appendRecord(QByteArray& bytes, const Record& record) {
    static_assert(std::is_trivially_copyable_v<Record>);
    bytes.append(reinterpret_cast<const char*>(&record), sizeof record);
}

// The plain records of gathered bytes, in order; a trailing part record is ignored.
template <typename Record>
std::vector<Record> recordsOf(const QByteArray& bytes) {
    static_assert(std::is_trivially_copyable_v<Record>);
    std::vector<Record> records(static_cast<std::size_t>(bytes.size()) / sizeof(Record));
    if (!records.empty()) std::memcpy(records.data(), bytes.constData(), records.size() * sizeof(Record));
    return records;
}

// The rows of a listing as one process packs them for gatherKeyedRowsToRankZero: each row is a
// 64-bit key and its text, written as the single-process listing writes it, so that the
// gathered file reads exactly as the file of one process and no text is cut.
class KeyedRowPack {
public:
    void add(std::int64_t key, const QString& row);
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// Collective over the world communicator: every process passes its packed rows.  On process 0
// rows receives every row once per key in ascending key order; of two rows with one key the
// one gathered later (higher rank, or packed later by the same rank) is kept.  The other
// processes receive no rows.  False on every process when the gather cannot carry the rows,
// and on process 0 alone when the gathered bytes do not read back as rows (reason set).
bool gatherKeyedRowsToRankZero(const KeyedRowPack& local, std::map<std::int64_t, QString>& rows, QString& reason);

} // namespace voduzavavedur
