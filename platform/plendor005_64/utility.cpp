#include "utility.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTextStream>

namespace didodave::utility {

QStringList getFileContents(const QString& name) {
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QStringList lines;
    QTextStream in(&file);
    while (!in.atEnd()) lines << in.readLine();
    return lines;
}

QString addExtension(const QString& name, const QString& filter) {
    if (name.isEmpty() || !QFileInfo(name).suffix().isEmpty()) return name;
    static const QRegularExpression pattern(QStringLiteral("\\*\\.([^\\s;)*]+)"));
    const QRegularExpressionMatch match = pattern.match(filter);
    if (!match.hasMatch()) return name;
    return name + QLatin1Char('.') + match.captured(1);
}

} // namespace didodave::utility
