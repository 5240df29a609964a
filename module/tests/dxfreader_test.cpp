// The DXF reader: which receiver calls each entity of a drawing becomes, in file order, how
// sections are searched, and how damaged or truncated drawings end the import.
#include "io/dxfreader.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dxfreader_test {

using kavoro::DVect;

// QString::arg writes a double in its shortest general form, so whole coordinates carry no
// decimals: a point at 1, 0, 2 reads "(1,0,2)". The expected call lists rely on this exact
// spelling.
QString text(const DVect& p) { return QStringLiteral("(%1,%2,%3)").arg(p.x()).arg(p.y()).arg(p.z()); }

// Writes every call down as one line of text.
class Recorder : public kavoro::IDXFData {
public:
    // In order of arrival, since the tests compare the whole list and so check the sequence as
    // well as the content.
    QStringList calls;
    // When set, progress answers true at its n-th call.
    int stopAt = 0;
    // Counted up before the comparison in progress, so the first call is number 1 and a stopAt of
    // 0 matches none.
    int progressCalls = 0;

    void setLayer(const QString& name) override { calls << "layer " + name; }
    void setClosed() override { calls << "closed"; }
    void addPoint(const DVect& p) override { calls << "point " + text(p); }
    void addLine(const DVect& a, const DVect& b) override { calls << "line " + text(a) + " " + text(b); }
    void addArc(const DVect& c, double r, double s, double e) override {
        calls << QStringLiteral("arc %1 %2 %3 %4").arg(text(c)).arg(r).arg(s).arg(e);
    }
    void beginPolyline() override { calls << "polyline"; }
    void addVertex(const DVect& p) override { calls << "vertex " + text(p); }
    void endPolyline() override { calls << "end"; }
    void addQuad(const DVect& a, const DVect& b, const DVect& c, const DVect& d) override {
        calls << "quad " + text(a) + " " + text(b) + " " + text(c) + " " + text(d);
    }
    void addTriangle(const DVect& a, const DVect& b, const DVect& c) override {
        calls << "triangle " + text(a) + " " + text(b) + " " + text(c);
    }
    void beginPolyface() override { calls << "polyface"; }
    void addIndexedFace(int a, int b, int c, int d) override {
        calls << QStringLiteral("face %1 %2 %3 %4").arg(a).arg(b).arg(c).arg(d);
    }
    void beginMesh() override { calls << "mesh"; }
    void setMeshClosedN() override { calls << "closedN"; }
    void setMeshClosedM() override { calls << "closedM"; }
    void setMeshN(int n) override { calls << QStringLiteral("N %1").arg(n); }
    void setMeshM(int m) override { calls << QStringLiteral("M %1").arg(m); }
    void beginLWPolyline() override { calls << "lwpolyline"; }
    void setElevation(const double& z) override { calls << QStringLiteral("elevation %1").arg(z); }
    void addVertex2D(const double& x, const double& y) override { calls << QStringLiteral("vertex2 %1 %2").arg(x).arg(y); }
    void endLWPolyline() override { calls << "lwend"; }
    void reportError(int line, const QString& message) override {
        calls << QStringLiteral("error %1: %2").arg(line).arg(message);
    }
    // True at exactly one call. The two arguments are ignored, so a stop depends on how often the
    // reader asks and not on how far it has read.
    bool progress(qint64, qint64) override { return ++progressCalls == stopAt; }
};

// The calls are copied out of the recorder, which lives only as long as readDrawing runs.
struct Result {
    bool ok = false;
    QStringList calls;
};

// Reads body (groups as "code value" pairs separated by '|', or raw text) as a drawing.
Result readDrawing(const QString& raw, int stopAt = 0) {
    // A fresh directory for each drawing, removed with its file when the function returns.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("d.dxf"));
    QFile f(path);
    // Opened without the Text flag, so line ends are written as given and the line numbers in the
    // expected errors hold on every platform.
    f.open(QIODevice::WriteOnly);
    f.write(raw.toUtf8());
    // Closing flushes the text to disk. Without it the reader, which opens the path for itself,
    // could find a short or empty file.
    f.close();
    Recorder r;
    r.stopAt = stopAt;
    kavoro3d::DXFReader reader;
    Result result;
    result.ok = reader.importFile(path, &r);
    result.calls = r.calls;
    return result;
}

// Groups written as "code,value;code,value;..." become two lines each.
QString groups(const QString& list) {
    QString out;
    // Empty parts are dropped, so a trailing or doubled semicolon adds no blank group and does not
    // shift the line numbers.
    for (const QString& g : list.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Only the first comma separates code from value; later ones stay in the value. Each group
        // needs one: without a comma the index is -1, and left and mid both give back the whole
        // text.
        const qsizetype comma = g.indexOf(QLatin1Char(','));
        // "10,1" becomes the lines "10" and "1". The code is trimmed, but the value keeps its
        // blanks.
        out += g.left(comma).trimmed() + "\n" + g.mid(comma + 1) + "\n";
    }
    return out;
}

