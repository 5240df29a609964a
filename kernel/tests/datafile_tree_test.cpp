// The keyword table, the data tree, the tree builder and the tree replayer.

#include "datafile/data.h"
#include "datafile/datawriter.h"
#include "datafile/kw.h"

#include <gtest/gtest.h>

#include <memory>

#include <set>

namespace datafile_tree_test {

using namespace voduzavavedur;
using kavoro::DVect;
using kavoro::IVect;

// Two trees are equal when names, types, values, lines and children (in order) are.
::testing::AssertionResult sameTree(const Data& a, const Data& b, const QString& where = QString()) {
    const QString here = where + QLatin1Char('/') + a.name;
    if (a.name != b.name || a.type != b.type || a.value.text() != b.value.text() || a.line != b.line)
        return ::testing::AssertionFailure() << "differs at " << here.toStdString() << ": " << b.name.toStdString()
                                             << " type " << b.type << " value '" << b.value.text().toStdString() << "'";
    if (a.children.size() != b.children.size())
        return ::testing::AssertionFailure() << "child count differs at " << here.toStdString();
    for (int i = 0; i < a.children.size(); ++i) {
        auto r = sameTree(a.children[i], b.children[i], here);
        if (!r) return r;
    }
    return ::testing::AssertionSuccess();
}

// Records the events it receives, for checking what a replay sends.
class EventLog : public DataWriter {
public:
    bool startElement(const QString& name, KW::Type type, const QVector<attr_t>& attributes) override {
        QStringList attrs;
        for (const attr_t& a : attributes) attrs << KW::type(a.type) + QLatin1Char('=') + a.value;
        events << QStringLiteral("start %1 %2 [%3]").arg(name).arg(type).arg(attrs.join(QLatin1Char(',')));
        return true;
    }
    bool closeElement(const QString& text) override {
        events << QStringLiteral("close '%1'").arg(text);
        return true;
    }
    const QString& errstr() const override { return none; }

