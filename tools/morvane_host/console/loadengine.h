#pragma once
// Loads the host's engine plug-in from the program's own folder, as the console program does
// (and the fuzz target of the module's commands, which runs lines the way the console does).

#include "ostrel005_64/dynamic.h"
#include "pelmar005_64/iprogram.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

namespace morvanehost {

// The engine, made by the plug-in beside the program; raises the loader's exception when the
// plug-in is missing or is none.
inline kavoro::IProgram* loadEngine() {
    kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
    const QString file = kavoro::dynamic::expandPattern(QString(), QStringLiteral("morvanehost"), 5);
    return static_cast<kavoro::IProgram*>(
        kavoro::dynamic::createInstance(QFileInfo(file), QStringLiteral("morvanehost"), 5, 0, QString()));
}

} // namespace morvanehost
