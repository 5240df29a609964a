// The blocks "Settings" and "Macro" through the state archive: round trips, older layouts
// and damaged input.
#include "console.h"

#include "parse/macro.h"

#include "pelmar005_64/statearchive.h"

#include <QBuffer>
#include <QSignalSpy>

namespace {

using namespace moduletest;
using kavoro::StateArchive;
using kavoro3d::Macro;
using kavoro3d::Settings;

// The bytes of a save pass that ran write.
template <typename Write>
QByteArray saved(Write write) {
    // An archive built without a device starts a save pass: write puts its items in, and finish
    // turns them into bytes in the buffer. The bytes are returned by value, so they outlive the
    // local buffer.
    StateArchive archive;
    write(archive);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    archive.finish(buffer);
    return buffer.data();
}

// Runs a restore pass over bytes.
template <typename Read>
void restored(const QByteArray& bytes, Read read) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive archive(buffer);
    // The reader runs twice over the one archive, once before remap and once between remap and
    // endRemap, so a callable passed here has to bear a second call with the same object.
    read(archive);
    archive.remap();
    read(archive);
    archive.endRemap();
}

// The tests run in the test's own folder, where a restored log may lie.
class ArchiveTest : public ConsoleTest {
protected:
    // The current directory belongs to the whole process, so TearDown has to put it back. home is
    // read when the fixture is constructed, which is before SetUp changes the directory.
    void SetUp() override { QDir::setCurrent(dir.path()); }
    void TearDown() override { QDir::setCurrent(home); }
    const QString home = QDir::currentPath();
};

TEST_F(ArchiveTest, SettingsComeBackAsSavedAndSaveToTheSameBytes) {
    const QString log = "state.log";
    settings->setCaseSensitivity(true);
    settings->setSafeConversion(false);
    settings->setEcho(false);
    settings->setJobTitle("Well 7, stage 2");
    settings->setUpdateInterval(25);
    settings->setLogFileName(log, QIODevice::Append);
    settings->setLog(true, QIODevice::Append);
    // The state is saved while the log is on, so the bytes carry it as open; it is switched off
    // here before another object restores the same file name.
    const QByteArray first = saved([&](StateArchive& a) { settings->archive(a); });
    settings->setLog(false, QIODevice::Append);

    Settings fresh;
    // The spy is in place before the restore, and restored calls archive twice, so a count of 1
    // also shows that the second call does not announce the change again.
    QSignalSpy caseRule(&fresh, &Settings::caseSensitivityChanged);
    restored(first, [&](StateArchive& a) { fresh.archive(a); });
    EXPECT_TRUE(fresh.getCaseSensitivity());
    EXPECT_EQ(caseRule.count(), 1);
    EXPECT_FALSE(fresh.getSafeConversion());
    EXPECT_FALSE(fresh.getEcho());
    EXPECT_EQ(fresh.getJobTitle(), "Well 7, stage 2");
    EXPECT_EQ(fresh.getUpdateInterval(), 25u);
    EXPECT_TRUE(fresh.getLog());
    EXPECT_EQ(fresh.getLogFileName(), "state.log");
    EXPECT_EQ(saved([&](StateArchive& a) { fresh.archive(a); }), first);
    fresh.setLog(false, QIODevice::Append);
}

TEST_F(ArchiveTest, SettingsOfOlderLayoutsSkipTheirRetiredItems) {
    using kavoro::operator&;
    struct Case {
        unsigned version;
        unsigned interval;
    };
    for (const Case c : {Case{0, 100}, Case{1, 100}}) {
        const QByteArray bytes = saved([&](StateArchive& a) {
            a.version(c.version, "Settings");
            // Version 0 holds three flags more than version 1: a false in front and two trues
            // before the job title. If the leading false were taken for case sensitivity, the
            // check for true below would fail.
            bool t = true, f = false;
            QString noLog, job = "old job";
            qint32 reserved = 100;
            if (c.version == 0)
                a & f;
            a & t & f & noLog & f & t;
            if (c.version == 0)
                a & t & t;
            a & job & reserved;
        });
        Settings fresh;
        // The interval starts at 9, a value neither layout holds, so reading back 100 shows that
        // it came from the stored number.
        fresh.setUpdateInterval(9);
        restored(bytes, [&](StateArchive& a) { fresh.archive(a); });
        EXPECT_TRUE(fresh.getCaseSensitivity()) << c.version;
        EXPECT_FALSE(fresh.getSafeConversion()) << c.version;
        EXPECT_EQ(fresh.getJobTitle(), "old job") << c.version;
        EXPECT_EQ(fresh.getUpdateInterval(), c.interval) << c.version;
    }
}

