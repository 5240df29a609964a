#include "helpviewer.h"

#include "ostrel005_64/regularfile.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>
#include <QUrl>

namespace didodave::win32 {

namespace {
QString viewerObjectName(const QString& windowName) { return QStringLiteral("helpViewer_") + windowName; }
} // namespace

QTextBrowser* displayHelpFile(QWidget* parent, const QString& path, const QString& windowName) {
    QFile file(path);
    if (!kavoro::openRegularFile(file, QIODevice::ReadOnly)) return nullptr;
    file.close();
    QTextBrowser* viewer = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == viewerObjectName(windowName)) viewer = qobject_cast<QTextBrowser*>(w);
    if (viewer == nullptr) {
        viewer = new QTextBrowser(parent);
        viewer->setWindowFlag(Qt::Window);
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->setObjectName(viewerObjectName(windowName));
        viewer->setOpenExternalLinks(true);
        viewer->resize(900, 700);
    }
    const QString absolute = QFileInfo(path).absoluteFilePath();
    viewer->setSearchPaths({QFileInfo(absolute).absolutePath()});
    viewer->setSource(QUrl::fromLocalFile(absolute));
    viewer->setWindowTitle(viewer->documentTitle().isEmpty() ? QFileInfo(absolute).fileName() : viewer->documentTitle());
    viewer->show();
    viewer->raise();
    viewer->activateWindow();
    return viewer;
}

} // namespace didodave::win32
