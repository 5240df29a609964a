// Fuzz target of the contact part of the module's state files: one input is restored into
// the contact class registry (the assignment tables with their slots and contact models), an
// extension array and a piece's properties.  A refused input is undone from the state saved
// before it, and must leave exactly that state; an accepted one must save and restore to the
// same bytes.  An input that begins as a state file does is taken whole; any other is a flag
// byte and a payload, which gets a correct header and checksum, so that mutations reach the
// readers instead of stopping at the checksum.
#include "contactstatemodel.h"

#include "ostrel005_64/exception.h"

#include "fuzzsupport.h"

#include <QCryptographicHash>
#include <QtEndian>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

contactfuzz::Model* model = nullptr;

constexpr char kMagic[8] = {'K', 'V', 'S', 'T', 'A', 'T', 'E', '\0'};

QByteArray stateFile(const std::uint8_t* data, std::size_t size) {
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

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    model = new contactfuzz::Model;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes = stateFile(data, size);
    const QByteArray before = model->save();
    try {
        model->restore(bytes);
    } catch (const kavoro::Exception&) {
        model->restore(before);
        if (model->save() != before) fraxofuzz::fail("a refused state was not undone");
        return 0;
    }
    const QByteArray after = model->save();
    model->restore(after);
    if (model->save() != after) fraxofuzz::fail("a restored state does not save to the same bytes");
    return 0;
}
