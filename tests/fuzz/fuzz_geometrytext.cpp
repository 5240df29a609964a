// Fuzz target of the text form of the geometry file: the input, after the header line, is read
// into a geometric set (without merging when its first byte is even, with merging otherwise);
// an accepted file must write and read back as a binary geometry file of the same counts.
#include "geometryfilefuzz.h"

namespace {
geometryfuzz::Host* host = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    host = new geometryfuzz::Host;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const bool merge = size > 0 && (data[0] & 1);
    host->run(QByteArrayLiteral("KAVORO GEOMETRY3D\n") + input, QStringLiteral("geom"), merge);
    return 0;
}
