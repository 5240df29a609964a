#pragma once
// QIcon builders over the program's icon resources (iconresources.h).

#include "iconresources.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

namespace didodave::icons {

// A plain icon from one resource.
inline QIcon plain(const char* path) { return QIcon(QPixmap(QString::fromLatin1(path))); }

// The picture for the normal mode and the highlighted one for the active mode (under the
// pointer), both for the off state.
inline QIcon normalActive(const char* normal, const char* active) {
    QIcon icon;
    icon.addPixmap(QPixmap(QString::fromLatin1(normal)), QIcon::Normal, QIcon::Off);
    icon.addPixmap(QPixmap(QString::fromLatin1(active)), QIcon::Active, QIcon::Off);
    return icon;
}

// The pictures of a checkable control's on and off states, in the normal mode.
inline QIcon onOff(const char* on, const char* off) {
    QIcon icon;
    icon.addPixmap(QPixmap(QString::fromLatin1(on)), QIcon::Normal, QIcon::On);
    icon.addPixmap(QPixmap(QString::fromLatin1(off)), QIcon::Normal, QIcon::Off);
    return icon;
}

} // namespace didodave::icons
