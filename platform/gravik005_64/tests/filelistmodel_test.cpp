// The list of a module's files: what each file event does to its row, and the rows through a
// stream, also from the first block version and from a damaged block.
#include "gravik005_64/filelistmodel.h"

#include "plendor005_64/saveblock.h"

#include "ostrel005_64/exception.h"

#include <QBuffer>
#include <QApplication>
#include <QFile>
#include <QListView>
#include <QMenu>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace filelistmodel_test {

using didodave::FileListModel;

// One row as the tests compare it. Path and state count together, so a row with the right path and
// the wrong state fails the comparison.
struct Row {
    QString path;
    int state;
    bool operator==(const Row& o) const { return path == o.path && state == o.state; }
};

// Reads the list through its public getters in row order, so comparing the result with expected
// rows also checks their number and order.
std::vector<Row> rows(const FileListModel& list) {
    std::vector<Row> r;
    for (int i = 0; i < list.rowCount(); ++i) r.push_back({list.getPath(i), list.getState(i)});
    return r;
}

// The cases share one list and run in sequence: each starts from the rows the previous one left,
// so moving or removing one changes what the later ones must expect. For example, renaming c onto
// a starts from {a, Closed}, {c, Broken}; the old row of a goes and the renamed row keeps its
// state, which leaves {a, Broken}.
TEST(FileListModel, EachFileEventSetsItsRow) {
    const int S = FileListModel::Saved, C = FileListModel::Closed, U = FileListModel::Unsaved, B = FileListModel::Broken;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString a = dir.filePath(QStringLiteral("a.plt")), b = dir.filePath(QStringLiteral("b.plt")),
                  c = dir.filePath(QStringLiteral("c.plt"));
    // Only a exists on disk, as an empty file; b and c are never created. That difference alone
    // makes closeFile give Closed for a and Broken for b.
    QFile file(a);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FileListModel list(QStringLiteral("Plot Files"));
    using Step = std::function<void()>;
    const struct {
        const char* what;
        Step step;
        std::vector<Row> expected;
    } cases[] = {
        {"opened", [&] { list.openFile(a); }, {{a, S}}},
        {"opened twice: one row", [&] { list.openFile(a); }, {{a, S}}},
        {"saved for the first time: appended", [&] { list.fileHasBeenSaved(b); }, {{a, S}, {b, S}}},
        {"modified", [&] { list.fileHasBeenModified(b); }, {{a, S}, {b, U}}},
        {"a path not listed changes nothing", [&] { list.fileHasBeenModified(c); list.closeFile(c); }, {{a, S}, {b, U}}},
        {"closed while on disk", [&] { list.closeFile(a); }, {{a, C}, {b, U}}},
        {"closed and not on disk: broken", [&] { list.closeFile(b); }, {{a, C}, {b, B}}},
        {"renamed in place", [&] { list.fileHasBeenRenamed(b, c); }, {{a, C}, {c, B}}},
        {"renamed onto a listed file: that row goes", [&] { list.fileHasBeenRenamed(c, a); }, {{a, B}}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        k.step();
        EXPECT_EQ(rows(list), k.expected);
    }
    // The list holds only a, as Broken, so c is appended at index 1, and the open files are c
    // alone. Row 7 lies past the end and reads as state 0.
    list.openFile(c);
    EXPECT_EQ(list.getOpenFiles(), QStringList{c});
    EXPECT_EQ(list.find(c), 1);
    EXPECT_EQ(list.getState(7), 0);
}

QByteArray saved(const FileListModel& list) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QDataStream out(&buffer);
    list.save(out);
    return bytes;
}

// The bytes must be set before the buffer is opened, because QBuffer ignores setData while open.
// An exception from the list passes through to the caller, which the damaged block's check relies
// on.
void restore(FileListModel& list, const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QDataStream in(&buffer);
    list.restore(in);
}

