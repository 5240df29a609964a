/*
 * Paints a scrolling, coloured text view by hand from a document of lines. write() turns text and
 * its control characters into lines of document_ and sets flags; a timer looks at them ten times a
 * second and either scrolls to the end or asks for a repaint, so a burst of output does not
 * repaint for each chunk. Painting and mouse selection both count lines upward from the bottom
 * edge and must agree on that geometry. A change of font, wrapping or size lays the lines out
 * again and jumps to the end. Fonts, colours and wrapping are read from the settings at
 * construction and stored at destruction.
 */
#include "textoutput.h"

#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSettings>

#include <algorithm>

namespace didodave {

namespace {

// The index is the text type and the name is its settings group, so another order would give
// stored fonts and colours to the wrong type.
const char* const kConsoleTypeGroups[4] = {"normal", "notice", "warning", "error"};

// Type 1 is italic, types 2 and 3 are bold.
QFont defaultConsoleFont(int type) {
    QFont font(QStringLiteral("Courier New"), 8, type >= 2 ? QFont::Bold : QFont::Normal, type == 1);
    return font;
}

const QColor kDefaultColors[4] = {QColor(0, 0, 0), QColor(0, 128, 0), QColor(255, 85, 0), QColor(255, 0, 0)};

// Types other than 1, 2 and 3 are shown as normal text.
int typeIndex(int type) { return type >= 1 && type <= 3 ? type : 0; }

} // namespace

TextOutput::TextOutput(QWidget* parent, int rows, int wrapColumns) : QAbstractScrollArea(parent) {
    viewport()->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    for (int t = 0; t < 4; ++t) {
        document_.formats[t].setFont(defaultConsoleFont(t));
        document_.formats[t].setForeground(QBrush(kDefaultColors[t]));
    }
    horizontalScrollBar()->setPageStep(viewport()->width() / averageCharWidth());
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setTracking(true);
    document_.rows = rows;
    timerId_ = startTimer(100);
    document_.clearSelection(false);

    // The defaults above must be set first: a font or colour missing from the settings leaves the
    // format as it is.
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    setBackground(QColor(settings.value(QStringLiteral("background"), QColor(187, 187, 139).name()).toString()));
    // The wrap column is held to the range of the Console options page that edits it (the
    // page's own reading of the settings warns of a value beyond it).
    setLineWrap(settings.value(QStringLiteral("linewrap"), 1).toInt(),
                std::clamp(settings.value(QStringLiteral("linewrapcolumns"), wrapColumns).toInt(), 30, 300));
    for (int t = 0; t < 4; ++t) {
        settings.beginGroup(QLatin1String(kConsoleTypeGroups[t]));
        // Fonts are kept in their text form and colours by name; a stored value that does not
        // read as one gives a default font or an invalid colour.
        const QVariant font = settings.value(QStringLiteral("font"));
        if (font.isValid()) {
            QFont stored;
            if (!stored.fromString(font.toString())) stored = QFont();
            if (stored != document_.formats[t].font()) setFont(stored, t);
        }
        const QVariant storedColor = settings.value(QStringLiteral("color"));
        if (storedColor.isValid()) document_.formats[t].setForeground(QBrush(QColor(storedColor.toString())));
        settings.endGroup();
    }
    settings.endGroup();
    if (document_.lineWrapMode == 1) setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

// Writes back the values in use, so a change made to these keys by other code while the view
// existed is overwritten.
TextOutput::~TextOutput() {
    QSettings settings;
    settings.beginGroup(QStringLiteral("Terminal"));
    settings.setValue(QStringLiteral("background"), background().name());
    settings.setValue(QStringLiteral("linewrap"), document_.lineWrapMode);
    settings.setValue(QStringLiteral("linewrapcolumns"), document_.lineWrapColumn);
    for (int t = 0; t < 4; ++t) {
        settings.beginGroup(QLatin1String(kConsoleTypeGroups[t]));
        settings.setValue(QStringLiteral("font"), font(t).toString());
        settings.setValue(QStringLiteral("color"), color(t).name());
        settings.endGroup();
    }
    settings.endGroup();
}

QColor TextOutput::background() const { return viewport()->palette().color(QPalette::Base); }

// Joins the document's lines as they stand, so a line that was split by wrapping comes out as
// several.
QString TextOutput::plainText() const {
    QStringList texts;
    for (const auto& line : document_.lines) texts << line->text;
    return texts.join(QLatin1Char('\n'));
}

// Never below 1, because callers divide by it.
int TextOutput::averageCharWidth() const {
    return std::max(1, QFontMetrics(viewport()->font()).averageCharWidth());
}

// The width in pixels that the document is laid out to: the viewport in mode 1, a fixed column in
// mode 3 (98 columns of 7 pixels give 686), else the longest output, or 80 columns while there is
// none.
int TextOutput::wrapWidth() const {
    switch (document_.lineWrapMode) {
    case 1:
        return viewport()->width();
    case 3:
        return document_.lineWrapColumn * averageCharWidth();
    default:
        return averageCharWidth() * (document_.longestOutput > 0 ? document_.longestOutput : 80);
    }
}

void TextOutput::lineSpacings(int spacing[4]) const {
    for (int t = 0; t < 4; ++t) spacing[t] = QFontMetrics(document_.format(t).font()).lineSpacing();
}

int TextOutput::visibleLineCount() const {
    const int height = viewport()->height();
    const int count = document_.lineCount();
    // Without a scroll bar this is the room there is, not the lines present: a height of 400 with
    // a spacing of 16 gives 25 even for three lines of text.
    if (count == 0 || !verticalScrollBar()->isVisible())
        return height / std::max(1, QFontMetrics(viewport()->font()).lineSpacing());
    int spacing[4];
    lineSpacings(spacing);
    const int value = verticalScrollBar()->value();
    if (value != 0) {
        // Scrolled down, the lines are counted upward from the bottom one, each with the spacing
        // of its type. A line that uses up the last pixel is not counted: a height of 100 with
        // spacings of 20 gives 4.
        const int m = std::min(count - 1, value + verticalScrollBar()->pageStep());
        int h = height;
        int n = 0;
        for (int i = m; i >= 0 && n < m; --i) {
            h -= spacing[typeIndex(document_.lines[i]->type)];
            if (h <= 0) return n;
            ++n;
        }
        return m;
    }
    // At the top the count runs downward, and a line that just fits is counted: the same 100
    // pixels give 5.
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        sum += spacing[typeIndex(document_.lines[i]->type)];
        if (sum > height) return i;
    }
    return count;
}

int TextOutput::lastPaintedLine() const {
    int last;
    if (verticalScrollBar()->isVisible()) {
        const int value = verticalScrollBar()->value();
        last = value == 0 ? verticalScrollBar()->pageStep() - 2 : verticalScrollBar()->pageStep() + value;
    } else {
        last = visibleLineCount();
    }
    return std::min(last, document_.lineCount() - 1);
}

// The range is in characters, not pixels, and only grows here: 98 columns with a page step of 60
// give a maximum of 98 - 30 = 68.
void TextOutput::adjustHorizontalRange(int columns) {
    const int w = columns - horizontalScrollBar()->pageStep() / 2;
    if (w > 0 && horizontalScrollBar()->maximum() < w) horizontalScrollBar()->setRange(0, w);
}

void TextOutput::scrollToEnd() {
    // Cleared before the update is requested, since paintEvent() draws nothing while it is set.
    document_.scrollPending = false;
    const int count = document_.lineCount();
    if (count == 0) return;
    const int v = std::max(1, visibleLineCount());
    if (v < count) {
        // The range comes before the value, because setValue() clamps to the range in force. With
        // 100 lines and 25 visible both become 75.
        verticalScrollBar()->setRange(0, count - v);
        verticalScrollBar()->setValue(count - v);
        verticalScrollBar()->setPageStep(v);
    }
    if (document_.lineWrapMode == 3) adjustHorizontalRange(document_.lineWrapColumn);
    else if (document_.lineWrapMode == 0)
        adjustHorizontalRange(document_.longestOutput > 0 ? document_.longestOutput : 80);
    viewport()->update();
}

// Ends at the last line, so a position the user had scrolled to is lost.
void TextOutput::relayout() {
    document_.relayout(wrapWidth());
    scrollToEnd();
}

// Works one character at a time with a cursor column, as a terminal does, and carries on at
// document_.cursorOffset, so a line may be built from several calls. It does not repaint; it
// leaves that to the timer.
void TextOutput::write(const QString& text, int type) {
    DocumentLine* line = document_.currentLine();
    document_.longestOutput = std::max(document_.longestOutput, static_cast<int>(text.size()));
    // A line has one type, so text of another type does not join a line that already shows
    // something: that line is broken off first with its own type. A blank line is used as it is.
    if (line->type != type && !line->text.trimmed().isEmpty()) {
        line = document_.breakLine(line->type);
        document_.cursorOffset = 0;
    }
    int column = document_.cursorOffset;
    int counter = line->continuation;
    const int perLine = viewport()->width() / std::max(1, QFontMetrics(document_.format(type).font()).averageCharWidth());
    for (const QChar c : text) {
        // Tested before the character is stored, so a full line is broken when more arrives: with
        // a wrap column of 98, columns 0 to 97 are filled and the next character starts a new
        // line. counter is handed on through these breaks and goes back to 0 at a newline.
        if (document_.lineWrapMode == 1 && column >= perLine) {
            line = document_.breakLine(type, &counter);
            column = 0;
            if (line->continuation > 0 && !line->text.isNull()) line->text.clear();
        } else if (document_.lineWrapMode == 3 && column >= document_.lineWrapColumn) {
            line = document_.breakLine(type, &counter);
            column = 0;
        }
        switch (c.unicode()) {
        case 10:
            counter = 0;
            line = document_.breakLine(type);
            column = 0;
            document_.cursorOffset = 0;
            // A newline asks for a scroll, while text without one just marks the view dirty.
            document_.scrollPending = true;
            break;
        case 13:
            // Moves to the line start and leaves the text for later characters to overwrite; the
            // console page wipes its pause message this way.
            line = document_.carriageReturn();
            column = 0;
            document_.cursorOffset = 0;
            break;
        case 8:
            line = document_.backspace(&column);
            break;
        default:
            ++document_.cursorOffset;
            // When the cursor stands beyond the text, the gap is filled with blanks: column 5
            // after 3 characters adds 2. Within the text the character replaces the one there.
            if (line->text.size() < column) line->text += QString(column - line->text.size(), QLatin1Char(' '));
            if (column < line->text.size()) line->text[column] = c;
            else line->text += c;
            ++column;
        }
    }
    document_.dirty = true;
}

void TextOutput::textOutput(const QString& qs) { write(qs, 0); }

// The marked forms below end with a newline and so close their line; textOutput() adds nothing, so
// its line can be continued.
void TextOutput::informationOutput(const QString& qs) { write(QStringLiteral("--- ") + qs + QLatin1Char('\n'), 1); }

void TextOutput::warningOutput(const QString& qs) { write(QStringLiteral("+++ ") + qs + QLatin1Char('\n'), 2); }

void TextOutput::errorOutput(const QString& qs) { write(QStringLiteral("*** ") + qs + QLatin1Char('\n'), 3); }

// background() reads the colour back from the palette, so both places are set. paintEvent() draws
// selection and text only, so the viewport has to fill its own background.
void TextOutput::setBackground(const QColor& color) {
    document_.setBackground(color);
    QPalette palette = viewport()->palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(color));
    viewport()->setPalette(palette);
    viewport()->setAutoFillBackground(true);
}

