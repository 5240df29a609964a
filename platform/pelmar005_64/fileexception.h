#pragma once
// The exception raised for file errors: a message whose "%1" is the file's name.

#include "ostrel005_64/exception.h"

namespace kavoro {

class FileException : public Exception {
public:
    // message holds "%1" where the file name goes, as in "Error opening %1.".
    FileException(const QString& message, const QString& fileName);
    ~FileException() override;

    const QString& fileName() const { return fileName_; }

private:
    QString fileName_;
};

} // namespace kavoro
