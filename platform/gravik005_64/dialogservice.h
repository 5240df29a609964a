#pragma once
// Every message box and file dialog of the desktop program is asked through this service.
// The program uses the default, which shows Qt's boxes and dialogs; a test installs its own
// service and answers without a person.

#include <QList>
#include <QMessageBox>
#include <QPair>
#include <QString>
#include <QStringList>

class QDialog;
class QWidget;

namespace didodave {

class DialogService {
public:
    virtual ~DialogService();

    // A message box with standard buttons; the pressed button (defaultButton or Escape's button
    // when the box is closed).
    virtual QMessageBox::StandardButton message(QMessageBox::Icon icon, QWidget* parent, const QString& title,
                                                const QString& text, QMessageBox::StandardButtons buttons,
                                                QMessageBox::StandardButton defaultButton);
    // A message box with buttons of the given texts and roles; the index of the pressed button,
    // or -1 when the box was closed without one.
    virtual int choose(QMessageBox::Icon icon, QWidget* parent, const QString& title, const QString& text,
                       const QList<QPair<QString, QMessageBox::ButtonRole>>& buttons, int defaultIndex);
    // A file to open or to save to; empty when the user cancelled.  A name to save to that was
    // typed without an extension has the extension of the filter chosen.
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter);
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& directory,
                                 const QString& filter);
    // Several existing files to open; empty when the user cancelled.
    virtual QStringList openFileNames(QWidget* parent, const QString& caption, const QString& directory,
                                      const QString& filter);
    // An existing directory (symbolic links not resolved); empty when the user cancelled.
    virtual QString directoryName(QWidget* parent, const QString& caption, const QString& directory);
    // A rich-text about box.
    virtual void about(QWidget* parent, const QString& title, const QString& text);
    // A dialog of the program's own, run modally; its result (QDialog::exec).  The dialog
    // stays its caller's.
    virtual int runDialog(QDialog* dialog);

    // The service in use: the one installed, else the default.
    static DialogService& instance();
    // Installs a service (borrowed; null restores the default) and returns the one before.
    static DialogService* install(DialogService* service);
};

// Short forms of the common boxes, through the service in use.
QMessageBox::StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok);
QMessageBox::StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                    QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
QMessageBox::StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                     QMessageBox::StandardButtons buttons = QMessageBox::Ok);

// The extension a name filter's first plain pattern gives ("Fraxo v3.0 (*.csv)" gives "csv");
// empty for a filter without one ("All Files (*)").  The save dialogs add it to a name typed
// without an extension.
QString filterExtension(const QString& nameFilter);

} // namespace didodave
