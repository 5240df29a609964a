/*
 * Checks how plug-in file names are built and taken apart, and which libraries may be loaded
 * through them. A type, version and variable part give a file name; createInstance then accepts
 * the file only if its name fits and it lies in a registered folder, and hands the version numbers
 * and extra text to the plug-in. Failures arrive as an Exception, whose message the tests inspect.
 * The list of registered folders is shared by the whole process, so tests that use it clear it
 * before and after.
 */
#include "ostrel005_64/dynamic.h"
#include "ostrel005_64/exception.h"

#include "plugin/testplugin.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace dynamic_test {

using namespace kavoro;

// Set by the build. It has to be absolute and already in clean form, because the registered folder
// list is compared with it character by character.
const QString pluginDir = QStringLiteral(OSTREL_TEST_PLUGIN_DIR);

// The message of the Exception the call throws; empty when it throws nothing.
template <typename F>
QString failureOf(F call) {
    // Only Exception is caught; an exception of another kind passes through and makes the test
    // fail.
    try {
        call();
    } catch (const Exception& e) {
        return e.message();
    }
    return QString();
}

// Clearing on both sides keeps folders registered by one test from deciding what another can load.
class CreateInstance : public ::testing::Test {
protected:
    void SetUp() override { dynamic::clearPluginFolders(); }
    void TearDown() override { dynamic::clearPluginFolders(); }
};

TEST(PluginPattern, NamesRoundTrip) {
    struct Case {
        QString type;
        unsigned version;
        QString part, fileName;
    };
    const Case cases[] = {
        {"smodel", 1, "test", "libsmodeltest_1.so"},
        {"smodel", 1, "linear_v2", "libsmodellinear_v2_1.so"},
        {"cmodel", 12, "hertz", "libcmodelhertz_12.so"},
        {"command", 5, "zone", "libcommandzone_5.so"},
    };
    // The three functions must agree: the name built from a part has to give the same part back.
    // In libsmodellinear_v2_1.so the part itself holds an underscore, so only the last one
    // separates the version, and the part is linear_v2.
    for (const Case& c : cases) {
        EXPECT_EQ(dynamic::getPattern(c.type, c.version).arg(c.part), c.fileName);
        EXPECT_EQ(dynamic::expandPattern(c.part, c.type, c.version), c.fileName);
        EXPECT_EQ(dynamic::checkPattern(c.fileName, c.type, c.version), c.part);
    }
    EXPECT_EQ(dynamic::getPattern("smodel", 1), "libsmodel%1_1.so");
    // A part that is already the path of a fitting file comes back unchanged.
    EXPECT_EQ(dynamic::expandPattern("/opt/plugins/libsmodeltest_1.so", "smodel", 1), "/opt/plugins/libsmodeltest_1.so");
}

// A name that does not fit is reported by an empty result, not by an exception.
TEST(PluginPattern, CheckRefusesNamesThatDoNotFit) {
    const QString refused[] = {
        "libcmodeltest_1.so",       // other type
        "libsmodeltest_2.so",       // other version
        "libsmodeltest_11.so",      // other version, same first digit
        "libsmodeltest_1.so.1",     // other extension
        "libsmodeltest_1.dll",
        "smodeltest_1.so",          // no prefix
        "libsmodel_1.so",           // empty variable part
        "libsmodel../x_1.so",       // path parts
        "libsmodel..x_1.so",
        "libsmodela/b_1.so",
        "libsmodela\\b_1.so",
        "plugins/libsmodeltest_1.so",
        "",
    };
    for (const QString& name : refused)
        EXPECT_EQ(dynamic::checkPattern(name, "smodel", 1), QString()) << name.toStdString();
}

TEST_F(CreateInstance, LoadsAPluginByPlainNameFromTheRegisteredFolders) {
    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    dynamic::addPluginFolder(empty.path()); // searched first, holds nothing
    dynamic::addPluginFolder(pluginDir);
    EXPECT_EQ(dynamic::pluginFolders(), QStringList({QDir::cleanPath(empty.path()), pluginDir}));

    void* p = dynamic::createInstance(QFileInfo(dynamic::expandPattern("test", "smodel", 1)), "smodel", 1, 3, "extra text");
    ASSERT_NE(p, nullptr);
    // The void pointer carries no type, so this cast relies on the test plug-in handing back a
    // TestPluginObject.
    const auto* object = static_cast<const TestPluginObject*>(p);
    EXPECT_EQ(object->major, 1u);
    EXPECT_EQ(object->minor, 3u);
    EXPECT_STREQ(object->extra, "extra text");

    // An absolute path inside a registered folder loads too.
    EXPECT_NE(dynamic::createInstance(QFileInfo(pluginDir + "/libsmodeltest_1.so"), "smodel", 1, 0, ""), nullptr);
}

