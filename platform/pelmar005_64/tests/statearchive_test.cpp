#include "pelmar005_64/statearchive.h"

#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"

#include <QBuffer>
#include <QDate>
#include <QStringList>
#include <QVariant>
#include <QtEndian>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace statearchive_test {

using namespace kavoro;

// A small model as archive routines see one: settings with a value of every kind, and a list
// of nodes that refer to one another by pointer.
struct Node {
    qint32 value = 0;
    Node* partner = nullptr;
};

struct Model {
    QString title;
    QString none; // a null text stays null
    bool flag = false;
    qint32 count = 0;
    quint32 mask = 0;
    qint64 offset = 0;
    quint64 id = 0;
    double ratio = 0.0;
    Orientation3 plane;
    std::vector<std::unique_ptr<Node>> nodes;

    void archive(IArchive& a) {
        a.version(2, "Settings");
        a & title & none & flag & count & mask & offset & id & ratio & plane;

        a.version(0, "Nodes");
        if (a.isSave()) {
            checkSave(a);
            a.getDataStream() << quint32(nodes.size());
        } else if (a.isRestore()) {
            checkRestore(a);
            quint32 n = 0;
            a.getDataStream() >> n;
            // Each node takes its own index, its value and its partner's index: 20 bytes.
            checkCount(a, n, 20);
            nodes.clear();
            for (quint32 i = 0; i < n; ++i) nodes.push_back(std::make_unique<Node>());
        }
        for (auto& node : nodes) {
            a.version(1, "Node");
            if (a.isSave()) {
                qint64 self = a.lookupPointer(node.get(), false);
                qint64 partner = a.lookupPointer(node->partner, false);
                a & self & node->value & partner;
            } else if (a.isRestore()) {
                qint64 self = 0, partner = 0;
                a & self & node->value & partner;
                a.storePointer(self, node.get());
                // The index waits in the pointer's place until the remap pass.
                node->partner = reinterpret_cast<Node*>(partner);
            } else if (a.isRemap()) {
                const qint64 index = reinterpret_cast<qint64>(node->partner);
                node->partner = static_cast<Node*>(a.lookupIndex(index));
                if (index != 0 && !node->partner) throw Exception("Failed pointer index lookup!");
            }
        }
    }
};

Model sample() {
    Model m;
    m.title = QString::fromUtf8("Fläche \"A\"");
    m.flag = true;
    m.count = -7;
    m.mask = 0xdeadbeef;
    m.offset = -(qint64(1) << 40);
    m.id = (quint64(1) << 63) + 5;
    m.ratio = 0.1 + 0.2;
    m.plane = Orientation3(DVect(1.0, 2.0, 3.0));
    for (int i = 0; i < 3; ++i) {
        m.nodes.push_back(std::make_unique<Node>());
        m.nodes.back()->value = 10 * (i + 1);
    }
    // The first refers forward to the last, the last back to the first, the middle to none.
    m.nodes[0]->partner = m.nodes[2].get();
    m.nodes[2]->partner = m.nodes[0].get();
    return m;
}

QByteArray save(Model& m) {
    StateArchive a;
    m.archive(a);
    return a.bytes();
}

// The whole restore as a host runs it: the restore pass, then the remap pass.
void restore(Model& m, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive a(buffer);
    m.archive(a);
    a.remap();
    m.archive(a);
}

