// The desktop registration layer: how the program's path is written into the desktop entry's
// Exec line, which requests are refused without writing anything, and a type of XML documents
// known by their root element, as the desktop's own tools read the package (where installed).
#include "gravik005_64/desktopregistration.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

using didodave::win32::DesktopXmlType;
using didodave::win32::desktopEntry;
using didodave::win32::desktopExecLine;
using didodave::win32::desktopMimePackage;
using didodave::win32::registerWithDesktop;

const DesktopXmlType kDataset{QStringLiteral("dataset"), QStringLiteral("Fraxo dataset"), QStringLiteral("VERivaderad")};
// Two kinds of project file: one with a binary magic, one that starts with zero bytes and a
// name, as a stream's text does.
const QByteArray kProjectMagic("\x12Gq#a\xba\xdc\xfe", 8);
const QByteArray kStateStart("\0\0\0\x0c\0K\0a\0v\0o\0\\\0M", 16);
const didodave::win32::DesktopSuffixStarts kProjectStarts{{QStringLiteral("prj"), {kProjectMagic, kStateStart}}};

// Runs an installed tool; its output, or a null text when the tool is not installed or failed.
QString runTool(const QString& tool, const QStringList& arguments, const QByteArray& input = {},
                const QString& dataHome = QString()) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return QString();
    QProcess p;
    if (!dataHome.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        p.setProcessEnvironment(env);
    }
    p.start(program, arguments);
    if (!input.isEmpty()) p.write(input);
    p.closeWriteChannel();
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return QString();
    return QString::fromUtf8(p.readAllStandardOutput()) + QStringLiteral(" ");
}

QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    // XML types that cannot be written as a type, or that take a suffix's type.
    const DesktopXmlType refusedTypes[] = {
        {QStringLiteral("data/set"), QStringLiteral("Fraxo dataset"), QStringLiteral("VERivaderad")},
        {QStringLiteral("dataset"), QStringLiteral(" "), QStringLiteral("VERivaderad")},
        {QStringLiteral("dataset"), QStringLiteral("Fraxo dataset"), QStringLiteral("ns:VERivaderad")},
        {QStringLiteral("dataset"), QStringLiteral("Fraxo dataset"), QStringLiteral("1root")},
        {QStringLiteral("PRJ"), QStringLiteral("Fraxo dataset"), QStringLiteral("VERivaderad")},
    };
    for (const DesktopXmlType& t : refusedTypes) {
        EXPECT_FALSE(registerWithDesktop({QStringLiteral("prj")}, {}, QStringLiteral("Fraxo"), {t}))
            << t.name.toStdString() << " " << t.rootElement.toStdString();
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << t.name.toStdString();
    }
    // Starts that would claim every file, or name a suffix that is not registered.
    const didodave::win32::DesktopSuffixStarts refusedStarts[] = {
        {{QStringLiteral("prj"), {}}},
        {{QStringLiteral("prj"), {kProjectMagic, QByteArray()}}},
        {{QStringLiteral("sav"), {kProjectMagic}}},
    };
    for (const auto& starts : refusedStarts) {
        EXPECT_FALSE(registerWithDesktop({QStringLiteral("prj")}, {}, QStringLiteral("Fraxo"), {}, starts))
            << starts.firstKey().toStdString();
        EXPECT_TRUE(QDir(home.path()).isEmpty()) << starts.firstKey().toStdString();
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

// The files below folder, links listed as links and not followed, relative to it.
QStringList filesBelow(const QString& folder) {
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) found << QDir(folder).relativeFilePath(it.next());
    found.sort();
    return found;
}

// Sets an environment variable for the life of the object, then gives back what it was.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const QByteArray& value)
        : name_(name), had_(qEnvironmentVariableIsSet(name)), before_(qgetenv(name)) {
        if (value.isNull()) qunsetenv(name);
        else qputenv(name, value);
    }
    ~ScopedEnv() {
        if (had_) qputenv(name_, before_);
        else qunsetenv(name_);
    }

private:
    const char* name_;
    bool had_;
    QByteArray before_;
};

