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

QString getDelimitedString(const QString& text) {
    QString out(QLatin1Char('"'));
    out.reserve(text.size() + 2);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '\\': out += QStringLiteral("\\\\"); break;
        case '\n': out += QStringLiteral("\\n"); break;
        case '\r': out += QStringLiteral("\\r"); break;
        case '\b': out += QStringLiteral("\\b"); break;
        case '\t': out += QStringLiteral("\\t"); break;
        case '"': out += QStringLiteral("\\\""); break;
        default: out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

} // namespace didodave::utility
