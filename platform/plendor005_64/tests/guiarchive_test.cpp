// The program's part of a project file: the archive handed to the program's hook in save,
// restore and remap mode, and the quoted literal of a command-line argument.
#include "plendor005_64/guiarchive.h"
#include "plendor005_64/programaccess.h"
#include "plendor005_64/utility.h"

#include "ostrel005_64/exception.h"
#include "pelmar005_64/iprogram.h"
#include "pelmar005_64/iprojectarchive.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <vector>

namespace guiarchive_test {

using didodave::GuiArchive;

// Two objects, one pointing at the other, written and read as a program keeps them.
struct Node {
    QString name;
    // Between the restore and the remap pass this holds a stored index, not an address, and must
    // not be followed.
    Node* next = nullptr;
};

// One hook serves all three passes. Save turns pointers into indexes, restore reads them and
// registers the new addresses, and remap turns the indexes into the new pointers. Two passes are
// needed on reading because a points to b, which is not registered yet while a is being read.
struct Nodes : kavoro::IProjectArchive {
    Node a, b;
    std::vector<char> passes;  // 's', 'r', 'm' as the hook was called
    void archiveProject(kavoro::IArchive& archive) override {
        passes.push_back(archive.isSave() ? 's' : archive.isRestore() ? 'r' : 'm');
        const unsigned version = archive.version(3, "Nodes");
        EXPECT_EQ(version, 3u);
        // The order a, b is the stored layout, so saving and restoring must walk the nodes alike.
        for (Node* n : {&a, &b}) {
            // Also reached in the remap pass, where it has to leave the restored name as it is.
            archive & n->name;
            qint64 self = 0, next = 0;
            if (archive.isSave()) {
                // The index of b is asked for first through a.next and again when b's own turn
                // comes; both answers must agree for the link to be found later.
                self = archive.lookupPointer(n, false);
                next = archive.lookupPointer(n->next, false);
            }
            // In the remap pass self and next stay 0 and unused; the index comes from n->next
            // instead.
            if (!archive.isRemap()) {
                archive & self;
                archive & next;
            }
            if (archive.isRestore()) {
                archive.storePointer(self, n);
                n->next = reinterpret_cast<Node*>(next);  // the index until the remap pass
            }
            if (archive.isRemap()) n->next = static_cast<Node*>(archive.lookupIndex(reinterpret_cast<qint64>(n->next)));
        }
    }
};

// An engine that offers nothing but its project archive.
struct Program : kavoro::IProgram {
    kavoro::IProjectArchive* hook = nullptr;
    kavoro::IEngineKernel* kernel() override { return nullptr; }
    const kavoro::IEngineKernel* kernel() const override { return nullptr; }
    // Interfaces are looked up by the typeid name of their type. The hook is already an
    // IProjectArchive pointer, so the void pointer can be cast straight back to that type. A null
    // hook means the interface is not offered.
    void* findInterface(const QString& typeName) const override {
        return typeName == QString::fromLatin1(typeid(kavoro::IProjectArchive).name()) ? hook : nullptr;
    }
    void registerInterface(const QString&, void*) override {}
    void* kernelObject() const override { return nullptr; }
    void destroy() override {}
};

TEST(GuiArchive, TheProgramsPartComesBackThroughItsHookAndTheStreamGoesOnAfterIt) {
    Nodes saved;
    // The two nodes point at each other, so no order of reading could resolve both links in a
    // single pass.
    saved.a = {QStringLiteral("first"), &saved.b};
    saved.b = {QStringLiteral("second \"quoted\""), &saved.a};
    Program program;
    program.hook = &saved;
    didodave::ProgramAccess access;
    access.setProgram(&program);

    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        GuiArchive archive(out, GuiArchive::Save);
        access.archive(archive);
        archive.finish();
        archive.finish();  // once only
        // A marker straight after the part: it reads back as 77 only if the second finish wrote
        // nothing and the reader stops exactly at the part's end.
        out << qint32(77);
    }
    Nodes restored;
    program.hook = &restored;
    QDataStream in(bytes);
    GuiArchive archive(in, GuiArchive::Restore);
    access.archive(archive);
    // The same archive object goes on, since it holds the addresses registered during the restore
    // pass.
    archive.setMode(GuiArchive::Remap);
    access.archive(archive);
    qint32 after = 0;
    in >> after;
    EXPECT_EQ(after, 77);
    EXPECT_EQ(restored.a.name, saved.a.name);
    EXPECT_EQ(restored.b.name, saved.b.name);
    // The links must lead into restored, not back to the nodes that were saved.
    EXPECT_EQ(restored.a.next, &restored.b);
    EXPECT_EQ(restored.b.next, &restored.a);
    EXPECT_EQ(saved.passes, (std::vector<char>{'s'}));
    EXPECT_EQ(restored.passes, (std::vector<char>{'r', 'm'}));