// A link, or what is no folder, in the place of a folder or a file the registration or the
// desktop's cache tools after it write is refused, from the data folder down (from the home for
// the default ~/.local/share): nothing is written, neither there nor where the link leads, and
// no cache is made.
TEST(DesktopRegistration, LinksOrOtherFilesOnTheWayAreRefusedAndNothingIsWritten) {
    struct Case {
        const char* what;
        const char* link;    // below the home, made a link to the folder elsewhere (or a file there)
        bool toFile = false;
        bool viaDefault = false;  // XDG_DATA_HOME unset: the data folder is ~/.local/share
        bool plainFile = false;   // a plain file in place of the link
    };
    const Case cases[] = {
        {"the applications folder", "share/applications"},
        {"the mime folder", "share/mime"},
        {"the packages folder", "share/mime/packages"},
        {"the desktop entry", "share/applications/fraxo.desktop", true},
        {"the package", "share/mime/packages/fraxo.xml", true},
        {"the desktop entry, dangling", "share/applications/fraxo.desktop"},
        {"a table of the MIME cache", "share/mime/globs2", true},
        {"a type folder of the MIME cache", "share/mime/application"},
        {"the entries' cache", "share/applications/mimeinfo.cache", true},
        {"~/.local", ".local", false, true},
        {"~/.local/share", ".local/share", false, true},
        {"a plain file for the applications folder", "share/applications", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        QTemporaryDir elsewhere;
        ASSERT_TRUE(home.isValid() && elsewhere.isValid());
        const QString placed = home.filePath(QString::fromLatin1(c.link));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(placed).absolutePath()));
        const QString target = c.toFile ? elsewhere.filePath(QStringLiteral("precious")) : elsewhere.path();
        if (c.toFile) {
            QFile precious(target);
            ASSERT_TRUE(precious.open(QIODevice::WriteOnly));
            precious.write("precious\n");
        }
        if (c.plainFile) {
            QFile plain(placed);
            ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
        } else {
            const bool dangling = QByteArray(c.what).endsWith("dangling");
            ASSERT_TRUE(QFile::link(dangling ? elsewhere.filePath(QStringLiteral("gone")) : target, placed));
        }
        const QStringList homeBefore = filesBelow(home.path());
        const QStringList elsewhereBefore = filesBelow(elsewhere.path());
        {
            ScopedEnv dataHome("XDG_DATA_HOME", c.viaDefault ? QByteArray() : home.filePath(QStringLiteral("share")).toUtf8());
            ScopedEnv homeFolder("HOME", home.path().toUtf8());
            EXPECT_FALSE(registerWithDesktop({QStringLiteral("prj")}, {}, QStringLiteral("Fraxo"), {kDataset}));
        }
        EXPECT_EQ(filesBelow(home.path()).join(' ').toStdString(), homeBefore.join(' ').toStdString());
        EXPECT_EQ(filesBelow(elsewhere.path()).join(' ').toStdString(), elsewhereBefore.join(' ').toStdString());
        if (c.toFile) {
            EXPECT_EQ(readFile(target), QByteArray("precious\n"));
        }
    }
}

// The program registers itself from its own path: a copy of this test program at a path with
// a line break, which no Exec line can hold, writes nothing; the same copy at a plain path
// registers.  The copy runs this test with FRAXO_REGISTRATION_CHILD set and says what it did.
TEST(DesktopRegistration, AProgramPathWithALineBreakIsNotRegistered) {
    if (qEnvironmentVariableIsSet("FRAXO_REGISTRATION_CHILD")) {
        const bool registered = registerWithDesktop({QStringLiteral("prj")}, {}, QStringLiteral("Fraxo"), {kDataset});
        std::printf("registered=%d\n", registered ? 1 : 0);
        return;
    }
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    for (const char* place : {"line\nbreak", "plain"}) {
        SCOPED_TRACE(place);
        const QString copy = folder.filePath(QString::fromLatin1(place) + QStringLiteral("/gravik_tests"));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(copy).absolutePath()));
        ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), copy));
        ASSERT_TRUE(QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QTemporaryDir dataHome;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("FRAXO_REGISTRATION_CHILD"), QStringLiteral("1"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome.path());
        QProcess child;
        child.setProcessEnvironment(env);
        child.start(copy, {QStringLiteral("--gtest_filter=DesktopRegistration.AProgramPathWithALineBreakIsNotRegistered")});
        ASSERT_TRUE(child.waitForFinished(60000));
        const QString out = QString::fromUtf8(child.readAllStandardOutput());
        if (QByteArray(place) == "plain") {
            EXPECT_TRUE(out.contains(QStringLiteral("registered=1"))) << out.toStdString();
            const QByteArray entry = readFile(QDir(dataHome.path()).filePath(QStringLiteral("applications/fraxo.desktop")));
            EXPECT_TRUE(entry.contains("\nExec=" + QFile::encodeName(copy) + " %f\n")) << entry.toStdString();
        } else {
            EXPECT_TRUE(out.contains(QStringLiteral("registered=0"))) << out.toStdString();
            EXPECT_EQ(filesBelow(dataHome.path()).join(' ').toStdString(), "");
        }
    }
}

