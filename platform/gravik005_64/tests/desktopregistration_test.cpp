// The desktop registration layer: how the program's path is written into the desktop entry's
// Exec line, and which requests are refused without writing anything.
#include "gravik005_64/desktopregistration.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using didodave::win32::desktopExecLine;
using didodave::win32::registerWithDesktop;

TEST(DesktopRegistration, TheExecLineQuotesAndEscapesReservedCharacters) {
    struct Case {
        const char* path;
        const char* exec;
    };
    const Case cases[] = {
        {"/opt/fraxo/bin/fraxo300", "/opt/fraxo/bin/fraxo300 %f"},
        {"/opt/my programs/fraxo300", "\"/opt/my programs/fraxo300\" %f"},
        {"/opt/a$b/fraxo300", "\"/opt/a\\$b/fraxo300\" %f"},
        {"/opt/q\"x`y/fraxo300", "\"/opt/q\\\"x\\`y/fraxo300\" %f"},
        {"/opt/back\\slash/fraxo300", "\"/opt/back\\\\slash/fraxo300\" %f"},
        {"/opt/100%/fraxo300", "/opt/100%%/fraxo300 %f"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(desktopExecLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST(DesktopRegistration, RefusedRequestsWriteNothing) {
    QTemporaryDir home;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    const bool hadBefore = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    struct Case {
        QStringList suffixes;
        QStringList foreign;
        QString program;
    };
    const Case cases[] = {
        {{}, {}, QStringLiteral("Fraxo")},                                      // nothing to register
        {{QStringLiteral("prj")}, {QStringLiteral("txt")}, QStringLiteral("Fraxo")}, // foreign types
        {{QStringLiteral("p*j")}, {}, QStringLiteral("Fraxo")},                 // a glob character
        {{QStringLiteral("../x")}, {}, QStringLiteral("Fraxo")},                // a path
        {{QStringLiteral("prj")}, {}, QStringLiteral("../..")},                 // no identifier left
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(registerWithDesktop(c.suffixes, c.foreign, c.program)) << c.suffixes.join(',').toStdString();
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << c.suffixes.join(',').toStdString();
    }
    // A program name with blanks and signs keeps its letters and digits for the file names.
    EXPECT_TRUE(registerWithDesktop({QStringLiteral("prj")}, {}, QStringLiteral("Fraxo 3.0 (test)")));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("applications/fraxo-3-0-test.desktop"))));
    EXPECT_TRUE(QFileInfo::exists(home.filePath(QStringLiteral("mime/packages/fraxo-3-0-test.xml"))));
    if (hadBefore)
        qputenv("XDG_DATA_HOME", before);
    else
        qunsetenv("XDG_DATA_HOME");
}

} // namespace
