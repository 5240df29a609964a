// The console widgets as the user meets them: text of the four types in the text view, with
// wrapping, the line limit and mouse selection; the prompt line and its history under keys; the
// listing view and page with their export.
#include "guitesting.h"

#include "framework/src/printoutput.h"
#include "framework/src/printpage.h"
#include "framework/src/prompt.h"
#include "framework/src/textoutput.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace didodave;

namespace {

// Gives one entry for each stored segment, so an output wrapped into three pieces yields three
// strings. The line still being written counts too, which is why expected lists end in an empty
// string after a final newline.
QStringList lineTexts(const TextOutput& view) {
    QStringList out;
    for (const auto& line : view.document().lines) out << line->text;
    return out;
}

// The types are the indexes that color() and font() take: 0 plain text, 1 information, 2 warning,
// 3 error.
QList<int> lineTypes(const TextOutput& view) {
    QList<int> out;
    for (const auto& line : view.document().lines) out << line->type;
    return out;
}

// A text view shown at a fixed size, with its settings group emptied first.
std::unique_ptr<TextOutput> shownView(int rows = 20000) {
    // A view reads its look from this group when it is constructed, so the group has to be emptied
    // first. Otherwise a wrap column or colour stored by an earlier test would replace the
    // defaults the tests expect.
    QSettings().remove(QStringLiteral("Terminal"));
    auto view = std::make_unique<TextOutput>(nullptr, rows, 98);
    view->resize(600, 300);
    view->show();
    // EXPECT is used because the ASSERT macros return without a value, which does not compile in a
    // function that returns one.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(view.get()));
    return view;
}

} // namespace

// A message of types 1 to 3 never shares a line with pending text: "abc" has no newline, yet the
// warning starts on the next line. Each message also ends its own line, so after four outputs the
// current line is a fifth, empty one of type 0 at index 4. An empty message still leaves its
// prefix on a line.
TEST(ConsoleTextView, TypedOutputsGoToLinesOfTheirOwnType) {
    auto view = shownView();
    view->textOutput(QStringLiteral("abc"));
    view->warningOutput(QStringLiteral("w"));
    view->informationOutput(QString());
    view->errorOutput(QStringLiteral("bad"));
    EXPECT_EQ(lineTexts(*view), (QStringList{QStringLiteral("abc"), QStringLiteral("+++ w"), QStringLiteral("--- "),
                                             QStringLiteral("*** bad"), QString()}));
    EXPECT_EQ(lineTypes(*view), (QList<int>{0, 2, 1, 3, 0}));
    EXPECT_EQ(view->document().current, 4);
    // The defaults of the four types when the settings hold nothing.
    EXPECT_EQ(view->color(0), QColor(0, 0, 0));
    EXPECT_EQ(view->color(1), QColor(0, 128, 0));
    EXPECT_EQ(view->color(2), QColor(255, 85, 0));
    EXPECT_EQ(view->color(3), QColor(255, 0, 0));
    EXPECT_TRUE(view->font(1).italic());
    EXPECT_EQ(view->font(3).weight(), QFont::Bold);
    EXPECT_EQ(view->background(), QColor(187, 187, 139));
}

// Carriage return and backspace move only the write position and erase nothing; the characters
// that follow replace what is stored there. In "abc\bX" the position goes from 3 back to 2, so X
// takes the place of c, and "abcdef\rXY" keeps its tail "cdef".
TEST(ConsoleTextView, ControlCharactersOverwriteInPlace) {
    struct Case {
        const char* what;
        QString text;
        QStringList lines;
    };
    const Case cases[] = {
        {"carriage return", QStringLiteral("50%\r60%\n"), {QStringLiteral("60%"), QString()}},
        {"backspace", QStringLiteral("abc\bX"), {QStringLiteral("abX")}},
        {"return over a longer line", QStringLiteral("abcdef\rXY"), {QStringLiteral("XYcdef")}},
    };
    for (const Case& c : cases) {
        // Each case needs a fresh view, because the whole store is compared and text from the case
        // before would show up in it.
        auto view = shownView();
        view->textOutput(c.text);
        EXPECT_EQ(lineTexts(*view), c.lines) << c.what;
    }
}

