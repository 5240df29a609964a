/*
 * Collects written bytes in a fixed 65,536-byte array and passes them to the device when the array
 * is full, on a sync and on destruction. A short write comes back as the failure value of the call
 * that flushed.
 */
#include "kernel/devicestream.h"

#include <QIODevice>

#include <algorithm>
#include <cstring>

namespace voduzavavedur {

DeviceStreamBuf::DeviceStreamBuf(QIODevice& device) : device_(device) {
    setp(out_.data(), out_.data() + out_.size());
}

DeviceStreamBuf::~DeviceStreamBuf() { flushBuffer(); }

bool DeviceStreamBuf::flushBuffer() {
    const std::streamsize pending = pptr() - pbase();
    if (pending == 0) return true;
    const qint64 written = device_.write(pbase(), pending);
    setp(out_.data(), out_.data() + out_.size());
    return written == pending;
}

DeviceStreamBuf::int_type DeviceStreamBuf::overflow(int_type ch) {
    if (!flushBuffer()) return traits_type::eof();
    // An eof argument asks for the flush alone; not_eof makes the result differ from the failure
    // value.
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    *pptr() = traits_type::to_char_type(ch);
    pbump(1);
    return ch;
}

std::streamsize DeviceStreamBuf::xsputn(const char* s, std::streamsize n) {
    // Large blocks bypass the buffer once it has been emptied.
    if (n >= static_cast<std::streamsize>(out_.size())) {
        if (!flushBuffer()) return 0;
        const qint64 written = device_.write(s, n);
        return written < 0 ? 0 : static_cast<std::streamsize>(written);
    }
    std::streamsize done = 0;
    while (done < n) {
        if (pptr() == epptr() && !flushBuffer()) return done;
        // The chunk is at most the free space, so it fits pbump's int. With 10 bytes free and 25
        // to write, 10 go in, the next pass flushes and 15 follow.
        const std::streamsize chunk = std::min<std::streamsize>(n - done, epptr() - pptr());
        std::memcpy(pptr(), s + done, static_cast<std::size_t>(chunk));
        pbump(static_cast<int>(chunk));
        done += chunk;
    }
    return done;
}

int DeviceStreamBuf::sync() { return flushBuffer() ? 0 : -1; }

} // namespace voduzavavedur
