// Reading DXF files into layers of triangles, quadrilaterals and lines, and the facets of a
// layer.  Fixtures are small DXF texts written by the tests; expected elements and line
// numbers are read off the fixture by hand (a group is two lines: code, then value).

#include "geometry/dxfdata.h"
#include "geometry/dxfreader.h"
#include "geometry/surfaceset.h"

#include "recordingoutput.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cfloat>
#include <climits>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace dxf_test {

using kavoro::DVect;
using kavoro::RecordingOutput;
using voduzavavedur::DXFData;
using voduzavavedur::DXFLayer;
using voduzavavedur::DXFReader;
using voduzavavedur::DXFTransform;
using voduzavavedur::SurfaceSet;

using Groups = std::vector<std::pair<int, QString>>;

// Groups as a DXF writer lays them out: codes right-aligned in three columns.
QString text(const Groups& groups) {
    QString out;
    for (const auto& [code, value] : groups) out += QStringLiteral("%1\n%2\n").arg(code, 3).arg(value);
    return out;
}

// A file with one ENTITIES section holding the given groups, ended properly.
QString entitiesFile(const Groups& body) {
    Groups all{{0, "SECTION"}, {2, "ENTITIES"}};
    all.insert(all.end(), body.begin(), body.end());
    all.push_back({0, "ENDSEC"});
    all.push_back({0, "EOF"});
    return text(all);
}

Groups face(const QString& layer, std::vector<DVect> corners) {
    Groups g{{0, "3DFACE"}};
    if (!layer.isEmpty()) g.push_back({8, layer});
    for (std::size_t i = 0; i < corners.size(); ++i)
        for (int k = 0; k < 3; ++k)
            g.push_back({10 * (k + 1) + static_cast<int>(i), QString::number(corners[i][static_cast<std::size_t>(k)])});
    return g;
}

Groups vertex(const DVect& p, int flags = -1) {
    Groups g{{0, "VERTEX"}, {10, QString::number(p.x())}, {20, QString::number(p.y())}, {30, QString::number(p.z())}};
    if (flags >= 0) g.push_back({70, QString::number(flags)});
    return g;
}

Groups faceRecord(int i1, int i2, int i3, int i4) {
    Groups g{{0, "VERTEX"}, {70, "128"}, {71, QString::number(i1)}, {72, QString::number(i2)}, {73, QString::number(i3)}};
    if (i4 != 0) g.push_back({74, QString::number(i4)});
    return g;
}

