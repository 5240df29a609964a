// Pieces: the index of their contacts by type and other end, their properties and the
// announcement of property changes to their contacts.

#include "contact/contact.h"
#include "core/piece.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <memory>
#include <vector>

namespace {

using kavoro3d::Contact;
using kavoro3d::DVect3;
using kavoro3d::IContact;
using kavoro3d::Piece;

class Ball : public kavoro::ThingID, public Piece {
public:
    explicit Ball(quint64 id) : ThingID(id) {}
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    const kavoro3d::IBody* getIBody() const override { return nullptr; }
    kavoro3d::IBody* getIBody() override { return nullptr; }
    Piece* clone() const override { return new Ball(getID()); }
};

// Owns its contacts; erasing one unlinks it from its pieces and destroys it.
class PairContainer;

class Pair : public Contact {
public:
    Pair(quint64 id, unsigned type, Piece* a, Piece* b, PairContainer* owner)
        : Contact(id), type_(type), a_(a), b_(b), owner_(owner) {}
    QString getTypeName() const override { return QStringLiteral("Pair"); }
    kavoro::TType getType() const override { return type_; }
    kavoro::Axes3D getLocalAxes() const override { return {}; }
    DVect3 getPosition() const override { return {}; }
    DVect3 getNormal() const override { return {1.0, 0.0, 0.0}; }
    const kavoro::IThing* getDataOwner() const override { return this; }
    kavoro::IThing* getDataOwner() override { return this; }
    const Piece* getEnd1() const override { return a_; }
    Piece* getEnd1() override { return a_; }
    const Piece* getEnd2() const override { return b_; }
    Piece* getEnd2() override { return b_; }
    kavoro::IContainer* getContainer() const override;
    void notify(int code, const QVariant& value) override {
        heard.emplace_back(code, value.toString());
        // A model of this contact that would refuse what it inherits from the piece's value.
        if (refuse && code == Piece::piecePropertyCheckNotice())
            throw kavoro::Exception(QStringLiteral("Negative kn not allowed."));
    }
    std::vector<std::pair<int, QString>> heard;
    bool refuse = false;

private:
    unsigned type_;
    Piece* a_;
    Piece* b_;
    PairContainer* owner_;
};

class PairContainer : public kavoro::Thing, public kavoro::IContainer {
public:
    Pair* make(quint64 id, unsigned type, Piece* a, Piece* b) {
        auto* p = new Pair(id, type, a, b, this);
        p->initialize(a, b, DVect3(), true);
        ++alive;
        return p;
    }
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    bool getValueBased() const override { return false; }
    quint64 getSize() const override { return quint64(alive); }
    quint64 getNextID() const override { return 0; }
    kavoro::IThing* remove(kavoro::IThing*) override { return nullptr; }
    void erase(kavoro::IThing* thing) override {
        auto* pair = static_cast<Pair*>(static_cast<Contact*>(thing->convert<IContact>()));
        pair->destroy();
        delete pair;
        --alive;
    }
    kavoro::IThing* add(kavoro::IThing*) override { return nullptr; }
    void clear() override {}
    void archive(kavoro::IArchive&) override {}
    const kavoro::IThing* findWithID(quint64) const override { return nullptr; }
    kavoro::IThing* findWithID(quint64) override { return nullptr; }
    quint64 getInstance(quint64) const override { return 0; }
    const kavoro::IThing* findWithName(const QString&, Qt::CaseSensitivity) const override { return nullptr; }
    kavoro::IThing* findWithName(const QString&, Qt::CaseSensitivity) override { return nullptr; }
    ChangeSignal* getAddedSignal() const override { return nullptr; }
    ChangeSignal* getRemovedSignal() const override { return nullptr; }
    ChangeSignal* getDestroySignal() const override { return nullptr; }
    IOpaqueIterator* acquire() const override { return nullptr; }
    void release(IOpaqueIterator*) const override {}
    bool atEnd(IOpaqueIterator*) const override { return true; }
    const kavoro::IThing* get(IOpaqueIterator*) const override { return nullptr; }
    kavoro::IThing* get(IOpaqueIterator*) override { return nullptr; }
    bool increment(IOpaqueIterator*) const override { return false; }
    bool copy(IOpaqueIterator*, IOpaqueIterator*) const override { return false; }
    int alive = 0;
};

kavoro::IContainer* Pair::getContainer() const { return owner_; }

std::vector<quint64> ids(const kavoro::FArray<IContact*, 32>& list) {
    std::vector<quint64> out;
    for (IContact* c : list) out.push_back(c->getIThing()->getID());
    return out;
}

TEST(Piece, ContactsAreFiledByTypeAndOtherEnd) {
    PairContainer owner;
    Ball balls[3] = {Ball(1), Ball(2), Ball(3)};
    Ball& a = balls[0];
    Piece* b = &balls[1];
    Piece* c = &balls[2];
    // Order by the other piece's address within a type: b before c in the array.
    Pair* ab5 = owner.make(10, 5, &a, b);
    Pair* ca5 = owner.make(11, 5, c, &a);
    Pair* ab3 = owner.make(12, 3, &a, b);
    kavoro::FArray<IContact*, 32> list;
    struct Case {
        unsigned type;
        const Piece* other;
        std::vector<quint64> expected;
    } cases[] = {
        {5, b, {10}}, {5, nullptr, {10, 11}}, {0, nullptr, {12, 10, 11}}, {0, b, {12, 10}}, {4, nullptr, {}},
        {0, c, {11}},
    };
    for (const Case& k : cases) {
        a.getContactList(&list, k.type, k.other);
        EXPECT_EQ(ids(list), k.expected) << k.type;
    }
    b->getContactList(&list, 0, nullptr);
    EXPECT_EQ(ids(list), (std::vector<quint64>{12, 10}));
    EXPECT_TRUE(a.hasContact(0, c));
    EXPECT_FALSE(b->hasContact(0, c));
    EXPECT_EQ(a.hasThisContact(5, c), ca5);
    EXPECT_EQ(a.hasThisContact(0, c), nullptr); // 0 is no wildcard here

    // The same type and other end: the later contact replaces the earlier.
    Pair* again = owner.make(13, 5, b, &a);
    EXPECT_EQ(a.hasThisContact(5, b), again);
    // Unlinking takes out the entry of (type, other end), whatever contact it holds.
    ab5->destroy();
    EXPECT_EQ(a.hasThisContact(5, b), nullptr);
    EXPECT_FALSE(removeContact(&a, again));
    delete ab5;
    delete again;
    owner.alive -= 2;
    (void)ab3;

    // A piece going away destroys its contacts through their container.
    EXPECT_EQ(owner.alive, 2);
    a.clearContacts();
    EXPECT_EQ(owner.alive, 0);
    EXPECT_FALSE(b->hasContact(0, nullptr));
    EXPECT_FALSE(c->hasContact(0, nullptr));
}

// The pieces' notice names have a numbering of their own: names the contacts register between
// two piece names leave it alone, and a name asked for again keeps its code.
TEST(PieceNotices, CodesCountOnInTheirOwnNumberingAndAreKept) {
    const int first = Piece::getNotify(QStringLiteral("piece notice first"));
    EXPECT_GE(first, 1);
    for (int i = 0; i < 3; ++i) Contact::getNotify(QStringLiteral("contact notice %1").arg(i));
    const int second = Piece::getNotify(QStringLiteral("piece notice second"));
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(Piece::getNotify(QStringLiteral("piece notice first")), first);
    EXPECT_EQ(Piece::getNotify(QStringLiteral("piece notice third")), second + 1);
}

TEST(Piece, InitializeWithoutLinkFilesNothing) {
    PairContainer owner;
    Ball a(1), b(2);
    Pair p(5, 7, &a, &b, &owner);
    p.initialize(&a, &b, DVect3(1, 0, 0), false);
    EXPECT_EQ(p.getOffSet(), DVect3(1, 0, 0));
    EXPECT_FALSE(a.hasContact(0, nullptr));
    p.destroy(); // nothing filed: nothing to take out
    EXPECT_FALSE(b.hasContact(0, nullptr));
}

TEST(Piece, PropertyChangesAreAnnouncedToEveryContact) {
    PairContainer owner;
    Ball a(1), b(2), c(3);
    Pair* ab = owner.make(10, 5, &a, &b);
    Pair* ac = owner.make(11, 6, &a, &c);
    EXPECT_TRUE(a.setProperty(QStringLiteral("kn"), 1.0e6)); // new
    EXPECT_FALSE(a.setProperty(QStringLiteral("kn"), 2.0e6)); // same type
    EXPECT_TRUE(a.setProperty(QStringLiteral("kn"), QStringLiteral("soft"))); // another type
    EXPECT_EQ(a.getProperty(QStringLiteral("kn")).toString(), QStringLiteral("soft"));
    EXPECT_FALSE(a.getProperty(QStringLiteral("ks")).isValid());
    // Each change is offered to the contacts first (the check), then announced.
    const int code = Piece::piecePropertyContactNotice();
    const int check = Piece::piecePropertyCheckNotice();
    EXPECT_EQ(code, Contact::getNotify(QStringLiteral("property")));
    EXPECT_EQ(check, Contact::getNotify(QStringLiteral("propertycheck")));
    ASSERT_EQ(ab->heard.size(), 6u);
    EXPECT_EQ(ab->heard[0], std::make_pair(check, QStringLiteral("kn")));
    EXPECT_EQ(ab->heard[1], std::make_pair(code, QStringLiteral("kn")));
    EXPECT_EQ(ac->heard.size(), 6u);
    b.setProperty(QStringLiteral("fric"), 0.5);
    EXPECT_EQ(ab->heard.size(), 8u);
    EXPECT_EQ(ac->heard.size(), 6u);

    // Copying sets each property through setProperty, so the copy's contacts hear them.
    c.copy(&b);
    EXPECT_EQ(c.getAllProperties(), QStringList{QStringLiteral("fric")});
    EXPECT_EQ(ac->heard.size(), 8u);
    a.clearContacts();
}

// A contact that refuses what its model would inherit from a new value leaves the piece's
// properties as they were, and no contact hears the change announced.
TEST(Piece, APropertyAContactRefusesIsNotKept) {
    PairContainer owner;
    Ball a(1), b(2), c(3);
    Pair* ab = owner.make(10, 5, &a, &b);
    Pair* ac = owner.make(11, 6, &a, &c);
    a.setProperty(QStringLiteral("kn"), 1.0e6);
    ac->refuse = true;
    ab->heard.clear();
    for (const char* name : {"kn", "ks"})
        EXPECT_THROW(a.setProperty(QString::fromLatin1(name), -1.0), kavoro::Exception) << name;
    EXPECT_EQ(a.getProperty(QStringLiteral("kn")).toDouble(), 1.0e6);
    EXPECT_EQ(a.getAllProperties(), QStringList{QStringLiteral("kn")});
    for (const auto& [code, name] : ab->heard) EXPECT_NE(code, Piece::piecePropertyContactNotice()) << name.toStdString();
    a.clearContacts();
}

// The nodes of every piece's property map and contact index come from the two named pools,
// not from the general heap, and go back to them with the piece.
TEST(Piece, MapNodesComeFromTheTwoPiecePools) {
    using kavoro3d::PiecePool;
    const std::size_t properties = Piece::memory(PiecePool::Properties).bytesInUse();
    const std::size_t contacts = Piece::memory(PiecePool::Contacts).bytesInUse();
    EXPECT_STREQ(Piece::memory(PiecePool::Properties).name(), "propertyMapMemory");
    EXPECT_STREQ(Piece::memory(PiecePool::Contacts).name(), "firstContactMemory");
    {
        PairContainer owner;
        Ball a(1), b(2);
        a.setProperty(QStringLiteral("kn"), 1.0e6);
        a.setProperty(QStringLiteral("ks"), 5.0e5);
        const std::size_t twoProperties = Piece::memory(PiecePool::Properties).bytesInUse();
        EXPECT_GT(twoProperties, properties);
        EXPECT_EQ(Piece::memory(PiecePool::Contacts).bytesInUse(), contacts);
        owner.make(10, 5, &a, &b);
        EXPECT_GT(Piece::memory(PiecePool::Contacts).bytesInUse(), contacts);
        EXPECT_EQ(Piece::memory(PiecePool::Properties).bytesInUse(), twoProperties);
        b.copy(&a);
        EXPECT_GT(Piece::memory(PiecePool::Properties).bytesInUse(), twoProperties);
        a.clearContacts();
    }
    EXPECT_EQ(Piece::memory(PiecePool::Properties).bytesInUse(), properties);
    EXPECT_EQ(Piece::memory(PiecePool::Contacts).bytesInUse(), contacts);
}

TEST(Piece, PropertiesAreArchivedInMapOrder) {
    Ball a(1);
    a.setProperty(QStringLiteral("ks"), 3.0);
    a.setProperty(QStringLiteral("fric"), 0.25);
    a.setProperty(QStringLiteral("label"), QStringLiteral("x"));
    kavoro::StateArchive save;
    a.Piece::archive(save);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    save.finish(buffer);
    buffer.close();
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    Ball back(2);
    back.setProperty(QStringLiteral("old"), 1);
    back.Piece::archive(restore);
    EXPECT_EQ(back.getAllProperties(),
              (QStringList{QStringLiteral("fric"), QStringLiteral("ks"), QStringLiteral("label")}));
    EXPECT_EQ(back.getProperty(QStringLiteral("ks")).toDouble(), 3.0);
    EXPECT_EQ(back.getProperty(QStringLiteral("label")).toString(), QStringLiteral("x"));
}

} // namespace

