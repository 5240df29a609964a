/*
 * Stores console output as wrapped line segments and tracks which one is being written. Output
 * ends a line through breakLine, which appends by way of newLine, while backspace and
 * carriageReturn walk back over the segments of one logical line. The index in current and the
 * count in cursorOffset belong together: relayout uses the count to find the write line again
 * after joining and cutting everything anew. The selection and the painted positions refer to
 * lines by index, with -1 for none.
 */
#include "consoledocument.h"

#include <QColor>
#include <QFontMetricsF>
#include <QPoint>

#include <algorithm>

namespace didodave {

Document::Document() { newLine(0); }

Document::~Document() { removeAllLines(); }

// Drops at most one old line per call, and only when the store is full. With rows at its initial 0
// every append replaces the single line held, so the store is not empty afterwards.
DocumentLine* Document::newLine(int continuation) {
    if (!lines.empty() && static_cast<int>(lines.size()) >= rows) lines.pop_front();
    auto line = std::make_unique<DocumentLine>();
    line->continuation = continuation;
    lines.push_back(std::move(line));
    current = static_cast<int>(lines.size()) - 1;
    return lines.back().get();
}

DocumentLine* Document::breakLine(int type, int* counter) {
    DocumentLine* line = currentLine();
    line->type = type;
    if (counter == nullptr) return newLine(0);
    // After a carriage return the later segments of the logical line still exist. Finding one with
    // a higher continuation number means output moves on into it rather than adding another
    // segment.
    for (std::size_t i = current + 1; i < lines.size(); ++i) {
        if (lines[i]->continuation > line->continuation) {
            ++current;
            return currentLine();
        }
    }
    ++*counter;
    return newLine(*counter);
}

// Column 0 of a continuation leads to the last character of the segment before it: with 80
// characters there the column becomes 79. On a head segment the walk stops and the offset returns
// to 0.
DocumentLine* Document::backspace(int* column) {
    for (;;) {
        if (*column > 0) {
            --*column;
            --cursorOffset;
            return currentLine();
        }
        if (currentLine()->continuation == 0) {
            cursorOffset = 0;
            return currentLine();
        }
        if (current > 0) --current;
        DocumentLine* line = currentLine();
        if (line->text.isEmpty()) {
            *column = 0;
            // An empty segment is passed over while it is a continuation; a head ends the walk.
            if (line->continuation == 0) {
                cursorOffset = 0;
                return line;
            }
            if (current == 0) return line;
            continue;
        }
        if (cursorOffset == 0) {
            *column = 0;
        } else {
            --cursorOffset;
            *column = static_cast<int>(line->text.size()) - 1;
        }
        return line;
    }
}

DocumentLine* Document::carriageReturn() {
    while (currentLine()->continuation > 0 && current > 0) --current;
    return currentLine();
}

void Document::relayout(int width) {
    // Join every run of continuation segments to the line before it.
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j]->continuation > 0) {
            lines[i]->text += lines[j]->text;
            ++j;
        }
        // Removing the joined segments leaves the next head at i + 1, so each step of the loop
        // starts on a head.
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(i + 1), lines.begin() + static_cast<std::ptrdiff_t>(j));
    }
    current = 0;
    if (lineWrapMode == 0) {
        current = lineCount() - 1;
        return;
    }
    if (lineWrapMode != 1 && lineWrapMode != 3) return;

    // The character advances of each type's font, taken once for the whole walk.
    QFontMetricsF metrics[4] = {QFontMetricsF(formats[0].font()), QFontMetricsF(formats[1].font()),
                                QFontMetricsF(formats[2].font()), QFontMetricsF(formats[3].font())};
    const double available = width - 3;
    int count = 0;
    int lastHead = -1;
    std::size_t i = 0;
    while (i < lines.size() && count < rows) {
        lastHead = static_cast<int>(i);
        ++count;
        int k = 0;
        std::size_t segment = i;
        int j = 0;  // position inside the segment being scanned
        double running = 0;
        bool stopped = false;
        // Each pass cuts at most one piece off and goes on with the remainder. In mode 3 with
        // column 80, a line of 200 characters becomes segments of 80, 80 and 40. Since j is 1
        // after the first cut, each continuation keeps at least one character and the loop ends
        // even for a tiny width or column.
        for (;;) {
            DocumentLine* line = lines[segment].get();
            const int length = static_cast<int>(line->text.size());
            int cut = -1;
            if (lineWrapMode == 1) {
                const QFontMetricsF& fm = metrics[line->type >= 1 && line->type <= 3 ? line->type : 0];
                for (; j < length; ++j) {
                    running += fm.horizontalAdvance(line->text.at(j));
                    if (running >= available) {
                        cut = j;
                        break;
                    }
                }
            } else if (j < length && length > std::max(lineWrapColumn, j)) {
                cut = std::max(lineWrapColumn, j);
            }
            if (cut < 0) break;
            auto rest = std::make_unique<DocumentLine>();
            rest->text = line->text.mid(cut);
            rest->type = line->type;
            rest->continuation = ++k;
            line->text.truncate(cut);
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(segment + 1), std::move(rest));
            ++segment;
            ++count;
            // The wrapped pieces count towards rows as well. Once the limit is reached the
            // remainder stays uncut in its last segment, and later lines keep their joined form.
            if (count >= rows) {
                stopped = true;
                break;
            }
            // The first character of a continuation stays in it without being measured.
            j = 1;
            running = 0;
        }
        i = segment + 1;
        if (stopped) break;
    }
    if (lastHead < 0 || lastHead == lineCount() - 1) {
        current = lastHead < 0 ? lineCount() - 1 : lastHead;
        return;
    }
    // Finds the segment that holds the write position by adding up lengths. For segments of 80, 80
    // and 40 an offset of 100 gives the second (80, then 160), and an offset of 80 still gives the
    // first. If the sum falls short, the last line stays current.
    int sum = 0;
    current = lineCount() - 1;
    for (int index = lastHead; index < lineCount(); ++index) {
        sum += static_cast<int>(lines[index]->text.size());
        if (sum >= cursorOffset) {
            current = index;
            break;
        }
    }
}