// A dataset type beside the project suffix, as the program registers them: one package, one
// entry naming both types.  A suffix without starts has a glob; the project suffix, known by
// its files' first bytes, has a magic rule in place of the glob.  The desktop's tools (where
// installed) accept the package, and its type lookup gives the dataset type to a file with the
// root element (a comment before it) and the project type to files that start as a project
// file does, whatever their name, and leaves other XML files and another program's ".prj" file
// (a map projection's text) the types they have.
TEST(DesktopRegistration, TypesAreKnownByTheirFilesContentAndLeaveOtherFilesAlone) {
    const QByteArray globbed = desktopMimePackage(QStringLiteral("Fraxo"), {QStringLiteral("prj")}, {kDataset});
    EXPECT_TRUE(globbed.contains(R"(<glob pattern="*.prj"/>)")) << globbed.toStdString();
    EXPECT_FALSE(globbed.contains("<magic priority=\"80\">\n            <match type=\"string\" value=\"\\x12"))
        << globbed.toStdString();
    const QByteArray package =
        desktopMimePackage(QStringLiteral("Fraxo"), {QStringLiteral("prj")}, {kDataset}, kProjectStarts);
    for (const char* part : {R"(<mime-type type="application/x-fraxo-prj">)", "<comment>Fraxo prj file</comment>",
                             R"(<match type="string" value="\x12Gq#a\xba\xdc\xfe" offset="0"/>)",
                             R"(<match type="string" value="\x00\x00\x00\x0c\x00K\x00a\x00v\x00o\x00\x5c\x00M" offset="0"/>)",
                             R"(<mime-type type="application/x-fraxo-dataset">)", "<comment>Fraxo dataset</comment>",
                             R"(<sub-class-of type="application/xml"/>)",
                             R"(<root-XML namespaceURI="" localName="VERivaderad"/>)",
                             R"(<glob pattern="*.xml" weight="10"/>)",
                             R"(<match type="string" value="&lt;VERivaderad" offset="0:4096"/>)"})
        EXPECT_TRUE(package.contains(part)) << part << "\n" << package.toStdString();
    EXPECT_FALSE(package.contains("*.prj")) << "a name alone would claim every such file\n" << package.toStdString();
    const QString entry = QString::fromUtf8(
        desktopEntry(QStringLiteral("Fraxo"), QStringLiteral("/usr/bin/fraxo300"), {QStringLiteral("prj")}, QString(),
                     QString(), {kDataset}));
    EXPECT_TRUE(entry.split('\n').contains(QStringLiteral("MimeType=application/x-fraxo-prj;application/x-fraxo-dataset;")))
        << entry.toStdString();

    if (!QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) {
        EXPECT_FALSE(runTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("-")}, package).isNull());
    }

    QTemporaryDir home;
    const QByteArray before = qgetenv("XDG_DATA_HOME");
    const bool hadBefore = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    ASSERT_TRUE(registerWithDesktop({QStringLiteral("prj")}, {}, QStringLiteral("Fraxo"), {kDataset}, kProjectStarts));
    EXPECT_EQ(readFile(home.filePath(QStringLiteral("mime/packages/fraxo.xml"))), package);
    if (hadBefore)
        qputenv("XDG_DATA_HOME", before);
    else
        qunsetenv("XDG_DATA_HOME");
    if (QStandardPaths::findExecutable(QStringLiteral("update-mime-database")).isEmpty()) return;
    // The registration ran the tool: its tables hold the root element, the globs, the kind and
    // the project type's magic, and no glob for the project suffix.
    EXPECT_TRUE(readFile(home.filePath(QStringLiteral("mime/XMLnamespaces"))).contains(" VERivaderad application/x-fraxo-dataset"));
    const QByteArray globs = readFile(home.filePath(QStringLiteral("mime/globs2")));
    EXPECT_TRUE(globs.contains("10:application/x-fraxo-dataset:*.xml")) << globs.toStdString();
    EXPECT_FALSE(globs.contains("*.prj")) << globs.toStdString();
    EXPECT_TRUE(readFile(home.filePath(QStringLiteral("mime/magic"))).contains("[80:application/x-fraxo-prj]"));
    EXPECT_TRUE(readFile(home.filePath(QStringLiteral("mime/subclasses"))).contains("application/x-fraxo-dataset application/xml"));

    if (QStandardPaths::findExecutable(QStringLiteral("gio")).isEmpty()) return;
    QTemporaryDir files;
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(files.filePath(QString::fromLatin1(name)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return f.fileName();
    };
    struct Case {
        QString file;
        const char* type;
    };
    const Case cases[] = {
        {write("study.xml", "<?xml version=\"1.0\"?>\n<!-- the first stage -->\n<VERivaderad version=\"2.0.0\">\n"
                            "</VERivaderad>\n"),
         "application/x-fraxo-dataset"},
        {write("notes.xml", "<?xml version=\"1.0\"?>\n<notes>VERivaderad</notes>\n"), "application/xml"},
        {write("study.prj", kProjectMagic + QByteArray("\x0b\0\0\0 project", 12)), "application/x-fraxo-prj"},
        {write("view.prj", kStateStart + QByteArray("\0\0\0\2 page state", 15)), "application/x-fraxo-prj"},
        {write("copy of a project", kProjectMagic + QByteArray("\x0b\0\0\0", 4)), "application/x-fraxo-prj"},
        {write("projection.prj", "PROJCS[\"WGS_1984_UTM_Zone_33N\",GEOGCS[\"GCS_WGS_1984\"]]"), "text/plain"},
        {write("other.prj", QByteArray("\0\1\2\3 other data", 16)), "application/octet-stream"},
    };
    for (const Case& c : cases) {
        const QString info = runTool(QStringLiteral("gio"), {QStringLiteral("info"), QStringLiteral("-a"),
                                                             QStringLiteral("standard::content-type"), c.file},
                                     {}, home.path());
        EXPECT_TRUE(info.contains(QStringLiteral("standard::content-type: %1\n").arg(QString::fromLatin1(c.type))))
            << c.file.toStdString() << ": " << info.toStdString();
    }
}

} // namespace
