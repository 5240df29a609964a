// The dataset template that new datasets start from and that the data-file writer fills: it is
// a built-in resource, well-formed, of the version-2 dialect, uses only tags and attributes the
// reader accepts, holds every table and page in document order, marks its prototype groups
// where the writer looks for them, and writes numbers and flags that the reader's conversions
// take as meant.

#include <QFile>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace template_test {

// The prefix ":/" makes Qt read from the resources built into the program, so the tests do not
// depend on the working directory.
const char* const kTemplatePath = ":/zv/zvconfig.xml";

// One node of the parsed template: an element, or a comment (empty tag).
struct Node {
    QString tag;
    std::map<QString, QString> attributes;
    QString text;  // the element's own character data, trimmed
    // Children stay in document order with the comments among them, because the prototype test
    // must see whether a comment stands before a group.
    std::vector<Node> children;

    // An XML element cannot have an empty name, so an empty tag is free to serve as the mark of a
    // comment.
    bool isComment() const { return tag.isEmpty(); }
    // Gives an empty string both for a missing attribute and for an empty one; callers treat the
    // two alike.
    QString name() const {
        const auto it = attributes.find(QStringLiteral("name"));
        return it == attributes.end() ? QString() : it->second;
    }
    // The pointers lead into children and hold only while this node lives and its children are not
    // changed. As comments are left out, front() is the first element even when a comment precedes
    // it.
    std::vector<const Node*> elements() const {
        std::vector<const Node*> out;
        for (const Node& c : children)
            if (!c.isComment()) out.push_back(&c);
        return out;
    }
    // Looks at direct children only and returns the first match, or nullptr when there is none.
    const Node* child(const QString& childName) const {
        for (const Node& c : children)
            if (!c.isComment() && c.name() == childName) return &c;
        return nullptr;
    }
};

// A file that cannot be opened gives the same empty result as an empty file; SetUp() turns both
// into a failure.
QByteArray templateBytes() {
    QFile file(QString::fromLatin1(kTemplatePath));
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll();
}

// Parses the whole document; error receives the parser's message when it is not well-formed.
Node parse(const QByteArray& bytes, QString& error) {
    QXmlStreamReader xml(bytes);
    // The stack holds the open elements, innermost last. For <a><b/></a> it grows to three
    // entries; the end of b moves b into a, and the end of a moves a into stack[0].
    std::vector<Node> stack(1);  // stack[0] collects the document element
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            Node n;
            n.tag = xml.name().toString();
            for (const QXmlStreamAttribute& a : xml.attributes())
                n.attributes[a.qualifiedName().toString()] = a.value().toString();
            stack.push_back(std::move(n));
        } else if (xml.isEndElement()) {
            // The finished node is moved out before pop_back() destroys its place; after that,
            // back() is the parent that receives it.
            Node done = std::move(stack.back());
            stack.pop_back();
            // Trimming waits for the end tag because the text can arrive in several pieces, split
            // by child elements or comments, and blanks between the pieces belong to it.
            done.text = done.text.trimmed();
            stack.back().children.push_back(std::move(done));
        } else if (xml.isCharacters() && stack.size() > 1) {
            // The size check drops character data outside the document element, where stack[0] is
            // no real element.
            stack.back().text += xml.text();
        } else if (xml.isComment() && stack.size() > 1) {
            // The comment's words are dropped and only its position is kept. Comments before or
            // after the document element are skipped, so stack[0] collects elements alone.
            stack.back().children.push_back(Node());
        }
    }
    // atEnd() is also true after an error, so the loop ends on a broken document as well and the
    // half-built tree must be discarded here.
    if (xml.hasError()) {
        error = xml.errorString() + QStringLiteral(" at line %1").arg(xml.lineNumber());
        return {};
    }
    return stack[0].children.empty() ? Node() : stack[0].children[0];
}

// The template is read and parsed once and then shared by the tests of this fixture, which only
// read it. Pointers into the tree therefore stay valid until the suite is torn down.
class DatasetTemplate : public ::testing::Test {
protected:
    // Runs once before the first test. A parse error is only stored here, and SetUp() reports it
    // for each test.
    static void SetUpTestSuite() {
        bytes_ = new QByteArray(templateBytes());
        QString error;
        root_ = new Node(parse(*bytes_, error));
        parseError_ = new QString(error);
    }
    static void TearDownTestSuite() {
        delete bytes_;
        delete root_;
        delete parseError_;
    }
    // A fatal failure here keeps the test body from running, so the bodies can rely on a parsed
    // tree. The bytes are checked first, because an empty input is a parse error too and would
    // hide that the resource is missing.
    void SetUp() override {
        ASSERT_FALSE(bytes_->isEmpty()) << "resource " << kTemplatePath << " is missing or empty";
        ASSERT_TRUE(parseError_->isEmpty()) << parseError_->toStdString();
    }

