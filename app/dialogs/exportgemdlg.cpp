/*
 * Checks the entered grid, turns it into a box and has the kernel write the file while the base
 * class runs the buttons, results and progress. A click on Create passes through beginCreate, one
 * branch of checks or the export, then finishCreate. The kernel call blocks the slot until it
 * returns or throws.
 */
#include "dialogs/exportgemdlg.h"

#include "ui_exportgemdlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

ExportGemDlg::ExportGemDlg(QString* lastPath, voduzavavedur::ModelData* model, QWidget* parent)
    : GridFileDlgBase(lastPath, parent), ui_(std::make_unique<Ui::ExportGemDlgClass>()) {
    ui_->setupUi(this);
    // Must follow setupUi, which creates these widgets; bindWidgets uses the pointers at once.
    bindWidgets({ui_->createtBt, ui_->cancelExportBt, ui_->cancelBt, ui_->gemFilenameEdt, ui_->browseGemFileBt, ui_->resultsEdt, ui_->statusPb});
    if (model != nullptr && model->useFieldUnits) ui_->gridPropertiesGb->setTitle(QStringLiteral("Grid Properties (ft)"));
}

ExportGemDlg::~ExportGemDlg() = default;

void ExportGemDlg::on_createtBt_clicked() {
    beginCreate();
    const auto refuse = [](QWidget* focus, const char* text) {
        didodave::warning(nullptr, QStringLiteral("Invalid entry"), QString::fromLatin1(text));
        focus->setFocus();
    };
    voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    if (ui_->gemFilenameEdt->text().isEmpty()) {
        refuse(ui_->gemFilenameEdt, "Please enter a file name");
    } else if (ui_->edgeGemFileDsb->value() == 0.0) {
        refuse(ui_->edgeGemFileDsb, "Please valid positive value for 'Edge'");
    } else if (kernel == nullptr) {
        ui_->resultsEdt->appendPlainText(QStringLiteral("You must have a model loaded first!"));
    } else {
        // The box: from the West, North, Bottom corner, NI blocks east, NJ south, NK up.
        const double edge = ui_->edgeGemFileDsb->value();
        const double west = ui_->westGemFileDsb->value();
        const double north = ui_->northGemFileDsb->value();
        const double bottom = ui_->bottomGemFileDsb->value();
        // West and bottom are the low sides, but north is the high one, so NJ is subtracted. With
        // edge 10, north 500 and NJ 2, that axis runs from 480 to 500.
        kavoro::DCube box(west, west + ui_->niSb->value() * edge, north - ui_->njSb->value() * edge, north, bottom,
                          bottom + ui_->nkSb->value() * edge);
        // While this is set, reject() ignores requests to close the dialog, which would otherwise
        // end under the running kernel call.
        creating_ = true;
        try {
            kernel->createGridFile(ui_->gemFilenameEdt->text(), true, box, edge, true, &cancelRequested_);
        } catch (const kavoro::Exception& e) {
            didodave::warning(nullptr, QStringLiteral("Error creating grid file"), e.message());
        }
        creating_ = false;
    }
    // Reached after a refusal or a caught exception too; without it Create and Done would stay
    // disabled.
    finishCreate();
}