TEST(ConsoleTextView, FixedColumnWrapAndLineLimit) {
    auto view = shownView();
    // Mode 3 wraps at a fixed column, whatever the font or the width of the view. At column 10 the
    // 25 characters become segments of 10, 10 and 5.
    view->setLineWrap(3, 10);
    view->textOutput(QString(25, QLatin1Char('z')));
    EXPECT_EQ(lineTexts(*view), (QStringList{QString(10, QLatin1Char('z')), QString(10, QLatin1Char('z')),
                                             QString(5, QLatin1Char('z'))}));
    // A wider column re-wraps what is stored.
    view->setLineWrap(3, 20);
    // The segments are joined before they are split again, giving 20 and 5. Splitting each stored
    // segment by itself would have left 10, 10 and 5.
    EXPECT_EQ(lineTexts(*view), (QStringList{QString(20, QLatin1Char('z')), QString(5, QLatin1Char('z'))}));
    // An unknown mode changes nothing.
    view->setLineWrap(5, 7);
    // The refused mode takes its column with it: 7 is not stored either.
    EXPECT_EQ(view->lineWrapMode(), 3);
    EXPECT_EQ(view->lineWrapColumn(), 20);

    auto limited = shownView();
    limited->setRows(3);
    limited->textOutput(QStringLiteral("1\n2\n3\n4\n5\n"));
    // Five newlines make six lines, counting the empty current one. With a limit of 3 the oldest
    // go first, so only "4", "5" and the current line remain.
    EXPECT_EQ(lineTexts(*limited), (QStringList{QStringLiteral("4"), QStringLiteral("5"), QString()}));
    limited->clear();
    // A cleared view still holds one empty line, since there must be a current line to write into.
    EXPECT_EQ(lineTexts(*limited), QStringList{QString()});
}

TEST(ConsoleTextView, WrapAtTheWidthFollowsTheFontAndTheSize) {
    auto view = shownView();
    QFont font(QStringLiteral("DejaVu Sans Mono"), 10);
    view->setNormalFont(font);
    // With the settings emptied, the view wraps at its width. The division rounds down, so a
    // character that would fit only in part goes to the next segment: a viewport of 590 pixels and
    // characters of 8 give 73, and the 78 characters written split into 73 and 5.
    const int perLine = view->viewport()->width() / QFontMetrics(font).averageCharWidth();
    view->textOutput(QString(perLine + 5, QLatin1Char('q')));
    // The count must stop the test if it is wrong, because the next two checks index both lines.
    ASSERT_EQ(view->document().lineCount(), 2);
    EXPECT_EQ(view->document().lines[0]->text.size(), perLine);
    EXPECT_EQ(view->document().lines[1]->continuation, 1);
    // A larger font re-wraps the stored line into more segments.
    view->setNormalFont(QFont(QStringLiteral("DejaVu Sans Mono"), 20));
    EXPECT_GT(view->document().lineCount(), 2);
    // A wider view joins it again into fewer segments; a resize reports the rows that fit.
    QSignalSpy rows(view.get(), &TextOutput::visibleRows);
    // Taken after the font change, so the comparison below measures the effect of the resize
    // alone.
    const int before = view->document().lineCount();
    view->resize(1500, 300);
    // The new layout need not be finished when resize() returns, so the test runs the event loop
    // until both effects are seen. The checks after it repeat the two conditions separately, so
    // that a failure tells which one was missed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return view->document().lineCount() < before && rows.count() >= 1; }, 5000));
    EXPECT_LT(view->document().lineCount(), before);
    ASSERT_GE(rows.count(), 1);
    EXPECT_GT(rows.last().at(0).toInt(), 1);
}

