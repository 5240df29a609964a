// Gathering per-element buffers to rank 0 in 128-byte blocks.
#include "mpi/mpigatherdata.h"

#include "mpi/mpicheck.h"
#include "ostrel005_64/exception.h"

#include <mpi.h>

#include <climits>
#include <cstring>

namespace didodave {

namespace {

// Ends when the bytes of one rank or of all ranks cannot be counted in MPI's int blocks.
void refuseBlocks(long long blocks) {
    // The count shown is the calling rank's own block total, or -1 when the displacements on rank
    // 0 outgrow an int.
    throw kavoro::Exception(QStringLiteral("Unable to gather %1 blocks of data for storing data."),
                            static_cast<qlonglong>(blocks));
}

} // namespace

MPIGatherData::MPIGatherData() {
    // MPI must already be initialised when this constructor runs; the other constructor makes no
    // MPI call.
    checkMpi(MPI_Comm_rank(MPI_COMM_WORLD, &rank_), "MPI_Comm_rank", QStringLiteral("starting a gather"));
    checkMpi(MPI_Comm_size(MPI_COMM_WORLD, &size_), "MPI_Comm_size", QStringLiteral("starting a gather"));
}

MPIGatherData::MPIGatherData(int rank, int size) : rank_(rank), size_(size) {}

// The packed length is rounded up to whole blocks. Elements of 5 and 120 bytes need 2 * 12 + 125 =
// 149 bytes, (149 + 127) / 128 = 2 blocks, so 256 bytes go out and the last 107 stay zero. An
// empty table gives an empty buffer.
QByteArray MPIGatherData::pack(const QByteArray& bytes, const QVector<GatherElement>& table) {
    qint64 total = 0;
    for (const GatherElement& e : table) {
        if (e.size < 0 || e.size > INT_MAX)
            throw kavoro::Exception(QStringLiteral("Element %1 has a buffer of %2 bytes, which cannot be gathered"), e.id,
                                    e.size);
        total += e.size;
    }
    // The copy loop below advances through bytes by the table's sizes alone, so a wrong sum would
    // read past the end or leave data behind.
    if (total != bytes.size())
        throw kavoro::Exception(QStringLiteral("The element sizes add up to %1 bytes, the buffer holds %2"), total,
                                static_cast<qint64>(bytes.size()));
    const qint64 packed = qint64(kHeaderBytes) * table.size() + total;
    const qint64 blocks = (packed + kBlockBytes - 1) / kBlockBytes;
    // Nothing in the data marks where the padding starts, which is why unpack has to be told the
    // number of elements.
    QByteArray out(static_cast<qsizetype>(blocks * kBlockBytes), '\0');
    char* p = out.data();
    const char* source = bytes.constData();
    for (const GatherElement& e : table) {
        const qint64 id = e.id;
        const qint32 size = static_cast<qint32>(e.size);
        // Element sizes are arbitrary, so p may be unaligned from the second element on; memcpy
        // copes with that where a cast pointer might not.
        std::memcpy(p, &id, 8);
        std::memcpy(p + 8, &size, 4);
        if (size > 0) std::memcpy(p + kHeaderBytes, source, static_cast<std::size_t>(size));
        p += kHeaderBytes + size;
        source += size;
    }
    return out;
}

void MPIGatherData::unpack(const char* block, qint64 length, int count, QMap<qint64, GatherElement>& out) {
    qint64 offset = 0;
    for (int k = 0; k < count; ++k) {
        if (length - offset < kHeaderBytes)
            throw kavoro::Exception(QStringLiteral("Gathered element %1 of %2 runs past its rank's data"), k, count);
        qint64 id = 0;
        qint32 size = 0;
        std::memcpy(&id, block + offset, 8);
        std::memcpy(&size, block + offset + 8, 4);
        // The check above guarantees that a whole header remained, so this subtraction cannot go
        // negative, and a corrupt size is caught before the bytes are used.
        if (size < 0 || length - offset - kHeaderBytes < size)
            throw kavoro::Exception(QStringLiteral("Gathered element %1 of %2 runs past its rank's data"), k, count);
        // The entry points into block instead of copying it, so block must outlive out. A repeated
        // id is skipped, but offset still moves past its bytes.
        if (!out.contains(id)) out.insert(id, GatherElement{id, size, block + offset + kHeaderBytes});
        offset += kHeaderBytes + size;
    }
}

void MPIGatherData::gather(const QByteArray& bytes, const QVector<GatherElement>& table) {
    const QString context = QStringLiteral("gathering element data to rank 0");
    QString failure;
    // A packing error is held back so that this rank still reaches everyRankSucceeded and reports
    // it there, instead of dropping out while the others go on to the gathers.
    try {
        sendBuffer_ = pack(bytes, table);
    } catch (const kavoro::Exception& e) {
        failure = QString::fromUtf8(e.what());
        sendBuffer_.clear();
    }
    if (!everyRankSucceeded(failure.isEmpty(), context))
        throw kavoro::Exception(failure.isEmpty() ? QStringLiteral("The gather failed on another rank") : failure);

    const long long byteCount = sendBuffer_.size();
    // pack returns whole blocks, so this division has no remainder.
    const long long blocks = byteCount / kBlockBytes;
    if (blocks > INT_MAX) refuseBlocks(blocks);
    const int blockCount = static_cast<int>(blocks);
    const int elementCount = static_cast<int>(table.size());
    const bool root = rank_ == 0;
    // Only rank 0 gets entries here; MPI_Gather ignores the receive arguments on the other ranks.
    byteCounts_.assign(root ? static_cast<std::size_t>(size_) : 0, 0);
    blockCounts_.assign(root ? static_cast<std::size_t>(size_) : 0, 0);
    elementCounts_.assign(root ? static_cast<std::size_t>(size_) : 0, 0);
    blockDisplacements_.assign(root ? static_cast<std::size_t>(size_) : 0, 0);
    checkMpi(MPI_Gather(&byteCount, 1, MPI_LONG_LONG_INT, byteCounts_.data(), 1, MPI_LONG_LONG_INT, 0, MPI_COMM_WORLD),
             "MPI_Gather", context);
    checkMpi(MPI_Gather(&blockCount, 1, MPI_INT, blockCounts_.data(), 1, MPI_INT, 0, MPI_COMM_WORLD), "MPI_Gather",
             context);
    checkMpi(MPI_Gather(&elementCount, 1, MPI_INT, elementCounts_.data(), 1, MPI_INT, 0, MPI_COMM_WORLD), "MPI_Gather",
             context);

    bool fits = true;
    if (root) {
        long long total = 0;
        for (int r = 0; r < size_; ++r) {
            // Each rank's data starts where the previous rank's ends. If three ranks send 256, 0
            // and 128 bytes, the displacements are 0, 2 and 2 blocks and the total is 384 bytes.
            const long long displacement = total / kBlockBytes;
            if (displacement > INT_MAX) fits = false;
            // Clamping keeps the cast in range; the failure itself travels in fits.
            blockDisplacements_[static_cast<std::size_t>(r)] = static_cast<int>(std::min<long long>(displacement, INT_MAX));
            total += byteCounts_[static_cast<std::size_t>(r)];
        }
        // Replacing the buffer ends the life of the data pointers that an earlier gatherToMap
        // handed out.
        if (fits) receiveBuffer_ = QByteArray(static_cast<qsizetype>(total > 0 ? total : 1024), '\0');
    }
    if (!everyRankSucceeded(fits, context)) refuseBlocks(-1);

    MPI_Datatype block = MPI_DATATYPE_NULL;
    // Counting in 128-byte units lets MPI's int counts and displacements reach 128 times further
    // than counting single bytes.
    checkMpi(MPI_Type_contiguous(kBlockBytes, MPI_CHAR, &block), "MPI_Type_contiguous", context);
    checkMpi(MPI_Type_commit(&block), "MPI_Type_commit", context);
    checkMpi(MPI_Gatherv(sendBuffer_.constData(), blockCount, block, root ? receiveBuffer_.data() : nullptr,
                         blockCounts_.data(), blockDisplacements_.data(), block, 0, MPI_COMM_WORLD),
             "MPI_Gatherv", context);
    checkMpi(MPI_Type_free(&block), "MPI_Type_free", context);
}

void MPIGatherData::gatherToMap(const QByteArray& bytes, const QVector<GatherElement>& table,
                                QMap<qint64, GatherElement>& out) {
    gather(bytes, table);
    if (rank_ != 0) return;
    // Going through the ranks in ascending order, together with unpack keeping the first copy of
    // an id, is what gives the lowest rank precedence.
    for (int r = 0; r < size_; ++r) {
        const int count = elementCounts_[static_cast<std::size_t>(r)];
        if (count <= 0) continue;
        // The product is formed in 64 bits, since a displacement that fits an int may exceed it
        // once turned into bytes.
        const qint64 start = qint64(blockDisplacements_[static_cast<std::size_t>(r)]) * kBlockBytes;
        unpack(receiveBuffer_.constData() + start, byteCounts_[static_cast<std::size_t>(r)], count, out);
    }
}

} // namespace didodave
