/*
 * Counts the bytes that pass through readData() and moves the dialog's bar along. startProgress()
 * must follow open(), as it takes the size once for all later shares.
 */
#include "progressfile.h"

#include <QProgressDialog>

namespace didodave {

ProgressFile::ProgressFile(const QString& fileName) : QFile(fileName) {}

ProgressFile::~ProgressFile() {
    dialog_.reset();
    close();
}

int ProgressFile::perMille() const {
    // An empty file (or one that shrank below what was read) counts as read through.
    if (size_ <= 0 || bytesRead_ >= size_) return 1000;
    // Multiplying first keeps the fraction: 500 of 2000 bytes give 500000 / 2000 = 250, where
    // dividing first would give 0.
    return static_cast<int>(bytesRead_ * 1000 / size_);
}

void ProgressFile::startProgress(const QString& kind, QWidget* parent) {
    dialog_ = std::make_unique<QProgressDialog>(QStringLiteral("Reading %1 file %2...").arg(kind, fileName()),
                                                QString(), 0, 1000, parent);
    dialog_->setObjectName(QStringLiteral("fileProgressDialog"));
    dialog_->setCancelButton(nullptr);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->show();
    size_ = size();
    lastPerMille_ = perMille();
    dialog_->setValue(lastPerMille_);
}

qint64 ProgressFile::readData(char* data, qint64 maxSize) {
    const qint64 count = QFile::readData(data, maxSize);
    // A failed read returns -1, which must not lower the count.
    if (count > 0) bytesRead_ += count;
    if (dialog_ != nullptr) {
        const int now = perMille();
        // Many small reads fall within the same per mille, and skipping those spares needless
        // dialog updates.
        if (now != lastPerMille_) {
            lastPerMille_ = now;
            dialog_->setValue(now);
        }
    }
    return count;
}

} // namespace didodave
