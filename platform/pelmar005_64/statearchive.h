#pragma once
// The archive of model and project state: one object per pass over the state.
//
// The bytes of an archive are a header and a payload:
//     8 bytes   "KVSTATE\0"
//     quint32   layout of the header and payload (1)
//     quint8    1 when written by a 64-bit program
//     quint64   payload length in bytes
//     20 bytes  SHA-1 of the payload
//     payload   the blocks in the order their routines ran: each block opens with its name
//               (quint32 length, Latin-1 bytes) and its version (quint32), then the block's items
// The stream is pinned to the Qt 4.8 layout, little-endian, with 64-bit doubles.
//
// A save collects the payload in memory and writes the whole archive at finish(), so that a
// failed routine leaves nothing behind.  A restore reads and checks the whole archive before
// any routine runs: a truncated or damaged archive is refused before an object is touched.
// After the restore pass, remap() turns the same archive into the remap pass: its version()
// answers, for each block name, the versions that the restore pass read under that name in
// their order, and the current version for a block the restore pass did not read (an object
// that remaps without having been restored).

#include "iarchive.h"

#include <QBuffer>
#include <QByteArray>
#include <QHash>
#include <QIODevice>
#include <QStringList>

#include <deque>
#include <map>

namespace kavoro {

class StateArchive : public IArchive {
public:
    static constexpr quint32 layout_ = 1;
    // Largest payload a restore accepts; beyond it the length field is taken as damaged.
    static constexpr quint64 maxPayload_ = quint64(1) << 36;

    // A save pass: routines write into memory until finish() writes the archive to a device.
    StateArchive();
    // A restore pass over the archive read whole from device.  Raises Exception when the
    // device does not hold a complete, undamaged archive of a known layout; nothing is read
    // into any object before that check.
    explicit StateArchive(QIODevice& device);

    StateArchive(const StateArchive&) = delete;
    StateArchive& operator=(const StateArchive&) = delete;
    ~StateArchive() override;

    // Saving: writes header and payload to device.  Raises Exception when the pass is not a
    // save or the device does not take every byte.
    void finish(QIODevice& device);
    // The archive's bytes (saving: what finish() writes).
    QByteArray bytes() const;
    // Restoring: raises Exception when bytes are left unread or the last read failed, then
    // switches to the remap pass.
    void remap();
    // Ends the remap pass; raises Exception when the archive is not remapping.
    void endRemap();
    // The warnings given so far, in order.
    const QStringList& warnings() const { return warnings_; }

    QDataStream& getDataStream() override { return stream_; }
    qint64 lookupPointer(const void* pointer, bool mustExist) override;
    void* lookupIndex(qint64 index) const override;
    void storePointer(qint64 index, void* pointer) override;
    void movePointer(const void* from, void* to) override;
    bool isSave() const override { return pass_ == Pass::Save; }
    bool isRestore() const override { return pass_ == Pass::Restore; }
    bool isRemap() const override { return pass_ == Pass::Remap; }
    unsigned version(unsigned current, const char* name) override;
    void warning(const QString& text) override { warnings_.append(text); }
    bool sixtyFour() const override { return sixtyFour_; }
    void setSixtyFour(bool sixtyFour) override { sixtyFour_ = sixtyFour; }

    // Bytes of payload not read yet (restoring), for the checks of counts and lengths.
    quint64 remaining() const;

private:
    enum class Pass { Save, Restore, Remap };
    void openStream(QIODevice::OpenMode mode);

    Pass pass_;
    bool sixtyFour_ = true;
    QByteArray payload_;
    QBuffer buffer_;
    QDataStream stream_;
    QStringList warnings_;
    // Saving: the index of each object met; restoring: the object stored under each index,
    // and the index of each object so that movePointer finds it.
    QHash<const void*, qint64> indexOf_;
    QHash<qint64, void*> pointerOf_;
    qint64 nextIndex_ = 1;
    // The versions of the blocks the restore pass read, by name in the order read; the remap
    // pass takes them from the front.
    std::map<QByteArray, std::deque<unsigned>> blocks_;
};

} // namespace kavoro
