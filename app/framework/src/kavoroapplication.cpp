/*
 * Holds the program's identity, its start-up settings and the splash screen, and catches
 * exceptions that escape while an event is delivered. setApplicationInfo has to come before code
 * that opens QSettings or shows the splash screen, because it sets the names the settings are
 * filed under and loads the splash switch; the destructor writes the same settings group back.
 * Outside the class, two message paths share previousHandler and a per-thread flag that notices a
 * message raised while another is being passed on.
 */
#include "kavoroapplication.h"

#include "gravik005_64/crashrecord.h"
#include "gravik005_64/dialogservice.h"
#include "gravik005_64/helpviewer.h"
#include "ostrel005_64/purecall.h"

#include <QDir>
#include <QPainter>
#include <QWidget>
#include <QSettings>
#include <QSplashScreen>
#include <QTimer>

#include <exception>
#include <new>

namespace didodave {

KavoroApplication* KavoroApplication::instance_ = nullptr;

namespace {

QtMessageHandler previousHandler = nullptr;
// Per thread, so that two threads reporting at once do not count as a message raised while
// another is handled.
thread_local bool forwarding = false;

void qtMessageHandler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // A nested message asks the event loop to end with code -1 but is still passed on below, so
    // its text can reach the previous handler.
    if (forwarding) QCoreApplication::exit(-1);
    forwarding = true;
    if (previousHandler != nullptr) previousHandler(type, context, text);
    forwarding = false;
}

// The program that crash records name: the framework's own until the program names itself.
// Kept as bytes, so that the handler allocates nothing.
QByteArray& crashProgramName() {
    static QByteArray name("Kavoro");
    return name;
}

[[noreturn]] void pureCallHandler() { raisePureVirtualException(crashProgramName().constData()); }

} // namespace

void forwardQtMessage(QtMsgType type, const QString& text) {
    if (forwarding) QCoreApplication::exit(-1);
    forwarding = true;
    const QByteArray utf8 = text.toUtf8();
    if (previousHandler != nullptr) previousHandler(type, QMessageLogContext(), QString::fromUtf8(utf8));
    else qt_message_output(type, QMessageLogContext(), QString::fromUtf8(utf8));
    forwarding = false;
}

void installCrashHandlers(const QString& programName) {
    // The name is stored before the handler goes in, so a pure virtual call right after
    // installation already finds it. Install once: a second call would get qtMessageHandler back
    // as its own predecessor, and it would then call itself without end.
    crashProgramName() = programName.toUtf8();
    kavoro::setPureCallHandler(pureCallHandler);
    previousHandler = qInstallMessageHandler(qtMessageHandler);
}

KavoroApplication::KavoroApplication(int& argc, char** argv) : Application(argc, argv) { instance_ = this; }

KavoroApplication::~KavoroApplication() {
    // Deleted here, in the derived destructor, because a widget must be gone before the
    // QApplication base is torn down.
    delete splash_;
    splash_ = nullptr;
    instance_ = nullptr;
    // Settings live under the product's names only, which the application info gives.
    if (programName_.isEmpty()) return;
    QSettings settings;
    settings.beginGroup(QStringLiteral("startup"));
    settings.setValue(QStringLiteral("splash enable"), splashEnabled_);
    settings.setValue(QStringLiteral("project"), startupProjectChoice);
    settings.endGroup();
}

// A stopped tool tip is dropped before an interceptor sees it, and an interceptor that returns
// true ends the delivery. The handlers below only collect the failure text; the box comes up after
// the exception has been left behind.
bool KavoroApplication::notify(QObject* receiver, QEvent* event) {
    if (stopToolTip_ && event->type() == QEvent::ToolTip) return false;
    if (event->type() == QEvent::ApplicationActivate) emit applicationActivated();
    else if (event->type() == QEvent::ApplicationDeactivate) emit applicationDeactivated();
    QString failure;
    try {
        for (const QPointer<QObject>& interceptor : interceptors_)
            if (interceptor != nullptr && interceptor->eventFilter(receiver, event)) return false;
        return QApplication::notify(receiver, event);
    } catch (const std::bad_alloc&) {
        failure = QStringLiteral("Out of memory!");
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    } catch (...) {
        failure = QStringLiteral("Unrecognized exception");
    }
    critical(activeWindow(), programTitle(false), failure);
    return false;
}

// With name Demo, version 305, build 12 and suffix beta: 305 / 100 is 3 and 305 % 100 is 5, padded
// to 05. That gives "Demo 3.05", or "Demo 3.05.12 beta" with the build.
QString KavoroApplication::programTitle(bool withBuild) const {
    QString title = QStringLiteral("%1 %2.%3")
                        .arg(programName())
                        .arg(versionNumber() / 100)
                        .arg(versionNumber() % 100, 2, 10, QLatin1Char('0'));
    if (withBuild) {
        title += QStringLiteral(".%1").arg(buildNumber());
        if (!versionSuffix().isEmpty()) title += QLatin1Char(' ') + versionSuffix();
    }
    return title;
}