    static const Node& root() { return *root_; }
    // Searches the root's direct children by tag and returns nullptr when there is no model, so
    // callers check before using it.
    static const Node* model() {
        for (const Node* e : root_->elements())
            if (e->tag == QLatin1String("model")) return e;
        return nullptr;
    }
    // Returns the first element inside the page rather than the page itself, so a group can be
    // looked up with child() directly. The result is nullptr when the model, the page or its
    // content is absent.
    static const Node* page(const QString& name) {
        const Node* m = model();
        const Node* p = m == nullptr ? nullptr : m->child(name);
        if (p == nullptr || p->elements().empty()) return nullptr;
        return p->elements().front();  // its properties
    }
    // Visits every element below the root with its path of names ("page/group/item").
    static void forEachElement(const std::function<void(const Node&, const Node& parent, const QString& path)>& visit) {
        // A std::function rather than auto, because the lambda calls itself by name. A parent is
        // visited before its children, and siblings in document order.
        std::function<void(const Node&, const QString&)> walk = [&](const Node& parent, const QString& path) {
            for (const Node& c : parent.children) {
                if (c.isComment()) continue;
                // An element without a name adds nothing to the path. The properties of a page
                // thus leave no trace: a group Seam on the page seams of the model data has the
                // path "data/seams/Seam".
                const QString childPath = c.name().isEmpty() ? path : (path.isEmpty() ? c.name() : path + '/' + c.name());
                visit(c, parent, childPath);
                walk(c, childPath);
            }
        };
        walk(*root_, QString());
    }

    static QByteArray* bytes_;
    static Node* root_;
    static QString* parseError_;
};

// The static members are only declared in the class and need these definitions; they stay null
// until SetUpTestSuite() fills them.
QByteArray* DatasetTemplate::bytes_ = nullptr;
Node* DatasetTemplate::root_ = nullptr;
QString* DatasetTemplate::parseError_ = nullptr;

TEST_F(DatasetTemplate, IsAWellFormedVersionTwoDocument) {
    // The writer rebuilds the declaration from this one and saves UTF-8 because it names no
    // encoding.
    EXPECT_TRUE(bytes_->startsWith(R"(<?xml version="1.0" standalone="yes"?>)"));
    // The tree keeps nothing of the XML declaration, so a second reader goes through the bytes as
    // far as the start of the document.
    QXmlStreamReader xml(*bytes_);
    while (!xml.atEnd() && !xml.isStartDocument()) xml.readNext();
    EXPECT_EQ(xml.documentVersion().toString(), QStringLiteral("1.0"));
    EXPECT_TRUE(xml.isStandaloneDocument());
    EXPECT_TRUE(xml.documentEncoding().isEmpty());

    EXPECT_EQ(root().tag, QStringLiteral("VERivaderad"));
    // The whole map is compared, so a further attribute on the root fails as well as another
    // version.
    EXPECT_EQ(root().attributes, (std::map<QString, QString>{{QStringLiteral("version"), QStringLiteral("2.0.0")}}));
    const Node* m = model();
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name(), QStringLiteral("data"));
    // back() has an element to return, since the check above has already found a model among the
    // children.
    EXPECT_EQ(root().elements().back(), m) << "the model follows the tables";
}

TEST_F(DatasetTemplate, UsesOnlyTagsAndAttributesTheReaderAccepts) {
    // Any other tag or attribute name stops the version-2 reader.
    const std::set<QString> tags = {"table", "model", "page", "properties", "group", "item"};
    const std::set<QString> attributes = {"name", "type", "hint", "xyz", "table", "prototype"};
    forEachElement([&](const Node& e, const Node& parent, const QString& path) {
        EXPECT_EQ(tags.count(e.tag), 1u) << "tag <" << e.tag.toStdString() << "> at " << path.toStdString();
        for (const auto& [attribute, value] : e.attributes)
            EXPECT_EQ(attributes.count(attribute), 1u) << "attribute " << attribute.toStdString() << " at " << path.toStdString();
        // Readers find everything by name, the properties of a page by their tag alone.
        if (e.tag == QLatin1String("properties")) {
            // page() finds the properties by position and the path skips them, so a name here
            // would change the paths that the prototype test expects.
            EXPECT_TRUE(e.name().isEmpty()) << path.toStdString();
            EXPECT_EQ(parent.tag, QStringLiteral("page")) << path.toStdString();
        } else {
            EXPECT_FALSE(e.name().isEmpty()) << "element <" << e.tag.toStdString() << "> without a name under "
                                             << path.toStdString();
        }
        if (e.tag == QLatin1String("page")) {
            // Fatal because front() is used next. Inside the lambda it leaves only this visit; the
            // walk continues with the next element.
            ASSERT_EQ(e.elements().size(), 1u) << path.toStdString();
            EXPECT_EQ(e.elements().front()->tag, QStringLiteral("properties")) << path.toStdString();
        }
    });
}

