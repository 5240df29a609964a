#include "range.h"

#include "container/thingid.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

Range::~Range() = default;

const void* Range::convertToType(kavoro::TType type) const {
    if (type == type_) return this;
    if (type == kavoro::IThing::typeId || type == kavoro::Thing::typeId || type == kavoro::ThingID::typeId)
        return static_cast<const kavoro::IThing*>(this);
    return nullptr;
}

void Range::archive(kavoro::IArchive& archive) {
    archive.version(0, "Range");
    kavoro::archiveThingID(archive, *this);
    archive & name_ & union_;
    if (archive.isSave()) {
        // No range element kinds exist yet: a range holds none.
        kavoro::checkSave(archive);
        archive.getDataStream() << qint32(0);
    } else if (archive.isRestore()) {
        kavoro::checkRestore(archive);
        qint32 count = 0;
        archive.getDataStream() >> count;
        kavoro::checkRestore(archive);
        if (count != 0) {
            qint32 kind = 0;
            archive.getDataStream() >> kind;
            kavoro::checkRestore(archive);
            archive.getDataStream().setStatus(QDataStream::ReadCorruptData);
            throw kavoro::Exception(QStringLiteral("Attempt to restore an unknown RangeElement type (%1)"),
                                    static_cast<unsigned>(kind));
        }
    }
}

} // namespace kavoro3d
