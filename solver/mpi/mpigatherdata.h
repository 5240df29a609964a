#pragma once
// Gathering per-element byte buffers of every process to rank 0, for saving a decomposed model
// (only rank 0 writes).  Every process packs its elements as (64-bit id, 32-bit size, bytes)
// one after another, padded to whole 128-byte blocks; rank 0 receives the blocks of all ranks
// in rank order and maps every id to its bytes, once: for an id sent by several ranks the copy
// of the lowest rank wins, within a rank the first.

#include <QByteArray>
#include <QMap>
#include <QVector>
#include <QtGlobal>

#include <vector>

namespace didodave {

// One element of a gather: in the caller's table its id and the size of its buffer (data is
// not read); in a result map also where its bytes lie in the gather's receive buffer.
struct GatherElement {
    qint64 id = -1;
    qint64 size = 0;
    const char* data = nullptr;
};

class MPIGatherData {
public:
    // The packed block size.
    static constexpr int kBlockBytes = 128;
    // The bytes of the header before every element's buffer.
    static constexpr int kHeaderBytes = 12;

    // A gather over the world communicator.
    MPIGatherData();
    // A gather for a process at rank of size processes (tests of the packing without MPI).
    MPIGatherData(int rank, int size);

    int rank() const { return rank_; }
    int size() const { return size_; }

    // Packs table's elements, whose buffers lie back to back in bytes, into whole blocks.
    // kavoro::Exception when the sizes do not add up to bytes or an element is negative or too
    // large for its 32-bit size.
    static QByteArray pack(const QByteArray& bytes, const QVector<GatherElement>& table);
    // Reads count packed elements from block into out, keeping an id already present.
    // kavoro::Exception when an element runs past the end of block.
    static void unpack(const char* block, qint64 length, int count, QMap<qint64, GatherElement>& out);

    // Packs and sends this rank's elements to rank 0, which receives every rank's.
    // Collective over the world communicator.
    void gather(const QByteArray& bytes, const QVector<GatherElement>& table);
    // gather, then on rank 0 fills out (never emptied first) from the received blocks; other
    // ranks leave out untouched.  The data pointers point into this object's receive buffer.
    // Collective.
    void gatherToMap(const QByteArray& bytes, const QVector<GatherElement>& table, QMap<qint64, GatherElement>& out);

    // Rank 0 only, after a gather: bytes, blocks and elements each rank sent.
    const std::vector<long long>& byteCounts() const { return byteCounts_; }
    const std::vector<int>& blockCounts() const { return blockCounts_; }
    const std::vector<int>& elementCounts() const { return elementCounts_; }

private:
    int rank_ = 0;
    int size_ = 1;
    QByteArray sendBuffer_;
    QByteArray receiveBuffer_;
    std::vector<long long> byteCounts_;
    std::vector<int> blockDisplacements_;
    std::vector<int> elementCounts_;
    std::vector<int> blockCounts_;
};

} // namespace didodave