QString failure(const std::function<void()>& f) {
    try {
        f();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

TEST(StateArchive, SaveRestoreSaveGivesTheSameBytesAndValues) {
    Model original = sample();
    const QByteArray first = save(original);

    Model copy;
    restore(copy, first);
    EXPECT_EQ(copy.title, original.title);
    EXPECT_TRUE(copy.none.isNull());
    EXPECT_EQ(copy.flag, true);
    EXPECT_EQ(copy.count, -7);
    EXPECT_EQ(copy.mask, 0xdeadbeefu);
    EXPECT_EQ(copy.offset, original.offset);
    EXPECT_EQ(copy.id, original.id);
    EXPECT_EQ(copy.ratio, original.ratio);
    EXPECT_EQ(copy.plane, original.plane);
    ASSERT_EQ(copy.nodes.size(), 3u);
    EXPECT_EQ(copy.nodes[1]->value, 20);
    EXPECT_EQ(copy.nodes[0]->partner, copy.nodes[2].get());
    EXPECT_EQ(copy.nodes[2]->partner, copy.nodes[0].get());
    EXPECT_EQ(copy.nodes[1]->partner, nullptr);

    EXPECT_EQ(save(copy), first);
}

TEST(StateArchive, VersionAnswersTheStoredVersionInRestoreAndRemap) {
    StateArchive out;
    EXPECT_EQ(out.version(3, "Old"), 3u);
    EXPECT_EQ(out.version(0, "Next"), 0u);
    QBuffer buffer;
    buffer.setData(out.bytes());
    buffer.open(QIODevice::ReadOnly);
    StateArchive in(buffer);
    EXPECT_TRUE(in.isRestore());
    EXPECT_EQ(in.version(5, "Old"), 3u); // a newer program reads the older block
    EXPECT_EQ(in.version(0, "Next"), 0u);
    in.remap();
    EXPECT_TRUE(in.isRemap());
    EXPECT_EQ(in.version(5, "Old"), 3u);
    EXPECT_EQ(in.version(0, "Next"), 0u);
    // A block the restore pass did not read (an object that remaps without having been
    // restored) is remapped in its current layout.
    EXPECT_EQ(in.version(4, "Old"), 4u);
    EXPECT_EQ(in.version(2, "Other"), 2u);
}

// Every shorter prefix of a good archive and every single damaged byte is refused before the
// model is touched.
TEST(StateArchive, TruncatedOrDamagedBytesAreRefusedBeforeAnyRead) {
    Model original = sample();
    const QByteArray good = save(original);
    for (int length = 0; length < good.size(); ++length) {
        Model m = sample();
        m.title = "untouched";
        const QString message = failure([&] { restore(m, good.left(length)); });
        EXPECT_FALSE(message.isEmpty()) << "prefix of " << length << " bytes";
        EXPECT_EQ(m.title, "untouched");
    }
    for (int i = 0; i < good.size(); ++i) {
        QByteArray bad = good;
        bad[i] = char(bad[i] ^ 0x10);
        Model m;
        m.title = "untouched";
        EXPECT_FALSE(failure([&] { restore(m, bad); }).isEmpty()) << "byte " << i;
        EXPECT_EQ(m.title, "untouched");
    }
    Model m;
    EXPECT_EQ(failure([&] { restore(m, good + "x"); }), "State archive damaged: bytes follow its end.");
    EXPECT_EQ(failure([&] { restore(m, QByteArray("not an archive at all, longer than a header")); }),
              "Not a state archive.");
}

// The header of an archive whose payload the test writes itself, with a correct checksum:
// damage that a checksum cannot see, as a hand-made file would carry.
QByteArray withPayload(const std::function<void(QDataStream&)>& write) {
    StateArchive a;
    write(a.getDataStream());
    return a.bytes();
}

void writeBlock(QDataStream& s, const QByteArray& name, quint32 version) {
    s << quint32(name.size());
    s.writeRawData(name.constData(), int(name.size()));
    s << version;
}

TEST(StateArchive, PayloadsThatDoNotFitTheirRoutinesAreRefused) {
    struct Case {
        const char* what;
        std::function<void(QDataStream&)> write;
        QString message;
    };
    const Case cases[] = {
        {"another block", [](QDataStream& s) { writeBlock(s, "Macro", 0); },
         "State archive block \"Settings\" expected, \"Macro\" found."},
        {"a newer version", [](QDataStream& s) { writeBlock(s, "Settings", 3); },
         "State archive block \"Settings\" has version 3; this program reads up to 2."},
        {"a block name longer than any",
         [](QDataStream& s) {
             s << quint32(100000);
             s.writeRawData(QByteArray(100000, 'a').constData(), 100000);
         },
         "State archive damaged where block \"Settings\" should begin."},
        {"a text longer than the archive",
         [](QDataStream& s) {
             writeBlock(s, "Settings", 2);
             s << quint32(0x7ffffff0);
         },
         "State archive truncated or damaged."},
        {"a text of an odd byte count",
         [](QDataStream& s) {
             writeBlock(s, "Settings", 2);
             s << quint32(3) << quint8(1) << quint8(2) << quint8(3);
         },
         "State archive truncated or damaged."},
        {"the settings cut short",
         [](QDataStream& s) {
             writeBlock(s, "Settings", 2);
             s << quint32(0xffffffff) << quint32(0xffffffff) << qint8(1);
         },
         "State archive truncated or damaged."},
    };
    for (const Case& c : cases) {
        Model m;
        EXPECT_EQ(failure([&] { restore(m, withPayload(c.write)); }), c.message) << c.what;
    }

    // A node count beyond what the archive holds never sizes the node list.
    Model full = sample();
    StateArchive a;
    a.version(2, "Settings");
    a & full.title & full.none & full.flag & full.count & full.mask & full.offset & full.id & full.ratio & full.plane;
    a.version(0, "Nodes");
    a.getDataStream() << quint32(4000000000u);
    Model m;
    EXPECT_EQ(failure([&] { restore(m, a.bytes()); }), "State archive truncated or damaged.");
    EXPECT_TRUE(m.nodes.empty());
}

TEST(StateArchive, PointerIndicesAndMoves) {
    int a = 0, b = 0, moved = 0;
    StateArchive out;
    EXPECT_EQ(out.lookupPointer(nullptr, false), 0);
    EXPECT_EQ(out.lookupPointer(&a, false), 1);
    EXPECT_EQ(out.lookupPointer(&b, false), 2);
    EXPECT_EQ(out.lookupPointer(&a, true), 1);
    EXPECT_FALSE(failure([&] { out.lookupPointer(&moved, true); }).isEmpty());
    out.movePointer(&a, &moved);
    EXPECT_EQ(out.lookupPointer(&moved, true), 1);

    out.version(0, "Empty");
    QBuffer buffer;
    buffer.setData(out.bytes());
    buffer.open(QIODevice::ReadOnly);
    StateArchive in(buffer);
    in.version(0, "Empty");
    in.storePointer(1, &a);
    EXPECT_EQ(failure([&] { in.storePointer(1, &b); }), "State archive damaged: object index 1 given twice.");
    EXPECT_EQ(failure([&] { in.storePointer(0, &b); }), "State archive damaged: object index 0.");
    in.movePointer(&a, &moved);
    in.remap();
    EXPECT_EQ(in.lookupIndex(1), &moved);
    EXPECT_EQ(in.lookupIndex(2), nullptr);
    EXPECT_EQ(in.lookupIndex(0), nullptr);
}

TEST(StateArchive, PassesAreKeptApart) {
    StateArchive out;
    EXPECT_FALSE(failure([&] { checkRestore(out); }).isEmpty());
    EXPECT_FALSE(failure([&] { out.remap(); }).isEmpty());
    out.version(0, "One");
    out.version(0, "Two");

    QBuffer buffer;
    buffer.setData(out.bytes());
    buffer.open(QIODevice::ReadOnly);
    StateArchive in(buffer);
    EXPECT_FALSE(failure([&] { checkSave(in); }).isEmpty());
    EXPECT_FALSE(failure([&] { in.lookupPointer(&buffer, false); }).isEmpty());
    in.version(0, "One");
    // A restore that leaves a block unread is refused when it turns to remapping.
    EXPECT_FALSE(failure([&] { in.remap(); }).isEmpty());
    in.version(0, "Two");
    in.remap();
    EXPECT_FALSE(failure([&] { checkRestore(in); }).isEmpty());
}

TEST(StateArchive, SixtyFourTravelsInTheHeaderAndAFailedWriteRaises) {
    StateArchive out;
    EXPECT_TRUE(out.sixtyFour());
    out.setSixtyFour(false);
    QBuffer buffer;
    buffer.setData(out.bytes());
    buffer.open(QIODevice::ReadOnly);
    StateArchive in(buffer);
    EXPECT_FALSE(in.sixtyFour());

    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    EXPECT_FALSE(failure([&] { out.finish(readOnly); }).isEmpty());
}

// One variant read back, after checkVariant, from an archive whose payload write wrote; with
// read false, only checkVariant runs.
QVariant variantFrom(const std::function<void(QDataStream&)>& write, bool read = true) {
    QBuffer buffer;
    buffer.setData(withPayload(write));
    buffer.open(QIODevice::ReadOnly);
    StateArchive a(buffer);
    checkVariant(a);
    QVariant value;
    if (!read) return value;
    a.getDataStream() >> value;
    checkRestore(a);
    return value;
}

// The variants a state keeps read back as they were written; a count that asks for more items
// than the archive holds, at any depth, or lists nested beyond any saved value, are refused by
// checkVariant, before the stream's reader reserves them.
TEST(StateArchive, VariantsAreReadUnlessTheirCountsExceedTheArchive) {
    const QVariant kept[] = {
        QVariant(2.5),
        QVariant(QStringLiteral("kn")),
        QVariant(QVariantList{1.0, 2.0, 3.0}),
        QVariant(QVariantList{QVariantList{QVariantList{qint64(7)}, true}, QString()}),
        QVariant(QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("b"), QVariantList{2.0}}}),
        QVariant(QStringList{QStringLiteral("x"), QStringLiteral("y")}),
        QVariant(),
        // A value the walk does not size ends it; the stream reads the rest.
        QVariant(QVariantList{QDate(2026, 12, 31), 1.0}),
    };
    for (const QVariant& value : kept)
        EXPECT_EQ(variantFrom([&](QDataStream& s) { s << value; }), value) << value.typeName();

    // The record of a variant: its type id and null flag; for a collection, then its count.
    const auto head = [](QDataStream& s, quint32 type) { s << type << qint8(0); };
    const auto open = [&](QDataStream& s, quint32 type, quint32 count) {
        head(s, type);
        s << count;
    };
    constexpr quint32 kDouble = 6, kMap = 8, kList = 9, kStringList = 11;
    const auto number = [&](QDataStream& s) {
        head(s, kDouble);
        s << 1.0;
    };
    struct Case {
        const char* what;
        std::function<void(QDataStream&)> write;
    };
    const Case damaged[] = {
        {"a list of 2^31 - 1 numbers", [&](QDataStream& s) { open(s, kList, 0x7fffffff); number(s); }},
        {"such a list inside a list", [&](QDataStream& s) { open(s, kList, 1); open(s, kList, 0x40000000); }},
        {"such a list after a number",
         [&](QDataStream& s) { open(s, kList, 2); number(s); open(s, kList, 0x7fffffff); }},
        {"a string list of 2^31 - 1 strings", [&](QDataStream& s) { open(s, kStringList, 0x7fffffff); }},
        {"a map of 2^28 entries", [&](QDataStream& s) { open(s, kMap, 0x10000000); }},
        {"lists nested 40 deep",
         [&](QDataStream& s) {
             for (int depth = 0; depth < 40; ++depth) open(s, kList, 1);
             number(s);
         }},
    };
    for (const Case& c : damaged)
        EXPECT_EQ(failure([&] { variantFrom(c.write, false); }), "State archive truncated or damaged.") << c.what;
}

} // namespace statearchive_test
