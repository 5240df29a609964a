/*
 * Collects state in a memory payload framed by a checksummed header, and reads it back under
 * checks. The restoring constructor verifies header, length and SHA-1 before it opens the stream;
 * version() and the item operators then take bytes from that stream in the order they were saved.
 * The item operators move bytes in a save or restore pass and do nothing in a remap pass. remap()
 * must follow the last read, because it requires the payload to be used up.
 */
#include "statearchive.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cstring>

namespace kavoro {

namespace {

constexpr char kMagic[8] = {'K', 'V', 'S', 'T', 'A', 'T', 'E', '\0'};
constexpr int kDigestBytes = 20;
// This comes to 41 bytes, with the layout at offset 8, the 64-bit flag at 12, the payload length
// at 13 and the digest at 21. The constructor and finish() use these offsets as literals, so all
// three places must change together.
constexpr int kHeaderBytes = 8 + 4 + 1 + 8 + kDigestBytes;
// Block names are short words; a longer one is damage.
constexpr quint32 kMaxBlockName = 256;
// A restore reads its payload in steps of this size, so that a damaged length field costs no
// more memory than the bytes really there.
constexpr qint64 kReadStep = qint64(1) << 20;
constexpr quint32 kNullString = 0xffffffffu;

void pinStream(QDataStream& stream) {
    stream.setVersion(QDataStream::Qt_4_8);
    stream.setByteOrder(QDataStream::LittleEndian);
    stream.setFloatingPointPrecision(QDataStream::DoublePrecision);
}

[[noreturn]] void damaged() {
    throw Exception(QStringLiteral("State archive truncated or damaged."));
}

// A walk over a variant's record as the archive's stream form writes it (the form of Qt 4.8,
// little-endian): a 32-bit type id, a null flag byte, then the value.  It tests every count of a
// list, map or string list that it meets against the bytes left, so that a damaged count never
// sizes the list that the stream's reader reserves, and it refuses lists nested deeper than any
// state holds, which the reader would follow until the stack ran out.  Values of the other
// types of fixed or prefixed length are stepped over, so that the items after them are tested
// too; a value of any other type ends the walk and is left to the stream.
class VariantWalk {
public:
    // After Sized the walk stands just past the record, so a following item can be tested; after
    // Unsized the end of the value is unknown and nothing behind it can be located.
    enum class Result { Sized, Unsized, Damaged };

    VariantWalk(const char* at, const char* end) : at_(at), end_(end) {}

    Result variant(int depth) {
        // The outermost value has depth 0, so depth 32 still passes and depth 33 is refused before
        // its type is read.
        if (depth > kMostDepth) return Result::Damaged;
        quint32 type = 0;
        if (!word(type) || !skip(1)) return Result::Damaged;
        switch (type) {
        case kInvalid:  // followed by an empty string in this form
        case kString:
        case kByteArray:
            return string() ? Result::Sized : Result::Damaged;
        case kBool:
            return skip(1) ? Result::Sized : Result::Damaged;
        case kChar:
            return skip(2) ? Result::Sized : Result::Damaged;
        case kInt:
        case kUInt:
            return skip(4) ? Result::Sized : Result::Damaged;
        case kLongLong:
        case kULongLong:
        case kDouble:
            return skip(8) ? Result::Sized : Result::Damaged;
        case kStringList: {
            quint32 n = 0;
            if (!count(n, 4)) return Result::Damaged;
            for (quint32 i = 0; i < n; ++i)
                if (!string()) return Result::Damaged;
            return Result::Sized;
        }
        case kList:
        case kMap:
        case kHash: {
            const bool keyed = type != kList;
            quint32 n = 0;
            // An item needs at least 5 bytes, a type id and a null flag, and a key adds its 4-byte
            // length: 27 bytes left admit 3 map entries or 5 list items.
            if (!count(n, keyed ? 4 + 5 : 5)) return Result::Damaged;
            for (quint32 i = 0; i < n; ++i) {
                if (keyed && !string()) return Result::Damaged;
                const Result item = variant(depth + 1);
                // Unsized is passed up as well as Damaged, because the start of the next item is
                // then unknown; the enclosing walks stop too.
                if (item != Result::Sized) return item;
            }
            return Result::Sized;
        }
        default:
            return Result::Unsized;
        }
    }

private:
    // The type ids of the stream form.
    static constexpr quint32 kInvalid = 0, kBool = 1, kInt = 2, kUInt = 3, kLongLong = 4, kULongLong = 5,
                             kDouble = 6, kChar = 7, kMap = 8, kList = 9, kString = 10, kStringList = 11,
                             kByteArray = 12, kHash = 28;
    // Deeper than any saved value: a property holds a list of numbers at most.
    static constexpr int kMostDepth = 32;

