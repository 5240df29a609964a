// The extension registry: offsets per holder type, creation by name, and extension arrays
// saved and restored by name.

#include "core/extensionregistry.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iarchive.h"
#include "pelmar005_64/statearchive.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include <vector>

namespace {

using kavoro3d::ExtensionArray;
using kavoro3d::ExtensionRegistry;
using kavoro3d::IExtension;

// Shared by the tests and filled only by Tag::destroy; an extension that is deleted directly
// leaves no trace here.
std::vector<int> destroyed; // values of the extensions destroyed, in order

// An extension that carries one number; its type name is given by a literal, so that the
// object holds nothing the registry's release would leak.
class Tag : public IExtension {
public:
    // The pointer is kept, not the text, so the name must outlive the object and the copies that
    // create makes from it.
    Tag(const char* name, qint32 value) : name_(name), value_(value) {}
    void destroy() override {
        // Noted before the delete, after which value_ may no longer be read.
        destroyed.push_back(value_);
        delete this;
    }
    // One method serves both directions: the same statements write the value when saving and fill
    // it when restoring, so their order is the record's layout.
    void archive(kavoro::IArchive& archive) override {
        archive.version(1, "Tag");
        archive & value_;
    }
    QString getName() const override { return QString::fromLatin1(name_); }
    // The new object starts at 0, and a restore then overwrites that with the saved number.
    IExtension* create() const override { return new Tag(name_, 0); }
    qint32 value() const { return value_; }

private:
    const char* name_;
    qint32 value_;
};

// An extension whose record cannot be restored: its restore throws, as a damaged record's does.
class Fragile : public Tag {
public:
    // The 99 comes from the constructor and not from a record, so it identifies a Fragile in
    // destroyed even when its restore failed.
    Fragile() : Tag("fragile", 99) {}
    void archive(kavoro::IArchive& archive) override {
        // Only restoring throws. Saving goes on to Tag, so a test can first produce a complete
        // record.
        if (archive.isRestore()) throw kavoro::Exception(QStringLiteral("Damaged fragile record."));
        Tag::archive(archive);
    }
    // Needed because Tag::create would return a plain Tag named "fragile", whose restore succeeds.
    IExtension* create() const override { return new Fragile; }
};

// The cast is unchecked and holds because these tests store only Tag and classes derived from it.
// An empty position, or one past the end, gives -1, so stored values should not be negative.
qint32 valueAt(const ExtensionArray& array, unsigned offset) {
    const auto* tag = static_cast<const Tag*>(array.get(offset, "any"));
    return tag ? tag->value() : -1;
}

// The bytes of a state archive holding the array.
QByteArray saved(ExtensionArray& array) {
    kavoro::StateArchive save;
    array.archive(save);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Must follow array.archive, which hands the archive its content, and come before the bytes
    // are returned.
    save.finish(buffer);
    return bytes;
}

// Restores bytes (from saved) into array: the message of the failure, or empty.
QString restoreInto(ExtensionArray& array, QByteArray bytes) {
    // The bytes are taken by value because QBuffer needs an array it may modify; the caller's copy
    // stays as it was.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The archive's constructor is inside the try as well, so bytes it rejects also come back as a
    // message. After a failure the array holds whatever was placed before it.
    try {
        kavoro::StateArchive restore(buffer);
        array.archive(restore);
    } catch (const kavoro::Exception& e) {
        return e.message();
    }
    return QString();
}

class ExtensionRegistryTest : public ::testing::Test {
protected:
    // Arrays and extensions of an earlier test may have logged their destruction after its last
    // check.
    void SetUp() override { destroyed.clear(); }
    // Constructing it makes it the one instance() returns. ExtensionArray::archive is handed no
    // registry, yet its restore depends on what is registered here.
    ExtensionRegistry registry;
};

TEST_F(ExtensionRegistryTest, OffsetsCountFromZeroPerHolderType) {
    EXPECT_EQ(ExtensionRegistry::instance(), &registry);
    // Each holder type has its own count: heat and wear take 0 and 1 for Ball, and flow starts
    // again at 0 for Wall.
    EXPECT_EQ(registry.registerExtension(new Tag("heat", 0), QStringLiteral("Ball"), QStringLiteral("heat")), 0u);
    EXPECT_EQ(registry.registerExtension(new Tag("wear", 0), QStringLiteral("Ball"), QStringLiteral("wear")), 1u);
    EXPECT_EQ(registry.registerExtension(new Tag("flow", 0), QStringLiteral("Wall"), QStringLiteral("flow")), 0u);
    // The lookup takes no holder type, so a name has to be unique over all of them. That is why
    // heat is refused for Wall below, although only Ball has it.
    EXPECT_EQ(registry.offsetByName(QStringLiteral("wear")), 1);
    EXPECT_EQ(registry.offsetByName(QStringLiteral("none")), -1);
    EXPECT_TRUE(registry.verifyOffset(1, "wear"));
    EXPECT_FALSE(registry.verifyOffset(0, "wear"));
    EXPECT_FALSE(registry.verifyOffset(0, "none"));

    Tag* twice = new Tag("heat", 0);
    try {
        registry.registerExtension(twice, QStringLiteral("Wall"), QStringLiteral("heat"));
        ADD_FAILURE() << "registered twice";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Extension heat is already registered."));
    }
    // A refused extension still belongs to the caller. It is deleted directly, not through
    // destroy, so that the check of destroyed further down sees only the created one.
    delete twice;
    EXPECT_EQ(registry.offsetByName(QStringLiteral("heat")), 0);

    IExtension* made = registry.createByName(QStringLiteral("flow"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getName(), QStringLiteral("flow"));
    // What createByName returns belongs to the caller.
    made->destroy();
    EXPECT_EQ(registry.createByName(QStringLiteral("none")), nullptr);

    registry.reset();
    EXPECT_EQ(destroyed, std::vector<int>{0}); // only the one made above: no prototype's operation ran
    EXPECT_EQ(registry.createByName(QStringLiteral("flow")), nullptr);
    // Offsets start afresh after a reset: wear had 1 and now gets 0, so an offset kept from before
    // is stale.
    EXPECT_EQ(registry.registerExtension(new Tag("wear", 0), QStringLiteral("Ball"), QStringLiteral("wear")), 0u);
}

TEST_F(ExtensionRegistryTest, ArraysGrowToTheOffsetAndHandBackWhatTheyReplace) {
    ExtensionArray array;
    Tag* e = new Tag("heat", 5);
    Tag* f = new Tag("heat", 6);
    // Setting position 5 in an empty array grows it to six positions, with 0 to 4 left null.
    EXPECT_EQ(array.set(5, e, "heat"), nullptr);
    EXPECT_EQ(array.count(), 6u);
    for (unsigned i = 0; i < 5; ++i) EXPECT_EQ(array.get(i, "heat"), nullptr);
    // Reading past the end gives null and does not grow the array.
    EXPECT_EQ(array.get(6, "heat"), nullptr);
    EXPECT_EQ(array.set(5, f, "heat"), e);
    // The replaced extension passes to the caller, who must destroy it; the array keeps only the
    // new one.
    e->destroy();
    EXPECT_EQ(valueAt(array, 5), 6);
}

TEST_F(ExtensionRegistryTest, ArraysAreRestoredByNameAtTheirSavedPositions) {
    registry.registerExtension(new Tag("heat", 0), QStringLiteral("Ball"), QStringLiteral("heat"));
    registry.registerExtension(new Tag("wear", 0), QStringLiteral("Ball"), QStringLiteral("wear"));
    QByteArray bytes;
    {
        // The inner scope ends the array's life before the restore. It destroys its extensions in
        // order of position, hence 11 before 33.
        ExtensionArray array;
        array.set(1, new Tag("wear", 11), "wear");
        array.set(3, new Tag("heat", 33), "heat");
        array.set(4, nullptr, "heat"); // a trailing empty position
        bytes = saved(array);
    }
    EXPECT_EQ(destroyed, (std::vector<int>{11, 33}));
    destroyed.clear();

    ExtensionArray array;
    EXPECT_EQ(restoreInto(array, bytes), QString());
    // Position 4 was set to null, which had grown the array to five; the restored one stops after
    // position 3. The gaps at 0 and 2 are kept, so the offsets still fit.
    EXPECT_EQ(array.count(), 4u); // ends at its last extension
    EXPECT_EQ(array.get(0, "x"), nullptr);
    EXPECT_EQ(valueAt(array, 1), 11);
    EXPECT_EQ(array.get(2, "x"), nullptr);
    EXPECT_EQ(valueAt(array, 3), 33);
    EXPECT_EQ(array.get(3, "x")->getName(), QStringLiteral("heat"));
}

TEST_F(ExtensionRegistryTest, RestoringAnUnknownNameFailsAndKeepsWhatCameBefore) {
    registry.registerExtension(new Tag("heat", 0), QStringLiteral("Ball"), QStringLiteral("heat"));
    registry.registerExtension(new Tag("gone", 0), QStringLiteral("Ball"), QStringLiteral("gone"));
    QByteArray bytes;
    {
        ExtensionArray array;
        array.set(0, new Tag("heat", 1), "heat");
        array.set(1, new Tag("gone", 2), "gone");
        bytes = saved(array);
    }
    // The bytes still name "gone", but only heat is registered again, so position 0 can be created
    // and position 1 cannot.
    registry.reset();
    registry.registerExtension(new Tag("heat", 0), QStringLiteral("Ball"), QStringLiteral("heat"));
    ExtensionArray array;
    EXPECT_EQ(restoreInto(array, bytes), QStringLiteral("Failed to create extension gone."));
    EXPECT_EQ(valueAt(array, 0), 1);
}

TEST_F(ExtensionRegistryTest, AnExtensionWhoseRecordFailsIsDestroyedAndThePositionsBeforeItStay) {
    registry.registerExtension(new Tag("heat", 0), QStringLiteral("Ball"), QStringLiteral("heat"));
    registry.registerExtension(new Fragile, QStringLiteral("Ball"), QStringLiteral("fragile"));
    QByteArray bytes;
    {
        ExtensionArray array;
        array.set(0, new Tag("heat", 1), "heat");
        array.set(1, new Fragile, "fragile");
        bytes = saved(array);
    }
    // Drops the entries the saved array left when its scope ended, so that what follows comes from
    // the restore alone.
    destroyed.clear();
    ExtensionArray array;
    EXPECT_EQ(restoreInto(array, bytes), QStringLiteral("Damaged fragile record."));
    // The extension made for the damaged record is gone, not placed and not left behind.
    EXPECT_EQ(destroyed, std::vector<int>{99});
    EXPECT_EQ(valueAt(array, 0), 1);
    EXPECT_EQ(array.get(1, "fragile"), nullptr);
}

} // namespace
