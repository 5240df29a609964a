// Fuzz target of the dataset reader: one input is the bytes of a dataset file, read into a
// model description, a batch simulation and a parametric study through the load the kernel
// uses.  No model is built.
#include "datafile/datafileload.h"
#include "modeldata/modeldata.h"
#include "studies/batchsimulation.h"
#include "studies/parametricstudy.h"

#include "fuzzsupport.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace voduzavavedur;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    ModelData model;
    BatchSimulation batch;
    ParametricStudyData study(&batch);
    const DataFileReport report = loadDataFile(bytes, QStringLiteral("fuzz.xml"), nullptr, &model, batch, &study);
    // A failed load leaves the records as a fresh load starts them.
    if (report.failed() && !batch.items.empty()) fraxofuzz::fail("a failed dataset load left batch items behind");
    return 0;
}