// Without wrapping the view scrolls to the newest line and can be scrolled right as far as the
// longest output; lines no longer than the horizontal position are not drawn at all.
TEST(ConsoleTextView, UnwrappedLinesScrollToTheEndAndDrawFromTheHorizontalPosition) {
    auto view = shownView();
    view->setLineWrap(0, 98);
    for (int i = 0; i < 40; ++i) view->textOutput(QStringLiteral("ab\n"));
    view->textOutput(QString(300, QLatin1Char('X')) + QLatin1Char('\n'));
    // Scrolling to the end is put off until after the output calls return. The scroll bars are
    // read only once it is done, as their values before that may belong to an earlier state.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->document().scrollPending; }, 2000));
    const QScrollBar* vertical = view->verticalScrollBar();
    EXPECT_GT(vertical->maximum(), 0);
    EXPECT_EQ(vertical->value(), vertical->maximum());
    // The vertical bar counts lines, not pixels: the last page begins at maximum and shows
    // pageStep lines, so the two add up to the line count.
    EXPECT_EQ(vertical->maximum() + vertical->pageStep(), view->document().lineCount());
    QScrollBar* horizontal = view->horizontalScrollBar();
    // The horizontal bar counts characters. The check allows half a page of slack at the right
    // end: with a page of 60 the maximum must be at least 270 for the 300 characters.
    EXPECT_GE(horizontal->maximum(), 300 - horizontal->pageStep() / 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return horizontal->isVisible(); }, 2000));
    // Position 120 lies beyond the two characters of the short lines but well inside the long one,
    // so only the long line has anything left to draw.
    horizontal->setValue(120);
    ASSERT_EQ(horizontal->value(), 120);

    // Painted from the bottom: the empty current line, the long line, then the short ones.
    const QImage image = view->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
    // The grabbed image can have more pixels than the viewport on a scaled display, so the line
    // spacing is converted to image pixels. It is multiplied before it is divided to keep the
    // integer result exact: a spacing of 15 with an image twice as high gives 30.
    const int spacing = QFontMetrics(view->font(0)).lineSpacing() * image.height() / view->viewport()->height();
    const QRgb background = view->background().rgb();
    // Counts the pixel rows in the range from, up to but not including to, that hold at least one
    // pixel unlike the background. The range is clamped to the image, so a bound outside it does
    // no harm.
    auto inkRows = [&](int from, int to) {
        int rows = 0;
        for (int y = std::max(0, from); y < std::min(image.height(), to); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background) {
                    ++rows;
                    break;
                }
        return rows;
    };
    const int h = image.height();
    // The band skips the empty bottom line and is wide enough to hold the long line wherever it
    // falls within its row. With a height of 300 and a spacing of 15 it covers rows 256 to 284,
    // and everything above it, where the short lines belong, must be blank.
    EXPECT_GT(inkRows(h - 3 * spacing + 1, h - spacing), 0);
    EXPECT_EQ(inkRows(0, h - 3 * spacing + 1), 0);
}

