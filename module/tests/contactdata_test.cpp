// The contact class registry and the contact module: classes by name and index, typed
// containers filed with their class, the default class, lookups that fail, and the
// detection base's names of interest and minimum distance, the names, interfaces and
// signatures by which hosts find and connect these objects, and the domain's cycle call.

#include "console.h"

#include "contact/allcontactcontainer.h"
#include "contact/cmat.h"
#include "contact/cmatcommand.h"
#include "contact/contactdata.h"
#include "contact/contactmodule.h"
#include "contactmodel/contactmodellist.h"
#include "cycling/cyclelist.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/statearchive.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QSignalSpy>

#include <cstring>
#include <functional>
#include <vector>

namespace {

using kavoro3d::ContactData;
using kavoro3d::ContactModule;

// A typed container of no contacts that names its class and keeps the entry it is given.
class ClassContainer : public kavoro::Thing, public kavoro::IContainer, public kavoro3d::IContainerContact {
public:
    // The class name decides which registry entry the container joins. Two containers built with
    // the same name share an entry, and both also answer the same type name.
    explicit ClassContainer(QString className) : className_(std::move(className)) {}
    const kavoro::IThing* getIThing() const override { return this; }
    kavoro::IThing* getIThing() override { return this; }
    bool getValueBased() const override { return false; }
    quint64 getSize() const override { return 0; }
    quint64 getNextID() const override { return 0; }
    kavoro::IThing* remove(kavoro::IThing*) override { return nullptr; }
    void erase(kavoro::IThing*) override {}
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
    // No iterator is ever handed out. The calls that take one ignore it and answer as if at the
    // end, so a walk over this container finishes at once.
    IOpaqueIterator* acquire() const override { return nullptr; }
    void release(IOpaqueIterator*) const override {}
    bool atEnd(IOpaqueIterator*) const override { return true; }
    const kavoro::IThing* get(IOpaqueIterator*) const override { return nullptr; }
    kavoro::IThing* get(IOpaqueIterator*) override { return nullptr; }
    bool increment(IOpaqueIterator*) const override { return false; }
    bool copy(IOpaqueIterator*, IOpaqueIterator*) const override { return false; }
    // The interface wants a changeable container even from a const object, so the const is cast
    // away here; nothing is changed by the call itself.
    kavoro::IContainer* getContainer() const override { return const_cast<ClassContainer*>(this); }
    kavoro::IContainer* getContainer() override { return this; }
    unsigned getContactType() const override { return 1; }
    QString getContactClassName() const override { return className_; }
    QString getTypeName() const override { return className_ + QStringLiteral("-pair"); }
    bool amInterestedIn(const QString&) const override { return false; }
    // The pointer is kept as given and not owned. The tests compare it with the registry's own
    // entry to see that the container was filed with the right class.
    void setContactClassData(kavoro3d::ContactClassData* data) override { entry = data; }

