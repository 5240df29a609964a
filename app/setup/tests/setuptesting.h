#pragma once
// What the editor tests share: the application with test-mode settings and the scripted
// dialog service, waiting for a modal dialog and answering it, and typing and clicking as a
// user does.

#include "guitesting.h"
#include "scripteddialogs.h"

#include <QApplication>
#include <QString>
#include <QTimer>

#include <functional>
#include <ostream>


class QAbstractItemView;
class QAbstractButton;
class QWidget;

namespace voduzavavedur {
class ModelData;
}

namespace setuptest {

fraxotest::ScriptedDialogs& dialogs();

// Processes events until done() holds or milliseconds pass; whether it held.
bool waitFor(const std::function<bool()>& done, int milliseconds);

// Once the next modal dialog of type T is on top, runs answer on it (which must close it).
// Call before the action that opens the dialog.
template <typename T>
void whenModal(std::function<void(T&)> answer) {
    QTimer::singleShot(0, [answer] {
        T* dialog = nullptr;
        waitFor([&] { return (dialog = qobject_cast<T*>(QApplication::activeModalWidget())) != nullptr; }, 5000);
        if (dialog == nullptr) {
            ADD_FAILURE() << "no modal dialog of the expected kind appeared";
            if (QWidget* other = QApplication::activeModalWidget()) other->close();
            return;
        }
        answer(*dialog);
    });
}

// Replaces the text of a line edit, spin box or editable combo box by typing.
void typeInto(QWidget* field, const QString& text);
void click(QAbstractButton* button);
// Shows the widget and waits until its window is on the screen, so clicks land.
void showAndWait(QWidget* widget);

// Brings every tab that holds the widget to the front, as a user clicks down to it.
void bringToFront(QWidget* widget);
// Clicks the first cell of a table row; with control held the row joins the selection.
void clickRow(QAbstractItemView* view, int row, bool control = false);
void doubleClickRow(QAbstractItemView* view, int row, int column = 0);
// The display text of a cell.
QString cellText(QAbstractItemView* view, int row, int column);
// The headers of a table view.
QStringList headerTexts(QAbstractItemView* view);

// A kernel test dataset by name.
QString kernelTestData(const QString& name);

// Puts the model into the unit system the images show, as the set-up page's unit switch does.
void showInUnits(voduzavavedur::ModelData& model, bool fieldUnits);

// A program's main around body: test-mode settings, the application and the dialog service.
int runWithApplication(int argc, char** argv, const std::function<int()>& body);

} // namespace setuptest
