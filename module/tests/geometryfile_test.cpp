// Geometry files: a set written as text or binary and read back into another set, the id
// offsets of both directions, the reuse of coincident nodes and existing edges, the group and
// extra entries of the model-data frame, and the errors of damaged files, which name the line
// and the file.
#include "geometry/geomset.h"
#include "geometry/importdatageometry.h"

#include "console.h"
#include "range/grouplist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QFile>
#include <QtEndian>

#include <gtest/gtest.h>

#include <vector>

namespace geometryfile_test {

using kavoro::DVect;
using kavoro::RecordingOutput;
using kavoro3d::GeomSet;
using kavoro3d::ImportDataGeometry;
using kavoro3d::UDEdge;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;

// Fixture for the tests below. gtest builds a new one for each test, so the output log, groups and
// proxy start fresh every time. The import and export helpers turn exceptions into text, which
// lets a test compare success and failure the same way and then inspect what the set still holds.
class GeometryFile : public moduletest::ConsoleTest {
protected:
    GeometryFile() { kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath()); }
    // This body runs before the members are destroyed, so the groups are cleared while the group
    // list and the proxy still exist. The call is static: it reaches state outside the fixture
    // that would otherwise pass into the next test.
    ~GeometryFile() override { kavoro3d::GroupObject::clearAll(); }

    // Exports the whole set; an empty text when it succeeds, else the error.
    QString exportTo(const GeomSet& set, const QString& file, bool binary, bool nodes = false, bool edges = false) {
        // The exporter lives inside the try block, so it is destroyed before either return and the
        // caller finds the file finished or abandoned, not half open in a live object. The prism
        // is exported with both flags false and still yields its 6 nodes and 9 edges; the sets
        // without polygons set the flags for what they hold.
        try {
            ImportDataGeometry exporter(&set, *terminal);
            exporter.setFilename(file);
            exporter.setComment(QStringLiteral("made by a test"));
            exporter.exportSet(binary, nodes, edges);
        } catch (const kavoro::Exception& e) {
            return e.message();
        }
        // A null QString compares equal to "", which is what the callers test for. An exception
        // with an empty message would therefore look like success.
        return QString();
    }
    // Imports into the set; an empty text when it succeeds, else the error.
    QString importInto(GeomSet& set, const QString& file, bool merge, const kavoro3d::Group* group = nullptr,
                       unsigned slot = 0) {
        // The group and slot go to the constructor, before any record is read. When reading
        // throws, unwinding destroys the importer first, so the tests' checks of progress and of
        // the set see the state after its cleanup.
        try {
            ImportDataGeometry importer(&set, *terminal, group, slot);
            importer.setFilename(file);
            importer.importGeometry(merge);
        } catch (const kavoro::Exception& e) {
            return e.message();
        }
        return QString();
    }
    QStringList infos() const { return output.texts(RecordingOutput::Kind::Information); }
    QStringList warnings() const { return output.texts(RecordingOutput::Kind::Warning); }

    // Owns the groups looked up by name in the tests. As a member it outlives the test body, so a
    // Group pointer taken from it stays usable for the whole import.
    kavoro3d::GroupList groups;
    kavoro3d::SkevProxy proxy;
};

