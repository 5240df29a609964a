// The geometry container's files: the format from the suffix, imports that report what they
// added, STL read as text or binary with vertices merged and solids as groups, STL written as
// fans of triangles, and the geometry format through the same two operations.
#include "geometry/geometry.h"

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

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace geometrystl_test {

using kavoro::DVect;
using kavoro::RecordingOutput;
using kavoro3d::GeomSet;
using kavoro3d::Geometry;
using kavoro3d::IGeometry;
using kavoro3d::UDEdge;
using kavoro3d::UDNode;
using kavoro3d::UDPoly;

using Triangle = std::array<std::array<double, 3>, 3>;

// The corners of every polygon of the set, each polygon's list rotated to start at its least
// corner, sorted: two sets with the same facets compare equal whatever their order.
std::vector<std::vector<std::array<double, 3>>> facetsOf(const GeomSet& set) {
    std::vector<std::vector<std::array<double, 3>>> out;
    for (const UDPoly& p : set.polyContainer()) {
        std::vector<std::array<double, 3>> corners;
        for (unsigned i = 0; i < p.getNumberOfEdges(); ++i) {
            const DVect v = p.node(i)->getPosition();
            corners.push_back({v.x(), v.y(), v.z()});
        }
        // Rotating keeps the cyclic order, so a triangle listed from another corner compares equal
        // while one wound the other way does not: (b, c, a) becomes (a, b, c), but (a, c, b) stays
        // as it is.
        std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
        out.push_back(corners);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// The position in the list is the slot number, and a slot without a group below a used one shows
// as None. A thing in slots 0 and 2 reads "my part,None,extra"; one in no group gives an empty
// string.
QString groupsOf(const kavoro3d::ThingData& t) {
    QStringList out;
    for (unsigned i = 0; i < t.getGroupSize(); ++i) out << t.getGroupName(i);
    return out.join(',');
}

// Text STL of facets, each a loop of corners.
QByteArray textStl(const std::vector<std::vector<DVect>>& facets, const char* solid = "solid part") {
    // The caller passes the whole first line, keyword included, so a test can vary its case and
    // spacing. The closing endsolid carries no name.
    QByteArray out = QByteArray(solid) + "\n";
    for (const auto& f : facets) {
        out += "facet normal 0 0 1\n  outer loop\n";
        for (const DVect& v : f) out += QStringLiteral("    vertex %1 %2 %3\n").arg(v.x()).arg(v.y()).arg(v.z()).toLatin1();
        out += "  endloop\nendfacet\n";
    }
    return out + "endsolid\n";
}

// Binary STL of triangles, with a facet count that may claim more than there are.
QByteArray binaryStl(const std::vector<std::vector<DVect>>& facets, quint32 count, const QByteArray& header = {}) {
    // The header is cut or padded with zero bytes to exactly 80, since the reader finds the count
    // and the facets by offset alone.
    QByteArray out = header.leftJustified(80, '\0', true);
    QDataStream s(&out, QIODevice::Append);
    s.setByteOrder(QDataStream::LittleEndian);
    // QDataStream writes even a float as eight bytes unless told otherwise. Single precision gives
    // the 50 bytes of an STL record: 12 for the normal, 36 for three vertices and 2 for the
    // attribute.
    s.setFloatingPointPrecision(QDataStream::SinglePrecision);
    // The count is written as given, not taken from facets.size(), so a test can claim 40 facets
    // and supply two.
    s << count;
    for (const auto& f : facets) {
        s << 0.0f << 0.0f << 1.0f;
        for (const DVect& v : f) s << float(v.x()) << float(v.y()) << float(v.z());
        s << quint16(0);
    }
    return out;
}

// The twelve triangles of the unit cube's surface.
std::vector<std::vector<DVect>> cubeFacets() {
    const DVect c[8] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
    // Each face lists its corners counterclockwise as seen from outside, so both triangles cut
    // from it along the diagonal q0 to q2 face outwards. Corners 0, 3, 2, 1 of the bottom give a
    // normal of (0, 0, -1).
    const int quads[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
    std::vector<std::vector<DVect>> out;
    for (const auto& q : quads) {
        out.push_back({c[q[0]], c[q[1]], c[q[2]]});
        out.push_back({c[q[0]], c[q[2]], c[q[3]]});
    }
    return out;
}

// Fixture with one geometry, a ready set named S and wrappers for import and export. Each wrapper
// clears the recorded output first, so lastInfo and progressValues speak only of the latest
// operation.
class GeometryFiles : public moduletest::ConsoleTest {
protected:
    GeometryFiles() {
        // The plugin folder is registered before the first set is created and so before any file
        // is imported or exported.
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        set = geometry.create(QStringLiteral("S"), 0);
    }
    // Groups are cleared through a static call, so they are not tied to one fixture and would
    // otherwise carry over into the next test. The destructor body runs before the members are
    // destroyed, so the sets still exist at this point.
    ~GeometryFiles() override { kavoro3d::GroupObject::clearAll(); }

    // Returns the error text of the import, empty on success. Slot and format have defaults, so
    // most tests leave the format to the file's suffix.
    QString import(GeomSet* into, const QString& file, bool merge, const QString& group = QString(),
                   unsigned slot = 0, IGeometry::Format format = IGeometry::Auto) {
        output.clear();
        return geometry.importFromFile(into, file, format, group, slot, merge);
    }
    // An export can fail in two ways, by returning a text or by raising an exception. The prefix
    // "raised: " keeps them apart, so a test pins down which way was taken.
    QString exportSet(const GeomSet* from, const QString& file, bool binary, bool nodes = false, bool edges = false,
                      const QString& comment = QString(), IGeometry::Format format = IGeometry::Auto) {
        output.clear();
        try {
            return geometry.exportToFile(from, file, nullptr, format, binary, nodes, edges, comment);
        } catch (const kavoro::Exception& e) {
            return "raised: " + e.message();
        }
    }
    // An empty string means that nothing was reported since the last clear.
    QString lastInfo() const {
        const QStringList all = output.texts(RecordingOutput::Kind::Information);
        return all.isEmpty() ? QString() : all.last();
    }
    // The values come in the order reported, with the -1 that opens and the 101 that closes a run
    // included.
    std::vector<int> progressValues() const {
        std::vector<int> out;
        for (const auto& e : output.entries())
            if (e.kind == RecordingOutput::Kind::Progress) out.push_back(e.value);
        return out;
    }
    // A file that cannot be opened gives the same empty array as an empty file, so callers compare
    // with content they expect to be there.
    QByteArray bytesOf(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Members are built in this order and destroyed in reverse, so the group list and the proxy
    // exist before the geometry and outlive it.
    kavoro3d::GroupList groups;
    kavoro3d::SkevProxy proxy;
    Geometry geometry;
    // Comes from geometry.create and is not deleted by the fixture.
    GeomSet* set;
};

TEST_F(GeometryFiles, TheFormatComesFromTheSuffixInAnyCase) {
    // The cube's 12 triangles have 36 corners and 36 sides. Merging leaves 8 nodes, and as two
    // triangles share each side, 36 / 2 = 18 edges: the cube's 12 and one diagonal on each of 6
    // faces.
    const QString stl = writeFile("box.STL", textStl(cubeFacets()));
    EXPECT_EQ(import(set, stl, true), "");
    EXPECT_EQ(lastInfo(), "8 nodes, 18 edges, and 12 polygons added to geometry set S.");
    // The content does not matter here, as the suffix alone decides. A name without a dot has an
    // empty suffix, which leaves nothing before the full stop of the next message.
    EXPECT_EQ(import(set, writeFile("a.txt", "x"), true), "Cannot determine format from file extension txt.");
    EXPECT_EQ(import(set, writeFile("noext", "x"), true), "Cannot determine format from file extension .");
    EXPECT_EQ(import(set, path("none.stl"), true), "File " + path("none.stl") + " does not exist.");
    // An unknown suffix raises on export but is a returned text on import. DXF is a known format,
    // so its refusal on export is returned as well.
    EXPECT_EQ(exportSet(set, path("out.txt"), false), "raised: Cannot determine format from file extension txt.");
    EXPECT_EQ(exportSet(set, path("out.dxf"), false), "DXF format is not yet supported for export.");
    EXPECT_EQ(geometry.getFileFormatMasks(), (QStringList{"*.geom", "*.dxf", "*.stl"}));
    // The refused operations left the set as the first import filled it.
    EXPECT_EQ(set->polyContainer().getSize(), 12u);
}

TEST_F(GeometryFiles, StlWrittenAndReadBackWithMergingGivesTheSameTriangles) {
    GeomSet* prism = geometry.create(QStringLiteral("prism"), 0);
    UDPoly* base = prism->createPoly();
    for (const DVect& p : {DVect(0, 0, 0), DVect(2, 0, 0), DVect(0, 1.5, 0)})
        prism->addNodeToPoly(base, prism->createNode(p));
    prism->closePoly(base);
    // The triangle becomes a prism with two triangular ends and three quadrilateral sides, which
    // the writer turns into 2 + 3 * 2 = 8 triangles.
    prism->extrude(base, {0, 0, 3});
    // Each quadrilateral side P0 P1 P2 P3 is written as (P0, P1, P2) and (P0, P2, P3).
    std::vector<std::vector<std::array<double, 3>>> expected;
    for (const UDPoly& p : prism->polyContainer()) {
        // For a triangle the loop runs once, with k = 1. For a quadrilateral it runs for k = 1 and
        // k = 2, giving corners 0, 1, 2 and then 0, 2, 3.
        for (unsigned k = 1; k + 1 < p.getNumberOfEdges(); ++k) {
            // A scratch set for each triangle lets facetsOf bring the expected corners into the
            // same rotated form as the imported ones.
            GeomSet one(99);
            UDPoly* t = one.createPoly();
            for (unsigned i : {0u, k, k + 1}) one.addNodeToPoly(t, one.createNode(p.node(i)->getPosition()));
            one.closePoly(t);
            const auto f = facetsOf(one);
            expected.push_back(f.front());
        }
    }
    // facetsOf sorts its result, so the expected list has to be sorted too before the two can be
    // compared.
    std::sort(expected.begin(), expected.end());
    for (bool binary : {false, true}) {
        const QString file = path(binary ? "prism-b.stl" : "prism-t.stl");
        ASSERT_EQ(exportSet(prism, file, binary), "");
        GeomSet* back = geometry.create(binary ? "binary" : "text", 0);
        ASSERT_EQ(import(back, file, true), "");
        // The prism's 9 edges and one diagonal on each of its three sides make 12.
        EXPECT_EQ(lastInfo(), "6 nodes, 12 edges, and 8 polygons added to geometry set " + back->getName() + ".");
        // Exact comparison works because coordinates such as 1.5, 2 and 3 survive both single
        // precision and the decimal text unchanged.
        EXPECT_EQ(facetsOf(*back), expected) << (binary ? "binary" : "text");
        EXPECT_TRUE(output.progressBalanced());
    }
    // 80 bytes of header and 4 of count come before the eight records of 50 bytes, so the file has
    // 484.
    EXPECT_EQ(bytesOf(path("prism-b.stl")).size(), 84 + 50 * 8);
}

TEST_F(GeometryFiles, MergingSharesNodesAndEdgesOfNeighbouringFacets) {
    // Two halves of a unit square that meet on the diagonal from (0, 0, 0) to (1, 1, 0). Merged,
    // their 6 corners become 4 nodes and their 6 sides 5 edges; unmerged, both counts stay at 6.
    const std::vector<std::vector<DVect>> two = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
    struct Case {
        QByteArray content;
        bool merge;
        const char* report;
    };
    // The facet with three equal corners keeps 3 nodes even with merging on, so corners of one
    // facet are not merged with each other. The facet with four vertices stays one polygon of four
    // edges. With a claimed count of 40, reading stops where the data ends, after two facets,
    // without an error.
    const Case cases[] = {
        {textStl(two), true, "4 nodes, 5 edges, and 2 polygons added to geometry set %1."},
        {textStl(two), false, "6 nodes, 6 edges, and 2 polygons added to geometry set %1."},
        {binaryStl(two, 2), true, "4 nodes, 5 edges, and 2 polygons added to geometry set %1."},
        {binaryStl(two, 2), false, "6 nodes, 6 edges, and 2 polygons added to geometry set %1."},
        {binaryStl(two, 40), true, "4 nodes, 5 edges, and 2 polygons added to geometry set %1."}, // count too big
        {textStl({{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}}), true, "3 nodes, 3 edges, and 1 polygons added to geometry set %1."},
        {QByteArray(), true, "0 nodes, 0 edges, and 0 polygons added to geometry set %1."}, // empty: binary, nothing
        {textStl({{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}), true,
         "4 nodes, 4 edges, and 1 polygons added to geometry set %1."},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Each case gets a new set, as nodes left by an earlier case could be merged with and
        // would change the counts. The name is left empty here and read back through getName.
        GeomSet* into = geometry.create(QString(), 0);
        const QString file = writeFile(QStringLiteral("m%1.stl").arg(i++), c.content);
        // The index was already raised while the file was named, so messages number the cases from
        // 1.
        EXPECT_EQ(import(into, file, c.merge), "") << i;
        EXPECT_EQ(lastInfo(), QString::fromLatin1(c.report).arg(into->getName())) << i;
    }
}

// A binary facet with an infinite or not-a-number vertex ends the import after the facets before it.
TEST_F(GeometryFiles, BinaryFacetsWithVerticesNotFiniteAreRefused) {
    const double bad[] = {HUGE_VAL, -HUGE_VAL, std::nan("")};
    int i = 0;
    for (const double v : bad)
        for (int corner = 0; corner < 3; ++corner) {
            SCOPED_TRACE(testing::Message() << v << " at corner " << corner);
            std::vector<std::vector<DVect>> facets = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}, {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}}};
            // Using the corner as the coordinate index too puts the bad value in x of the first, y
            // of the second and z of the third vertex. Three files per value thus cover every
            // corner and every axis.
            facets[1][corner][corner] = v;
            GeomSet* into = geometry.create(QString(), 0);
            const QString file = writeFile(QStringLiteral("n%1.stl").arg(i++), binaryStl(facets, 2));
            // Facets are numbered from 1 in the message, so index 1 is facet 2.
            EXPECT_EQ(import(into, file, true),
                      "STL file " + file + " holds a vertex that is not a finite number in facet 2.");
            EXPECT_EQ(into->polyContainer().getSize(), 1u);
            // A search with a huge radius must still find the polygon that was kept, so nothing of
            // the refused facet may disturb it.
            EXPECT_EQ(into->findClosestPoly({0.5, 0.2, 5}, 1e300), into->getFirstPoly());
        }
}

TEST_F(GeometryFiles, SolidsNameGroupsAndTheCallersGroupGoesToNewNodesAndEdgesOfTextFilesOnly) {
    const std::vector<std::vector<DVect>> one = {{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}}};
    // The keyword is accepted in capitals, and the runs of blanks in the name shrink to one. The
    // caller's group goes to slot 2.
    ASSERT_EQ(import(set, writeFile("g.stl", textStl(one, "SOLID   my    part")), false, "extra", 2), "");
    const UDPoly* poly = set->getFirstPoly();
    // A polygon takes only the name of its solid. Nodes and edges carry that name in slot 0 and
    // the caller's group in slot 2, with slot 1 between them unused.
    EXPECT_EQ(groupsOf(*poly), "my part");
    EXPECT_EQ(groupsOf(*set->getFirstNode()), "my part,None,extra");
    EXPECT_EQ(groupsOf(*set->getFirstEdge()), "my part,None,extra");

    GeomSet* unnamed = geometry.create(QStringLiteral("U"), 0);
    // A solid named None assigns no group: the polygon stays without one, and the node has only
    // the caller's group in slot 1.
    ASSERT_EQ(import(unnamed, writeFile("n.stl", textStl(one, "solid None")), false, "extra", 1), "");
    EXPECT_EQ(groupsOf(*unnamed->getFirstPoly()), "");
    EXPECT_EQ(groupsOf(*unnamed->getFirstNode()), "None,extra");

    GeomSet* binary = geometry.create(QStringLiteral("B"), 0);
    // The header text of a binary file is not taken as a solid's name, and the caller's group is
    // not applied either.
    ASSERT_EQ(import(binary, writeFile("b.stl", binaryStl(one, 1, "binary header")), false, "extra", 1), "");
    EXPECT_EQ(groupsOf(*binary->getFirstNode()), "");
    EXPECT_EQ(groupsOf(*binary->getFirstPoly()), "");
}

TEST_F(GeometryFiles, DamagedTextStlNamesFileAndLineAndKeepsTheFacetsBeforeIt) {
    const QByteArray good = "solid s\nFACET normal 0 0 1\nOUTER LOOP\nVERTEX 0 0 0\nVERTEX 1 0 0\nVERTEX 1 1 0 7\n"
                            "ENDLOOP\nENDFACET\n";
    struct Case {
        QByteArray tail;
        const char* error; // the line is counted from the start of the file
        unsigned polys;
    };
    const Case cases[] = {
        {"solid t\n", "multiple solid before endsolid) on line 9.", 1},
        {"endsolid\nendsolid\n", "endsolid before solid) on line 10.", 1},
        {"endsolid\nfacet\n", "facet before solid) on line 10.", 1},
        {"facet\nfacet\n", "multiple facet before endfacet) on line 10.", 1},
        {"facet\nouter loop\nendfacet\n", "endfacet during loop) on line 11.", 1},
        {"endfacet\n", "endfacet before facet) on line 9.", 1},
        {"outer loop\n", "loop before facet) on line 9.", 1},
        {"facet\nouter loop\nouter loop\n", "multiple loop before endloop) on line 11.", 1},
        {"endloop\n", "endloop before loop) on line 9.", 1},
        {"facet\nouter loop\nvertex 0 0 0\nvertex\t1 0 0\nvertex 1 1 0\nendloop\n", "too few vertices) on line 14.", 1},
        {"vertex 0 0 0\n", "vertex before loop) on line 9.", 1},
        {"facet\nouter loop\nvertex 0 0\n", "not enough tokens) on line 11.", 1},
        {"facet\nouter loop\nvertex 0 0 x\n", "floating point format error) on line 11.", 1},
        {"facet\nouter loop\nvertex 0 1e300 0\n", "floating point format error) on line 11.", 1},
        {"facet\nouter loop\nvertex inf 0 0\n", "floating point format error) on line 11.", 1},
        {"facet\nouter loop\nvertex 0 0 -nan\n", "floating point format error) on line 11.", 1},
        // A file cut short inside a facet: inside its loop, or before the loop.
        {"\n\nfacet\nouter loop\nvertex 0 0 5\nvertex 1 0 5\n", "end of file inside facet) on line 14.", 1},
        {"facet\n", "end of file inside facet) on line 9.", 1},
    };
    int i = 0;
    for (const Case& c : cases) {
        GeomSet* into = geometry.create(QString(), 0);
        const QString file = writeFile(QStringLiteral("d%1.stl").arg(i++), good + c.tail);
        // Merging is on, but the set is new for each case, so the counts below depend on this file
        // alone.
        const QString error = import(into, file, true);
        if (c.error)
            EXPECT_EQ(error, "STL Formatting error in file " + file + " (" + c.error) << c.tail.constData();
        else
            EXPECT_EQ(error, "");
        // The facet under construction adds nothing, not even nodes: the tail cut short after two
        // vertices still reports 3 nodes, those of the good facet.
        EXPECT_EQ(into->polyContainer().getSize(), c.polys) << c.tail.constData();
        // What was added is reported before the error.
        EXPECT_EQ(lastInfo(), "3 nodes, 3 edges, and 1 polygons added to geometry set " + into->getName() + ".");
        // Progress must balance when an import stops on an error as well, not only when it
        // completes.
        EXPECT_TRUE(output.progressBalanced());
    }
}

TEST_F(GeometryFiles, TheTextWriterWritesFixedWidthNumbersAndSkipsInvalidPolygons) {
    UDNode* a = set->createNode({0, 0, 0});
    UDNode* b = set->createNode({1, 0, 0});
    UDNode* c = set->createNode({0, -0.5, 0});
    UDPoly* t = set->createPoly();
    for (UDEdge* e : {set->createEdge(a, b), set->createEdge(b, c), set->createEdge(c, a)}) t->addEdge(e, true);
    // The expected text lists the corners from a onwards, so it holds only if the polygon starts
    // there.
    ASSERT_EQ(t->node(0), a);
    UDPoly* open = set->createPoly(); // two edges, not closed
    set->addNodeToPoly(open, set->createNode({5, 5, 5}));
    set->addNodeToPoly(open, set->createNode({6, 5, 5}));
    set->addNodeToPoly(open, set->createNode({6, 6, 5}));
    // The corners run clockwise seen from above: (1, 0, 0) x (-1, -0.5, 0) = (0, 0, -0.5), scaled
    // to a length of 1. Each number fills 13 characters, with a blank where a minus sign would
    // stand.
    const QString n = QStringLiteral(" 0.000000e+00  0.000000e+00 -1.000000e+00");
    ASSERT_EQ(exportSet(set, path("t.stl"), false), "");
    EXPECT_EQ(QString::fromLatin1(bytesOf(path("t.stl"))),
              "solid S\nfacet normal " + n +
                  "\n  outer loop\n"
                  "    vertex  0.000000e+00  0.000000e+00  0.000000e+00\n"
                  "    vertex  1.000000e+00  0.000000e+00  0.000000e+00\n"
                  "    vertex  0.000000e+00 -5.000000e-01  0.000000e+00\n"
                  "  endloop\nendfacet\nendsolid S\n");
    ASSERT_EQ(exportSet(set, path("t.stl"), true), "");
    const QByteArray binary = bytesOf(path("t.stl"));
    // Only the closed triangle makes a record. The count at offset 80 must leave out the open
    // polygon as well, or it would promise more records than follow.
    ASSERT_EQ(binary.size(), 84 + 50);
    EXPECT_EQ(qFromLittleEndian<quint32>(binary.constData() + 80), 1u);
    // The text is cut to 79 characters before padding to 80, so the header always ends in at least
    // one zero byte.
    const QByteArray header = kavoro::build("Generated by %1 %2 :::", ident.getName(), ident.getVersionString())
                                  .toLatin1()
                                  .left(79)
                                  .leftJustified(80, '\0');
    EXPECT_EQ(binary.left(80), header);
    float y3 = 0;
    // Offset of the third vertex's y: 84 bytes before the record, 12 for the normal and 24 for two
    // vertices, then 4 for the x. That is the -0.5 of node c.
    const quint32 bits = qFromLittleEndian<quint32>(binary.constData() + 84 + 36 + 4);
    // The bits are read as an integer to settle the byte order, then copied into a float, as a
    // pointer cast would break the aliasing rules.
    std::memcpy(&y3, &bits, 4);
    EXPECT_EQ(y3, -0.5f);
}

TEST_F(GeometryFiles, StlExportRefusesWhatItCannotHoldBeforeTouchingTheFile) {
    // The file holds known content, so that the last check can show that none of the refused
    // exports truncated or replaced it.
    const QString file = writeFile("keep.stl", "good");
    EXPECT_EQ(exportSet(set, file, false, true), "raised: The STL format does not support exporting free nodes.");
    EXPECT_EQ(exportSet(set, file, false, false, true), "raised: The STL format does not support exporting free edges.");
    EXPECT_EQ(exportSet(set, file, false, false, false, "c"),
              "raised: The STL format does not support exporting with a comment field.");
    ASSERT_TRUE(QFile::link(file, path("link.stl")));
    EXPECT_EQ(exportSet(set, path("link.stl"), true),
              "raised: " + path("link.stl") + " is a symbolic link: the file is not written through it.");
    // Read after all four refusals, the one through the link included, since writing through the
    // link would have changed this file.
    EXPECT_EQ(bytesOf(file), "good");
}

TEST_F(GeometryFiles, WritersReportProgressPerPolygon) {
    for (int i = 0; i < 4; ++i) {
        UDPoly* p = set->createPoly();
        for (const DVect& v : {DVect(i, 0, 0), DVect(i + 1, 0, 0), DVect(i, 1, 0)}) set->addNodeToPoly(p, set->createNode(v));
        set->closePoly(p);
    }
    ASSERT_EQ(exportSet(set, path("p.stl"), false), "");
    // Text is written in one pass: polygon i of 4 reports 100 * i / 4, so 0, 25, 50 and 75 between
    // the opening -1 and the closing 101.
    EXPECT_EQ(progressValues(), (std::vector<int>{-1, 0, 25, 50, 75, 101}));
    ASSERT_EQ(exportSet(set, path("p.stl"), true), "");
    // The binary export reports twice as many steps as there are polygons: 100 * i / 8 for i from
    // 0 to 7, cut to whole numbers, so 12.5 becomes 12 and 37.5 becomes 37.
    EXPECT_EQ(progressValues(), (std::vector<int>{-1, 0, 12, 25, 37, 50, 62, 75, 87, 101}));
}

TEST_F(GeometryFiles, GeometryFilesGoThroughTheSameOperationsWithTheImportGroup) {
    UDPoly* p = set->createPoly();
    for (const DVect& v : {DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0)}) set->addNodeToPoly(p, set->createNode(v));
    set->closePoly(p);
    set->createNode({7, 7, 7}); // free: written only with the nodes flag
    for (bool binary : {false, true}) {
        const QString file = path(binary ? "s.bin.geom" : "s.geom");
        // This format takes a comment, which the STL export refuses.
        ASSERT_EQ(exportSet(set, file, binary, false, false, "note"), "");
        EXPECT_EQ(lastInfo(), "3 nodes, 3 edges, and 1 polygons exported to file.");
        GeomSet* into = geometry.create(QString(), 0);
        // The import is not told whether the file is text or binary, so the reader has to find
        // that out from the file.
        ASSERT_EQ(import(into, file, false, "imp", 1), "");
        EXPECT_EQ(lastInfo(), "3 nodes, 3 edges, and 1 polygons added to geometry set " + into->getName() + ".");
        // Here the caller's group reaches nodes, edges and polygons in both forms, while an STL
        // import leaves polygons out.
        EXPECT_TRUE(into->getFirstNode()->isInGroup(QStringLiteral("imp"), 1));
        EXPECT_TRUE(into->getFirstEdge()->isInGroup(QStringLiteral("imp"), 1));
        EXPECT_TRUE(into->getFirstPoly()->isInGroup(QStringLiteral("imp"), 1));
    }
    // With the nodes flag the free node is counted as well, so 3 becomes 4.
    ASSERT_EQ(exportSet(set, path("all.geom"), false, true), "");
    EXPECT_EQ(lastInfo(), "4 nodes, 3 edges, and 1 polygons exported to file.");
    // A drawing goes to the DXF reader: one with nothing but the end marker adds nothing.
    EXPECT_EQ(import(set, writeFile("d.dxf", "0\nEOF\n"), false), "");
    EXPECT_EQ(lastInfo(), "0 nodes, 0 edges, and 0 polygons added to geometry set " + set->getName() + ".");
}

} // namespace geometrystl_test
