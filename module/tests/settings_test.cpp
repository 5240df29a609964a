// The interpreter settings: defaults, change signals, the log file and the user's store.
#include "console.h"

#include "ostrel005_64/orientation.h"

#include <QSettings>
#include <QSignalSpy>

namespace {

using namespace moduletest;
using kavoro3d::Settings;

class SettingsTest : public ConsoleTest {
protected:
    // QSettings cannot be copied; the returned temporary is built in place. Each call opens the
    // same store under the name ident gives, and objects in one process see each other's changes
    // at once.
    QSettings store() const { return QSettings("kavoro", ident.getRegistryString()); }
    // Titles written by an earlier test would otherwise be loaded here. clear() empties the whole
    // store, so ident must name one that belongs to the tests alone.
    void SetUp() override { store().clear(); }
};

TEST_F(SettingsTest, StartsWithTheInterpretersDefaults) {
    EXPECT_TRUE(settings->getEcho());
    EXPECT_EQ(Settings::getCase(), Qt::CaseInsensitive);
    EXPECT_TRUE(settings->getSafeConversion());
    EXPECT_TRUE(settings->getCustomerTitle1().isEmpty());
    EXPECT_TRUE(settings->getJobTitle().isEmpty());
    EXPECT_EQ(settings->getUpdateInterval(), 100u);
    EXPECT_FALSE(settings->getLog());
    EXPECT_TRUE(settings->getLogFileName().isEmpty());
    EXPECT_FALSE(settings->getReadOnly());
    EXPECT_FALSE(settings->getUnrepeatable());
    EXPECT_NO_THROW(Settings::checkReadOnly());
    settings->setReadOnly(true);
    try {
        Settings::checkReadOnly();
        FAIL() << "read-only state accepted";
    } catch (const kavoro::Exception& e) {
        EXPECT_EQ(e.message(), "The current model state is read-only.");
    }
    // Through the interface a host finds by name.
    EXPECT_EQ(qobject_cast<kavoro::ISettings*>(settings.get()), static_cast<kavoro::ISettings*>(settings.get()));
    EXPECT_STREQ(settings->metaObject()->className(), "didodave::Settings");
}

TEST_F(SettingsTest, SettersSignalRealChangesOnlyWithTheValueReadBack) {
    QSignalSpy echo(settings.get(), &Settings::echoChanged);
    QSignalSpy interval(settings.get(), &Settings::updateIntervalChanged);
    QSignalSpy title(settings.get(), &Settings::customerTitle1Changed);
    // Echo is on by default, so this call changes nothing; of the three calls only the second one
    // signals.
    settings->setEcho(true);
    settings->setEcho(false);
    settings->setEcho(false);
    ASSERT_EQ(echo.count(), 1);
    EXPECT_FALSE(echo.at(0).at(0).toBool());

    // 0 is raised to the lowest interval, 1, and the signal carries 1, the value in force, not the
    // one passed. Setting 1 afterwards is therefore no change.
    settings->setUpdateInterval(0);
    EXPECT_EQ(settings->getUpdateInterval(), 1u);
    settings->setUpdateInterval(1);
    ASSERT_EQ(interval.count(), 1);
    EXPECT_EQ(interval.at(0).at(0).toUInt(), 1u);

    // The title is already empty, so neither a signal nor an entry in the store may result.
    settings->setCustomerTitle1("");
    EXPECT_EQ(title.count(), 0);
    EXPECT_FALSE(store().contains("custit1"));
    settings->setCustomerTitle1("Acme Rock");
    EXPECT_EQ(title.count(), 1);
    EXPECT_EQ(store().value("custit1").toString(), "Acme Rock");

    settings->setCaseSensitivity(true);
    EXPECT_EQ(Settings::getCase(), Qt::CaseSensitive);
    settings->setLHS(true);
    EXPECT_TRUE(kavoro::Orientation3::lhs_);
    // lhs_ is a static member and outlives the fixture; left set, it would carry over into the
    // tests that follow.
    settings->setLHS(false);
}

TEST_F(SettingsTest, LoadsTheCustomerTitlesFromTheUsersStore) {
    QSignalSpy first(settings.get(), &Settings::customerTitle1Changed);
    // Loading from an empty store must not write the empty title back or signal a change.
    settings->loadPersistant();
    EXPECT_EQ(first.count(), 0);
    EXPECT_FALSE(store().contains("custit1"));

    store().setValue("custit1", "North");
    store().setValue("custit2", "South");
    settings->loadPersistant();
    EXPECT_EQ(first.count(), 1);
    EXPECT_EQ(settings->getCustomerTitle1(), "North");
    EXPECT_EQ(settings->getCustomerTitle2(), "South");
    EXPECT_EQ(store().value("custit2").toString(), "South");
}

TEST_F(SettingsTest, OpensReopensAndRenamesTheLog) {
    QSignalSpy log(settings.get(), &Settings::logChanged);
    QSignalSpy name(settings.get(), &Settings::logFileNameChanged);
    // No file name: the log cannot be opened and stays off.
    try {
        settings->setLog(true, QIODevice::Append);
        FAIL() << "log opened without a name";
    } catch (const kavoro::FileException& e) {
        EXPECT_EQ(e.pattern(), "Error opening %1.");
    }
    EXPECT_FALSE(settings->getLog());
    EXPECT_EQ(log.count(), 0);

    const QString first = path("first.log");
    settings->setLogFileName(first, QIODevice::Append);
    EXPECT_EQ(name.count(), 1);
    EXPECT_EQ(log.count(), 0);
    settings->setLog(true, QIODevice::Append);
    settings->getLogStream() << "one" << Qt::endl;
    // Asking again for appending to an open log does nothing, so the count stays at 1. Truncating
    // does reopen it and signals once more, although the log was on before.
    settings->setLog(true, QIODevice::Append);
    EXPECT_EQ(log.count(), 1);
    // Truncate empties an open log.
    settings->setLog(true, QIODevice::Truncate);
    settings->getLogStream() << "two" << Qt::endl;
    EXPECT_EQ(log.count(), 2);
    // Qt::endl flushes the stream, which is why the text can be read while the log is still open.
    EXPECT_EQ(readFile(first), "two\n");

    // Renaming an open log closes the old file and opens the new one.
    log.clear();
    const QString second = path("second.log");
    settings->setLogFileName(second, QIODevice::Append);
    ASSERT_EQ(log.count(), 2);
    EXPECT_FALSE(log.at(0).at(0).toBool());
    EXPECT_TRUE(log.at(1).at(0).toBool());
    EXPECT_EQ(settings->getLogFileName(), second);
    // The same name again is no change: the two signals counted came from first.log and
    // second.log.
    settings->setLogFileName(second, QIODevice::Append);
    EXPECT_EQ(name.count(), 2);

    // Reopening for appending keeps what was written.
    settings->getLogStream() << "three" << Qt::endl;
    settings->setLog(false, QIODevice::Append);
    settings->setLog(true, QIODevice::Append);
    settings->getLogStream() << "four" << Qt::endl;
    settings->setLog(false, QIODevice::Append);
    EXPECT_EQ(readFile(second), "three\nfour\n");

    // A folder that does not exist cannot take the log.
    settings->setLogFileName(path("missing/x.log"), QIODevice::Append);
    // The name alone was accepted because the log is closed; the missing folder shows only when
    // the file is opened, and the failure leaves the log off.
    EXPECT_THROW(settings->setLog(true, QIODevice::Append), kavoro::FileException);
    EXPECT_FALSE(settings->getLog());
}

} // namespace
