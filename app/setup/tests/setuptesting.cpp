/*
 * Drives widgets with simulated keys and mouse clicks, and sets up the process in which that can
 * work. runWithApplication creates the application and then the dialog service, runs the given
 * body and tears both down in reverse, so the other functions belong inside that body. The input
 * helpers send events to the widget that really receives them: a combo box's line edit, or a
 * view's viewport.
 */
#include "setuptesting.h"

#include "modeldata/modeldata.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QAbstractSpinBox>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace setuptest {

namespace {
// Set only while the body of runWithApplication runs; dialogs() dereferences it unchecked and must
// not be called outside that time.
std::unique_ptr<fraxotest::ScriptedDialogs> service;
}

fraxotest::ScriptedDialogs& dialogs() { return *service; }

// Tests the condition before the clock, so one that already holds succeeds without any event being
// processed. The limit is checked between rounds, so a slow event handler can overrun it.
bool waitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void typeInto(QWidget* field, const QString& text) {
    QWidget* target = field;
    // The combo box must be editable; otherwise it has no line edit and target would be null.
    if (auto* combo = qobject_cast<QComboBox*>(field)) target = combo->lineEdit();
    target->setFocus();
    QTest::keyClick(target, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(target, Qt::Key_Delete);
    QTest::keyClicks(target, text);
    // Makes the spin box take over the typed text as its value now, without waiting for it to lose
    // focus.
    if (auto* spin = qobject_cast<QAbstractSpinBox*>(field)) spin->interpretText();
}

void click(QAbstractButton* button) {
    // A check box or radio button reacts on its indicator and text only, not on the rest of a
    // wide layout cell.
    const bool indicator = qobject_cast<QCheckBox*>(button) != nullptr || qobject_cast<QRadioButton*>(button) != nullptr;
    const QPoint at = indicator ? QPoint(8, button->height() / 2) : button->rect().center();
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, at);
}

void showAndWait(QWidget* widget) {
    widget->show();
    EXPECT_TRUE(QTest::qWaitForWindowExposed(widget));
}

void bringToFront(QWidget* widget) {
    // A tab widget's pages sit in its stack: the page's parent's parent is the tab widget.
    for (QWidget* page = widget; page->parentWidget() != nullptr; page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
            tabs != nullptr && tabs->indexOf(page) >= 0)
            tabs->setCurrentWidget(page);
}

void clickRow(QAbstractItemView* view, int row, bool control) {
    const QRect cell = view->visualRect(view->model()->index(row, 0));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, control ? Qt::ControlModifier : Qt::NoModifier, cell.center());
}

void doubleClickRow(QAbstractItemView* view, int row, int column) {
    const QPoint at = view->visualRect(view->model()->index(row, column)).center();
    // A double click is a press, release, second press and double-click event.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

QString cellText(QAbstractItemView* view, int row, int column) {
    return view->model()->index(row, column).data().toString();
}

QStringList headerTexts(QAbstractItemView* view) {
    QStringList out;
    for (int c = 0; c < view->model()->columnCount(); ++c)
        out << view->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

QString kernelTestData(const QString& name) { return QStringLiteral(FRAXO_KERNEL_TEST_DATA "/") + name; }

void showInUnits(voduzavavedur::ModelData& model, bool fieldUnits) {
    // The conversions change the numbers in place, so running them twice for the same system would
    // scale the values twice. The flag records which system the numbers are in.
    if (model.useFieldUnits == fieldUnits) return;
    model.convertTables(fieldUnits);
    model.convertPageValues(fieldUnits);
    model.useFieldUnits = fieldUnits;
}

int runWithApplication(int argc, char** argv, const std::function<int()>& body) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("FraxoTests"));
    QCoreApplication::setApplicationName(QStringLiteral("fraxo300_setup_tests"));
    QApplication app(argc, argv);
    service = std::make_unique<fraxotest::ScriptedDialogs>();
    const int result = body();
    // The service goes before app, which is destroyed on return.
    service.reset();
    return result;
}

} // namespace setuptest
