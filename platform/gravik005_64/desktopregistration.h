#pragma once
// Registration of the program's file types with the desktop, the freedesktop way: a
// shared-mime-info package that gives each suffix a MIME type, and a desktop entry that names
// the program as the handler of those types, both under the user's data folder
// ($XDG_DATA_HOME, by default ~/.local/share).

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace didodave::win32 {

// A file type known by the root element of an XML document rather than by a suffix of its own
// (".xml" belongs to every XML file): MIME type "application/x-<program>-<name>", a kind of
// XML document, recognised by its root element (a root-XML rule, and a magic rule that finds
// the element's start tag near the start of the file), with "*.xml" as a glob of low weight,
// so that other XML files keep the type they have.
struct DesktopXmlType {
    QString name;         // the type's part of its MIME type: letters, digits, "_", "+", "-"
    QString comment;      // what the desktop calls files of the type
    QString rootElement;  // the local name of the documents' root element (no namespace)
};
// The weight of an XML type's "*.xml" glob: below the default of 50 that XML documents have.
constexpr int kDesktopXmlGlobWeight = 10;
// The priority of its magic rule (above that of XML documents' own) and the bytes from the
// start of the file in which the rule looks for the root element's start tag.
constexpr int kDesktopXmlMagicPriority = 80;
constexpr int kDesktopXmlMagicRange = 4096;

// For a suffix whose files are known by their first bytes: the bytes each kind of its files
// starts with.  Such a suffix's type has a magic rule that finds one of them at the start of a
// file, whatever its name, and no glob: a glob would claim every file of that name, the files
// of other programs that use the suffix too (a name alone decides where one type has it).
using DesktopSuffixStarts = QMap<QString, QList<QByteArray>>;
// The priority of the magic rule of such a suffix.
constexpr int kDesktopStartMagicPriority = 80;

// The MIME type a suffix of the program gets: "application/x-<program>-<suffix>", both parts
// lower case.
QString desktopMimeType(const QString& programId, const QString& suffix);
// The desktop entry's Exec value that starts the program at path with one file: the path quoted
// as the desktop entry rules require when it holds a reserved character, then " %f".
QString desktopExecLine(const QString& programPath);
// Whether a program path can stand in a desktop entry's Exec line: an absolute path without
// line breaks or other control characters, which no desktop entry line can hold.
bool desktopProgramPathAcceptable(const QString& programPath);
// The folder the registration writes into: $XDG_DATA_HOME when it is an absolute path, else
// ~/.local/share.
QString desktopDataHome();
// The program's identifier in the desktop's file names and MIME types: the lower-case letters
// and digits of programName, other runs of characters as one "-"; empty when none is left.
QString desktopProgramId(const QString& programName);
// Whether a suffix may be registered: letters, digits, "_", "+" and "-" only.
bool desktopSuffixAcceptable(const QString& suffix);
// Whether an XML type may be registered: a name as a suffix may be, a comment, and a root
// element that is an XML name without a namespace prefix.
bool desktopXmlTypeAcceptable(const DesktopXmlType& type);
// The shared-mime-info package ("mime/packages/<id>.xml") that gives each suffix its MIME
// type, with a comment "<program name> <suffix> file" and a glob, or, for a suffix that starts
// names, the magic rule of its starts instead of the glob; and then each XML type its own.
QByteArray desktopMimePackage(const QString& programName, const QStringList& suffixes,
                              const QList<DesktopXmlType>& xmlTypes = {}, const DesktopSuffixStarts& starts = {});
// The desktop entry ("applications/<id>.desktop") that starts the program at programPath with
// a file of the suffixes' types or of the XML types.  With an icon name it is a menu entry
// showing that icon under the categories given; without one it stays out of the menus and only
// handles the files.
QByteArray desktopEntry(const QString& programName, const QString& programPath, const QStringList& suffixes,
                        const QString& icon = QString(), const QString& categories = QString(),
                        const QList<DesktopXmlType>& xmlTypes = {});

// Makes the running program the handler of files with the given suffixes (letters, digits,
// "_", "+" and "-" only; at least one): writes "mime/packages/<program>.xml" and
// "applications/<program>.desktop" under desktopDataHome(), each replaced whole or not at all,
// then refreshes the desktop's caches with update-mime-database and update-desktop-database
// where they are installed.  Nothing is written (and no cache refreshed) when a folder or file
// on the way, from the data folder down (from the home for ~/.local/share), is a link or is
// not what it should be, or when the program's path cannot stand in the entry.  programName (by default the application's name) gives the
// program's identifier, its letters and digits in lower case.  The second list, types the
// program would open without owning them, has no counterpart here and must be empty.  The XML
// types go into the same package and entry; a suffix that starts names is known by its files'
// first bytes (each start not empty).  False when anything could not be written or an argument
// is refused; nothing half-written is left.
bool registerWithDesktop(const QStringList& suffixes, const QStringList& foreignSuffixes,
                         const QString& programName = QString(), const QList<DesktopXmlType>& xmlTypes = {},
                         const DesktopSuffixStarts& starts = {});

} // namespace didodave::win32
