// Fuzz target of the page-state reader of the desktop program: one input is a dataset's page
// state (the "<dataset>.prj" beside it), restored into the main window as opening the dataset
// does: the modules' states, their plot pages and files, then the dock state.  A damaged
// state is refused with a message (an exception the dataset's load reports) and never crashes.
#include "ostrel005_64/exception.h"
#include "zvmainwindow.h"

#include "appfuzzsupport.h"
#include "fuzzsupport.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QDir>
#include <QFileInfo>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startProgram(argc, argv);
    fraxofuzz::programWindow();
    // Plot files named in a state are looked up beside it, as beside the dataset.
    QDir::setCurrent(QFileInfo(fraxofuzz::scratchFile(QStringLiteral("fuzz.prj"))).absolutePath());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QBuffer file(&bytes);
    file.open(QIODevice::ReadOnly);
    QDataStream stream(&file);
    ZvMainWindow& window = fraxofuzz::programWindow();
    try {
        window.restoreWindowState(stream);
    } catch (const kavoro::Exception& e) {
        if (e.message().isEmpty()) fraxofuzz::fail("a page state refused without a message");
    }
    window.closeProject();
    return 0;
}