// A triangular prism whose lowest node, edge and polygon ids are 11, 5 and 3, with a group on
// every polygon and extra values of each kind on one node.
struct Prism {
    // Built in the constructor and filled there. The coordinates 0.5, 1.25, 2 and 3 fit into six
    // digits, so the text form returns them exactly and an exact comparison of positions is
    // possible.
    GeomSet set{1};
    Prism() {
        set.setName(QStringLiteral("prism"));
        // Ids start well above 1 so that a file which kept them, instead of renumbering from 1,
        // would be noticed.
        UDNode* a = set.createNode({0.5, 0, 0}, 11);
        UDNode* b = set.createNode({2, 0, 0}, 12);
        UDNode* c = set.createNode({0, 1.25, 0}, 13);
        UDPoly* base = set.createPoly(3);
        set.createEdge(a, b, 5);
        set.createEdge(b, c, 6);
        set.createEdge(c, a, 7);
        // The edges are added in the order they run round the triangle, 11-12, 12-13, 13-11, so
        // each one begins at the node where the previous one ended.
        base->addEdge(set.findEdgeWithID(5), true);
        base->addEdge(set.findEdgeWithID(6), true);
        base->addEdge(set.findEdgeWithID(7), true);
        // Extruding adds three nodes, three top edges, three uprights, the top and three sides:
        // 3+3 nodes, 3+3+3 edges and 1+1+3 polygons, the 6, 9 and 5 of the export summary.
        set.extrude(base, {0, 0, 3});
        // This comes after the extrusion so that the loop reaches all five polygons and not just
        // the base.
        for (UDPoly& p : set.polyContainer()) p.addGroup(QStringLiteral("walls"), 1);
        a->addGroup(QStringLiteral("corner"), 0);
        // Index 1 is left unset on purpose of the round trip: the file has to keep the gap, and
        // the node read back must again have four extras with the values at 0, 2 and 3.
        a->setExtra(0)->setInt(42);
        a->setExtra(2)->setDouble(2.5);
        a->setExtra(3)->setString(QStringLiteral("tag"));
    }
};

// Every node, edge and polygon of a set as ids shifted to start at 1 per kind: positions,
// the shifted node ids of each edge, the shifted edge ids of each polygon, and the groups.
struct Shape {
    std::vector<std::tuple<quint64, double, double, double, QString>> nodes;
    std::vector<std::tuple<quint64, quint64, quint64, QString>> edges;
    std::vector<std::tuple<quint64, std::vector<quint64>, QString>> polys;
    // Compares element by element and in order, with doubles compared exactly. Extras are not part
    // of a Shape, so a test that cares about them has to check them itself.
    bool operator==(const Shape&) const = default;
};

// Joins the names by slot, so position in the text is the slot number. A slot below the highest
// used one shows as "None" when it is empty, and an object without slots gives an empty text.
QString groupsOf(const kavoro3d::ThingData& t) {
    QStringList out;
    for (unsigned i = 0; i < t.getGroupSize(); ++i) out << t.getGroupName(i);
    return out.join(',');
}

// The set must hold at least one node, edge and polygon, because the first of each is
// dereferenced. For the prism n0 is 10, e0 is 4 and p0 is 2, so node 11, edge 5 and polygon 3 all
// become 1. The ids are unsigned: one lower than the first would wrap to a huge number.
Shape shapeOf(const GeomSet& set) {
    Shape s;
    const quint64 n0 = set.getFirstNode()->getID() - 1;
    const quint64 e0 = set.getFirstEdge()->getID() - 1;
    const quint64 p0 = set.getFirstPoly()->getID() - 1;
    for (const UDNode& n : set.nodeContainer())
        s.nodes.emplace_back(n.getID() - n0, n.getPosition().x(), n.getPosition().y(), n.getPosition().z(),
                             groupsOf(n));
    // The two ends keep their order, so an edge read back with its nodes swapped counts as
    // different.
    for (const UDEdge& e : set.edgeContainer())
        s.edges.emplace_back(e.getID() - e0, e.node(0)->getID() - n0, e.node(1)->getID() - n0, groupsOf(e));
    for (const UDPoly& p : set.polyContainer()) {
        std::vector<quint64> ids;
        // The order of the edges within the polygon is kept as well; the prism's base gives 1, 2,
        // 3 from edges 5, 6, 7.
        for (unsigned i = 0; i < p.getNumberOfEdges(); ++i) ids.push_back(p.edge(i)->getID() - e0);
        s.polys.emplace_back(p.getID() - p0, ids, groupsOf(p));
    }
    return s;
}

