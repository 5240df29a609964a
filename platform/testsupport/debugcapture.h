#pragma once
// Captures the Qt log lines (qDebug, qWarning, ...) written while it lives, so that a test
// can check what the code under test printed, or keep a test's output quiet.

#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace kavoro {

class DebugCapture {
public:
    DebugCapture() {
        lines().clear();
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
            lines().append(text);
        });
    }
    ~DebugCapture() { qInstallMessageHandler(previous_); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // Every line captured since the newest capture began, in order.
    static QStringList& lines() {
        static QStringList captured;
        return captured;
    }
    // The first captured line containing text, or an empty text.
    static QString find(const QString& text) {
        for (const QString& line : lines())
            if (line.contains(text)) return line;
        return QString();
    }

private:
    QtMessageHandler previous_ = nullptr;
};

} // namespace kavoro
