// Main of the module's tests: the user's settings go to a folder of the test's own, and
// plug-ins (the Skev interpreter, contact models) load from the program's folder, as the
// console program registers it.
#include <QCoreApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "ostrel005_64/dynamic.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTemporaryDir settingsHome;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsHome.path());
    kavoro::dynamic::addPluginFolder(QCoreApplication::applicationDirPath());
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