TEST_F(DatasetTemplate, HoldsEveryTableAndPageInDocumentOrder) {
    const QStringList expectedTables = {"distribution", "fluid", "conductivity curves", "pumping schedule",
                                        "simulation sequence table", "stage design", "cluster design", "cluster color",
                                        "flow calibration factor", "rock", "history", "joint condition",
                                        "model resolution"};
    const QStringList expectedPages = {"mainrock", "stress", "resolution specification page",
                                       "depletion specification page", "jointsets", "DFN Joint Sets",
                                       "rectangular joint sets", "fracman joint sets", "DXF Joint Sets", "seams",
                                       "dxf seams", "fluids", "proppant page", "boreholes", "well trajectory page",
                                       "histories", "simulation sequence page", "file information page", "Solution",
                                       "batch simulation", "parametric study setup", "parametric study run",
                                       "parametric study output"};
    QStringList tables;
    for (const Node* e : root().elements())
        if (e->tag == QLatin1String("table")) tables << e->name();
    // Comparing complete lists catches a missing, added, renamed or misplaced table; the pages
    // below are checked in the same way.
    EXPECT_EQ(tables, expectedTables);

    const Node* m = model();
    ASSERT_NE(m, nullptr);
    QStringList pages;
    for (const Node* e : m->elements()) {
        EXPECT_EQ(e->tag, QStringLiteral("page"));
        pages << e->name();
    }
    EXPECT_EQ(pages, expectedPages);

    // The parts that the readers stop at when they are missing.
    const Node* stress = page(QStringLiteral("stress"));
    ASSERT_NE(stress, nullptr);
    // Found by name among the children of the page's properties, so other groups may stand before
    // it.
    const Node* group = stress->child(QStringLiteral("Stress"));
    ASSERT_NE(group, nullptr);
    for (const char* name : {"Sigma1", "Sigma2", "Sigma3"})
        EXPECT_NE(group->child(QString::fromLatin1(name)), nullptr) << name;
}

