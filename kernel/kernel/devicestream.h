#pragma once
// A standard byte stream over a QIODevice, so that code written against std::iostream (the
// model-state archive) can write through a QSaveFile.  Writes are buffered and reach the
// device on flush; a device that refuses bytes puts the stream into its bad state.  The
// stream only writes: reading and seeking fail.

#include <array>
#include <iostream>
#include <streambuf>

class QIODevice;

namespace voduzavavedur {

class DeviceStreamBuf final : public std::streambuf {
public:
    // device is borrowed, open in the modes the caller will use, and must outlive the buffer.
    explicit DeviceStreamBuf(QIODevice& device);
    ~DeviceStreamBuf() override;
    DeviceStreamBuf(const DeviceStreamBuf&) = delete;
    DeviceStreamBuf& operator=(const DeviceStreamBuf&) = delete;

protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* s, std::streamsize n) override;
    int sync() override;

private:
    // Hands the buffered bytes to the device; false when it took fewer.
    bool flushBuffer();

    QIODevice& device_;
    std::array<char, 65536> out_{};
};

// A write-only stream over a device, owning its buffer.
class DeviceStream final : public std::iostream {
public:
    explicit DeviceStream(QIODevice& device) : std::iostream(nullptr), buf_(device) { rdbuf(&buf_); }

private:
    DeviceStreamBuf buf_;
};

} // namespace voduzavavedur
