#include "helpviewer.h"

#include "helppictures.h"

#include "ostrel005_64/regularfile.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyle>
#include <QFontMetrics>
#include <QHash>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextFrame>
#include <QTextList>
#include <QTextDocument>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

namespace didodave::win32 {

namespace {

QString viewerObjectName(const QString& windowName) { return QStringLiteral("helpViewer_") + windowName; }

// The most bytes a resource of that type may have: a picture, or a page or style sheet.
qint64 limitFor(int type) { return type == QTextDocument::ImageResource ? kMaxHelpPictureBytes : kMaxHelpFileBytes; }

// Why the file at path cannot be read as a resource of at most limit bytes; empty when it can.
QString refusalOf(const QString& path, qint64 limit) {
    const QFileInfo info(path);
    if (!info.exists())
        return info.isSymLink() ? QStringLiteral("It is a link to a file that does not exist.")
                                : QStringLiteral("There is no such file.");
    if (!kavoro::isRegularFile(path)) return QStringLiteral("It is not a regular file.");
    if (info.size() > limit)
        return QStringLiteral("It holds %1 bytes, more than a help file may (at most %2 bytes).").arg(info.size()).arg(limit);
    return {};
}

// Reads the file at path when it is a regular file of at most limit bytes; why not otherwise.
QString readBounded(const QString& path, qint64 limit, QByteArray& bytes) {
    if (QString refusal = refusalOf(path, limit); !refusal.isEmpty()) return refusal;
    QFile file(path);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly)) return kavoro::openFailure(file);
    // A file that grew since it was measured is read no further than its limit.
    bytes = file.read(limit + 1);
    if (bytes.size() > limit) {
        bytes.clear();
        return QStringLiteral("It holds more than %1 bytes, more than a help file may.").arg(limit);
    }
    return {};
}

// The page with a place to break the line after every kLongestHelpWord characters of a run
// without a blank (a zero-width space, U+200B): the layout would otherwise seek a word's end
// again for every line it fills, which a word of megabytes makes last without end.  In an
// HTML page the tags are left whole.  Characters are counted by their first bytes in UTF-8.
QByteArray withBreakableWords(const QByteArray& page, bool html) {
    static const char breakHere[] = "\xE2\x80\x8B";
    QByteArray out;
    int run = 0;
    bool inTag = false;
    for (qsizetype at = 0; at < page.size(); ++at) {
        const char c = page[at];
        const auto byte = static_cast<unsigned char>(c);
        if (html && c == '<') inTag = true;
        if (byte <= ' ') {
            run = 0;
        } else if (!inTag && (byte & 0xC0) != 0x80) {
            if (run == kLongestHelpWord) {
                out.append(breakHere, 3);
                run = 0;
            }
            ++run;
        }
        if (!out.isEmpty()) out.append(c);
        if (html && c == '>') inTag = false;
        // Nothing is copied until a run is that long: most pages are handed on as they are.
        if (out.isEmpty() && run == kLongestHelpWord) {
            out.reserve(page.size() + page.size() / kLongestHelpWord * 3);
            out.append(page.constData(), at + 1);
        }
    }
    return out.isEmpty() ? page : out;
}

// A Markdown page with each "<" that would open an HTML tag in its text ("<job name>",
// "<number>") written as "&lt;", so that it shows as written: the document's Markdown reader
// takes such a tag for the start of HTML that lasts until its closing tag, and without one
// shows nothing more of the page, headings included.  Fenced code blocks, code spans,
// comments ("<!--") and automatic links ("<https://...>") are left as they are.
QByteArray withTagsAsText(const QByteArray& page) {
    QByteArray out;
    out.reserve(page.size());
    bool fenced = false;
    qsizetype lineStart = 0;
    while (lineStart < page.size()) {
        qsizetype lineEnd = page.indexOf('\n', lineStart);
        if (lineEnd < 0) lineEnd = page.size();
        const QByteArray line = page.mid(lineStart, lineEnd - lineStart);
        const QByteArray trimmed = line.trimmed();
        if (trimmed.startsWith("```") || trimmed.startsWith("~~~")) fenced = !fenced;
        if (fenced || !line.contains('<')) {
            out += line;
        } else {
            for (qsizetype at = 0; at < line.size(); ++at) {
                const char c = line[at];
                if (c == '`') {
                    // A code span: as many backticks open it as close it.
                    qsizetype ticks = at;
                    while (ticks < line.size() && line[ticks] == '`') ++ticks;
                    const QByteArray fence = line.mid(at, ticks - at);
                    const qsizetype close = line.indexOf(fence, ticks);
                    const qsizetype end = close < 0 ? ticks : close + fence.size();
                    out += line.mid(at, end - at);
                    at = end - 1;
                    continue;
                }
                if (c == '<' && at + 1 < line.size()) {
                    const char next = line[at + 1];
                    const qsizetype closing = line.indexOf('>', at);
                    const QByteArray inside = closing < 0 ? QByteArray() : line.mid(at + 1, closing - at - 1);
                    const bool link = !inside.contains(' ') && (inside.contains("://") || inside.contains('@'));
                    const bool opensTag = std::isalpha(static_cast<unsigned char>(next)) ||
                                          (next == '/' && at + 2 < line.size() &&
                                           std::isalpha(static_cast<unsigned char>(line[at + 2])));
                    if (opensTag && !link) {
                        out += "&lt;";
                        continue;
                    }
                }
                out += c;
            }
        }
        if (lineEnd < page.size()) out += '\n';
        lineStart = lineEnd + 1;
    }
    return out;
}

