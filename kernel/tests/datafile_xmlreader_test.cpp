// The XML reader: the root check, the two dialects, the text rules and the parse report.

#include "datafile/datawriter.h"
#include "datafile/xmlreader.h"

#include "recordingoutput.h"

#include <gtest/gtest.h>

namespace datafile_xmlreader_test {

using namespace voduzavavedur;

// Runs short XML documents from memory through the reader and checks the tree, the version and the
// errors that come out. Every test goes through parse(), which wires a writer onto a fresh root
// node, hands the reader an output that records messages, and gathers the outcome here so that it
// outlives all three helpers. Refusal tests build the expected text with report() and compare it
// both with the reader's own report and with what reached the output. Under a root that carries a
// version, child 0 is the version attribute, so elements start at index 1.
struct Parsed {
    Data root;
    bool complete = false;
    QString version;
    QString report;
    QStringList sinkErrors;
};

// The output and the writer are declared before the reader that uses them, so they are destroyed
// after it. The text must be null-terminated, since QByteArray takes its length from the
// terminator.
Parsed parse(const char* xml) {
    Parsed p;
    kavoro::RecordingOutput output;
    DbWriter writer(&p.root);
    XmlReader reader(writer, &output);
    p.complete = reader.parse(QByteArray(xml));
    p.version = reader.version();
    p.report = reader.errorReport();
    p.sinkErrors = output.texts(kavoro::RecordingOutput::Kind::Error);
    return p;
}

QString report(int line, int column, const char* message) {
    return QStringLiteral("Fraxo V1.0 File: Parse error at line %1, column %2:\n%3")
        .arg(line)
        .arg(column)
        .arg(QLatin1String(message));
}

// An empty version counts as a missing one and yields "1.0" with a double root, while an explicit
// "1.0.0" still selects the tag-typed root.
TEST(XmlReader, TheRootChoosesDialectAndVersion) {
    const struct {
        const char* xml;
        const char* version;
        KW::Type rootType;  // the document element's type: its tag in version 2, double in version 1
    } cases[] = {
        {"<VERivaderad version=\"2.0.0\"/>", "2.0.0", KW::kVERivaderad},
        {"<VERivaderad version=\"1.0.0\"/>", "1.0.0", KW::kVERivaderad},
        {"<VERivaderad/>", "1.0", KW::kDouble},
        {"<VERivaderad version=\"\"/>", "1.0", KW::kDouble},
        {"<VRKMconfig/>", "1.0", KW::kDouble},
        {"<LOP/>", "1.0", KW::kDouble},
        {"<Lop/>", "1.0", KW::kDouble},
        {"<l-o-p/>", "1.0", KW::kDouble},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const Parsed p = parse(c.xml);
        EXPECT_TRUE(p.complete);
        EXPECT_EQ(p.version, QLatin1String(c.version));
        EXPECT_EQ(p.root.type, c.rootType);
        EXPECT_TRUE(p.report.isEmpty());
    }
}

// The expected column equals the number of characters up to the end of the offending tag: <Item/>
// is 7 characters long, so its error sits at column 7. A root refused for its name or version
// leaves the version at "1.0.0", not the "1.0" of an accepted root without one.
TEST(XmlReader, RefusalsStopTheParseWithOneReport) {
    const struct {
        const char* xml;
        QString report;
        const char* version;
        int rootChildren;  // what the tree holds after the stop
    } cases[] = {
        {"<VERivaderad version=\"3.0.0\"/>", report(1, 30, "Version invalid"), "1.0.0", 0},
        {"<vrkmconfig/>", report(1, 13, "This file is not a VERivaderad file."), "1.0.0", 0},
        {"<loops/>", report(1, 8, "This file is not a VERivaderad file."), "1.0.0", 0},
        {"<VERivaderad version=\"2.0.0\">\n<Item/>", report(2, 7, "Unknown element <Item>"), "2.0.0", 1},
        {"<VERivaderad version=\"2.0.0\">\n<item name=\"a\" unit=\"m\">1</item>",
         report(2, 24, "Unknown attribute <unit>"), "2.0.0", 1},
        // The version is taken before the other attributes refuse the root.
        {"<VERivaderad version=\"2.0.0\" colour=\"red\">", report(1, 42, "Unknown attribute <colour>"), "2.0.0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.xml);
        const Parsed p = parse(c.xml);
        EXPECT_FALSE(p.complete);
        EXPECT_EQ(p.report, c.report);
        // Comparing whole lists also proves that the output received the error exactly once.
        EXPECT_EQ(p.sinkErrors, QStringList{c.report});
        EXPECT_EQ(p.version, QLatin1String(c.version));
        // Only the version attribute child can be there: the refused element never arrived.
        EXPECT_EQ(p.root.children.size(), c.rootChildren);
    }
}

// A node joins the tree at its start tag, so the unclosed model is present with its name, type and
// line. Its value stays empty because no end tag arrived.
TEST(XmlReader, AFileThatBreaksOffKeepsWhatWasBuilt) {
    const Parsed p = parse("<VERivaderad version=\"2.0.0\">\n  <model name=\"data\">");
    EXPECT_FALSE(p.complete);
    EXPECT_EQ(p.sinkErrors.size(), 1);
    EXPECT_TRUE(p.report.endsWith(QLatin1String("Premature end of document."))) << p.report.toStdString();
    EXPECT_EQ(p.version, QStringLiteral("2.0.0"));
    // Stops the test here on a wrong count, because the next line indexes child 1.
    ASSERT_EQ(p.root.children.size(), 2);
    const Data& model = p.root.children[1];
    EXPECT_EQ(model.name, QStringLiteral("data"));
    EXPECT_EQ(model.type, KW::kModel);
    EXPECT_TRUE(model.value.isEmpty());
    EXPECT_EQ(model.line, 2);
}

// The name and type attributes have no effect here: page keeps its tag as name instead of "p",
// item stays a double despite "int", and neither attribute turns up as a child.
TEST(XmlReader, VersionOneMapsEveryElementToANamedNumber) {
    const Parsed p = parse("<VERivaderad><page name=\"p\"><item type=\"int\">3</item></page></VERivaderad>");
    ASSERT_EQ(p.root.children.size(), 1);
    const Data& page = p.root.children[0];
    EXPECT_EQ(page.name, QStringLiteral("page"));
    EXPECT_EQ(page.type, KW::kDouble);
    ASSERT_EQ(page.children.size(), 1);
    EXPECT_EQ(page.children[0].name, QStringLiteral("item"));
    EXPECT_EQ(page.children[0].type, KW::kDouble);
    EXPECT_EQ(page.children[0].value.text(), QStringLiteral("3"));
}

// The name and type attributes are consumed, and others such as hint become attribute children. An
// item without a type, or with the unrecognised "double=", is a double, and one without a name
// takes its type's text, hence "bool". A group keeps its own type even when the attribute says
// "int".
TEST(XmlReader, VersionTwoNamesTypesAndAttributes) {
    const Parsed p = parse(
        "<VERivaderad version=\"2.0.0\"><properties>"
        "<item name=\"a\" type=\"int\" hint=\"h\">4</item>"
        "<item name=\"b\">5</item>"
        "<item name=\"c\" type=\"double=\">6</item>"
        "<item type=\"bool\">yes</item>"
        "<group name=\"g\" type=\"int\" prototype=\"yes\"/>"
        "</properties></VERivaderad>");
    ASSERT_TRUE(p.complete) << p.report.toStdString();
    ASSERT_EQ(p.root.children.size(), 2);
    const Data& properties = p.root.children[1];
    EXPECT_EQ(properties.name, QStringLiteral("properties"));
    EXPECT_EQ(properties.type, KW::kProperties);
    ASSERT_EQ(properties.children.size(), 5);
    const struct {
        const char* name;
        KW::Type type;
        const char* value;
        int attributes;
    } expected[] = {
        {"a", KW::kInt, "4", 1}, {"b", KW::kDouble, "5", 0}, {"c", KW::kDouble, "6", 0},
        {"bool", KW::kBool, "yes", 0}, {"g", KW::kGroup, "", 1},
    };
    // The bound matches both the five expected rows and the child count asserted above.
    for (int i = 0; i < 5; ++i) {
        const Data& n = properties.children[i];
        EXPECT_EQ(n.name, QLatin1String(expected[i].name)) << i;
        EXPECT_EQ(n.type, expected[i].type) << i;
        EXPECT_EQ(n.value.text(), QLatin1String(expected[i].value)) << i;
        EXPECT_EQ(n.children.size(), expected[i].attributes) << i;
    }
    EXPECT_EQ(properties.children[0].children[0].name, QStringLiteral("hint"));
    EXPECT_EQ(properties.children[0].children[0].type, KW::kAttribute);
    EXPECT_EQ(properties.children[0].children[0].value.text(), QStringLiteral("h"));
    EXPECT_EQ(properties.children[4].children[0].name, QStringLiteral("prototype"));
}

// Pending text goes to whichever element closes first. The "x" after the group's start tag is
// trimmed, waits, and joins the "1" of the inner item as "x1", leaving the group empty. A comment
// splits text into two runs, trimmed separately, so "  4 " and " 5  " give "45".
TEST(XmlReader, TextIsTrimmedRunByRunAndBelongsToTheNextEndTag) {
    const Parsed p = parse(
        "<VERivaderad version=\"2.0.0\">\n"
        "  <group name=\"g\">x\n"
        "    <item name=\"i\">1</item>\n"
        "  </group>\n"
        "  <item name=\"joined\">  4 <!-- split --> 5  </item>\n"
        "  <item name=\"entities\">&lt;a &amp; b&gt;</item>\n"
        "  <item name=\"cdata\"><![CDATA[ <raw> ]]></item>\n"
        "</VERivaderad>");
    ASSERT_TRUE(p.complete) << p.report.toStdString();
    ASSERT_EQ(p.root.children.size(), 5);
    const Data& group = p.root.children[1];
    EXPECT_TRUE(group.value.isEmpty());
    EXPECT_EQ(group.line, 2);
    ASSERT_EQ(group.children.size(), 1);
    EXPECT_EQ(group.children[0].value.text(), QStringLiteral("x1"));
    // The line is that of the element's start tag, counted from 1.
    EXPECT_EQ(group.children[0].line, 3);
    EXPECT_EQ(p.root.children[2].value.text(), QStringLiteral("45"));
    // Entities do not split a run, so the blanks around the ampersand survive.
    EXPECT_EQ(p.root.children[3].value.text(), QStringLiteral("<a & b>"));
    // CDATA content is trimmed as well, but its markup characters stay literal.
    EXPECT_EQ(p.root.children[4].value.text(), QStringLiteral("<raw>"));
    EXPECT_TRUE(p.root.value.isEmpty());
}

// The column again falls at the end of the offending tag: 16 characters of start tag plus 8 of
// </group> make 24.
TEST(XmlReader, IllFormedXmlIsReportedWithTheParsersMessage) {
    const Parsed p = parse("<VERivaderad version=\"2.0.0\">\n<table name=\"a\"></group>\n</VERivaderad>");
    EXPECT_FALSE(p.complete);
    EXPECT_EQ(p.report, report(2, 24, "Opening and ending tag mismatch."));
    // Empty input also counts as a failure: it reports one error and leaves the version at its
    // initial value.
    const Parsed empty = parse("");
    EXPECT_FALSE(empty.complete);
    EXPECT_EQ(empty.version, QStringLiteral("1.0.0"));
    EXPECT_EQ(empty.sinkErrors.size(), 1);
}

}  // namespace datafile_xmlreader_test