QTextCharFormat& Document::format(int type) { return formats[type >= 1 && type <= 3 ? type : 0]; }

const QTextCharFormat& Document::format(int type) const { return formats[type >= 1 && type <= 3 ? type : 0]; }

void Document::setBackground(const QColor& color) {
    for (QTextCharFormat& f : formats) f.setBackground(QBrush(color));
    int hue = color.hue() - 10;
    // A hue below 10 would go negative, so it is moved up instead: 5 becomes 15. A grey, whose hue
    // Qt reports as -1, becomes 9.
    if (hue < 0) hue = color.hue() + 10;
    highlight = QBrush(QColor::fromHsv(hue, 0, 240, 255).toRgb());
}

DocumentLine* Document::clear() {
    removeAllLines();
    return newLine(0);
}

// Leaves no line at all, so currentLine may not be used until newLine has run; clear does both in
// turn.
void Document::removeAllLines() {
    std::deque<std::unique_ptr<DocumentLine>>().swap(lines);
    current = 0;
}

void Document::clearSelection(bool selectingOn) {
    selecting = selectingOn;
    linePositions.clear();
    selectionAnchor = -1;
    selectionEnd = -1;
}

void Document::startSelection(const QPoint& point) {
    selectionAnchor = lineAt(point.y());
    selectionEnd = selectionAnchor;
}

bool Document::extendSelection(int y) {
    if (linePositions.empty()) return false;
    const int n = lineAt(y);
    // No recorded position and an unchanged line both answer false, which tells the caller that
    // the selection looks the same.
    if (n == -1 || n == selectionEnd) return false;
    selectionEnd = n;
    return true;
}

void Document::selectAll() {
    selectionAnchor = 0;
    selectionEnd = lines.empty() ? 0 : lineCount() - 1;
}

bool Document::isLineSelected(int index) const {
    return index >= std::min(selectionAnchor, selectionEnd) && index <= std::max(selectionAnchor, selectionEnd);
}

bool Document::isSelectedAt(int y) const {
    // Without this test, a missing selection and an empty position map would both give -1, and the
    // line would count as selected.
    if (selectionAnchor == -1) return false;
    return isLineSelected(lineAt(y));
}

void Document::selectedText(QString& text) const {
    if (!hasSelection()) return;
    const int last = std::max(selectionAnchor, selectionEnd);
    // The bounds are held to the lines present, because the selection's indices are not adjusted
    // when lines are dropped.
    for (int i = std::max(0, std::min(selectionAnchor, selectionEnd)); i <= last && i < lineCount(); ++i) {
        text += lines[i]->text;
        text += QLatin1Char('\n');
    }
}

// With baselines at 20 and 40, y = 25 gives the line at 40 and y = 50, below them all, gives that
// line too. The empty map is answered first because it has no last entry to step back to.
int Document::lineAt(int y) const {
    if (linePositions.empty()) return -1;
    auto it = linePositions.lower_bound(y);
    if (it == linePositions.end()) return std::prev(it)->second;
    return it->second;
}

} // namespace didodave
