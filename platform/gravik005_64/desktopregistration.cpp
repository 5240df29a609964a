#include "desktopregistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QXmlStreamWriter>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace didodave::win32 {

namespace {

// Whether each folder from base down to folder (base itself excepted) is a folder of its own or
// not there yet: a link, or anything that is no folder, on the way is refused.
bool foldersOwnOrAbsent(const QString& base, const QString& folder) {
    const QString relative = QDir(base).relativeFilePath(folder);
    if (relative.startsWith(QLatin1String("..")) || QDir::isAbsolutePath(relative)) return false;
    QString path = base;
    for (const QString& part : relative.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".")) continue;
        path += QLatin1Char('/') + part;
        const QFileInfo info(path);
        if (info.isSymLink() || (info.exists() && !info.isDir())) return false;
    }
    return true;
}

// Whether nothing in or below folder is a link: the desktop's cache tools rewrite what is there.
bool noLinksBelow(const QString& folder) {
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        if (it.nextFileInfo().isSymLink()) return false;
    return true;
}

// Whether file may be replaced: not there, or a regular file that is no link.
bool replaceable(const QString& file) {
    const QFileInfo info(file);
    return !info.isSymLink() && (!info.exists() || info.isFile());
}

// Writes each file whole (temporary file, then rename), all of them or none: a file already
// replaced when a later one fails is given back its former bytes, or removed when it is new.
bool writeAll(const QList<std::pair<QString, QByteArray>>& files) {
    std::vector<std::unique_ptr<QSaveFile>> saves;
    for (const auto& [path, bytes] : files) {
        auto file = std::make_unique<QSaveFile>(path);
        if (!file->open(QIODevice::WriteOnly) || file->write(bytes) != bytes.size()) return false;
        saves.push_back(std::move(file));
    }
    std::vector<std::optional<QByteArray>> former;
    for (std::size_t i = 0; i < saves.size(); ++i) {
        QFile old(files[qsizetype(i)].first);
        former.push_back(old.open(QIODevice::ReadOnly) ? std::optional<QByteArray>(old.readAll()) : std::nullopt);
        if (saves[i]->commit()) continue;
        for (std::size_t k = 0; k < i; ++k) {
            const QString& path = files[qsizetype(k)].first;
            if (!former[k]) {
                QFile::remove(path);
                continue;
            }
            QSaveFile back(path);
            if (back.open(QIODevice::WriteOnly)) {
                back.write(*former[k]);
                back.commit();
            }
        }
        return false;
    }
    return true;
}

// Runs an installed cache tool on folder; an absent tool is skipped, a failing one ignored
// (the files are in place, the desktop finds them at its next scan).
void refreshCache(const QString& tool, const QString& folder) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return;
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {folder});
    if (!process.waitForStarted(5000)) return;
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished(1000);
    }
}

// Bytes as the value of a magic rule's string match: printable characters as they are, others
// and the backslash as "\xNN".
QString magicValue(const QByteArray& bytes) {
    QString value;
    for (const char byte : bytes) {
        const auto c = static_cast<unsigned char>(byte);
        if (c >= 0x20 && c < 0x7f && c != '\\')
            value += QLatin1Char(char(c));
        else
            value += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
    }
    return value;
}

