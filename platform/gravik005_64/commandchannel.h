#pragma once
// The program's command channel: command words with their handlers, and the execution of one
// command line on the GUI thread.  A handler receives the parser positioned after the command
// word; whatever it throws ends the command and becomes the command's error text, so no
// exception leaves execute.

#include "parse.h"

#include <QMap>
#include <QObject>

#include <functional>

namespace didodave {

class CommandChannel : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(Parse&)>;

    // The program-wide channel (made on first use; lives until the program ends).
    static CommandChannel& instance();

    // Registers a command word (a '^' marks its shortest form); a later handler of the same
    // word replaces the earlier.  owner (may be null): the handler goes when owner is destroyed.
    void registerCommand(const QString& word, Handler handler, QObject* owner = nullptr);
    void unregisterCommand(const QString& word);
    QStringList commandWords() const;

    // Runs one line; answers the error text, empty on success.  An empty line does nothing.  A
    // line that asks for help succeeds: its help text goes to help (when given) and to
    // helpShown.
    QString execute(const QString& line, bool interactive = true, QString* help = nullptr);

signals:
    // After every non-empty line: the line and its error text (empty on success).
    void commandProcessed(const QString& line, const QString& error);
    // A line asked for help: the line and the help text (before commandProcessed).
    void helpShown(const QString& line, const QString& text);

private:
    explicit CommandChannel(QObject* parent = nullptr) : QObject(parent) {}
    QMap<QString, Handler> handlers_;  // by the word as registered
};

} // namespace didodave
