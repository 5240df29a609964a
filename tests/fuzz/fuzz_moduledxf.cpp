// Fuzz target of the module library's DXF reader and its geometric-set receiver: one input is a
// drawing file.  It is read once into a receiver that checks what the reader hands out, then
// into a geometric set with merging and into another without.  The reader must answer the same
// each time; every edge must join two nodes of its set and every polygon entry hold an edge;
// merging may only take nodes and edges away, never polygons.  A position too far out for a
// set ends both imports at the same place with the receiver's error.
#include "core/ident.h"
#include "core/settings.h"
#include "geometry/dxfdatageomset.h"
#include "geometry/geomset.h"
#include "io/dxfreader.h"
#include "parse/terminal.h"
#include "range/grouplist.h"
#include "range/groupobject.h"

#include "ostrel005_64/exception.h"
#include "discardoutput.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>

namespace {

using fraxofuzz::DiscardScreen;
using fraxofuzz::DiscardSink;
using kavoro::DVect;

struct Host {
    Host() : terminal(&sink, &screen, nullptr) {
        screen.open(QIODevice::WriteOnly);
        kavoro3d::Terminal::setGlobal(terminal);
    }
    kavoro3d::Ident ident;
    kavoro3d::Settings settings;
    DiscardSink sink;
    DiscardScreen screen;
    kavoro3d::Terminal terminal;
};

// Checks the calls: layers upper-cased, sequences begun before their vertices and faces,
// and progress given from the start.
class CheckingReceiver : public kavoro::IDXFData {
public:
    void setLayer(const QString& name) override {
        if (name != name.toUpper()) fraxofuzz::fail("a layer name reached the receiver in lower case");
    }
    void setClosed() override {}
    void addPoint(const DVect&) override {}
    void addLine(const DVect&, const DVect&) override {}
    void addArc(const DVect&, double, double, double) override {}
    void beginPolyline() override { inSequence = true; }
    void addVertex(const DVect&) override {
        if (!inSequence) fraxofuzz::fail("a vertex came outside a polyline");
    }
    void endPolyline() override {
        if (!inSequence) fraxofuzz::fail("a polyline ended that did not begin");
        inSequence = false;
    }
    void addQuad(const DVect&, const DVect&, const DVect&, const DVect&) override {}
    void addTriangle(const DVect&, const DVect&, const DVect&) override {}
    void beginPolyface() override {
        if (!inSequence) fraxofuzz::fail("a polyface began outside a polyline");
    }
    // A polyline whose extrusion comes after its first vertex numbers its first side from 0;
    // the set's receiver drops such a face.
    void addIndexedFace(int, int, int, int) override {
        if (!inSequence) fraxofuzz::fail("a face came outside a polyline");
    }
    void beginMesh() override {
        if (!inSequence) fraxofuzz::fail("a mesh began outside a polyline");
    }
    void setMeshClosedN() override {}
    void setMeshClosedM() override {}
    void setMeshN(int) override {}
    void setMeshM(int) override {}
    void beginLWPolyline() override { inLW = true; }
    void setElevation(const double&) override {}
    void addVertex2D(const double&, const double&) override {
        if (!inLW) fraxofuzz::fail("a 2-D vertex came outside a light-weight polyline");
    }
    void endLWPolyline() override { inLW = false; }
    void reportError(int, const QString&) override {}
    // First the start with the file's size, then positions inside the file without a size.
    bool progress(qint64 position, qint64 size) override {
        if (++progressCalls == 1) {
            if (position != 0 || size != fileSize) fraxofuzz::fail("the first progress call is not the start");
        } else if (size != 0 || position < 0 || position > fileSize) {
            fraxofuzz::fail("a progress call lies outside the file");
        }
        return false;
    }

    qint64 fileSize = 0;
    bool inSequence = false;
    bool inLW = false;
    int progressCalls = 0;
};

struct Counts {
    qint64 nodes = 0, edges = 0, polys = 0;
    bool refused = false;
};

// Reads the file into a new set and checks its links.
Counts readIntoSet(Host& host, const QString& path, bool merge, bool expected) {
    kavoro3d::GeomSet set;
    bool refused = false;
    {
        kavoro3d::DXFDataGeomSet receiver(&set, &host.terminal, merge);
        receiver.groupName = QStringLiteral("IMPORT");
        receiver.groupSlot = ~0u;
        kavoro3d::DXFReader reader;
        try {
            if (reader.importFile(path, &receiver) != expected) fraxofuzz::fail("the reader answered differently");
        } catch (const kavoro::Exception& e) {
            if (!e.message().startsWith(QLatin1String("DXF position ("))) fraxofuzz::fail("an unexpected error");
            refused = true;
        }
    }
    Counts c;
    c.refused = refused;
    for (const kavoro3d::UDNode& n : set.nodeContainer()) {
        (void)n;
        ++c.nodes;
    }
    for (const kavoro3d::UDEdge& e : set.edgeContainer()) {
        ++c.edges;
        if (!e.node(0) || !e.node(1)) fraxofuzz::fail("an edge misses a node");
        if (e.node(0)->owner() != &set || e.node(1)->owner() != &set) fraxofuzz::fail("an edge joins another set's node");
    }
    for (const kavoro3d::UDPoly& p : set.polyContainer()) {
        ++c.polys;
        if (p.getNumberOfEdges() == 0) fraxofuzz::fail("a polygon has no edges");
        for (unsigned i = 0; i < p.getNumberOfEdges(); ++i)
            if (!p.edge(i) || p.edge(i)->owner() != &set) fraxofuzz::fail("a polygon entry holds no edge of its set");
    }
    return c;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Host host;
    static const QString path = fraxofuzz::scratchFile(QStringLiteral("drawing.dxf"));
    if (!fraxofuzz::writeScratch(path, data, size)) return 0;
    CheckingReceiver checker;
    checker.fileSize = qint64(size);
    bool ok = false;
    {
        kavoro3d::DXFReader reader;
        ok = reader.importFile(path, &checker);
    }
    if (checker.progressCalls == 0) fraxofuzz::fail("the reader gave no progress");
    try {
        kavoro3d::GroupList groups;
        const Counts merged = readIntoSet(host, path, true, ok);
        const Counts separate = readIntoSet(host, path, false, ok);
        if (merged.refused != separate.refused) fraxofuzz::fail("merging changed whether a position is refused");
        if (merged.polys != separate.polys) fraxofuzz::fail("merging changed the number of polygons");
        if (merged.nodes > separate.nodes || merged.edges > separate.edges)
            fraxofuzz::fail("merging made more nodes or edges");
        kavoro3d::GroupObject::clearAll();
    } catch (const kavoro::Exception&) {
        fraxofuzz::fail("the set refused what the drawing gave");
    }
    return 0;
}