// The anchor a heading is the target of: its words in lower case, joined by "-", without the
// characters other than letters, digits, "_" and "-".
QString headingAnchor(const QString& heading) {
    QString anchor;
    for (const QChar c : heading.trimmed().toLower()) {
        if (c == QLatin1Char(' ')) anchor += QLatin1Char('-');
        else if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c.isDigit() || c == QLatin1Char('_') ||
                 c == QLatin1Char('-'))
            anchor += c;
    }
    return anchor;
}

// The viewer: reads the pages and pictures it shows with the bounds above, and takes its title
// from the page it shows.
class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent), pictures_(new HelpPictures(this)) {
        back_ = new QToolButton(this);
        back_->setObjectName(QStringLiteral("helpBackButton"));
        back_->setText(QStringLiteral("Back"));
        back_->setIcon(style()->standardIcon(QStyle::SP_ArrowBack));
        back_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        back_->setToolTip(QStringLiteral("Back to the page shown before (Alt+Left)"));
        back_->setEnabled(false);
        back_->setFocusPolicy(Qt::NoFocus);
        connect(back_, &QToolButton::clicked, this, &QTextBrowser::backward);
        connect(this, &QTextBrowser::backwardAvailable, back_, &QWidget::setEnabled);
        // The button stands in a band above the page, inside the window's frame.
        setViewportMargins(0, back_->sizeHint().height() + 2 * kBandMargin, 0, 0);
        registerPictures();
        connect(this, &QTextBrowser::sourceChanged, this, [this] {
            registerPictures();
            pictures_->clear();
            updateTitle();
            fitPictures();
            // The pictures' new widths lay the page out anew.
            scrollToSection(source().fragment());
        });
    }

    // A link to a section, of this page or of another, opens at its heading: the headings get
    // their anchors once the page is read.
    void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override {
        QTextBrowser::doSetSource(name, type);
        if (!anchored_) anchorHeadings();
        anchored_ = true;
        scrollToSection(name.fragment());
    }

    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() && source().isValid() ? source().resolved(name) : name;
        const bool page = type == QTextDocument::HtmlResource || type == QTextDocument::MarkdownResource;
        // A new page starts the bound of its pictures afresh, and its headings have no anchors.
        if (page) {
            decodedPictureBytes_ = 0;
            anchored_ = false;
        }
        if (!url.isLocalFile()) {
            // Resources built into the program are no outside input; anything else (a web
            // address) is opened by the desktop, not read here.
            return url.scheme() == QLatin1String("qrc") ? QTextBrowser::loadResource(type, url) : QVariant();
        }
        const QString path = url.toLocalFile();
        QByteArray bytes;
        const QString refusal = readBounded(path, limitFor(type), bytes);
        if (refusal.isEmpty() && type == QTextDocument::ImageResource) return decodedPicture(bytes, shownName(path));
        if (refusal.isEmpty() && type == QTextDocument::MarkdownResource)
            return withBreakableWords(withTagsAsText(bytes), false);
        if (refusal.isEmpty() && page) return withBreakableWords(bytes, true);
        if (refusal.isEmpty()) return bytes;
        // Nothing null is handed back for a refused file: the document would then read the
        // file itself, whole and without a bound, and the picture's drawing would load it again.
        if (type == QTextDocument::ImageResource) return missingHelpPicture();
        if (type != QTextDocument::HtmlResource && type != QTextDocument::MarkdownResource) return QByteArray();
        // A page that cannot be shown says so in its place.
        return QStringLiteral("<h1>%1</h1><p>Unable to open the help file %2.</p><p>%3</p>")
            .arg(QFileInfo(path).fileName().toHtmlEscaped(), path.toHtmlEscaped(), refusal.toHtmlEscaped())
            .toUtf8();
    }

    // How far the block's lines are indented from the page's left and right edges: its own
    // margins and indent, its list's indent and those of the frames around it (a picture in a
    // step of a numbered list starts at the list's indent).
    qreal blockIndent(const QTextBlock& block) const {
        const QTextBlockFormat format = block.blockFormat();
        qreal indent = format.leftMargin() + format.rightMargin() + format.indent() * document()->indentWidth() +
                       std::max<qreal>(0.0, format.textIndent());
        if (const QTextList* list = block.textList()) indent += list->format().indent() * document()->indentWidth();
        for (QTextFrame* frame = document()->frameAt(block.position());
             frame != nullptr && frame != document()->rootFrame(); frame = frame->parentFrame()) {
            const QTextFrameFormat f = frame->frameFormat();
            indent += f.leftMargin() + f.rightMargin() + 2.0 * (f.padding() + f.border());
        }
        return indent;
    }

    // Pictures wider than the room their line has are drawn at its width, their height in
    // proportion, so that the page never scrolls sideways for a picture; the others at their
    // own size.  The room leaves out the vertical scroll bar, shown or not, so that it stays the
    // same while the page's length decides whether the bar shows, and the line's indent.
    void fitPictures() {
        const qreal page = contentsRect().width() - verticalScrollBar()->sizeHint().width() - 2.0 * document()->documentMargin();
        struct Change {
            int position, length;
            QTextImageFormat format;
        };
        std::vector<Change> changes;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isImageFormat()) continue;
                const qreal room = std::floor(page - blockIndent(block));
                QTextImageFormat format = fragment.charFormat().toImageFormat();
                const QSizeF natural = pictureSize(format.name());
                if (natural.isEmpty()) continue;
                const bool scaled = room > 0.0 && natural.width() > room;
                if (scaled ? format.width() == room : !format.hasProperty(QTextFormat::ImageWidth)) continue;
                if (scaled) {
                    format.setWidth(room);
                    format.setHeight(natural.height() * room / natural.width());
                } else {
                    format.clearProperty(QTextFormat::ImageWidth);
                    format.clearProperty(QTextFormat::ImageHeight);
                }
                changes.push_back({fragment.position(), fragment.length(), format});
            }
        for (const Change& change : changes) {
            QTextCursor cursor(document());
            cursor.setPosition(change.position);
            cursor.setPosition(change.position + change.length, QTextCursor::KeepAnchor);
            cursor.setCharFormat(change.format);
        }
    }

    void updateTitle() {
        // A Markdown page has no title of its own: its first heading names it.
        QString title = documentTitle();
        for (QTextBlock block = document()->begin(); title.isEmpty() && block.isValid(); block = block.next())
            if (block.blockFormat().headingLevel() > 0) title = block.text().trimmed();
        if (title.isEmpty()) title = source().fileName();
        setWindowTitle(title);
    }