    // A program that offers no hook writes an empty part, which a reader can pass over.
    program.hook = nullptr;
    QByteArray empty;
    {
        QDataStream out(&empty, QIODevice::WriteOnly);
        GuiArchive none(out, GuiArchive::Save);
        access.archive(none);
        none.finish();
        out << qint32(5);
    }
    QDataStream skipped(empty);
    // Passes over the part without a program or an archive, leaving the stream at the number that
    // follows.
    GuiArchive::skip(skipped);
    skipped >> after;
    EXPECT_EQ(after, 5);
}

TEST(GuiArchive, ADamagedOrShortPartAndAWrongModeAreRefused) {
    QByteArray bytes;
    {
        QDataStream out(&bytes, QIODevice::WriteOnly);
        GuiArchive archive(out, GuiArchive::Save);
        QString text = QStringLiteral("payload");
        archive.version(1, "Text");
        archive & text;
        archive.finish();
    }
    QByteArray flipped = bytes;
    // The size stays the same, so unlike the cut data this can only be noticed from the content.
    flipped[flipped.size() - 2] = char(flipped.at(flipped.size() - 2) ^ 0x5a);
    const struct {
        const char* what;
        QByteArray data;
    } cases[] = {{"cut short", bytes.left(bytes.size() / 2)}, {"a changed byte", flipped}, {"nothing", QByteArray()}};
    for (const auto& c : cases) {
        QDataStream in(c.data);
        // The constructor itself throws, so a hook never gets to see damaged data.
        EXPECT_THROW(GuiArchive(in, GuiArchive::Restore), kavoro::Exception) << c.what;
    }
    // A restore pass that leaves items unread cannot turn into the remap pass.
    QDataStream in(bytes);
    GuiArchive unread(in, GuiArchive::Restore);
    EXPECT_THROW(unread.setMode(GuiArchive::Remap), kavoro::Exception);
    QDataStream out(&bytes, QIODevice::WriteOnly);
    // Remap can be entered only from a completed restore: neither a new archive nor a saving one
    // may take that mode.
    EXPECT_THROW(GuiArchive(out, GuiArchive::Remap), kavoro::Exception);
    GuiArchive save(out, GuiArchive::Save);
    EXPECT_THROW(save.setMode(GuiArchive::Remap), kavoro::Exception);
}

TEST(Utility, DelimitedStringEscapesWhatTheTokenizerWouldReadOtherwise) {
    const struct {
        QString in, out;
    } cases[] = {
        {QString(), QStringLiteral("\"\"")},
        {QStringLiteral("t1"), QStringLiteral("\"t1\"")},
        {QStringLiteral("a b"), QStringLiteral("\"a b\"")},
        {QStringLiteral("say \"hi\""), QStringLiteral("\"say \\\"hi\\\"\"")},
        {QStringLiteral("C:\\run\\a.dat"), QStringLiteral("\"C:\\\\run\\\\a.dat\"")},
        {QStringLiteral("1\n2\r3\t4\b5"), QStringLiteral("\"1\\n2\\r3\\t4\\b5\"")},
    };
    // The quotes are added even around empty or plain text. Inside, a quote or backslash gains a
    // backslash and a control character becomes a backslash and a letter, so the 8 characters of
    // say "hi" become 12.
    for (const auto& c : cases) EXPECT_EQ(didodave::utility::getDelimitedString(c.in), c.out) << c.in.toStdString();
}

} // namespace guiarchive_test
