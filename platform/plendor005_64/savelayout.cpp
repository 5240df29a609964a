/*
 * Holds one ordered description of an entity's saved blocks and runs it both ways, so writing and
 * reading follow the same field order. Builder calls append fields, each a writer paired with a
 * reader. Reading has two stages: the readers made here parse and check values, handing back Apply
 * closures, and the settings change only when the caller runs those closures. A bad value met
 * halfway therefore leaves the settings as they were.
 */
#include "savelayout.h"

#include "attlist.h"
#include "attribute.h"
#include "plotitem.h"
#include "saveblock.h"
#include "streamcheck.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QIODevice>

namespace didodave {

// The kind goes out beside the name so that readSettings can consume a value even when it finds no
// attribute of that name.
void writeSettings(QDataStream& stream, const QList<const Attribute*>& settings) {
    stream << qint32(settings.size());
    for (const Attribute* a : settings) {
        stream << a->name() << qint32(a->kind());
        a->writeValue(stream);
    }
}

// Sets nothing: the accepted pairs go back to the caller, and an exception leaves every attribute
// untouched.
QList<QPair<Attribute*, QVariant>> readSettings(QDataStream& stream,
                                                const std::function<Attribute*(const QString&)>& find,
                                                const QString& what) {
    QList<QPair<Attribute*, QVariant>> values;
    // Each takes at least its name's byte count, its kind and one byte of value.
    const qint32 count = readCheckedCount(stream, 9, what);
    for (qint32 i = 0; i < count; ++i) {
        const QString name = readCheckedString(stream, what);
        qint32 kind = -1;
        stream >> kind;
        checkStream(stream, what);
        // The stored number must be in the enum's range before it is cast to Kind below.
        if (kind < Attribute::Bool || kind > Attribute::Vector)
            throw kavoro::Exception(QStringLiteral("Attribute '%1' has an unknown type %2."), name, int(kind));
        // The value is read before the lookup, so skipping an unknown name still leaves the stream
        // at the next entry.
        const QVariant v = Attribute::readValue(stream, Attribute::Kind(kind), what);
        Attribute* a = find(name);
        if (a == nullptr) continue;
        if (a->kind() != kind)
            throw kavoro::Exception(QStringLiteral("Attribute '%1' is stored with another type."), name);
        if (!a->accepts(v)) throw kavoro::Exception(QStringLiteral("Attribute '%1' holds a value out of range."), name);
        values.append({a, v});
    }
    return values;
}

QList<QPair<Attribute*, QVariant>> readSettings(QDataStream& stream, const QList<Attribute*>& among,
                                                const QString& what) {
    return readSettings(
        stream,
        [&among](const QString& name) -> Attribute* {
            for (Attribute* a : among)
                if (a->name() == name) return a;
            return nullptr;
        },
        what);
}

namespace {

// The closure refers to the owner and the attribute, so both must outlive it.
SaveLayout::Apply take(Entity& owner, Attribute* a, const QVariant& v, SaveLayout::Taking taking) {
    if (taking == SaveLayout::Taking::Quiet) return [&owner, a, v] { owner.resetSetting(a, v); };
    return [a, v] { a->setValue(v); };
}

} // namespace

// Fields added from here on belong to this block until the next call. The version is the one
// written and also the highest one accepted when reading.
SaveLayout& SaveLayout::block(const QString& name, qint32 version) {
    blocks_.push_back(Block{name, version, {}});
    return *this;
}

// Within a block, since must not fall from one field to the next, because read stops at the first
// field newer than the stored version. Callers fill in the returned field before adding another.
SaveLayout::Field& SaveLayout::add(qint32 since) {
    if (blocks_.empty()) throw kavoro::Exception(QStringLiteral("A saved field comes before its block."));
    Block& b = blocks_.back();
    b.fields.push_back(Field{since, false, {}, {}});
    return b.fields.back();
}

// Marks where the caller's common part goes among the fields. Such a field has no writer or reader
// of its own, so the loops test the flag first; commonInside_ keeps them from also running it
// ahead of the blocks.
SaveLayout& SaveLayout::common() {
    add(0).common = true;
    commonInside_ = true;
    return *this;
}

SaveLayout& SaveLayout::value(Attribute* setting, qint32 since, Taking taking) {
    // The name is copied for error messages; without a block it stays empty and add throws.
    const QString what = blocks_.empty() ? QString() : blocks_.back().name;
    Field& f = add(since);
    held_.insert(setting);
    f.write = [setting](QDataStream& stream) { setting->writeValue(stream); };
    Entity* owner = &owner_;
    f.read = [owner, setting, what, taking](QDataStream& stream) {
        const QVariant v = Attribute::readValue(stream, setting->kind(), what);
        checkStream(stream, what);
        if (!setting->accepts(v))
            throw kavoro::Exception(QStringLiteral("'%1' of block '%2' holds a value out of range."), setting->name(),
                                    what);
        return take(*owner, setting, v, taking);
    };
    return *this;
}

namespace {

// Consumes a T and returns an empty Apply, which read leaves out of its list. T must be the type
// the writer streams, or the following fields would be read from the wrong position.
template <class T>
SaveLayout::Reader dropped(const QString& what) {
    return [what](QDataStream& stream) {
        T ignored{};
        stream >> ignored;
        checkStream(stream, what);
        return SaveLayout::Apply();
    };
}

} // namespace

// The argument's type picks the overload and with it the stored width: true takes one byte, a
// qint32 zero takes four.
SaveLayout& SaveLayout::placeholder(bool written, qint32 since) {
    Field& f = add(since);
    f.write = [written](QDataStream& stream) { stream << written; };
    f.read = dropped<bool>(blocks_.back().name);
    return *this;
}

SaveLayout& SaveLayout::placeholder(qint32 written, qint32 since) {
    Field& f = add(since);
    f.write = [written](QDataStream& stream) { stream << written; };
    f.read = dropped<qint32>(blocks_.back().name);
    return *this;
}

SaveLayout& SaveLayout::placeholder(double written, qint32 since) {
    Field& f = add(since);
    f.write = [written](QDataStream& stream) { stream << written; };
    f.read = dropped<double>(blocks_.back().name);
    return *this;
}

// The function is called at each save, so it must stay callable as long as the layout is used; the
// stored result is ignored on reading.
SaveLayout& SaveLayout::derived(std::function<bool()> written, qint32 since) {
    Field& f = add(since);
    f.write = [written](QDataStream& stream) { stream << written(); };
    f.read = dropped<bool>(blocks_.back().name);
    return *this;
}

// Stores the settings, then the optional colour list, as a block of its own nested in the current
// one.
SaveLayout& SaveLayout::state(const QString& kind, const QList<Attribute*>& settings, AttList* colors, qint32 since,
                              Taking taking) {
    Field& f = add(since);
    for (const Attribute* a : settings) held_.insert(a);
    f.write = [kind, settings, colors](QDataStream& stream) {
        SaveBlock block(stream, kind, 0);
        writeSettings(stream, QList<const Attribute*>(settings.cbegin(), settings.cend()));
        if (colors != nullptr) colors->save(stream);
    };
    Entity* owner = &owner_;
    f.read = [owner, kind, settings, colors, taking](QDataStream& stream) {
        RestoreBlock block(stream, kind, 0);
        const auto values = readSettings(stream, settings, kind);
        Apply list;
        if (colors != nullptr) list = colorsReader(colors)(stream);
        // Checked before any closure is built, so a block that is too short changes nothing.
        block.checkInside();
        std::vector<Apply> applies;
        for (const auto& [a, v] : values) applies.push_back(take(*owner, a, v, taking));
        if (list) applies.push_back(std::move(list));
        // The settings are applied in stored order and the colour list last.
        return Apply([applies] {
            for (const Apply& apply : applies) apply();
        });
    };
    return *this;
}

// The list is parsed twice: now into a scratch list, which finds errors and the length, and later
// from the copied bytes into the real one. The scratch list takes over the index mode so that it
// parses under the same setting. The Apply refers to the stream for its format, so the stream must
// still exist when it runs.
SaveLayout::Reader SaveLayout::colorsReader(AttList* colors) {
    return [colors](QDataStream& stream) {
        const QByteArray bytes = takeBytes(stream, [colors](QDataStream& s) {
            AttList scratch(colors->name());
            scratch.setIndexMode(colors->indexMode());
            scratch.restore(s);
        });
        return Apply([&stream, colors, bytes] {
            readTaken(stream, bytes, [colors](QDataStream& s) { colors->restore(s); });
        });
    };
}

// Kept fields lie outside the blocks and carry no version: write and read pass them by, and only
// writeKept and readKept run them, in the order they were added.
SaveLayout& SaveLayout::keep(Writer write, Reader read, const QList<Attribute*>& claims) {
    for (const Attribute* a : claims) held_.insert(a);
    kept_.push_back(Field{0, false, std::move(write), std::move(read)});
    return *this;
}

SaveLayout& SaveLayout::keep(AttList* colors) {
    return keep([colors](QDataStream& stream) { colors->save(stream); }, colorsReader(colors));
}

void SaveLayout::writeKept(QDataStream& stream) const {
    for (const Field& f : kept_) f.write(stream);
}

std::vector<SaveLayout::Apply> SaveLayout::readKept(QDataStream& stream) const {
    std::vector<Apply> applies;
    for (const Field& f : kept_) {
        Apply apply = f.read(stream);
        if (apply) applies.push_back(std::move(apply));
    }
    return applies;
}

SaveLayout& SaveLayout::field(Writer write, Reader read, qint32 since, const QList<Attribute*>& claims) {
    Field& f = add(since);
    for (const Attribute* a : claims) held_.insert(a);
    f.write = std::move(write);
    f.read = std::move(read);
    return *this;
}

void SaveLayout::write(QDataStream& stream, const Writer& common) const {
    if (!commonInside_) common(stream);
    for (const Block& b : blocks_) {
        // Closes at the end of each turn, which fills in its byte count before the next block
        // starts.
        SaveBlock block(stream, b.name, b.version);
        for (const Field& f : b.fields) {
            if (f.common) common(stream);
            else f.write(stream);
        }
    }
}

std::vector<SaveLayout::Apply> SaveLayout::read(QDataStream& stream,
                                                const std::function<void(QDataStream&)>& common) const {
    std::vector<Apply> applies;
    if (!commonInside_) common(stream);
    for (const Block& b : blocks_) {
        RestoreBlock block(stream, b.name, b.version);
        // Fields come in the order of the versions that brought them: a block of an older
        // version ends at the first field it lacks.
        for (const Field& f : b.fields) {
            // With fields since 0, 0 and 2, a block stored as version 1 yields the first two and
            // stops at the third.
            if (f.since > block.version()) break;
            if (f.common) {
                common(stream);
                continue;
            }
            Apply apply = f.read(stream);
            if (apply) applies.push_back(std::move(apply));
        }
        // Needed here because the block's destructor seeks to its end without reporting an
        // overrun.
        block.checkInside();
    }
    return applies;
}

// Parsing serves to find the length: if it runs from byte 100 to 140, the device goes back to 100
// and 40 bytes are copied, which leaves it at 140 again.
QByteArray SaveLayout::takeBytes(QDataStream& stream, const std::function<void(QDataStream&)>& parse) {
    QIODevice* device = stream.device();
    const qint64 start = device->pos();
    parse(stream);
    const qint64 end = device->pos();
    if (!device->seek(start)) throw kavoro::Exception(QStringLiteral("The stream cannot go back to what it read."));
    const QByteArray bytes = device->read(end - start);
    if (bytes.size() != end - start) throw kavoro::Exception(QStringLiteral("The stream cannot go back to what it read."));
    return bytes;
}

void SaveLayout::readTaken(const QDataStream& like, const QByteArray& bytes,
                           const std::function<void(QDataStream&)>& parse) {
    QDataStream s(bytes);
    // The bytes decode correctly only under the settings they were written with: a big-endian
    // qint32 of 1 would read as 16777216 in little-endian order.
    s.setByteOrder(like.byteOrder());
    s.setVersion(like.version());
    s.setFloatingPointPrecision(like.floatingPointPrecision());
    parse(s);
}

} // namespace didodave