    quint64 left() const { return quint64(end_ - at_); }
    bool skip(quint64 n) {
        // Comparing with the bytes left, instead of advancing first, keeps at_ from passing end_,
        // which left() needs for its unsigned difference.
        if (n > left()) return false;
        at_ += n;
        return true;
    }
    bool word(quint32& value) {
        if (left() < 4) return false;
        value = qFromLittleEndian<quint32>(at_);
        at_ += 4;
        return true;
    }
    // A count of items of at least bytesEach bytes each that the bytes left can hold.
    bool count(quint32& n, quint64 bytesEach) { return word(n) && n <= left() / bytesEach; }
    // A string or byte array: its byte length (all ones for a null one), then its bytes.
    bool string() {
        quint32 bytes = 0;
        if (!word(bytes)) return false;
        return bytes == kNullString || skip(bytes);
    }

    const char* at_;
    const char* end_;
};

} // namespace

StateArchive::StateArchive() : pass_(Pass::Save) {
    openStream(QIODevice::WriteOnly);
}

StateArchive::StateArchive(QIODevice& device) : pass_(Pass::Restore) {
    const QByteArray header = device.read(kHeaderBytes);
    // Eight bytes are enough to tell a foreign file, so a short one is reported as no archive
    // rather than as truncated; under eight bytes the size test below answers.
    if (header.size() >= 8 && std::memcmp(header.constData(), kMagic, 8) != 0)
        throw Exception(QStringLiteral("Not a state archive."));
    if (header.size() < kHeaderBytes)
        throw Exception(QStringLiteral("State archive truncated: its header has %1 of %2 bytes."), header.size(),
                        kHeaderBytes);
    const auto* h = reinterpret_cast<const uchar*>(header.constData());
    const quint32 layout = qFromLittleEndian<quint32>(h + 8);
    if (layout != layout_)
        throw Exception(QStringLiteral("State archive layout %1 is not known (this program reads layout %2)."),
                        layout, layout_);
    const quint8 bits = h[12];
    if (bits > 1) throw Exception(QStringLiteral("State archive damaged: bad header."));
    sixtyFour_ = bits == 1;
    const quint64 length = qFromLittleEndian<quint64>(h + 13);
    // The bound of 2^36 also lets the length be cast to the signed qint64 below without change.
    if (length > maxPayload_)
        throw Exception(QStringLiteral("State archive damaged: a payload of %1 bytes is beyond any model."),
                        QString::number(length));
    const QByteArray digest = header.mid(21, kDigestBytes);

    // Read in steps: the length is not trusted to size the buffer.
    while (quint64(payload_.size()) < length) {
        // A length of 2.5 MiB is read as 1 MiB, 1 MiB and 0.5 MiB. A device may return less than
        // asked; the next turn then asks for what is still missing.
        const qint64 step = qMin<qint64>(kReadStep, qint64(length - quint64(payload_.size())));
        const QByteArray part = device.read(step);
        if (part.isEmpty()) break;
        payload_.append(part);
    }
    if (quint64(payload_.size()) < length)
        throw Exception(QStringLiteral("State archive truncated: %1 bytes of payload expected, %2 found."),
                        QString::number(length), QString::number(payload_.size()));
    if (!device.read(1).isEmpty())
        throw Exception(QStringLiteral("State archive damaged: bytes follow its end."));
    if (QCryptographicHash::hash(payload_, QCryptographicHash::Sha1) != digest)
        throw Exception(QStringLiteral("State archive damaged: its checksum does not match its contents."));
    openStream(QIODevice::ReadOnly);
}

// Members are destroyed in reverse order of declaration, so the stream goes before the buffer it
// points to, and the buffer before the byte array it points to. Keep payload_, buffer_ and stream_
// declared in that order.
StateArchive::~StateArchive() = default;

void StateArchive::openStream(QIODevice::OpenMode mode) {
    buffer_.setBuffer(&payload_);
    buffer_.open(mode);
    stream_.setDevice(&buffer_);
    pinStream(stream_);
}

// The header can be built only now, as it holds the final length and digest. The payload and the
// pass stay as they are, so bytes() can call this and a later finish() still works.
void StateArchive::finish(QIODevice& device) {
    if (pass_ != Pass::Save) throw Exception(QStringLiteral("Only a saved archive can be written."));
    checkSave(*this);
    QByteArray header(kHeaderBytes, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    std::memcpy(h, kMagic, 8);
    qToLittleEndian<quint32>(layout_, h + 8);
    h[12] = sixtyFour_ ? 1 : 0;
    qToLittleEndian<quint64>(quint64(payload_.size()), h + 13);
    const QByteArray digest = QCryptographicHash::hash(payload_, QCryptographicHash::Sha1);
    std::memcpy(h + 21, digest.constData(), kDigestBytes);
    if (device.write(header) != header.size() || device.write(payload_) != payload_.size())
        throw Exception(QStringLiteral("State archive could not be written: %1"), device.errorString());
}

QByteArray StateArchive::bytes() const {
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    const_cast<StateArchive*>(this)->finish(buffer);
    return out;
}

void StateArchive::remap() {
    if (pass_ != Pass::Restore) throw Exception(QStringLiteral("Only a restored archive can be remapped."));
    // The stream status comes first, then the leftover bytes, which show that the routines read
    // less than was saved. The pass changes last: an exception leaves the archive restoring, and
    // remaining() in the message would give 0 in another pass.
    checkRestore(*this);
    if (!buffer_.atEnd())
        throw Exception(QStringLiteral("State archive damaged: %1 bytes after its last block."),
                        QString::number(remaining()));
    pass_ = Pass::Remap;
}

void StateArchive::endRemap() {
    if (pass_ != Pass::Remap) throw Exception(QStringLiteral("The archive is not being remapped."));
}

quint64 StateArchive::remaining() const {
    return pass_ == Pass::Restore ? quint64(buffer_.size() - buffer_.pos()) : 0;
}

// Gives objects the numbers 1, 2, 3 and so on when first met, and the same number when met again;
// 0 stands for null. With mustExist an unmet object raises instead of getting a new number.
qint64 StateArchive::lookupPointer(const void* pointer, bool mustExist) {
    if (pass_ != Pass::Save) throw Exception(QStringLiteral("Pointer indices are looked up only when saving."));
    if (!pointer) return 0;
    const auto it = indexOf_.constFind(pointer);
    if (it != indexOf_.constEnd()) return it.value();
    if (mustExist) throw Exception(QStringLiteral("An object was referred to that the archive does not hold."));
    const qint64 index = nextIndex_++;
    indexOf_.insert(pointer, index);
    return index;
}

void* StateArchive::lookupIndex(qint64 index) const {
    if (pass_ == Pass::Save) return nullptr;
    return pointerOf_.value(index, nullptr);
}

void StateArchive::storePointer(qint64 index, void* pointer) {
    if (pass_ != Pass::Restore) throw Exception(QStringLiteral("Pointer indices are stored only when restoring."));
    if (index <= 0)
        throw Exception(QStringLiteral("State archive damaged: object index %1."), QString::number(index));
    if (pointerOf_.contains(index))
        throw Exception(QStringLiteral("State archive damaged: object index %1 given twice."),
                        QString::number(index));
    pointerOf_.insert(index, pointer);
    indexOf_.insert(pointer, index);
}

// Keeps an object's index while its address changes, so that later lookups lead to the new
// address. An address not recorded is ignored.
void StateArchive::movePointer(const void* from, void* to) {
    const auto it = indexOf_.find(from);
    if (it == indexOf_.end()) return;
    const qint64 index = it.value();
    indexOf_.erase(it);
    indexOf_.insert(to, index);
    if (pass_ != Pass::Save) pointerOf_.insert(index, to);
}

unsigned StateArchive::version(unsigned current, const char* name) {
    const QByteArray block(name);
    switch (pass_) {
    case Pass::Save:
        checkSave(*this);
        stream_ << quint32(block.size());
        stream_.writeRawData(block.constData(), int(block.size()));
        stream_ << quint32(current);
        return current;
    case Pass::Restore: {
        checkRestore(*this);
        quint32 length = 0;
        stream_ >> length;
        if (stream_.status() != QDataStream::Ok || length > kMaxBlockName || length > remaining())
            throw Exception(QStringLiteral("State archive damaged where block \"%1\" should begin."),
                            QString::fromLatin1(block));
        QByteArray stored(int(length), '\0');
        stream_.readRawData(stored.data(), int(length));
        quint32 storedVersion = 0;
        stream_ >> storedVersion;
        if (stream_.status() != QDataStream::Ok)
            throw Exception(QStringLiteral("State archive truncated in block \"%1\"."), QString::fromLatin1(block));
        // A different name means that the reading routines have left the order in which the blocks
        // were saved.
        if (stored != block)
            throw Exception(QStringLiteral("State archive block \"%1\" expected, \"%2\" found."),
                            QString::fromLatin1(block), QString::fromLatin1(stored));
        if (storedVersion > current)
            throw Exception(QStringLiteral("State archive block \"%1\" has version %2; this program reads up to %3."),
                            QString::fromLatin1(block), storedVersion, current);
        // Queued only once the block has passed its checks. If a name was read with version 1 and
        // then 2, the remap pass answers 1, then 2, then the current version.
        blocks_[block].push_back(storedVersion);
        return storedVersion;
    }
    case Pass::Remap: {
        const auto it = blocks_.find(block);
        if (it == blocks_.end() || it->second.empty()) return current;
        const unsigned stored = it->second.front();
        it->second.pop_front();
        return stored;
    }
    }
    return current;
}

void checkSave(IArchive& archive) {
    if (!archive.isSave()) throw Exception(QStringLiteral("An item was written to an archive that is not saving."));
    // QDataStream keeps its first error until it is reset, so a failed write is caught at the next
    // item or in finish().
    if (archive.getDataStream().status() != QDataStream::Ok)
        throw Exception(QStringLiteral("State archive could not be written."));
}

void checkRestore(IArchive& archive) {
    if (!archive.isRestore())
        throw Exception(QStringLiteral("An item was read from an archive that is not restoring."));
    if (archive.getDataStream().status() != QDataStream::Ok) damaged();
}

// Call this before reserving room for count items. With 100 bytes left and 8 bytes each, 12 items
// pass and 13 are refused. Dividing instead of multiplying avoids overflow: 2^61 items of 8 bytes
// would wrap to 0 in 64 bits.
void checkCount(IArchive& archive, quint64 count, quint64 bytesEach) {
    checkRestore(archive);
    const QIODevice* device = archive.getDataStream().device();
    const quint64 left = device ? quint64(qMax<qint64>(0, device->bytesAvailable())) : 0;
    if (bytesEach == 0) bytesEach = 1;
    if (count > left / bytesEach) damaged();
}

// Looks at the next variant in the buffer's memory without moving the stream, so the caller's read
// starts at the same place. An Unsized result passes, and so does a device that is not a QBuffer,
// as there is no memory to walk.
void checkVariant(IArchive& archive) {
    checkRestore(archive);
    const auto* buffer = qobject_cast<const QBuffer*>(archive.getDataStream().device());
    if (buffer == nullptr) return;
    const QByteArray& bytes = buffer->data();
    const qint64 at = qBound<qint64>(0, buffer->pos(), bytes.size());
    VariantWalk walk(bytes.constData() + at, bytes.constData() + bytes.size());
    if (walk.variant(0) == VariantWalk::Result::Damaged) damaged();
}

namespace {

template <typename T>
IArchive& pass(IArchive& archive, T& value) {
    if (archive.isSave()) {
        checkSave(archive);
        archive.getDataStream() << value;
    } else if (archive.isRestore()) {
        checkRestore(archive);
        // Reading into a local leaves value untouched when the stream fails.
        T read{};
        archive.getDataStream() >> read;
        if (archive.getDataStream().status() != QDataStream::Ok) damaged();
        value = read;
    }
    return archive;
}

} // namespace

IArchive& operator&(IArchive& archive, double& value) { return pass(archive, value); }
IArchive& operator&(IArchive& archive, qint32& value) { return pass(archive, value); }
IArchive& operator&(IArchive& archive, quint32& value) { return pass(archive, value); }
IArchive& operator&(IArchive& archive, qint64& value) { return pass(archive, value); }
IArchive& operator&(IArchive& archive, quint64& value) { return pass(archive, value); }
IArchive& operator&(IArchive& archive, bool& value) { return pass(archive, value); }

IArchive& operator&(IArchive& archive, QString& value) {
    QDataStream& stream = archive.getDataStream();
    if (archive.isSave()) {
        checkSave(archive);
        // Qt 4.8 layout: byte count (all ones for a null text), then UTF-16 in the stream's order.
        if (value.isNull()) {
            stream << kNullString;
        } else {
            // The text "abc" is stored as 6 followed by three 16-bit units, 10 bytes in all. An
            // empty text that is not null stores 0, so the two stay distinct.
            stream << quint32(value.size() * 2);
            for (const QChar c : value) stream << quint16(c.unicode());
        }
    } else if (archive.isRestore()) {
        checkRestore(archive);
        quint32 bytes = 0;
        stream >> bytes;
        if (stream.status() != QDataStream::Ok) damaged();
        // This test has to precede the parity test: the null marker is an odd number and would be
        // refused there.
        if (bytes == kNullString) {
            value = QString();
            return archive;
        }
        if (bytes % 2 != 0) damaged();
        checkCount(archive, bytes, 1);
        QString read(int(bytes / 2), Qt::Uninitialized);
        for (QChar& c : read) {
            quint16 unit = 0;
            stream >> unit;
            c = QChar(unit);
        }
        if (stream.status() != QDataStream::Ok) damaged();
        value = read;
    }
    return archive;
}

// Works on copies of the parts, six items that take 41 bytes in this order. A restore hands them
// to setStored() only after all six were read, so a failure among them leaves value as it was.
IArchive& operator&(IArchive& archive, Orientation3& value) {
    DVect normal = value.getNormal();
    double dip = value.getDip();
    double dipDirection = value.getDipDirection();
    bool byNormal = value.isByNormal();
    archive & normal.x() & normal.y() & normal.z() & dip & dipDirection & byNormal;
    if (archive.isRestore()) value.setStored(normal, dip, dipDirection, byNormal);
    return archive;
}

} // namespace kavoro
