/*
 * Moves values between memory and one borrowed stream, in the direction fixed by the storing
 * switch. The public operations flatten a value into a small local array or string and hand it to
 * transfer or transferText, which end in writeRaw or readRaw, the two places that touch the
 * stream's bytes. On a restore the target is mostly assigned only after the whole value has
 * arrived. Counts and lengths read from the stream are checked before memory is allocated for
 * them, using the position and remaining size asked of the stream buffer. Errors leave as
 * kavoro::Exception, with the stream marked failed first when a read went wrong.
 */
#include "archive.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/accumulator.h"

#include <algorithm>
#include <ios>
#include <istream>
#include <limits>

namespace voduzavavedur {

namespace {

// Blocks of unknown-size streams are read in pieces of this size, so that a damaged length
// costs at most one piece beyond the bytes that really are there.
constexpr std::uint64_t kReadPiece = 1u << 20;

// Saving and restoring both use this one pattern, so changing it would make date-times in existing
// files unreadable.
const char* const kDateTimeFormat = "MM-dd-yyyy hh:mm:ss.zzz";

// Marks the stream failed without letting its exception mask throw: the caller throws its
// own, clearer exception right after.
void markFailed(std::ios& stream) {
    try {
        // setstate records the bit before it throws, so the stream stays failed even though the
        // exception is swallowed. Later reads then take no bytes and fail as well.
        stream.setstate(std::ios::failbit);
    } catch (const std::ios::failure&) {
    }
}

} // namespace

Archive::Archive(std::iostream& stream, bool storing, bool writeEnabled, bool resultsFile)
    : stream_(&stream), storing_(storing), writeEnabled_(writeEnabled), resultsFile_(resultsFile) {}

// ---- raw transfer ---------------------------------------------------------------------------

void Archive::transfer(void* value, std::size_t n, const char* what) {
    if (storing_) {
        if (writeEnabled_) writeRaw(value, n, what);
        return;
    }
    // Large enough for the widest fixed value (a cube or a tensor).
    char raw[64];
    // A value that fits is read into raw first and copied only when complete, so a throw in
    // readRaw leaves the caller's value untouched. A larger one is read straight into its target
    // and loses that guarantee.
    if (n <= sizeof raw) {
        readRaw(raw, n, what);
        std::memcpy(value, raw, n);
    } else {
        readRaw(value, n, what);
    }
}

void Archive::writeRaw(const void* data, std::uint64_t n, const char* what) {
    bool ok = false;
    // A stream may report failure by its state or, with an exception mask set, by throwing; both
    // end in the same kavoro::Exception.
    try {
        ok = static_cast<bool>(stream_->write(static_cast<const char*>(data), static_cast<std::streamsize>(n)));
    } catch (const std::ios::failure&) {
        ok = false;
    }
    if (!ok) throw kavoro::Exception("Unable to save the model state: writing %1 failed.", QString::fromLatin1(what));
}

void Archive::readRaw(void* data, std::uint64_t n, const char* what) {
    if (n == 0) return;
    std::streamsize got = 0;
    try {
        stream_->read(static_cast<char*>(data), static_cast<std::streamsize>(n));
        got = stream_->gcount();
    } catch (const std::ios::failure&) {
        // gcount still holds the number of bytes delivered when read throws, so a short read is
        // measured the same way with or without an exception mask.
        got = stream_->gcount();
    }
    if (static_cast<std::uint64_t>(got) != n) {
        markFailed(*stream_);
        const std::int64_t position = readPosition();
        // The position is moved back to where the value began. For a double starting at byte 100
        // with only 3 bytes present, the buffer stands at 103, got is 3 and the message names byte
        // 100.
        failRead(what, position < 0 ? position : position - got);
    }
}

// ---- counts, lengths and blocks --------------------------------------------------------------

void Archive::writeCount(qsizetype count, const char* what) {
    if (count > std::numeric_limits<std::int32_t>::max())
        throw kavoro::Exception("Unable to save the model state: %1 of %2 does not fit in 32 bits.",
                                QString::fromLatin1(what), static_cast<qlonglong>(count));
    // The narrowing is exact because larger counts were refused above; the stored count always
    // takes 4 bytes, whatever the width of qsizetype.
    std::int32_t stored = static_cast<std::int32_t>(count);
    writeRaw(&stored, sizeof stored, what);
}

std::int32_t Archive::readCount(const char* what) {
    std::int32_t count = 0;
    readRaw(&count, sizeof count, what);
    if (count < 0) {
        markFailed(*stream_);
        const std::int64_t position = readPosition();
        // The count's own 4 bytes are already consumed, so 4 is subtracted to name the byte where
        // it starts.
        throw kavoro::Exception(
            "Unable to restore the model state: %1 at byte %2 is negative (%3); the file is damaged.",
            QString::fromLatin1(what), static_cast<qlonglong>(position < 0 ? position : position - 4), count);
    }
    return count;
}

void Archive::requireAvailable(std::uint64_t count, std::uint64_t recordBytes, const char* what) const {
    if (storing_ || count == 0 || recordBytes == 0) return;
    const std::int64_t left = bytesLeft();
    // A stream of unknown size passes unchecked here; callers then find a shortage only when the
    // read itself comes up short.
    if (left < 0) return;
    // Compared by division so that a damaged count cannot overflow the product.
    if (count > static_cast<std::uint64_t>(left) / recordBytes) {
        markFailed(*stream_);
        // This figure is only for the message; it is capped at the largest 64-bit value when the
        // product would overflow.
        const std::uint64_t needed =
            count > std::numeric_limits<std::uint64_t>::max() / recordBytes ? std::numeric_limits<std::uint64_t>::max()
                                                                            : count * recordBytes;
        failLength(what, needed, readPosition(), left);
    }
}

std::string Archive::readBlock(std::uint64_t n, const char* what) {
    std::string block;
    if (n == 0) return block;
    requireAvailable(n, 1, what);
    // A known size means requireAvailable has already compared n with it, so allocating the whole
    // block at once is bounded by the bytes present.
    if (bytesLeft() >= 0) {
        block.resize(n);
        readRaw(block.data(), n, what);
        return block;
    }
    // The stream cannot tell its size: grow only as the bytes arrive.
    while (block.size() < n) {
        const std::uint64_t done = block.size();
        // A block of 2.5 MiB arrives as pieces of 1, 1 and 0.5 MiB. A short piece throws in
        // readRaw, which ends the loop.
        const std::uint64_t piece = std::min(kReadPiece, n - done);
        block.resize(done + piece);
        readRaw(block.data() + done, piece, what);
    }
    return block;
}

std::int64_t Archive::readPosition() const {
    // The buffer is asked directly because tellg returns -1 once the stream is failed, and the
    // error paths call this after markFailed.
    const std::streampos position = stream_->rdbuf()->pubseekoff(0, std::ios::cur, std::ios::in);
    return position == std::streampos(std::streamoff(-1)) ? -1 : static_cast<std::int64_t>(std::streamoff(position));
}

std::int64_t Archive::bytesLeft() const {
    std::streambuf* buffer = stream_->rdbuf();
    const std::streampos here = buffer->pubseekoff(0, std::ios::cur, std::ios::in);
    if (here == std::streampos(std::streamoff(-1))) return -1;
    // end_ has three states: kEndUnknown before the first query, -1 when the end cannot be found,
    // otherwise the end's offset. The failure is remembered too, so the seek to the end is tried
    // once per archive object.
    if (end_ == kEndUnknown) {
        const std::streampos end = buffer->pubseekoff(0, std::ios::end, std::ios::in);
        if (end == std::streampos(std::streamoff(-1))) {
            end_ = -1;
        } else {
            end_ = static_cast<std::int64_t>(std::streamoff(end));
            // Finding the end moved the read position, so it must be put back or the next value
            // would be read from the end of the stream.
            buffer->pubseekpos(here, std::ios::in);
        }
    }
    if (end_ < 0) return -1;
    return std::max<std::int64_t>(0, end_ - static_cast<std::int64_t>(std::streamoff(here)));
}

void Archive::failRead(const char* what, std::int64_t position) const {
    if (position < 0)
        throw kavoro::Exception(
            "Unable to restore the model state: %1 could not be read; the file is truncated or damaged.",
            QString::fromLatin1(what));
    throw kavoro::Exception(
        "Unable to restore the model state: %1 could not be read at byte %2; the file is truncated or damaged.",
        QString::fromLatin1(what), static_cast<qlonglong>(position));
}

void Archive::failLength(const char* what, std::uint64_t needed, std::int64_t position, std::int64_t left) const {
    throw kavoro::Exception("Unable to restore the model state: %1 at byte %2 needs %3 bytes but only %4 are left; "
                            "the file is truncated or damaged.",
                            QString::fromLatin1(what), static_cast<qlonglong>(position),
                            static_cast<qulonglong>(needed), static_cast<qlonglong>(left));
}

// ---- texts -----------------------------------------------------------------------------------

void Archive::writeText(const std::string& text, const char* what) {
    // "abc" is stored with length 4 and takes 12 bytes in all: 8 for the length, 3 characters and
    // the zero. An empty text still has length 1.
    const std::uint64_t length = static_cast<std::uint64_t>(text.size()) + 1u;
    writeRaw(&length, sizeof length, what);
    // c_str() supplies the terminating zero byte.
    writeRaw(text.c_str(), length, what);
}

// The return value tells callers whether text now holds restored characters; on false they must
// leave their own value alone.
bool Archive::transferText(std::string& text, const char* what) {
    if (storing_) {
        if (writeEnabled_) writeText(text, what);
        return false;
    }
    std::uint64_t length = 0;
    readRaw(&length, sizeof length, what);
    // Every writer counts the terminating zero, so a length of 0 only comes from damage.
    if (length == 0) {
        markFailed(*stream_);
        const std::int64_t position = readPosition();
        throw kavoro::Exception("Unable to restore the model state: %1 at byte %2 has the length 0; the file is "
                                "damaged.",
                                QString::fromLatin1(what), static_cast<qlonglong>(position < 0 ? position : position - 8));
    }
    std::string block = readBlock(length, what);
    // Cuts at the first zero byte. A damaged block lacking its final zero is still bounded,
    // because c_str() supplies one after the last byte.
    block.resize(std::strlen(block.c_str()));
    text.swap(block);
    return true;
}

// ---- value operations ------------------------------------------------------------------------

void Archive::archiveInt(Archive& ar, std::int32_t& value) { ar.transfer(&value, sizeof value, "a 32-bit integer"); }

void Archive::archiveUInt(Archive& ar, std::uint32_t& value) {
    ar.transfer(&value, sizeof value, "a 32-bit unsigned integer");
}

void Archive::archiveDouble(Archive& ar, double& value) { ar.transfer(&value, sizeof value, "a double"); }

void Archive::archiveBool(Archive& ar, bool& value) {
    unsigned char byte = value ? 1 : 0;
    ar.transfer(&byte, 1, "a bool");
    // The target is written only on a restore, so saving never modifies the value it is given.
    if (!ar.storing_) value = byte != 0;
}

void Archive::archiveVector3(Archive& ar, kavoro::DVect& value) {
    double xyz[3] = {value.x(), value.y(), value.z()};
    ar.transfer(xyz, sizeof xyz, "a 3-vector");
    if (!ar.storing_) value.fill(xyz[0], xyz[1], xyz[2]);
}

void Archive::archiveCube(Archive& ar, kavoro::Cube<double>& value) {
    double bounds[6];
    for (int i = 0; i < 6; ++i) bounds[i] = value[i];
    ar.transfer(bounds, sizeof bounds, "a box");
    if (!ar.storing_)
        for (int i = 0; i < 6; ++i) value[i] = bounds[i];
}

void Archive::archiveSymTensor(Archive& ar, kavoro::SymTensor& value) {
    // The file holds yz before xz; existing files fix that order.
    static constexpr int kFileOrder[6] = {0, 1, 2, 3, 5, 4};
    double stored[6];
    // The table swaps slots 4 and 5 and is its own inverse, so the same indexing serves both
    // directions: value[5] goes to file slot 4 and comes back from it.
    for (int k = 0; k < 6; ++k) stored[k] = value[kFileOrder[k]];
    ar.transfer(stored, sizeof stored, "a symmetric tensor");
    if (!ar.storing_)
        for (int k = 0; k < 6; ++k) value[kFileOrder[k]] = stored[k];
}

void Archive::archiveAccumulator(Archive& ar, kavoro::Accumulator& value) {
    // Only the rounded double goes into the file, and a restored accumulator starts again from
    // that double.
    double sum = ar.storing_ ? value.toDouble() : 0.0;
    ar.transfer(&sum, sizeof sum, "an accumulated sum");
    if (!ar.storing_) value.fromDouble(sum);
}

void Archive::archiveAccumulatorVector3(Archive& ar, kavoro::Accumulator* xyz) {
    double sums[3] = {0.0, 0.0, 0.0};
    if (ar.storing_)
        for (int k = 0; k < 3; ++k) sums[k] = xyz[k].toDouble();
    ar.transfer(sums, sizeof sums, "three accumulated sums");
    if (!ar.storing_)
        for (int k = 0; k < 3; ++k) xyz[k].fromDouble(sums[k]);
}

void Archive::archiveBytes(Archive& ar, void* buffer, std::int32_t n) {
    // This comes before the casts to unsigned types, where -1 would turn into an enormous size. It
    // applies even when writing is disabled.
    if (n < 0)
        throw kavoro::Exception("Unable to %1 the model state: a raw block of %2 bytes was asked for.",
                                QString::fromLatin1(ar.storing_ ? "save" : "restore"), n);
    if (ar.storing_) {
        if (ar.writeEnabled_) ar.writeRaw(buffer, static_cast<std::uint64_t>(n), "a raw block");
        return;
    }
    // Records up to this size go through a copy so that a short read leaves the caller's
    // buffer as it was; longer blocks are checked against the stream's size first.
    char copy[512];
    if (static_cast<std::size_t>(n) <= sizeof copy) {
        ar.readRaw(copy, static_cast<std::uint64_t>(n), "a raw block");
        std::memcpy(buffer, copy, static_cast<std::size_t>(n));
        return;
    }
    ar.requireAvailable(static_cast<std::uint64_t>(n), 1, "a raw block");
    ar.readRaw(buffer, static_cast<std::uint64_t>(n), "a raw block");
}

void Archive::archiveStdString(Archive& ar, std::string& value) { ar.transferText(value, "a text"); }

void Archive::archiveQString(Archive& ar, QString& value) {
    std::string text = ar.storing_ ? value.toLatin1().toStdString() : std::string();
    // The size is passed explicitly; transferText has already cut the text at its first zero byte.
    if (ar.transferText(text, "a text")) value = QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

void Archive::archiveQDateTime(Archive& ar, QDateTime& value) {
    const QString format = QString::fromLatin1(kDateTimeFormat);
    std::string text = ar.storing_ && !value.isNull() ? value.toString(format).toLatin1().toStdString() : std::string();
    if (!ar.transferText(text, "a date-time")) return;
    // The empty text stands for a null date-time. A text that does not match the format gives an
    // invalid QDateTime and no exception.
    value = text.empty() ? QDateTime() : QDateTime::fromString(QString::fromLatin1(text.c_str()), format);
}

void Archive::archiveQTime(Archive& ar, QTime& value) {
    // A null time is stored as zeros, as files have always held it.
    const bool valid = value.isValid();
    std::int32_t parts[4] = {valid ? value.hour() : 0, valid ? value.minute() : 0, valid ? value.second() : 0,
                             valid ? value.msec() : 0};
    ar.transfer(parts, sizeof parts, "a time of day");
    if (!ar.storing_) {
        QTime restored;
        // Stored zeros are a valid time, so a null time comes back as midnight, 00:00:00.000.
        // Parts out of range, such as hour 25, leave restored invalid without a throw.
        restored.setHMS(parts[0], parts[1], parts[2], parts[3]);
        value = restored;
    }
}

} // namespace voduzavavedur
