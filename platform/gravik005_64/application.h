#pragma once
// Base of the desktop program's application object: the QApplication of the process, with the
// widget that message boxes centre on and the title every framework dialog carries.

#include <QApplication>
#include <QDir>
#include <QList>
#include <QPointer>
#include <QString>

namespace didodave {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    ~Application() override;

    // The widget dialogs are centred on (the main window once it registered itself).
    virtual void setCenterWidget(QWidget* widget) { center_ = widget; }
    virtual QWidget* getCenterWidget() const { return center_; }

    // The title of framework dialogs and message boxes: the application's display name unless
    // one was set.
    static QString getDialogTitle();
    static void setDialogTitle(const QString& title);

    // The automatic test log: the folder the process started in followed by "//autotest.log",
    // taken once at program start.  The console page appends unexpected errors to it in the
    // automatic test mode.
    static QString autotestLogPath();

    // Copies each folder, with everything in it, into target under the folder's own name;
    // a file already there is replaced.  Links are neither followed nor written through.
    // message titles a progress report (none is shown: the copies are small).  False at the
    // first failure (what was copied stays).
    virtual bool copyDirectories(const QList<QDir>& folders, const QDir& target, const QString& message);
    // The bytes of the regular files in folder and below it (links not followed).
    virtual qint64 sizeOfDirectory(const QDir& folder);
    // Copies what folder holds into target (created when missing).
    virtual bool copyDirectoryContents(const QDir& folder, const QDir& target);
    // Copies one regular file to target, replacing a regular file there; refuses a link at target.
    virtual bool copyFile(const QString& source, const QString& target);

private:
    QPointer<QWidget> center_;
};

} // namespace didodave