QString entities(const QString& list) {
    return groups("0,SECTION;2,ENTITIES;" + list + ";0,ENDSEC;0,EOF");
}

// The groups are in the shorthand of groups(), without the section around them, which the test
// adds.
struct EntityCase {
    const char* name;
    const char* groups;
    QStringList expected;
};

TEST(DXFReaderTest, EntitiesBecomeTheirReceiverCalls) {
    const EntityCase cases[] = {
        {"point with layer", "0,POINT;8,rock;10,1;20,2;30,3", {"layer ROCK", "point (1,2,3)"}},
        {"point without groups", "0,point", {"point (0,0,0)"}},
        {"3dface with distinct fourth corner",
         "0,3DFACE;10,0;20,0;30,0;11,1;21,0;31,0;12,1;22,1;32,0;13,0;23,1;33,0",
         {"quad (0,0,0) (1,0,0) (1,1,0) (0,1,0)"}},
        {"3dface repeating its third corner", "0,3DFACE;10,0;11,1;12,1;22,1;13,1;23,1",
         {"triangle (0,0,0) (1,0,0) (1,1,0)"}},
        {"3dface without fourth corner", "0,3DFACE;10,0;11,1;12,1;22,1", {"triangle (0,0,0) (1,0,0) (1,1,0)"}},
        {"line", "0,LINE;10,1;20,2;30,3;11,4;21,5;31,6", {"line (1,2,3) (4,5,6)"}},
        {"line with elevation last", "0,LINE;30,1;38,5;11,1", {"line (0,0,5) (1,0,5)"}},
        {"extruded line", "0,LINE;11,1;230,2", {"quad (0,0,0) (1,0,0) (1,0,2) (0,0,2)"}},
        {"arc without radius or angles", "0,ARC;10,1", {"arc (1,0,0) 1 0 360"}},
        {"arc", "0,ARC;40,2;50,90;51,180", {"arc (0,0,0) 2 90 180"}},
        {"closed polyline",
         "0,POLYLINE;8,a;70,1;0,VERTEX;8,b;10,1;0,VERTEX;20,1;0,SEQEND",
         {"polyline", "layer A", "closed", "vertex (1,0,0)", "vertex (0,1,0)", "end"}},
        {"polyface mesh",
         "0,POLYLINE;70,64;0,VERTEX;70,192;0,VERTEX;70,192;10,1;0,VERTEX;70,192;20,1;"
         "0,VERTEX;70,128;71,1;72,2;73,3;74,-4;0,VERTEX;70,128;71,-1;72,2;73,3;0,VERTEX;70,128;71,1;72,0;73,3;"
         "0,SEQEND",
         {"polyline", "polyface", "vertex (0,0,0)", "vertex (1,0,0)", "vertex (0,1,0)", "face 1 2 3 0",
          "face -1 2 3 0", "error 58: Polyface: Bad face indices", "end"}},
        {"polygon mesh", "0,POLYLINE;70,49;71,2;72,3;0,SEQEND",
         {"polyline", "mesh", "closedM", "closedN", "M 2", "N 3", "end"}},
        {"extruded polyline", "0,POLYLINE;230,1;0,VERTEX;0,VERTEX;10,1;0,VERTEX;10,2;0,SEQEND",
         {"polyline", "polyface", "vertex (0,0,0)", "vertex (0,0,1)", "vertex (1,0,0)", "vertex (1,0,1)", "face 1 2 4 3",
          "vertex (2,0,0)", "vertex (2,0,1)", "face 3 4 6 5", "end"}},
        {"lwpolyline with layer first and elevation", "0,LWPOLYLINE;8,top;38,2;70,1;10,1;20,2;10,3;20,4",
         {"layer TOP", "lwpolyline", "elevation 2", "vertex2 1 2", "vertex2 3 4", "closed", "lwend"}},
        {"lwpolyline without elevation", "0,LWPOLYLINE;38,7;10,1;20,1;0,LWPOLYLINE;10,2;20,2",
         {"lwpolyline", "elevation 7", "vertex2 1 1", "lwend", "lwpolyline", "elevation 0", "vertex2 2 2", "lwend"}},
        {"extruded lwpolyline, closed", "0,LWPOLYLINE;70,1;10,0;20,0;10,1;20,0;10,1;20,1;230,3",
         {"quad (0,0,0) (1,0,0) (1,0,3) (0,0,3)", "quad (1,0,0) (1,1,0) (1,1,3) (1,0,3)"}},
        {"unsupported entities skipped", "0,TEXT;1,hello;10,5;0,CIRCLE;40,1;0,INSERT;2,B;0,LINE;11,1",
         {"line (0,0,0) (1,0,0)"}},
    };
    // Checks that do not abort are used here, so one failing entity does not hide the results of
    // those after it.
    for (const EntityCase& c : cases) {
        const Result r = readDrawing(entities(QString::fromLatin1(c.groups)));
        EXPECT_TRUE(r.ok) << c.name;
        EXPECT_EQ(r.calls, c.expected) << c.name << ": " << r.calls.join(" | ").toStdString();
    }
}

