// Fuzz target of the contact part of the module's state files: one input is restored into
// the contact class registry (the assignment tables with their slots and contact models), an
// extension array and a piece's properties.  A refused input is undone from the state saved
// before it, and must leave exactly that state; an accepted one must save and restore to the
// same bytes.  An input that begins as a state file does is taken whole; any other is a flag
// byte and a payload, which gets a correct header and checksum, so that mutations reach the
// readers instead of stopping at the checksum.
#include "contactstatemodel.h"

#include "ostrel005_64/exception.h"

#include "fuzzsupport.h"
#include "modulestatefuzz.h"


#include <cstddef>
#include <cstdint>

namespace {

contactfuzz::Model* model = nullptr;


} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startApplication(argc, argv);
    model = new contactfuzz::Model;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    return modulestatefuzz::checkRestore(*model, data, size);
}