// Mode 0 does not wrap, 1 wraps at the viewport's width and hides the horizontal bar, 3 wraps at
// the given column. Another number keeps the mode and column in force, but still clears the
// selection and lays out again.
void TextOutput::setLineWrap(int mode, int column) {
    switch (mode) {
    case 1:
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        horizontalScrollBar()->setValue(0);
        break;
    case 0:
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        adjustHorizontalRange(document_.longestOutput > 0 ? document_.longestOutput : 80);
        break;
    case 3:
        setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        adjustHorizontalRange(column);
        break;
    default:
        break;
    }
    if (mode == 0 || mode == 1 || mode == 3) {
        document_.lineWrapMode = mode;
        document_.lineWrapColumn = column;
    }
    document_.clearSelection(false);
    relayout();
}

// A new font changes how much fits on a line, so the document is laid out again; setColor() needs
// just a repaint.
void TextOutput::setFont(const QFont& font, int type) {
    if (font == document_.format(type).font()) return;
    document_.clearSelection(false);
    document_.format(type).setFont(font);
    document_.relayout(wrapWidth());
    if (document_.lineCount() > 0) scrollToEnd();
}

void TextOutput::setColor(const QColor& color, int type) {
    document_.format(type).setForeground(QBrush(color));
    viewport()->update();
}

