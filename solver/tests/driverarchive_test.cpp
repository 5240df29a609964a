// The model driver's own values and material records in the model-state file: their size in
// bytes, the round trip, the version gates and the refusal of a damaged count.

#include "driver/global.h"
#include "facade/archive.h"
#include "ostrel005_64/exception.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace driverarchive_test {

using kavoro::DVect;
using voduzavavedur::Archive;
using voduzavavedur::DriverValues;
using voduzavavedur::Global;
using voduzavavedur::MaterialRecord;

// Bytes of the driver's values in a major-version-4 file, counted from the layout: 16 int32
// and uint32 values, 63 doubles besides the five Vector3s, 15 bools.
constexpr std::size_t kIntegers = 16;
constexpr std::size_t kDoubles = 63;
constexpr std::size_t kVectors = 5;
constexpr std::size_t kBools = 15;
// 64 + 504 + 120 + 15 = 703 bytes. The sum has no room for padding between entries, so a new
// archived value has to be added to the matching count here.
constexpr std::size_t kValueBytes = 4 * kIntegers + 8 * kDoubles + 24 * kVectors + kBools;
// The entries that version 4 adds to version 1: seven doubles.
constexpr std::size_t kLaterVersionBytes = 7 * 8;

// The values differ from each other where neighbours could be confused, and the two loose-end
// entries at the bottom differ from the 0.0001 and 1.0 that the version 1 test expects, so a value
// that was not carried over shows up there.
void setDistinctValues(Global& g) {
    DriverValues& v = g.values();
    v.timeStep = 1.5e-5;
    v.simulationTime = 12.25;
    v.hasCycled = true;
    v.modelBoxMin = DVect(-10.0, -5.0, -8.0);
    v.latticeBoxMax = DVect(0.2, 5.1, 0.16);
    v.latticeConstants[5] = 2.634;
    v.latticeConstants[14] = 1.3;
    v.latticeConstants[0] = 0.41;
    g.setResolution(0.25);
    v.applyApertureCap = 2;
    v.mechanicalTimeStep = 1.4e-5;
    v.storedValues = {1.0, 2.0, 3.0, 4.0};
    v.looseNodeCriterion = 3;
    v.proppant.viscosityEffect = 2;
    v.injectionReference = {5.0, 0.0, 7.0, 8.0};
    v.stepCount = 321;
    // Above the largest int32 (2147483647) but within uint32, so the counter has to keep its full
    // unsigned range in the file.
    v.fluidStepCount = 4000000000u;
    v.pressureDropRelaxationFactor = 0.002;
    v.looseNodeApertureLimit = 0.03;
}

// Each call writes into a new stream, so the length of the result is the size of one pass. The
// archive's second argument selects the direction: true writes, false reads, and
// archiveDriverValues serves both.
std::string written(Global& g, int major) {
    std::stringstream stream;
    Archive ar(stream, true);
    g.archiveDriverValues(ar, major);
    return stream.str();
}

TEST(DriverArchive, ValuesHaveTheirFileSizeAndComeBack) {
    std::string bytes;
    {
        // The writer lives in its own scope and is gone before the reader exists; the reader can
        // get the values from the bytes alone.
        Global g(nullptr);
        setDistinctValues(g);
        bytes = written(g, 4);
        EXPECT_EQ(bytes.size(), kValueBytes);
        // 703 - 56 = 647 bytes: the version argument alone decides whether the seven later doubles
        // are written.
        EXPECT_EQ(written(g, 1).size(), kValueBytes - kLaterVersionBytes);
        EXPECT_EQ(written(g, 4), bytes) << "writing twice gives the same bytes";
    }
    Global r(nullptr);
    std::stringstream stream(bytes);
    Archive ar(stream, false);
    r.archiveDriverValues(ar, 4);
    const DriverValues& v = r.values();
    EXPECT_EQ(v.timeStep, 1.5e-5);
    EXPECT_EQ(v.simulationTime, 12.25);
    EXPECT_TRUE(v.hasCycled);
    EXPECT_EQ(v.modelBoxMin, DVect(-10.0, -5.0, -8.0));
    EXPECT_EQ(v.latticeBoxMax, DVect(0.2, 5.1, 0.16));
    EXPECT_EQ(v.latticeConstants[5], 2.634);
    EXPECT_EQ(v.latticeConstants[14], 1.3);
    EXPECT_EQ(v.latticeConstants[0], 0.41);
    EXPECT_EQ(r.getResolution(), 0.25);
    EXPECT_EQ(v.applyApertureCap, 2);
    EXPECT_EQ(v.mechanicalTimeStep, 1.4e-5);
    EXPECT_EQ(v.storedValues[3], 4.0);
    EXPECT_EQ(v.looseNodeCriterion, 3);
    EXPECT_EQ(v.proppant.viscosityEffect, 2);
    EXPECT_EQ(v.injectionReference[3], 8.0);
    EXPECT_EQ(v.stepCount, 321u);
    EXPECT_EQ(v.fluidStepCount, 4000000000u);
    EXPECT_EQ(v.pressureDropRelaxationFactor, 0.002);
    EXPECT_EQ(v.looseNodeApertureLimit, 0.03);
    // tellg gives -1 once a read has failed, so equality with 703 rules out both a short read and
    // leftover bytes.
    EXPECT_EQ(stream.tellg(), static_cast<std::streamoff>(bytes.size())) << "everything written was read";
}

