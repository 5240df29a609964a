// Fuzz target of the model-state reader: one input is the model state that follows the
// dataset's fingerprint in a ".sav" file, restored through the kernel against a small fixed
// dataset as a restore does (the running model reset before and after), then the model reset.
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"
#include "studies/batchsimulation.h"

#include "fuzzmpi.h"
#include "fuzzsupport.h"

#include <QByteArray>
#include <QFile>


#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <sstream>
#include <string>

namespace {

voduzavavedur::Kernel* kernel = nullptr;
QByteArray dataset;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    // Parts of the restore synchronise the processes (here one), as a model build does.
    fraxofuzz::startMpi(argc, argv, MPI_THREAD_SINGLE);
    // The kernel lives as long as the process: one may be made per process only.
    kernel = new voduzavavedur::Kernel;
    kernel->logActive(false);
    QFile file(QStringLiteral(FRAXO_FUZZ_STATE_DATASET));
    if (!file.open(QIODevice::ReadOnly)) fraxofuzz::fail("the fixed dataset of the model-state target cannot be read");
    dataset = file.readAll();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace voduzavavedur;
    // A restore may change the description, so every input starts from a fresh load.
    ModelData model;
    BatchSimulation batch;
    if (loadDataFile(dataset, QStringLiteral("state.xml"), nullptr, &model, batch, nullptr).failed())
        fraxofuzz::fail("the fixed dataset of the model-state target does not load");
    std::stringstream stream(std::string(reinterpret_cast<const char*>(data), size),
                             std::ios::in | std::ios::binary);
    kernel->resetModel();
    try {
        kernel->archive(&model, stream, false, false);
    } catch (const kavoro::InterruptException&) {
    } catch (const kavoro::Exception&) {
    } catch (const char*) {
    } catch (const std::exception&) {
        // Refused as the kernel's restore refuses it (some readers of the sub-lattice blocks
        // meet a bad index with std::out_of_range).
    }
    kernel->resetModel();
    return 0;
}