TEST_F(DatasetTemplate, MarksEachPrototypeGroupWhereTheWriterLooksForIt) {
    // Path of every prototype group, and whether the writer requires it as the first child node
    // of its parent (a comment before it makes the write fail).
    std::map<QString, bool> expected = {
        {"resolution specification page/resolution specification", true},
        {"depletion specification page/depletion specification", true},
        {"jointsets/Joint Set", true},
        {"jointsets/Joint Set/single joint", false},
        {"DFN Joint Sets/DFN Joint Set", true},
        {"rectangular joint sets/rectangular joint set", true},
        {"rectangular joint sets/rectangular joint set/joint property names", false},
        {"rectangular joint sets/rectangular joint set/fractures", false},
        {"fracman joint sets/fracman joint set", true},
        {"fracman joint sets/fracman joint set/joint property names", false},
        {"fracman joint sets/fracman joint set/fractures", false},
        {"DXF Joint Sets/DXF Joint Set", true},
        {"seams/Seam", true},
        {"dxf seams/Seam", true},
        {"proppant page/conductivity versus stress table/conductivity versus stress table group", true},
        {"proppant page/settling velocity vs concentration table/settling velocity vs concentration group", true},
        {"boreholes/borehole", true},
        {"boreholes/borehole/segments/segment", true},
        {"boreholes/borehole/segments/segment/clusters/cluster", true},
        {"boreholes/borehole/segments/segment/clusters/cluster/cyclic value table time vs pressure-injection rate/"
         "cyclic value table time vs pressure-injection rate group",
         true},
        {"boreholes/borehole/injection rates/injection rate", true},
        {"well trajectory page/well trajectory", true},
        {"well trajectory page/well trajectory/segments/segment", true},
        {"well trajectory page/well trajectory/stages/stage", true},
        {"histories/history", true},
        {"batch simulation/batch", false},
        {"batch simulation/batch/batch resolution specification/resolution specification", true},
        {"parametric study setup/rock properties", false},
        {"parametric study setup/fluid properties", false},
        {"parametric study setup/dfn properties", false},
        {"parametric study setup/stress properties", false},
        {"parametric study setup/stage design properties for merging files", false},
        {"parametric study setup/stage design properties for merging files/stage design group", false},
        {"parametric study setup/pumping schedule properties for merging files", false},
    };
    // The simulation-sequence group stands on its page and, for the merge files, in the set-up.
    for (const auto& [sequence, first] :
         std::vector<std::pair<QString, bool>>{{"simulation sequence page/simulation sequence", true},
                                               {"parametric study setup/pumping schedule properties for merging files/"
                                                "simulation sequence",
                                                false}}) {
        // Both places hold the same inner groups, so each sequence adds four paths. Only the flag
        // of the sequence itself differs: it must come first on its own page but not in the
        // set-up.
        expected[sequence] = first;
        expected[sequence + "/injection phase group/injection phase"] = true;
        expected[sequence + "/injection phase group/injection phase/well-stage group"] = false;
        expected[sequence + "/batch resolution specification/resolution specification"] = true;
    }

    std::set<QString> found;
    forEachElement([&](const Node& e, const Node& parent, const QString& path) {
        const auto attribute = e.attributes.find(QStringLiteral("prototype"));
        // Groups without the attribute are ordinary content and are not collected.
        if (attribute == e.attributes.end()) return;
        EXPECT_EQ(e.tag, QStringLiteral("group")) << path.toStdString();
        EXPECT_EQ(attribute->second, QStringLiteral("yes")) << path.toStdString();
        // Drops the first part of the path: "data/seams/Seam" becomes "seams/Seam", the form of
        // the keys in expected.
        const QString key = path.section('/', 1);  // without the model's name
        found.insert(key);
        const auto want = expected.find(key);
        // A path that is not expected is passed over here; the comparison of the two sets at the
        // end reports it.
        if (want != expected.end() && want->second) {
            ASSERT_FALSE(parent.children.empty());
            // The addresses are compared, which works because the visitor gets references into the
            // shared tree. The children include comments, so a comment in front of the group makes
            // this fail.
            EXPECT_EQ(&parent.children.front(), &e) << path.toStdString() << " is not the first child of its parent";
        }
    });
    std::set<QString> wanted;
    for (const auto& [path, first] : expected) wanted.insert(path);
    // Set equality works both ways: it fails for a prototype that is missing and for one that
    // nobody listed. Several prototypes with the same path count as one.
    EXPECT_EQ(found, wanted);
}

TEST_F(DatasetTemplate, NumbersAndFlagsReadAsWritten) {
    // The reader converts by the item's name, not by its type; the type only tells what the
    // text is meant to be, and a text that does not convert silently reads as 0 or false.
    // The joint shape keeps its word ("circular") although the template types it bool.
    forEachElement([&](const Node& e, const Node&, const QString& path) {
        // Items without text have nothing to convert and are skipped.
        if (e.tag != QLatin1String("item") || e.text.isEmpty() || e.name() == QLatin1String("joint shape")) return;
        // An item without a type, or with one not handled below, passes unchecked.
        const QString type = e.attributes.count(QStringLiteral("type")) ? e.attributes.at(QStringLiteral("type")) : QString();
        const std::string where = path.toStdString() + " = \"" + e.text.toStdString() + '"';
        bool ok = false;
        if (type == QLatin1String("int")) {
            // The base is fixed at 10, so "010" reads as ten, while "0x10" and "1.5" do not
            // convert.
            e.text.toInt(&ok, 10);
            EXPECT_TRUE(ok) << where;
        } else if (type == QLatin1String("double")) {
            // QString converts in the C locale whatever the system's settings: "1e-3" is accepted
            // and "1,5" is not.
            e.text.toDouble(&ok);
            EXPECT_TRUE(ok) << where;
        } else if (type == QLatin1String("vector")) {
            // split() keeps empty parts. "1,,2" therefore has the right count of three but fails
            // on the empty middle part, while "1,2" fails on the count.
            const QStringList parts = e.text.split(',');
            EXPECT_EQ(parts.size(), 3) << where;
            for (const QString& part : parts) {
                part.toDouble(&ok);
                EXPECT_TRUE(ok) << where;
            }
        } else if (type == QLatin1String("bool")) {
            // The comparison is exact and case-sensitive, so "Yes", "true" or "1" fails.
            EXPECT_TRUE(e.text == QLatin1String("yes") || e.text == QLatin1String("no")) << where;
        }
    });
}

}  // namespace template_test
