/*
 * Maps command words to handlers and runs single command lines. execute parses the line, finds the
 * word among the registered ones, calls its handler with the parser, and turns whatever is thrown
 * into a help text or an error text before it emits the signals.
 */
#include "commandchannel.h"

#include "ostrel005_64/exception.h"

#include <exception>

namespace didodave {

CommandChannel& CommandChannel::instance() {
    // Allocated and never deleted, so objects destroyed late in the program's end can still reach
    // it.
    static CommandChannel* channel = new CommandChannel;
    return *channel;
}

void CommandChannel::registerCommand(const QString& word, Handler handler, QObject* owner) {
    handlers_.insert(word, std::move(handler));
    if (owner != nullptr)
        connect(owner, &QObject::destroyed, this, [this, word] { unregisterCommand(word); });
}

void CommandChannel::unregisterCommand(const QString& word) { handlers_.remove(word); }

QStringList CommandChannel::commandWords() const {
    QStringList words;
    for (auto it = handlers_.begin(); it != handlers_.end(); ++it) words << QString(it.key()).remove(QLatin1Char('^'));
    return words;
}

QString CommandChannel::execute(const QString& line, bool interactive, QString* help) {
    Parse parser(line, interactive);
    // An empty line returns here, leaving help untouched and emitting no signal.
    if (!parser.isToken()) return {};
    QString error;
    QString helpText;
    try {
        // The same list builds the keyword string and resolves the match. The index counts from 1,
        // so 2 means words.at(1).
        const QStringList words = handlers_.keys();
        unsigned index = 0;
        if (parser.isKeyword(words.join(QLatin1Char(',')), &index) != 0) {
            error = QStringLiteral("Unrecognized command %1.").arg(parser.getToken());
        } else {
            parser.addHelp(QString(words.at(int(index) - 1)).remove(QLatin1Char('^')));
            // A copy: the handler may register or drop commands while it runs.
            const Handler handler = handlers_.value(words.at(int(index) - 1));
            handler(parser);
        }
    } catch (const HelpRequest& e) {
        // A request for help arrives as an exception but leaves error empty, so the line counts as
        // a success.
        helpText = e.message();
    } catch (const kavoro::Exception& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    } catch (...) {
        error = QStringLiteral("Unknown error while processing the command.");
    }
    // Written on every run, so a text from an earlier command is cleared.
    if (help != nullptr) *help = helpText;
    if (!helpText.isEmpty()) emit helpShown(line, helpText);
    emit commandProcessed(line, error);
    return error;
}

} // namespace didodave
