/*
 * Keeps a piece's named properties and an index of its contacts, by contact type and then by the
 * piece at the other end. Contacts enter and leave the index through addContact and removeContact;
 * lists, queries and notices read it. Setting a property stores it and then tells the contacts in
 * two rounds: a check, which can refuse by throwing, and the notice proper. Archives carry the
 * properties but not the contacts. The mechanical piece adds a sum over the forces of its
 * contacts.
 */
#include "core/piece.h"

#include "contact/contact.h"

#include "pelmar005_64/blockmemory.h"
#include "pelmar005_64/iarchive.h"

namespace kavoro3d {

namespace {

// The nodes of the property maps and of the contact index of every piece.
kavoro::BlockMemory propertyMapMemory(10240, "propertyMapMemory");
kavoro::BlockMemory firstContactMemory(10240, "firstContactMemory");

kavoro::BlockMemory& pieceMemory(PiecePool pool) {
    return pool == PiecePool::Properties ? propertyMapMemory : firstContactMemory;
}

// Zero until the first setProperty looks the codes up; the two query functions near getNotify
// answer 0 before that.
int propertyNoticeCode = 0;
int propertyCheckCode = 0;

} // namespace

template <typename T, PiecePool Pool>
T* PiecePoolAllocator<T, Pool>::allocate(std::size_t n) {
    return static_cast<T*>(pieceMemory(Pool).alloc(n * sizeof(T)));
}

template <typename T, PiecePool Pool>
void PiecePoolAllocator<T, Pool>::deallocate(T* p, std::size_t n) noexcept {
    // The size must be the one allocate asked for, so both compute it from n in the same way.
    pieceMemory(Pool).free(p, n * sizeof(T));
}

const kavoro::BlockMemory& Piece::memory(PiecePool pool) { return pieceMemory(pool); }

Piece::Piece() = default;

Piece::~Piece() {
    // Contacts go first, while the piece still has its properties and its index for them to use.
    clearContacts();
    properties_.clear();
}

const void* Piece::convertToType(const unsigned& type) const {
    return type == type_ || type == ipieceType_ ? this : nullptr;
}

// The contact must have this piece as one of its ends; for a stranger the answer would simply be
// its first end.
const IPiece* Piece::otherEnd(Contact* contact) {
    Piece* first = contact->getEnd1();
    return first == this ? contact->getEnd2() : first;
}

void Piece::addContact(Contact* contact) {
    Inner& inner = contacts_[contact->getType()];
    // One contact for each type and other piece: a second one with the same pair replaces the
    // first in the index.
    inner[otherEnd(contact)] = contact;
}

bool Piece::removeContact(Contact* contact) {
    Inner& inner = contacts_[contact->getType()];
    const auto it = inner.find(otherEnd(contact));
    if (it == inner.end()) return false;
    // The inner map stays even when this was its last contact, so a type present in the index may
    // have no contacts.
    inner.erase(it);
    return true;
}

void addContact(Piece* piece, Contact* contact) { piece->addContact(contact); }
bool removeContact(Piece* piece, Contact* contact) { return piece->removeContact(contact); }

// Type 0 stands for all types and a null other for any piece. visit must not add or remove
// contacts, as the maps are being walked; callers that need to do so collect a list first.
template <typename Out, typename Visit>
void Piece::walk(const unsigned& type, const IPiece* other, Visit visit) const {
    const auto visitInner = [&](const Inner& inner) {
        if (other) {
            const auto it = inner.find(other);
            if (it != inner.end()) visit(it->second);
        } else {
            for (const auto& [piece, contact] : inner) visit(contact);
        }
    };
    if (type != 0) {
        const auto it = contacts_.find(type);
        if (it != contacts_.end()) visitInner(it->second);
        return;
    }
    for (const auto& [t, inner] : contacts_) visitInner(inner);
}

void Piece::getContactList(kavoro::FArray<const IContact*, 32>* out, const unsigned& type,
                           const IPiece* other) const {
    out->clear();
    walk<const IContact*>(type, other, [&](const Contact* c) { out->push_back(static_cast<const IContact*>(c)); });
}

void Piece::getContactList(kavoro::FArray<IContact*, 32>* out, const unsigned& type, const IPiece* other) {
    out->clear();
    walk<IContact*>(type, other, [&](Contact* c) { out->push_back(static_cast<IContact*>(c)); });
}

bool Piece::hasContact(const unsigned& type, const IPiece* other) const {
    // Tests for contents because an inner map can be empty.
    const auto passes = [&](const Inner& inner) { return other ? inner.count(other) != 0 : !inner.empty(); };
    if (type != 0) {
        const auto it = contacts_.find(type);
        return it != contacts_.end() && passes(it->second);
    }
    for (const auto& [t, inner] : contacts_)
        if (passes(inner)) return true;
    return false;
}

// Unlike hasContact, this is an exact lookup: type 0 and a null other are not wildcards here.
Contact* Piece::hasThisContact(const unsigned& type, const IPiece* other) const {
    const auto it = contacts_.find(type);
    if (it == contacts_.end()) return nullptr;
    const auto c = it->second.find(other);
    return c == it->second.end() ? nullptr : c->second;
}

void Piece::notifyContacts(int code, const QVariant& value, const unsigned& type, const IPiece* other) {
    // Copied so that every contact gets the same value, even if the caller's reference leads to
    // something a contact changes when told.
    const QVariant copy = value;
    kavoro::FArray<IContact*, 32> list;
    // Contacts are told from a list, not from the index, so one that changes the index in response
    // does not upset the loop. An exception from a contact leaves the rest untold.
    getContactList(&list, type, other);
    for (IContact* c : list) static_cast<Contact*>(c)->notify(code, copy);
}

void Piece::clearContacts() {
    while (!contacts_.empty()) {
        Inner& inner = contacts_.begin()->second;
        while (!inner.empty()) {
            Contact* contact = inner.begin()->second;
            kavoro::IContainer* container = contact->getContainer();
            if (container) {
                // Erasing must take the contact out of this index, through removeContact; the loop
                // starts again from the first entry each time and ends only when the map is empty.
                container->erase(contact);
            } else {
                // A contact in no container cannot be destroyed here: unlink it so the loop ends.
                inner.erase(inner.begin());
            }
        }
        contacts_.erase(contacts_.begin());
    }
}

QVariant Piece::getProperty(const QString& name) const {
    const auto it = properties_.find(name);
    return it == properties_.end() ? QVariant() : it->second;
}

QStringList Piece::getAllProperties() const {
    QStringList names;
    names.reserve(qsizetype(properties_.size()));
    for (const auto& [name, value] : properties_) names.append(name);
    return names;
}

bool Piece::isProperty(const QString& name) const { return properties_.count(name) != 0; }

// Answers true for a new property or a change of value type, not for a mere change of value: int 3
// to int 4 gives false, int 3 to double 3.0 gives true.
bool Piece::setProperty(const QString& name, const QVariant& value) {
    bool changed = true;
    const auto it = properties_.find(name);
    const bool had = it != properties_.end();
    const QVariant old = had ? it->second : QVariant();
    if (had) {
        changed = it->second.metaType() != value.metaType();
        // Stored before the check, so a contact asked to check the name can read the new value
        // from the piece.
        it->second = value;
    } else {
        properties_.emplace(name, value);
    }
    if (propertyNoticeCode == 0) propertyNoticeCode = Contact::getNotify(QStringLiteral("property"));
    if (propertyCheckCode == 0) propertyCheckCode = Contact::getNotify(QStringLiteral("propertycheck"));
    try {
        notifyContacts(propertyCheckCode, QVariant(name), 0, nullptr);
    } catch (...) {
        // A contact refused: put back the old value, or remove the property if it was new, and
        // pass the exception on. The second round lies outside this block, so a throw there keeps
        // the new value.
        if (had)
            properties_[name] = old;
        else
            properties_.erase(name);
        throw;
    }
    notifyContacts(propertyNoticeCode, QVariant(name), 0, nullptr);
    return changed;
}

int noticeCode(QMap<QString, int>& codes, const QString& name) {
    const auto it = codes.constFind(name);
    if (it != codes.constEnd()) return it.value();
    // Codes run 1, 2, 3 in order of first use. Names are never removed here, so no code repeats,
    // and 0 is left to mean "none yet".
    const int code = int(codes.size() + 1);
    codes.insert(name, code);
    return code;
}

int Piece::getNotify(const QString& name) {
    static QMap<QString, int> codes;
    return noticeCode(codes, name);
}

int Piece::piecePropertyContactNotice() { return propertyNoticeCode; }

int Piece::piecePropertyCheckNotice() { return propertyCheckCode; }

void Piece::copy(const Piece* from) {
    properties_.clear();
    if (!from) return;
    // Goes through setProperty, so this piece's own contacts check and hear of each name. A
    // refusal ends the copy with the earlier names already set.
    for (const QString& name : from->getAllProperties()) setProperty(name, from->getProperty(name));
}

void Piece::archive(kavoro::IArchive& archive) {
    archive.version(0, "Piece");
    QDataStream& ds = archive.getDataStream();
    if (archive.isSave()) {
        // Each property is preceded by true and the list ends with false, so no count is needed:
        // two properties give true, name, value, true, name, value, false.
        for (const auto& [name, value] : properties_) {
            kavoro::checkSave(archive);
            ds << true;
            kavoro::checkSave(archive);
            ds << name;
            kavoro::checkSave(archive);
            ds << value;
        }
        kavoro::checkSave(archive);
        ds << false;
    } else if (archive.isRestore()) {
        properties_.clear();
        for (;;) {
            bool more = false;
            kavoro::checkRestore(archive);
            ds >> more;
            if (!more) break;
            QString name;
            QVariant value;
            kavoro::checkRestore(archive);
            ds >> name;
            kavoro::checkVariant(archive);
            ds >> value;
            // Written straight to the map: a restore tells no contacts.
            properties_.emplace(name, value); // a repeated name keeps its first value
        }
        // A failed read of the flag also yields false and leaves the loop like a proper end, so
        // the stream is checked once more.
        kavoro::checkRestore(archive);
    }
}

const void* PieceMechanical::convertToType(const unsigned& type) const {
    // The cast comes before the pointer turns into void, because the two bases may lie at
    // different addresses. The caller must cast back to the matching base, Piece here.
    if (type == type_ || type == Piece::type_ || type == ipieceType_) return static_cast<const Piece*>(this);
    if (type == IPieceMechanical::typeId) return static_cast<const IPieceMechanical*>(this);
    return nullptr;
}

void PieceMechanical::archive(kavoro::IArchive& archive) {
    archive.version(0, "PieceMechanical");
    Piece::archive(archive);
}

// Sums, over the active mechanical contacts, the products of the arm from centre to the contact
// and the force on this piece. No division by a volume takes place here.
kavoro::DMatrix<3, 3> PieceMechanical::getUnscaledStress(const kavoro::Vector3<double>& centre) const {
    kavoro::DMatrix<3, 3> m;
    kavoro::FArray<const IContact*, 32> list;
    getContactList(&list, 0, nullptr);
    for (const IContact* c : list) {
        if (!c->getActive() || !c->isMechanical()) continue;
        const auto* view =
            static_cast<const IContactMechanical*>(c->getIThing()->convertToType(IContactMechanical::typeId));
        if (!view) continue;
        DVect3 force = view->getForce();
        // The contact's force counts as it is for end 2 and reversed for end 1. With an arm of (2,
        // 0, 0) and a contact force of (5, 0, 0), end 1 adds -10 to m(0, 0) and end 2 adds 10.
        if (c->getEnd1() == this) force = -force;
        const DVect3 d = c->getPosition() - centre;
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) m(i, j) += d[i] * force[j];
    }
    return m;
}

} // namespace kavoro3d
