#pragma once
// What the desktop program's GUI tests share: one main window per test program (a process
// holds one kernel), made once with settings kept apart from the user's, the scripted dialog
// service, and helpers that answer the run dialog and wait for the window as a user would.

#include "scripteddialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QByteArray>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>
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

// Answers the next modal dialog of type T with act, as soon as it shows; gives up (a test
// failure) after 20 seconds, so that it cannot answer a later dialog by mistake.
template <class T>
void whenModal(std::function<void(T&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget());
        if (dialog == nullptr) {
            if (++*ticks > 1000) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "the expected dialog did not show";
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

// A program's main around body: MPI, test-mode settings (nothing to open at start, two solver
// threads), the application and the dialog service; the window is deleted after body.
int runWithApplication(int argc, char** argv, const std::function<int()>& body);
// The test program's main: the tests inside runWithApplication.
int runGuiTests(int argc, char** argv);

} // namespace fraxotest
