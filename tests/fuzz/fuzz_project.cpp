// Fuzz target of the project-file reader of the desktop program: one input is a project file
// (".prj" with its header: magic, stream version, product and program version), opened in the
// main window as "Open Project" does.  A file that opens nothing says so in a message box.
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
    path = fraxofuzz::scratchFile(QStringLiteral("fuzz.prj"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fraxofuzz::writeScratch(path, data, size)) fraxofuzz::fail("the scratch project file cannot be written");
    ZvMainWindow& window = fraxofuzz::programWindow();
    const long before = fraxofuzz::messagesAsked();
    if (!window.openProject(path) && fraxofuzz::messagesAsked() == before)
        fraxofuzz::fail("a project refused without a message");
    window.closeProject();
    return 0;
}