    QStringList events;
    QString none;
};

TEST(KeywordTable, TextLooksUpItsExactEntryOnly) {
    const struct {
        const char* text;
        KW::Type expected;
    } cases[] = {
        {"item", KW::kItem},      {"Item", KW::kUnknown},          {" item", KW::kUnknown},
        {"", KW::kUnknown},       {"END", KW::kUnknown},           {"non-ideal", KW::kNonIdeal},
        {"unknown", KW::kUnknown}, {"VERivaderad", KW::kVERivaderad}, {"transparency", KW::kTransparency},
    };
    for (const auto& c : cases) EXPECT_EQ(KW::type(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(KeywordTable, EveryValueComesBackFromItsTextButTheClosingOne) {
    for (int t = 1; t <= 45; ++t) EXPECT_EQ(KW::type(KW::type(static_cast<KW::Type>(t))), t) << t;
    EXPECT_EQ(KW::type(KW::type(KW::kEnd)), KW::kUnknown);
    // The instance converts both ways as the static operations do.
    const KW kw;
    EXPECT_EQ(kw(QStringLiteral("table")), KW::kTable);
    EXPECT_EQ(kw(KW::kTable), QStringLiteral("table"));
}

TEST(KeywordTable, ElementsAreExactlyTheTagsOfTheirOwn) {
    const std::set<int> elements{1, 9, 10, 14, 15, 16, 17, 21, 25, 26, 28, 40};
    for (int t = 0; t <= 70; ++t)
        EXPECT_EQ(KW::isElement(static_cast<KW::Type>(t)), elements.count(t) == 1) << t;
}

TEST(DataString, VectorsFromCommaSeparatedText) {
    const struct {
        const char* text;
        DVect expected;
    } cases[] = {
        {"1,2,3", DVect(1, 2, 3)}, {"1,2", DVect(1, 2, 0)},   {"5", DVect(5, 0, 0)},   {"1,2,3,4", DVect(1, 2, 3)},
        {"1,,3", DVect(1, 0, 3)},  {"a,b,c", DVect(0, 0, 0)}, {"", DVect(0, 0, 0)},    {"1;2;3", DVect(0, 0, 0)},
        {"-1.5e2, 2 ,0.25", DVect(-150, 2, 0.25)},
    };
    for (const auto& c : cases) EXPECT_EQ(DataString(c.text).toVect3(), c.expected) << c.text;
    EXPECT_EQ(DataString("1.5,2,3").toIVect3(), IVect(0, 2, 3));
    EXPECT_EQ(DataString("7").toIVect3(), IVect(7, 0, 0));
}

TEST(DataNode, DefaultNodeAndIndependentCopies) {
    const Data empty;
    EXPECT_TRUE(empty.name.isEmpty());
    EXPECT_EQ(empty.type, KW::kUnknown);
    EXPECT_TRUE(empty.value.isEmpty());
    EXPECT_TRUE(empty.children.isEmpty());
    EXPECT_EQ(empty.findChild(QStringLiteral("a")), nullptr);

    Data original(QStringLiteral("group"), KW::kGroup);
    original.addChild(QStringLiteral("a"), KW::kDouble, QStringLiteral("1"));
    original.addChild(QStringLiteral("a"), KW::kDouble, QStringLiteral("2"));
    Data copy = original;
    copy.addChild(QStringLiteral("b"));
    copy.findChild(QStringLiteral("a"))->value = DataString(QStringLiteral("changed"));
    ASSERT_EQ(original.children.size(), 2);
    EXPECT_EQ(original.findChild(QStringLiteral("a"))->value.text(), QStringLiteral("1"));
    EXPECT_EQ(copy.children.size(), 3);
}

// A tree far deeper than the reader allows (a million levels would take some hundred
// megabytes of stack to destroy by recursion) is freed without overflowing the stack, also
// when a copy shares part of it.
TEST(DataNode, AVeryDeepTreeIsDestroyedWithoutRecursion) {
    constexpr int kLevels = 1000000;
    auto root = std::make_unique<Data>(QStringLiteral("root"));
    Data* node = root.get();
    Data* middle = nullptr;
    for (int i = 0; i < kLevels; ++i) {
        node = node->addChild(QStringLiteral("n"), KW::kGroup, QString::number(i));
        if (i == kLevels / 2) middle = node;
    }
    // The copy shares the lower half with the tree until one of them changes it.
    Data lowerHalf = *middle;
    root.reset();
    const Data* walk = &lowerHalf;
    int depth = 0;
    while (!walk->children.isEmpty()) {
        walk = &walk->children.first();
        ++depth;
    }
    EXPECT_EQ(depth, kLevels - kLevels / 2 - 1);
    EXPECT_EQ(walk->value.text(), QString::number(kLevels - 1));
}

TEST(DbWriter, BuildsTheDocumentElementOnTheRootWithLeadingAttributes) {
    Data root;
    DbWriter writer(&root);
    writer.location(1);
    ASSERT_TRUE(writer.startElement(QStringLiteral("VERivaderad"), KW::kVERivaderad, {{KW::kVersion, QStringLiteral("2.0.0")}}));
    writer.location(2);
    ASSERT_TRUE(writer.startElement(QStringLiteral("fluid"), KW::kTable,
                                    {{KW::kHint, QStringLiteral("h")}, {KW::kPrototype, QStringLiteral("yes")}}));
    ASSERT_TRUE(writer.closeElement(QStringLiteral("text of fluid")));
    ASSERT_TRUE(writer.closeElement(QString()));
    EXPECT_TRUE(writer.errstr().isEmpty());

    Data expected(QStringLiteral("VERivaderad"), KW::kVERivaderad);
    expected.line = 1;
    expected.addChild(QStringLiteral("version"), KW::kAttribute, QStringLiteral("2.0.0"));
    Data* fluid = expected.addChild(QStringLiteral("fluid"), KW::kTable, QStringLiteral("text of fluid"));
    fluid->line = 2;
    fluid->addChild(QStringLiteral("hint"), KW::kAttribute, QStringLiteral("h"));
    fluid->addChild(QStringLiteral("prototype"), KW::kAttribute, QStringLiteral("yes"));
    EXPECT_TRUE(sameTree(expected, root));

    // Everything is closed: a further close has nothing to close.
    EXPECT_FALSE(writer.closeElement(QString()));
}

TEST(DbWriter, EventsThatStopHalfwayLeaveTheStartedNodesWithoutValues) {
    Data root;
    DbWriter writer(&root);
    writer.startElement(QStringLiteral("VERivaderad"), KW::kVERivaderad, {});
    writer.startElement(QStringLiteral("data"), KW::kModel, {});
    ASSERT_EQ(root.children.size(), 1);
    EXPECT_EQ(root.name, QStringLiteral("VERivaderad"));
    EXPECT_EQ(root.children[0].name, QStringLiteral("data"));
    EXPECT_TRUE(root.value.isEmpty());
    EXPECT_TRUE(root.children[0].value.isEmpty());
}

TEST(DbReader, ReplayIntoANewTreeGivesAnEqualTree) {
    Data original(QStringLiteral("VERivaderad"), KW::kVERivaderad);
    original.line = 3;
    original.addChild(QStringLiteral("version"), KW::kAttribute, QStringLiteral("2.0.0"));
    Data* table = original.addChild(QStringLiteral("fluid"), KW::kTable);
    table->line = 4;
    Data* group = table->addChild(QStringLiteral("Water"), KW::kGroup);
    group->addChild(QStringLiteral("prototype"), KW::kAttribute, QStringLiteral("yes"));
    group->addChild(QStringLiteral("density"), KW::kDouble, QStringLiteral("1000"))->line = 7;
    group->addChild(QStringLiteral("newtonian"), KW::kBool, QStringLiteral("yes"));

    Data copy;
    DbWriter writer(&copy);
    DbReader(writer).read(&original);
    EXPECT_TRUE(sameTree(original, copy));
}

TEST(DbReader, OnlyLeadingAttributeChildrenBecomeAttributes) {
    Data node(QStringLiteral("g"), KW::kGroup, QStringLiteral("v"));
    node.addChild(QStringLiteral("not a keyword"), KW::kAttribute, QStringLiteral("x"));
    node.addChild(QStringLiteral("i"), KW::kInt, QStringLiteral("4"));
    node.addChild(QStringLiteral("hint"), KW::kAttribute, QStringLiteral("late"));

    EventLog log;
    DbReader(log).read(&node);
    const QStringList expected{
        QStringLiteral("start g 9 [unknown=x]"), QStringLiteral("start i 6 []"), QStringLiteral("close '4'"),
        QStringLiteral("start hint 32 []"),      QStringLiteral("close 'late'"), QStringLiteral("close 'v'"),
    };
    EXPECT_EQ(log.events, expected);

    // Into a tree builder the unknown attribute comes back under the name "unknown".
    Data rebuilt;
    DbWriter writer(&rebuilt);
    DbReader(writer).read(&node);
    ASSERT_EQ(rebuilt.children.size(), 3);
    EXPECT_EQ(rebuilt.children[0].name, QStringLiteral("unknown"));
    EXPECT_EQ(rebuilt.children[0].type, KW::kAttribute);
    EXPECT_EQ(rebuilt.children[0].value.text(), QStringLiteral("x"));
}

}  // namespace datafile_tree_test