Groups join(std::initializer_list<Groups> parts) {
    Groups all;
    for (const Groups& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

QStringList layerNames(const DXFData& data) {
    QStringList names;
    for (const DXFLayer* layer : data.layers) names << layer->name;
    return names;
}

class DxfRead : public ::testing::Test {
protected:
    // Writes the content to a file and reads it the way the solver does.
    bool read(const QByteArray& content) {
        path = dir.filePath(QStringLiteral("drawing.dxf"));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
        file.write(content);
        file.close();
        data.fileName = path;
        DXFReader reader;
        return data.read(&out, &reader);
    }
    bool read(const QString& content) { return read(content.toLatin1()); }

    const DXFLayer& layer(const QString& name) const {
        static const DXFLayer none;
        for (const DXFLayer* l : data.layers)
            if (l->name == name) return *l;
        ADD_FAILURE() << "no layer " << name.toStdString();
        return none;
    }

    QTemporaryDir dir;
    QString path;
    DXFData data;
    RecordingOutput out;
};

void expectTriangle(const voduzavavedur::DXFTriangle& t, const DVect& a, const DVect& b, const DVect& c) {
    EXPECT_EQ(t.p1, a);
    EXPECT_EQ(t.p2, b);
    EXPECT_EQ(t.p3, c);
}

void expectQuad(const voduzavavedur::DXFQuad& q, const DVect& a, const DVect& b, const DVect& c, const DVect& d) {
    EXPECT_EQ(q.p1, a);
    EXPECT_EQ(q.p2, b);
    EXPECT_EQ(q.p3, c);
    EXPECT_EQ(q.p4, d);
}

// ---------------------------------------------------------------- entities

TEST_F(DxfRead, FacesLandOnTheirLayersAsTrianglesOrQuads) {
    const DVect a(0, 0, 0), b(4, 0, 0), c(4, 3, 0), d(0, 3, 1);
    Groups lowerCase = face("roof", {a, b, c});
    lowerCase[0].second = "3dface";  // names are compared in upper case
    ASSERT_TRUE(read(entitiesFile(join({
        lowerCase,                        // no fourth corner: a triangle
        face("Wall", {a, b, c, c}),       // fourth corner repeats the third: a triangle
        face("", {a, b, c, d}),           // no layer named yet: stays on the current one, WALL
        face("ROOF", {a, b, c, d}),
    }))));

    EXPECT_EQ(layerNames(data), QStringList({"ROOF", "WALL"}));
    const DXFLayer& roof = layer("ROOF");
    ASSERT_EQ(roof.triangles.size(), 1);
    expectTriangle(roof.triangles[0], a, b, c);
    ASSERT_EQ(roof.quads.size(), 1);
    expectQuad(roof.quads[0], a, b, c, d);
    const DXFLayer& wall = layer("WALL");
    EXPECT_EQ(wall.triangles.size(), 1);
    EXPECT_EQ(wall.quads.size(), 1);
    EXPECT_TRUE(data.errors.isEmpty());
}

TEST_F(DxfRead, ElementsBeforeAnyLayerGoToTheDefaultLayerListedLast) {
    ASSERT_TRUE(read(entitiesFile(join({
        face("", {DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0)}),
        face("A", {DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0)}),
        // A layer named by a polyline without vertices stays listed though it holds nothing;
        // the layer of a skipped entity is never named.
        {{0, "POLYLINE"}, {8, "NAMED"}, {70, "0"}, {0, "SEQEND"}, {0, "CIRCLE"}, {8, "C"}, {40, "1"}},
    }))));
    EXPECT_EQ(layerNames(data), QStringList({"A", "NAMED", "<NoLayer>"}));
    EXPECT_TRUE(data.layers[1]->isEmpty());
    EXPECT_EQ(data.defaultLayer, data.layers.last());
    EXPECT_EQ(data.layers.last()->triangles.size(), 1);
}

TEST_F(DxfRead, LinesArePlainOrSweptAlongTheirExtrusion) {
    ASSERT_TRUE(read(entitiesFile({
        {0, "LINE"}, {8, "L"}, {10, "1"}, {20, "2"}, {30, "3"}, {11, "4"}, {21, "5"}, {31, "6"},
        {0, "LINE"}, {10, "1"}, {20, "2"}, {11, "4"}, {21, "5"}, {230, "5"},
        {0, "LINE"}, {10, "0"}, {11, "1"}, {210, "1"}, {220, "2"}, {230, "0"},
    })));
    const DXFLayer& l = layer("L");
    ASSERT_EQ(l.lines.size(), 1);
    EXPECT_EQ(l.lines[0], QVector<DVect>({DVect(1, 2, 3), DVect(4, 5, 6)}));
    ASSERT_EQ(l.quads.size(), 2);
    // Only 230 given: the sweep is (0, 0, 5), so the quadrilateral rises 5 in z.
    expectQuad(l.quads[0], DVect(1, 2, 0), DVect(4, 5, 0), DVect(4, 5, 5), DVect(1, 2, 5));
    expectQuad(l.quads[1], DVect(0, 0, 0), DVect(1, 0, 0), DVect(2, 2, 0), DVect(1, 2, 0));
}

TEST_F(DxfRead, PolylinesOpenClosedAndExtruded) {
    const DVect p0(0, 0, 1), p1(2, 0, 1), p2(2, 2, 1);
    ASSERT_TRUE(read(entitiesFile(join({
        {{0, "POLYLINE"}, {8, "CLOSED"}, {66, "1"}, {70, "1"}},
        vertex(p0), {{8, "OTHER"}},  // a vertex's layer group is passed over
        vertex(p1), vertex(p2), {{0, "SEQEND"}},
        {{0, "POLYLINE"}, {8, "OPEN"}, {70, "0"}}, vertex(p0), vertex(p1), {{0, "SEQEND"}},
        {{0, "POLYLINE"}, {8, "SWEPT"}, {70, "1"}, {230, "2"}}, vertex(p0), vertex(p1), vertex(p2), {{0, "SEQEND"}},
    }))));
    EXPECT_EQ(layerNames(data), QStringList({"CLOSED", "OPEN", "SWEPT"}));
    ASSERT_EQ(layer("CLOSED").lines.size(), 1);
    EXPECT_EQ(layer("CLOSED").lines[0], QVector<DVect>({p0, p1, p2, p0}));
    ASSERT_EQ(layer("OPEN").lines.size(), 1);
    EXPECT_EQ(layer("OPEN").lines[0], QVector<DVect>({p0, p1}));
    // Extruded: one quadrilateral per segment, no closing one and no line.
    const DXFLayer& swept = layer("SWEPT");
    EXPECT_TRUE(swept.lines.isEmpty());
    ASSERT_EQ(swept.quads.size(), 2);
    const DVect up(0, 0, 2);
    expectQuad(swept.quads[0], p0, p0 + up, p1 + up, p1);
    expectQuad(swept.quads[1], p1, p1 + up, p2 + up, p2);
}

