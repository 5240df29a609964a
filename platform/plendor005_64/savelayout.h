#pragma once
// The blocks a plot item writes of its own into a saved page, and how it reads them back.
//
// An item describes its layout (PlotItem::describeLayout): one or more named, versioned blocks
// (a base class's block first, then the item's), each with its fields in order.  A field is a
// setting of the item written in its stream type (bool one byte, Int and Choice a 32-bit
// integer, Double eight bytes, Text a QString, Color a 32-bit ARGB, Vector three doubles), a
// placeholder, the own state of an object of the item (a display object's settings by name,
// and its colour list), or a value the item writes and reads itself.  Each field names the
// block version that brought it; a block of an older version is read up to its first field
// that version lacks, and what was not read keeps its value.  The framework's block
// "PlotItem" comes before the first block unless the layout puts it inside one (common()).
//
// Reading is done in two steps: every field is read and checked first, without changing the
// item; what a field read is applied only after the whole item was read, so a damaged or
// refused block leaves the item as it was.

#include <QByteArray>
#include <QDataStream>
#include <QList>
#include <QPair>
#include <QSet>
#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

namespace didodave {

class Attribute;
class AttList;
class Entity;

// Settings by name, as the framework's block and the own states keep them: a 32-bit count,
// then each setting's name, kind (32-bit) and value in its stream type.
void writeSettings(QDataStream& stream, const QList<const Attribute*>& settings);
// Reads such a list, checking every value before anything is applied: find gives the setting
// of a name (null for a name read and passed over, such as one a later program wrote); a value
// of an unknown kind, of another kind than the setting's or outside its range is refused with
// kavoro::Exception naming what.
QList<QPair<Attribute*, QVariant>> readSettings(QDataStream& stream,
                                                const std::function<Attribute*(const QString&)>& find,
                                                const QString& what);
// The same for the settings among a list, such as an object's own.
QList<QPair<Attribute*, QVariant>> readSettings(QDataStream& stream, const QList<Attribute*>& among,
                                                const QString& what);

class SaveLayout {
public:
    // Applies what a field read, once the whole item was read.
    using Apply = std::function<void()>;
    // Writes a field.
    using Writer = std::function<void(QDataStream&)>;
    // Reads a field without changing the item and answers what applies it; throws
    // kavoro::Exception on a damaged or refused value.
    using Reader = std::function<Apply(QDataStream&)>;

    // How a setting read back is taken: as its setter takes it (its editing row follows and
    // the item announces the change), or stored quietly as a reset stores it (regenerating,
    // with no change signal of the item).
    enum class Taking { Setter, Quiet };

    explicit SaveLayout(Entity& owner) : owner_(owner) {}

    // Opens the next block; the fields after it belong to it.
    SaveLayout& block(const QString& name, qint32 version);
    // The framework's block "PlotItem" at this place of the current block.
    SaveLayout& common();
    // A setting in its stream type.
    SaveLayout& value(Attribute* setting, qint32 since = 0, Taking taking = Taking::Setter);
    // Placeholders: written as given, read and dropped.
    SaveLayout& placeholder(bool written, qint32 since = 0);
    SaveLayout& placeholder(qint32 written, qint32 since = 0);
    SaveLayout& placeholder(double written, qint32 since = 0);
    // A switch the item works out from its settings: written as it stands, read and dropped,
    // since the settings it follows come back in fields of their own.
    SaveLayout& derived(std::function<bool()> written, qint32 since = 0);
    // The own state of an object of the item, in a block named kind: the settings that belong
    // to it, by name (as the framework's block keeps settings), then its colour list, if any.
    SaveLayout& state(const QString& kind, const QList<Attribute*>& settings, AttList* colors = nullptr,
                      qint32 since = 0, Taking taking = Taking::Setter);
    // A field the item writes and reads itself; claims are the settings it holds, which the
    // framework's block then leaves out.
    SaveLayout& field(Writer write, Reader read, qint32 since = 0, const QList<Attribute*>& claims = {});
    // What the item's blocks have no place for and the framework's block keeps for it, at its
    // end, in the order given: a value the item writes and reads itself, or a colour list.
    SaveLayout& keep(Writer write, Reader read, const QList<Attribute*>& claims = {});
    SaveLayout& keep(AttList* colors);
    // The reader of a colour list's saved form: checked with a scratch list, taken by the list
    // itself once everything was read.
    static Reader colorsReader(AttList* colors);

    // Whether the layout has blocks at all, and whether one of them holds the framework's block.
    bool empty() const { return blocks_.empty(); }
    bool commonInside() const { return commonInside_; }
    // The settings the blocks hold.
    const QSet<const Attribute*>& held() const { return held_; }

    // Writes the blocks; common writes the framework's block where the layout places it.
    void write(QDataStream& stream, const Writer& common) const;
    // Writes and reads what the framework's block keeps (keep), as write and read do.
    void writeKept(QDataStream& stream) const;
    std::vector<Apply> readKept(QDataStream& stream) const;

    // Reads the blocks, checking each against its name and the version this layout knows, and
    // answers what applies them in order; common reads the framework's block where the layout
    // places it.  Throws kavoro::Exception on damage; nothing is applied then.
    std::vector<Apply> read(QDataStream& stream, const std::function<void(QDataStream&)>& common) const;

    // The bytes that parse took from the stream.  parse reads an object's saved form into a
    // scratch object (and throws on damage); once everything was read, readTaken gives the same
    // bytes, in a stream set as the first one (which must still exist), to the real object's
    // reader.
    static QByteArray takeBytes(QDataStream& stream, const std::function<void(QDataStream&)>& parse);
    static void readTaken(const QDataStream& like, const QByteArray& bytes,
                          const std::function<void(QDataStream&)>& parse);

private:
    struct Field {
        qint32 since = 0;
        bool common = false;
        Writer write;
        Reader read;
    };
    struct Block {
        QString name;
        qint32 version = 0;
        std::vector<Field> fields;
    };
    Field& add(qint32 since);

    Entity& owner_;
    std::vector<Block> blocks_;
    std::vector<Field> kept_;
    QSet<const Attribute*> held_;
    bool commonInside_ = false;
};

} // namespace didodave
