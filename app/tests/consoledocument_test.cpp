// The console's line store: trimming at the line limit, wrapping and re-wrapping, the control
// characters' moves (newline, carriage return, backspace) and the whole-line selection.
#include "guitesting.h"

#include "framework/src/consoledocument.h"

#include <QFont>
#include <QPoint>

#include <gtest/gtest.h>

using didodave::Document;
using didodave::DocumentLine;

namespace {

// Writes text into the current line the way the view does for mode 3 (or no wrap).
void type(Document& d, const QString& text, int t = 0) {
    DocumentLine* line = d.currentLine();
    int column = d.cursorOffset;
    int counter = line->continuation;
    for (const QChar c : text) {
        if (d.lineWrapMode == 3 && column >= d.lineWrapColumn) {
            line = d.breakLine(t, &counter);
            column = 0;
        }
        if (c == QLatin1Char('\n')) {
            counter = 0;
            line = d.breakLine(t);
            column = 0;
            d.cursorOffset = 0;
        } else if (c == QLatin1Char('\r')) {
            line = d.carriageReturn();
            column = 0;
            d.cursorOffset = 0;
        } else {
            ++d.cursorOffset;
            if (column < line->text.size()) line->text[column] = c;
            else line->text += c;
            ++column;
        }
    }
}

QStringList texts(const Document& d) {
    QStringList out;
    for (const auto& line : d.lines) out << line->text;
    return out;
}

QList<int> continuations(const Document& d) {
    QList<int> out;
    for (const auto& line : d.lines) out << line->continuation;
    return out;
}

} // namespace

TEST(ConsoleDocument, NewDocumentHoldsOneEmptyHeadLine) {
    Document d;
    ASSERT_EQ(d.lineCount(), 1);
    EXPECT_TRUE(d.currentLine()->text.isEmpty());
    EXPECT_EQ(d.currentLine()->type, 0);
    EXPECT_EQ(d.currentLine()->continuation, 0);
    EXPECT_EQ(d.current, 0);
}

TEST(ConsoleDocument, LineLimitDropsOneOldestLinePerNewLine) {
    Document d;
    d.rows = 3;
    type(d, QStringLiteral("1\n2\n3\n4\n5\n"));
    EXPECT_EQ(texts(d), (QStringList{QStringLiteral("4"), QStringLiteral("5"), QString()}));
    EXPECT_EQ(d.current, 2);

    // Lowering the limit below the count keeps the count: one line out, one line in.
    Document e;
    e.rows = 10;
    type(e, QStringLiteral("a\nb\nc\nd\ne\nf\ng\nh\ni\n"));
    ASSERT_EQ(e.lineCount(), 10);
    e.rows = 3;
    e.newLine(0);
    EXPECT_EQ(e.lineCount(), 10);
    EXPECT_EQ(e.lines.front()->text, QStringLiteral("b"));
}

TEST(ConsoleDocument, BreakLineEndsTheLineWithItsTypeOrMovesToTheNextSegment) {
    Document d;
    d.rows = 100;
    d.breakLine(2);
    EXPECT_EQ(d.lines[0]->type, 2);
    EXPECT_EQ(d.currentLine()->type, 0);
    EXPECT_EQ(d.current, 1);

    // A wrap on the last line appends a segment numbered one more than the counter.
    int counter = 0;
    d.breakLine(1, &counter);
    d.breakLine(1, &counter);
    EXPECT_EQ(counter, 2);
    EXPECT_EQ(continuations(d), (QList<int>{0, 0, 1, 2}));
    // After a carriage return the head is current and the next wrap reuses the segment after it.
    d.carriageReturn();
    EXPECT_EQ(d.current, 1);
    counter = 0;
    d.breakLine(1, &counter);
    EXPECT_EQ(d.current, 2);
    EXPECT_EQ(d.lineCount(), 4);
    EXPECT_EQ(counter, 0);
}