namespace {

class Grain : public kavoro::ThingID, public kavoro3d::PieceMechanical {
public:
    explicit Grain(quint64 id) : ThingID(id) {}
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    const kavoro3d::IBody* getIBody() const override { return nullptr; }
    kavoro3d::IBody* getIBody() override { return nullptr; }
    Piece* clone() const override { return new Grain(getID()); }
};

// A contact with a position and a force, mechanical or not.
class Push : public Contact, public kavoro3d::IContactMechanical {
public:
    Push(quint64 id, Piece* a, Piece* b, DVect3 position, DVect3 force, bool mechanical)
        : Contact(id), a_(a), b_(b), position_(position), force_(force), mechanical_(mechanical) {
        active(true);
        initialize(a, b, DVect3(), true);
    }
    ~Push() override { destroy(); }
    QString getTypeName() const override { return QStringLiteral("Push"); }
    const void* convertToType(kavoro::TType type) const override {
        if (type == IContactMechanical::typeId) return static_cast<const IContactMechanical*>(this);
        return Contact::convertToType(type);
    }
    void* convertToType(kavoro::TType type) override {
        return const_cast<void*>(std::as_const(*this).convertToType(type));
    }
    kavoro::Axes3D getLocalAxes() const override { return {}; }
    DVect3 getPosition() const override { return position_; }
    DVect3 getNormal() const override { return {1.0, 0.0, 0.0}; }
    const kavoro::IThing* getDataOwner() const override { return this; }
    kavoro::IThing* getDataOwner() override { return this; }
    const Piece* getEnd1() const override { return a_; }
    Piece* getEnd1() override { return a_; }
    const Piece* getEnd2() const override { return b_; }
    Piece* getEnd2() override { return b_; }
    bool isMechanical() const override { return mechanical_; }
    const kavoro::IThing* getContactThing() const override { return this; }
    QVariant getEndProperty(int, const QString&) const override { return QVariant(); }
    double getEndCurvature(int) const override { return 0.0; }
    double getOverlap() const override { return 0.0; }
    DVect3 getForce() const override { return force_; }
    kavoro3d::DAVect3 getMoment() const override { return {}; }

private:
    Piece* a_;
    Piece* b_;
    DVect3 position_, force_;
    bool mechanical_;
};

// The stress sums (p - c)_i F_j over the active mechanical contacts, F being the force on the
// piece: a contact's force acts on its second piece, its opposite on the first.
TEST(PieceMechanical, UnscaledStressSumsOffsetTimesForceOverActiveMechanicalContacts) {
    Grain a(1), b(2), c(3), d(4), e(5);
    const DVect3 centre(1.0, 0.0, 0.0);
    Push ab(10, &a, &b, DVect3(2.0, 1.0, 0.0), DVect3(3.0, 0.0, -1.0), true);
    // Offsets from the centre (1, 1, 0) and forces on b (3, 0, -1), on a (-3, 0, 1).
    const double onB[3][3] = {{3, 0, -1}, {3, 0, -1}, {0, 0, 0}};
    const kavoro::DMatrix<3, 3> mb = b.getUnscaledStress(centre), ma = a.getUnscaledStress(centre);
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = 0; j < 3; ++j) {
            EXPECT_DOUBLE_EQ(mb(i, j), onB[i][j]) << i << j;
            EXPECT_DOUBLE_EQ(ma(i, j), -onB[i][j]) << i << j;
        }
    // A second contact adds its own term; an inactive one and one that is not mechanical add
    // nothing.
    Push cb(11, &c, &b, DVect3(1.0, 0.0, 2.0), DVect3(0.0, 4.0, 0.0), true);
    Push idle(12, &b, &d, DVect3(5.0, 5.0, 5.0), DVect3(7.0, 7.0, 7.0), true);
    idle.setInhibit(true);
    Push heat(13, &e, &b, DVect3(5.0, 5.0, 5.0), DVect3(7.0, 7.0, 7.0), false);
    const kavoro::DMatrix<3, 3> both = b.getUnscaledStress(centre);
    EXPECT_DOUBLE_EQ(both(2, 1), 2.0 * 4.0);
    EXPECT_DOUBLE_EQ(both(0, 0), 3.0);
    EXPECT_DOUBLE_EQ(both(1, 1), 0.0);
    const kavoro::DMatrix<3, 3> onC = c.getUnscaledStress(centre);
    EXPECT_DOUBLE_EQ(onC(2, 1), -8.0);
    EXPECT_DOUBLE_EQ(onC(0, 0), 0.0);
    const kavoro3d::PieceMechanical& piece = a;
    EXPECT_EQ(piece.convertToType(kavoro3d::IPieceMechanical::typeId), static_cast<const kavoro3d::IPieceMechanical*>(&a));
    EXPECT_EQ(piece.getType(), 1283546000u);
}

} // namespace