// A desktop entry's string value: no line breaks, backslashes escaped.
QString entryValue(QString text) {
    text.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

QString desktopProgramId(const QString& name) {
    QString id;
    for (const QChar c : name.toLower()) {
        if ((c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')))
            id += c;
        else if (!id.isEmpty() && !id.endsWith(QLatin1Char('-')))
            id += QLatin1Char('-');
    }
    while (id.endsWith(QLatin1Char('-'))) id.chop(1);
    return id;
}

bool desktopSuffixAcceptable(const QString& suffix) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_+-]+$"));
    return plain.match(suffix).hasMatch();
}

bool desktopXmlTypeAcceptable(const DesktopXmlType& type) {
    // An XML name without a colon (the root element is matched without a namespace).
    static const QRegularExpression name(QStringLiteral("^[A-Za-z_][A-Za-z0-9._-]*$"));
    return desktopSuffixAcceptable(type.name) && !type.comment.trimmed().isEmpty() &&
           name.match(type.rootElement).hasMatch();
}

QByteArray desktopMimePackage(const QString& programName, const QStringList& suffixes,
                              const QList<DesktopXmlType>& xmlTypes, const DesktopSuffixStarts& starts) {
    const QString programId = desktopProgramId(programName);
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("mime-info"));
    xml.writeDefaultNamespace(QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    for (const QString& suffix : suffixes) {
        xml.writeStartElement(QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), desktopMimeType(programId, suffix));
        xml.writeTextElement(QStringLiteral("comment"),
                             QStringLiteral("%1 %2 file").arg(programName, suffix.toLower()));
        const auto known = starts.constFind(suffix);
        if (known == starts.cend()) {
            xml.writeEmptyElement(QStringLiteral("glob"));
            xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.") + suffix);
        } else {
            // Any one of the starts at the first byte of the file.
            xml.writeStartElement(QStringLiteral("magic"));
            xml.writeAttribute(QStringLiteral("priority"), QString::number(kDesktopStartMagicPriority));
            for (const QByteArray& start : *known) {
                xml.writeEmptyElement(QStringLiteral("match"));
                xml.writeAttribute(QStringLiteral("type"), QStringLiteral("string"));
                xml.writeAttribute(QStringLiteral("value"), magicValue(start));
                xml.writeAttribute(QStringLiteral("offset"), QStringLiteral("0"));
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    for (const DesktopXmlType& type : xmlTypes) {
        xml.writeStartElement(QStringLiteral("mime-type"));
        xml.writeAttribute(QStringLiteral("type"), desktopMimeType(programId, type.name));
        xml.writeTextElement(QStringLiteral("comment"), type.comment);
        xml.writeEmptyElement(QStringLiteral("sub-class-of"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("application/xml"));
        xml.writeEmptyElement(QStringLiteral("root-XML"));
        xml.writeAttribute(QStringLiteral("namespaceURI"), QString());
        xml.writeAttribute(QStringLiteral("localName"), type.rootElement);
        xml.writeEmptyElement(QStringLiteral("glob"));
        xml.writeAttribute(QStringLiteral("pattern"), QStringLiteral("*.xml"));
        xml.writeAttribute(QStringLiteral("weight"), QString::number(kDesktopXmlGlobWeight));
        // The desktops' own type lookups do not read root-XML; they find the type by this
        // rule among the types the file's name allows (the start tag of the root element, in
        // the first bytes of the file, where the declaration and a comment leave it).
        xml.writeStartElement(QStringLiteral("magic"));
        xml.writeAttribute(QStringLiteral("priority"), QString::number(kDesktopXmlMagicPriority));
        xml.writeEmptyElement(QStringLiteral("match"));
        xml.writeAttribute(QStringLiteral("type"), QStringLiteral("string"));
        xml.writeAttribute(QStringLiteral("value"), QLatin1Char('<') + type.rootElement);
        xml.writeAttribute(QStringLiteral("offset"), QStringLiteral("0:%1").arg(kDesktopXmlMagicRange));
        xml.writeEndElement();
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

QByteArray desktopEntry(const QString& programName, const QString& programPath, const QStringList& suffixes,
                        const QString& icon, const QString& categories, const QList<DesktopXmlType>& xmlTypes) {
    const QString id = desktopProgramId(programName);
    QStringList types;
    for (const QString& suffix : suffixes) types << desktopMimeType(id, suffix);
    for (const DesktopXmlType& type : xmlTypes) types << desktopMimeType(id, type.name);
    QString entry = QStringLiteral("[Desktop Entry]\nType=Application\n");
    entry += QStringLiteral("Name=%1\n").arg(entryValue(programName));
    entry += QStringLiteral("Exec=%1\n").arg(entryValue(desktopExecLine(programPath)));
    if (icon.isEmpty()) {
        entry += QStringLiteral("Terminal=false\nNoDisplay=true\n");
    } else {
        entry += QStringLiteral("Icon=%1\n").arg(entryValue(icon));
        entry += QStringLiteral("Terminal=false\n");
        if (!categories.isEmpty()) entry += QStringLiteral("Categories=%1\n").arg(entryValue(categories));
    }
    entry += QStringLiteral("MimeType=%1;\n").arg(types.join(QLatin1Char(';')));
    return entry.toUtf8();
}

QString desktopMimeType(const QString& programId, const QString& suffix) {
    return QStringLiteral("application/x-%1-%2").arg(programId, suffix.toLower());
}

QString desktopExecLine(const QString& programPath) {
    // A field code marker in the path is written as "%%"; a path with a reserved character is
    // quoted, with '"', '`', '$' and '\' escaped inside the quotes.  The desktop entry's own
    // string escaping then doubles the backslashes once more.
    QString path = programPath;
    path.replace(QLatin1Char('%'), QStringLiteral("%%"));
    static const QRegularExpression reserved(QStringLiteral("[\\s\"'\\\\><~|&;$*?#()`]"));
    if (path.contains(reserved)) {
        QString quoted;
        for (const QChar c : path) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                quoted += QLatin1Char('\\');
            quoted += c;
        }
        path = QLatin1Char('"') + quoted + QLatin1Char('"');
    }
    return path + QStringLiteral(" %f");
}

bool desktopProgramPathAcceptable(const QString& programPath) {
    if (!QDir::isAbsolutePath(programPath)) return false;
    for (const QChar c : programPath)
        if (c.category() == QChar::Other_Control) return false;
    return true;
}

QString desktopDataHome() {
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    if (!configured.isEmpty() && QDir::isAbsolutePath(configured)) return QDir::cleanPath(configured);
    return QDir::homePath() + QStringLiteral("/.local/share");
}

bool registerWithDesktop(const QStringList& suffixes, const QStringList& foreignSuffixes,
                         const QString& programName, const QList<DesktopXmlType>& xmlTypes,
                         const DesktopSuffixStarts& starts) {
    if (suffixes.isEmpty() || !foreignSuffixes.isEmpty()) return false;
    for (const QString& suffix : suffixes)
        if (!desktopSuffixAcceptable(suffix)) return false;
    for (auto it = starts.cbegin(); it != starts.cend(); ++it) {
        if (!suffixes.contains(it.key()) || it.value().isEmpty()) return false;
        for (const QByteArray& start : it.value())
            if (start.isEmpty()) return false;
    }
    for (const DesktopXmlType& type : xmlTypes)
        if (!desktopXmlTypeAcceptable(type) || suffixes.contains(type.name, Qt::CaseInsensitive)) return false;
    const QString label = programName.isEmpty() ? QCoreApplication::applicationName() : programName;
    const QString id = desktopProgramId(label);
    if (id.isEmpty()) return false;

    // A desktop entry holds one line per key: a program path with a line break (or another
    // control character) would end the Exec line and name another program.
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath();
    if (!desktopProgramPathAcceptable(program)) return false;

    // Every folder and file written is the user's own: none is reached through a link, from
    // the data folder named by XDG_DATA_HOME (or from the home, for ~/.local/share) down.
    const QString home = desktopDataHome();
    const QString configured = qEnvironmentVariable("XDG_DATA_HOME");
    const QString base = !configured.isEmpty() && QDir::isAbsolutePath(configured) ? home : QDir::homePath();
    const QString mimeFolder = home + QStringLiteral("/mime");
    const QString packages = mimeFolder + QStringLiteral("/packages");
    const QString applications = home + QStringLiteral("/applications");
    const QString package = packages + QLatin1Char('/') + id + QStringLiteral(".xml");
    const QString entry = applications + QLatin1Char('/') + id + QStringLiteral(".desktop");
    // The cache tools then rewrite the MIME folder's tables and the entries' cache beside them.
    if (!foldersOwnOrAbsent(base, packages) || !foldersOwnOrAbsent(base, applications) || !replaceable(package) ||
        !replaceable(entry) || !noLinksBelow(mimeFolder) ||
        !replaceable(applications + QStringLiteral("/mimeinfo.cache")))
        return false;
    if (!QDir().mkpath(packages) || !QDir().mkpath(applications)) return false;
    if (!writeAll({{package, desktopMimePackage(label, suffixes, xmlTypes, starts)},
                   {entry, desktopEntry(label, program, suffixes, QString(), QString(), xmlTypes)}}))
        return false;

    refreshCache(QStringLiteral("update-mime-database"), mimeFolder);
    refreshCache(QStringLiteral("update-desktop-database"), applications);
    return true;
}

} // namespace didodave::win32
