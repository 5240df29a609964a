// Fuzz target of the FRACMAN fracture-file reader: one input is read as a file, once with the
// arguments the program passes and once accepting a short fracture section and keeping one
// set only.  Whatever the input, a read either fails with a reason and keeps nothing, or gives
// one row of values per fracture, as many values as property names, and polygons of three or
// more finite corners within the limit.
#include "drunel005_64/dfnfile.h"

#include "fuzzsupport.h"

#include <QFile>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

namespace {

void readOnce(const QString& path, bool allowShort, int setNumber) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) fraxofuzz::fail("the scratch file cannot be opened");
    dfn::DFNFileFracman reader(&file);
    unsigned int counter = 0;
    const double limit = 1e14;
    const QString error =
        reader.readFile(&counter, 0, nullptr, kavoro::DVect(), path, limit, true, allowShort, setNumber);
    const auto& fractures = reader.fractures();
    const auto& values = reader.propertyValues();
    if (!error.isEmpty()) {
        if (!fractures.empty() || !values.empty() || !reader.propertyNames().isEmpty())
            fraxofuzz::fail("a failed read kept results");
        return;
    }
    if (values.size() != fractures.size()) fraxofuzz::fail("not one row of values per fracture");
    if (counter < fractures.size()) fraxofuzz::fail("the counter is behind the fractures read");
    for (std::size_t f = 0; f < fractures.size(); ++f) {
        if (values[f].size() != static_cast<std::size_t>(reader.propertyNames().size()))
            fraxofuzz::fail("a row has not one value per property name");
        if (fractures[f].vertices.size() < 3) fraxofuzz::fail("a polygon with fewer than three corners");
        if (setNumber != 0 && fractures[f].set != setNumber) fraxofuzz::fail("a fracture of another set was kept");
        for (const kavoro::DVect& v : fractures[f].vertices)
            for (int k = 0; k < 3; ++k)
                if (!std::isfinite(v[k]) || std::abs(v[k]) > limit) fraxofuzz::fail("a corner beyond the limit");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const QString path = fraxofuzz::scratchFile(QStringLiteral("fuzz.fab"));
    if (!fraxofuzz::writeScratch(path, data, size)) fraxofuzz::fail("the scratch file cannot be written");
    readOnce(path, false, 0);
    readOnce(path, true, 2);
    return 0;
}
