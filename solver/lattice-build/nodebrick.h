#pragma once
// The node brick: a small periodic packing of spheres that the lattice builders scale and
// tile over the model box.  It is read from a file "pbrick.bin" in a caller's folder when one
// is there, else from the copy built into the library (":/lattice/pbrick.bin").
//
// File layout (little-endian, no padding): a 56-byte header (int32 record count, one unused
// 32-bit word, minimum x, y, z and maximum x, y, z of the brick box as doubles), then the
// count's 48-byte records (int32 flags, one unused int32, centre x, y, z, radius, one unused
// double).  A record with bit 0 set or flags 0 is a node inside the box; a record with some of
// bits 1-3 set and bit 0 clear is a periodic image of such a node, shifted by one period along
// each axis its bits 1-3 name.

#include "ostrel005_64/vect.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace voduzavavedur {

// One record of the brick exactly as stored in the file.
struct PbrickRecord {
    std::int32_t flags = 0;
    std::int32_t unusedWord = 0;  // carried through, never interpreted
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
    double radius = 0.0;
    double unusedValue = 0.0;  // carried through, never interpreted

    kavoro::DVect centre() const { return {x, y, z}; }
};
static_assert(sizeof(PbrickRecord) == 48, "a brick record is 48 bytes in the file");

class Pbrick {
public:
    // Flag bits of a record.
    static constexpr std::int32_t kCrossesFace = 0x1;      // in-box node that has images
    static constexpr std::int32_t kAxisBits = 0xE;          // bits 1-3: crosses / shifted along x, y, z
    static constexpr std::int32_t kPositiveBits = 0x70;     // bits 4-6: centre coordinate positive
    static constexpr std::int32_t axisBit(int axis) { return 2 << axis; }
    static constexpr std::int32_t positiveBit(int axis) { return 16 << axis; }

    static constexpr int kHeaderBytes = 56;
    static constexpr int kRecordBytes = 48;
    // Values the shipped brick carries in the fields no reader uses; the writer repeats them.
    static constexpr std::int32_t kHeaderFiller = 0x003D0000;
    static constexpr std::int32_t kRecordFillerWord = 16;
    static constexpr double kRecordFillerValue = 2630.0;

    static constexpr const char* kFileName = "pbrick.bin";
    static constexpr const char* kResourcePath = ":/lattice/pbrick.bin";

    // True when a record with these flags is a periodic image rather than an in-box node.
    static constexpr bool isImage(std::int32_t flags) { return flags != 0 && (flags & kCrossesFace) == 0; }

    // True when the record with these flags belongs in the replica at index (along each
    // axis) of a block of count replicas: in-box nodes always; an image only on the outer
    // faces of the block, a lower image in the first replica and an upper image in the last
    // one along every axis it is shifted on.
    static bool usedInReplica(std::int32_t flags, const kavoro::IVect& index, const kavoro::IVect& count);

    // Loads folder + "/pbrick.bin", or the built-in brick when that file does not open, and
    // returns the mean volume per in-box node in brick units cubed.  Throws kavoro::Exception
    // "Unable to open pbrick.bin file" when neither opens, and a message naming the file when
    // the file that opened is malformed; on any throw the brick held before stays as it was.
    double load(const QString& folder);
    // Loads the first of paths that opens, with the failures of load().
    double loadFirstOf(const QStringList& paths);
    // Parses a whole brick file image; source names it in error messages.  Same result and
    // failures as load() for a file that opened.
    double loadBytes(const QByteArray& bytes, const QString& source);

    // Replaces the brick by the given box and records after the checks a loaded file gets;
    // returns the mean volume per in-box node.  Throws like loadBytes() and then keeps the
    // brick held before.
    double assign(const kavoro::DVect& boxMin, const kavoro::DVect& boxMax, std::vector<PbrickRecord> records);

    // The brick in file form.
    QByteArray toBytes() const;
    // Writes the brick in file form through a save file; throws kavoro::Exception naming
    // the path when it cannot be written, leaving any previous file in place.
    void save(const QString& path) const;

    // Number of records, images included.
    std::int32_t numb() const { return static_cast<std::int32_t>(records_.size()); }
    // Corners of the brick box.
    const kavoro::DVect& boxMin() const { return boxMin_; }
    const kavoro::DVect& boxMax() const { return boxMax_; }
    // The records in file order.
    const std::vector<PbrickRecord>& records() const { return records_; }
    // Number of records that are not images.
    std::int32_t inBoxCount() const { return inBoxCount_; }
    // Mean volume per in-box node (box volume over inBoxCount); 0 while nothing is loaded.
    double volumePerNode() const;

private:
    std::int32_t headerWord_ = 0;
    kavoro::DVect boxMin_;
    kavoro::DVect boxMax_;
    std::vector<PbrickRecord> records_;  // owned; replaced whole by every successful load
    std::int32_t inBoxCount_ = 0;
};

} // namespace voduzavavedur