TEST(DXFReaderTest, SectionsAreSearchedInAnyCaseAndOtherSectionsSkipped) {
    // A header section with a LINE-looking group, a second entities section, lower case names.
    const QString drawing = groups("999,comment;0,section;2,header;9,$X;0,LINE;10,9;0,endsec;"
                                   "0,SECTION;2,entities;0,POINT;10,1;0,ENDSEC;"
                                   "0,SECTION;2,BLOCKS;0,POINT;10,5;0,ENDSEC;"
                                   "0,SECTION;2,ENTITIES;0,POINT;10,2;0,ENDSEC;0,eof");
    // The points at 9 and 5 lie outside the entities sections and must not show up. Both entities
    // sections are read, in file order, which gives x = 1 and then x = 2.
    const Result r = readDrawing(drawing);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.calls, QStringList({"point (1,0,0)", "point (2,0,0)"}));
    // No section at all, but the end marker: nothing delivered, and a success.
    const Result empty = readDrawing(groups("999,nothing;0,EOF"));
    // Success hangs on reaching the end marker, not on having found an entity.
    EXPECT_TRUE(empty.ok);
    EXPECT_TRUE(empty.calls.isEmpty());
}

TEST(DXFReaderTest, BlankCodeLinesAreSkippedButCounted) {
    // Line 3 and 4 are blank; the bad float then stands on line 8.
    const Result r = readDrawing(QStringLiteral("0\nSECTION\n\n\n2\nENTITIES\n10\nx\n"));
    EXPECT_FALSE(r.ok);
    // The group stands before any entity, yet its value is still converted: a value is checked by
    // its code as it is read, whether or not something will use it.
    EXPECT_EQ(r.calls, QStringList({"error 8: getGroup: bad float at line 8"}));
}

// Unlike EntityCase this holds finished text, because some cases break off between a code line and
// its value, which the shorthand cannot express.
struct DamageCase {
    const char* name;
    QString drawing;
    QStringList expected;
};

TEST(DXFReaderTest, DamagedDrawingsEndTheImportKeepingWhatWasDelivered) {
    // The point is complete once the LINE after it begins.
    const QString head = groups("0,SECTION;2,ENTITIES;0,POINT;10,1;0,LINE");
    const QString point = QStringLiteral("point (1,0,0)"), line = QStringLiteral("line (0,0,0) (0,0,0)");
    const DamageCase cases[] = {
        {"bad code", head + "zz\n1\n", {point, "error 11: getGroup: bad code at line 11"}},
        {"bad float", head + groups("11,1.5.5"), {point, "error 12: getGroup: bad float at line 12"}},
        {"bad int", head + groups("0,POLYLINE;70,x"), {point, line, "polyline", "error 14: getGroup: bad int at line 14"}},
        {"truncated after a code line", head + "0\n", {point}},
        {"truncated inside an entity", head + groups("11,1"), {point}},
        {"polyline without SEQEND", head + groups("0,POLYLINE;0,VERTEX;10,1;0,ENDSEC;0,EOF"),
         {point, line, "polyline", "vertex (1,0,0)"}},
        {"no end marker", head + groups("0,ENDSEC"), {point, line}},
    };
    for (const DamageCase& c : cases) {
        const Result r = readDrawing(c.drawing);
        // Truncation and a missing end marker add no error call, so the returned false is the only
        // sign of them.
        EXPECT_FALSE(r.ok) << c.name;
        // What was open at the damage stays open: "polyline" has no matching "end" in the cases
        // that break off inside one. A receiver has to cope with that.
        EXPECT_EQ(r.calls, c.expected) << c.name << ": " << r.calls.join(" | ").toStdString();
    }
}

TEST(DXFReaderTest, MissingFileAndStopRequestFail) {
    Recorder r;
    kavoro3d::DXFReader reader;
    EXPECT_FALSE(reader.importFile(QStringLiteral("/nonexistent/none.dxf"), &r));
    EXPECT_EQ(r.calls, QStringList({"error 0: Failed to open file_ /nonexistent/none.dxf"}));
    // The receiver stops the import before the second entity (calls: start, top loop, entities
    // loop before the first point, before the second).
    const Result stopped = readDrawing(entities("0,POINT;0,POINT;10,1"), 4);
    // A requested stop counts as a failed import, though no error is reported for it.
    EXPECT_FALSE(stopped.ok);
    // The first point was completed by the code 0 group of the second, so it is kept. The x = 1
    // belongs to the second point, which is never delivered.
    EXPECT_EQ(stopped.calls, QStringList({"point (0,0,0)"}));
}

} // namespace dxfreader_test
