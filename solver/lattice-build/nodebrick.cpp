/*
 * Reads, checks, holds and writes a periodic brick of spheres. A load by path takes the first file
 * that opens and passes its bytes to the same parser that in-memory data enters directly. Parsed
 * and assembled bricks then go through one content check, and the members change only after it
 * succeeds. Writing reverses the parse by copying header and records as raw memory, so the struct
 * layouts are the file format.
 */
#include "lattice-build/nodebrick.h"

#include "ostrel005_64/exception.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace voduzavavedur {

static_assert(std::endian::native == std::endian::little, "the brick file stores little-endian bytes");

namespace {

// Copied to and from the file as raw bytes, so member order and sizes are fixed: two 4-byte
// integers and six doubles give 8 + 48 = 56 bytes without padding.
struct Header {
    std::int32_t numb;
    std::int32_t word;
    double box[6];
};
static_assert(sizeof(Header) == Pbrick::kHeaderBytes);

// The union is 0x1 | 0xE | 0x70 = 0x7F, so a record with bit 7 or higher set, or a negative flags
// value, is refused.
constexpr std::int32_t kKnownFlagBits = Pbrick::kCrossesFace | Pbrick::kAxisBits | Pbrick::kPositiveBits;

// Refusal of a brick whose content cannot be a brick; names the source and the fault.
[[noreturn]] void refuse(const QString& source, const QString& fault) {
    throw kavoro::Exception("The node brick %1 is malformed: %2.", source, fault);
}

// Checks the header's record count against the bytes that are really there, before anything
// is allocated for the records.
void checkSize(const QString& source, std::int32_t numb, qint64 size) {
    if (numb < 0) refuse(source, QStringLiteral("its header gives a negative record count (%1)").arg(numb));
    // Computed in 64 bits so that a huge count in a damaged header cannot overflow. Two records
    // need 56 + 2 * 48 = 152 bytes, and the size must match exactly, so trailing bytes are refused
    // too.
    const qint64 expected = Pbrick::kHeaderBytes + qint64(Pbrick::kRecordBytes) * numb;
    if (size != expected)
        refuse(source, QStringLiteral("its header announces %1 records (%2 bytes) but it holds %3 bytes")
                           .arg(numb)
                           .arg(expected)
                           .arg(size));
}

bool finite(const kavoro::DVect& v) { return std::isfinite(v.x()) && std::isfinite(v.y()) && std::isfinite(v.z()); }

// Checks what the builders rely on; returns the number of in-box nodes.
std::int32_t checkContent(const QString& source, const kavoro::DVect& lo, const kavoro::DVect& hi,
                          const std::vector<PbrickRecord>& records) {
    if (!finite(lo) || !finite(hi) || !(hi.x() > lo.x()) || !(hi.y() > lo.y()) || !(hi.z() > lo.z()))
        refuse(source, QStringLiteral("its box is not a finite box with positive extents"));
    const double shortestSide = std::min({hi.x() - lo.x(), hi.y() - lo.y(), hi.z() - lo.z()});
    std::int32_t inBox = 0;
    for (std::size_t n = 0; n < records.size(); ++n) {
        const PbrickRecord& r = records[n];
        const QString which = QStringLiteral("record %1").arg(n);
        if ((r.flags & ~kKnownFlagBits) != 0)
            refuse(source, which + QStringLiteral(" has unknown flag bits (%1)").arg(r.flags));
        // Flags of 0x10 alone would count as an image shifted along no axis, and usedInReplica
        // would then accept it in every replica.
        if ((r.flags & (Pbrick::kCrossesFace | Pbrick::kPositiveBits)) != 0 && (r.flags & Pbrick::kAxisBits) == 0)
            refuse(source, which + QStringLiteral(" has flags (%1) that name no axis").arg(r.flags));
        if (!finite(r.centre())) refuse(source, which + QStringLiteral(" has a centre that is not finite"));
        // The image rule assumes a sphere reaches across at most one face per axis.
        if (!(r.radius > 0.0) || !(r.radius < 0.5 * shortestSide))
            refuse(source, which + QStringLiteral(" has a radius (%1) outside (0, half the box side)").arg(r.radius));
        // Images are periodic copies whose centres may lie outside the box, so they skip the box
        // test and the count.
        if (Pbrick::isImage(r.flags)) continue;
        for (int a = 0; a < 3; ++a) {
            if (r.centre()[a] < lo[a] || r.centre()[a] > hi[a])
                refuse(source, which + QStringLiteral(" is a node with its centre outside the box"));
        }
        ++inBox;
    }
    // At least one in-box node also keeps the division in volumePerNode meaningful.
    if (inBox == 0) refuse(source, QStringLiteral("it holds no node inside its box"));
    return inBox;
}

} // namespace