TEST_F(DxfRead, PolygonMeshBecomesItsCells) {
    // A 3 × 4 mesh: vertex (r, j) at (j, r, r·j), so no cell collapses.
    Groups mesh{{0, "POLYLINE"}, {8, "MESH"}, {70, "16"}, {71, "3"}, {72, "4"}};
    for (int r = 0; r < 3; ++r)
        for (int j = 0; j < 4; ++j) mesh = join({mesh, vertex(DVect(j, r, r * j), 64)});
    mesh.push_back({0, "SEQEND"});
    // Sizes before the flags are passed over, so this mesh has none and yields nothing.
    Groups sizesFirst{{0, "POLYLINE"}, {8, "MESH"}, {71, "2"}, {72, "2"}, {70, "16"}};
    for (int k = 0; k < 4; ++k) sizesFirst = join({sizesFirst, vertex(DVect(k, k, 0), 64)});
    sizesFirst.push_back({0, "SEQEND"});

    ASSERT_TRUE(read(entitiesFile(join({mesh, sizesFirst}))));
    const DXFLayer& l = layer("MESH");
    ASSERT_EQ(l.quads.size(), 6);
    EXPECT_TRUE(l.triangles.isEmpty());
    EXPECT_TRUE(l.lines.isEmpty());
    // Cell (0, 0): A = (0,0), B = (1,0), C = (1,1), D = (0,1) in (row, column).
    expectQuad(l.quads[0], DVect(0, 0, 0), DVect(0, 1, 0), DVect(1, 1, 1), DVect(1, 0, 0));
    // Cell (1, 2), the last: rows 1–2, columns 2–3.
    expectQuad(l.quads[5], DVect(2, 1, 2), DVect(2, 2, 4), DVect(3, 2, 6), DVect(3, 1, 3));
}

TEST_F(DxfRead, PolyfaceMeshFacesByIndex) {
    const DVect v1(0, 0, 0), v2(1, 0, 0), v3(1, 1, 0), v4(0, 1, 0);
    const Groups file = join({
        {{0, "POLYLINE"}, {8, "PF"}, {70, "64"}, {71, "4"}, {72, "5"}},
        vertex(v1, 192), vertex(v2, 192), vertex(v3, 192), vertex(v4, 192),
        faceRecord(1, 2, 3, 0),    // triangle
        faceRecord(1, -2, 3, -4),  // invisible edges: still the triangle 1 2 3
        faceRecord(1, 2, 3, 4),    // quadrilateral
        faceRecord(1, 2, 0, 0),    // a zero among the first three: reported, skipped
        faceRecord(1, 2, 9, 0),    // beyond the four vertices: ignored
        {{0, "SEQEND"}},
    });
    ASSERT_TRUE(read(entitiesFile(file)));
    const DXFLayer& l = layer("PF");
    ASSERT_EQ(l.triangles.size(), 2);
    expectTriangle(l.triangles[0], v1, v2, v3);
    expectTriangle(l.triangles[1], v1, v2, v3);
    ASSERT_EQ(l.quads.size(), 1);
    expectQuad(l.quads[0], v1, v2, v3, v4);
    // Before the bad record stand 2 section groups, 5 polyline groups, 4 vertices of 5 groups
    // and face records of 5, 6 and 6 groups: 44 groups, so its VERTEX value is line 2 · 45.
    EXPECT_EQ(data.warnings, QStringList({"Polyface: Bad face indices at line 90"}));
}

