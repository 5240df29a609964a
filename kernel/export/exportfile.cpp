// The file an export writes, put in place only on commit.

#include "export/exportfile.h"

#include "export/exportpaths.h"

namespace voduzavavedur {

ExportFile::ExportFile(const QString& path) : path_(path), file_(path) {}

ExportFile::~ExportFile() {
    if (file_.isOpen()) discard();
}

bool ExportFile::open(QString& reason) {
    // A link or a device in the file's place is never replaced, nor what a link points to.
    if (const QString refusal = resultFileRefusal(path_); !refusal.isEmpty()) {
        reason = QStringLiteral("Failed to open file %1. Error %2").arg(path_, refusal);
        return false;
    }
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Text)) {
        reason = QStringLiteral("Failed to open file %1. Error %2").arg(path_, file_.errorString());
        return false;
    }
    stream_.setDevice(&file_.device());
    return true;
}

bool ExportFile::commit(QString& reason) {
    if (!file_.isOpen()) {
        reason = QStringLiteral("Failed to write file %1. Error %2").arg(path_, QStringLiteral("file not open"));
        return false;
    }
    stream_.flush();
    const bool streamOk = stream_.status() == QTextStream::Ok;
    stream_.setDevice(nullptr);
    if (!streamOk) {
        reason = QStringLiteral("Failed to write file %1. Error %2").arg(path_, file_.device().errorString());
        file_.cancel();
        return false;
    }
    if (!file_.commit()) {
        reason = QStringLiteral("Failed to write file %1. Error %2").arg(path_, file_.errorString());
        return false;
    }
    return true;
}

void ExportFile::discard() {
    stream_.setDevice(nullptr);
    file_.cancel();
}

} // namespace voduzavavedur
