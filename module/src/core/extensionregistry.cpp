/*
 * Keeps named prototypes, creates extensions from them, and holds the extensions of one object in
 * a pooled array of pointers indexed by offset. Offsets follow the order of registration within a
 * holder type. The array itself does not check an offset against the registry. A save pairs
 * positions with names, and a restore asks the current registry for a new extension by name, so
 * each saved type must be registered before the restore; the positions stay those of the save.
 */
#include "core/extensionregistry.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/memory.h"
#include "pelmar005_64/blockmemory.h"
#include "pelmar005_64/iarchive.h"

#include <QList>
#include <QMap>
#include <QStringList>

#include <new>

namespace kavoro3d {

namespace {

// The item arrays of every extension array; lives while the library is loaded.
kavoro::BlockMemory extensionPool(51200, "Extension");

} // namespace

struct ExtensionRegistry::Data {
    struct ByName {
        QString holderType;
        int offset = 0;
        IExtension* prototype = nullptr;
    };
    // The two lists run in parallel: an extension's offset is its index in both.
    struct ByHolder {
        QStringList names;
        QList<IExtension*> prototypes;
    };
    QMap<QString, ByName> byName;
    QMap<QString, ByHolder> byHolder;
};

ExtensionRegistry* ExtensionRegistry::global_ = nullptr;

ExtensionRegistry::ExtensionRegistry() : data_(new (kavoro::memory::imalloc(sizeof(Data))) Data()) { global_ = this; }

// reset() reads the tables, so it has to come before their destruction. The explicit destructor
// call pairs with the placement new of the constructor.
ExtensionRegistry::~ExtensionRegistry() {
    reset();
    if (global_ == this) global_ = nullptr;
    data_->~Data();
    kavoro::memory::ifree(data_);
}

// The third name registered for a holder type gets offset 2, while the first of another holder
// type gets 0 again. Names are unique across all holder types.
unsigned ExtensionRegistry::registerExtension(IExtension* prototype, const QString& holderType, const QString& name) {
    if (data_->byName.contains(name)) throw kavoro::Exception(QStringLiteral("Extension %1 is already registered."), name);
    Data::ByHolder& holder = data_->byHolder[holderType];
    holder.names.append(name);
    holder.prototypes.append(prototype);
    const int offset = int(holder.names.size() - 1);
    data_->byName.insert(name, Data::ByName{holderType, offset, prototype});
    return unsigned(offset);
}

int ExtensionRegistry::offsetByName(const QString& name) const {
    const auto it = data_->byName.constFind(name);
    return it == data_->byName.constEnd() ? -1 : it->offset;
}

// The sign is tested first, because -1 cast to unsigned would match the offset 4294967295.
bool ExtensionRegistry::verifyOffset(unsigned offset, const char* name) const {
    const int found = offsetByName(QString::fromLatin1(name));
    return found >= 0 && unsigned(found) == offset;
}

// Null also answers a name registered with a null prototype.
IExtension* ExtensionRegistry::createByName(const QString& name) const {
    const auto it = data_->byName.constFind(name);
    if (it == data_->byName.constEnd() || !it->prototype) return nullptr;
    return it->prototype->create();
}

void ExtensionRegistry::reset() {
    // A prototype's memory goes back without any of its operations: it is registered under
    // one name only, so each is released once.
    for (const Data::ByName& entry : std::as_const(data_->byName)) kavoro::memory::ifree(entry.prototype);
    data_->byName.clear();
    data_->byHolder.clear();
}

kavoro::BlockMemory& ExtensionArray::pool() { return extensionPool; }

ExtensionArray::~ExtensionArray() {
    for (quint32 i = 0; i < count_; ++i)
        if (items_[i]) items_[i]->destroy();
    if (items_) extensionPool.free(items_, sizeof(IExtension*) * count_);
    items_ = nullptr;
    count_ = 0;
}

// count must exceed count_. The old block is released with the size it was allocated with, so
// count_ changes only after that.
void ExtensionArray::grow(unsigned count) {
    auto** items = static_cast<IExtension**>(extensionPool.alloc(sizeof(IExtension*) * count));
    for (quint32 i = 0; i < count_; ++i) items[i] = items_[i];
    for (quint32 i = count_; i < count; ++i) items[i] = nullptr;
    if (items_) extensionPool.free(items_, sizeof(IExtension*) * count_);
    items_ = items;
    count_ = count;
}

const IExtension* ExtensionArray::get(unsigned offset, const char*) const {
    return offset < count_ ? items_[offset] : nullptr;
}

IExtension* ExtensionArray::get(unsigned offset, const char*) { return offset < count_ ? items_[offset] : nullptr; }

// Setting offset 4 in an array of 2 grows it to 5, with positions 2 and 3 null. The extension
// handed back is not destroyed here; the array no longer holds it.
IExtension* ExtensionArray::set(unsigned offset, IExtension* extension, const char*) {
    if (offset >= count_) grow(offset + 1);
    IExtension* before = items_[offset];
    items_[offset] = extension;
    return before;
}

// The record is the number of positions, then for each a name followed by the extension's own
// data. An empty name marks an empty position and has no data after it.
void ExtensionArray::archive(kavoro::IArchive& archive) {
    archive.version(0, "ExtensionArray");
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        ds << qint32(count_);
        for (quint32 i = 0; i < count_; ++i) {
            kavoro::checkSave(archive);
            ds << (items_[i] ? items_[i]->getName() : QString());
            if (items_[i]) items_[i]->archive(archive);
        }
    } else if (archive.isRestore()) {
        qint32 n = 0;
        kavoro::checkRestore(archive);
        ds >> n;
        // Tested before the cast below, which would turn a negative number into a huge one.
        if (n < 0) throw kavoro::Exception(QStringLiteral("Damaged extension array: %1 positions."), n);
        // Each position holds at least the length of its name.
        kavoro::checkCount(archive, quint64(n), 4);
        for (qint32 i = 0; i < n; ++i) {
            QString name;
            kavoro::checkRestore(archive);
            ds >> name;
            if (name.isEmpty()) continue;
            ExtensionRegistry* registry = ExtensionRegistry::instance();
            IExtension* extension = registry ? registry->createByName(name) : nullptr;
            if (!extension) throw kavoro::Exception(QStringLiteral("Failed to create extension %1."), name);
            // An extension whose own record is damaged goes, and the positions restored before
            // it stay.
            try {
                extension->archive(archive);
            } catch (...) {
                extension->destroy();
                throw;
            }
            // Grows only as far as the filled positions need: names at 0 and 2 take the count from
            // 0 to 1, then to 3, leaving 1 null.
            if (unsigned(i) >= count_) grow(unsigned(i) + 1);
            if (items_[i]) items_[i]->destroy();
            items_[i] = extension;
        }
    } else if (archive.isRemap()) {
        for (quint32 i = 0; i < count_; ++i)
            if (items_[i]) items_[i]->archive(archive);
    }
}

} // namespace kavoro3d