TEST_F(DxfRead, LightweightPolylines) {
    ASSERT_TRUE(read(entitiesFile({
        {0, "LWPOLYLINE"}, {8, "LW"}, {90, "3"}, {70, "1"}, {38, "4"},
        {10, "0"}, {20, "0"}, {10, "2"}, {20, "0"}, {10, "2"}, {20, "2"},
        // No elevation group: back at z = 0.  An x without its y is lost.
        {0, "LWPOLYLINE"}, {70, "0"}, {10, "5"}, {20, "6"}, {10, "7"},
        {0, "LWPOLYLINE"}, {70, "1"},
        {0, "LWPOLYLINE"}, {8, "LWX"}, {38, "1"}, {10, "0"}, {20, "0"}, {10, "3"}, {20, "0"}, {10, "3"}, {20, "4"},
        {210, "0"}, {220, "0"}, {230, "2"},
    })));
    const DXFLayer& lw = layer("LW");
    ASSERT_EQ(lw.lines.size(), 3);
    EXPECT_EQ(lw.lines[0], QVector<DVect>({DVect(0, 0, 4), DVect(2, 0, 4), DVect(2, 2, 4), DVect(0, 0, 4)}));
    EXPECT_EQ(lw.lines[1], QVector<DVect>({DVect(5, 6, 0)}));
    EXPECT_TRUE(lw.lines[2].isEmpty());  // no points: an empty line, even though closed
    const DXFLayer& swept = layer("LWX");
    EXPECT_TRUE(swept.lines.isEmpty());
    ASSERT_EQ(swept.quads.size(), 2);
    expectQuad(swept.quads[0], DVect(0, 0, 1), DVect(3, 0, 1), DVect(3, 0, 3), DVect(0, 0, 3));
    expectQuad(swept.quads[1], DVect(3, 0, 1), DVect(3, 4, 1), DVect(3, 4, 3), DVect(3, 0, 3));
}

TEST_F(DxfRead, OnlyTheEntitiesSectionIsReadAndOtherKindsAreReported) {
    const QString file = text(join({
        {{999, "written by hand"}, {0, "SECTION"}, {2, "HEADER"}, {9, "$VERSION"}, {1, "R12"}, {0, "ENDSEC"}},
        // A block named like the section: its face must not be read.
        {{0, "SECTION"}, {2, "BLOCKS"}, {0, "BLOCK"}, {2, "ENTITIES"}, {8, "0"}},      // groups 7–11
        face("INBLOCK", {DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0)}),            // 12–22
        {{0, "ENDBLK"}, {0, "ENDSEC"}},                                                 // 23–24
        {{0, "SECTION"}, {2, "ENTITIES"}},                                              // 25–26
        {{0, "CIRCLE"}, {8, "C"}, {40, "1"}},                 // group 27: its name is line 54
        {{0, "INSERT"}, {2, "B1"}},                           // group 30: line 60
        face("REAL", {DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0)}),
        {{0, "CIRCLE"}, {40, "2"}},
        {{0, "ENDSEC"}, {0, "EOF"}},
    }));
    ASSERT_TRUE(read(file));
    EXPECT_EQ(layerNames(data), QStringList({"REAL"}));
    EXPECT_EQ(layer("REAL").triangles.size(), 1);
    EXPECT_EQ(data.warnings, QStringList({"Skipped 2 CIRCLE entities, the first at line 54: they are not read",
                                          "Skipped 1 INSERT entity at line 60: it is not read"}));
    // The user sees them with the file's path.
    ASSERT_EQ(out.texts(RecordingOutput::Kind::Warning).size(), 2);
    EXPECT_TRUE(out.texts(RecordingOutput::Kind::Warning)[0].startsWith(QFileInfo(path).absoluteFilePath() + ": "));
}

TEST_F(DxfRead, PolylineCutShortByTheSectionEndKeepsItsVertices) {
    const QString file = text(join({
        {{0, "SECTION"}, {2, "ENTITIES"}, {0, "POLYLINE"}, {8, "P"}, {70, "1"}},  // POLYLINE: line 6
        vertex(DVect(0, 0, 0)), vertex(DVect(1, 0, 0)),
        {{0, "ENDSEC"}, {0, "EOF"}},                                            // ENDSEC: group 14, line 28
    }));
    ASSERT_TRUE(read(file));
    EXPECT_EQ(layer("P").lines[0], QVector<DVect>({DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 0, 0)}));
    EXPECT_EQ(data.warnings, QStringList({"POLYLINE of line 6 has no SEQEND before line 28"}));
}