TEST_F(CreateInstance, RefusesFilesOutsideTheFoldersAndNamesThatDoNotFit) {
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    // The order of the steps matters: until pluginDir is registered further down, the real plug-in
    // must be refused because of its folder, and after that only because of the path or name used
    // to ask for it.
    dynamic::addPluginFolder(other.path());
    const QString real = pluginDir + "/libsmodeltest_1.so";

    // The real plug-in, but its folder is not registered.
    QString message = failureOf([&] { dynamic::createInstance(QFileInfo(real), "smodel", 1, 0, ""); });
    EXPECT_TRUE(message.contains(real)) << message.toStdString();
    EXPECT_TRUE(message.contains("plug-in folder")) << message.toStdString();

    // A link inside the registered folder that leads out of it.
    const QString link = other.path() + "/libsmodelescape_1.so";
    // The link has a fitting name and sits in a registered folder, so only the place it leads to
    // can be the reason for refusal.
    ASSERT_TRUE(QFile::link(real, link));
    message = failureOf([&] { dynamic::createInstance(QFileInfo(link), "smodel", 1, 0, ""); });
    EXPECT_TRUE(message.contains("libsmodelescape_1.so")) << message.toStdString();
    // The same link asked for by plain name, so the search through the folders must not let it in
    // either.
    message = failureOf([&] { dynamic::createInstance(QFileInfo("libsmodelescape_1.so"), "smodel", 1, 0, ""); });
    EXPECT_FALSE(message.isEmpty());

    // Leaving a registered folder through "..".
    dynamic::addPluginFolder(pluginDir);
    // This path climbs out and comes straight back, so it ends at a plug-in in a registered
    // folder; the refusal must therefore come from the \"..\" itself.
    const QString dotdot = pluginDir + "/../" + QFileInfo(pluginDir).fileName() + "/libsmodeltest_1.so";
    message = failureOf([&] { dynamic::createInstance(QFileInfo(dotdot), "smodel", 1, 0, ""); });
    EXPECT_TRUE(message.contains("..")) << message.toStdString();
    message = failureOf([&] { dynamic::createInstance(QFileInfo("../libsmodeltest_1.so"), "smodel", 1, 0, ""); });
    EXPECT_FALSE(message.isEmpty());
    message = failureOf([&] { dynamic::createInstance(QFileInfo("sub/libsmodeltest_1.so"), "smodel", 1, 0, ""); });
    EXPECT_FALSE(message.isEmpty());

    // Names that do not fit the pattern of the type and version asked for.
    message = failureOf([&] { dynamic::createInstance(QFileInfo(real), "smodel", 2, 0, ""); });
    // The message shows the expected name with a star in place of the variable part.
    EXPECT_TRUE(message.contains("libsmodel*_2.so")) << message.toStdString();
    message = failureOf([&] { dynamic::createInstance(QFileInfo(real), "cmodel", 1, 0, ""); });
    EXPECT_FALSE(message.isEmpty());
    message = failureOf([&] { dynamic::createInstance(QFileInfo(real), "s model", 1, 0, ""); });
    EXPECT_FALSE(message.isEmpty());

    // A fitting name that is in no folder.
    message = failureOf([&] { dynamic::createInstance(QFileInfo("libsmodelmissing_1.so"), "smodel", 1, 0, ""); });
    EXPECT_TRUE(message.contains("libsmodelmissing_1.so")) << message.toStdString();
}

// Both files have fitting names and lie in a registered folder, so the refusal comes from a later
// stage: the first library lacks the entry, and the second is asked for minor version 9, although
// it loads with 0 and 3.
TEST_F(CreateInstance, RefusesLibrariesWithoutTheEntryOrThatRefuseTheVersion) {
    dynamic::addPluginFolder(pluginDir);
    QString message =
        failureOf([&] { dynamic::createInstance(QFileInfo("libsmodelempty_1.so"), "smodel", 1, 0, ""); });
    EXPECT_EQ(message, "libsmodelempty_1.so is not a plug-in of type smodel.");
    message = failureOf([&] { dynamic::createInstance(QFileInfo("libsmodeltest_1.so"), "smodel", 1, 9, ""); });
    EXPECT_EQ(message, "libsmodeltest_1.so refused version 1.9.");
}

// This test does not use the fixture, so it empties the folder list itself at both ends.
TEST(PluginFolders, OnlyAbsoluteFoldersRegister) {
    dynamic::clearPluginFolders();
    EXPECT_FALSE(failureOf([] { dynamic::addPluginFolder("relative/plugins"); }).isEmpty());
    dynamic::addPluginFolder("/tmp/a/../b/");
    dynamic::addPluginFolder("/tmp/b");
    // \"/tmp/a/../b/\" is cleaned to \"/tmp/b\" before it is stored, so the second call adds a
    // duplicate and the list keeps one entry.
    EXPECT_EQ(dynamic::pluginFolders(), QStringList({"/tmp/b"}));
    dynamic::clearPluginFolders();
    EXPECT_TRUE(dynamic::pluginFolders().isEmpty());
}

}  // namespace dynamic_test
