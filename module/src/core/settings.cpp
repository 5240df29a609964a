/*
 * Keeps the interpreter's switches and texts and tells Qt listeners when one of them changes. The
 * plain setters share one pattern: an unchanged value returns early, a new one is stored and then
 * announced with the value read back through the getter. Log changes are built on setLog, which
 * opens and closes the file under the one text stream; setLogFileName closes, renames and reopens
 * through it. Customer titles also go to the user's QSettings store, whereas archive carries other
 * values with the model state. The archive reads its fields in the order they were written, so
 * both halves must change together.
 */
#include "core/settings.h"

#include "core/ident.h"

#include "ostrel005_64/currentdirectory.h"
#include "ostrel005_64/exception.h"
#include "ostrel005_64/orientation.h"
#include "pelmar005_64/iarchive.h"

#include <QDir>
#include <QFileInfo>

#include <QSettings>

namespace didodave {

Settings* Settings::global_ = nullptr;

// The stream is bound to the file once here; later opening, closing and renaming of the file leave
// that binding in place. The instance constructed last is the one instance() returns.
Settings::Settings(QObject* parent) : QObject(parent) {
    logStream_.setDevice(&logFile_);
    global_ = this;
}

// The global pointer is cleared only if it still names this object, so a later instance stays
// registered.
Settings::~Settings() {
    if (global_ == this)
        global_ = nullptr;
    // The stream flushes into the file before the file closes.
    logStream_.flush();
    // logFile_ is declared after logStream_ and so is destroyed first; without the detach the
    // stream's destructor would reach for a device that is gone.
    logStream_.setDevice(nullptr);
}

Qt::CaseSensitivity Settings::getCase() {
    return instance().getCaseSensitivity() ? Qt::CaseSensitive : Qt::CaseInsensitive;
}

void Settings::checkReadOnly() {
    if (exists() && instance().getReadOnly())
        throw kavoro::Exception(QStringLiteral("The current model state is read-only."));
}

// The flag lives in a static of Orientation3, not in this object, so all orientation code reads
// the same value.
bool Settings::getLHS() const { return kavoro::Orientation3::lhs_; }

void Settings::setEcho(bool b) {
    if (b == getEcho())
        return;
    echo_ = b;
    emit echoChanged(getEcho());
}

void Settings::setCaseSensitivity(bool b) {
    if (b == getCaseSensitivity())
        return;
    caseSensitivity_ = b;
    emit caseSensitivityChanged(getCaseSensitivity());
}

void Settings::setSafeConversion(bool b) {
    if (b == getSafeConversion())
        return;
    safeConversion_ = b;
    emit safeConversionChanged(getSafeConversion());
}

void Settings::setCustomerTitle1(const QString& title) {
    if (title == getCustomerTitle1())
        return;
    customerTitle1_ = title;
    emit customerTitle1Changed(getCustomerTitle1());
    // Loading goes through this setter too, so a loaded title that differs from the present one is
    // written back unchanged.
    storePersistent(QStringLiteral("custit1"), customerTitle1_);
}

void Settings::setCustomerTitle2(const QString& title) {
    if (title == getCustomerTitle2())
        return;
    customerTitle2_ = title;
    emit customerTitle2Changed(getCustomerTitle2());
    storePersistent(QStringLiteral("custit2"), customerTitle2_);
}

void Settings::setJobTitle(const QString& title) {
    if (title == getJobTitle())
        return;
    jobTitle_ = title;
    emit jobTitleChanged(getJobTitle());
}

void Settings::setLHS(bool b) {
    if (b == getLHS())
        return;
    kavoro::Orientation3::lhs_ = b;
    emit LHSChanged(getLHS());
}

void Settings::setUpdateInterval(unsigned interval) {
    // The clamp comes before the comparison, so passing 0 while the interval is already 1
    // announces nothing.
    if (interval == 0)
        interval = 1;
    if (interval == getUpdateInterval())
        return;
    updateInterval_ = interval;
    emit updateIntervalChanged(getUpdateInterval());
}

void Settings::setUnrepeatable(bool b) {
    if (b == getUnrepeatable())
        return;
    unrepeatable_ = b;
    emit unrepeatableChanged(getUnrepeatable());
}

void Settings::setLog(bool on, QIODevice::OpenMode mode) {
    if (!on && !getLog())
        return;
    // An open log gets past this test only when it is being switched off or when mode is exactly
    // Truncate; asking again with Append leaves the file untouched.
    if (on == getLog() && mode != QIODevice::Truncate)
        return;
    mode |= QIODevice::WriteOnly | QIODevice::Text;
    // Text still buffered in the stream has to reach the file while it is open.
    logStream_.flush();
    logFile_.close();
    if (on)
        logFile_.open(mode); // throws when the file cannot be opened; the log stays off
    if (logFile_.isOpen() && (mode & QIODevice::Append))
        logFile_.seek(logFile_.size());
    emit logChanged(getLog());
}

void Settings::setLogFileName(const QString& name, QIODevice::OpenMode mode) {
    logStream_.flush();
    if (name == getLogFileName())
        return;
    // The state is read before closing, since getLog() is false afterwards. A running log
    // announces off, the new name, then on; a log that was off announces only the name.
    const bool wasOn = getLog();
    setLog(false, QIODevice::Append);
    logFile_.setFileName(name);
    logFile_.setErrorName(name);
    emit logFileNameChanged(getLogFileName());
    setLog(wasOn, mode);
}

void Settings::loadPersistant() {
    // The store is named by the registry string of Ident, so without an Ident nothing is loaded
    // and the titles stay as they are.
    if (!kavoro3d::Ident::exists())
        return;
    QSettings store(QStringLiteral("kavoro"), kavoro3d::Ident::instance().getRegistryString());
    setCustomerTitle1(store.value(QStringLiteral("custit1"), QString()).toString());
    setCustomerTitle2(store.value(QStringLiteral("custit2"), QString()).toString());
}

void Settings::storePersistent(const QString& key, const QString& value) const {
    if (!kavoro3d::Ident::exists())
        return;
    QSettings store(QStringLiteral("kavoro"), kavoro3d::Ident::instance().getRegistryString());
    store.setValue(key, value);
}

namespace {

// Restoring a state must not open a log anywhere the state names: a name that leaves the
// current directory is refused, also through a linked folder or a link in the log's place.
bool settingsLogNameInsideCurrent(const QString& name) {
    if (name.isEmpty())
        return true;
    if (QDir::isAbsolutePath(name))
        return false;
    // Cleaning folds inner steps up: "logs/../a.log" becomes "a.log" and passes, while
    // "logs/../../a.log" becomes "../a.log" and is refused below.
    const QString clean = QDir::cleanPath(name);
    if (clean == QLatin1String("..") || clean.startsWith(QLatin1String("../")))
        return false;
    // The deepest part of the path that exists, with its links resolved, and what would be
    // made below it; a link that leads nowhere could be made to lead anywhere.
    const QDir current = kavoro::getCurrentDirectoryObject();
    const QString root = current.canonicalPath();
    QFileInfo at(current.absoluteFilePath(clean));
    QString below;
    // With current directory /w and no folder logs, "logs/a.log" climbs from /w/logs/a.log to /w,
    // while below grows to "/a.log" and then "/logs/a.log".
    while (!at.exists()) {
        // exists() follows links, so a link with a missing target gets here as not existing and
        // must be told apart from a plain missing name.
        if (at.isSymLink())
            return false;
        below = QLatin1Char('/') + at.fileName() + below;
        at = QFileInfo(at.absolutePath());
    }
    const QString resolved = at.canonicalFilePath() + below;
    // The added slash keeps root /w from matching /work/a.log. An empty root, given for a
    // directory that does not exist, would otherwise match every absolute path.
    return !root.isEmpty() && resolved.startsWith(root + QLatin1Char('/'));
}

} // namespace

void Settings::archive(kavoro::IArchive& archive) {
    using kavoro::operator&;
    const unsigned version = archive.version(2, "Settings");
    if (archive.isSave()) {
        bool caseRule = getCaseSensitivity();
        bool logOn = getLog();
        // The name is saved relative because restoring refuses absolute ones: with current
        // directory /w, /w/logs/a.log is stored as "logs/a.log".
        QString logName = getLogFileName().isEmpty() ? QString() : kavoro::getCurrentDirectoryObject().relativeFilePath(getLogFileName());
        bool safe = getSafeConversion();
        bool echo = getEcho();
        QString job = getJobTitle();
        qint32 reserved = 100;
        qint32 interval = qint32(getUpdateInterval());
        archive & caseRule & logOn & logName & safe & echo & job & reserved & interval;
        return;
    }
    if (!archive.isRestore())
        return;
    bool ignored = false;
    // Version 0 blocks hold one more flag here and two more after echo; they are read and dropped
    // to keep the later fields aligned.
    if (version == 0)
        archive & ignored;
    bool caseRule = false;
    archive & caseRule;
    if (caseRule != caseSensitivity_) {
        caseSensitivity_ = caseRule;
        emit caseSensitivityChanged(getCaseSensitivity());
    }
    bool logOn = false;
    QString logName;
    archive & logOn & logName;
    // When the name is refused, the present log keeps its name and its on or off state.
    if (settingsLogNameInsideCurrent(logName)) {
        try {
            setLogFileName(logName, QIODevice::Append);
            setLog(logOn, QIODevice::Append);
        } catch (const kavoro::Exception&) {
            // A log that cannot be opened stays off; the rest of the state is restored.
        }
    } else {
        archive.warning(kavoro::build(QStringLiteral("Log file %1 lies outside the current directory and was not opened."),
                                      logName));
    }
    bool safe = true;
    bool echo = true;
    archive & safe & echo;
    if (safe != safeConversion_) {
        safeConversion_ = safe;
        emit safeConversionChanged(getSafeConversion());
    }
    if (echo != echo_) {
        echo_ = echo;
        emit echoChanged(getEcho());
    }
    if (version == 0)
        archive & ignored & ignored;
    QString job;
    archive & job;
    if (job != jobTitle_) {
        jobTitle_ = job;
        emit jobTitleChanged(getJobTitle());
    }
    qint32 reserved = 0;
    archive & reserved;
    // The interval exists from version 2 on; older blocks get 100, the same value a new object
    // starts with.
    if (version >= 2) {
        qint32 interval = 100;
        archive & interval;
        setUpdateInterval(unsigned(interval));
    } else {
        setUpdateInterval(100);
    }
}

} // namespace didodave
