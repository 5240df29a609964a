/*
 * Runs the shared part of a grid file dialog: button states, the file chooser, and the kernel's
 * status and progress display. A derived dialog hands over its widgets once through bindWidgets,
 * then brackets each run with beginCreate and finishCreate. Cancelling only raises
 * cancelRequested_; the run ends when the derived dialog's kernel call returns.
 */
#include "dialogs/gridfiledlgbase.h"

#include "gravik005_64/dialogservice.h"
#include "kernel/kernel.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>

#include <algorithm>

GridFileDlgBase::GridFileDlgBase(QString* lastPath, QWidget* parent) : QDialog(parent), lastPath_(lastPath) {}

void GridFileDlgBase::bindWidgets(const Widgets& widgets) {
    widgets_ = widgets;
    setBusy(false);
    widgets_.progress->setMaximum(100);  // an empty bar while idle; 0 would animate as busy
    widgets_.progress->setValue(0);
    connect(widgets_.browse, &QPushButton::clicked, this, &GridFileDlgBase::browseForFile);
    // The connections are made only here, so a kernel created later would not report into this
    // dialog.
    if (voduzavavedur::Kernel* k = voduzavavedur::Kernel::instancePtr()) {
        connect(k, &voduzavavedur::Kernel::updateStatus, this, &GridFileDlgBase::onUpdateStatus);
        connect(k, &voduzavavedur::Kernel::resetProgressBar, this, &GridFileDlgBase::onResetProgressBar);
    }
}

void GridFileDlgBase::setBusy(bool busy) {
    widgets_.create->setEnabled(!busy);
    widgets_.cancelExport->setEnabled(busy);
    widgets_.done->setEnabled(!busy);
}

void GridFileDlgBase::beginCreate() {
    widgets_.results->clear();
    // Clears a cancel left from the previous run, which would otherwise still be set when the next
    // one starts.
    cancelRequested_ = false;
    setBusy(true);
}

void GridFileDlgBase::finishCreate() {
    // The kernel may have left a smaller range: a maximum of 40 becomes 100, so that the value 100
    // is accepted.
    widgets_.progress->setMaximum(std::max(widgets_.progress->maximum(), 100));
    widgets_.progress->setValue(100);
    setBusy(false);
}

// Escape and the window's close button end up here as well as Done, so this one test covers them
// all.
void GridFileDlgBase::reject() {
    if (creating_) return;
    QDialog::reject();
}

void GridFileDlgBase::browseForFile() {
    QSettings settings;
    // The stored setting replaces the caller's string even if the user then cancels the file
    // dialog.
    settings.beginGroup(QStringLiteral("ZvGui"));
    *lastPath_ = settings.value(QStringLiteral("path")).toString();
    const QString chosen = didodave::DialogService::instance().saveFileName(
        this, QStringLiteral("Create Grid File"), *lastPath_, QStringLiteral("Grid file: (*.cor *.vxgrid *.dat);;All (*.*)"));
    if (chosen.isEmpty()) return;
    *lastPath_ = QFileInfo(chosen).absolutePath();
    settings.setValue(QStringLiteral("path"), *lastPath_);
    widgets_.fileName->setText(chosen);
}

void GridFileDlgBase::on_cancelBt_clicked() { reject(); }

void GridFileDlgBase::on_cancelExportBt_clicked(bool) {
    // While the kernel still runs, Create and Done stay disabled: only the flag is set.
    widgets_.cancelExport->setEnabled(false);
    cancelRequested_ = true;
}

void GridFileDlgBase::onUpdateStatus(const QString& msg, int perc) {
    if (!msg.isEmpty()) widgets_.results->appendPlainText(msg);
    widgets_.progress->setValue(perc);
}

void GridFileDlgBase::onResetProgressBar(int maximum) {
    widgets_.progress->setMaximum(maximum);
    widgets_.progress->setValue(0);
}