TEST(DriverArchive, AnOlderFileLeavesTheLaterValuesAsTheyWere) {
    std::string bytes;
    {
        Global g(nullptr);
        setDistinctValues(g);
        bytes = written(g, 1);
    }
    Global r(nullptr);
    std::stringstream stream(bytes);
    Archive ar(stream, false);
    // The version is passed in by the caller, so reader and writer have to agree on it; reading
    // these 647 bytes as version 4 would ask for 56 bytes that are not there.
    r.archiveDriverValues(ar, 1);
    // These are not the writer's 0.002 and 0.03, which a version 1 stream does not carry. The step
    // count below, 321, shows that the entries which are carried still line up.
    EXPECT_EQ(r.values().pressureDropRelaxationFactor, 0.0001);
    EXPECT_EQ(r.values().looseNodeApertureLimit, 1.0);
    EXPECT_EQ(r.values().stepCount, 321u);
}

TEST(DriverArchive, DamagedMaterialCountIsRefused) {
    for (std::int32_t count : {-1, 100001}) {
        // The block has its full 703 bytes, so an exception cannot be blamed on the stream running
        // out.
        std::string bytes(kValueBytes, '\0');
        // The material count is the first int32 of the block and is copied in the machine's own
        // byte order.
        bytes.replace(0, 4, reinterpret_cast<const char*>(&count), 4);
        Global r(nullptr);
        std::stringstream stream(bytes);
        Archive ar(stream, false);
        EXPECT_THROW(r.archiveDriverValues(ar, 4), kavoro::Exception) << count;
        // The bad count must not stick: after the exception the reader still reports no materials.
        EXPECT_EQ(r.materialCount(), 0) << count;
    }
}

TEST(DriverArchive, MaterialRecordsComeBackAndOldFilesHaveNoCarterValues) {
    MaterialRecord a;
    a.name = "Granite";
    a.density = 2650.0;
    a.youngsModulus = 3.3e10;
    a.anisotropic = true;
    a.anisotropyNormal = DVect(0.0, 0.6, 0.8);
    a.fractureToughnessVariability = 0.1;
    a.carterLeakOff = 1e-5;
    MaterialRecord b;
    // An empty name still takes 9 bytes: the 8-byte length and the terminating zero.
    b.name = "";
    b.ucs = 1.5e8;
    // Per record: the name (8-byte length, its characters and the terminating zero the
    // archive counts), 16 doubles, 1 bool, 3 doubles, a Vector3, a 6-value tensor, 4 doubles
    // and the two Carter doubles.
    const std::size_t fixed = 16 * 8 + 1 + 3 * 8 + 24 + 48 + 4 * 8;
    struct Case {
        int minor;
        std::size_t bytes;
        // The leak-off expected in the first record after reading: 1e-5 where the minor version
        // carries the Carter pair, 0.0 where it does not.
        double carter;
    };
    // With fixed = 257, "Granite" takes 8 + 8 bytes and the empty name 9. Minor version 12 gives
    // 289 + 282 = 571 bytes, minor version 6 gives 273 + 266 = 539; the 32 bytes between them are
    // two Carter doubles in each of two records.
    for (const Case& c :
         {Case{12, 8 + 8 + fixed + 16 + 9 + fixed + 16, 1e-5}, Case{6, 8 + 8 + fixed + 9 + fixed, 0.0}}) {
        std::string bytes;
        {
            Global g(nullptr);
            g.setMaterials({a, b});
            std::stringstream out;
            Archive w(out, true);
            g.archiveMaterials(w, c.minor);
            bytes = out.str();
        }
        EXPECT_EQ(bytes.size(), c.bytes) << c.minor;
        Global r(nullptr);
        // The record block holds no count of its own, since that travels with the driver's values,
        // so the reader must be given two records before it reads.
        r.setMaterials(std::vector<MaterialRecord>(2));
        std::stringstream in(bytes);
        Archive ar(in, false);
        r.archiveMaterials(ar, c.minor);
        ASSERT_EQ(r.materialCount(), 2);
        EXPECT_EQ(r.materials()[0].name, "Granite");
        EXPECT_EQ(r.materials()[0].density, 2650.0);
        EXPECT_TRUE(r.materials()[0].anisotropic);
        EXPECT_EQ(r.materials()[0].anisotropyNormal, DVect(0.0, 0.6, 0.8));
        EXPECT_EQ(r.materials()[0].fractureToughnessVariability, 0.1);
        EXPECT_EQ(r.materials()[0].carterLeakOff, c.carter) << c.minor;
        // A value of the second record comes back right only if the first was consumed to its
        // exact length.
        EXPECT_EQ(r.materials()[1].ucs, 1.5e8);
    }
}

TEST(DriverArchive, WholeBlockWithoutTheModelDescriptionIsRefusedBeforeAnythingIsWritten) {
    Global g(nullptr);
    std::stringstream stream;
    Archive ar(stream, true);
    EXPECT_THROW(g.archive(nullptr, ar), kavoro::Exception);
    // The model pointer has to be checked before the first byte goes out; otherwise a refused save
    // would leave a partial block in the file.
    EXPECT_TRUE(stream.str().empty());
    EXPECT_TRUE(g.values().guiAccess);
}

}  // namespace driverarchive_test