TEST(FileListModel, RowsGoThroughAStreamClosedUntilOpenedAgain) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString here = dir.filePath(QStringLiteral("here.plt")), gone = dir.filePath(QStringLiteral("gone.plt"));
    QFile file(here);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    FileListModel source(QStringLiteral("Plot Files"));
    // This file is never created, so its row comes back Broken, while the row of the existing file
    // is saved as Unsaved and comes back Closed.
    source.openFile(gone);
    source.fileHasBeenModified(here);  // not listed yet: nothing
    source.openFile(here);
    source.fileHasBeenModified(here);
    const QByteArray bytes = saved(source);

    FileListModel read(QStringLiteral("Plot Files"));
    // The whole restore must reach attached views as a single model reset, however many rows it
    // brings.
    QSignalSpy reset(&read, &FileListModel::modelReset);
    restore(read, bytes);
    EXPECT_EQ(reset.count(), 1);
    EXPECT_EQ(rows(read), (std::vector<Row>{{gone, FileListModel::Broken}, {here, FileListModel::Closed}}));

    // The first block version held only a count: an empty list.
    QByteArray first;
    {
        // The scope destroys the block, the stream and the buffer, in that order, before the bytes
        // are read.
        QBuffer buffer(&first);
        buffer.open(QIODevice::WriteOnly);
        QDataStream out(&buffer);
        didodave::SaveBlock block(out, QStringLiteral("PlotFiles"), 1);
        out << qint32(3);
    }
    // The list holds two rows here, so a count of 0 shows both that the old rows go and that the
    // stored 3 creates none.
    restore(read, first);
    EXPECT_EQ(read.rowCount(), 0);

    // A damaged block is refused and the list keeps its rows.
    restore(read, bytes);
    // The list was refilled just before, so two remaining rows prove that the failed read did not
    // empty it.
    EXPECT_THROW(restore(read, bytes.left(bytes.size() - 6)), kavoro::Exception);
    EXPECT_EQ(read.rowCount(), 2);
}

}  // namespace filelistmodel_test

namespace filelistmodel_test {

// Picks the entry of that text from the context menu that opens next, as soon as it shows
// (asked again every 10 ms for up to 10 s).
void chooseFromNextMenu(const QString& text, int tries = 1000) {
    // The lambda copies its text because it runs after this function has returned. Call this
    // before opening the menu: the caller checks the signals right after its request, so the
    // choice has to happen while the menu is up.
    QTimer::singleShot(10, [text, tries] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr) {
            if (tries > 0) chooseFromNextMenu(text, tries - 1);
            return;
        }
        // An entry that is absent or disabled is not triggered; the menu is then closed all the
        // same, so that it does not stay up and hold the test.
        for (QAction* action : menu->actions())
            if (action->text() == text && action->isEnabled()) {
                action->trigger();
                menu->close();
                return;
            }
        menu->close();
    });
}

TEST(FileListModel, TheViewAsksToOpenOrCloseTheFileOfARow) {
    FileListModel list(QStringLiteral("Plot Files"));
    // Neither path exists, so the second row is Broken after closing, and it must still offer to
    // open its file.
    list.openFile(QStringLiteral("/nowhere/open.plt"));
    list.openFile(QStringLiteral("/nowhere/closed.plt"));
    list.closeFile(QStringLiteral("/nowhere/closed.plt"));
    QWidget window;
    QListView* view = list.getView(&window);
    EXPECT_EQ(list.getView(), view);
    window.resize(300, 200);
    view->resize(300, 200);
    window.show();
    // Row positions are taken from the view's layout, so the window has to be on screen before
    // they are asked for.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QSignalSpy opens(&list, &FileListModel::openRequested);
    QSignalSpy closes(&list, &FileListModel::closeRequested);
    // Arms the choice first, then emits the view's request signal directly in place of a right
    // click, with the row's centre as the position.
    const auto menuOn = [&](int row, const QString& entry) {
        chooseFromNextMenu(entry);
        const QPoint at = view->visualRect(list.index(row)).center();
        emit view->customContextMenuRequested(at);
    };
    // An open file can be shown or closed; a closed one opened, not closed again.
    menuOn(0, QStringLiteral("Close"));
    ASSERT_EQ(closes.count(), 1);
    EXPECT_EQ(closes.at(0).at(0).toString(), QStringLiteral("/nowhere/open.plt"));
    menuOn(1, QStringLiteral("Close"));
    EXPECT_EQ(closes.count(), 1);
    menuOn(1, QStringLiteral("Open"));
    ASSERT_EQ(opens.count(), 1);
    EXPECT_EQ(opens.at(0).at(0).toString(), QStringLiteral("/nowhere/closed.plt"));
    // A double click asks to open the row's file.
    const QPoint at = view->visualRect(list.index(0)).center();
    // Click, double click and release together may add only one request to the one from the menu,
    // so a single click must not ask to open the file.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, at);
    ASSERT_EQ(opens.count(), 2);
    EXPECT_EQ(opens.at(1).at(0).toString(), QStringLiteral("/nowhere/open.plt"));
}

}  // namespace filelistmodel_test
