// Fuzz target of the joint-table import of the desktop program: one input is a joint table,
// imported into a model description through the import dialog, first as statistical single
// joints, then as rectangular fractures, as a user presses "Import" with either format.  Every
// press ends in a message; a refused table leaves the joint sets and their numbering as they
// were, an accepted one adds one set numbered on from the last.
#include "dialogs/importjointdlg.h"
#include "modeldata/jointsets.h"
#include "modeldata/modeldata.h"

#include "appfuzzsupport.h"
#include "fuzzsupport.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPushButton>

#include <cstddef>
#include <cstdint>

namespace {

QString path;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fraxofuzz::startProgram(argc, argv);
    path = fraxofuzz::scratchFile(QStringLiteral("joints.csv"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (!fraxofuzz::writeScratch(path, data, size)) fraxofuzz::fail("the scratch joint table cannot be written");
    voduzavavedur::ModelData model;
    model.lastJointSetId = 3;
    QString lastPath;
    ImportJointDlg dialog(nullptr, &lastPath, &model, false, nullptr);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("filenameEdt"));
    auto* rectangular = dialog.findChild<QCheckBox*>(QStringLiteral("useRectangularFormatCkb"));
    auto* friction = dialog.findChild<QDoubleSpinBox*>(QStringLiteral("frictionDsb"));
    auto* import = dialog.findChild<QPushButton*>(QStringLiteral("okBt"));
    if (name == nullptr || rectangular == nullptr || friction == nullptr || import == nullptr)
        fraxofuzz::fail("the import dialog lacks a field");
    // A description without joint conditions offers only the user's own values, and the
    // dialog wants a friction angle before it reads the file.
    friction->setValue(30.0);
    name->setText(path);
    for (const bool asRectangles : {false, true}) {
        rectangular->setChecked(asRectangles);
        const std::size_t sets = model.jointSets.size();
        const int last = model.lastJointSetId;
        const long messages = fraxofuzz::messagesAsked();
        import->click();
        if (fraxofuzz::messagesAsked() == messages) fraxofuzz::fail("an import that says nothing");
        if (model.jointSets.size() == sets) {
            // A table refused after its set was made uses up that set's number, and no more.
            if (model.lastJointSetId != last && model.lastJointSetId != last + 1)
                fraxofuzz::fail("a refused table moved the joint-set counter by more than one");
            continue;
        }
        if (model.jointSets.size() != sets + 1) fraxofuzz::fail("one table gave more than one joint set");
        voduzavavedur::JointSet* added = model.jointSets.back();
        const bool rightKind = asRectangles ? dynamic_cast<voduzavavedur::JointSetRect*>(added) != nullptr
                                            : dynamic_cast<voduzavavedur::JointSetStat*>(added) != nullptr;
        if (!rightKind) fraxofuzz::fail("an imported joint set of the other format");
        if (added->itemId != last + 1 || model.lastJointSetId != last + 1)
            fraxofuzz::fail("an imported joint set misnumbered");
    }
    return 0;
}
