// Fuzz target of the binary form of the geometry file: the input, after the magic number and
// the dimension byte, is read into a geometric set; an accepted file must write and read back
// as a binary geometry file of the same counts.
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
    host->run(QByteArray::fromHex("1447710303") + input, QStringLiteral("geom"), false);
    return 0;
}
