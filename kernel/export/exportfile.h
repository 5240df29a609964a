#pragma once
// The file an export writes.  It is written to a temporary beside the target and put in
// place only when the export commits it, so a cancelled or failed export leaves no partial
// file behind and an older file of the same name stays as it was; a link put in its place
// meanwhile is never written through.

#include "pelmar005_64/foldersavefile.h"

#include <QString>
#include <QTextStream>

namespace voduzavavedur {

class ExportFile {
public:
    explicit ExportFile(const QString& path);
    // Drops the temporary unless the file was committed.
    ~ExportFile();
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    const QString& path() const { return path_; }
    // Opens the temporary for text output; false with reason "Failed to open file %1. Error %2".
    bool open(QString& reason);
    bool isOpen() const { return file_.isOpen(); }
    // The stream onto the open file.
    QTextStream& stream() { return stream_; }
    // Writes the lines out and puts the file in place; false with the reason when that fails.
    bool commit(QString& reason);
    // Drops what was written; the target is not touched.
    void discard();

private:
    QString path_;
    kavoro::FolderSaveFile file_;
    QTextStream stream_;
};

} // namespace voduzavavedur
