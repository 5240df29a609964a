#include "dialogservice.h"

#include <QDialog>

#include <QFileDialog>
#include <QPushButton>

namespace didodave {

namespace {
DialogService* installed = nullptr;
} // namespace

DialogService::~DialogService() = default;

QMessageBox::StandardButton DialogService::message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                                   const QString& text, QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

int DialogService::choose(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                          const QList<QPair<QString, QMessageBox::ButtonRole>>& buttons, int defaultIndex) {
    QMessageBox box(icon, title, text, QMessageBox::NoButton, parent);
    QList<QAbstractButton*> made;
    for (const auto& [label, role] : buttons) made.append(box.addButton(label, role));
    if (defaultIndex >= 0 && defaultIndex < made.size())
        box.setDefaultButton(static_cast<QPushButton*>(made[defaultIndex]));
    box.exec();
    return static_cast<int>(made.indexOf(box.clickedButton()));
}

QString DialogService::openFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter) {
    return QFileDialog::getOpenFileName(parent, caption, directory, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QStringList DialogService::openFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                         const QString& filter) {
    return QFileDialog::getOpenFileNames(parent, caption, directory, filter, nullptr, QFileDialog::DontUseNativeDialog);
}

QString DialogService::directoryName(QWidget* parent, const QString& caption, const QString& directory) {
    return QFileDialog::getExistingDirectory(
        parent, caption, directory,
        QFileDialog::ShowDirsOnly | QFileDialog::DontResolveSymlinks | QFileDialog::DontUseNativeDialog);
}

QString DialogService::saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                    const QString& filter) {
    return QFileDialog::getSaveFileName(parent, caption, directory, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

void DialogService::about(QWidget* parent, const QString& title, const QString& text) {
    QMessageBox::about(parent, title, text);
}

int DialogService::runDialog(QDialog* dialog) { return dialog->exec(); }

DialogService& DialogService::instance() {
    static DialogService standard;
    return installed != nullptr ? *installed : standard;
}

DialogService* DialogService::install(DialogService* service) {
    DialogService* before = installed;
    installed = service;
    return before;
}

QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons) {
    return DialogService::instance().message(QMessageBox::Information, parent, title, text, buttons,
                                             QMessageBox::NoButton);
}

QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    return DialogService::instance().message(QMessageBox::Warning, parent, title, text, buttons, defaultButton);
}

QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons) {
    return DialogService::instance().message(QMessageBox::Critical, parent, title, text, buttons,
                                             QMessageBox::NoButton);
}

} // namespace didodave