TEST(ConsoleDocument, BackspaceMovesTheWritePositionOnly) {
    struct Case {
        const char* what;
        int cursorOffset;
        int column;
        bool onContinuation;
        int wantColumn;
        int wantOffset;
        int wantCurrent;
    };
    // The store: a head "abc" (index 0) and its continuation "de" (index 1).
    const Case cases[] = {
        {"column 3 of the head", 5, 3, false, 2, 4, 0},
        {"column 0 of the head", 5, 0, false, 0, 0, 0},
        {"column 0 of a continuation after three characters", 5, 0, true, 2, 4, 0},
        {"column 0 of a continuation, nothing written since return", 0, 0, true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Document d;
        d.rows = 10;
        d.currentLine()->text = QStringLiteral("abc");
        int counter = 0;
        d.breakLine(0, &counter)->text = QStringLiteral("de");
        if (!c.onContinuation) d.current = 0;
        d.cursorOffset = c.cursorOffset;
        int column = c.column;
        d.backspace(&column);
        EXPECT_EQ(column, c.wantColumn) << c.what;
        EXPECT_EQ(d.cursorOffset, c.wantOffset) << c.what;
        EXPECT_EQ(d.current, c.wantCurrent) << c.what;
        EXPECT_EQ(texts(d), (QStringList{QStringLiteral("abc"), QStringLiteral("de")})) << c.what;
    }
}

TEST(ConsoleDocument, CarriageReturnStopsAtTheFirstStoredLine) {
    Document d;
    d.rows = 2;
    d.currentLine()->text = QStringLiteral("head");
    int counter = 0;
    d.breakLine(0, &counter);
    d.breakLine(0, &counter);  // the head is trimmed: the first stored line is a continuation
    ASSERT_EQ(d.lines.front()->continuation, 1);
    d.carriageReturn();
    EXPECT_EQ(d.current, 0);
}

TEST(ConsoleDocument, RelayoutAtAFixedColumnSplitsAndRejoins) {
    Document d;
    d.rows = 100;
    d.lineWrapMode = 3;
    d.lineWrapColumn = 80;
    d.currentLine()->text = QString(200, QLatin1Char('x'));
    d.relayout(0);
    EXPECT_EQ(continuations(d), (QList<int>{0, 1, 2}));
    EXPECT_EQ(d.lines[0]->text.size(), 80);
    EXPECT_EQ(d.lines[1]->text.size(), 80);
    EXPECT_EQ(d.lines[2]->text.size(), 40);
    d.lineWrapColumn = 100;
    d.relayout(0);
    ASSERT_EQ(d.lineCount(), 2);
    EXPECT_EQ(d.lines[0]->text.size(), 100);
    EXPECT_EQ(d.lines[1]->text.size(), 100);

    // Without wrap every segment is joined and the last line is current.
    d.lineWrapMode = 0;
    d.relayout(0);
    ASSERT_EQ(d.lineCount(), 1);
    EXPECT_EQ(d.lines[0]->text.size(), 200);
    EXPECT_EQ(d.current, 0);
}

TEST(ConsoleDocument, RelayoutKeepsTheWritePositionsSegmentCurrent) {
    Document d;
    d.rows = 100;
    d.lineWrapMode = 3;
    d.lineWrapColumn = 10;
    type(d, QStringLiteral("first\n"));
    type(d, QString(25, QLatin1Char('y')));
    EXPECT_EQ(texts(d).mid(1), (QStringList{QString(10, QLatin1Char('y')), QString(10, QLatin1Char('y')),
                                            QString(5, QLatin1Char('y'))}));
    d.lineWrapColumn = 20;
    d.relayout(0);
    ASSERT_EQ(d.lineCount(), 3);
    EXPECT_EQ(d.current, 2);  // 25 characters written: the second segment holds the position
    d.cursorOffset = 7;
    d.relayout(0);
    EXPECT_EQ(d.current, 1);
}

TEST(ConsoleDocument, RelayoutAtTheWidthLeavesAnEmptyHeadWhenNoCharacterFits) {
    Document d;
    d.rows = 100;
    d.lineWrapMode = 1;
    d.formats[0].setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 12));
    d.currentLine()->text = QStringLiteral("abcd");
    d.relayout(3);  // nothing is available: 3 pixels less 3
    EXPECT_EQ(texts(d), (QStringList{QString(), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"),
                                     QStringLiteral("d")}));
    EXPECT_EQ(continuations(d), (QList<int>{0, 1, 2, 3, 4}));

    // A wide view keeps the line whole; the re-wrap stops at the line limit.
    d.relayout(10000);
    EXPECT_EQ(texts(d), QStringList{QStringLiteral("abcd")});
    d.rows = 2;
    d.relayout(3);
    EXPECT_EQ(texts(d), (QStringList{QString(), QStringLiteral("abcd")}));
}

