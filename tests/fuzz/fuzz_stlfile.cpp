// Fuzz target of the STL reader: the input is read as an STL file, text or binary as its first
// line tells, with merging; an accepted file must write and read back as a binary geometry file
// of the same counts, and as binary STL it must read back, without merging, into one polygon
// per facet written.
#include "geometryfilefuzz.h"

#include <QFile>
#include <QtEndian>

#include <cfloat>
#include <cmath>

namespace {
geometryfuzz::Host* host = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    host = new geometryfuzz::Host;
    return 0;
}

// Reads the input again with merging, writes the set as binary STL and reads that back.
static void checkFacets() {
    const QString file = fraxofuzz::scratchFile(QStringLiteral("input.stl"));
    kavoro3d::GeomSet set(3);
    if (!host->geometry->importFromFile(&set, file, kavoro3d::IGeometry::STL, QString(), 0, true).isEmpty()) return;
    // Binary STL holds single-precision numbers: a set beyond their range cannot be written.
    for (const kavoro3d::UDNode& node : set.nodeContainer()) {
        const kavoro::DVect& p = node.getPosition();
        if (std::fabs(p.x()) > FLT_MAX || std::fabs(p.y()) > FLT_MAX || std::fabs(p.z()) > FLT_MAX) return;
    }
    const QString copy = fraxofuzz::scratchFile(QStringLiteral("copy.stl"));
    try {
        host->geometry->exportToFile(&set, copy, nullptr, kavoro3d::IGeometry::STL, true, false, false, QString());
    } catch (...) {
        fraxofuzz::fail("an imported set cannot be written as STL");
    }
    QFile written(copy);
    if (!written.open(QIODevice::ReadOnly)) fraxofuzz::fail("the STL copy cannot be read");
    const QByteArray bytes = written.readAll();
    if (bytes.size() < 84) fraxofuzz::fail("a binary STL file lacks its header");
    const quint32 facets = qFromLittleEndian<quint32>(bytes.constData() + 80);
    if (qint64(bytes.size()) != 84 + 50 * qint64(facets)) fraxofuzz::fail("a binary STL file has another size");
    kavoro3d::GeomSet back(4);
    if (!host->geometry->importFromFile(&back, copy, kavoro3d::IGeometry::STL, QString(), 0, false).isEmpty())
        fraxofuzz::fail("a written binary STL file is refused");
    if (back.polyContainer().getSize() != facets) fraxofuzz::fail("a binary STL file reads back another facet count");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    host->run(input, QStringLiteral("stl"), true);
    checkFacets();
    kavoro3d::GroupObject::clearAll();
    host->groups->clear();
    return 0;
}
