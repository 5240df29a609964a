#pragma once
// A file that shows how far it has been read in a window-modal progress dialog (per mille of
// its size, no cancel button).  Open it unbuffered, so that every read of a data stream passes
// through readData; the dialog goes with the file object.

#include <QFile>

#include <memory>

class QProgressDialog;
class QWidget;

namespace didodave {

class ProgressFile : public QFile {
public:
    explicit ProgressFile(const QString& fileName);
    ~ProgressFile() override;

    // Shows "Reading <kind> file <name>..." with the share read so far; once, after opening.
    void startProgress(const QString& kind, QWidget* parent);
    // The dialog while the progress shows, else null.
    QProgressDialog* progressDialog() const { return dialog_.get(); }
    qint64 bytesRead() const { return bytesRead_; }

protected:
    qint64 readData(char* data, qint64 maxSize) override;

private:
    int perMille() const;

    int lastPerMille_ = 0;
    qint64 size_ = 0;
    qint64 bytesRead_ = 0;
    std::unique_ptr<QProgressDialog> dialog_;
};

} // namespace didodave