void KavoroApplication::setApplicationInfo(const QString& name, int versionNumber, int buildNumber,
                                           int patchNumber) {
    programName_ = name;
    versionNumber_ = versionNumber;
    buildNumber_ = buildNumber;
    patchNumber_ = patchNumber;
    QCoreApplication::setOrganizationName(QStringLiteral("Kavoro"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("kavoro.invalid"));
    // The negative width pads on the right with zeros: version 5 becomes 500 and 300 stays 300, so
    // Demo with 300 is filed as Demo300.
    QCoreApplication::setApplicationName(
        QStringLiteral("%1%2").arg(name).arg(QString::number(versionNumber), -3, QLatin1Char('0')));
    QSettings settings;
    settings.beginGroup(QStringLiteral("startup"));
    setSplashEnabled(settings.value(QStringLiteral("splash enable"), true).toBool());
    startupProjectChoice = settings.value(QStringLiteral("project"), 0).toInt();
    settings.endGroup();
}

QString KavoroApplication::versionString() const {
    return QStringLiteral("%1.%2").arg(versionNumber() / 100).arg(versionNumber() % 100, 2, 10, QLatin1Char('0'));
}

void KavoroApplication::showSplashScreen(const QString& pixmapFile, const QString& message) {
    if (splash_ != nullptr || !splashEnabled() || pixmapFile.isEmpty()) return;
    splashPixmapFile_ = pixmapFile;
    splashMessage_ = message;
    const QPixmap pixmap = makeSplashPixmap(splashPixmapFile(), splashMessage());
    if (pixmap.isNull()) return;
    splash_ = createSplashScreen(pixmap, message);
    splash_->show();
    // The timer may fire after the start-up has already removed the screen; destroySplashScreen
    // then deletes a null pointer, which does nothing. processEvents lets the screen paint before
    // the caller goes on with work that holds up the event loop.
    QTimer::singleShot(8000, this, &KavoroApplication::destroySplashScreen);
    processEvents();
}

QSplashScreen* KavoroApplication::createSplashScreen(const QPixmap& pixmap, const QString&) {
    return new QSplashScreen(pixmap);
}

QPixmap KavoroApplication::makeSplashPixmap(const QString& pixmapFile, const QString& message) {
    if (pixmapFile.isEmpty()) return {};
    QPixmap pixmap(pixmapFile);
    if (pixmap.isNull()) return pixmap;
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Arial"), 44, QFont::Bold, true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.setBrush(Qt::black);
    painter.setOpacity(0.5);
    painter.drawText(QPoint(50, 100), message);
    return pixmap;
}

void KavoroApplication::showStartupMessage(const QString& text) {
    if (splash_ != nullptr) splash_->showMessage(text, Qt::AlignLeft, Qt::black);
}

void KavoroApplication::destroySplashScreen() {
    delete splash_;
    splash_ = nullptr;
}

bool KavoroApplication::showHelp(const QString& topic) {
    const QString help = helpFileName();
    if (help.isEmpty()) return false;
    // From /opt/demo/bin, with help "help" and topic "a.html", the path becomes
    // /opt/demo/help/a.html.
    QDir above(applicationDirPath());
    above.cdUp();
    const QString path = QDir::cleanPath(above.absoluteFilePath(help) + QLatin1Char('/') + topic);
    QString refusal;
    if (win32::displayHelpFile(nullptr, path, QStringLiteral("main"), &refusal) != nullptr) return true;
    warning(nullptr, getDialogTitle(), QStringLiteral("Unable to open the help file %1.\n%2").arg(path, refusal));
    return false;
}

void KavoroApplication::quit() {
    closeAllWindows();
    // A window still visible after closeAllWindows has refused to close, and that keeps the
    // program running.
    for (QWidget* w : topLevelWidgets())
        if (w->isVisible() && w->windowType() != Qt::Desktop) return;
    QCoreApplication::quit();
}

void KavoroApplication::setStopToolTip(bool stop) {
    // The menu's check mark and this slot are connected both ways; leaving on an unchanged value
    // ends the echo.
    if (stop == stopToolTip_) return;
    stopToolTip_ = stop;
    emit stopToolTipChanged(stop);
}

QString KavoroApplication::currentProgramName() {
    return instance_ != nullptr ? instance_->programName() : QCoreApplication::applicationName();
}

} // namespace didodave