// ---------------------------------------------------------------- layout and ending

TEST_F(DxfRead, FilesEndingWithEofAreReadWhateverTheirLayout) {
    const QString oneFace = entitiesFile(face("F", {DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0)}));
    QString leftAligned = oneFace;
    leftAligned.replace(QStringLiteral("  "), QString());
    QString crlf = oneFace;
    crlf.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
    QString blankLines = oneFace;
    blankLines.replace(QStringLiteral("  0\n"), QStringLiteral("\n\n  0\n"));
    const struct {
        const char* name;
        QString content;
        int triangles;
    } cases[] = {
        {"only EOF", "0\nEOF\n", 0},
        {"right-aligned codes", oneFace, 1},
        {"left-aligned codes", leftAligned, 1},
        {"CR LF line ends", crlf, 1},
        {"empty lines before codes", blankLines, 1},
        {"no line end after EOF", oneFace.chopped(1), 1},
        {"EOF without the ENDSEC", text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "EOF"}}), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(read(c.content));
        EXPECT_TRUE(data.errors.isEmpty()) << data.errors.join("; ").toStdString();
        int triangles = 0;
        for (const DXFLayer* l : data.layers) triangles += static_cast<int>(l->triangles.size());
        EXPECT_EQ(triangles, c.triangles);
    }
}

