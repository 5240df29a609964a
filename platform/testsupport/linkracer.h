#pragma once
// A second process that races a save: each time a named file of a folder sees one of the
// watched events (an inotify mask, e.g. IN_MOVED_TO when a file is renamed into place, or
// IN_CLOSE_NOWRITE when a reader closes it), it puts a symbolic link in the place of another
// name of that folder at once, by a rename, as an attacker who shares the folder would.

#include <QString>

#include <cstdint>
#include <sys/types.h>

namespace kavoro {

class LinkRacer {
public:
    // Starts the process and returns once it watches the folder.
    LinkRacer(const QString& folder, const QString& trigger, std::uint32_t events, const QString& name,
              const QString& linkTarget);
    // Ends the process.
    ~LinkRacer();
    LinkRacer(const LinkRacer&) = delete;
    LinkRacer& operator=(const LinkRacer&) = delete;

    bool started() const { return pid_ > 0; }
    // How many links the process has put in place so far.
    int swaps();

private:
    pid_t pid_ = -1;
    int counts_ = -1;  // read end of the pipe the process writes a byte to per link
    int seen_ = 0;
};

} // namespace kavoro
