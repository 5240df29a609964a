#pragma once
// What the desktop program's GUI tests share: one main window per test program (a process
// holds one kernel), made once with settings kept apart from the user's, the scripted dialog
// service, and helpers that answer the run dialog and wait for the window as a user would.

#include "scripteddialogs.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <ostream>

// Texts in test failures are printed as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class ZvMainWindow;
class QAction;

namespace fraxotest {

// The window, built on first use; returns once its start-up chain has run to its end.
ZvMainWindow& window();
// The dialog service every test of the program answers through.
ScriptedDialogs& dialogs();

// Processes events until done() holds or milliseconds pass; whether it held.
bool waitFor(const std::function<bool()>& done, int milliseconds);

// Answers the next run dialog: types seconds into its time field and presses OK (or Cancel).
void answerRunDialog(double seconds, bool accept = true);

// Copies the shipped radial example into dir and returns the copy's path.
QString copyRadialExample(const QString& dir, const QString& name = QStringLiteral("radial.xml"));

// The bytes of the file at path, empty when it cannot be read.
QByteArray readAll(const QString& path);

// Triggers an action as the user does, from the module tool bar or its menu.
void trigger(QAction* action);

// A program's main around body: MPI, test-mode settings (nothing to open at start, two solver
// threads), the application and the dialog service; the window is deleted after body.
int runWithApplication(int argc, char** argv, const std::function<int()>& body);
// The test program's main: the tests inside runWithApplication.
int runGuiTests(int argc, char** argv);

} // namespace fraxotest