bool Pbrick::usedInReplica(std::int32_t flags, const kavoro::IVect& index, const kavoro::IVect& count) {
    if (!isImage(flags)) return true;
    for (int a = 0; a < 3; ++a) {
        if ((flags & axisBit(a)) == 0) continue;
        // Flags 0x16 name x and y with the positive bit for x only. In a block of 3 by 2 by 1
        // replicas such an image is used where the x index is 2 and the y index is 0; z is not
        // tested.
        const bool upper = (flags & positiveBit(a)) != 0;
        if (upper ? index[a] != count[a] - 1 : index[a] != 0) return false;
    }
    return true;
}

double Pbrick::load(const QString& folder) {
    return loadFirstOf({folder + QLatin1Char('/') + QLatin1String(kFileName), QLatin1String(kResourcePath)});
}

double Pbrick::loadFirstOf(const QStringList& paths) {
    for (const QString& path : paths) {
        QFile file(path);
        // Only a file that does not open passes the turn to the next path. One that opens but is
        // malformed throws, so a damaged file is not silently replaced by a later one.
        if (!file.open(QIODevice::ReadOnly)) continue;
        const qint64 size = file.size();
        if (size < kHeaderBytes)
            refuse(path, QStringLiteral("it holds %1 bytes, fewer than its %2-byte header").arg(size).arg(kHeaderBytes));
        std::int32_t numb = 0;
        // Peeking leaves the read position at the start, so the read below still returns the whole
        // file, header included.
        if (file.peek(reinterpret_cast<char*>(&numb), sizeof numb) != sizeof numb)
            refuse(path, QStringLiteral("its header cannot be read"));
        checkSize(path, numb, size);
        const QByteArray bytes = file.read(size);
        if (bytes.size() != size) refuse(path, QStringLiteral("only %1 of its %2 bytes could be read").arg(bytes.size()).arg(size));
        return loadBytes(bytes, path);
    }
    throw kavoro::Exception("Unable to open pbrick.bin file");
}

double Pbrick::loadBytes(const QByteArray& bytes, const QString& source) {
    if (bytes.size() < kHeaderBytes)
        refuse(source, QStringLiteral("it holds %1 bytes, fewer than its %2-byte header").arg(bytes.size()).arg(kHeaderBytes));
    Header header;
    std::memcpy(&header, bytes.constData(), sizeof header);
    // Repeated here because callers can pass bytes that never went through loadFirstOf; the copy
    // below relies on the count matching the size.
    checkSize(source, header.numb, bytes.size());
    std::vector<PbrickRecord> records(static_cast<std::size_t>(header.numb));
    if (header.numb > 0)
        std::memcpy(static_cast<void*>(records.data()), bytes.constData() + kHeaderBytes,
                    records.size() * sizeof(PbrickRecord));
    const kavoro::DVect lo(header.box[0], header.box[1], header.box[2]);
    const kavoro::DVect hi(header.box[3], header.box[4], header.box[5]);
    // Everything that can refuse the brick runs on locals before the first member is assigned,
    // which keeps the previous brick intact on a throw.
    const std::int32_t inBox = checkContent(source, lo, hi, records);
    headerWord_ = header.word;
    boxMin_ = lo;
    boxMax_ = hi;
    records_.swap(records);
    inBoxCount_ = inBox;
    return volumePerNode();
}

double Pbrick::assign(const kavoro::DVect& boxMin, const kavoro::DVect& boxMax, std::vector<PbrickRecord> records) {
    // Keeps the file size within a 32-bit integer: (2147483647 - 56) / 48 allows 44739241 records.
    // The count therefore also fits the header field.
    if (records.size() > std::size_t((INT32_MAX - kHeaderBytes) / kRecordBytes))
        refuse(QStringLiteral("being built"), QStringLiteral("it has too many records for the file format"));
    const std::int32_t inBox = checkContent(QStringLiteral("being built"), boxMin, boxMax, records);
    headerWord_ = kHeaderFiller;
    boxMin_ = boxMin;
    boxMax_ = boxMax;
    records_.swap(records);
    inBoxCount_ = inBox;
    return volumePerNode();
}

double Pbrick::volumePerNode() const {
    if (inBoxCount_ == 0) return 0.0;
    const kavoro::DVect side = boxMax_ - boxMin_;
    return side.x() * side.y() * side.z() / inBoxCount_;
}

QByteArray Pbrick::toBytes() const {
    Header header{numb(), headerWord_, {boxMin_.x(), boxMin_.y(), boxMin_.z(), boxMax_.x(), boxMax_.y(), boxMax_.z()}};
    QByteArray bytes;
    bytes.reserve(kHeaderBytes + qsizetype(kRecordBytes) * numb());
    bytes.append(reinterpret_cast<const char*>(&header), sizeof header);
    if (!records_.empty())
        bytes.append(reinterpret_cast<const char*>(records_.data()), qsizetype(records_.size() * sizeof(PbrickRecord)));
    return bytes;
}

void Pbrick::save(const QString& path) const {
    QSaveFile file(path);
    const QByteArray bytes = toBytes();
    // The tests run in order and stop at the first failure. Until commit succeeds the data is only
    // in a temporary file, so a short write leaves the old file untouched.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw kavoro::Exception("Unable to write the node brick %1: %2", path, file.errorString());
}

} // namespace voduzavavedur