TEST_F(GeometryFile, APrismComesBackFromTextAndBinaryWithItsLinksGroupsAndShiftedIds) {
    Prism prism;
    for (bool binary : {false, true}) {
        const QString file = path(binary ? "prism.bin.geom" : "prism.geom");
        ASSERT_EQ(exportTo(prism.set, file, binary), "");
        EXPECT_EQ(infos().last(), "6 nodes, 9 edges, and 5 polygons exported to file.");

        GeomSet fresh(2);
        fresh.setName(QStringLiteral("fresh"));
        // Text is read with merging and binary without. No two nodes of the prism coincide, so
        // both ways must give the same shape.
        ASSERT_EQ(importInto(fresh, file, !binary), "");
        EXPECT_EQ(infos().last(), "6 nodes, 9 edges, and 5 polygons added to geometry set fresh.");
        EXPECT_EQ(fresh.getFirstNode()->getID(), 1u);
        EXPECT_EQ(fresh.getFirstEdge()->getID(), 1u);
        EXPECT_EQ(fresh.getFirstPoly()->getID(), 1u);
        EXPECT_EQ(shapeOf(fresh), shapeOf(prism.set)) << (binary ? "binary" : "text");
        // File id 1 is the prism's node 11, the one that carries the extras.
        const UDNode* a = fresh.findNodeWithID(1);
        ASSERT_EQ(a->getExtraSize(), 4u);
        EXPECT_EQ(a->getExtra(0)->toInt(), 42);
        EXPECT_EQ(a->getExtra(2)->toDouble(), 2.5);
        EXPECT_EQ(a->getExtra(3)->toQString(), "tag");

        // Into a set that has held seven nodes the file's node 1 becomes node 8, and the
        // edges join the shifted nodes.
        GeomSet later(3);
        // These take ids 1 to 7 and lie at x = 100 to 106, far from the prism. The set has no
        // edges yet, so only node ids shift: file node 1 becomes 8 while file edge 1 stays 1, and
        // 7+6 makes 13 nodes.
        for (int i = 0; i < 7; ++i) later.createNode({100.0 + i, 0, 0});
        ASSERT_EQ(importInto(later, file, false), "");
        EXPECT_EQ(later.findNodeWithID(8)->getPosition(), DVect(0.5, 0, 0));
        EXPECT_EQ(later.findEdgeWithID(1)->node(0)->getID(), 8u);
        EXPECT_EQ(later.nodeContainer().getSize(), 13u);
    }
    // Checked once after both rounds, so it covers four exports and imports of each form together.
    EXPECT_TRUE(output.progressBalanced());
}

TEST_F(GeometryFile, TheTextFormHasOneSectionPerKindAndKeepsSixDigits) {
    GeomSet set(1);
    UDNode* a = set.createNode({1.0 / 3.0, 0, 0}, 4);
    UDNode* b = set.createNode({1, 2, 3}, 5);
    set.createEdge(a, b, 9);
    ASSERT_EQ(exportTo(set, path("two.geom"), false, true, true), "");
    // Nodes 4 and 5 are written as 1 and 2, and edge 9 as 1 with its ends renumbered to match.
    // With no polygon in the set there is no POLYS heading.
    EXPECT_EQ(readFile(path("two.geom")),
              "KAVORO GEOMETRY3D\n; made by a test\nNODES\n1 (0.333333,0,0) \n2 (1,2,3) \nEDGES\n1 1 2 \n");

    // The binary form keeps the position bit for bit.
    ASSERT_EQ(exportTo(set, path("two.bin"), true, true, true), "");
    GeomSet back(2);
    ASSERT_EQ(importInto(back, path("two.bin"), false), "");
    EXPECT_EQ(back.findNodeWithID(1)->getPosition().x(), 1.0 / 3.0);
}