TEST(ConsoleTextView, MouseSelectsWholeLinesAndCopyPutsThemOnTheClipboard) {
    auto view = shownView();
    view->setNormalFont(QFont(QStringLiteral("DejaVu Sans Mono"), 10));
    view->textOutput(QStringLiteral("alpha\nbeta\ngamma\n"));
    // The view paints on its timer: the lines are placed once it has.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view->document().dirty && !view->document().scrollPending; }, 5000));
    const int spacing = QFontMetrics(view->font(0)).lineSpacing();
    const int height = view->viewport()->height();
    // Lines are painted from the bottom: the empty current line, gamma, beta, alpha.
    const QPoint gamma(10, height - 2 * spacing - spacing / 2);
    // The extra half spacing keeps the point away from the border between two lines, where
    // rounding could pick the neighbour.
    const QPoint beta(10, height - 3 * spacing - spacing / 2);
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, beta);
    // The event is built by hand so that it carries the left button as held, which makes it a
    // drag; a move itself names no button as its cause. sendEvent() handles it before returning,
    // so the selection reaches gamma before the button is released.
    QMouseEvent move(QEvent::MouseMove, QPointF(gamma), QPointF(view->viewport()->mapToGlobal(gamma)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, Qt::NoModifier, gamma);
    EXPECT_TRUE(view->document().hasSelection());
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    // Press and release are in the middle of their lines, yet both lines are copied whole, each
    // ended by a newline. The copy also drops the selection, so the next Ctrl+C has nothing to
    // take.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("beta\ngamma\n"));
    EXPECT_FALSE(view->document().hasSelection());

    // Ctrl+C without a selection gesture copies nothing; Ctrl+A then Ctrl+C copies every line.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QTest::keyClick(view.get(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_C, Qt::ControlModifier);
    // The fourth line is the empty current one. It adds only its newline, hence the two at the
    // end.
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("alpha\nbeta\ngamma\n\n"));
}

TEST(ConsoleTextView, LookSurvivesInTheTerminalSettings) {
    {
        // The block destroys this view before anything is read back, so the values seen below come
        // from the settings and not from a live view.
        auto view = shownView();
        view->setLineWrap(3, 64);
        view->setBackground(QColor(10, 20, 30));
        view->setWarningColor(QColor(1, 2, 3));
        view->setErrorFont(QFont(QStringLiteral("DejaVu Sans"), 15));
    }
    QSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("Terminal/linewrap")).toInt(), 3);
    // Built directly, because shownView() would empty the group under test. The stored column 64
    // must win over the 98 passed here.
    TextOutput again(nullptr, 100, 98);
    EXPECT_EQ(again.lineWrapMode(), 3);
    EXPECT_EQ(again.lineWrapColumn(), 64);
    EXPECT_EQ(again.background(), QColor(10, 20, 30));
    EXPECT_EQ(again.document().highlight.color(), QColor(240, 240, 240));
    EXPECT_EQ(again.color(2), QColor(1, 2, 3));
    EXPECT_EQ(again.font(3).pointSize(), 15);
    EXPECT_EQ(again.color(0), QColor(0, 0, 0));
}

// A wrap column stored beyond what the Console options page allows is held to its range, as
// the page holds it.
TEST(ConsoleTextView, AStoredWrapColumnIsHeldToTheRangeOfItsPage) {
    QSettings settings;
    // The range is 30 to 300: a value outside it moves to the nearer end, and 64 passes unchanged.
    // The last value stays in the settings, which later views do not see if they come from
    // shownView().
    for (const auto& [stored, used] : {std::pair{100000, 300}, std::pair{-5, 30}, std::pair{64, 64}}) {
        settings.setValue(QStringLiteral("Terminal/linewrapcolumns"), stored);
        settings.sync();
        TextOutput view(nullptr, 100, 98);
        EXPECT_EQ(view.lineWrapColumn(), used) << stored;
    }
}

// ---- the prompt line ----

namespace {

// Collects each emitted line in entered, in order and with repeats, so tests can compare it with
// the history. The connected lambda holds a pointer to the fixture, which therefore has to stay
// where it was constructed.
struct PromptFixture {
    Prompt prompt{nullptr};
    QStringList entered;
    PromptFixture() {
        QObject::connect(&prompt, &Prompt::myReturnPressed, [this](const QString& s) { entered << s; });
        prompt.show();
        prompt.setFocus();
    }
    PromptLineEdit* edit() { return prompt.lineEdit(); }
    // The keys are added to whatever the edit already holds, so a test that needs an exact line
    // has to start from an empty edit. Return leaves it empty for the next call.
    void enter(const QString& line) {
        QTest::keyClicks(edit(), line);
        QTest::keyClick(edit(), Qt::Key_Return);
    }
};

} // namespace

