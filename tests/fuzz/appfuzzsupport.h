#pragma once
// What the fuzz targets of the desktop program's readers share: the program's application
// object (on the offscreen platform when there is no X display), a dialog service that
// answers every message box with its default button and cancels every file dialog except the
// one file a target names, and the program's main window, made once per process.

#include <QString>
#include <QTimer>

class ZvMainWindow;

namespace fraxofuzz {

// Initialises MPI as the program does and creates the program's application object once;
// settings are kept apart from the user's.  Later calls do nothing.
void startProgram(int* argc, char*** argv);

// The main window, built on first use; returns once its start-up chain has run to its end.
// It needs an X display (the targets that use it run under xvfb-run).
ZvMainWindow& programWindow();

// The file the next open-file dialog answers with (empty: the dialog is cancelled).
void answerNextFile(const QString& path);

// Closes the modal dialog that the next event loop shows (a report that a reader opens with
// exec()), so that the reader returns.
void closeNextModal();

// While it lives, closes every modal dialog as soon as an event loop shows it (a reader that
// asks once per record of its file, then shows its report).
class ModalCloser {
public:
    ModalCloser();
    ~ModalCloser();

private:
    QTimer* timer_;  // owned
};

// Message boxes asked since the process started.
long messagesAsked();

} // namespace fraxofuzz