TEST_F(GeometryFile, DefaultsFromTopLevelLinesAndEntriesOfARecordGiveTheObjectsGroupsAndExtras) {
    // Slots in the file count from 1 and in the object from 0. Of the default line, "1 soil" lands
    // in slot 0, while slots 0 and 129 and the final 2 without a name leave no trace and raise no
    // error. Words after NODES are ignored.
    const QString file = writeFile("defaults.geom", "KAVORO GEOMETRY3D ; a comment after the header\n"
                                                    "GROUP 1 soil 0 rock 129 clay 2\n"
                                                    "NODES extra words\n"
                                                    "1 (0,0,0) GROUP 2 sand EXTRA 1 5 2 2.5 3 \"5\" 4 'say \"hi\"'\n"
                                                    "2 (1,0,0)\n");
    GeomSet set(1);
    const kavoro3d::Group* imported = groups.findOrCreateWithName(QStringLiteral("imported"), Qt::CaseSensitive);
    // The slot passed here counts from 0, unlike those in the file: 4 is the fifth entry of the
    // joined text.
    ASSERT_EQ(importInto(set, file, false, imported, 4), "");
    const UDNode* first = set.findNodeWithID(1);
    // Slot 0 comes from the default line, slot 1 from the record's own "2 sand", slots 2 and 3 are
    // empty and slot 4 holds the importer's group. The record's group adds to the defaults and
    // does not replace them.
    EXPECT_EQ(groupsOf(*first), "soil,sand,None,None,imported");
    EXPECT_TRUE(first->getExtra(0)->isInt());
    EXPECT_EQ(first->getExtra(0)->toInt(), 5);
    EXPECT_EQ(first->getExtra(1)->toDouble(), 2.5);
    EXPECT_TRUE(first->getExtra(2)->isInt()); // quotes do not make a string
    EXPECT_EQ(first->getExtra(3)->toQString(), "say \"hi\"");
    // The second record names no group, so "sand" from the record before it must not carry over.
    EXPECT_EQ(groupsOf(*set.findNodeWithID(2)), "soil,None,None,None,imported");
}

TEST_F(GeometryFile, MergingReusesCoincidentNodesAndEdgesAndASecondImportFailsAtItsEdges) {
    const QString file = writeFile("square.geom", "KAVORO GEOMETRY3D\nNODES\n1 0 0 0\n2 1 0 0\n3 1 1 0\n"
                                                  "EDGES\n1 1 2\n2 3 2\n3 2 1\n");
    const QString missing = "Geometry Node 1 not found. at line 7 in file " + file + ".";
    for (bool merge : {false, true}) {
        GeomSet fresh(2);
        ASSERT_EQ(importInto(fresh, file, merge), "");
        // An edge is matched whichever way round its nodes are given: 2-1 finds the edge made for
        // 1-2, so merging leaves two edges.
        EXPECT_EQ(fresh.edgeContainer().getSize(), merge ? 2u : 3u); // edge 3 joins nodes 2 and 1 again
    }

    // Coincident nodes are reused with their ids; the record's own id belongs to nothing, so
    // the first edge names a node the set lacks.
    GeomSet set(1);
    UDNode* a = set.createNode({0, 0, 0});
    set.createNode({1, 0, 0});
    a->addGroup(QStringLiteral("old"), 0);
    EXPECT_EQ(importInto(set, file, true), missing);
    // Two file nodes fall on existing ones and the third is new, so 2+1 nodes remain although the
    // import failed: nothing is rolled back.
    EXPECT_EQ(set.nodeContainer().getSize(), 3u);
    EXPECT_EQ(a->getID(), 1u);
    EXPECT_EQ(groupsOf(*a), ""); // the importer's defaults replaced the old groups

    GeomSet twice(3);
    ASSERT_EQ(importInto(twice, file, true), "");
    EXPECT_EQ(importInto(twice, file, true), missing);
    EXPECT_EQ(twice.nodeContainer().getSize(), 3u);
    // The second import stops at its first edge, so the two edges of the first import are all
    // there is.
    EXPECT_EQ(twice.edgeContainer().getSize(), 2u);
}

TEST_F(GeometryFile, APointPolygonGivenItsOwnNodeAgainStaysAPoint) {
    // With merging the second point is the first node: the polygon is still a point, then
    // grows to a triangle.
    const QString file = writeFile("again.geom", "KAVORO GEOMETRY3D\nPOLYS\n1 POINT 0 0 0 0 0 0 1 0 0 0 1 0\n");
    GeomSet set(1);
    ASSERT_EQ(importInto(set, file, true), "");
    // Four points are listed but the first two coincide, which leaves three nodes. The third edge
    // closes the triangle without the record repeating its first point.
    EXPECT_EQ(set.nodeContainer().getSize(), 3u);
    EXPECT_EQ(set.edgeContainer().getSize(), 3u);
    EXPECT_TRUE(set.getFirstPoly()->isValid());
}

