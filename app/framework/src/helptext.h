#pragma once
// The command help resources: plain text in the help grammar, one help line to a text line,
// lines ending in CR LF.

#include <QFile>
#include <QString>
#include <QStringList>

namespace didodave {

// The lines of a help resource without their line ends; empty when it cannot be read.
inline QStringList helpLines(const QString& resource) {
    QFile file(resource);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QString text = QString::fromUtf8(file.readAll());
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace didodave
