#include "helpviewer.h"

#include "ostrel005_64/regularfile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextFragment>
#include <QTextDocument>
#include <QUrl>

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

// The viewer: reads the pages and pictures it shows with the bounds above, and takes its title
// from the page it shows.
class HelpBrowser : public QTextBrowser {
public:
    explicit HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
        connect(this, &QTextBrowser::sourceChanged, this, [this] {
            updateTitle();
            fitPictures();
        });
    }

    QVariant loadResource(int type, const QUrl& name) override {
        const QUrl url = name.isRelative() && source().isValid() ? source().resolved(name) : name;
        if (!url.isLocalFile()) {
            // Resources built into the program are no outside input; anything else (a web
            // address) is opened by the desktop, not read here.
            return url.scheme() == QLatin1String("qrc") ? QTextBrowser::loadResource(type, url) : QVariant();
        }
        const QString path = url.toLocalFile();
        QByteArray bytes;
        const QString refusal = readBounded(path, limitFor(type), bytes);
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

    // Pictures wider than the page's room are drawn at its width, their height in proportion,
    // so that the page never scrolls sideways for a picture; the others at their own size.  The
    // room leaves out the vertical scroll bar, shown or not, so that it stays the same while
    // the page's length decides whether the bar shows.
    void fitPictures() {
        const qreal room = contentsRect().width() - verticalScrollBar()->sizeHint().width() - 2.0 * document()->documentMargin();
        struct Change {
            int position, length;
            QTextImageFormat format;
        };
        std::vector<Change> changes;
        for (QTextBlock block = document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                if (!fragment.charFormat().isImageFormat()) continue;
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
    }

private:
    // The size of the picture the page shows under name, as read (empty when none is).
    QSizeF pictureSize(const QString& name) const {
        const QVariant picture = document()->resource(QTextDocument::ImageResource, QUrl(name));
        if (picture.canConvert<QPixmap>() && !picture.value<QPixmap>().isNull())
            return picture.value<QPixmap>().deviceIndependentSize();
        if (picture.canConvert<QImage>() && !picture.value<QImage>().isNull())
            return picture.value<QImage>().deviceIndependentSize();
        return {};
    }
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