void TextOutput::setRows(int rows) {
    document_.rows = rows;
    verticalScrollBar()->setMaximum(rows);
}

void TextOutput::clear() {
    document_.clear();
    scrollToEnd();
}

void TextOutput::copy() {
    QClipboard* clipboard = QApplication::clipboard();
    clipboard->clear();
    QString text;
    document_.selectedText(text);
    clipboard->setText(text);
    // The selection is dropped after copying, so a second copy needs a new one.
    document_.clearSelection(false);
    viewport()->update();
}

void TextOutput::selectAll() {
    document_.clearSelection(true);
    document_.selectAll();
    viewport()->update();
}

void TextOutput::timerEvent(QTimerEvent*) {
    // The scroll comes first because scrollToEnd() also requests the repaint, which clears dirty.
    if (document_.scrollPending) scrollToEnd();
    else if (document_.dirty) viewport()->update();
}

// Records the height at which each visible line is drawn, for the selection to find lines by. The
// loop has to match the one in paintEvent(): with a height of 400 and a spacing of 16, the last
// line is at 384 and the one above it at 368.
void TextOutput::mapVisibleLines() {
    document_.clearLinePositions();
    int spacing[4];
    lineSpacings(spacing);
    int y = viewport()->height();
    for (int i = lastPaintedLine(); i >= 0; --i) {
        y -= spacing[typeIndex(document_.lines[i]->type)];
        if (y < 0) break;
        document_.addLinePosition(y, i);
    }
}

