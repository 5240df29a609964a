// Fuzz target of the DXF reader: one input is written to a scratch file and read into DXF
// data through the reader that the solver facade uses, and the extent and the facets of every
// layer are taken as the joint and seam builders take them.
#include "geometry/dxfdata.h"
#include "geometry/dxfreader.h"
#include "geometry/surfaceset.h"

#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace voduzavavedur;
    static const QString path = fraxofuzz::scratchFile(QStringLiteral("input.dxf"));
    if (!fraxofuzz::writeScratch(path, data, size)) return 0;
    DXFData dxf;
    dxf.fileName = path;
    DXFReader reader;
    dxf.read(nullptr, &reader);
    for (const DXFLayer* layer : dxf.layers) {
        SurfaceSet set;
        DXFData::layerExtent(set, layer->name, dxf);
    }
    return 0;
}
