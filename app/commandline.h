#pragma once
// The desktop program's command line: at most one file to open at start, a dataset (".xml") or
// the page state beside one (".prj"), as the desktop's file manager hands it over; "-h" and
// "--help" ask for the usage; "--" ends the options, so that a file whose name begins with "-"
// can be named.  The line is read before the application is made: Qt's own options
// (-platform, -display, -reverse, ...) before "--" are set aside for it, and nothing after
// "--" reaches it.

#include <QString>
#include <QStringList>

struct StartupCommandLine {
    QString file;   // the file to open, as an absolute path; empty for none
    bool help = false;
    QString error;  // what is wrong with the line; empty when it is sound
    QStringList qtArguments;  // Qt's own options with their values, in their order
};

// Reads the arguments that follow the program's name, Qt's options among them.  A relative
// file name is taken against the current directory, which the program changes later.
StartupCommandLine parseStartupCommandLine(const QStringList& arguments);

// The usage text, ending in a line break.
QString startupUsage();
