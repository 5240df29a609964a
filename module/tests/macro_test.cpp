// The macro table: names under the case rule and safe conversion, definitions and removals.
#include "console.h"

#include "parse/macro.h"

#include <QSignalSpy>

namespace {

using namespace moduletest;
using kavoro3d::Macro;

// Fixture that gives each test a new, empty macro table beside the settings it takes from
// ConsoleTest.
class MacroTest : public ConsoleTest {
protected:
    // Passes null for both output lists, so only the yes or no of the lookup is tested.
    bool found(const QString& name) const { return table.get(name, nullptr, nullptr); }
    Macro table;
};

TEST_F(MacroTest, LooksNamesUpWholeUnderSafeConversionAndTheCaseRule) {
    table.add("Vec", {"1", "2"}, {"", " ", ""});
    struct Case {
        bool safe;
        bool caseSensitive;
        const char* name;
        bool found;
    };
    // Under safe conversion a name needs its leading #; otherwise the mark is optional. Just one
    // mark is taken off: "##Vec" is looked up as "#Vec", which is not in the table.
    const Case cases[] = {
        {true, false, "Vec", false}, {true, false, "#Vec", true},  {true, false, "#vec", true},
        {true, false, "#Ve", false}, {false, false, "vec", true}, {false, false, "#VEC", true},
        {false, true, "vec", false}, {false, true, "Vec", true},   {true, true, "##Vec", false},
    };
    for (const Case& c : cases) {
        settings->setSafeConversion(c.safe);
        settings->setCaseSensitivity(c.caseSensitive);
        EXPECT_EQ(found(c.name), c.found) << c.name << " safe " << c.safe << " case " << c.caseSensitive;
    }
    // The last case left both rules on. Case is switched off again so that "#VEC" matches "Vec";
    // safe conversion stays on, so the mark is still needed below.
    settings->setCaseSensitivity(false);
    QStringList value{"old"};
    QStringList skipped{"kept"};
    EXPECT_TRUE(table.get("#VEC", &value, &skipped));
    EXPECT_EQ(value, QStringList({"1", "2"}));
    EXPECT_EQ(skipped, QStringList({"", " ", ""}));
    // Not found: the value list is emptied, the delimiter list keeps what it held.
    skipped = {"kept"};
    EXPECT_FALSE(table.get("#none", &value, &skipped));
    EXPECT_TRUE(value.isEmpty());
    EXPECT_EQ(skipped, QStringList({"kept"}));
    EXPECT_FALSE(table.get("", &value, nullptr));
    // Unlike get, getValue takes the bare name even under safe conversion, and a name with the
    // mark gives an empty list.
    EXPECT_EQ(table.getValue("vec"), QStringList({"1", "2"}));
    EXPECT_TRUE(table.getValue("#vec").isEmpty());
}

TEST_F(MacroTest, DefinesRedefinesAndRemovesWithOneSignalEach) {
    QSignalSpy changed(&table, &Macro::changed);
    // An empty name defines nothing and raises no signal.
    table.add("", {"x"}, {"", ""});
    EXPECT_EQ(changed.count(), 0);
    table.add("#alpha", {"a"}, {"", ""});
    table.add("ALPHA", {"b"}, {"", ""});
    // Redefining with the same value signals too, hence three signals for three adds, though one
    // key remains.
    table.add("ALPHA", {"b"}, {"", ""});
    EXPECT_EQ(changed.count(), 3);
    EXPECT_EQ(table.getKeys(), QStringList({"alpha"}));
    EXPECT_EQ(table.getValue("alpha"), QStringList({"b"}));
    // One mark is removed on definition as on lookup: "##double" is kept as "#double", while
    // looking up "#double" searches for "double" and fails.
    table.add("##double", {"d"}, {"", ""});
    EXPECT_EQ(table.getKeys(), QStringList({"#double", "alpha"}));
    EXPECT_TRUE(found("##double"));
    EXPECT_FALSE(found("#double"));
    table.add("#", {"e"}, {"", ""});
    EXPECT_TRUE(found("#"));

    changed.clear();
    EXPECT_FALSE(table.remove("#missing"));
    EXPECT_FALSE(table.remove(""));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_TRUE(table.remove("#Alpha"));
    EXPECT_EQ(changed.count(), 1);
    // The table still holds two macros here, yet clear empties it without a signal: the count
    // stays at the one from remove.
    table.clear();
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(table.getKeys().isEmpty());
}

TEST_F(MacroTest, UnderTheCaseRuleNamesDifferingInCaseAreTwoMacros) {
    settings->setCaseSensitivity(true);
    table.add("b", {"lower"}, {"", ""});
    table.add("B", {"upper"}, {"", ""});
    // Keys come back sorted by character code, capitals first, and not in the order they were
    // added.
    EXPECT_EQ(table.getKeys(), QStringList({"B", "b"}));
    EXPECT_EQ(table.getValue("B"), QStringList({"upper"}));
    // The host finds the table by its interface's name.
    EXPECT_NE(qobject_cast<kavoro::IMacros*>(&table), nullptr);
    EXPECT_STREQ(table.metaObject()->className(), "didodave::Macro");
}

} // namespace
