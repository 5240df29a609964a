#pragma once
// The console's scrolling text view: the lines of a Document in four text types (normal,
// notice, warning, error), each with its own font and colour.  Text is appended as it arrives,
// long lines wrap at the view's width or at a fixed column, at most a given number of lines are
// kept, and the view repaints at most every 100 ms.  Whole lines are selected with the mouse
// and copied.  The look is kept in settings group "Terminal".

#include "consoledocument.h"

#include <QAbstractScrollArea>
#include <QCursor>

namespace didodave {

class TextOutput : public QAbstractScrollArea {
    Q_OBJECT
public:
    // The console page passes 20000 rows and 98 columns.
    TextOutput(QWidget* parent, int rows, int wrapColumns);
    ~TextOutput() override;

    int lineWrapMode() const { return document_.lineWrapMode; }
    int lineWrapColumn() const { return document_.lineWrapColumn; }
    QFont font(int type) const { return document_.format(type).font(); }
    QColor color(int type) const { return document_.format(type).foreground().color(); }
    QColor background() const;
    int rows() const { return document_.rows; }
    void setLineWrap(int mode, int column);
    void setFont(const QFont& font, int type);
    void setColor(const QColor& color, int type);

    // The lines, for the console page's tests and its callers that read the text.
    const Document& document() const { return document_; }
    // The text of every stored line joined by newlines (continuations as lines of their own).
    QString plainText() const;

signals:
    void visibleRows(int rows);

private slots:
    void copy();
    void selectAll();

public slots:
    void textOutput(const QString& qs);
    void informationOutput(const QString& qs);
    void warningOutput(const QString& qs);
    void errorOutput(const QString& qs);
    void setBackground(const QColor& color);
    void setNormalColor(const QColor& color) { setColor(color, 0); }
    void setNoticeColor(const QColor& color) { setColor(color, 1); }
    void setWarningColor(const QColor& color) { setColor(color, 2); }
    void setErrorColor(const QColor& color) { setColor(color, 3); }
    void setNormalFont(const QFont& font) { setFont(font, 0); }
    void setNoticeFont(const QFont& font) { setFont(font, 1); }
    void setWarningFont(const QFont& font) { setFont(font, 2); }
    void setErrorFont(const QFont& font) { setFont(font, 3); }
    void setRows(int rows);
    void clear();

protected:
    void timerEvent(QTimerEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void write(const QString& text, int type);
    int averageCharWidth() const;
    int wrapWidth() const;
    // The line spacing of each text type's font.
    void lineSpacings(int spacing[4]) const;
    int visibleLineCount() const;
    int lastPaintedLine() const;
    void scrollToEnd();
    void relayout();
    void mapVisibleLines();
    void adjustHorizontalRange(int columns);

    Document document_;
    int timerId_ = 0;
    QCursor savedCursor_;
    bool pressInSelection_ = false;
    int globalTop_ = 0, globalBottom_ = 0;
};

} // namespace didodave
