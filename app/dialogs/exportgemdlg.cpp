#include "dialogs/exportgemdlg.h"

#include "ui_exportgemdlg.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"
#include "modeldata/modeldata.h"
#include "ostrel005_64/exception.h"

#include <QFileInfo>
#include <QSettings>

ExportGemDlg::ExportGemDlg(QString* lastPath, voduzavavedur::ModelData* model, QWidget* parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ExportGemDlgClass>()), lastPath_(lastPath) {
    ui_->setupUi(this);
    setBusy(false);
    if (model != nullptr && model->useFieldUnits) ui_->gridPropertiesGb->setTitle(QStringLiteral("Grid Properties (ft)"));
    ui_->statusPb->setMaximum(0);
    ui_->statusPb->setValue(0);
    connect(ui_->browseGemFileBt, &QPushButton::clicked, this, &ExportGemDlg::on_browseBt_clicked);
    if (voduzavavedur::Kernel* k = voduzavavedur::Kernel::instancePtr()) {
        connect(k, &voduzavavedur::Kernel::updateStatus, this, &ExportGemDlg::on_updateStatus_emitted);
        connect(k, &voduzavavedur::Kernel::resetProgressBar, this, &ExportGemDlg::on_resetProgressBar_emitted);
    }
}

ExportGemDlg::~ExportGemDlg() = default;

void ExportGemDlg::setBusy(bool busy) {
    ui_->createtBt->setEnabled(!busy);
    ui_->cancelExportBt->setEnabled(busy);
    ui_->cancelBt->setEnabled(!busy);
}

void ExportGemDlg::reject() {
    if (creating_) return;
    QDialog::reject();
}

void ExportGemDlg::on_browseBt_clicked() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("ZvGui"));
    *lastPath_ = settings.value(QStringLiteral("path")).toString();
    const QString chosen = didodave::DialogService::instance().saveFileName(
        this, QStringLiteral("Create Grid File"), *lastPath_, QStringLiteral("Grid file: (*.cor *.vxgrid *.dat);;All (*.*)"));
    if (chosen.isEmpty()) return;
    *lastPath_ = QFileInfo(chosen).absolutePath();
    settings.setValue(QStringLiteral("path"), *lastPath_);
    ui_->gemFilenameEdt->setText(chosen);
}

void ExportGemDlg::on_cancelBt_clicked() { reject(); }

void ExportGemDlg::on_cancelExportBt_clicked(bool) {
    // While the kernel still runs, Create File and Done stay disabled: only the flag is set.
    ui_->cancelExportBt->setEnabled(false);
    cancelRequested_ = true;
}

void ExportGemDlg::on_updateStatus_emitted(const QString& msg, int perc) {
    if (!msg.isEmpty()) ui_->resultsEdt->appendPlainText(msg);
    ui_->statusPb->setValue(perc);
}

void ExportGemDlg::on_resetProgressBar_emitted(int maximum) {
    ui_->statusPb->setMaximum(maximum);
    ui_->statusPb->setValue(0);
}

void ExportGemDlg::on_createtBt_clicked() {
    ui_->resultsEdt->clear();
    cancelRequested_ = false;
    setBusy(true);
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
        kavoro::DCube box(west, west + ui_->niSb->value() * edge, north - ui_->njSb->value() * edge, north, bottom,
                          bottom + ui_->nkSb->value() * edge);
        creating_ = true;
        try {
            kernel->createGridFile(ui_->gemFilenameEdt->text(), true, box, edge, true, &cancelRequested_);
        } catch (const kavoro::Exception& e) {
            didodave::warning(nullptr, QStringLiteral("Error creating grid file"), e.message());
        }
        creating_ = false;
    }
    ui_->statusPb->setMaximum(std::max(ui_->statusPb->maximum(), 100));
    ui_->statusPb->setValue(100);
    setBusy(false);
}
