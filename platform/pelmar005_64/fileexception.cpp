/*
 * Passes message and name to Exception, keeping the name for fileName() too.
 */
#include "fileexception.h"

namespace kavoro {

FileException::FileException(const QString& message, const QString& fileName)
    : Exception(message, fileName), fileName_(fileName) {}

FileException::~FileException() = default;

} // namespace kavoro
