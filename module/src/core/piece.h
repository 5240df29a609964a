#pragma once
// The part of a model object that takes part in contacts: an index of the contacts that
// touch it, by contact type and by the piece at the other end, and named properties whose
// changes are announced to those contacts.

#include "ostrel005_64/dmatrix.h"
#include "ostrel005_64/farray.h"
#include "ostrel005_64/vect.h"
#include "pelmar005_64/cheapspinlock.h"

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>

namespace kavoro {
class IArchive;
class IThing;
class BlockMemory;
} // namespace kavoro

namespace kavoro3d {

class Contact;
class IBody;
class IContact;
class Piece;

class IPiece {
public:
    virtual const kavoro::IThing* getIThing() const = 0;
    virtual kavoro::IThing* getIThing() = 0;
    // The contacts of the type (0 for every type) with the other piece (null for any).
    virtual void getContactList(kavoro::FArray<const IContact*, 32>* out, const unsigned& type,
                                const IPiece* other) const = 0;
    virtual void getContactList(kavoro::FArray<IContact*, 32>* out, const unsigned& type, const IPiece* other) = 0;
    virtual bool hasContact(const unsigned& type, const IPiece* other) const = 0;
    virtual const IBody* getIBody() const = 0;
    virtual IBody* getIBody() = 0;
    virtual const Piece* getNextPiece() const = 0;
    virtual Piece* getNextPiece() = 0;
    // Stores the property; true when it is new or changes its type.  The contacts are told.
    virtual bool setProperty(const QString& name, const QVariant& value) = 0;
    virtual QVariant getProperty(const QString& name) const = 0;
    virtual QStringList getAllProperties() const = 0;
    virtual bool isProperty(const QString& name) const = 0;
    virtual bool setAttribute(const QString& name, const QVariant& value) = 0;
    virtual QVariant getAttribute(const QString& name) const = 0;
    virtual QStringList getAllAttributes() const = 0;
    virtual bool isAttribute(const QString& name) const = 0;

protected:
    virtual ~IPiece() = default;
};

// The named pools that the nodes of every piece's maps come from: "propertyMapMemory" for
// the properties, "firstContactMemory" for the contact index.
enum class PiecePool { Properties, Contacts };

// Hands nodes of the piece maps out of one of the pools.
template <typename T, PiecePool Pool>
struct PiecePoolAllocator {
    using value_type = T;
    template <typename U>
    struct rebind {
        using other = PiecePoolAllocator<U, Pool>;
    };
    PiecePoolAllocator() = default;
    template <typename U>
    PiecePoolAllocator(const PiecePoolAllocator<U, Pool>&) {}
    T* allocate(std::size_t n);
    void deallocate(T* p, std::size_t n) noexcept;
    bool operator==(const PiecePoolAllocator&) const { return true; }
};

class Piece : public IPiece {
public:
    static constexpr unsigned type_ = 1283545998;
    static constexpr unsigned ipieceType_ = 1283545999;

    Piece();
    // Destroys the contacts of the piece through their containers.
    virtual ~Piece();
    Piece(const Piece&) = delete;
    Piece& operator=(const Piece&) = delete;

    virtual unsigned getType() const { return type_; }
    virtual const void* convertToType(const unsigned& type) const;
    // The properties; contacts are never archived here (their containers link them again).
    virtual void archive(kavoro::IArchive& archive);
    virtual Piece* clone() const = 0;
    // The properties of from, each set through setProperty; contacts and attributes stay.
    virtual void copy(const Piece* from);
    virtual bool translate(const kavoro::Vector3<double>&) { return false; }
    virtual void notify(int, const QVariant&) {}

    void getContactList(kavoro::FArray<const IContact*, 32>* out, const unsigned& type,
                        const IPiece* other) const override;
    void getContactList(kavoro::FArray<IContact*, 32>* out, const unsigned& type, const IPiece* other) override;
    bool hasContact(const unsigned& type, const IPiece* other) const override;
    const Piece* getNextPiece() const override { return nullptr; }
    Piece* getNextPiece() override { return nullptr; }
    bool setProperty(const QString& name, const QVariant& value) override;
    QVariant getProperty(const QString& name) const override;
    // The names in QString order.
    QStringList getAllProperties() const override;
    bool isProperty(const QString& name) const override;
    bool setAttribute(const QString&, const QVariant&) override { return false; }
    QVariant getAttribute(const QString&) const override { return QVariant(); }
    QStringList getAllAttributes() const override { return QStringList(); }
    bool isAttribute(const QString&) const override { return false; }