TEST(ConsolePrompt, ReturnEmitsTheLineAndKeepsItOnceNewestFirst) {
    PromptFixture f;
    f.enter(QStringLiteral("a"));
    f.enter(QStringLiteral("b"));
    f.enter(QStringLiteral("a"));
    EXPECT_EQ(f.entered, (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")}));
    // Index 0 is the empty placeholder and the newest line follows it. The list grows to a, then b
    // a; entering a again moves it to the front instead of adding a second copy.
    EXPECT_EQ(f.edit()->history(), (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_TRUE(f.edit()->text().isEmpty());
    // An empty line is emitted and kept once.
    QTest::keyClick(f.edit(), Qt::Key_Enter);
    QTest::keyClick(f.edit(), Qt::Key_Return);
    EXPECT_EQ(f.entered.last(), QString());
    // The first empty string is the placeholder, the second the entered empty line. Two empty
    // lines were emitted but only one was kept.
    EXPECT_EQ(f.edit()->history(), (QStringList{QString(), QString(), QStringLiteral("a"), QStringLiteral("b")}));
}

TEST(ConsolePrompt, UpF3AndDownRecallTheHistory) {
    PromptFixture f;
    // Up with nothing entered replaces the typed text by the empty placeholder.
    QTest::keyClicks(f.edit(), QStringLiteral("typed"));
    QTest::keyClick(f.edit(), Qt::Key_Up);
    EXPECT_TRUE(f.edit()->text().isEmpty());
    // Position 0 is the placeholder; higher positions are older lines.
    EXPECT_EQ(f.edit()->historyPosition(), 0);

    f.enter(QStringLiteral("one"));
    f.enter(QStringLiteral("two"));
    QTest::keyClicks(f.edit(), QStringLiteral("draft"));
    QTest::keyClick(f.edit(), Qt::Key_Up);
    EXPECT_EQ(f.edit()->text(), QStringLiteral("two"));
    // F3 steps back just as Up does, here from position 1 to position 2.
    QTest::keyClick(f.edit(), Qt::Key_F3);
    EXPECT_EQ(f.edit()->text(), QStringLiteral("one"));
    // At the oldest entry Up shows it again, replacing an edit made to it.
    QTest::keyClicks(f.edit(), QStringLiteral("X"));
    QTest::keyClick(f.edit(), Qt::Key_Up);
    EXPECT_EQ(f.edit()->text(), QStringLiteral("one"));
    QTest::keyClick(f.edit(), Qt::Key_Down);
    EXPECT_EQ(f.edit()->text(), QStringLiteral("two"));
    // Down to the placeholder: the draft typed before the recall is not kept.
    QTest::keyClick(f.edit(), Qt::Key_Down);
    EXPECT_TRUE(f.edit()->text().isEmpty());
    // Down at the placeholder stays there; it does not wrap round to the oldest line.
    QTest::keyClick(f.edit(), Qt::Key_Down);
    EXPECT_TRUE(f.edit()->text().isEmpty());
}

TEST(ConsolePrompt, HistoryKeepsTheLast99Lines) {
    PromptFixture f;
    for (int i = 1; i <= 100; ++i) f.enter(QStringLiteral("line %1").arg(i));
    const QStringList& history = f.edit()->history();
    ASSERT_EQ(history.size(), 100);
    EXPECT_EQ(history.at(1), QStringLiteral("line 100"));
    EXPECT_EQ(history.last(), QStringLiteral("line 2"));
    // More presses than there are entries, to show that Up stops at the oldest one.
    for (int i = 0; i < 120; ++i) QTest::keyClick(f.edit(), Qt::Key_Up);
    EXPECT_EQ(f.edit()->text(), QStringLiteral("line 2"));
}

TEST(ConsolePrompt, EscapeAndGetKeyMode) {
    PromptFixture f;
    QSignalSpy esc(&f.prompt, &Prompt::escPressed);
    QSignalSpy keys(&f.prompt, &Prompt::keyPressed);
    QTest::keyClicks(f.edit(), QStringLiteral("abc"));
    QTest::keyClick(f.edit(), Qt::Key_Escape);
    EXPECT_EQ(esc.count(), 1);
    EXPECT_TRUE(f.edit()->text().isEmpty());

    // In get-key mode any key, Return and Escape included, is only reported, once.
    QTest::keyClicks(f.edit(), QStringLiteral("kept"));
    const Qt::Key pauseKeys[] = {Qt::Key_Space, Qt::Key_Return, Qt::Key_Escape};
    for (Qt::Key key : pauseKeys) {
        // The mode covers a single key, so it is set again before each press.
        f.prompt.setGetKeyMode();
        QTest::keyClick(f.edit(), key);
        ASSERT_FALSE(keys.isEmpty());
        // takeLast() removes the report it checks. A key reported twice would leave one behind,
        // and the isEmpty() check at the end of the test would find it.
        EXPECT_EQ(keys.takeLast().at(0).value<Qt::Key>(), key);
    }
    // The one count is from the Escape pressed before the mode was set; the Escape in the loop
    // went only to keyPressed.
    EXPECT_EQ(esc.count(), 1);
    EXPECT_TRUE(f.entered.isEmpty());
    EXPECT_EQ(f.edit()->text(), QStringLiteral("kept"));
    EXPECT_EQ(f.edit()->history(), QStringList{QString()});
    // The next key is handled normally again.
    QTest::keyClick(f.edit(), Qt::Key_Return);
    EXPECT_EQ(f.entered, QStringList{QStringLiteral("kept")});
    EXPECT_TRUE(keys.isEmpty());
}

TEST(ConsolePrompt, LabelShowsBusyUntilThePromptIsFree) {
    PromptFixture f;
    EXPECT_EQ(f.prompt.label()->text(), QStringLiteral("BUSY>"));
    f.prompt.setPrompt(QStringLiteral("Fraxo>"), QString());
    // A new prompt starts busy. setPrompt() remembers the text meanwhile, and the label shows it
    // when the busy state ends.
    EXPECT_EQ(f.prompt.label()->text(), QStringLiteral("BUSY>"));
    f.prompt.setBusy(false);
    EXPECT_EQ(f.prompt.label()->text(), QStringLiteral("Fraxo>"));
    QTest::keyClicks(f.edit(), QStringLiteral("typed"));
    // Without a default answer the typed text is left alone; a default such as "No" replaces it.
    f.prompt.setPrompt(QStringLiteral("Yes/No>"), QString());
    EXPECT_EQ(f.edit()->text(), QStringLiteral("typed"));
    f.prompt.setPrompt(QStringLiteral("Yes/No>"), QStringLiteral("No"));
    EXPECT_EQ(f.edit()->text(), QStringLiteral("No"));
    EXPECT_EQ(f.prompt.label()->text(), QStringLiteral("Yes/No>"));
    f.prompt.setBusy(true);
    EXPECT_EQ(f.prompt.label()->text(), QStringLiteral("BUSY>"));
}

// ---- the listing view and page ----

namespace {

// A block is one paragraph of the document, so each newline in the text starts another entry. Even
// an empty document has one block and gives one empty string.
QStringList blockTexts(const QTextDocument* document) {
    QStringList out;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next()) out << b.text();
    return out;
}

} // namespace

TEST(ListingView, HeaderDropsTrailingNewlinesAndAsksForItsLines) {
    PrintOutput view(nullptr, QFont(QStringLiteral("DejaVu Sans Mono"), 9), Qt::black, QColor(252, 245, 151));
    const int spacing = QFontMetrics(view.format().font()).lineSpacing();
    view.setHeader(QStringLiteral("Id  Name\n--  ----\n\n\n"));
    EXPECT_EQ(view.header()->toPlainText(), QStringLiteral("Id  Name\n--  ----"));
    // The header asks for one line more than it shows: three for the two kept lines, and one when
    // nothing is left after the newlines are dropped.
    EXPECT_EQ(view.header()->sizeHint().height(), 3 * spacing);
    view.setHeader(QStringLiteral("\n\n"));
    EXPECT_EQ(view.header()->sizeHint().height(), spacing);
}

TEST(ListingView, OutputWaitsForMoreThanAChunkOrASynchronize) {
    PrintOutput view(nullptr, QFont(), Qt::black, Qt::white);
    view.output(QString(PrintOutput::kChunk - 1, QLatin1Char('a')));
    // This brings the pending text to exactly kChunk, which is not yet enough. The next character
    // makes it kChunk + 1, and then all of it is written, with nothing held back.
    view.output(QStringLiteral("b"));
    EXPECT_TRUE(view.body()->toPlainText().isEmpty());
    view.output(QStringLiteral("c"));
    EXPECT_EQ(view.body()->toPlainText().size(), PrintOutput::kChunk + 1);
    EXPECT_TRUE(view.pending().isEmpty());
    view.output(QStringLiteral("\nlast"));
    view.synchronize();
    view.synchronize();  // nothing pending: nothing changes
    EXPECT_TRUE(view.body()->toPlainText().endsWith(QStringLiteral("c\nlast")));
    // Only the newline starts a second block. A flush continues at the end of the text and adds no
    // break of its own.
    EXPECT_EQ(blockTexts(view.body()->document()).size(), 2);
}

TEST(ListingView, ColourAppliesToTextBeforeAndAfter) {
    PrintOutput view(nullptr, QFont(), Qt::black, Qt::white);
    view.setHeader(QStringLiteral("head"));
    view.output(QStringLiteral("before\n"));
    // The text has to be in the document before the colour changes, as otherwise only the handling
    // of later text would be tested.
    view.synchronize();
    view.setForeground(Qt::red);
    view.output(QStringLiteral("after"));
    view.synchronize();
    for (QTextEdit* edit : {static_cast<QTextEdit*>(view.header()), static_cast<QTextEdit*>(view.body())}) {
        // A fragment is a run of text with one character format, so any piece that missed the new
        // colour would appear as a fragment of its own and fail here.
        for (QTextBlock b = edit->document()->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it)
                EXPECT_EQ(it.fragment().charFormat().foreground().color(), QColor(Qt::red))
                    << it.fragment().text().toStdString();
    }
    view.setBackground(Qt::blue);
    EXPECT_EQ(view.body()->viewport()->palette().color(QPalette::Base), QColor(Qt::blue));
    EXPECT_EQ(view.header()->viewport()->palette().color(QPalette::Base), QColor(Qt::blue));
}

TEST(ListingView, HeaderFollowsTheBodysHorizontalSlider) {
    PrintOutput view(nullptr, QFont(), Qt::black, Qt::white);
    view.resize(200, 300);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    view.setHeader(QString(300, QLatin1Char('h')));
    view.output(QString(300, QLatin1Char('b')));
    view.synchronize();
    // Lets pending layout work finish, so that the bar has its range before it is read.
    QApplication::processEvents();
    QScrollBar* bar = view.body()->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 40);
    bar->setSliderDown(true);
    // While the slider is held down, a new position emits sliderMoved. setValue() with the slider
    // up emits only valueChanged, which the header does not follow.
    bar->setSliderPosition(40);  // a drag: sliderMoved
    bar->setSliderDown(false);
    EXPECT_EQ(view.header()->horizontalScrollBar()->value(), 40);
    bar->setValue(10);  // keys or wheel: the header stays
    EXPECT_EQ(view.header()->horizontalScrollBar()->value(), 40);
}

TEST(ListingPage, ExportWritesLatin1LinesEndedByCrLf) {
    QTemporaryDir dir;
    PrintPage page(QStringLiteral("zones"));
    page.setHeader(QStringLiteral("Id  Name\n"));
    page.output(QStringLiteral("1   caf\u00e9\n2   \u4e2d"));
    page.synchronize();
    const QString path = dir.filePath(QStringLiteral("list"));
    // The answer has to be in place before savePageAs() opens the dialog. The name has no suffix,
    // so the file is written with .txt added; the name "bare.txt" below is used as it is.
    fraxotest::dialogs().answerFile(path);
    page.savePageAs();
    EXPECT_EQ(fraxotest::readAll(path + QStringLiteral(".txt")),
              QByteArray("Id  Name\r\n1   caf\xe9\r\n2   ?\r\n"));

    // An empty header gives one empty line first.
    PrintPage bare(QStringLiteral("bare"));
    bare.output(QStringLiteral("a\nb"));
    bare.synchronize();
    fraxotest::dialogs().answerFile(dir.filePath(QStringLiteral("bare.txt")));
    bare.exportListing();
    // The last line gets its line end too, although the text given to the page stopped without
    // one.
    EXPECT_EQ(fraxotest::readAll(dir.filePath(QStringLiteral("bare.txt"))), QByteArray("\r\na\r\nb\r\n"));
}

TEST(ListingPage, FailedExportIsReportedAndLeavesTheOldFile) {
    QTemporaryDir dir;
    PrintPage page(QStringLiteral("zones"));
    page.output(QStringLiteral("new text"));
    page.synchronize();
    // A folder where the file should go: nothing can be written there.
    const QString blocked = dir.filePath(QStringLiteral("blocked.txt"));
    ASSERT_TRUE(QDir().mkpath(blocked));
    fraxotest::dialogs().clear();
    fraxotest::dialogs().answerFile(blocked);
    // Answers the message box that reports the failure.
    fraxotest::dialogs().answerNext(QMessageBox::Ok);
    page.exportListing();
    EXPECT_TRUE(fraxotest::dialogs().transcript().contains(QStringLiteral("blocked.txt")))
        << fraxotest::dialogs().transcript().toStdString();
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    // A cancelled dialog writes nothing and asks nothing more.
    fraxotest::dialogs().clear();
    fraxotest::dialogs().answerFile(QString());
    page.exportListing();
    EXPECT_TRUE(fraxotest::dialogs().transcript().isEmpty());
}

TEST(ListingPage, PagesListAndSharedLook) {
    auto* first = new PrintPage(QStringLiteral("one"));
    auto* second = new PrintPage(QStringLiteral("two"));
    EXPECT_EQ(first->pageTitle(), QStringLiteral("List one"));
    EXPECT_EQ(first->getTabName(), QStringLiteral("one"));
    EXPECT_EQ(first->getPageType(), QStringLiteral("Listing"));
    first->closePage();
    // closePage() takes the page off the list, and so does deleting one, as the next check shows.
    // The list is shared by the whole process, so the final check that it is empty also needs
    // earlier tests to have left no page alive.
    EXPECT_EQ(PrintPage::pages(), QList<PrintPage*>{second});
    delete second;
    EXPECT_TRUE(PrintPage::pages().isEmpty());

    // The look belongs to all listings, not to one page: the setters are static, the background
    // goes to the settings as a colour name, and a page made afterwards starts with both values.
    PrintPage::setListBackground(QColor(1, 2, 3));
    EXPECT_EQ(QColor(QSettings().value(QStringLiteral("Terminal/list back")).toString()), QColor(1, 2, 3));
    PrintPage::setListColor(Qt::darkGreen);
    PrintPage third(QStringLiteral("three"));
    EXPECT_EQ(third.view()->format().foreground().color(), QColor(Qt::darkGreen));
    EXPECT_EQ(third.view()->format().background().color(), QColor(1, 2, 3));
}

// The tests create widgets without an application object of their own, so they rely on
// runGuiTests() having one ready before the first test starts.
int main(int argc, char** argv) { return fraxotest::runGuiTests(argc, argv); }
