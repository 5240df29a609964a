#pragma once
// The bidirectional archive of the model-state file.
//
// Every class of the running model saves and restores itself with one routine that calls the
// operations below field by field, in one fixed order; the archive's storing switch decides
// whether a call writes the value or reads it back.  The file is the plain concatenation of
// the values: no tags and no alignment, numbers as their little-endian bytes, a text as an
// 8-byte length counting a terminating zero byte, then the Latin-1 characters and that zero.
//
// Failure on restore: a short or failed read, a negative count, or a count or length that is
// larger than what is left in the stream throws kavoro::Exception naming the kind of value
// and the byte position, and marks the stream failed.  Every value is read completely before
// it is assigned, so a throwing call leaves its target as it was.  A failed write throws too.

#include "ostrel005_64/cube.h"
#include "ostrel005_64/symtensor.h"
#include "ostrel005_64/vect.h"

#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVector>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <type_traits>
#include <utility>

namespace kavoro {
class Accumulator;
}

namespace voduzavavedur {

// Values are copied to and from the file as raw memory.
static_assert(std::endian::native == std::endian::little, "the model-state file stores little-endian bytes");

class Archive {
public:
    // stream is borrowed and shared by every copy of the archive; it must outlive them.
    // writeEnabled false turns every storing operation into a no-op (processes other than
    // the one that owns the file); it does not affect reading.
    Archive(std::iostream& stream, bool storing, bool writeEnabled = true, bool resultsFile = false);

    // The byte stream, for blocks that write or read packed records of their own.
    std::iostream& stream() const { return *stream_; }
    // True while saving, false while restoring.
    bool storing() const { return storing_; }
    // True when storing operations really write.
    bool writeEnabled() const { return writeEnabled_; }
    // True when the state is saved as (or was restored from) a results file.
    bool resultsFile() const { return resultsFile_; }
    // The model block replaces the flag with the one found in the file.
    void setResultsFile(bool resultsFile) { resultsFile_ = resultsFile; }

    // When restoring: throws unless count records of recordBytes bytes each are left in the
    // stream.  Blocks that read a count and then records of their own call it before they
    // allocate.  Does nothing when storing or when the stream cannot tell its size.
    void requireAvailable(std::uint64_t count, std::uint64_t recordBytes, const char* what) const;

    // The value operations: each writes the value (storing with writing enabled), does
    // nothing (storing with writing disabled) or reads it back in place (restoring).
    static void archiveInt(Archive& ar, std::int32_t& value);
    static void archiveUInt(Archive& ar, std::uint32_t& value);
    static void archiveDouble(Archive& ar, double& value);
    // One byte 0 or 1; any non-zero byte reads as true.
    static void archiveBool(Archive& ar, bool& value);
    // x, y, z.
    static void archiveVector3(Archive& ar, kavoro::DVect& value);
    // x lower, x upper, y lower, y upper, z lower, z upper.
    static void archiveCube(Archive& ar, kavoro::Cube<double>& value);
    // xx, yy, zz, xy, yz, xz: the last two stored components change places in the file.
    static void archiveSymTensor(Archive& ar, kavoro::SymTensor& value);
    // The sum as one double.
    static void archiveAccumulator(Archive& ar, kavoro::Accumulator& value);
    // xyz points to three consecutive accumulators, stored as three doubles.
    static void archiveAccumulatorVector3(Archive& ar, kavoro::Accumulator* xyz);
    // n bytes of the caller's buffer, without the count.  A throwing read leaves the buffer
    // as it was, except for a block over 512 bytes on a stream that cannot tell its size.
    static void archiveBytes(Archive& ar, void* buffer, std::int32_t n);
    // The bytes up to the first zero byte survive a round trip.
    static void archiveStdString(Archive& ar, std::string& value);
    // Stored as Latin-1: characters outside it do not survive.
    static void archiveQString(Archive& ar, QString& value);
    // Stored as "MM-dd-yyyy hh:mm:ss.zzz" local time; a null date-time as the empty text.
    static void archiveQDateTime(Archive& ar, QDateTime& value);
    // Hour, minute, second and millisecond as four 32-bit integers; a null time as zeros.
    static void archiveQTime(Archive& ar, QTime& value);

