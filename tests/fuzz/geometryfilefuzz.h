// What the geometry-file fuzz targets share: a host of a terminal that drops its output, the
// group list, the Skev interpreter and the geometry container; the reading of one input
// through the container's import; and the promise checked of every accepted input, that the
// set it made is written as a binary geometry file which reads back into the same numbers of
// nodes, edges and polygons.
#pragma once

#include "geometry/geometry.h"
#include "parse/terminal.h"
#include "range/grouplist.h"
#include "skev/skevproxy.h"

#include "ostrel005_64/dynamic.h"

#include "discardoutput.h"
#include "fuzzsupport.h"

#include <QCoreApplication>
#include <QSettings>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace geometryfuzz {

using fraxofuzz::DiscardScreen;
using fraxofuzz::DiscardSink;

struct Host {
    Host() : terminal(&sink, &screen, nullptr) {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fraxofuzz::scratchFile("settings"));
        screen.open(QIODevice::WriteOnly);
        kavoro3d::Terminal::setGlobal(terminal);
        kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
        proxy = std::make_unique<kavoro3d::SkevProxy>();
        groups = std::make_unique<kavoro3d::GroupList>();
        geometry = std::make_unique<kavoro3d::Geometry>();
    }

    struct Counts {
        quint64 nodes, edges, polys;
        bool operator==(const Counts&) const = default;
    };
    static Counts countsOf(const kavoro3d::GeomSet& set) {
        return {set.nodeContainer().getSize(), set.edgeContainer().getSize(), set.polyContainer().getSize()};
    }

    // Imports the bytes as the file "input.<suffix>"; on success checks the binary round trip.
    // Groups made by the input are dropped afterwards.
    void run(const QByteArray& bytes, const QString& suffix, bool merge) {
        const QString file = fraxofuzz::scratchFile(QStringLiteral("input.") + suffix);
        if (!fraxofuzz::writeScratch(file, reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                     std::size_t(bytes.size())))
            fraxofuzz::fail("the scratch file cannot be written");
        {
            kavoro3d::GeomSet set(1);
            set.setName(QStringLiteral("fuzz"));
            const QString error =
                geometry->importFromFile(&set, file, kavoro3d::IGeometry::Auto, QStringLiteral("imported"), 3, merge);
            if (error.isEmpty()) checkRoundTrip(set);
        }
        kavoro3d::GroupObject::clearAll();
        groups->clear();
    }

    void checkRoundTrip(const kavoro3d::GeomSet& set) {
        const QString copy = fraxofuzz::scratchFile(QStringLiteral("copy.geom"));
        if (!geometry->exportToFile(&set, copy, nullptr, kavoro3d::IGeometry::Geom, true, true, true, QString())
                 .isEmpty())
            fraxofuzz::fail("an imported set cannot be exported");
        kavoro3d::GeomSet back(2);
        if (!geometry->importFromFile(&back, copy, kavoro3d::IGeometry::Auto, QString(), 0, false).isEmpty())
            fraxofuzz::fail("an exported geometry file is refused");
        if (!(countsOf(back) == countsOf(set))) fraxofuzz::fail("an exported geometry file reads back other counts");
    }

    DiscardSink sink;
    DiscardScreen screen;
    kavoro3d::Terminal terminal;
    std::unique_ptr<kavoro3d::SkevProxy> proxy;
    std::unique_ptr<kavoro3d::GroupList> groups;
    std::unique_ptr<kavoro3d::Geometry> geometry;
};

} // namespace geometryfuzz
