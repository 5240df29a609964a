// Names of result files and their confinement to the chosen folder.

#include "export/exportpaths.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace voduzavavedur {

// Keeps the folder exactly as typed by cutting the file name's length off the end. The extension
// is removed in any case and wherever it occurs in the name: "runs/Case.XML" gives "runs/Case" and
// "a.xml.bak" gives "a.bak".
QString datasetBaseName(const QString& datasetName) {
    const QFileInfo info(datasetName);
    QString name = info.fileName();
    name.remove(QStringLiteral(".xml"), Qt::CaseInsensitive);
    const QString folder = datasetName.left(datasetName.size() - info.fileName().size());
    return folder + name;
}

QString derivedDatasetPath(const QString& datasetPath, const QString& suffix) {
    // Without a slash this is -1, so the folder becomes empty and the name is the whole path.
    // Splitting first keeps a folder such as "runs.xml/" unchanged.
    const qsizetype slash = datasetPath.lastIndexOf(QLatin1Char('/'));
    const QString folder = datasetPath.left(slash + 1);
    QString name = datasetPath.mid(slash + 1);
    // With the suffix "_grid.txt", "case.xml" becomes "case_grid.txt", and "case" gets the same
    // result by appending.
    if (name.contains(QLatin1String(".xml"), Qt::CaseInsensitive))
        name.replace(QLatin1String(".xml"), suffix, Qt::CaseInsensitive);
    else
        name += suffix;
    return folder + name;
}

namespace {

// True when path equals root or lies below it (both cleaned and absolute).
bool isInside(const QString& root, const QString& path) {
    if (path == root) return true;
    // The closing slash keeps "/data/outer" from passing as a child of "/data/out".
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    return path.startsWith(prefix);
}

// Returns an empty string so that a caller can refuse and return in one statement; reason may be
// null.
QString refused(QString* reason, const QString& name, const QString& why) {
    if (reason)
        *reason = QStringLiteral(
                      "The file name \"%1\" is refused: %2. Result files are written only inside the "
                      "chosen folder.")
                      .arg(name, why);
    return QString();
}

} // namespace

// Returns the cleaned absolute path, or an empty string when the name is refused. The path need
// not exist yet.
QString pathInsideFolder(const QString& folder, const QString& name, QString* reason) {
    if (name.trimmed().isEmpty()) return refused(reason, name, QStringLiteral("it is empty"));
    // Drive letters and leading backslashes are tested separately because isAbsolutePath accepts
    // them as absolute only on Windows.
    if (QDir::isAbsolutePath(name) || name.startsWith(QLatin1Char('\\')) ||
        name.contains(QRegularExpression(QStringLiteral("^[A-Za-z]:"))))
        return refused(reason, name, QStringLiteral("it is an absolute path"));
    const QStringList parts = name.split(QRegularExpression(QStringLiteral("[/\\\\]")), Qt::SkipEmptyParts);
    // Any ".." is refused, even in "a/../b", which would stay inside.
    for (const QString& part : parts)
        if (part == QStringLiteral(".."))
            return refused(reason, name, QStringLiteral("it climbs out of the folder with \"..\""));

    const QString root = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    // The folder itself may be reached through links; its own resolved form is the bound.
    const QString canonicalRoot =
        QFileInfo(root).canonicalFilePath().isEmpty() ? root : QFileInfo(root).canonicalFilePath();
    // Grows by one part at a time so that a link at any level is seen, not just at the last.
    QString path = root;
    for (const QString& part : parts) {
        if (part == QStringLiteral(".")) continue;
        path += QLatin1Char('/') + part;
        const QFileInfo step(path);
        if (step.isSymLink()) {
            // A link to a missing target has no canonical path, so its stated target is used
            // instead.
            const QString target = step.canonicalFilePath().isEmpty()
                                       ? QDir::cleanPath(QFileInfo(step.symLinkTarget()).absoluteFilePath())
                                       : step.canonicalFilePath();
            if (!isInside(canonicalRoot, target) && !isInside(root, target))
                return refused(reason, name, QStringLiteral("it passes through a link that points outside"));
        }
    }
    return QDir::cleanPath(path);
}

// An empty result means there is no objection. An empty folder skips the location test.
QString resultFileRefusal(const QString& path, const QString& folder) {
    const QFileInfo info(path);
    // isSymLink holds also for a link whose target does not exist.
    if (info.isSymLink())
        return QStringLiteral("The result file '%1' is a symbolic link; results are not written through links.")
            .arg(path);
    if (info.exists() && !info.isFile())
        return QStringLiteral("The result file '%1' exists and is not a regular file; it is left as it is.").arg(path);
    if (folder.isEmpty()) return QString();
    const auto resolved = [](const QString& dir) {
        const QString canonical = QFileInfo(dir).canonicalFilePath();
        return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(dir).absoluteFilePath()) : canonical;
    };
    // Both sides are resolved, so a folder reached through a link still matches. Equality is
    // required, so a file in a subfolder is refused too.
    const QString where = resolved(info.absolutePath());
    if (where != resolved(folder))
        return QStringLiteral("The result file '%1' lies outside the folder '%2'; results are written only into "
                              "that folder.")
            .arg(path, folder);
    return QString();
}

} // namespace voduzavavedur
