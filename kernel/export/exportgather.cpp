// Gathering listing records to process 0.

#include "export/exportgather.h"

#include "mpi/mpicheck.h"

#include <mpi.h>

#include <climits>
#include <cstring>
#include <vector>

namespace voduzavavedur {

bool gatherRecordsToRankZero(const QByteArray& local, int recordSize, QByteArray& gathered, QString& reason) {
    const QString context = QStringLiteral("gathering the records of a listing");
    int rank = 0, size = 1;
    didodave::checkMpi(MPI_Comm_rank(MPI_COMM_WORLD, &rank), "MPI_Comm_rank", context);
    didodave::checkMpi(MPI_Comm_size(MPI_COMM_WORLD, &size), "MPI_Comm_size", context);
    long long count = recordSize > 0 ? local.size() / recordSize : 0;
    std::vector<long long> counts(rank == 0 ? static_cast<std::size_t>(size) : 0);
    didodave::checkMpi(MPI_Gather(&count, 1, MPI_LONG_LONG_INT, counts.data(), 1, MPI_LONG_LONG_INT, 0, MPI_COMM_WORLD),
                       "MPI_Gather", context);
    // The byte counts and offsets of one gather are ints: process 0 decides whether they fit,
    // and every process learns the verdict before the second collective.
    std::vector<int> sizes(counts.size()), offsets(counts.size());
    int fits = 1;
    if (rank == 0) {
        long long total = 0;
        for (std::size_t r = 0; r < counts.size(); ++r) {
            const long long bytes = counts[r] * recordSize;
            if (bytes > INT_MAX || total + bytes > INT_MAX) {
                fits = 0;
                break;
            }
            sizes[r] = static_cast<int>(bytes);
            offsets[r] = static_cast<int>(total);
            total += bytes;
        }
        if (fits) gathered.resize(static_cast<qsizetype>(total));
    }
    didodave::checkMpi(MPI_Bcast(&fits, 1, MPI_INT, 0, MPI_COMM_WORLD), "MPI_Bcast", context);
    if (!fits) {
        reason =
            QStringLiteral("The records of the listing exceed %1 bytes, more than one gather can carry.").arg(INT_MAX);
        gathered.clear();
        return false;
    }
    didodave::checkMpi(
        MPI_Gatherv(local.constData(), static_cast<int>(count * recordSize), MPI_CHAR,
                    rank == 0 ? gathered.data() : nullptr, sizes.data(), offsets.data(), MPI_CHAR, 0, MPI_COMM_WORLD),
        "MPI_Gatherv", context);
    return true;
}

namespace {

// A packed row: the key, the byte length of the row's UTF-8 text, then the text.
struct RowHead {
    std::int64_t key = 0;
    std::int64_t length = 0;
};

} // namespace

void KeyedRowPack::add(std::int64_t key, const QString& row) {
    const QByteArray text = row.toUtf8();
    const RowHead head{key, static_cast<std::int64_t>(text.size())};
    bytes_.append(reinterpret_cast<const char*>(&head), sizeof head);
    bytes_.append(text);
}

bool gatherKeyedRowsToRankZero(const KeyedRowPack& local, std::map<std::int64_t, QString>& rows, QString& reason) {
    rows.clear();
    QByteArray all;
    // Rows differ in length: the bytes travel as records of one byte.
    if (!gatherRecordsToRankZero(local.bytes(), 1, all, reason)) return false;
    qsizetype offset = 0;
    while (offset < all.size()) {
        RowHead head;
        if (all.size() - offset < static_cast<qsizetype>(sizeof head)) {
            reason = QStringLiteral("The gathered rows of the listing end inside a row.");
            rows.clear();
            return false;
        }
        std::memcpy(&head, all.constData() + offset, sizeof head);
        offset += static_cast<qsizetype>(sizeof head);
        if (head.length < 0 || head.length > all.size() - offset) {
            reason = QStringLiteral("A gathered row of the listing has a length of %1 bytes, beyond the %2 bytes left.")
                         .arg(head.length)
                         .arg(all.size() - offset);
            rows.clear();
            return false;
        }
        rows[head.key] = QString::fromUtf8(all.constData() + offset, static_cast<qsizetype>(head.length));
        offset += static_cast<qsizetype>(head.length);
    }
    return true;
}

} // namespace voduzavavedur
