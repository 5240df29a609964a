#pragma once
// What the two grid-file dialogs share: the busy state while the kernel writes, Done and
// Escape refused while it does, Browse with the remembered folder, the cancel flag the kernel
// polls, and the kernel's status texts and progress shown in the results box and the bar.

#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class GridFileDlgBase : public QDialog {
    Q_OBJECT
protected:
    // The widgets of the derived dialog's form that the shared behaviour drives (borrowed).
    struct Widgets {
        QPushButton* create = nullptr;
        QPushButton* cancelExport = nullptr;
        QPushButton* done = nullptr;
        QLineEdit* fileName = nullptr;
        QPushButton* browse = nullptr;
        QPlainTextEdit* results = nullptr;
        QProgressBar* progress = nullptr;
    };

    // lastPath (borrowed) is the remembered directory of the file dialog.
    GridFileDlgBase(QString* lastPath, QWidget* parent);

    // Called once the form is set up: takes the widgets, leaves the dialog idle with an empty
    // bar, connects Browse and follows the kernel's status and progress signals.
    void bindWidgets(const Widgets& widgets);

    // Done and Escape do not close the dialog while the kernel is still writing.
    void reject() override;

    void setBusy(bool busy);
    // Clears the results, lowers the cancel flag and disables Create and Done.
    void beginCreate();
    // Fills the bar and enables Create and Done again.
    void finishCreate();

    Widgets widgets_;
    bool cancelRequested_ = false;
    bool creating_ = false;  // a kernel call is running

protected slots:
    void browseForFile();
    void on_cancelBt_clicked();
    void on_cancelExportBt_clicked(bool);
    void onUpdateStatus(const QString& msg, int perc);
    void onResetProgressBar(int maximum);

private:
    QString* lastPath_;  // borrowed
};