TEST_F(ArchiveTest, ARestoredLogNameOutsideTheCurrentDirectoryIsNotOpened) {
    settings->setLogFileName(path("outside.log"), QIODevice::Append);
    settings->setLog(true, QIODevice::Append);
    QDir(dir.path()).mkdir("run");
    // The log lies in the test's folder and the current directory is now one level below it, so
    // the saved name points outside the directory in which the restore runs.
    QDir::setCurrent(path("run"));
    const QByteArray bytes = saved([&](StateArchive& a) { settings->archive(a); });
    settings->setLog(false, QIODevice::Append);
    Settings fresh;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive archive(buffer);
    // The pass is run by hand because warnings() is asked of the archive afterwards, and restored
    // keeps its archive to itself.
    fresh.archive(archive);
    EXPECT_FALSE(fresh.getLog());
    ASSERT_EQ(archive.warnings().size(), 1);
    EXPECT_TRUE(archive.warnings()[0].contains("outside.log"));
}

TEST_F(ArchiveTest, MacrosComeBackInOrderWithTheirDelimiters) {
    Macro table;
    // There is one delimiter more than there are values: two values take three, no values take
    // one. The leading # is not part of the key, which is looked up as zeta below.
    table.add("#zeta", {"1", "2"}, {"(", ",", ")"});
    table.add("alpha", {"x"}, {"", ""});
    table.add("Mid", {}, {""});
    const QByteArray first = saved([&](StateArchive& a) { table.archive(a); });

    Macro fresh;
    fresh.add("stale", {"s"}, {"", ""});
    QSignalSpy changed(&fresh, &Macro::changed);
    restored(first, [&](StateArchive& a) { fresh.archive(a); });
    EXPECT_EQ(changed.count(), 0);
    // The order ignores case; by character code Mid would stand before alpha. The key stale is
    // gone, so a restore replaces the content.
    EXPECT_EQ(fresh.getKeys(), QStringList({"alpha", "Mid", "zeta"}));
    EXPECT_EQ(fresh.getValue("zeta"), QStringList({"1", "2"}));
    EXPECT_EQ(fresh.getSkipped("zeta"), QStringList({"(", ",", ")"}));
    EXPECT_EQ(saved([&](StateArchive& a) { fresh.archive(a); }), first);
}

TEST_F(ArchiveTest, MacrosOfTheFirstLayoutGetEmptyDelimiters) {
    using kavoro::operator&;
    const QByteArray bytes = saved([&](StateArchive& a) {
        a.version(0, "Macro");
        // This layout stores a name, the number of values and the values, with no delimiters. Two
        // values have to come back with three empty ones.
        qint32 count = 1, values = 2;
        QString name = "m", one = "a", two = "b";
        a & count & name & values & one & two;
    });
    Macro table;
    restored(bytes, [&](StateArchive& a) { table.archive(a); });
    EXPECT_EQ(table.getValue("m"), QStringList({"a", "b"}));
    EXPECT_EQ(table.getSkipped("m"), QStringList({"", "", ""}));
}

TEST_F(ArchiveTest, ADamagedMacroCountIsRefusedWithoutAHugeAllocation) {
    using kavoro::operator&;
    const QByteArray bytes = saved([&](StateArchive& a) {
        a.version(1, "Macro");
        // The bytes promise two billion values and hold none. The name m is read before that
        // count, yet the table has to stay empty after the throw.
        qint32 count = 1, values = 2000000000;
        QString name = "m";
        a & count & name & values;
    });
    Macro table;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    StateArchive archive(buffer);
    EXPECT_THROW(table.archive(archive), kavoro::Exception);
    EXPECT_TRUE(table.getKeys().isEmpty());
}

} // namespace
