#pragma once
// Readers of values kept in the user's settings file.  The file is plain text that anyone may
// edit, or that an older or newer program wrote: a value read back is held to what the options
// page that edits it allows, so that a thread count of 100000 or a title of a megabyte never
// reaches the solver or a legend.  Each value that had to be held is noted once in a program's
// run; the window shows the notes together once it has started.

#include <QSettings>
#include <QSize>
#include <QString>
#include <QStringList>

namespace didodave {

// The most characters a title line of the legend or of a plot page holds; the options pages'
// title fields take no more.
inline constexpr int kTitleLength = 200;

// The whole number stored under key in the settings' current group, or fallback when none is
// stored.  A stored value outside low..high is held to the nearer bound; one that is no whole
// number gives fallback.  Either is noted.
int storedInteger(QSettings& settings, const QString& key, int fallback, int low, int high);

// The text stored under key, or fallback when none is stored; a text longer than maxLength
// characters is cut to its first maxLength, and noted.
QString storedText(QSettings& settings, const QString& key, const QString& fallback, int maxLength);

// The size stored under key, or fallback; each side held to low..high as storedInteger holds
// a number (a stored value that is no size gives fallback), and noted.
QSize storedSize(QSettings& settings, const QString& key, const QSize& fallback, int low, int high);

// Notes that the value under key (in the settings' current group) was held, with what says how
// ("... is outside ...; ... is used."): for values made of parts, each part with a range of its
// own.  A setting is noted once in a program's run.
void noteHeldSetting(const QSettings& settings, const QString& key, const QString& what);

// The notes of the values held since the last call, one line each and each setting once in a
// program's run (named by its path in the settings file); they are then taken.
QStringList takeHeldSettings();

} // namespace didodave
