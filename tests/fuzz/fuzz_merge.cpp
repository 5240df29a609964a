// Fuzz target of the two merge-file readers of a parametric study: one input is read as a
// stage-design merge file and as a simulation-sequence merge file, each into a record that
// already holds one row, through the loads the kernel uses.
#include "datafile/datafileload.h"
#include "studies/studyvariants.h"

#include "fuzzsupport.h"

#include <QBuffer>
#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace voduzavavedur;
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    {
        Param0StageDesign design;
        design.boreholeStageDesign().append(Param0BoreholeStageDesign());
        QBuffer buffer(&bytes);
        const DataFileReport report = loadStageDesignMergeFile(buffer, QStringLiteral("fuzz.xml"), nullptr, design);
        // A failed load leaves the record as it was.
        if (report.failed() && design.boreholeStageDesign().size() != 1)
            fraxofuzz::fail("a failed stage-design merge load changed the record");
    }
    {
        Param0SimSequence sequences;
        QBuffer buffer(&bytes);
        const DataFileReport report = loadSimSequenceMergeFile(buffer, QStringLiteral("fuzz.xml"), nullptr, sequences);
        if (report.failed() && !sequences.simSequenceVect().isEmpty())
            fraxofuzz::fail("a failed simulation-sequence merge load changed the record");
    }
    return 0;
}
