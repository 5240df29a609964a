#pragma once
// What the fuzz targets of the module library's state files share.  An input that begins as a
// state file does is taken whole; any other is a flag byte and a payload, which gets a correct
// header and checksum, so that mutations reach the readers instead of stopping at the
// checksum.  A refused input is undone from the state saved before it and must leave exactly
// that state; an accepted one must save, restore and save to the same bytes.

#include "fuzzsupport.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace modulestatefuzz {

// The bytes of a state archive that archive(a) writes.
template <class Archive>
QByteArray savedBy(Archive archive) {
    kavoro::StateArchive a;
    archive(a);
    return a.bytes();
}

// Restores the bytes through archive(a): the records, then the remap pass that ties the
// restored objects to each other.
template <class Archive>
void restoreBy(const QByteArray& bytes, Archive archive) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive a(buffer);
    archive(a);
    a.remap();
    archive(a);
    a.endRemap();
}

inline QByteArray stateFile(const std::uint8_t* data, std::size_t size) {
    static constexpr char kMagic[8] = {'K', 'V', 'S', 'T', 'A', 'T', 'E', '\0'};
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    if (input.startsWith(QByteArray(kMagic, 8)) || input.isEmpty()) return input;
    const QByteArray payload = input.mid(1);
    QByteArray header(8 + 4 + 1 + 8, '\0');
    auto* h = reinterpret_cast<uchar*>(header.data());
    std::memcpy(h, kMagic, 8);
    qToLittleEndian<quint32>(kavoro::StateArchive::layout_, h + 8);
    h[12] = uchar(input[0]) & 1;
    qToLittleEndian<quint64>(quint64(payload.size()), h + 13);
    return header + QCryptographicHash::hash(payload, QCryptographicHash::Sha1) + payload;
}

// Restores the input into the model and checks both outcomes; extra(model) answers what else
// must come back with the state (a store's records, say).
template <class Model, class Extra>
int checkRestore(Model& model, const std::uint8_t* data, std::size_t size, Extra extra) {
    const QByteArray bytes = stateFile(data, size);
    const QByteArray before = model.save();
    const QByteArray extraBefore = extra(model);
    try {
        model.restore(bytes);
    } catch (const kavoro::Exception&) {
        model.restore(before);
        if (model.save() != before || extra(model) != extraBefore) fraxofuzz::fail("a refused state was not undone");
        return 0;
    }
    const QByteArray after = model.save();
    const QByteArray extraAfter = extra(model);
    model.restore(after);
    if (model.save() != after || extra(model) != extraAfter)
        fraxofuzz::fail("a restored state does not save to the same bytes");
    return 0;
}

template <class Model>
int checkRestore(Model& model, const std::uint8_t* data, std::size_t size) {
    return checkRestore(model, data, size, [](Model&) { return QByteArray(); });
}

} // namespace modulestatefuzz