TEST_F(GeometryFile, DamagedTextFilesNameTheLineAndTheFileAndKeepWhatWasMade) {
    struct Case {
        const char* content;
        QString error; // "%F" stands for the file name
        // How many nodes the set holds after the failure, that is, those completed before the
        // damaged spot. The POINT record that runs out in its third point leaves 2.
        unsigned nodes;
    };
    // Some pairs mark a boundary. A lowercase "nodes" is skipped before any section but is an
    // error inside one. A slot that is no number is refused, while slot 0 is merely ignored in the
    // defaults test. Text after the header is refused unless it is a comment. Five unknown bytes
    // are "not recognized", but three bytes or none are "unable to read".
    const Case cases[] = {
        {"KAVORO GEOMETRY3D\nNODES\n1 0 0 0\nnodes\n", "Error interpreting token 'nodes' at line 4 in file %F.", 1},
        {"KAVORO GEOMETRY3D\nnodes\nNODES\n1 0 0\n", "Insufficient tokens at line 4 in file %F.", 0},
        {"KAVORO GEOMETRY3D\nNODES\n1 0 0 0 COLOR 3\n", "Unable to recognize token COLOR. at line 3 in file %F.", 1},
        {"KAVORO GEOMETRY3D\nNODES\n1 0 0 0\n1 1 1 1\n", "Object with ID 1 already exists.", 1},
        {"KAVORO GEOMETRY3D\nNODES\n1 0 0 0\nEDGES\n1 1 2\n", "Geometry Node 2 not found. at line 5 in file %F.", 1},
        {"KAVORO GEOMETRY3D\nPOLYS\n1 4 5\n", "Geometry Edge 4 not found. at line 3 in file %F. at line 3 in file %F.",
         0},
        {"KAVORO GEOMETRY3D\nNODES\n1 0 0 0\nPOLYS\n1 NODE 1 7\n",
         "Geometry Node 7 not found. at line 5 in file %F. at line 5 in file %F.", 1},
        {"KAVORO GEOMETRY3D\nPOLYS\n1 POINT 0 0 0 1 0 0 1 1\n",
         "Insufficient tokens at line 3 in file %F. at line 3 in file %F.", 2},
        {"KAVORO GEOMETRY3D\nNODES\n1 0 -1e300 0\n", "Error interpreting token '-1e300' at line 3 in file %F.", 0},
        {"KAVORO GEOMETRY3D\nNODES\n1 0 0 1.0000000000000002e100\n",
         "Error interpreting token '1.0000000000000002e100' at line 3 in file %F.", 0},
        {"KAVORO GEOMETRY3D\nNODES\n1 inf 0 0\n", "Error interpreting token 'inf' at line 3 in file %F.", 0},
        {"KAVORO GEOMETRY3D\nNODES\n1 0 nan 0\n", "Error interpreting token 'nan' at line 3 in file %F.", 0},
        {"KAVORO GEOMETRY3D\nGROUP x soil\n", "Unable to interpret x as a group slot number at line 2 in file %F.", 0},
        {"KAVORO GEOMETRY3D\nEXTRA 1.5 2\n", "Unable to interpret 1.5 as an extra index at line 2 in file %F.", 0},
        {"KAVORO GEOMETRY3D extra\n", "File %F is not recognized as a GEOMETRY3D import file.", 0},
        {"kavoro GEOMETRY3D\n", "File %F is not recognized as a GEOMETRY3D import file.", 0},
        {"\x01\x02\x03\x04\x03", "File %F is not recognized as a GEOMETRY3D import file.", 0},
        {"KAV", "Unable to read from file %F.", 0},
        {"", "Unable to read from file %F.", 0},
    };
    int i = 0;
    for (const Case& c : cases) {
        const QString file = writeFile(QStringLiteral("bad%1.geom").arg(i++), c.content);
        GeomSet set(1);
        // The log belongs to the fixture and spans the loop, so without this the checks below
        // would see messages of earlier cases.
        output.clear();
        QString expected = c.error;
        expected.replace("%F", file);
        EXPECT_EQ(importInto(set, file, false), expected) << c.content;
        EXPECT_EQ(set.nodeContainer().getSize(), c.nodes) << c.content;
        EXPECT_TRUE(infos().isEmpty()) << c.content; // no summary after a failure
        EXPECT_TRUE(output.progressBalanced()) << c.content;
    }
    GeomSet set(1);
    EXPECT_EQ(importInto(set, path("none.geom"), false), "Unable to open file " + path("none.geom") + ".");
}

