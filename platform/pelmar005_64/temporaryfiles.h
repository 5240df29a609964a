#pragma once
// Files a process writes for itself and removes again, such as the dataset and model state of
// the hand-over between one process and many, or a save's temporary file.  They are removed on
// the normal way out; a signal that ends the process (or that the launcher follows with
// SIGKILL) would leave them behind, so the signal handler of the program removes them too,
// through removeAllFromSignalHandler.  A handful of files at a time is all the program needs.
//
// A file is noted by a folder descriptor and its name in that folder (or by its path), so that
// the handler removes it from the folder it was made in, also when the folder's path has come
// to lead elsewhere since.

#include <QByteArray>
#include <QString>

namespace kavoro::temporaryfiles {

// Notes the file name (8-bit, under PATH_MAX) in the folder open as folderDescriptor as a file
// to remove when a signal ends the process; the descriptor must stay open until the file is
// forgotten.  False when the name is too long or every place is taken: the file is then still
// removed on the normal way out, only not by a signal.
bool add(int folderDescriptor, const QByteArray& name);
// Forgets that file, once it was removed (or kept on purpose).
void forget(int folderDescriptor, const QByteArray& name);
// The same for an absolute path.
bool add(const QString& path);
void forget(const QString& path);
// Unlinks every noted file.  Only async-signal-safe calls: meant for signal handlers.
void removeAllFromSignalHandler();

} // namespace kavoro::temporaryfiles
