/*
 * Finds a page's pictures in the document's resources, tells the layout their size and paints
 * them. The layout asks for the size first and later passes the resulting rectangle to the
 * drawing, which keeps one scaled copy per picture name.
 */
#include "helppictures.h"

#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>
#include <QUrl>
#include <QVariant>

namespace didodave::win32 {

QPixmap HelpPictures::picture(QTextDocument* document, const QString& name) {
    if (document == nullptr) return {};
    const QUrl url(name);
    const QVariant resource = document->resource(QTextDocument::ImageResource, url);
    if (resource.userType() == QMetaType::QPixmap) return resource.value<QPixmap>();
    if (resource.userType() == QMetaType::QImage) {
        // Converted once and kept, not again at every drawing.
        const QPixmap pixmap = QPixmap::fromImage(resource.value<QImage>());
        // Storing the pixmap also keeps its cacheKey() the same from call to call; a fresh
        // conversion would have a new key and make drawObject scale again each time.
        document->addResource(QTextDocument::ImageResource, url, pixmap);
        return pixmap;
    }
    if (resource.userType() == QMetaType::QByteArray) {
        QPixmap pixmap;
        // Bytes that do not decode are not replaced in the document, so the next call tries them
        // again.
        if (!pixmap.loadFromData(resource.toByteArray())) return {};
        document->addResource(QTextDocument::ImageResource, url, pixmap);
        return pixmap;
    }
    return {};
}

QSizeF HelpPictures::intrinsicSize(QTextDocument* document, int, const QTextFormat& format) {
    const QTextImageFormat image = format.toImageFormat();
    const QSizeF natural = picture(document, image.name()).deviceIndependentSize();
    const bool width = image.hasProperty(QTextFormat::ImageWidth) && image.width() > 0.0;
    const bool height = image.hasProperty(QTextFormat::ImageHeight) && image.height() > 0.0;
    if (width && height) return {image.width(), image.height()};
    // Guards the divisions below against a zero width or height.
    if (natural.isEmpty()) return natural;
    // A 400 by 200 picture with only a width of 100 given gets the height 200 * 100 / 400 = 50.
    if (width) return {image.width(), natural.height() * image.width() / natural.width()};
    if (height) return {natural.width() * image.height() / natural.height(), image.height()};
    return natural;
}

void HelpPictures::drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int,
                              const QTextFormat& format) {
    const QString name = format.toImageFormat().name();
    const QPixmap source = picture(document, name);
    if (source.isNull() || rect.isEmpty()) return;
    const qreal ratio = painter->device() != nullptr ? painter->device()->devicePixelRatioF() : 1.0;
    // Device pixels: a rectangle of 100 by 50 at a ratio of 1.5 needs a copy of 150 by 75.
    const QSize pixels = (rect.size() * ratio).toSize();
    if (pixels == source.size()) {
        painter->drawPixmap(rect, source, QRectF(source.rect()));
        return;
    }
    Scaled& scaled = scaled_[name];
    // Scales anew when the name has another picture behind it or the size in pixels has changed,
    // as after a move to a screen of another ratio.
    if (scaled.source != source.cacheKey() || scaled.pixmap.size() != pixels) {
        scaled.pixmap = source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Makes the 150 pixels of the copy cover 100 logical units again, so that drawing it at
        // the top left corner fills the rectangle.
        scaled.pixmap.setDevicePixelRatio(ratio);
        scaled.source = source.cacheKey();
    }
    painter->drawPixmap(rect.topLeft(), scaled.pixmap);
}

} // namespace didodave::win32