TEST_F(DxfRead, BrokenFilesFailNamingTheLine) {
    // Lines 1–14: the section start, a first face (groups 3–6) and the start of a second face
    // whose name is line 14.
    const QString head =
        text({{0, "SECTION"}, {2, "ENTITIES"}, {0, "3DFACE"}, {10, "0"}, {11, "1"}, {21, "1"}, {0, "3DFACE"}});
    const struct {
        const char* name;
        QString tail;
        QString error;
        int triangles;  // kept from before the failure
    } cases[] = {
        {"bad group code", " 1O\n2.0\n", "getGroup: bad code at line 15", 1},
        {"blank code line", "   \n2.0\n", "getGroup: bad code at line 15", 1},
        {"bad float", " 10\n2.0.1\n", "getGroup: bad float at line 16", 1},
        {"bad int", " 70\nx\n", "getGroup: bad int at line 16", 1},
        {"code without value", " 10\n", "getGroup: group code without a value at line 15", 1},
        {"truncated entity", " 10\n2.0\n", "Unexpected end of file at line 16 inside the 3DFACE entity of line 14", 1},
        {"missing EOF", " 10\n2.0\n  0\nENDSEC\n", "Missing EOF: the file ends at line 18 without its EOF group", 2},
        {"missing ENDSEC", " 10\n2.0\n  0\nCIRCLE\n 40\n1.0\n",
         "Unexpected end of file at line 20 in the ENTITIES section", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        out.clear();
        EXPECT_FALSE(read(head + c.tail));
        EXPECT_EQ(data.errors, QStringList({c.error}));
        EXPECT_EQ(out.texts(RecordingOutput::Kind::Error),
                  QStringList({QFileInfo(path).absoluteFilePath() + ": " + c.error}));
        EXPECT_TRUE(out.progressBalanced());
        int triangles = 0;
        for (const DXFLayer* l : data.layers) triangles += static_cast<int>(l->triangles.size());
        EXPECT_EQ(triangles, c.triangles);
    }
}

TEST_F(DxfRead, MissingFileFailsWithItsName) {
    data.fileName = dir.filePath(QStringLiteral("absent.dxf"));
    DXFReader reader;
    EXPECT_FALSE(data.read(&out, &reader));
    EXPECT_EQ(data.errors, QStringList({"Failed to open file_ " + data.fileName}));
    EXPECT_TRUE(data.layers.isEmpty());
    EXPECT_TRUE(out.progressBalanced());
}

// A FIFO without a writer in the file's place would hold the open for ever.
TEST_F(DxfRead, AFifoIsRefusedLikeAFileThatCannotBeOpened) {
    data.fileName = dir.filePath(QStringLiteral("pipe.dxf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(data.fileName).constData(), 0600), 0);
    DXFReader reader;
    EXPECT_FALSE(data.read(&out, &reader));
    EXPECT_EQ(data.errors, QStringList({"Failed to open file_ " + data.fileName}));
    EXPECT_TRUE(data.layers.isEmpty());
}

TEST_F(DxfRead, ProgressIsOneReportInPercent) {
    // Large enough that the reader's buffer is filled several times.
    Groups body;
    for (int i = 0; i < 2000; ++i) {
        const Groups f = face("P", {DVect(i, 0, 0), DVect(i + 1, 0, 0), DVect(i, 1, 0), DVect(i, 1, 5)});
        body.insert(body.end(), f.begin(), f.end());
    }
    ASSERT_TRUE(read(entitiesFile(body)));
    EXPECT_EQ(layer("P").quads.size(), 2000);

    std::vector<RecordingOutput::Entry> reports;
    for (const auto& e : out.entries())
        if (e.kind == RecordingOutput::Kind::Progress) reports.push_back(e);
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front().value, kavoro::IKernelOutput::ProgressBegin);
    EXPECT_EQ(reports.front().text, "Reading " + QFileInfo(path).absoluteFilePath() + " ...");
    EXPECT_EQ(reports.back().value, kavoro::IKernelOutput::ProgressEnd);
    int previous = -1;
    for (std::size_t i = 1; i + 1 < reports.size(); ++i) {
        EXPECT_GT(reports[i].value, previous) << "each percentage once, rising";
        EXPECT_LE(reports[i].value, 100);
        previous = reports[i].value;
    }
    EXPECT_EQ(reports[1].value, 0);
    EXPECT_EQ(reports[reports.size() - 2].value, 100);
}

// ---------------------------------------------------------------- the sink on its own

TEST(DxfData, EmptyFileNameReadsNothing) {
    DXFData data;
    RecordingOutput out;
    EXPECT_FALSE(data.read(&out, nullptr));
    EXPECT_TRUE(data.layers.isEmpty());
    EXPECT_EQ(data.defaultLayer, nullptr);
    EXPECT_EQ(data.currentLayer, nullptr);
    EXPECT_EQ(data.extentMin, DVect(DBL_MAX, DBL_MAX, DBL_MAX));
    EXPECT_EQ(data.extentMax, DVect(-DBL_MAX, -DBL_MAX, -DBL_MAX));
    EXPECT_TRUE(out.entries().empty());
}

TEST(DxfData, MeshCellsBecomeQuadsTrianglesOrNothing) {
    // Vertex (r, j) of the regular grids lies at (j, r, 0).
    auto grid = [](int rows, int cols) {
        QVector<DVect> v;
        for (int r = 0; r < rows; ++r)
            for (int j = 0; j < cols; ++j) v.append(DVect(j, r, 0));
        return v;
    };
    const DVect o(0, 0, 0), x(1, 0, 0), y(0, 1, 0), xy(1, 1, 0);
    const struct {
        const char* name;
        int m, n;
        bool closedM, closedN;
        QVector<DVect> vertices;
        int quads, triangles;
    } cases[] = {
        {"2 x 3 open", 2, 3, false, false, grid(2, 3), 2, 0},
        {"2 x 3 rows closed", 2, 3, false, true, grid(2, 3), 3, 0},
        {"2 x 3 both closed", 2, 3, true, true, grid(2, 3), 6, 0},
        {"one collapsed edge", 2, 2, false, false, {o, x, o, xy}, 0, 1},  // A = B
        {"two collapsed edges", 2, 2, false, false, {o, x, o, x}, 0, 0},
        {"one row only", 1, 3, false, false, grid(1, 3), 0, 0},
        // A mesh announced far larger than its buffer: the short buffer repeats its last vertex,
        // so only cell (0, 0) has area (A = v0, B = v2, C = v2, D = v1: a triangle).
        {"huge sizes, three vertices", 100000, 100000, false, false, {o, x, y}, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DXFData data;
        data.selectLayer("M");
        data.beginPolyline();
        data.beginMesh();
        data.setMeshM(c.m);
        data.setMeshN(c.n);
        if (c.closedM) data.setMeshClosedM();
        if (c.closedN) data.setMeshClosedN();
        for (const DVect& v : c.vertices) data.addVertex(v);
        data.endPolyline();
        EXPECT_EQ(data.layers[0]->quads.size(), c.quads);
        EXPECT_EQ(data.layers[0]->triangles.size(), c.triangles);
    }
    // Which corners the collapsed cells keep.
    DXFData data;
    data.beginPolyline();
    data.beginMesh();
    data.setMeshM(2);
    data.setMeshN(2);
    for (const DVect& v : {o, x, o, xy}) data.addVertex(v);  // A = (0,0) B = (1,0) C = (1,1) D = (0,1)
    data.endPolyline();
    ASSERT_EQ(data.layers.size(), 1);
    expectTriangle(data.layers[0]->triangles[0], o, xy, x);  // |AB| = 0: (A, C, D)
}

TEST(DxfData, FacesByVertexIndex) {
    const DVect v[4] = {DVect(0, 0, 0), DVect(1, 0, 0), DVect(1, 1, 0), DVect(0, 1, 0)};
    const struct {
        int i1, i2, i3, i4;
        int triangles, quads;
    } cases[] = {
        {1, 2, 3, 0, 1, 0}, {1, 2, 3, -4, 1, 0}, {-1, -2, -3, 0, 1, 0}, {1, 2, 3, 4, 0, 1},
        {1, 2, 9, 0, 0, 0}, {1, 2, 3, 5, 0, 0}, {0, 2, 3, 0, 0, 0},      {INT_MIN, 2, 3, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i1 << " " << c.i2 << " " << c.i3 << " " << c.i4);
        DXFData data;
        data.selectLayer("F");
        data.beginPolyline();
        data.setFaceMode();
        for (const DVect& p : v) data.addVertex(p);
        data.addFace(c.i1, c.i2, c.i3, c.i4);
        data.endPolyline();
        const DXFLayer& l = *data.layers[0];
        ASSERT_EQ(l.triangles.size(), c.triangles);
        ASSERT_EQ(l.quads.size(), c.quads);
        if (c.triangles == 1) expectTriangle(l.triangles[0], v[0], v[1], v[2]);
        if (c.quads == 1) expectQuad(l.quads[0], v[0], v[1], v[2], v[3]);
        EXPECT_TRUE(data.vertices.isEmpty()) << "the buffer is emptied at the end of a polyface";
    }
}

TEST(DxfData, TransformReordersShiftsAndScales) {
    const struct {
        int axisOrder;
        DVect reordered;
    } cases[] = {{1, {1, 2, 3}}, {2, {1, 3, 2}}, {3, {2, 1, 3}}, {4, {2, 3, 1}},
                 {5, {3, 1, 2}}, {6, {3, 2, 1}}, {0, {1, 2, 3}}, {7, {1, 2, 3}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.axisOrder);
        DXFTransform t;
        t.axisOrder = c.axisOrder;
        EXPECT_EQ(t.apply(DVect(1, 2, 3)), c.reordered);
        t.offset = DVect(10, 20, 30);
        t.scale = DVect(2, -1, 0.5);
        const DVect r = c.reordered;
        EXPECT_EQ(t.apply(DVect(1, 2, 3)), DVect((r.x() + 10) * 2, -(r.y() + 20), (r.z() + 30) * 0.5));
    }
}

TEST(DxfData, ExtentCoversTheEnabledLayersOnly) {
    DXFData data;
    data.selectLayer("A");
    data.addTriangle(DVect(0, 0, 0), DVect(1, 5, 0), DVect(0, 0, -2));
    data.selectLayer("B");
    data.addLine(DVect(-3, 1, 1), DVect(2, 2, 2));
    data.selectLayer("OFF");
    data.addQuad(DVect(100, 0, 0), DVect(0, 100, 0), DVect(0, 0, 100), DVect(-100, 0, 0));
    data.layers.last()->enabled = false;
    EXPECT_TRUE(data.computeExtent());
    EXPECT_EQ(data.extentMin, DVect(-3, 0, -2));
    EXPECT_EQ(data.extentMax, DVect(2, 5, 2));

    // Through the transform: axis order 4 maps (x, y, z) to (y, z, x).
    data.transform.axisOrder = 4;
    EXPECT_TRUE(data.computeExtent());
    EXPECT_EQ(data.extentMin, DVect(0, -2, -3));
    EXPECT_EQ(data.extentMax, DVect(5, 2, 2));

    for (DXFLayer* l : data.layers) l->enabled = false;
    EXPECT_FALSE(data.computeExtent());
}

TEST(DxfData, ClosingAndLayersOutsideARead) {
    DXFData data;
    data.setLayer("A");
    ASSERT_NE(data.defaultLayer, nullptr);
    EXPECT_EQ(layerNames(data), QStringList({"A"})) << "the default layer joins the list only when read into";
    // Closing without a line, or with an empty one, adds nothing.
    data.endPolyline();
    data.beginLWPolyline();
    data.setClosed();
    data.endLWPolyline();
    EXPECT_EQ(data.currentLayer->lines, QVector<QVector<DVect>>({{}}));
    data.currentLayer->removeLastLine();
    data.currentLayer->removeLastLine();
    EXPECT_TRUE(data.currentLayer->isEmpty());
    // A polyline with no vertex opens no line, closed or not.
    data.beginPolyline();
    data.setClosed();
    data.endPolyline();
    EXPECT_TRUE(data.currentLayer->isEmpty());
}

// ---------------------------------------------------------------- facets of a layer

TEST(DxfLayerFacets, TrianglesQuadsAndClosedPolylinesBecomeFacets) {
    DXFData data;
    data.selectLayer("boundary");
    const DVect a(0, 0, 0), b(2, 0, 0), c(2, 2, 0), d(0, 2, 0);
    data.addQuad(a, b, c, d);                       // two facets
    data.addQuad(a, b, c, c);                       // fourth repeats third: one facet
    data.addTriangle(a, b, DVect(0, 0, 3));         // one facet
    data.currentLayer->lines.append({a, b, c, d, a});  // a closed square: a fan of five
    data.currentLayer->lines.append({a, b, c, d});     // four points: skipped
    const DVect e(1, -1, 0);
    data.currentLayer->lines.append({a, e, b, c, d});  // an open pentagon: a fan of five

    SurfaceSet set;
    EXPECT_EQ(DXFData::layerExtent(set, "BOUNDARY", data), 14);
    ASSERT_EQ(set.count(), 14);
    // The mean of a, b, c, d and a again: (4/5, 4/5, 0); of a, e, b, c, d: (1, 3/5, 0).
    const DVect closedCentre(0.8, 0.8, 0);
    const DVect openCentre(1, 0.6, 0);
    const DVect expected[14][3] = {{a, b, c}, {c, d, a}, {a, b, c}, {a, b, DVect(0, 0, 3)},
                                   {closedCentre, a, b}, {closedCentre, b, c}, {closedCentre, c, d},
                                   {closedCentre, d, a}, {closedCentre, a, a},
                                   {openCentre, a, e}, {openCentre, e, b}, {openCentre, b, c},
                                   {openCentre, c, d}, {openCentre, d, a}};
    for (int i = 0; i < 14; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR((set.facets[i].v1 - expected[i][0]).mag(), 0.0, 1e-15);
        EXPECT_EQ(set.facets[i].v2, expected[i][1]);
        EXPECT_EQ(set.facets[i].v3, expected[i][2]);
    }
    // The closed square's fan covers the square: areas 0.8, 1.2, 1.2, 0.8 and 0.
    double area = 0.0;
    for (int i = 4; i < 9; ++i)
        area += 0.5 * (set.facets[i].v2 - set.facets[i].v1).cross(set.facets[i].v3 - set.facets[i].v1).mag();
    EXPECT_NEAR(area, 4.0, 1e-12);
    EXPECT_EQ(set.box, kavoro::Cube<double>(0, 2, -1, 2, 0, 3));
}

TEST(DxfLayerFacets, UnknownOrEmptyNamesAddNothingAndTheBoxGrowsOverCalls) {
    DXFData data;
    data.selectLayer("A");
    data.addTriangle(DVect(0, 0, 0), DVect(1, 0, 0), DVect(0, 1, 0));
    data.selectLayer("B");
    data.addTriangle(DVect(5, 5, 5), DVect(6, 5, 5), DVect(5, 6, 7));
    SurfaceSet set;
    EXPECT_EQ(DXFData::layerExtent(set, "", data), 0);
    EXPECT_EQ(DXFData::layerExtent(set, "C", data), 0);
    EXPECT_TRUE(set.box.isEmpty());
    EXPECT_EQ(DXFData::layerExtent(set, "a", data), 1);
    EXPECT_EQ(DXFData::layerExtent(set, "B", data), 2);
    EXPECT_EQ(set.box, kavoro::Cube<double>(0, 6, 0, 6, 0, 7));
}

}  // namespace dxf_test
