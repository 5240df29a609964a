#pragma once
// How the window's two kinds of ".prj" file begin: a project file with its magic (the current
// one, or the older one without the version block), and a dataset's page state with the window's
// state block, whose name the stream writes first.  The window reads and writes them by these
// bytes, and the desktop's file type knows the files by them, so that other programs' ".prj"
// files keep their own type.  Header-only, so that the install tool that writes the file type
// needs no framework library.

#include <QByteArray>
#include <QDataStream>
#include <QIODevice>
#include <QList>
#include <QString>

namespace didodave::projectfile {

inline constexpr char kMagic[8] = {0x12, 0x47, 0x71, 0x23, 0x61, char(0xBA), char(0xDC), char(0xFE)};
inline constexpr char kOldMagic[8] = {0x11, 0x47, 0x71, 0x23, 0x61, char(0xBA), char(0xDC), char(0xFE)};
// The name of the window's state block, the first thing of a page state.
inline QString windowBlockName() { return QStringLiteral("KavoroMainWindow"); }

// The first bytes of each kind of file, longest known.
inline QList<QByteArray> starts() {
    QByteArray pageState;
    {
        QDataStream stream(&pageState, QIODevice::WriteOnly);
        stream << windowBlockName();
    }
    return {QByteArray(kMagic, 8), QByteArray(kOldMagic, 8), pageState};
}

} // namespace didodave::projectfile
