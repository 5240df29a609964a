// Fuzz target of the depletion readers of a lattice reset: one input is a grid file, a line
// "%%", and a pore-pressure file (without the line, the whole input is both).  The grid is
// read as the kernel reads it, in metres and in feet; an accepted grid holds nx * ny * nz
// regular blocks of finite corners and takes the pressures, which the zone mapping of the
// solver then looks up, in the order of the blocks' labels, at points inside and around the
// grid and at the centre of every block.  The pressures are also read into a list of zones of
// their own whatever the grid gave.
//   - an accepted file has its success text, a refused one a text that names it;
//   - every pressure a read accepts is a finite number;
//   - a zone looked up lies among the zones;
//   - the mapping finds every block of an accepted grid at its own centre, under the labels
//     the file gives it.
#include "kernel/depletionfiles.h"
#include "operations/depletionzones.h"

#include "fuzzsupport.h"

#include <QFile>

#include <cmath>
#include <cstddef>
#include <cstdint>

using namespace voduzavavedur;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

namespace {

// Opens a scratch file holding the bytes for reading.
void openWith(QFile& file, const QByteArray& bytes) {
    if (!fraxofuzz::writeScratch(file.fileName(), reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                                 std::size_t(bytes.size())) ||
        !file.open(QIODevice::ReadOnly))
        fraxofuzz::fail("the scratch file cannot be written");
}

bool finite(const kavoro::DCube& box) {
    for (int i = 0; i < 6; ++i)
        if (!std::isfinite(box[i])) return false;
    return true;
}

void checkPressures(const QByteArray& bytes, double factor, DepletionZoneList& zones) {
    QFile file(fraxofuzz::scratchFile(QStringLiteral("pressure.txt")));
    openWith(file, bytes);
    QString text;
    const bool read = readDepletionPressureFile(file, text, factor, zones, {});
    if (!text.contains(file.fileName())) fraxofuzz::fail("a pressure file's text does not name it");
    if (!read) return;
    for (const auto& zone : zones)
        if (!std::isfinite(zone.second)) fraxofuzz::fail("an accepted pressure that is no finite number");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const qsizetype split = bytes.indexOf("\n%%\n");
    const QByteArray gridBytes = split < 0 ? bytes : bytes.left(split + 1);
    const QByteArray pressureBytes = split < 0 ? bytes : bytes.mid(split + 4);

    for (const bool feet : {false, true}) {
        QFile file(fraxofuzz::scratchFile(QStringLiteral("grid.txt")));
        openWith(file, gridBytes);
        DepletionGrid grid;
        QString text;
        const bool read = readDepletionGridFile(file, text, kavoro::DVect(1.0, -2.0, 0.5), feet, grid, {});
        if (!text.contains(file.fileName())) fraxofuzz::fail("a grid file's text does not name it");
        if (!read) continue;
        if (!text.startsWith(QLatin1String("\tFinished parsing grid file")))
            fraxofuzz::fail("an accepted grid without its success text");
        if (grid.nx <= 0 || grid.ny <= 0 || grid.nz <= 0) fraxofuzz::fail("an accepted grid without dimensions");
        const long double product = static_cast<long double>(grid.nx) * grid.ny * grid.nz;
        if (grid.zones.isEmpty() || product != static_cast<long double>(grid.zones.size()))
            fraxofuzz::fail("an accepted grid whose blocks are not nx * ny * nz");
        if (!finite(grid.extent) || !std::isfinite(grid.dx) || !std::isfinite(grid.dy) || !std::isfinite(grid.dz))
            fraxofuzz::fail("an accepted grid with a corner that is no finite number");
        for (const auto& zone : grid.zones)
            if (!finite(zone.first)) fraxofuzz::fail("an accepted block with a corner that is no finite number");

        if (grid.blocks.size() != grid.zones.size()) fraxofuzz::fail("an accepted grid without every block's labels");
        checkPressures(pressureBytes, feet ? 6894.75729 : 1e6, grid.zones);
        const DepletionZoneList zones = depletionZonesInGridOrder(grid);
        const DepletionZones mapping(zones, grid.nx, grid.ny, grid.dx, grid.dy, grid.dz, grid.extent);
        if (!mapping.supportedDirections()) continue;
        const bool thick = grid.dx > 0.0 && grid.dy > 0.0 && grid.dz > 0.0;
        for (qsizetype z = 0; thick && z < grid.zones.size(); ++z) {
            const DepletionBlock& b = grid.blocks[z];
            const qint64 position = (b.i - 1) + (qint64(b.j - 1) + qint64(b.k - 1) * grid.ny) * grid.nx;
            if (mapping.zoneOf(grid.zones[z].first.centre()) != position)
                fraxofuzz::fail("a block is not found at its centre under its labels");
            if (zones[position] != grid.zones[z]) fraxofuzz::fail("a block is not in its labels' place");
        }
        const kavoro::DVect low = grid.extent.lower(), high = grid.extent.upper();
        for (int n = 0; n <= 4; ++n)
            for (int m = 0; m <= 4; ++m) {
                const double f = (n - 0.5) / 3.0, g = m / 4.0;
                const kavoro::DVect p(low.x() + f * (high.x() - low.x()), low.y() + g * (high.y() - low.y()),
                                      low.z() + (1.0 - f) * (high.z() - low.z()));
                const int zone = mapping.zoneOf(p);
                if (zone < -1 || zone >= grid.zones.size()) fraxofuzz::fail("a point mapped outside the zones");
            }
    }

    DepletionZoneList zones(8, qMakePair(kavoro::DCube(), 0.0));
    checkPressures(pressureBytes, 1.0, zones);
    return 0;
}
