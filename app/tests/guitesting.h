#pragma once
// What the desktop program's GUI tests share: one main window per test program (a process
// holds one kernel), made once with settings kept apart from the user's, the scripted dialog
// service, helpers that answer the run dialog and wait for the window as a user would, and the
// screenshot of a widget that the screenshot programs take.  shoot is defined here, so that
// programs without the main window (the set-up editors') use it too.

#include "scripteddialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QByteArray>
#include <QDir>
#include <QFont>
#include <QImage>
#include <QOpenGLWidget>
#include <QPainter>
#include <QPixmap>
#include <QSet>
#include <QSettings>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

// Texts in test failures are printed as text.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

class ZvMainWindow;
class QAction;
class QMenu;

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

// The picture of an image resource, scaled to size when size is valid, in ARGB32 as an icon's
// pixmap gives it back.  It goes through a pixmap as an icon's picture does: a pixmap keeps its
// pixels premultiplied by their alpha, and the rounding of faint pixels on the way back differs
// between processors, so a picture read straight from the file may differ in its last bit.
inline QImage resourcePicture(const char* resource, QSize size = QSize()) {
    QImage image(QString::fromLatin1(resource));
    if (size.isValid()) image = image.scaled(size);
    return QPixmap::fromImage(image).toImage().convertToFormat(QImage::Format_ARGB32);
}

// Damaged copies of a sound dock arrangement (QMainWindow::saveState): a dock area outside the
// four, which the window's restoreState crashes on; tool-bar lines past the end without number,
// which it loops over for minutes; and the arrangement cut in half.  Empty when good holds no
// dock area to damage.
struct DamagedDockState {
    const char* what;
    QByteArray state;
};
std::vector<DamagedDockState> damagedDockStates(const QByteArray& good);

// A text of an SVG picture (a page's writeSVG): where its baseline starts (the enclosing
// group's translation added), the offset of that group, and the font it is written in.
struct SvgText {
    QString text;
    QPointF at, group;
    QFont font;
};
// The texts of an SVG file, in drawing order; none when it cannot be read.
std::vector<SvgText> svgTexts(const QString& file);

// Runs a "plot ..." line through the plot module's command reader, as the engine's plot
// channel hands a script's plot command over; answers its error text (empty on success).  A
// line that asks for help succeeds, with the help text in help when given.
QString plotCommand(const QString& line, QString* help = nullptr);

// Runs action in the program's event loop, as the program runs it; whether it ended the loop
// (the application's quit, which ends it once every window agreed to close).  A question the
// action asks, such as the one about unsaved work, is asked and answered inside it.
bool quitsTheLoop(const std::function<void()>& action);

// Runs open, which shows a popup menu and returns when it has closed (a context menu runs
// inside the delivery of its event), and answers the menu with act as soon as it shows; whether
// a menu showed.
bool answerPopup(const std::function<void()>& open, const std::function<void(QMenu&)>& act);

// Triggers an action as the user does, from the module tool bar or its menu.  Load dataset,
// Load state and New dataset ask first while the window holds a run or edits not saved: with
// no answer of the test's own queued, the user does not keep what the test before left
// (Discard, not counted among the boxes asked).
void trigger(QAction* action);

// Answers the next modal dialog of type T with act, as soon as it shows; gives up (a test
// failure) after 20 seconds, so that it cannot answer a later dialog by mistake.  A modal
// dialog of another type that is open then is named in the failure and closed, so that the
// test fails instead of waiting on it for ever.
template <class T>
void whenModal(std::function<void(T&)> act) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    auto ticks = std::make_shared<int>(0);
    QObject::connect(timer, &QTimer::timeout, [timer, act, ticks] {
        QWidget* modal = QApplication::activeModalWidget();
        auto* dialog = qobject_cast<T*>(modal);
        if (dialog == nullptr) {
            if (++*ticks > 1000) {
                timer->stop();
                timer->deleteLater();
                ADD_FAILURE() << "the expected dialog did not show"
                              << (modal != nullptr ? ("; open instead: " + QString::fromLatin1(modal->metaObject()->className()) +
                                                      " \"" + modal->windowTitle() + "\"")
                                                         .toStdString()
                                                   : std::string());
                if (auto* other = qobject_cast<QDialog*>(modal)) other->reject();
            }
            return;
        }
        timer->stop();
        timer->deleteLater();
        act(*dialog);
    });
    timer->start();
}

