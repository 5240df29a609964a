// Fuzz target of the stores' records in a model state: the history and particle-trace lists
// (their elements and the records of their temporary-file stores) and the table list with
// its tables.  An input
// that begins as a state file does is taken whole; any other is a flag byte and a payload
// that gets a correct header and checksum, so that mutations reach the stores' readers.  A
// refused input is undone from the state saved before it and must leave exactly that state;
// an accepted one must save, restore and save to the same bytes and store records.
#include "storestatemodel.h"

#include "ostrel005_64/exception.h"

#include "fuzzsupport.h"
#include "modulestatefuzz.h"


#include <cstddef>
#include <cstdint>

namespace {

storefuzz::Model* model = nullptr;


} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    model = new storefuzz::Model;
    model->fill();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return modulestatefuzz::checkRestore(*model, data, size,
                                         [](storefuzz::Model& m) { return m.storeContents(); });
}