    kavoro3d::ContactClassData* entry = nullptr;

private:
    QString className_;
};

// Runs the call and returns the message of the library exception it throws. A call that throws
// nothing gives "no error", so the comparison with the expected message fails with readable text.
// Exceptions of other types are not caught here and pass on to the test framework.
QString failure(const std::function<void()>& call) {
    try {
        call();
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

TEST(ContactData, ClassesAreIndexedInRegistrationOrderAndListedByName) {
    // The module brings the registry with it, so it must be created before instance() is asked. A
    // registry made afresh is also why the class indices can be expected to start at 0.
    ContactModule module;
    ContactData* data = ContactData::instance();
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->defaultClassIndex(), -1);
    EXPECT_TRUE(data->defaultClassName().isEmpty());
    EXPECT_EQ(data->findOrRegisterClass(QStringLiteral("b")), 0);
    EXPECT_EQ(data->findOrRegisterClass(QStringLiteral("a")), 1);
    // Registering a known name again gives its old index and adds no entry; the next new name gets
    // 2, not 3.
    EXPECT_EQ(data->findOrRegisterClass(QStringLiteral("b")), 0);
    EXPECT_EQ(data->findOrRegisterClass(QStringLiteral("B")), 2); // case counts
    // The list is sorted with case taken into account, and capital letters come before small ones,
    // so B stands first although its index is 2. A place in this list is therefore not a class
    // index.
    EXPECT_EQ(data->classNames(), (QStringList{QStringLiteral("B"), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(data->className(0), QStringLiteral("b"));
    // Lookups fail in different ways: an index out of range gives an empty name and an unknown
    // name gives -1, but asking for the table of an unknown class throws.
    EXPECT_TRUE(data->className(7).isEmpty());
    EXPECT_EQ(data->classIndex(QStringLiteral("c")), -1);
    // Each class has its own container and model list, whose table knows its list.
    EXPECT_NE(data->allContacts(0), data->allContacts(1));
    EXPECT_EQ(data->cmat(QStringLiteral("a"))->cmlist(), data->cmlist(1));
    EXPECT_EQ(failure([&] { data->cmat(QStringLiteral("c")); }), QStringLiteral("Contact class c not registered"));
    EXPECT_EQ(failure([&] { data->defaultClass(QStringLiteral("c")); }),
              QStringLiteral("Contact Class c not registered with Contact module"));
    // The refused call for class c must leave the default as it was, which here means still unset.
    EXPECT_EQ(data->defaultClassIndex(), -1);
}

TEST(ContactData, RegisteredContainersJoinTheirClassAndMayMakeItTheDefault) {
    ContactModule module;
    ClassContainer balls(QStringLiteral("mechanical")), walls(QStringLiteral("mechanical")),
        pipes(QStringLiteral("thermal"));
    // The result is the index of the class, not of the container, so balls and walls both get 0
    // and pipes gets 1.
    EXPECT_EQ(module.registerContacts(&balls, false), 0u);
    EXPECT_EQ(ContactData::instance()->defaultClassIndex(), -1);
    // The class exists already from balls, so asking for the default works when joining a class as
    // well as when creating it. The later registration of pipes with false does not take the
    // default away.
    EXPECT_EQ(module.registerContacts(&walls, true), 0u);
    EXPECT_EQ(module.registerContacts(&pipes, false), 1u);
    EXPECT_EQ(ContactData::instance()->defaultClassName(), QStringLiteral("mechanical"));
    EXPECT_EQ(balls.entry, ContactData::instance()->classData(0));
    EXPECT_EQ(pipes.entry, ContactData::instance()->classData(1));
    // The two containers have the same type name, and both are counted: the class keeps one place
    // for each registered container.
    EXPECT_EQ(ContactData::instance()->allContacts(0)->getNumberOfTypes(), 2u);

    // The module hands out the class's parts by exact name.
    EXPECT_EQ(module.getAllContactContainer(QStringLiteral("thermal")),
              static_cast<kavoro3d::IAllContactContainer*>(ContactData::instance()->allContacts(1)));
    EXPECT_EQ(module.getContactModelList(QStringLiteral("mechanical")),
              static_cast<kavoro3d::IContactModelList*>(ContactData::instance()->cmlist(0)));
    // The name differs from the registered one just in its first letter, so this shows that the
    // lookup minds case.
    EXPECT_EQ(failure([&] { module.getAllContactContainer(QStringLiteral("Thermal")); }),
              QStringLiteral("Contact class with name Thermal not registered"));
}

TEST(ContactData, TheModuleAndItsRegistryGoTogether) {
    {
        ContactModule module;
        EXPECT_EQ(ContactModule::instance(), &module);
        EXPECT_NE(ContactData::instance(), nullptr);
    }
    // Leaving the inner block destroys the module, and both instance pointers must be cleared with
    // it, or later callers would reach a destroyed object.
    EXPECT_EQ(ContactModule::instance(), nullptr);
    EXPECT_EQ(ContactData::instance(), nullptr);
}

// Saves the present registry and returns the bytes. A module must be alive, since instance() is
// used without a check for null. The archive made without a device is the saving kind, and
// finish() writes what it gathered into the buffer.
QByteArray savedRegistry() {
    kavoro::StateArchive archive;
    ContactData::instance()->archive(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

TEST(ContactData, ClassesRegisteredAgainInTheSameOrderRestoreTheirTables) {
    QByteArray first;
    {
        ContactModule module;
        ContactData::instance()->findOrRegisterClass(QStringLiteral("mechanical"));
        ContactData::instance()->findOrRegisterClass(QStringLiteral("thermal"));
        // The two distances differ, so tables restored to the wrong class would show up below.
        ContactData::instance()->cmat(0)->setMaxDetectionDistance(2.0);
        ContactData::instance()->cmat(1)->setMaxDetectionDistance(5.0);
        // The bytes are taken inside the block because the registry goes with its module at the
        // closing brace. The restore then has to work on a registry that has never held these
        // distances.
        first = savedRegistry();
    }
    ContactModule module;
    // The classes must be registered again before the restore, and in the order used when saving.
    ContactData::instance()->findOrRegisterClass(QStringLiteral("mechanical"));
    ContactData::instance()->findOrRegisterClass(QStringLiteral("thermal"));
    QBuffer buffer;
    // The data must be set before the buffer is opened, because setData() does nothing on an open
    // buffer.
    buffer.setData(first);
    buffer.open(QIODevice::ReadOnly);
    kavoro::StateArchive restore(buffer);
    ContactData::instance()->archive(restore);
    EXPECT_EQ(ContactData::instance()->cmat(QStringLiteral("mechanical"))->maxDetectionDistance(), 2.0);
    EXPECT_EQ(ContactData::instance()->cmat(QStringLiteral("thermal"))->maxDetectionDistance(), 5.0);
    // Saving once more must give the same bytes. This covers everything the archive holds, beyond
    // the two distances checked by name.
    EXPECT_EQ(savedRegistry(), first);
}

TEST(ContactDetectBase, NamesOfInterestIgnoreCaseAndDistanceChangesAreAnnounced) {
    kavoro3d::ContactDetectBase detect;
    EXPECT_FALSE(detect.amIInterestedIn(QStringLiteral("linear")));
    detect.addContactModelIAmInterestedIn(QStringLiteral("LinearPBond"));
    // Adding the same name in another case is accepted without an error and changes nothing in the
    // answers below.
    detect.addContactModelIAmInterestedIn(QStringLiteral("LINEARPBOND"));
    EXPECT_TRUE(detect.amIInterestedIn(QStringLiteral("linearpbond")));
    // Names are compared whole: "linear" is the beginning of a listed name but is not itself
    // listed.
    EXPECT_FALSE(detect.amIInterestedIn(QStringLiteral("linear")));

    QSignalSpy spy(&detect, &kavoro3d::ContactDetectBase::minDistanceChanged);
    // The distance starts at 0, so setting 0 is no change: the answer is false and no signal goes
    // out.
    EXPECT_FALSE(detect.setMinDistance(0.0));
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(detect.setMinDistance(0.25));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).toDouble(), 0.25);
    EXPECT_TRUE(detect.setMinDistance(std::nan("")));
    // NaN is not equal to itself, so a comparison of old and new finds a change each time, and
    // setting it twice answers true twice.
    EXPECT_TRUE(detect.setMinDistance(std::nan("")));
}

// Hosts find each contact service by its class name and its interface by name, and connect
// the table and the detection objects by the signatures of their signals and slots.
TEST(ContactServices, AnswerTheirClassNamesInterfacesAndSignatures) {
    ContactModule module;
    kavoro3d::CMAT table;
    kavoro3d::CMATCommand command;
    kavoro3d::ContactDetectBase detect;
    struct Domain : kavoro3d::ContainerContactDomainBase {
        QString getName() const override { return QStringLiteral("domain"); }
    } domain;
    kavoro3d::ContactModelList models;
    // The class name is compared with the text the meta-object reports, which begins with didodave
    // although the C++ types are written under kavoro3d here. An empty list of methods means that
    // just the name and the cast are checked.
    struct Case {
        const QObject* object;
        const char* className;
        std::vector<const char*> methods;
    };
    // Each signature must be spelled as the meta-object holds it, including how the parameter
    // types are qualified, because string-based connections match this text and not the C++ types.
    const Case cases[] = {
        {&module, "didodave::ContactModule", {}},
        {ContactData::instance(), "didodave::ContactData", {}},
        {&table,
         "didodave::CMAT",
         {"maxDetectionDistanceChanged(double)", "modifyDefaultModelRequested(QString,CMAT::CMATEntry*)",
          "setMaxDetectionDistance(double)", "addDefaultContactType(QString,QString)",
          "removeDefaultContactType(QString)", "modifyDefaultModel(QString,CMAT::CMATEntry*)"}},
        {&command, "didodave::CMATCommand", {}},
        {&detect,
         "didodave::ContactDetectBase",
         {"minDistanceChanged(double)", "typeAdded(QString,QString)", "typeRemoved(QString)",
          "modifyDefaultModelRequestAccepted(QString,CMAT::CMATEntry*)", "setMinDistance(double)",
          "processModifyDefaultModelRequest(QString,CMAT::CMATEntry*)"}},
        {&domain, "didodave::ContainerContactDomainBase", {"enforce(const CycleData*)"}},
        {&models, "didodave::ContactModelList", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.className);
        ASSERT_NE(c.object, nullptr);
        // The search climbs from the object's own class towards QObject and stops at the first
        // match. If nothing matches it ends at QObject, and the name comparison after the loop
        // reports the failure.
        const QMetaObject* meta = c.object->metaObject();
        // The domain is seen through a class of its own; its base carries the name.
        while (meta && std::strcmp(meta->className(), c.className) != 0 && meta != &QObject::staticMetaObject)
            meta = meta->superClass();
        ASSERT_NE(meta, nullptr);
        EXPECT_STREQ(meta->className(), c.className);
        // qt_metacast() is not const, hence the cast. For the object's own class name it must
        // return the address of the object itself.
        EXPECT_EQ(const_cast<QObject*>(c.object)->qt_metacast(c.className), c.object);
        // normalizedSignature() brings the text to the form in which the meta-object stores it,
        // for example without needless spaces. An unknown method gives -1, so any index from 0 up
        // counts as found.
        for (const char* method : c.methods)
            EXPECT_GE(meta->indexOfMethod(QMetaObject::normalizedSignature(method)), 0) << method;
    }
    // qt_metacast() returns a void pointer, which the compiler cannot adjust afterwards. It must
    // therefore already point to the part of the object that is the asked interface, and the
    // static_cast supplies that address for the comparison.
    EXPECT_EQ(module.qt_metacast("IContactModule"), static_cast<kavoro3d::IContactModule*>(&module));
    EXPECT_EQ(models.qt_metacast("PluginList<ContactModel>"),
              static_cast<kavoro::PluginList<cmodels3d::ContactModel>*>(&models));
    EXPECT_EQ(models.qt_metacast("IContactModelList"), static_cast<kavoro3d::IContactModelList*>(&models));
}

// A domain's enforce is a cycle call: the cycle sequence reaches a subclass's own by name.
class ContactDomainTest : public moduletest::ConsoleTest {};

TEST_F(ContactDomainTest, TheCycleSequenceCallsTheEnforceOfADomain) {
    struct Domain : kavoro3d::ContainerContactDomainBase {
        QString getName() const override { return QStringLiteral("domain"); }
        // Keeps the address of the data it is called with, so the test can check both the number
        // of calls and that the caller's own object was passed.
        void enforce(const kavoro3d::CycleData* data) override { seen.push_back(data); }
        std::vector<const kavoro3d::CycleData*> seen;
    } domain;
    kavoro3d::CycleList cycles;
    // The call is registered by the method's name as text, so no compiler check links it to
    // enforce(); renaming the method would show just when the call is registered or run.
    cycles.addCall(&domain, "enforce", 45.0, false);
    const kavoro3d::CycleData data(*terminal, nullptr);
    cycles.cycle(data);
    cycles.cycle(data);
    // Two cycles give two entries with the same address, so each cycle calls the domain once and
    // hands on the data object without copying it.
    EXPECT_EQ(domain.seen, (std::vector<const kavoro3d::CycleData*>{&data, &data}));
}

} // namespace