// Shows the widget and saves its image as folder/name.png, then checks that the image was
// written, has the widget's size and more than one colour; prints the file and its size, or
// what is wrong.  An OpenGL page renders its frame again for the image (a plain widget grab
// leaves out the overlays it paints).  Whether the image passed.
inline bool shoot(QWidget* widget, const QString& folder, const QString& name) {
    widget->show();
    widget->raise();
    widget->activateWindow();
    QTest::qWait(300);  // let it paint
    auto* gl = qobject_cast<QOpenGLWidget*>(widget);
    QPixmap pixmap = gl != nullptr ? QPixmap::fromImage(gl->grabFramebuffer()) : widget->grab();
    if (gl == nullptr) {
        // A plain grab leaves out the overlays the pages inside paint: put each visible page's
        // own frame over its place.
        QPainter painter(&pixmap);
        for (QOpenGLWidget* page : widget->findChildren<QOpenGLWidget*>())
            if (page->isVisible() && page->width() > 0 && page->height() > 0)
                painter.drawImage(QRect(page->mapTo(widget, QPoint(0, 0)), page->size()), page->grabFramebuffer());
    }
    const QImage image = pixmap.toImage();
    const QString file = QDir(folder).filePath(name + QStringLiteral(".png"));
    QStringList problems;
    if (!image.save(file)) problems << QStringLiteral("not written");
    const QSize expected = widget->size() * pixmap.devicePixelRatio();
    if (image.size() != expected)
        problems << QStringLiteral("size %1x%2, widget %3x%4")
                        .arg(image.width()).arg(image.height()).arg(expected.width()).arg(expected.height());
    QSet<QRgb> colours;
    for (int y = 0; y < image.height() && colours.size() < 2; y += 3)
        for (int x = 0; x < image.width() && colours.size() < 2; x += 3) colours.insert(image.pixel(x, y));
    if (colours.size() < 2) problems << QStringLiteral("a single colour");
    if (problems.isEmpty()) {
        std::printf("%s: %dx%d\n", qPrintable(file), image.width(), image.height());
        return true;
    }
    std::printf("%s: FAILED (%s)\n", qPrintable(file), qPrintable(problems.join(QStringLiteral(", "))));
    return false;
}

// A program's main around body: MPI, test-mode settings, the application and the dialog
// service; the window is deleted after body.  The settings store starts empty and then holds
// what preset writes, or without a preset: nothing to open at start, two solver threads and a
// window of 1200 x 800 that is not maximized.
int runWithApplication(int argc, char** argv, const std::function<int()>& body,
                       const std::function<void(QSettings&)>& preset = {});
// A later start of the same user: this test program once more, in a process of its own, with
// the settings store folder store (which it reads as the earlier run left it and writes back
// when its window goes), running only the disabled tests that filter names, behind the command
// prefix (such as taskset binding it to processors).  Its exit code (-1 when it did not end
// within four minutes or crashed); what it printed goes to output.
int runSession(const QString& store, const QString& filter, const QStringList& prefix, QString& output);
// The environment variable that hands a session its settings store folder.
inline constexpr char kSessionStore[] = "FRAXO_TEST_SESSION_STORE";
// The settings store of the test program that is running, for the children its death tests start.
inline constexpr char kParentStore[] = "FRAXO_TEST_PARENT_STORE";
// The test program's main: the tests inside runWithApplication.
int runGuiTests(int argc, char** argv);

} // namespace fraxotest
