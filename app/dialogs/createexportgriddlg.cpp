/*
 * Fills the form with the model's full extent, checks the entries, and has the kernel write the
 * grid file from them. One click runs beginCreate, validateInput, the kernel call and finishCreate
 * in that order, within the click handler. The kernel gets the address of cancelRequested_, so a
 * cancel reaches the running call through that shared flag.
 */
#include "dialogs/createexportgriddlg.h"

#include "ui_createexportgriddlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

CreateExportGridDlg::CreateExportGridDlg(QObject*, QString* lastPath, voduzavavedur::ModelData* model,
                                         QWidget* parent)
    : GridFileDlgBase(lastPath, parent), ui_(std::make_unique<Ui::CreateExportGridDlgClass>()), model_(model) {
    ui_->setupUi(this);
    // The base works on these widgets, whose pointers exist only after setupUi.
    bindWidgets({ui_->createtBt, ui_->cancelExportBt, ui_->cancelBt, ui_->filenameEdt, ui_->browseBt, ui_->resultsEdt, ui_->statusPb});
    const bool field = model_->useFieldUnits;
    ui_->extentGb->setTitle(field ? QStringLiteral("Extent (ft)") : QStringLiteral("Extent (m)"));
    ui_->edgeLbl->setText(field ? QStringLiteral("Edge (ft)") : QStringLiteral("Edge (m)"));
    // The model's extent ends at 0 in length and height and is centred on 0 in width: length 100,
    // width 60 and height 40 give -100..0, -30..30 and -40..0.
    ui_->lengthLowerDsb->setValue(-model_->length);
    ui_->widthLowerDsb->setValue(-model_->width * 0.5);
    ui_->heightLowerDsb->setValue(-model_->height);
    ui_->lengthUpperDsb->setValue(0.0);
    ui_->widthUpperDsb->setValue(model_->width * 0.5);
    ui_->heightUpperDsb->setValue(0.0);
}

CreateExportGridDlg::~CreateExportGridDlg() = default;

// Stops at the first entry that fails, tells the user and puts the focus on that field, so one
// message appears per click.
bool CreateExportGridDlg::validateInput() {
    if (ui_->filenameEdt->text().isEmpty()) {
        didodave::warning(nullptr, QStringLiteral("Invalid entry"), QStringLiteral("Please enter a file name"));
        ui_->filenameEdt->setFocus();
        return false;
    }
    if (ui_->edgeDsb->value() == 0.0) {
        didodave::warning(nullptr, QStringLiteral("Invalid entry"), QStringLiteral("Please valid positive value for 'Edge'"));
        ui_->edgeDsb->setFocus();
        return false;
    }
    const struct {
        QDoubleSpinBox* lower;
        QDoubleSpinBox* upper;
        const char* text;
    } ranges[] = {
        {ui_->lengthLowerDsb, ui_->lengthUpperDsb, "Length Upper value must be greater than Length Lower value"},
        {ui_->widthLowerDsb, ui_->widthUpperDsb, "Width Upper value must be greater than Width Lower value"},
        {ui_->heightLowerDsb, ui_->heightUpperDsb, "Height Upper value must be greater than Height Lower value"},
    };
    for (const auto& r : ranges)
        if (r.lower->value() > r.upper->value()) {
            didodave::warning(this, QStringLiteral("Error"), QString::fromLatin1(r.text));
            r.upper->setFocus();
            return false;
        }
    return true;
}

// beginCreate and finishCreate frame refused input, a null kernel and a failed call alike, which
// is why the refusals do not return early.
void CreateExportGridDlg::on_createtBt_clicked() {
    beginCreate();
    voduzavavedur::Kernel* kernel = voduzavavedur::Kernel::instancePtr();
    if (validateInput()) {
        if (kernel == nullptr) {
            ui_->resultsEdt->appendPlainText(QStringLiteral("There is no model to create the grid for."));
        } else {
            kavoro::DCube box(ui_->lengthLowerDsb->value(), ui_->lengthUpperDsb->value(), ui_->widthLowerDsb->value(),
                              ui_->widthUpperDsb->value(), ui_->heightLowerDsb->value(), ui_->heightUpperDsb->value());
            // creating_ is true only around the kernel call; it is cleared after the catch so that
            // a kavoro::Exception resets it too.
            creating_ = true;
            try {
                kernel->createGridFile(ui_->filenameEdt->text(), ui_->usesGlobalCoordinatesCbx->isChecked(), box,
                                       ui_->edgeDsb->value(), ui_->divideBySeamChk->isChecked(), &cancelRequested_);
            } catch (const kavoro::Exception& e) {
                didodave::warning(nullptr, QStringLiteral("Error creating grid file"), e.message());
            }
            creating_ = false;
        }
    }
    finishCreate();
}
