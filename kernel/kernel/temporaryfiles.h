#pragma once
// Files a process writes for itself and removes again, such as the dataset and model state of
// the hand-over between one process and many.  They are removed on the normal way out; a
// signal that ends the process (or that the launcher follows with SIGKILL) would leave them
// behind, so the signal handler of the program removes them too, through
// removeAllFromSignalHandler.  A handful of paths at a time is all the program needs.

#include <QString>

namespace voduzavavedur::temporaryfiles {

// Notes path (absolute, its local 8-bit form under PATH_MAX) as a file to remove when a signal
// ends the process.  False when it is too long or every place is taken: the file is then still
// removed on the normal way out, only not by a signal.
bool add(const QString& path);
// Forgets path, once its file was removed (or kept on purpose).
void forget(const QString& path);
// Unlinks every noted file.  Only async-signal-safe calls: meant for signal handlers.
void removeAllFromSignalHandler();

} // namespace voduzavavedur::temporaryfiles
