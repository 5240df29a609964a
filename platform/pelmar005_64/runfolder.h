#pragma once
// The folder a run writes into, held open from the start of the run to its end.
//
// A run is given a folder by its path, and the path may come to lead elsewhere while the run
// goes on: the folder renamed, a link to another folder put in its place.  Held, the folder is
// reached through the descriptor opened when the run started: every file of the run inside it
// (results, model states, the post-processing folder and its listings, the hand-over files) is
// made, written, renamed, read back and removed through that descriptor, each folder below it
// opened without following a link, so that nothing lands outside the folder the run was given.
// Paths outside the held folder, and every path while no folder is held (the desktop's saves),
// are opened by their names.
//
// Everything here runs on the thread that drives the run.

#include <QByteArray>
#include <QString>

namespace kavoro::runfolder {

// Holds a folder for as long as it lives; one at a time in a process.
class Hold {
public:
    // Opens folder (absolute): the links on its path are followed now, once; from here on the
    // folder is the one they led to.
    explicit Hold(const QString& folder);
    ~Hold();
    Hold(const Hold&) = delete;
    Hold& operator=(const Hold&) = delete;

    bool isHeld() const { return held_; }
    // Why the folder could not be held, without a full stop.
    const QString& errorString() const { return error_; }

private:
    bool held_ = false;
    QString error_;
};

// A descriptor of folder (O_PATH, close-on-exec, the caller's to close) for files to be made,
// renamed and removed in it: inside the held folder it is reached from the held descriptor,
// every folder on the way opened without following a link; another folder by its name.  -1
// with errno set (ELOOP for a link on the way) when it cannot be opened.
int openFolder(const QString& folder);

// Whether anything (a link included) has the name of path, looked up as openFolder reaches
// its folder.
bool exists(const QString& path);

// Opens path for reading (read-only, close-on-exec, the caller's to close), its folder reached
// as openFolder reaches it; the open never waits on a FIFO or a device.  -1 with errno set.
int openForReading(const QString& path);

// Removes the file path (never a folder), its folder reached as openFolder reaches it.  True
// when it was removed or was not there.
bool removeFile(const QString& path);

// Makes the folder name inside folder unless one is there.
enum class MadeFolder { Ready, IsLink, NotAFolder, Failed };
MadeFolder makeFolder(const QString& folder, const QByteArray& name);

// Notes path as a temporary file that a signal removes (see temporaryfiles.h), in the held
// folder when it lies there directly; forgetTemporary forgets it.
void noteTemporary(const QString& path);
void forgetTemporary(const QString& path);

} // namespace kavoro::runfolder
