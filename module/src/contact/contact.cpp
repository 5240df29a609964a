#include "contact/contact.h"

#include "contact/contactnotices.h"
#include "contact/icontainercontact.h"

#include "core/noticemanager.h"
#include "core/piece.h"
#include "pelmar005_64/iarchive.h"

#include <QMap>

namespace kavoro3d {

namespace {

// Reserving the code needs the notice manager: without one (a contact outside a model)
// there is nothing to tag.
void tagNotice(quint32 (*code)()) {
    if (didodave::NoticeManager::exists()) didodave::NoticeManager::instance().tag(code());
}

QMap<QString, int>& notifyCodes() {
    static QMap<QString, int> codes;
    return codes;
}

} // namespace

Contact::Contact(quint64 id) : ThingData(id) {}
Contact::~Contact() = default;

const void* Contact::convertToType(kavoro::TType type) const {
    if (type == typeId || type == kavoro::ThingID::typeId || type == kavoro::IThing::typeId ||
        type == kavoro::Thing::typeId)
        return static_cast<const kavoro::IThing*>(this);
    if (type == IContact::typeId) return static_cast<const IContact*>(this);
    return nullptr;
}

void* Contact::convertToType(kavoro::TType type) {
    return const_cast<void*>(static_cast<const Contact*>(this)->convertToType(type));
}

void Contact::inhibit(bool value) {
    if (value) {
        flags_ |= kInhibit;
        alwaysActive(false);
        flags_ &= quint8(~kActive);
    } else {
        flags_ &= quint8(~kInhibit);
    }
}

void Contact::alwaysActive(bool value) {
    if (value) {
        flags_ |= kAlwaysActive;
        flags_ &= quint8(~kInhibit);
        flags_ |= kActive;
    } else {
        flags_ &= quint8(~kAlwaysActive);
    }
}

void Contact::neverDelete(bool value) {
    if (value) flags_ |= kNeverDelete;
    else flags_ &= quint8(~kNeverDelete);
}

void Contact::active(bool value) {
    if (!inhibit() && (value || alwaysActive())) flags_ |= kActive;
    else flags_ &= quint8(~kActive);
}

void Contact::setInhibit(bool value) {
    if (value == inhibit()) return;
    inhibit(value);
    if (!value) clean();
}

void Contact::setFID(quint32 fid) {
    tagNotice(&contactnotices::fid);
    fid_ = fid;
}

void Contact::tagPropertyNotice() { tagNotice(&contactnotices::property); }
void Contact::groupHasChanged(unsigned) { tagNotice(&contactnotices::group); }
void Contact::extraWillChange(unsigned) { tagNotice(&contactnotices::extra); }

bool Contact::amInterestedIn(const QString& name) const {
    const kavoro::IContainer* container = getContainer();
    if (!container) return false;
    const auto* typed =
        static_cast<const IContainerContact*>(container->getIThing()->convertToType(IContainerContact::typeId));
    return typed && typed->amInterestedIn(name);
}

void Contact::initialize(Piece* first, Piece* second, const DVect3& offset, bool link) {
    offset_ = offset;
    if (!link) return;
    if (first) addContact(first, this);
    if (second) addContact(second, this);
}

void Contact::destroy() {
    if (Piece* first = getEnd1()) removeContact(first, this);
    if (Piece* second = getEnd2()) removeContact(second, this);
}

bool Contact::copy(const Contact* other) {
    if (!other) return false;
    copyData(other);
    inhibit(other->inhibit());
    alwaysActive(other->alwaysActive());
    neverDelete(other->neverDelete());
    fid_ = other->fid_;
    offset_ = other->offset_;
    return false;
}

void Contact::notify(int, const QVariant&) {}

void Contact::archive(kavoro::IArchive& archive) {
    archive.version(0, "Contact");
    ThingData::archive(archive);
    if (archive.isRemap()) return;
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        kavoro::checkSave(archive);
        ds << flags_;
    } else {
        kavoro::checkRestore(archive);
        ds >> flags_;
    }
    archive & fid_;
    archive & offset_.x();
    archive & offset_.y();
    archive & offset_.z();
}

int Contact::getNotify(const QString& name) { return noticeCode(notifyCodes(), name); }

} // namespace kavoro3d