    // Any 64-bit signed integer type (qint64, std::int64_t, ...).
    template <typename T>
        requires(std::is_integral_v<T> && std::is_signed_v<T> && sizeof(T) == 8)
    static void archiveInt64(Archive& ar, T& value) {
        ar.transfer(&value, sizeof value, "a 64-bit integer");
    }
    // Any 64-bit unsigned integer type.
    template <typename T>
        requires(std::is_integral_v<T> && std::is_unsigned_v<T> && sizeof(T) == 8)
    static void archiveUInt64(Archive& ar, T& value) {
        ar.transfer(&value, sizeof value, "a 64-bit unsigned integer");
    }
    // An enumeration held in 32 bits, stored as a 32-bit integer.
    template <typename E>
        requires(std::is_enum_v<E> && sizeof(E) == 4)
    static void archiveEnum(Archive& ar, E& value) {
        std::int32_t raw = static_cast<std::int32_t>(value);
        ar.transfer(&raw, sizeof raw, "an enumeration value");
        value = static_cast<E>(raw);
    }
    // Two 8-byte fields, first then second.
    template <typename A, typename B>
        requires(std::is_trivially_copyable_v<A> && sizeof(A) == 8 && std::is_trivially_copyable_v<B> &&
                 sizeof(B) == 8)
    static void archivePair(Archive& ar, std::pair<A, B>& value) {
        char raw[16];
        std::memcpy(raw, &value.first, 8);
        std::memcpy(raw + 8, &value.second, 8);
        ar.transfer(raw, sizeof raw, "a pair of 8-byte values");
        if (!ar.storing_) {
            std::memcpy(&value.first, raw, 8);
            std::memcpy(&value.second, raw + 8, 8);
        }
    }
    // A 32-bit count, then the elements' bytes; reading replaces the whole vector.
    template <typename T>
        requires(std::is_trivially_copyable_v<T> && sizeof(T) == 8)
    static void archiveQVector(Archive& ar, QVector<T>& value) {
        if (ar.storing_) {
            if (!ar.writeEnabled_) return;
            ar.writeCount(value.size(), "the element count of a vector");
            if (!value.isEmpty())
                ar.writeRaw(value.constData(), static_cast<std::uint64_t>(value.size()) * 8u, "vector elements");
            return;
        }
        const std::int32_t count = ar.readCount("the element count of a vector");
        const std::string bytes = ar.readBlock(static_cast<std::uint64_t>(count) * 8u, "vector elements");
        QVector<T> restored(count);
        if (count > 0) std::memcpy(static_cast<void*>(restored.data()), bytes.data(), bytes.size());
        value.swap(restored);
    }

private:
    // Writes or reads n bytes at value by the direction; a read fills value only when complete.
    void transfer(void* value, std::size_t n, const char* what);
    void writeRaw(const void* data, std::uint64_t n, const char* what);
    void readRaw(void* data, std::uint64_t n, const char* what);
    // Writes a 32-bit count, refusing a size that does not fit.
    void writeCount(qsizetype count, const char* what);
    // Reads a 32-bit count and refuses a negative one.
    std::int32_t readCount(const char* what);
    // Reads exactly n bytes, refusing a length beyond the stream's end before allocating.
    std::string readBlock(std::uint64_t n, const char* what);
    // Text form: the 8-byte length, the characters and the terminating zero.
    void writeText(const std::string& text, const char* what);
    // Returns false when storing; otherwise the characters before the first zero byte.
    bool transferText(std::string& text, const char* what);
    // Bytes left between the read position and the end, or -1 when the stream cannot tell.
    std::int64_t bytesLeft() const;
    // Read position measured from the start of the stream, or -1 when unknown.
    std::int64_t readPosition() const;
    [[noreturn]] void failRead(const char* what, std::int64_t position) const;
    [[noreturn]] void failLength(const char* what, std::uint64_t needed, std::int64_t position,
                                 std::int64_t left) const;

    std::iostream* stream_;  // borrowed
    bool storing_;
    bool writeEnabled_;
    bool resultsFile_;
    // The stream's end, found once on first need: a restore never changes the file's size.
    mutable std::int64_t end_ = kEndUnknown;
    static constexpr std::int64_t kEndUnknown = -2;
};

} // namespace voduzavavedur
