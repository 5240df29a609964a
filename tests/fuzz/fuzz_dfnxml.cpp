// Fuzz target of the discrete-fracture XML import of the desktop program: one input is a
// "kavoro-dfn" or "joints_truncated" file, imported into a model description as the File
// menu's import does (each joint strength dialog and the report it shows closed at once).  A refused file gives its message and leaves the model's
// joint sets and their numbering as they were; an accepted one appends its joints numbered on
// from the last joint set.
#include "dialogs/dfnxmlreader.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"

#include "appfuzzsupport.h"
#include "fuzzsupport.h"

#include <QCoreApplication>

#include <cstddef>
#include <cstdint>

namespace {

QString path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startProgram(argc, argv);
    path = fraxofuzz::scratchFile(QStringLiteral("dfn.xml"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fraxofuzz::writeScratch(path, data, size)) fraxofuzz::fail("the scratch DFN file cannot be written");
    voduzavavedur::ModelData model;
    // A joint set already in the model, which an import must keep.
    auto* earlier = new voduzavavedur::JointSetDFN;
    earlier->itemId = ++model.lastJointSetId;
    model.jointSets.push_back(earlier);
    model.lastJointSetId = 7;

    DfnXmlReader reader(&model);
    const bool read = [&] {
        fraxofuzz::ModalCloser closer;
        return reader.readFile(path, nullptr);
    }();
    QCoreApplication::processEvents();
    if (model.jointSets.empty() || model.jointSets.front() != earlier) fraxofuzz::fail("an import lost a joint set");
    if (!read) {
        if (reader.errorText().isEmpty()) fraxofuzz::fail("a DFN file refused without a message");
        if (model.jointSets.size() != 1 || model.lastJointSetId != 7)
            fraxofuzz::fail("a refused DFN file changed the joint sets");
        return 0;
    }
    for (std::size_t i = 1; i < model.jointSets.size(); ++i) {
        if (dynamic_cast<voduzavavedur::JointSetDFN*>(model.jointSets[i]) == nullptr)
            fraxofuzz::fail("an imported joint set that is not a DFN set");
        if (model.jointSets[i]->itemId != 7 + static_cast<int>(i)) fraxofuzz::fail("imported joint sets misnumbered");
    }
    if (model.lastJointSetId != 7 + static_cast<int>(model.jointSets.size() - 1))
        fraxofuzz::fail("the joint-set counter does not match the sets imported");
    return 0;
}
