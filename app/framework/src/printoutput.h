#pragma once
// The view of one listing moved out of the console: a header pane that keeps the listing's
// column heading in view above a scrolling body that receives the listing text.  Dragging the
// body's horizontal scroll bar moves the header with it.  One font, text colour and background
// apply to the whole listing; the body's context menu asks for new ones.  Text arrives in many
// small pieces and is inserted into the body in chunks.

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QWidget>

namespace didodave {

class PrintOutputHeader : public QTextEdit {
    Q_OBJECT
public:
    explicit PrintOutputHeader(QWidget* parent);
    ~PrintOutputHeader() override;

    // Shows text without its trailing newlines in format.
    void setHeader(const QString& text, const QTextCharFormat& format);
    // One line spacing for every non-empty line, plus one.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

public slots:
    void updateHorizontal(int x);
};

class PrintOutputBody : public QTextEdit {
    Q_OBJECT
public:
    explicit PrintOutputBody(QWidget* parent);
    ~PrintOutputBody() override;

signals:
    void selectFont();
    void selectColor();
    void selectBackground();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
};

class PrintOutput : public QWidget {
    Q_OBJECT
public:
    PrintOutput(QWidget* parent, const QFont& font, const QColor& foreground, const QColor& background);
    ~PrintOutput() override;

    void setHeader(const QString& text);
    // Adds text to the body once more than 2048 characters are waiting.
    void output(const QString& text);
    // Inserts whatever is waiting.
    void synchronize();
    // Writes every header line, then every body line, each ended by CR LF, in Latin-1, through
    // a file saved whole or not at all; the error text, empty on success.
    QString exportContents(const QString& fileName);
    // Gives all text of header and body the listing format and their viewports its background.
    void applyFormat();

    PrintOutputHeader* header() const { return header_; }
    PrintOutputBody* body() const { return body_; }
    const QTextCharFormat& format() const { return format_; }
    const QString& pending() const { return pending_; }

    // Pending text past this many characters goes into the body.
    static constexpr int kChunk = 2048;

public slots:
    void selectFont();
    void selectColor();
    void selectBackground();
    void setFont(const QFont& font);
    void setForeground(const QColor& color);
    void setBackground(const QColor& color);

private:
    void insertPending();

    QString pending_;
    PrintOutputHeader* header_;  // Qt child
    PrintOutputBody* body_;      // Qt child
    QTextCursor cursor_;
    QTextCharFormat format_;
};

} // namespace didodave