TEST_F(GeometryFile, AHeaderAloneAddsNothingAndBadPolygonsOnlyDrawWarnings) {
    GeomSet empty(1);
    empty.setName(QStringLiteral("E"));
    ASSERT_EQ(importInto(empty, writeFile("h.geom", "KAVORO GEOMETRY3D\n"), false), "");
    EXPECT_EQ(infos(), QStringList{"0 nodes, 0 edges, and 0 polygons added to geometry set E."});

    GeomSet set(2);
    // Polygon 1 is a proper triangle and draws no warning. Polygon 2 has no edges. Polygon 3 runs
    // 1-2, 2-3, 3-4 and so ends at node 4 without returning to node 1.
    const QString file = writeFile("p.geom", "KAVORO GEOMETRY3D\nNODES\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 5 5 5\n"
                                             "EDGES\n1 1 2\n2 2 3\n3 3 1\n4 3 4\nPOLYS\n1 1 2 3\n2\n3 1 2 4\n");
    ASSERT_EQ(importInto(set, file, false), "");
    EXPECT_EQ(warnings(), (QStringList{"Geometric Polygon 2 is not valid.", "Geometry Polygon 2 is not planar.",
                                       "Geometry Polygon 2 is not convex.", "Geometric Polygon 3 is not valid.",
                                       "Geometry Polygon 3 is not planar.", "Geometry Polygon 3 is not convex."}));
    // The invalid polygons stay in the set; the import reports them and still succeeds.
    EXPECT_EQ(set.polyContainer().getSize(), 3u);
}

// A binary geometry file: magic number, dimension, then records.
class BinaryFile {
public:
    BinaryFile() : stream_(&bytes_, QIODevice::WriteOnly) {
        word(57755412);
        byte(3);
    }
    BinaryFile& byte(quint8 v) { return raw(&v, 1); }
    BinaryFile& word(quint32 v) {
        // Raw writes bypass the stream's own byte order, so the value is converted by hand. The
        // magic number 57755412 is 0x03714714 and goes out as 14 47 71 03, the same four bytes
        // that open the two-dimensional case below.
        v = qToLittleEndian(v);
        return raw(&v, 4);
    }
    BinaryFile& id(quint64 v) {
        v = qToLittleEndian(v);
        return raw(&v, 8);
    }
    BinaryFile& real(double v) {
        quint64 bits;
        // Copies the bit pattern so that the double takes the same little-endian path as an id,
        // infinity included.
        std::memcpy(&bits, &v, 8);
        return id(bits);
    }
    // Type byte 0, the id and three coordinates: 1+8+24 = 33 bytes. The extras and group slots
    // must follow, either from noBlock or written by hand.
    BinaryFile& node(quint64 k, double x) { return byte(0).id(k).real(x).real(0).real(0); }
    // Two zero counts, for the extras and then for the group slots. The unknown-type case writes a
    // count of 1 in place of the first.
    BinaryFile& noBlock() { return word(0).word(0); }
    // Returns by value, so the result of a chain begun on a temporary BinaryFile remains valid
    // after that temporary is gone.
    QByteArray bytes() const { return bytes_; }

private:
    BinaryFile& raw(const void* p, int n) {
        stream_.writeRawData(static_cast<const char*>(p), n);
        return *this;
    }
    // Must stay declared before the stream: members are initialised in this order, and the stream
    // is given this array's address.
    QByteArray bytes_;
    QDataStream stream_;
};

