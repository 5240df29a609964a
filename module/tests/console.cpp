/*
 * Writes test files into the fixture's folder and reads files back as UTF-8 text, giving an empty
 * string for one that cannot be opened.
 */
#include "console.h"

#include <QFile>

namespace moduletest {

QString ConsoleTest::writeFile(const QString& name, const QByteArray& content) const {
    QFile file(path(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    return file.fileName();
}

QString ConsoleTest::readFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll());
}

} // namespace moduletest
