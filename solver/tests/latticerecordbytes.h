#pragma once
// Writes big-endian record bytes by hand, independently of QDataStream, so that the packed
// records of nodes and springs can be checked byte for byte.

#include <QByteArray>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

namespace recordbytes {

class Writer {
public:
    Writer& u64(std::uint64_t v) {
        for (int shift = 56; shift >= 0; shift -= 8) bytes_.append(static_cast<char>((v >> shift) & 0xFF));
        return *this;
    }
    Writer& i64(std::int64_t v) { return u64(static_cast<std::uint64_t>(v)); }
    Writer& u32(std::uint32_t v) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.append(static_cast<char>((v >> shift) & 0xFF));
        return *this;
    }
    Writer& i32(std::int32_t v) { return u32(static_cast<std::uint32_t>(v)); }
    Writer& f64(double v) { return u64(std::bit_cast<std::uint64_t>(v)); }
    Writer& vec(double x, double y, double z) { return f64(x).f64(y).f64(z); }
    Writer& boolean(bool v) {
        bytes_.append(v ? '\1' : '\0');
        return *this;
    }
    // A string as the stream writes it: byte count, then UTF-16 big-endian characters.
    Writer& utf16(const std::u16string& s) {
        u32(static_cast<std::uint32_t>(s.size() * 2));
        for (char16_t c : s) {
            bytes_.append(static_cast<char>(c >> 8));
            bytes_.append(static_cast<char>(c & 0xFF));
        }
        return *this;
    }
    Writer& nullString() { return u32(0xFFFFFFFFu); }
    Writer& raw(const void* data, int n) {
        bytes_.append(static_cast<const char*>(data), n);
        return *this;
    }
    const QByteArray& bytes() const { return bytes_; }

private:
    QByteArray bytes_;
};

// The offset of the first differing byte, or -1 when equal (sizes included).
inline qsizetype firstDifference(const QByteArray& a, const QByteArray& b) {
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i)
        if (a[i] != b[i]) return i;
    return a.size() == b.size() ? -1 : n;
}

} // namespace recordbytes
