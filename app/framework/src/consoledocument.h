#pragma once
// The line store behind the console's text view: a bounded sequence of line segments, each with
// a text type (0 normal, 1 notice, 2 warning, 3 error) that selects its character format.  A long
// logical line is wrapped into a head segment followed by numbered continuation segments; the
// store re-wraps them when the view's width, wrap mode or fonts change.  It also keeps the
// whole-line selection that the view paints and copies.  It paints nothing itself.

#include <QBrush>
#include <QColor>
#include <QString>
#include <QTextCharFormat>

#include <deque>
#include <map>
#include <memory>

class QPoint;

namespace didodave {

// One stored line segment.
struct DocumentLine {
    virtual ~DocumentLine() = default;
    QString text;
    int type = 0;          // text type; set when the line is ended
    int continuation = 0;  // 0 for the head of a logical line, k for its k-th wrapped segment
};

class Document {
public:
    Document();
    virtual ~Document();
    Document(const Document&) = delete;
    Document& operator=(const Document&) = delete;

    // The line that output is written to; it always exists.
    DocumentLine* currentLine() const { return lines[current].get(); }
    // Appends an empty line with the given continuation number and makes it current; drops the
    // oldest line first once the store holds rows lines.
    DocumentLine* newLine(int continuation);
    // Ends the current line with type; without a counter a new logical line starts, with one
    // the next wrapped segment becomes current (an existing one is reused).
    DocumentLine* breakLine(int type, int* counter = nullptr);
    // Moves the write position back one character; nothing is erased.
    DocumentLine* backspace(int* column);
    // Makes the head segment of the current logical line current.
    DocumentLine* carriageReturn();
    // Joins all wrapped segments and wraps them again for the wrap mode (width in pixels is
    // used in mode 1); at most rows lines are processed.
    void relayout(int width);

    // The character format of a text type; other types give the normal format.
    QTextCharFormat& format(int type);
    const QTextCharFormat& format(int type) const;
    // The background of all four formats and the matching highlight of selected lines.
    void setBackground(const QColor& color);

    // Empties the store to one empty current line.
    DocumentLine* clear();
    void removeAllLines();

    void clearSelection(bool selectingOn);
    void startSelection(const QPoint& point);
    // Moves the selection end to the line painted at y; whether the end changed.
    bool extendSelection(int y);
    void selectAll();
    bool hasSelection() const { return selectionAnchor != -1; }
    bool isLineSelected(int index) const;
    bool isSelectedAt(int y) const;
    // Appends the selected lines, each followed by a newline.
    void selectedText(QString& text) const;

    void clearLinePositions() { linePositions.clear(); }
    // Records the baseline y of a painted line; a position already present keeps its line.
    void addLinePosition(int y, int index) { linePositions.emplace(y, index); }
    // The line painted at y: the first position not above y, else the lowest one; -1 when
    // nothing is recorded.
    int lineAt(int y) const;

    int lineCount() const { return static_cast<int>(lines.size()); }

    // The store, oldest first; the document owns every line.
    std::deque<std::unique_ptr<DocumentLine>> lines;
    QTextCharFormat formats[4];
    int lineWrapMode = 1;   // 0 no wrap, 1 at the view's width, 3 at lineWrapColumn
    int lineWrapColumn = 80;
    std::map<int, int> linePositions;  // baseline y of a painted line -> its index
    QBrush highlight{QColor(0, 255, 255)};
    int selectionAnchor = 0;
    int selectionEnd = 0;
    bool selecting = false;
    int rows = 0;          // most lines kept
    int current = 0;       // the line output goes to
    int cursorOffset = 0;  // characters written to the logical line since newline or return
    bool dirty = true;
    bool scrollPending = false;
    int longestOutput = 0;
};

} // namespace didodave
