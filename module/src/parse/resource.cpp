#include "parse/resource.h"

#include "core/ident.h"
#include "io/iodeviceerror.h"

#include <QFileInfo>
#include <QTextStream>

namespace kavoro3d::resource {

QStringList getFileContents(QTextStream& stream) {
    QStringList lines;
    while (!stream.atEnd())
        lines.append(stream.readLine());
    return lines;
}

QStringList getFileContents(QIODevice* device) {
    if (!device || !device->isReadable())
        return QStringList();
    QTextStream stream(device);
    return getFileContents(stream);
}

QStringList getFileContents(const QString& path) {
    IODeviceError<QFile> file(path);
    file.setErrorName(QFileInfo(path).absoluteFilePath());
    file.open(QIODevice::ReadOnly | QIODevice::Text);
    QTextStream stream(&file);
    QStringList lines = getFileContents(stream);
    file.close();
    return lines;
}

QStringList getResourceContents(const QString& dir, const QString& name) {
    return getFileContents(QStringLiteral(":/") + dir + QStringLiteral("/doc/") + name);
}

QStringList getCodeResourceContents(const QString& name) {
    return getFileContents(QStringLiteral(":/") + Ident::instance().getName() + QStringLiteral("/doc/") + name);
}

} // namespace kavoro3d::resource