TEST(ConsoleDocument, BackgroundSetsTheFormatsAndALightGreyHighlight) {
    Document d;
    d.setBackground(QColor(0, 0, 255));
    EXPECT_EQ(d.highlight.color(), QColor(240, 240, 240));
    for (const QTextCharFormat& f : d.formats) EXPECT_EQ(f.background().color(), QColor(0, 0, 255));
    EXPECT_EQ(d.format(7).background().color(), QColor(0, 0, 255));
}

TEST(ConsoleDocument, LinesAreFoundByPaintedPosition) {
    Document d;
    EXPECT_EQ(d.lineAt(50), -1);
    EXPECT_FALSE(d.extendSelection(50));
    d.addLinePosition(100, 7);
    d.addLinePosition(120, 8);
    d.addLinePosition(100, 9);  // the first line recorded at a position stays
    const std::pair<int, int> cases[] = {{90, 7}, {100, 7}, {110, 8}, {130, 8}};
    for (const auto& [y, line] : cases) EXPECT_EQ(d.lineAt(y), line) << y;
}

TEST(ConsoleDocument, SelectionCopiesWholeLinesInAscendingOrder) {
    Document d;
    d.rows = 10;
    type(d, QStringLiteral("a\nb"));
    d.clearSelection(false);
    QString none;
    d.selectedText(none);
    EXPECT_TRUE(none.isEmpty());
    d.selectAll();
    QString text;
    d.selectedText(text);
    EXPECT_EQ(text, QStringLiteral("a\nb\n"));

    type(d, QStringLiteral("\nc\nd\ne\n"));
    d.selectionAnchor = 4;
    d.selectionEnd = 1;
    QString reversed;
    d.selectedText(reversed);
    EXPECT_EQ(reversed, QStringLiteral("b\nc\nd\ne\n"));
    EXPECT_TRUE(d.isLineSelected(2));
    EXPECT_FALSE(d.isLineSelected(5));

    // A selection past the end after clear copies only the lines that remain.
    d.clear();
    QString afterClear;
    d.selectedText(afterClear);
    EXPECT_TRUE(afterClear.isEmpty());
}

TEST(ConsoleDocument, SelectionFollowsThePointerOverMappedLines) {
    Document d;
    d.addLinePosition(20, 0);
    d.addLinePosition(40, 1);
    d.addLinePosition(60, 2);
    d.startSelection(QPoint(5, 15));
    EXPECT_EQ(d.selectionAnchor, 0);
    EXPECT_TRUE(d.extendSelection(35));
    EXPECT_FALSE(d.extendSelection(38));  // the same line: no change
    EXPECT_TRUE(d.isSelectedAt(15));
    EXPECT_FALSE(d.isSelectedAt(55));
    EXPECT_TRUE(d.extendSelection(500));  // below every line: the last one
    EXPECT_EQ(d.selectionEnd, 2);
    d.clearSelection(false);
    EXPECT_FALSE(d.hasSelection());
    EXPECT_FALSE(d.isSelectedAt(35));
}
