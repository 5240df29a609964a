// The XML text writer: its layout, and that what it writes reads back as the same tree.

#include "datafile/datawriter.h"
#include "datafile/xmlreader.h"
#include "datafile/xmlwriter.h"

#include <QTextStream>

#include <gtest/gtest.h>

namespace datafile_xmlwriter_test {

using namespace voduzavavedur;

// The inner block ends the writer first and then the stream before the text is returned, because
// locals are destroyed in reverse order of declaration. Whatever either of them puts out at its
// end is therefore in the string that the caller compares.
QString write(const Data& tree) {
    QString text;
    {
        QTextStream stream(&text);
        XmlWriter writer(stream);
        DbReader(writer).read(&tree);
    }
    return text;
}

// A failed parse is recorded with EXPECT_TRUE and so does not end the test: the tree built up to
// that point is still returned.
Data readBack(const QString& text) {
    Data root;
    DbWriter writer(&root);
    XmlReader reader(writer);
    EXPECT_TRUE(reader.parse(text.toUtf8())) << reader.errorReport().toStdString();
    return root;
}

// Names, types, values and children, without the lines that only a parsed tree has.
bool sameContent(const Data& a, const Data& b) {
    // The child counts are compared here, which keeps the index into b.children in range in the
    // loop below.
    if (a.name != b.name || a.type != b.type || a.value.text() != b.value.text() || a.children.size() != b.children.size())
        return false;
    // Children are matched by position, so the same children in another order count as different.
    for (int i = 0; i < a.children.size(); ++i)
        if (!sameContent(a.children[i], b.children[i])) return false;
    return true;
}

// The attribute comes first, so the table is children[1]; the round-trip test reaches it by that
// index.
Data fluidTable() {
    Data root(QStringLiteral("VERivaderad"), KW::kVERivaderad);
    root.addChild(QStringLiteral("version"), KW::kAttribute, QStringLiteral("2.0.0"));
    Data* table = root.addChild(QStringLiteral("fluid"), KW::kTable);
    Data* water = table->addChild(QStringLiteral("Water"), KW::kGroup);
    water->addChild(QStringLiteral("density"), KW::kDouble, QStringLiteral("1000"));
    water->addChild(QStringLiteral("newtonian"), KW::kBool, QStringLiteral("yes"));
    return root;
}

TEST(XmlWriter, WritesTheVersionTwoLayoutIndented) {
    // The double item carries no type attribute while the bool item does. Closing forms end in a
    // space, opening tags do not, and no newline follows the last line.
    const QStringList expected{
        QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>"),
        QStringLiteral("<VERivaderad version=\"2.0.0\">"),
        QStringLiteral("  <table name=\"fluid\">"),
        QStringLiteral("    <group name=\"Water\">"),
        QStringLiteral("      <item name=\"density\">1000</item> "),
        QStringLiteral("      <item name=\"newtonian\" type=\"bool\">yes</item> "),
        QStringLiteral("    </group> "),
        QStringLiteral("  </table> "),
        QStringLiteral("</VERivaderad> "),
    };
    EXPECT_EQ(write(fluidTable()), expected.join(QLatin1Char('\n')));
}

TEST(XmlWriter, ClosingFormsAndDroppedAttributes) {
    Data root(QStringLiteral("VERivaderad"), KW::kVERivaderad);
    // The value of a node with children is expected after them, just before the closing tag.
    Data* properties = root.addChild(QStringLiteral("properties"), KW::kProperties, QStringLiteral("after"));
    properties->addChild(QStringLiteral("n"), KW::kInt);
    Data* hint = properties->addChild(QStringLiteral("hint"), KW::kString, QStringLiteral("h"));
    // Of the three attributes only xyz is expected in the text: one repeats its node's name, and
    // the type written is that of the node, "string", not the "int" given here.
    hint->addChild(QStringLiteral("hint"), KW::kAttribute, QStringLiteral("same as the name"));
    hint->addChild(QStringLiteral("type"), KW::kAttribute, QStringLiteral("int"));
    hint->addChild(QStringLiteral("xyz"), KW::kAttribute, QStringLiteral("e,n,u"));
    // The name equals the type's word, so only the type attribute is expected.
    properties->addChild(QStringLiteral("bool"), KW::kBool, QStringLiteral("yes"));
    const QStringList expected{
        QStringLiteral("<?xml version=\"1.0\" standalone=\"yes\"?>"),
        QStringLiteral("<VERivaderad>"),
        QStringLiteral("  <properties>"),
        QStringLiteral("    <item name=\"n\" type=\"int\"/> "),
        QStringLiteral("    <item name=\"hint\" type=\"string\" xyz=\"e,n,u\">h</item> "),
        QStringLiteral("    <item type=\"bool\">yes</item> "),
        QStringLiteral("  after</properties> "),
        QStringLiteral("</VERivaderad> "),
    };
    EXPECT_EQ(write(root), expected.join(QLatin1Char('\n')));
}

TEST(XmlWriter, WhatItWritesReadsBackAsTheSameTree) {
    Data tree = fluidTable();
    // Markup characters stand in a name, an attribute and a value, so each place must be escaped.
    // The item named "bool" further down is written without its name and must regain it from its
    // type.
    Data* group = tree.children[1].addChild(QStringLiteral("a<b> & \"c\""), KW::kGroup);
    group->addChild(QStringLiteral("prototype"), KW::kAttribute, QStringLiteral("y<e>s"));
    group->addChild(QStringLiteral("text"), KW::kString, QStringLiteral("1 < 2 & 3 > 2 \"quoted\""));
    group->addChild(QStringLiteral("bool"), KW::kBool, QStringLiteral("no"));
    EXPECT_TRUE(sameContent(tree, readBack(write(tree))));
}

// Without events not even the XML declaration may appear.
TEST(XmlWriter, NoEventsWriteNothing) {
    QString text;
    {
        QTextStream stream(&text);
        XmlWriter writer(stream);
        EXPECT_TRUE(writer.errstr().isEmpty());
    }
    EXPECT_TRUE(text.isEmpty());
}

}  // namespace datafile_xmlwriter_test