    // The contact stored under exactly (type, other), or null.
    Contact* hasThisContact(const unsigned& type, const IPiece* other) const;
    // Contact::notify on every contact getContactList lists for (type, other).
    void notifyContacts(int code, const QVariant& value, const unsigned& type, const IPiece* other);
    // Destroys every contact of the piece.
    void clearContacts();
    kavoro::CheapSpinLock& lockPiece() { return lock_; }

    // The code of a piece notice name, for the notify hook of pieces: 1 for the first name
    // asked for, then 2, and so on; a name asked for again keeps its code.  A numbering of its
    // own, apart from the contacts' (Contact::getNotify).
    static int getNotify(const QString& name);
    // The code that property changes are announced with; 0 until a property was set.
    static int piecePropertyContactNotice();
    // The code a property change is first offered to the contacts with, before it is kept: a
    // contact raises when what its model would inherit from it is a value the model refuses,
    // and nothing has changed then.  0 until a property was set.
    static int piecePropertyCheckNotice();
    // The pool the nodes of one kind of piece map come from.
    static const kavoro::BlockMemory& memory(PiecePool pool);

private:
    friend void addContact(Piece* piece, Contact* contact);
    friend bool removeContact(Piece* piece, Contact* contact);
    virtual void addContact(Contact* contact);
    virtual bool removeContact(Contact* contact);

    using Properties = std::map<QString, QVariant, std::less<QString>,
                                PiecePoolAllocator<std::pair<const QString, QVariant>, PiecePool::Properties>>;
    using Inner = std::map<const IPiece*, Contact*, std::less<const IPiece*>,
                           PiecePoolAllocator<std::pair<const IPiece* const, Contact*>, PiecePool::Contacts>>;
    using ContactMap = std::map<unsigned, Inner, std::less<unsigned>,
                                PiecePoolAllocator<std::pair<const unsigned, Inner>, PiecePool::Contacts>>;

    const IPiece* otherEnd(Contact* contact);
    template <typename Out, typename Visit>
    void walk(const unsigned& type, const IPiece* other, Visit visit) const;

    Properties properties_;
    kavoro::CheapSpinLock lock_;
    ContactMap contacts_;
};

// The mechanical view of a piece.
class IPieceMechanical {
public:
    static constexpr unsigned typeId = 1283546001;

    virtual IPiece* getIPiece() = 0;
    virtual const IPiece* getIPiece() const = 0;
    // The sum over the piece's active mechanical contacts of (position - centre) times the
    // force on the piece, row i the offset component, column j the force component; nothing
    // is divided by a volume.
    virtual kavoro::DMatrix<3, 3> getUnscaledStress(const kavoro::Vector3<double>& centre) const = 0;

protected:
    virtual ~IPieceMechanical() = default;
};

class PieceMechanical : public Piece, public IPieceMechanical {
public:
    static constexpr unsigned type_ = 1283546000;

    unsigned getType() const override { return type_; }
    const void* convertToType(const unsigned& type) const override;
    // The section "PieceMechanical", then the piece's.
    void archive(kavoro::IArchive& archive) override;

    IPiece* getIPiece() override { return this; }
    const IPiece* getIPiece() const override { return this; }
    // A contact's force acts on its second piece; the first piece takes its opposite.
    kavoro::DMatrix<3, 3> getUnscaledStress(const kavoro::Vector3<double>& centre) const override;
};

// The code of name in codes, a numbering of notice names: a name not there yet gets the count
// of names plus one.
int noticeCode(QMap<QString, int>& codes, const QString& name);

// Files the contact with the piece under its type and its other end (replacing one there).
void addContact(Piece* piece, Contact* contact);
// Takes the contact's entry out of the piece; false when there was none.
bool removeContact(Piece* piece, Contact* contact);

} // namespace kavoro3d
