// Fuzz target of the layout-file reader of the desktop program: one input is a layout file
// (the dock state, then each module's layout), read into the main window as "Restore
// Layout..." reads the file chosen in its dialog.
#include "zvmainwindow.h"

#include "appfuzzsupport.h"
#include "fuzzsupport.h"

#include <cstddef>
#include <cstdint>

namespace {

QString path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startProgram(argc, argv);
    fraxofuzz::programWindow();
    path = fraxofuzz::scratchFile(QStringLiteral("fuzz.layout"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fraxofuzz::writeScratch(path, data, size)) fraxofuzz::fail("the scratch layout file cannot be written");
    fraxofuzz::answerNextFile(path);
    fraxofuzz::programWindow().restoreLayout();
    return 0;
}
