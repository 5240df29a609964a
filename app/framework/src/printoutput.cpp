/*
 * Listing text collects in pending_ and reaches the body through cursor_ in large pieces, while
 * the header is replaced as a whole. format_ is the one record of font and colours: each setter
 * changes it and then calls applyFormat(), which restyles both documents. The body's context menu
 * only emits signals, and PrintOutput answers them with the dialogs. synchronize() has to follow
 * the last output(), because a remainder of up to kChunk characters otherwise stays outside the
 * document that is shown and exported.
 */
#include "printoutput.h"
#include "pelmar005_64/foldersavefile.h"

#include <QColorDialog>
#include <QContextMenuEvent>
#include <QFontDialog>
#include <QMenu>
#include <QScrollBar>
#include <QTextBlock>
#include <QVBoxLayout>

namespace didodave {

namespace {

// A character format's background reaches only as far as the text, so the empty area around it
// needs the same colour as the viewport's base brush.
void setViewportBase(QTextEdit* edit, const QColor& color) {
    QPalette palette = edit->viewport()->palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(color));
    edit->viewport()->setPalette(palette);
}

// Works on a cursor of its own, so the selection the user sees in the widget stays as it is.
void formatWhole(QTextEdit* edit, const QTextCharFormat& format) {
    QTextCursor cursor(edit->document());
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.setCharFormat(format);
}

// A text document has at least one block even when empty, so an empty header still adds one CR LF
// to the export.
void appendBlocks(QByteArray& bytes, const QTextDocument* document) {
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        bytes += block.text().toLatin1();
        bytes += "\r\n";
    }
}

} // namespace

PrintOutputHeader::PrintOutputHeader(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

PrintOutputHeader::~PrintOutputHeader() = default;

void PrintOutputHeader::setHeader(const QString& text, const QTextCharFormat& format) {
    setCurrentCharFormat(format);
    QString shown = text;
    while (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
    setPlainText(shown);
    formatWhole(this, format);
    setViewportBase(this, format.background().color());
    updateGeometry();
}

QSize PrintOutputHeader::sizeHint() const {
    // A block's length counts its separator, so an empty block has length 1 and is skipped. With
    // two heading lines and a line spacing of 14 pixels the height is 3 * 14 = 42; the fixed
    // vertical size policy makes the layout keep it.
    int lines = 1;
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
        if (block.length() > 1) ++lines;
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    return QSize(0, lines * QFontMetrics(end.charFormat().font()).lineSpacing());
}

void PrintOutputHeader::updateHorizontal(int x) { horizontalScrollBar()->setValue(x); }

PrintOutputBody::PrintOutputBody(QWidget* parent) : QTextEdit(parent) {
    setReadOnly(true);
    setFrameShape(QFrame::NoFrame);
}

PrintOutputBody::~PrintOutputBody() = default;

void PrintOutputBody::keyPressEvent(QKeyEvent* event) { QTextEdit::keyPressEvent(event); }

void PrintOutputBody::contextMenuEvent(QContextMenuEvent* event) {
    // The caller owns the standard menu; exec() returns once it is closed, so it can be deleted
    // right after.
    QMenu* menu = createStandardContextMenu();
    menu->addSeparator();
    menu->addAction(QStringLiteral("Change &Font..."), this, &PrintOutputBody::selectFont);
    menu->addAction(QStringLiteral("Change C&olor..."), this, &PrintOutputBody::selectColor);
    menu->addAction(QStringLiteral("Change &Background..."), this, &PrintOutputBody::selectBackground);
    menu->exec(event->globalPos());
    delete menu;
}

PrintOutput::PrintOutput(QWidget* parent, const QFont& font, const QColor& foreground, const QColor& background)
    : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    format_.setFont(font);
    format_.setBackground(QBrush(background));
    format_.setForeground(QBrush(foreground));

    header_ = new PrintOutputHeader(this);
    header_->setObjectName(QStringLiteral("listingHeader"));
    header_->setLineWrapMode(QTextEdit::NoWrap);
    layout->addWidget(header_, 0);
    setViewportBase(header_, background);
    header_->show();

    body_ = new PrintOutputBody(this);
    body_->setObjectName(QStringLiteral("listingBody"));
    body_->setFocusPolicy(Qt::ClickFocus);
    body_->setLineWrapMode(QTextEdit::NoWrap);
    body_->setFocus();
    layout->addWidget(body_, 1);
    QPalette palette = header_->viewport()->palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(background));
    body_->viewport()->setPalette(palette);
    body_->show();

    // sliderMoved carries the position of a drag by the user; the header's own scroll bar limits
    // the value to its range.
    connect(body_->horizontalScrollBar(), &QScrollBar::sliderMoved, header_, &PrintOutputHeader::updateHorizontal);
    connect(body_, &PrintOutputBody::selectFont, this, &PrintOutput::selectFont);
    connect(body_, &PrintOutputBody::selectColor, this, &PrintOutput::selectColor);
    connect(body_, &PrintOutputBody::selectBackground, this, &PrintOutput::selectBackground);
    // This is a copy of the body's cursor, so later clicks and selections by the user do not move
    // the place where text is inserted.
    cursor_ = body_->textCursor();
}

