#pragma once
// The framework's application object: the program's name and version numbers, turned into the
// Qt application and organisation names and into the titles of its boxes; the start-up settings
// (splash screen, what to open at start); the splash screen; and an event delivery that can
// stop tool tips, lets the main window see every event first and shows an exception that
// escapes an event handler instead of ending the program.

#include "gravik005_64/application.h"

#include <QList>
#include <QPixmap>
#include <QPointer>
#include <QString>

class QSplashScreen;

namespace didodave {

class KavoroApplication : public Application {
    Q_OBJECT
public:
    KavoroApplication(int& argc, char** argv);
    // Deletes the splash screen and writes the start-up settings back.
    ~KavoroApplication() override;

    // The one application, while it exists.
    static KavoroApplication* instance() { return instance_; }

    bool notify(QObject* receiver, QEvent* event) override;

    // "%1 %2.%3": name, version number / 100 and its remainder in two digits; with the build
    // number (and the version suffix) when withBuild.
    virtual QString programTitle(bool withBuild) const;
    // Stores the identity, names the Qt application and organisation and reads group "startup".
    virtual void setApplicationInfo(const QString& name, int versionNumber, int buildNumber, int patchNumber);
    virtual void setVersionSuffix(const QString& suffix) { versionSuffix_ = suffix; }
    virtual void setVersionNumbers(int major, int minor) {
        major_ = major;
        minor_ = minor;
    }
    virtual QString displayName() const { return QCoreApplication::applicationName(); }
    virtual int majorVersion() const { return major_; }
    virtual int minorVersion() const { return minor_; }
    virtual QString programName() const { return programName_; }
    // The running application's program name; the core application's name without one.
    static QString currentProgramName();
    virtual int versionNumber() const { return versionNumber_; }
    // "%1.%2": the version number / 100 and its remainder in two digits (300 gives 3.00).
    virtual QString versionString() const;
    virtual int patchNumber() const { return patchNumber_; }
    virtual int buildNumber() const { return buildNumber_; }
    virtual QString versionSuffix() const { return versionSuffix_; }
    // "Alpha", "Beta" or empty: the release stage of the engine that runs.
    virtual void setReleaseLabel(const QString& label) { releaseLabel_ = label; }
    QString releaseLabel() const { return releaseLabel_; }
    virtual bool splashEnabled() const { return splashEnabled_; }
    virtual void setSplashEnabled(bool on) { splashEnabled_ = on; }
    // Shows the splash screen once, when it is enabled and the pixmap loads; it removes itself
    // after 8 s.
    virtual void showSplashScreen(const QString& pixmapFile, const QString& message);
    virtual QString splashPixmapFile() const { return splashPixmapFile_; }
    virtual QString splashMessage() const { return splashMessage_; }
    QSplashScreen* splashScreen() const { return splash_; }
    virtual QSplashScreen* createSplashScreen(const QPixmap& pixmap, const QString& message);
    // The pixmap of the file with the message painted on it; null when the file does not load.
    virtual QPixmap makeSplashPixmap(const QString& pixmapFile, const QString& message);
    // Shows a start-up step's text on the splash screen.
    virtual void showStartupMessage(const QString& text);

    // What the program opens at start: 0 ask, 1 last project, 2 open one, 3 new one, 4 nothing.
    int startupProjectChoice = 0;

    // Objects whose eventFilter sees every event before it is delivered (the main window).
    void addEventInterceptor(QObject* object) { interceptors_.append(object); }

    bool stopToolTip() const { return stopToolTip_; }

    // The help, relative to the parent of the program's folder; empty: the program has none.
    virtual QString helpFileName() const { return {}; }
    // Opens the topic (a file of the help) in the help viewer; true when it is shown.  Nothing
    // happens without help; a topic that is not there is reported in a warning.
    bool showHelp(const QString& topic);

public slots:
    virtual void destroySplashScreen();
    // Ends the program as the windows' close buttons do: every window is asked to close, and
    // one that refuses (unsaved work kept, a run in progress) keeps the program running.
    // Hides the static QCoreApplication::quit, which would end the event loop unasked.
    void quit();
    void setStopToolTip(bool stop);

signals:
    void stopToolTipChanged(bool stop);
    void applicationActivated();
    void applicationDeactivated();

private:
    static KavoroApplication* instance_;

    QString programName_;
    int versionNumber_ = 0;
    int patchNumber_ = 0;
    int buildNumber_ = 0;
    bool splashEnabled_ = false;
    QString splashPixmapFile_;
    QString splashMessage_;
    QSplashScreen* splash_ = nullptr;  // owned
    QString versionSuffix_;
    QString releaseLabel_;
    int major_ = 0;
    int minor_ = 0;
    QList<QPointer<QObject>> interceptors_;
    bool stopToolTip_ = false;
};

// Installs the program's Qt message handler, which ends the event loop when a message is raised
// while another is being handled, and its pure virtual call handler, which ends the process
// with a crash record that names programName.  Called before the application exists.
void installCrashHandlers(const QString& programName);
// Hands text to the message handler that was installed before the application's own (a call
// made while another is in progress first asks the application to exit with code -1).
void forwardQtMessage(QtMsgType type, const QString& text);

} // namespace didodave