void TextOutput::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        const int y = event->position().toPoint().y();
        // Must be read before the selection is cleared on the next line; mouseReleaseEvent() uses
        // it to let a plain click inside a selection remove it.
        pressInSelection_ = document_.isSelectedAt(y);
        document_.clearSelection(true);
        savedCursor_ = cursor();
        setCursor(Qt::IBeamCursor);
        // The line positions must be up to date before the selection starts from a point.
        mapVisibleLines();
        document_.startSelection(event->position().toPoint());
        // Kept in screen coordinates so that mouseMoveEvent() can tell when the pointer has left
        // the view above or below.
        const QPoint top = viewport()->mapToGlobal(QPoint(0, 0));
        globalTop_ = top.y();
        globalBottom_ = top.y() + height() - 1;
        viewport()->update();
        return;
    }
    if (event->button() == Qt::RightButton) {
        QMenu menu(viewport());
        QAction* copyAction = menu.addAction(QStringLiteral("Copy"), this, &TextOutput::copy);
        copyAction->setEnabled(document_.hasSelection());
        menu.addSeparator();
        menu.addAction(QStringLiteral("Select All"), this, &TextOutput::selectAll);
        menu.exec(event->globalPosition().toPoint());
        return;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void TextOutput::mouseMoveEvent(QMouseEvent* event) {
    if (!document_.selecting) {
        QAbstractScrollArea::mouseMoveEvent(event);
        return;
    }
    // A movement makes the press a drag, so the release must no longer drop the selection.
    pressInSelection_ = false;
    const int globalY = event->globalPosition().toPoint().y();
    QScrollBar* bar = verticalScrollBar();
    if (globalY < globalTop_ && bar->value() > bar->minimum()) {
        // One step for each move event outside the view. The lines have moved by then, so their
        // positions are recorded again before the selection is extended.
        bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
        mapVisibleLines();
    } else if (globalY > globalBottom_ && bar->value() - bar->pageStep() < bar->maximum()) {
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        mapVisibleLines();
    }
    if (document_.extendSelection(event->position().toPoint().y())) viewport()->update();
}

// After a drag the selection stays and document_.selecting is left alone, because Ctrl+C in
// keyPressEvent() tests it.
void TextOutput::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && document_.selecting) {
        if (pressInSelection_) {
            document_.clearSelection(false);
            viewport()->update();
        }
        setCursor(savedCursor_);
        return;
    }
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void TextOutput::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_C && document_.selecting) {
        copy();
        return;
    }
    if (event->modifiers() == Qt::ControlModifier && event->key() == Qt::Key_A) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void TextOutput::paintEvent(QPaintEvent*) {
    // The scroll bar does not fit the new lines yet; the timer's scrollToEnd() clears the flag and
    // requests another paint.
    if (document_.scrollPending) return;
    document_.dirty = false;
    QPainter painter(viewport());
    const int width = viewport()->width();
    const int height = viewport()->height();
    const int last = lastPaintedLine();
    const bool topPartial = visibleLineCount() < document_.lineCount() - 1;
    // A hidden bar may still hold an old value, which must not shift the text.
    const int offset = horizontalScrollBar()->isVisible() ? horizontalScrollBar()->value() : 0;
    int spacings[4];
    lineSpacings(spacings);
    const QFont fonts[4] = {document_.format(0).font(), document_.format(1).font(), document_.format(2).font(),
                            document_.format(3).font()};
    // y is the baseline of the text, one line spacing above the bottom edge for the last line,
    // which leaves room for descenders. Drawing stops at the first line whose baseline would lie
    // above the view.
    int y = height;
    for (int i = last; i >= 0; --i) {
        const DocumentLine& line = *document_.lines[i];
        const int t = typeIndex(line.type);
        const QTextCharFormat& format = document_.format(t);
        const QFont& font = fonts[t];
        const int spacing = spacings[t];
        y -= spacing;
        if (y < 0) break;
        if (document_.isLineSelected(i)) {
            // Neighbouring bands overlap by a pixel so that no gap shows: with a spacing of 16,
            // the baselines 384 and 368 give 370 to 387 and 354 to 371. The last line's band
            // reaches the bottom edge.
            int top = y - spacing + 2, bottom = y + 3;
            if (i == 0 && topPartial) {
                top = 0;
                bottom = y + 1;
            } else if (i == last) {
                bottom = height;
            }
            painter.fillRect(QRect(0, top, width, bottom - top), document_.highlight);
        }
        painter.setFont(font);
        painter.setPen(format.foreground().color());
        if (offset > 0) {
            // The offset counts characters: at 10, drawing starts with character 10, and lines of
            // 10 characters or fewer show nothing.
            if (line.text.size() > offset) painter.drawText(0, y, line.text.mid(offset));
        } else {
            painter.drawText(0, y, line.text);
        }
    }
}

void TextOutput::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // The new layout may split lines elsewhere, so a selection made on the old ones is given up. A
    // size with no width or height is not laid out.
    document_.clearSelection(false);
    if (event->size().width() > 0 && event->size().height() > 0) relayout();
    horizontalScrollBar()->setPageStep(viewport()->width() / averageCharWidth());
    // Sent last, since the count depends on the scroll bar that relayout() has just set. The
    // console page passes it on to setPageLength().
    emit visibleRows(visibleLineCount());
}

} // namespace didodave