TEST_F(GeometryFile, BinaryRecordsSkipStrayTypesAndDamagedOnesFailWithLineZero) {
    struct Case {
        const char* what;
        QByteArray content;
        QString error;
        unsigned nodes;
    };
    const QByteArray twoNodes = BinaryFile().node(1, 0).noBlock().byte(7).node(2, 1).noBlock().bytes();
    const Case cases[] = {
        {"a stray type byte between records", twoNodes, "", 2},
        {"an edge to a missing node", BinaryFile().node(1, 0).noBlock().byte(1).id(1).id(1).id(3).noBlock().bytes(),
         "Unable to find node 3. at line 0 in file %F.", 1},
        {"a polygon of a missing edge", BinaryFile().byte(2).id(1).id(4).id(0).noBlock().bytes(),
         "Unable to find edge 4. at line 0 in file %F. at line 0 in file %F.", 0},
        {"an unknown extra type", BinaryFile().node(1, 0).word(1).byte(9).bytes(),
         "Unknown extra type 9 encountered at line 0 in file %F.", 1},
        {"a record cut short", BinaryFile().node(1, 0).noBlock().byte(0).id(2).bytes(),
         "Unexpected end of file at line 0 in file %F.", 1},
        {"a position that is not finite", BinaryFile().node(1, std::numeric_limits<double>::infinity()).bytes(),
         "Node 1 lies outside the range of coordinates. at line 0 in file %F.", 0},
        {"a two-dimensional file", QByteArray::fromHex("1447710302"), "Unable to read 2D file into 3D version.", 0},
    };
    for (const Case& c : cases) {
        const QString file = writeFile("b.geom", c.content);
        GeomSet set(1);
        QString expected = c.error;
        expected.replace("%F", file);
        EXPECT_EQ(importInto(set, file, true), expected) << c.what;
        EXPECT_EQ(set.nodeContainer().getSize(), c.nodes) << c.what;
    }
}

TEST_F(GeometryFile, BinaryExtrasKeepTheLowWordOfIntegersAndTextsAsUtf8) {
    GeomSet set(1);
    UDNode* a = set.createNode({0, 0, 0});
    // 0x100000005 is 4294967301; its low 32 bits are 5, the value expected back.
    a->setExtra(0)->setInt(qint64(0x100000005));
    a->setExtra(1)->setString(QStringLiteral("\u00e9"));
    a->setExtra(2)->setDVect3({1, 2, 3});
    ASSERT_EQ(exportTo(set, path("x.geom"), true, true), "");
    // The file object is local to the lambda, so it is closed before the import opens the same
    // path.
    const QByteArray bytes = [&] {
        QFile f(path("x.geom"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    // node record 1+8+24, extra count 4, int 1+8, string 1+2+2, vector as int 1+8, slots 4
    EXPECT_EQ(bytes.size(), 5 + 33 + 4 + 9 + 5 + 9 + 4);
    GeomSet back(2);
    ASSERT_EQ(importInto(back, path("x.geom"), false), "");
    const UDNode* b = back.getFirstNode();
    EXPECT_EQ(b->getExtra(0)->toInt(), 5);
    EXPECT_EQ(b->getExtra(1)->toQString(), "\u00e9");
    // A vector has no form of its own in the file: it is written as an integer and returns as 0.
    EXPECT_EQ(b->getExtra(2)->toInt(), 0);
}

TEST_F(GeometryFile, AnExportReplacesAFileWholeAndNeverWritesThroughALink) {
    Prism prism;
    // The target holds just the header, so a single byte written through the link would show in
    // the comparison that follows.
    const QString good = writeFile("good.geom", "KAVORO GEOMETRY3D\n");
    ASSERT_TRUE(QFile::link(good, path("link.geom")));
    EXPECT_EQ(exportTo(prism.set, path("link.geom"), false),
              path("link.geom") + " is a symbolic link: the file is not written through it.");
    EXPECT_EQ(readFile(good), "KAVORO GEOMETRY3D\n");

    ASSERT_EQ(exportTo(prism.set, good, false), "");
    EXPECT_TRUE(readFile(good).startsWith("KAVORO GEOMETRY3D\n; made by a test\nNODES\n"));
    // An import only reads: the file stays as it was.
    const QString before = readFile(good);
    GeomSet set(2);
    ASSERT_EQ(importInto(set, good, false), "");
    EXPECT_EQ(readFile(good), before);
}

} // namespace geometryfile_test
