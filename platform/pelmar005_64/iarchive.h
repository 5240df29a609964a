#pragma once
// The bidirectional archive of model and project state, as the routines that write and read
// their blocks see it.
//
// One routine serves three passes: saving writes the state, restoring reads it back into
// the objects, and remapping (after every object was restored) turns the pointer indices
// that the restore pass left in place of pointers into pointers again.  Every routine first
// calls version() with its current version and block name, then branches on the pass; items
// go through operator& below, or through getDataStream() after checkSave()/checkRestore().

#include <QDataStream>
#include <QString>
#include <QtGlobal>

namespace kavoro {

class Orientation3;

class IArchive {
public:
    // The stream for the items a routine writes or reads itself.
    virtual QDataStream& getDataStream() = 0;
    // Saving: the archive's index of the object at pointer (0 for null), numbered on first
    // sight so that an object may be referred to before its own block is written.  With
    // mustExist true, an object the archive has not numbered yet raises Exception.
    virtual qint64 lookupPointer(const void* pointer, bool mustExist) = 0;
    // Remapping (and restoring, once stored): the object that was saved under index, or null.
    virtual void* lookupIndex(qint64 index) const = 0;
    // Restoring: the object at pointer is the one saved under index.  Raises Exception for an
    // index that is not positive or that was stored already.
    virtual void storePointer(qint64 index, void* pointer) = 0;
    // The object at from now lives at to; the tables follow it (nothing when from is unknown).
    virtual void movePointer(const void* from, void* to) = 0;
    // The pass under way.
    virtual bool isSave() const = 0;
    virtual bool isRestore() const = 0;
    virtual bool isRemap() const = 0;
    // Opens a block.  Saving records (current, name) and answers current; restoring and
    // remapping answer the stored version.  Raises Exception when the stored block has another
    // name or a version newer than current.
    virtual unsigned version(unsigned current, const char* name) = 0;
    // A problem that does not stop the pass; the archive keeps it for whoever runs the pass.
    virtual void warning(const QString& text) = 0;
    // True when the archive was written by a 64-bit program (sizes and pointers of 64 bits).
    virtual bool sixtyFour() const = 0;
    virtual void setSixtyFour(bool sixtyFour) = 0;

protected:
    virtual ~IArchive() = default;
};

// Called before each item written onto the data stream: raises Exception when the stream
// can no longer be written.
void checkSave(IArchive& archive);
// Called before each item read from the data stream: raises Exception when an earlier read
// ran past the end or met damaged data.
void checkRestore(IArchive& archive);
// Called before a routine reads count items of at least bytesEach bytes each: raises Exception
// when fewer bytes than that are left, so that a damaged count never sizes an allocation.
void checkCount(IArchive& archive, quint64 count, quint64 bytesEach);
// Called before a QVariant is read from the data stream: raises Exception when a count in the
// variant (of a list, a map, a string list) asks for more items than the bytes left can hold,
// or when its lists nest deeper than any saved value does.
void checkVariant(IArchive& archive);

// Writes the value when saving, overwrites it when restoring, leaves it when remapping.
IArchive& operator&(IArchive& archive, double& value);
IArchive& operator&(IArchive& archive, qint32& value);
IArchive& operator&(IArchive& archive, quint32& value);
IArchive& operator&(IArchive& archive, qint64& value);
IArchive& operator&(IArchive& archive, quint64& value);
IArchive& operator&(IArchive& archive, bool& value);
IArchive& operator&(IArchive& archive, QString& value);
IArchive& operator&(IArchive& archive, Orientation3& value);

} // namespace kavoro