PrintOutput::~PrintOutput() = default;

void PrintOutput::setHeader(const QString& text) { header_->setHeader(text, format_); }

// The format is taken at insertion, so text that was waiting during a change of look appears in
// the new one.
void PrintOutput::insertPending() {
    cursor_.insertText(pending_, format_);
    pending_.clear();
}

void PrintOutput::output(const QString& text) {
    pending_ += text;
    // Inserting into the document is the costly step, hence the threshold. Exactly 2048 waiting
    // characters still wait; 2000 followed by 100 makes 2100, and all of them go in with one
    // insertion.
    if (pending_.size() > kChunk) insertPending();
}

void PrintOutput::synchronize() {
    if (!pending_.isEmpty()) insertPending();
}

QString PrintOutput::exportContents(const QString& fileName) {
    QByteArray bytes;
    appendBlocks(bytes, header_->document());
    appendBlocks(bytes, body_->document());
    kavoro::FolderSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot open %1 for writing: %2").arg(fileName, file.errorString());
    // A short write returns before commit() is tried, so an incomplete listing is not committed.
    if (file.device().write(bytes) != bytes.size() || !file.commit())
        return QStringLiteral("Cannot write %1: %2").arg(fileName, file.errorString());
    return QString();
}

void PrintOutput::applyFormat() {
    formatWhole(header_, format_);
    setViewportBase(header_, format_.background().color());
    // The header's height is computed from the font of its text, so the layout must ask for the
    // size again after a font change.
    header_->updateGeometry();
    formatWhole(body_, format_);
    body_->viewport()->setPalette(header_->viewport()->palette());
}

void PrintOutput::selectFont() {
    bool ok = false;
    // Cancelling leaves ok false and the listing unchanged; the colour dialogs report the same by
    // an invalid colour.
    const QFont font = QFontDialog::getFont(&ok, format_.font(), this);
    if (ok) setFont(font);
}

void PrintOutput::selectColor() {
    const QColor color = QColorDialog::getColor(format_.foreground().color(), this);
    if (color.isValid()) setForeground(color);
}

void PrintOutput::selectBackground() {
    const QColor color = QColorDialog::getColor(format_.background().color(), this);
    if (color.isValid()) setBackground(color);
}

// Changes one property of format_ and leaves the others; this affects this view, not the look
// PrintPage keeps for new pages.
void PrintOutput::setFont(const QFont& font) {
    format_.setFont(font);
    applyFormat();
}

void PrintOutput::setForeground(const QColor& color) {
    format_.setForeground(QBrush(color));
    applyFormat();
}

void PrintOutput::setBackground(const QColor& color) {
    format_.setBackground(QBrush(color));
    applyFormat();
}

} // namespace didodave
