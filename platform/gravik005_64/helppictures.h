#pragma once
// How the help viewer draws the pictures of a page: each at the size the page's layout gives
// it, from a copy scaled once to that size, so that scrolling over a large picture drawn
// smaller copies pixels instead of scaling the whole picture again at every step.

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QSizeF>
#include <QTextObjectInterface>

class QTextDocument;

namespace didodave::win32 {

class HelpPictures : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit HelpPictures(QObject* parent) : QObject(parent) {}

    // The size a picture takes in the page: the width and height its format gives, one of
    // them with the other in proportion, or the picture's own size.
    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
                    const QTextFormat& format) override;
    // The picture the page holds under name, as read (null when there is none).
    static QPixmap picture(QTextDocument* document, const QString& name);
    // Forgets the scaled copies, for a new page.
    void clear() { scaled_.clear(); }

private:
    struct Scaled {
        qint64 source = 0;  // cacheKey() of the picture scaled
        QPixmap pixmap;
    };
    QHash<QString, Scaled> scaled_;  // by picture name
};

} // namespace didodave::win32