protected:
    void resizeEvent(QResizeEvent* event) override {
        // The pictures take their widths before the page is laid out at the new width.
        fitPictures();
        QTextBrowser::resizeEvent(event);
        back_->move(contentsRect().left() + kBandMargin, contentsRect().top() + kBandMargin);
    }

private:
    static constexpr int kBandMargin = 2;

    // The pictures are drawn by the viewer's own handler (the document's layout keeps it).
    void registerPictures() { document()->documentLayout()->registerHandler(QTextFormat::ImageObject, pictures_); }

    // The size of the picture the page shows under name, as read (empty when none is).
    QSizeF pictureSize(const QString& name) const {
        return HelpPictures::picture(document(), name).deviceIndependentSize();
    }

    // The file at path as the page names it: relative to the page's folder (the document's
    // base, which is set before the page's pictures are read).
    QString shownName(const QString& path) const {
        const QUrl base = document()->baseUrl().isLocalFile() ? document()->baseUrl() : source();
        if (!base.isLocalFile()) return QFileInfo(path).fileName();
        return QDir(QFileInfo(base.toLocalFile()).absolutePath()).relativeFilePath(path);
    }

    // The picture of bytes decoded, when its pixels fit in what the page's bound leaves;
    // otherwise its name, as written in the page.
    QVariant decodedPicture(QByteArray& bytes, const QString& name) {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        const QSize size = reader.size();
        const qint64 left = kMaxHelpPagePictureBytes - decodedPictureBytes_;
        // Four bytes a pixel, as the picture is drawn; a size the file does not tell is known
        // once decoded.
        if (size.isValid() && qint64(size.width()) * size.height() * 4 > left) return namedHelpPicture(name);
        QImage image = reader.read();
        if (image.isNull()) return missingHelpPicture();
        const qint64 cost = std::max<qint64>(image.sizeInBytes(), qint64(image.width()) * image.height() * 4);
        if (cost > left) return namedHelpPicture(name);
        decodedPictureBytes_ += cost;
        return QPixmap::fromImage(std::move(image));
    }

    // Scrolls the page to the heading of the anchor, the page laid out as far as it first;
    // nothing for no anchor.
    void scrollToSection(const QString& anchor) {
        if (anchor.isEmpty()) return;
        document()->documentLayout()->documentSize();
        scrollToAnchor(anchor);
    }

    // Gives each heading of the page its anchor, a second heading of the same words the anchor
    // with "-1" after it, a third "-2", and so on.
    void anchorHeadings() {
        QHash<QString, int> seen;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
            if (block.blockFormat().headingLevel() <= 0) continue;
            QString anchor = headingAnchor(block.text());
            if (anchor.isEmpty()) continue;
            const int earlier = seen.value(anchor, 0);
            seen.insert(anchor, earlier + 1);
            if (earlier > 0) anchor += QLatin1Char('-') + QString::number(earlier);
            QTextCursor cursor(block);
            cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setAnchor(true);
            format.setAnchorNames({anchor});
            cursor.mergeCharFormat(format);
        }
    }

    HelpPictures* pictures_;  // a child
    QToolButton* back_ = nullptr;  // a child
    qint64 decodedPictureBytes_ = 0;  // of the page shown
    bool anchored_ = false;  // the headings of the page shown have their anchors
};

} // namespace

QImage missingHelpPicture() {
    QImage picture(16, 16, QImage::Format_RGB32);
    picture.fill(QColor(224, 224, 224));
    QPainter painter(&picture);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, 15, 15);
    painter.drawLine(3, 3, 12, 12);
    painter.drawLine(12, 3, 3, 12);
    return picture;
}

QImage namedHelpPicture(const QString& name) {
    const QFont font = QApplication::font();
    const QFontMetrics metrics(font);
    const QString text = QStringLiteral("[%1]").arg(name);
    const QSize size(metrics.horizontalAdvance(text) + 12, metrics.height() + 8);
    QImage picture(size, QImage::Format_RGB32);
    picture.fill(QColor(240, 240, 240));
    QPainter painter(&picture);
    painter.setPen(QColor(128, 128, 128));
    painter.drawRect(0, 0, size.width() - 1, size.height() - 1);
    painter.setFont(font);
    painter.setPen(QColor(64, 64, 64));
    painter.drawText(QRect(QPoint(0, 0), size), Qt::AlignCenter, text);
    return picture;
}

QString helpFileRefusal(const QString& path) { return refusalOf(path, kMaxHelpFileBytes); }

QTextBrowser* displayHelpFile(QWidget* parent, const QString& path, const QString& windowName, QString* refusal) {
    if (const QString why = helpFileRefusal(path); !why.isEmpty()) {
        if (refusal != nullptr) *refusal = why;
        return nullptr;
    }
    if (refusal != nullptr) refusal->clear();
    HelpBrowser* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == viewerObjectName(windowName)) viewer = dynamic_cast<HelpBrowser*>(w);
    if (viewer == nullptr) {
        viewer = new HelpBrowser(parent);
        viewer->setWindowFlag(Qt::Window);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setObjectName(viewerObjectName(windowName));
        viewer->setOpenExternalLinks(true);
        viewer->resize(900, 700);
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    viewer->setSource(QUrl::fromLocalFile(absolute));
    viewer->updateTitle();
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

} // namespace didodave::win32
